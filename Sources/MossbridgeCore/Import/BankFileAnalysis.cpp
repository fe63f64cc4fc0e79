#include "Import/BankFileAnalysis.h"

#include <memory>
#include <string>

#include "Import/CSVReader.h"
#include "Import/ImportAnalyzer.h"
#include "Import/OFXImport.h"
#include "Values/UUID.h"

namespace mossbridge::ImportAnalyzer {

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
        if (!record.isBlank()) analysis.sampleRecords.push_back(std::move(record.fields));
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
