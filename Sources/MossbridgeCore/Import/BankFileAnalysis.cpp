#include "Import/BankFileAnalysis.h"

#include <memory>
#include <string>

#include "Import/CSVReader.h"
#include "Import/ImportAnalyzer.h"
#include "Import/OFXImport.h"
#include "Values/UUID.h"

namespace mossbridge::ImportAnalyzer {

namespace {

// What a line of a text file may hold: no control character but the tab (the line breaks end lines), no DEL,
// and none of the C1 controls (U+0080 to U+009F), which Windows-1252 decoding gives for bytes that are no text.
enum class LineKind { blank, text, control };

LineKind kindOf(std::string_view line) {
    bool visible = false;
    for (std::size_t i = 0; i < line.size(); ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c == '\t' || c == ' ') continue;
        if (c < 0x20 || c == 0x7F) return LineKind::control;
        if (c == 0xC2 && i + 1 < line.size()) {
            const auto next = static_cast<unsigned char>(line[i + 1]);
            if (next >= 0x80 && next <= 0x9F) return LineKind::control;
        }
        visible = true;
    }
    return visible ? LineKind::text : LineKind::blank;
}

// Whether the text holds nothing but white space and line breaks.
bool isBlankText(std::string_view text) {
    return text.find_first_not_of(" \t\r\n\f\v") == std::string_view::npos;
}

}  // namespace

bool isBinary(std::string_view text) {
    if (text.find('\0') != std::string_view::npos) return true;
    bool anyLine = false;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = text.size();
        switch (kindOf(text.substr(start, end - start))) {
            case LineKind::text:
                return false;
            case LineKind::control:
                anyLine = true;
                break;
            case LineKind::blank:
                break;
        }
        start = end + 1;
    }
    return anyLine;
}

bool offersColumnMapping(const FileAnalysis& analysis) {
    if (analysis.profile || !analysis.problem) return false;
    return *analysis.problem != kEmptyFileProblem && *analysis.problem != kUnreadableTextProblem &&
           *analysis.problem != kNotTextProblem;
}

FileAnalysis analyze(std::string_view fileName, std::shared_ptr<const std::string> data,
                     const std::vector<ImportProfile>& profiles, bool flipSigns) {
    if (!data) data = std::make_shared<const std::string>();
    FileAnalysis analysis;
    analysis.id = UUID::random();
    analysis.fileName = std::string(fileName);
    analysis.fileHash = sha256(*data);
    analysis.digitHints = digitHints(fileName);

    // Text that is UTF-8 already is read where it lies: only other encodings are decoded into a copy, which
    // the analysis then keeps instead of the bytes.
    auto decoded = std::make_shared<std::string>();
    std::string_view text;
    try {
        text = CSVReader::decode(*data, *decoded);
    } catch (const CSVReaderError& error) {
        analysis.problem = std::string(error.kind() == CSVReaderError::Kind::empty ? kEmptyFileProblem
                                                                                    : kUnreadableTextProblem);
        return analysis;
    }
    // A file of nothing but blank lines is as empty as one of no bytes; a file of no text at all is no export.
    if (isBlankText(text)) {
        analysis.problem = std::string(kEmptyFileProblem);
        return analysis;
    }
    if (isBinary(text)) {
        analysis.problem = std::string(kNotTextProblem);
        return analysis;
    }
    std::shared_ptr<const void> textOwner = data;
    if (!decoded->empty() && text.data() == decoded->data()) {
        textOwner = std::move(decoded);
    } else {
        decoded.reset();
    }

    if (OFXImport::recognizes(fileName, text)) {
        return OFXImport::analyze(fileName, *data, text, flipSigns, std::move(textOwner));
    }

    // The head of the file is read once, for the layout and the samples; the rows are then streamed from the
    // text rather than held all at once, so a long file costs its rows only.
    analysis.delimiter = CSVReader::detectDelimiter(text);
    FileHead head = readHead(text, analysis.delimiter);
    if (head.tooManyFields) return refused(analysis, kTooManyFieldsProblem);
    const auto layout = detect(head.records, profiles, fileName);
    for (CSVRecord& record : head.records) {
        if (analysis.sampleRecords.size() == 8) break;
        if (!record.isBlank() && !record.tooLong) {
            analysis.sampleRecords.push_back(RowBounds::cutFields(std::move(record.fields)));
        }
    }
    head.records.clear();
    if (!layout) {
        analysis.problem = std::string(kUnrecognizedLayoutProblem);
        if (!analysis.sampleRecords.empty()) analysis.headers = analysis.sampleRecords.front();
        return analysis;
    }
    return parse(text, analysis.delimiter, *layout, std::move(analysis), flipSigns, std::move(textOwner));
}

FileAnalysis analyze(std::string_view fileName, std::string_view data, const std::vector<ImportProfile>& profiles,
                     bool flipSigns) {
    return analyze(fileName, std::make_shared<const std::string>(data), profiles, flipSigns);
}

FileAnalysis analyze(std::string_view fileName, std::shared_ptr<const std::string> data, const ImportProfile& profile,
                     bool flipSigns) {
    ImportProfile only = profile;
    only.fileNameHints.reset();
    return analyze(fileName, std::move(data), std::vector<ImportProfile>{std::move(only)}, flipSigns);
}

FileAnalysis analyze(std::string_view fileName, std::string_view data, const ImportProfile& profile, bool flipSigns) {
    return analyze(fileName, std::make_shared<const std::string>(data), profile, flipSigns);
}

} // namespace mossbridge::ImportAnalyzer
