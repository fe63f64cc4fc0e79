/*
 * Round-trips an import layout through LayoutFile::encode and decode, and checks which texts are
 * refused and how a layout name becomes a file name. savedLayout supplies a complete layout that
 * the tests alter one aspect at a time, so a refusal can be traced to that change.
 */
#include <gtest/gtest.h>

#include <string>

#include "Import/LayoutFile.h"

namespace mossbridge {
namespace {

ImportProfile savedLayout() {
    ImportProfile p;
    p.id = "custom-1a2b3c4d";
    p.name = "Credit union checking";
    p.accountType = AccountType::checking;
    p.requiredHeaders = {"When", "What", "How much"};
    p.dateColumn = "When";
    p.descriptionColumn = "What";
    p.amountColumn = "How much";
    p.currency = "EUR";
    return p;
}

TEST(LayoutFileTest, ExportedFileReadsBackAsNewLayout) {
    const ImportProfile original = savedLayout();
    const std::string text = LayoutFile::encode(original);
    EXPECT_LT(text.find("\"accountType\""), text.find("\"currency\"")) << "keys are sorted";
    EXPECT_NE(text.find("\n  \""), std::string::npos) << "pretty-printed";
    EXPECT_EQ(text.find("postedDateColumn"), std::string::npos) << "unset optionals are left out";

    const ImportProfile read = LayoutFile::decode(text);
    // The stored id is replaced on reading: the prefix takes 7 characters and the rest 36, the
    // length of a hyphenated UUID.
    EXPECT_EQ(read.id.rfind("custom-", 0), 0u);
    EXPECT_EQ(read.id.size(), 7u + 36u);
    EXPECT_NE(read.id, original.id);
    // With the id put back, one comparison covers the remaining fields.
    ImportProfile sameButID = read;
    sameButID.id = original.id;
    EXPECT_EQ(sameButID, original);
}

TEST(LayoutFileTest, BuiltInMarkIsDropped) {
    ImportProfile p = savedLayout();
    p.isBuiltIn = true;
    EXPECT_FALSE(LayoutFile::decode(LayoutFile::encode(p)).isBuiltIn);
}

TEST(LayoutFileTest, RefusesIncompleteOrOversizedFiles) {
    struct Case {
        const char* name;
        std::function<void(ImportProfile&)> change;
    };
    const Case kCases[] = {
        {"empty-name", [](ImportProfile& p) { p.name.clear(); }},
        {"empty-date", [](ImportProfile& p) { p.dateColumn.clear(); }},
        {"empty-description", [](ImportProfile& p) { p.descriptionColumn.clear(); }},
        {"only-debit",
         [](ImportProfile& p) {
             // Amounts need either one signed column or a debit and credit pair. A debit column
             // alone is refused, while the pair built after the loop is accepted.
             p.amountColumn.reset();
             p.debitColumn = "Out";
         }},
        {"header-without-required", [](ImportProfile& p) { p.requiredHeaders.clear(); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ImportProfile p = savedLayout();
        c.change(p);
        EXPECT_THROW(LayoutFile::decode(LayoutFile::encode(p)), LayoutFile::LayoutFileError);
    }
    ImportProfile both = savedLayout();
    both.amountColumn.reset();
    both.debitColumn = "Out";
    both.creditColumn = "In";
    EXPECT_NO_THROW(LayoutFile::decode(LayoutFile::encode(both)));

    EXPECT_THROW(LayoutFile::decode("{\"id\": \"x\"}"), LayoutFile::LayoutFileError);
    EXPECT_THROW(LayoutFile::decode("[1, 2]"), LayoutFile::LayoutFileError);
    EXPECT_THROW(LayoutFile::decode("not json"), LayoutFile::LayoutFileError);

    // Padding with white space keeps the JSON valid, so only the size decides.
    const std::string text = LayoutFile::encode(savedLayout());
    // The subtraction is unsigned, so the encoded layout must be no longer than kMaxBytes. The
    // padded text has exactly that size and must still be read.
    const std::string exact = text + std::string(LayoutFile::kMaxBytes - text.size(), ' ');
    EXPECT_NO_THROW(LayoutFile::decode(exact));
    try {
        LayoutFile::decode(exact + " ");
        ADD_FAILURE() << "one byte over the limit was read";
    } catch (const LayoutFile::LayoutFileError& error) {
        EXPECT_STREQ(error.what(), "The file is too large to be a bank file layout.");
    }
}

TEST(LayoutFileTest, SuggestedFileNameIsSafe) {
    // Slashes and colons become hyphens, line breaks and tabs become spaces, and leading dots go:
    // "../../.ssh/x" would give "-..-.ssh-x.json". A name with nothing left, such as ".." or
    // blanks, gets the default.
    const struct {
        const char* name;
        const char* file;
    } kCases[] = {
        {"Credit union checking", "Credit union checking.json"},
        {"../../.ssh/authorized_keys", "-..-.ssh-authorized_keys.json"},
        {"..", "Bank file layout.json"},
        {"a\nb\tc", "a b c.json"},
        {"  ", "Bank file layout.json"},
        {"Chase: card / savings", "Chase- card - savings.json"},
    };
    for (const auto& c : kCases) EXPECT_EQ(LayoutFile::suggestedFileName(c.name), c.file) << c.name;
    // Many file systems allow 255 bytes per name, and the extension counts towards them.
    EXPECT_LE(LayoutFile::suggestedFileName(std::string(400, 'x')).size(), 255u);
}

}  // namespace
}  // namespace mossbridge
