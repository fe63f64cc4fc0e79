#include <gtest/gtest.h>

#include "PDFTestSupport.h"

namespace mossbridge {
namespace {

using namespace PDFTesting;

TEST(PDFLayoutPages, EnsureBreaksOnlyPastTheBottom) {
    FakeMeasurer measurer;
    PDFLayout layout(contentOf(emptyReport()), PDFReportStyle::signature, PDFPalette::standard(), measurer);
    layout.newPage("First");
    layout.paragraph("x", std::nullopt, std::nullopt, 694 - 120 - layout.textHeight("x", 528, PDFFont::system(10)),
                     "More");
    ASSERT_DOUBLE_EQ(layout.y(), 694);
    layout.ensure(24, "More");
    EXPECT_EQ(layout.pages().size(), 1u);
}

}  // namespace
}  // namespace mossbridge
