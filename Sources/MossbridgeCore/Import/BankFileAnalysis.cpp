#include "Import/BankFileAnalysis.h"

#include <string>

#include "Import/CSVReader.h"
#include "Import/ImportAnalyzer.h"
#include "Import/OFXImport.h"
#include "Values/UUID.h"

namespace mossbridge::ImportAnalyzer {

FileAnalysis analyze(std::string_view fileName, std::string_view data, const std::vector<ImportProfile>& profiles,
                     bool flipSigns) {
    FileAnalysis analysis;
    analysis.id = UUID::random();
    analysis.fileName = std::string(fileName);
    analysis.fileHash = sha256(data);
    analysis.digitHints = digitHints(fileName);

    std::string text;
    try {
        text = CSVReader::decode(data);
    } catch (const CSVReaderError& error) {
        analysis.problem = std::string(error.kind() == CSVReaderError::Kind::empty ? kEmptyFileProblem
                                                                                    : kUnreadableTextProblem);
        return analysis;
    }

    if (OFXImport::recognizes(fileName, text)) return OFXImport::analyze(fileName, data, text, flipSigns);

    // Records are streamed from the text rather than held all at once, so a long file costs its rows only.
    analysis.delimiter = CSVReader::detectDelimiter(text);
    analysis.sampleRecords = sampleRecords(text, analysis.delimiter);
    const auto layout = detect(text, analysis.delimiter, profiles, fileName);
    if (!layout) {
        analysis.problem = std::string(kUnrecognizedLayoutProblem);
        if (!analysis.sampleRecords.empty()) analysis.headers = analysis.sampleRecords.front();
        return analysis;
    }
    return parse(text, analysis.delimiter, *layout, std::move(analysis), flipSigns);
}

FileAnalysis analyze(std::string_view fileName, std::string_view data, const ImportProfile& profile, bool flipSigns) {
    ImportProfile only = profile;
    only.fileNameHints.reset();
    return analyze(fileName, data, std::vector<ImportProfile>{std::move(only)}, flipSigns);
}

} // namespace mossbridge::ImportAnalyzer
