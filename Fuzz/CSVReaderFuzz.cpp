// Feeds arbitrary bytes through the whole CSV road: decoding, the delimiter
// guess, record splitting, layout detection and row parsing. Whatever the
// bytes, this must end without a crash, a hang or a broken invariant.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Import/CSVReader.h"
#include "Import/ImportAnalyzer.h"
#include "Import/ImportProfile.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mossbridge;
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string text;
    try {
        text = CSVReader::decode(bytes);
    } catch (const CSVReaderError& error) {
        require(error.kind() == CSVReaderError::Kind::empty ? size == 0 : size > 0);
        return 0;
    }
    const char32_t delimiter = CSVReader::detectDelimiter(text);
    require(delimiter == U',' || delimiter == U';' || delimiter == U'\t');

    const auto records = CSVReader::parse(text, delimiter);
    require(records.size() <= CSVReader::countLineBreaks(text) + 1);
    std::int64_t previousLine = 0;
    for (const CSVRecord& record : records) {
        require(!record.fields.empty());
        require(record.line > previousLine);
        previousLine = record.line;
    }

    const auto& profiles = ImportProfile::builtIns();
    const auto layout = ImportAnalyzer::detect(text, delimiter, profiles, "fuzz.csv");
    require(layout == ImportAnalyzer::detect(records, profiles, "fuzz.csv"));
    if (!layout) return 0;
    FileAnalysis start;
    start.delimiter = delimiter;
    const FileAnalysis streamed = ImportAnalyzer::parse(text, delimiter, *layout, start, false);
    require(streamed == ImportAnalyzer::parse(records, *layout, start, false));
    // Every record is skipped, the header, a row, an issue or a blank line,
    // and an unclosed quote answers for the lines it swallowed.
    if (streamed.rows.size() + streamed.issues.size() + static_cast<std::size_t>(streamed.blankLines) > 0) {
        std::int64_t swallowed = 0;
        for (const CSVRecord& record : records) {
            if (record.unclosedQuoteLine > 0) swallowed += record.swallowedLines;
        }
        require(streamed.accountedLines() == static_cast<std::int64_t>(records.size()) + swallowed);
    }
    return 0;
}
