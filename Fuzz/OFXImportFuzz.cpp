// Feeds arbitrary bytes to the statement reader, and checks the tag scanner against the backtracking
// patterns it stands in for on short ASCII inputs. Whatever the bytes, reading must end without a crash,
// a hang or a broken invariant.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include "Import/CSVReader.h"
#include "Import/ImportAnalyzer.h"
#include "Import/OFXImport.h"
#include "Import/OFXTags.h"

namespace {

// Aborts in every build, unlike assert, which NDEBUG removes; the fuzzer records the abort as a
// crash and keeps the input.
void require(bool condition) {
    if (!condition) std::abort();
}

// Returns capture group 1 of each match, in text order and as UTF-8, so a pattern passed here
// needs at least one group. No match gives an empty vector.
std::vector<std::string> regexGroups(const char16_t* pattern, std::string_view text) {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(icu::UnicodeString(pattern), UREGEX_CASE_INSENSITIVE | UREGEX_DOTALL, status));
    require(U_SUCCESS(status));
    const auto input = icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<std::int32_t>(text.size())));
    std::unique_ptr<icu::RegexMatcher> matcher(compiled->matcher(input, status));
    std::vector<std::string> groups;
    // find() also returns false once status holds an error, so the check after the loop is what
    // tells a matcher failure from the plain end of the matches.
    while (matcher->find(status)) {
        std::string group;
        matcher->group(1, status).toUTF8String(group);
        groups.push_back(group);
    }
    require(U_SUCCESS(status));
    return groups;
}

// Despite the name, control characters other than NUL pass. Tabs and line breaks must, since the
// patterns treat them specially.
bool isShortPrintableASCII(std::string_view text) {
    // The limit bounds the time and stack that the backtracking patterns can use.
    if (text.size() > 512) return false;
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') return false;
    }
    return true;
}

void checkScanner(std::string_view text) {
    const auto blocks = mossbridge::OFXTags::blocks("STMTTRN", text);
    const auto expected = regexGroups(u"<STMTTRN(?:\\s[^>]*)?>(.*?)</STMTTRN\\s*>", text);
    require(blocks.size() == expected.size());
    for (std::size_t i = 0; i < blocks.size(); ++i) require(blocks[i] == expected[i]);
    // rawValue stands for the first match only, so it is compared with the front of the list; an
    // empty value still counts as found.
    const auto value = mossbridge::OFXTags::rawValue("NAME", text);
    const auto expectedValues = regexGroups(u"<NAME(?:\\s[^>]*)?>([^<\\r\\n]*)", text);
    require(value.has_value() == !expectedValues.empty());
    if (value) require(*value == expectedValues.front());
    // Only the number of matches counts here. The attributes are wrapped in a group because
    // regexGroups reads group 1.
    require(mossbridge::OFXTags::countOpenings("STMTTRN", text) ==
            regexGroups(u"<STMTTRN((?:\\s[^>]*)?)>", text).size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mossbridge;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (isShortPrintableASCII(bytes)) checkScanner(bytes);

    std::string text;
    try {
        text = CSVReader::decode(bytes);
    } catch (const CSVReaderError&) {
        return 0;
    }
    for (const bool flip : {false, true}) {
        const FileAnalysis analysis = OFXImport::analyze("fuzz.ofx", bytes, text, flip);
        require(analysis.fileHash == ImportAnalyzer::sha256(bytes));
        // An incomplete transaction is the one problem that still leaves a usable result; with any
        // other, the analysis must come back empty.
        const bool refused = analysis.problem && *analysis.problem != OFXImport::kIncompleteTransactionProblem;
        if (refused) {
            require(!analysis.profile && analysis.rows.empty() && analysis.issues.empty());
            continue;
        }
        // A statement without a currency is read with no hint, as a CSV file is; a hint is always a code.
        require(analysis.profile.has_value());
        if (analysis.currencyHint) require(analysis.currencyHint->size() == 3);
        require(analysis.digitHints.size() <= 1);
        // Rows and issues share one numbering, 1 to n without gaps.
        std::set<std::int64_t> lines;
        for (const ParsedRowView row : analysis.rows) {
            require(row.occurrence() >= 1);
            require(row.fingerprint().starts_with(row.date().iso() + "|"));
            require(!row.description().empty());
            lines.insert(row.line());
        }
        for (const auto& issue : analysis.issues) lines.insert(issue.line);
        require(lines.size() == analysis.rows.size() + analysis.issues.size());
        require(lines.empty() || (*lines.begin() == 1 && *lines.rbegin() == static_cast<std::int64_t>(lines.size())));
    }
    return 0;
}
