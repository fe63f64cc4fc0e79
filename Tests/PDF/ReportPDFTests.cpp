// Real renders through cairo and pango, read back with poppler's command-line tools (skipped when absent).

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>
#ifdef __linux__
#include <sched.h>
#include <sys/mount.h>
#endif

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>

#include "Demo/DemoLedger.h"
#include "LedgerFixtures.h"
#include "MossbridgePDF/PDFText.h"
#include "MossbridgePDF/ReportPDF.h"
#include "PDFTestSupport.h"
#include "StoreTestSupport.h"
#include "Values/PeriodChoice.h"

namespace mossbridge {
namespace {

namespace fs = std::filesystem;

// Fixed dates keep the demo content, and so the rendered pages, the same on whatever day the tests
// run.
const LocalDate kToday = Fixtures::day(2026, 12, 12);
// 2026-12-12 17:30 UTC.
const Date kNow = Date::fromUnixSeconds(1'797'096'600);

// The shell's `command -v` exits with 0 when it finds the program, and its output is thrown away.
// The name goes into the command unquoted, so pass a plain program name.
bool haveTool(const char* tool) {
    return std::system((std::string("command -v ") + tool + " > /dev/null 2>&1").c_str()) == 0;
}

// Returns standard output only. The exit status is dropped and a pipe that cannot be opened gives
// an empty string, so a failing tool shows up in the tests as missing text.
std::string run(const std::string& command) {
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return output;
    char buffer[4096];
    while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    pclose(pipe);
    return output;
}

// Reads in binary mode so that the bytes can be compared exactly. A file that cannot be opened
// gives an empty string, just like an empty file.
std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

using TemporaryFolder = testing::TempFolder;

// The demo household's last twelve months, as the Reports screen would export them.
const PDFReportContent& demoContent() {
    // Built on the first call and shared by the later ones in this process. It is const, so a test
    // that needs other content has to make its own.
    static const PDFReportContent content = [] {
        const Ledger ledger = DemoLedger::make(kToday);
        ReportFilter filter;
        filter.span = span(PeriodChoice::last12Months, kToday, std::nullopt, kToday, kToday);
        return ReportPDF::contentFor(ledger, filter, kToday, kNow);
    }();
    return content;
}

// Carries only the style parameter: each TEST_P below runs once for every style listed in the
// instantiation.
class ReportPDFRender : public ::testing::TestWithParam<PDFReportStyle> {};

TEST_P(ReportPDFRender, ReadsBackWithPagesMetadataTextAndEmbeddedFonts) {
    if (!haveTool("pdfinfo") || !haveTool("pdftotext") || !haveTool("pdffonts")) {
        GTEST_SKIP() << "poppler-utils (pdfinfo, pdftotext, pdffonts) not installed";
    }
    const PDFReportStyle style = GetParam();
    TemporaryFolder folder;
    const fs::path file = folder.path() / "report.pdf";
    ReportPDF::write(demoContent(), style, *PDFPalette::forSkin("bordeaux"), file);

    const std::string info = run("pdfinfo '" + file.string() + "'");
    const std::string name(PDFReportStyles::name(style));
    // The runs of spaces in these strings copy pdfinfo's column layout and are part of the match.
    EXPECT_NE(info.find("Title:           Mossbridge · " + demoContent().report.filter.span.label()), std::string::npos)
        << info;
    EXPECT_NE(info.find("Subject:         Whole household · " + name), std::string::npos) << info;
    EXPECT_NE(info.find("Creator:         Mossbridge"), std::string::npos) << info;
    EXPECT_NE(info.find("Page size:       612 x 792 pts (letter)"), std::string::npos) << info;
    // Only the day is compared, because pdfinfo prints the time in the zone of the machine running
    // the test.
    EXPECT_NE(info.find("CreationDate:    Sat Dec 12 "), std::string::npos) << info;
    // Skips the six characters of "Pages:"; atoi then passes over the padding and stops at the end
    // of the number.
    const int pageCount = std::atoi(info.substr(info.find("Pages:") + 6).c_str());
    // The three page headings checked below each need a page of their own.
    EXPECT_GE(pageCount, 3);

    // The final "-" sends the text to standard output, where run() collects it.
    const std::string text = run("pdftotext -layout '" + file.string() + "' -");
    for (const std::string& expected :
         {name + " · Report overview", name + " · Categories and merchants", name + " · Income and report details",
          std::string("Spending by category"), std::string("Key facts"), std::string("Spending assignment"),
          std::string("Month by month"), std::string("Income sources"), std::string("About these numbers"),
          std::string("Report coverage"), std::string("Made on this computer by Mossbridge."),
          std::string("Posted only · Transfers excluded · Refunds netted")}) {
        EXPECT_NE(text.find(expected), std::string::npos) << "missing: " << expected;
    }
    // Page numbers: the text tool spaces figures of equal width its own way, so spaces are not compared.
    std::string packed = text;
    std::erase(packed, ' ');
    for (int page = 1; page <= pageCount; ++page) {
        // With the spaces gone, the footer and the page number touch: page 1 of 3 ends in
        // "Refundsnetted1/3". The line breaks on both sides keep 1/3 from matching inside a longer
        // number such as 1/30.
        const std::string number = "\n" + std::string("Postedonly·Transfersexcluded·Refundsnetted") +
                                   std::to_string(page) + "/" + std::to_string(pageCount) + "\n";
        EXPECT_NE(packed.find(number), std::string::npos) << "missing page number " << page;
    }

    const std::string fonts = run("pdffonts '" + file.string() + "'");
    EXPECT_NE(fonts.find("Inter-Regular"), std::string::npos) << fonts;
    EXPECT_NE(fonts.find("Inter-SemiBold"), std::string::npos) << fonts;
    // pdffonts pads its yes/no columns to a fixed width, so the search is for a "no" together with
    // its padding.
    EXPECT_EQ(fonts.find(" no  "), std::string::npos) << "a font is not embedded:\n" << fonts;
    // Comparing the two conditions checks both directions: the serif family must be there for the
    // signature style and must be absent for the others.
    EXPECT_EQ(fonts.find("NotoSerif") != std::string::npos, style == PDFReportStyle::signature) << fonts;
}

// Equal bytes require that nothing from the clock or from chance enters the file; the creation
// date has to come from the content.
TEST_P(ReportPDFRender, TheSameContentGivesTheSameBytes) {
    const PDFReportStyle style = GetParam();
    const PDFPalette palette = *PDFPalette::forSkin("bordeaux");
    const std::string first = ReportPDF::data(demoContent(), style, palette);
    const std::string second = ReportPDF::data(demoContent(), style, palette);
    // Keeps two empty or truncated results from passing as equal.
    ASSERT_GT(first.size(), 1000u);
    // Compared inside EXPECT_TRUE so that a failure prints the short message and not two whole PDF
    // files.
    EXPECT_TRUE(first == second) << "two renders of one content differ";
}

// The style's name becomes the end of the test's name. GoogleTest accepts only letters, digits and
// underscores there, so a style name with a space would break the suite.
INSTANTIATE_TEST_SUITE_P(Styles, ReportPDFRender, ::testing::ValuesIn(kAllPDFReportStyles),
                         [](const auto& param) { return std::string(PDFReportStyles::name(param.param)); });

// Renders every style of the demo report into MOSSBRIDGE_PDF_SAMPLES when that folder is set (for looking at
// the pages); otherwise does nothing.
TEST(ReportPDFSamples, WritesTheDemoReportInEveryStyle) {
    const char* folder = std::getenv("MOSSBRIDGE_PDF_SAMPLES");
    if (!folder) GTEST_SKIP() << "MOSSBRIDGE_PDF_SAMPLES not set";
    for (const PDFReportStyle style : kAllPDFReportStyles) {
        // Files are named after the raw value, for example signature-bordeaux.pdf. The folder must
        // exist already: write() reports a missing folder and does not create it.
        ReportPDF::write(demoContent(), style, *PDFPalette::forSkin("bordeaux"),
                         fs::path(folder) / (std::string(PDFReportStyles::rawValue(style)) + "-bordeaux.pdf"));
    }
}

TEST(ReportPDFText, FiguresUseTabularDigitsAndSizesAreAbsolute) {
    PangoTextEngine text;
    // Equal widths for ones and zeros let amounts line up in columns. The next check shows that
    // the ordinary font does not do this by itself, so figures have to ask for PDFFont::digits.
    EXPECT_DOUBLE_EQ(text.lineWidth("1111", PDFFont::digits(10)), text.lineWidth("0000", PDFFont::digits(10)));
    EXPECT_LT(text.lineWidth("1111", PDFFont::system(10)), text.lineWidth("0000", PDFFont::system(10)));
    // One line of 10-point Inter is about 12 points tall, not the 16 that 96 dpi would give.
    const double height = text.layoutHeight("Dining", 528, PDFFont::system(10));
    EXPECT_GT(height, 10);
    EXPECT_LT(height, 14);
    // Looks at the family actually found. A machine without these fonts would get a substitute,
    // and the measurements above would then describe another typeface.
    EXPECT_EQ(text.resolvedFamily(PDFFont::system(10)), "Inter");
    EXPECT_EQ(text.resolvedFamily(PDFFont::serif(19)), "Noto Serif");
    EXPECT_TRUE(text.hasSerif());
}

TEST(ReportPDFText, EveryMappedSymbolIsAGlyphOfTheIconFont) {
    PangoTextEngine text;
    // A made-up name has to be refused first; if hasSymbol accepted everything, the loop below
    // would prove nothing.
    EXPECT_FALSE(text.hasSymbol("no_such_symbol_name"));
    for (const char* symbol : {"house.fill", "basket.fill", "fork.knife", "car.fill", "bag.fill", "repeat", "bolt.fill",
                               "cross.case.fill", "sparkles", "ticket.fill", "airplane", "book.closed.fill",
                               "arrow.left.arrow.right", "star.fill", "briefcase.fill", "bus.fill", "tram.fill",
                               "takeoutbag.and.cup.and.straw.fill", "cup.and.saucer.fill"}) {
        // Two steps are checked: the symbol name must map to a name in the icon font, and that
        // name must then yield a glyph. A symbol missing from the mapping stops the test before
        // the empty result is dereferenced.
        const auto ligature = MerchantIcons::materialName(symbol);
        ASSERT_TRUE(ligature) << symbol;
        EXPECT_TRUE(text.hasSymbol(*ligature)) << symbol << " as " << *ligature;
    }
}

TEST(ReportPDFText, MalformedTextIsDrawnWithReplacementCharactersNotDropped) {
    PangoTextEngine text;
    // The lone byte E9 is not valid UTF-8. The text must come out wider than the same text without
    // it, which shows that something was drawn in its place.
    EXPECT_GT(text.lineWidth("Caf\xE9 Lyon", PDFFont::system(10)), text.lineWidth("Caf Lyon", PDFFont::system(10)));
    PDFReportContent content = PDFTesting::contentOf(PDFTesting::emptyReport());
    content.report.categories = {PDFTesting::category("Caf\xE9", 500, 1)};
    content.report.spending = 500;
    // The same kind of text inside a report must not stop the whole document from rendering.
    EXPECT_GT(ReportPDF::data(content, PDFReportStyle::everyday, PDFPalette::standard()).size(), 1000u);
}

// A report with one merchant row whose icon is `icon`.
PDFReportContent contentWithIcon(const PDFMerchantIcon& icon) {
    PDFReportContent content = PDFTesting::contentOf(PDFTesting::emptyReport());
    CategoryLine line = PDFTesting::category("Dining", 500, 1);
    // The row and the icon are joined by this id: the row lists transaction 1, and merchantIcons
    // holds the icon under the same key.
    line.merchants[0].transactionIDs = {Fixtures::id(1)};
    content.report.categories = {line};
    content.report.spending = 500;
    content.merchantIcons[Fixtures::id(1)] = icon;
    return content;
}

// The picture's string is given its length of 70, because the bytes contain zeros and a string
// built from the pointer alone would end at the first one.
TEST(ReportPDFIcons, ALogoPictureIsDrawnAndAnUnreadableOneFallsBack) {
    TemporaryFolder folder;
    const fs::path logo = folder.path() / "logo.png";
    // A one-pixel PNG.
    const std::string png("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00\x01"
                          "\x08\x06\x00\x00\x00\x1f\x15\xc4\x89\x00\x00\x00\x0d\x49\x44\x41\x54\x78\xda\x63\xfc\xcf\xc0"
                          "\xf0\x1f\x00\x05\x05\x02\x00\x5f\xc8\xf1\xd2\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
                          70);
    // The unnamed stream closes at the end of this statement, so the picture is complete on disk
    // before the renderer opens it.
    std::ofstream(logo, std::ios::binary) << png;
    PDFMerchantIcon icon;
    icon.logoFile = logo.string();
    icon.initials = "CC";
    const std::string withLogo = ReportPDF::data(contentWithIcon(icon), PDFReportStyle::signature,
                                                 PDFPalette::standard());
    EXPECT_NE(withLogo.find("/Subtype /Image"), std::string::npos);

    // The initials stay set, so the row still has something to show. The missing picture must
    // neither throw nor leave an image object in the PDF.
    icon.logoFile = (folder.path() / "missing.png").string();
    const std::string fallback = ReportPDF::data(contentWithIcon(icon), PDFReportStyle::signature,
                                                 PDFPalette::standard());
    EXPECT_EQ(fallback.find("/Subtype /Image"), std::string::npos);
}

// --- Writing the file ---

std::string quotedName(const fs::path& path) { return "\u201C" + path.filename().string() + "\u201D"; }

TEST(ReportPDFWrite, FailureSentencesGiveTheSystemsReason) {
    // Nothing is written here and the path need not exist: the sentences use only its last two
    // names and the error code.
    const fs::path file = "/home/alex/Reports/March.pdf";
    // EACCES and EPERM share one sentence. EIO stands for errors without a sentence of their own,
    // which get the system's message with a full stop added.
    const struct {
        int error;
        std::string sentence;
    } kCases[] = {
        {EACCES, "You don't have permission to save the file \u201CMarch.pdf\u201D in the folder \u201CReports\u201D."},
        {EPERM, "You don't have permission to save the file \u201CMarch.pdf\u201D in the folder \u201CReports\u201D."},
        {EROFS, "The folder \u201CReports\u201D is on a read-only disk, so the file \u201CMarch.pdf\u201D couldn't be "
                "saved there."},
        {ENOSPC, "There isn't enough space on the disk to save the file \u201CMarch.pdf\u201D."},
        {EDQUOT, "Your disk quota is used up, so the file \u201CMarch.pdf\u201D couldn't be saved."},
        {EFBIG, "The file \u201CMarch.pdf\u201D is too large for the disk it is being saved on."},
        {ENOENT, "The folder \u201CReports\u201D doesn't exist."},
        {EISDIR, "A folder named \u201CMarch.pdf\u201D is already in that location."},
        {EIO, std::error_code(EIO, std::generic_category()).message() + "."},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(ReportPDF::writeFailureSentence(std::error_code(c.error, std::generic_category()), file), c.sentence)
            << std::strerror(c.error);
    }
}

// Writes the demo report to `file`; the error it threw, or none.
std::optional<PDFWriteError> failureWriting(const fs::path& file) {
    try {
        ReportPDF::write(demoContent(), PDFReportStyle::signature, PDFPalette::standard(), file);
    } catch (const PDFWriteError& error) {
        // Only PDFWriteError is turned into a result; another exception type passes through and
        // fails the calling test.
        return error;
    }
    return std::nullopt;
}

// Runs `work` in a forked child process and returns its answer (the child ends without returning here).
std::string inChild(const std::function<std::string()>& work) {
    int channel[2];
    // An answer starting with "skip" is an agreement with the callers, which turn it into
    // GTEST_SKIP.
    if (pipe(channel) != 0) return "skip: no pipe";
    // The child works on a copy of the process, so a changed user or mount inside `work` leaves
    // the test program as it was.
    const pid_t child = fork();
    if (child == 0) {
        close(channel[0]);
        std::string answer;
        try {
            answer = work();
        } catch (const std::exception& error) {
            answer = std::string("threw: ") + error.what();
        }
        (void)!::write(channel[1], answer.data(), answer.size());
        // _exit leaves without running destructors or exit handlers. A normal return would carry
        // on with the tests in the child and remove the temporary folder that the parent still
        // uses.
        _exit(0);
    }
    // The parent has to close its own writing end: read() returns 0 only once no writer is left,
    // and the loop below would otherwise wait forever.
    close(channel[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, std::size_t(n));
    close(channel[0]);
    int status = 0;
    // Waits only after reading everything, since a child blocked on a full pipe could not end. The
    // status is not examined; a child that crashes before writing leaves an empty answer, which
    // matches none of the expected texts.
    waitpid(child, &status, 0);
    return answer;
}

// The error number, sentence and number of files in the folder after writing `bytes` to `file`; "wrote" when
// the write succeeded.
std::string writeAnswer(const std::string& bytes, const fs::path& file) {
    try {
        ReportPDF::writeBytes(bytes, file);
    } catch (const PDFWriteError& error) {
        // The files are counted here, in the process that tried to write, because a disk mounted
        // in the child cannot be seen by the parent. An answer ending in 0 means that no partial
        // file stayed behind.
        return std::to_string(error.code().value()) + "\n" + error.what() + "\n" +
               std::to_string(std::distance(fs::directory_iterator(file.parent_path()), fs::directory_iterator()));
    }
    return "wrote";
}

TEST(ReportPDFWrite, AFolderWithoutRightsSaysSoAndLeavesNoFile) {
    // Rendered before the fork, so the child with fewer rights only has to write the bytes.
    const std::string bytes = ReportPDF::data(demoContent(), PDFReportStyle::signature, PDFPalette::standard());
    TemporaryFolder folder;
    // Read and enter for everyone, write for nobody: creating a file must fail, while writeAnswer
    // can still list the folder.
    fs::permissions(folder.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                       fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    const fs::path file = folder.path() / "report.pdf";
    // The superuser ignores folder rights: the write is made as an ordinary user.
    const std::string answer = inChild([&] {
        // The order matters: groups and group id go first, because after setuid the process no
        // longer has the right to change them. When the tests already run as an ordinary user,
        // nothing is changed.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
            return std::string("skip: cannot become an ordinary user");
        }
        return writeAnswer(bytes, file);
    });
    if (answer.starts_with("skip")) GTEST_SKIP() << answer;
    EXPECT_EQ(answer, std::to_string(EACCES) + "\nYou don't have permission to save the file \u201Creport.pdf\u201D "
                                               "in the folder " + quotedName(folder.path()) + ".\n0");
    EXPECT_FALSE(fs::exists(file));
}

TEST(ReportPDFWrite, AMissingFolderOrAFolderInTheWaySaysWhich) {
    TemporaryFolder folder;
    const auto missing = failureWriting(folder.path() / "missing" / "report.pdf");
    ASSERT_TRUE(missing);
    EXPECT_EQ(std::string(missing->what()), "The folder \u201Cmissing\u201D doesn't exist.");

    // A folder already has the chosen name. It must be reported and left in place, not replaced by
    // the file.
    fs::create_directory(folder.path() / "taken.pdf");
    const auto taken = failureWriting(folder.path() / "taken.pdf");
    ASSERT_TRUE(taken);
    EXPECT_EQ(std::string(taken->what()), "A folder named \u201Ctaken.pdf\u201D is already in that location.");
    EXPECT_TRUE(fs::is_directory(folder.path() / "taken.pdf"));
    // A file system where nothing may be created, whoever runs the test.
    EXPECT_THROW(ReportPDF::write(demoContent(), PDFReportStyle::everyday, PDFPalette::standard(),
                                  "/proc/mossbridge-report.pdf"),
                 PDFExportError);
    // Nothing is left behind beside the chosen names.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

TEST(ReportPDFWrite, AFileSizeLimitLeavesTheEarlierFileAndNoTemporaryOne) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "report.pdf";
    std::ofstream(file) << "the earlier report";

    // A file-size limit makes writes fail part-way, as a full disk does.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with EFBIG instead, and that is the error tested here.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. The hard limit stays, so an ordinary process can raise the
    // soft one back afterwards.
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto failure = failureWriting(file);
    // Limit and handler are restored before the first check on the result: a failing ASSERT
    // returns at once and would leave later tests with the 4096-byte limit.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    ASSERT_TRUE(failure);
    EXPECT_EQ(std::string(failure->what()),
              "The file \u201Creport.pdf\u201D is too large for the disk it is being saved on.");
    // The old text survives only if the new bytes do not go straight into the existing file.
    EXPECT_EQ(readFile(file), "the earlier report");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.path()), fs::directory_iterator()), 1);
}

#ifdef __linux__
bool writeText(const char* path, const std::string& text) {
    std::ofstream out(path);
    out << text;
    // The flush makes the kernel take the text now, so a refused write to a /proc file shows in
    // the result and is not lost when the stream closes.
    return static_cast<bool>(out.flush());
}

TEST(ReportPDFWrite, AFullDiskSaysSoAndLeavesNoTemporaryFile) {
    const std::string bytes = ReportPDF::data(demoContent(), PDFReportStyle::signature, PDFPalette::standard());
    // 64 × 1024 is 65,536 bytes, the size of the disk mounted below. A smaller report could fit,
    // and the expected error would not come.
    ASSERT_GT(bytes.size(), 64u * 1024) << "the report must not fit the small disk";
    TemporaryFolder folder;
    // Read before the namespace changes: inside a new user namespace without a mapping, these
    // calls no longer return the real ids.
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    // A 64 KiB memory disk over the folder, in a child with its own user and mount namespaces.
    const std::string answer = inChild([&] {
        // The new user namespace gives the child the right to mount without being the superuser,
        // and the new mount namespace keeps the mount to itself. Systems that forbid this skip the
        // test.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return std::string("skip: no user namespaces here");
        // An ordinary user may write gid_map only after setgroups has been denied, so this line
        // has to come first. Its result is not checked, because a refusal shows up when gid_map is
        // written.
        writeText("/proc/self/setgroups", "deny");
        // The three fields are the id inside, the id outside and how many ids to map: "0 1000 1"
        // makes user 1000 appear as 0 in the child.
        if (!writeText("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !writeText("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            return std::string("skip: no identity mapping");
        }
        // Making every mount private first stops the memory disk from spreading to the mounts
        // outside the child.
        if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=64k") != 0) {
            return std::string("skip: no memory disk");
        }
        return writeAnswer(bytes, folder.path() / "report.pdf");
    });
    if (answer.starts_with("skip")) GTEST_SKIP() << answer;
    EXPECT_EQ(answer, std::to_string(ENOSPC) +
                          "\nThere isn't enough space on the disk to save the file \u201Creport.pdf\u201D.\n0");
}
#endif

// --- Text from a model ---

TEST(ReportPDFText, SummaryLinesAreDrawnAsWrittenNeverAsMarkup) {
    if (!haveTool("pdftotext")) GTEST_SKIP() << "poppler-utils (pdftotext) not installed";
    PDFReportContent content = PDFTesting::contentOf(PDFTesting::emptyReport());
    // Mixes tags with a ready-made entity. Read as markup, the tags would vanish and "&amp;" would
    // become "&", so finding the line unchanged rules out both.
    content.summary = {"<b>Dining</b> & <i>travel</i> rose &amp; <span foreground=\"red\">fell</span>"};
    content.summaryIsAI = true;
    TemporaryFolder folder;
    const fs::path file = folder.path() / "summary.pdf";
    ReportPDF::write(content, PDFReportStyle::signature, PDFPalette::standard(), file);
    const std::string text = run("pdftotext -raw '" + file.string() + "' -");
    // The sentence is looked for in one piece, so it also has to fit on a single drawn line.
    EXPECT_NE(text.find("<b>Dining</b> & <i>travel</i> rose &amp; <span foreground=\"red\">fell</span>"),
              std::string::npos)
        << text;
}

TEST(ReportPDFWrite, ReplacesAnEarlierFileWhole) {
    TemporaryFolder folder;
    const fs::path file = folder.path() / "report.pdf";
    std::ofstream(file) << "the earlier report";
    ReportPDF::write(demoContent(), PDFReportStyle::signature, PDFPalette::standard(), file);
    const std::string bytes = readFile(file);
    // This comparison works because equal content renders to equal bytes. It also shows that
    // nothing of the earlier text is left in the file.
    EXPECT_EQ(bytes, ReportPDF::data(demoContent(), PDFReportStyle::signature, PDFPalette::standard()));
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
}

}  // namespace
}  // namespace mossbridge
