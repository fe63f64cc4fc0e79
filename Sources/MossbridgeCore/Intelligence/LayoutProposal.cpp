/*
 * Turns a file's first rows into prompt text, a column reading into an `ImportProfile`, and tries
 * that profile on the whole file. The rows from `sampleRows` are used twice: `promptText` numbers
 * their rows and columns for the model, and `makeProfile` resolves the numbers in its reading
 * against them, so both must be given the same rows. The profile then goes to `check`, which may
 * reverse its money direction before judging it. The functions share no state; everything passes
 * through arguments and results.
 */
#include "Intelligence/LayoutProposal.h"

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "Import/BankFileAnalysis.h"
#include "Import/CSVReader.h"
#include "Intelligence/SuggestionCheck.h"
#include "Values/DateLayout.h"
#include "Values/PlatformWords.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// Names a column of a file without a header row, so the profile can refer to it by name like a
// real header; 3 gives "Column 3".
std::string columnName(int k) { return "Column " + std::to_string(k); }

// The first test stops 0 and negative numbers before the cast, which would turn a negative one
// into a huge size.
bool inRange(int column, std::size_t count) { return column >= 1 && static_cast<std::size_t>(column) <= count; }

}  // namespace

std::vector<std::vector<std::string>> LayoutProposal::sampleRows(std::string_view data, std::size_t maxRows) {
    std::vector<std::vector<std::string>> rows;
    if (maxRows == 0) return rows;
    std::string text;
    try {
        text = CSVReader::decode(data);
    } catch (const CSVReaderError&) {
        return rows;
    }
    const char32_t delimiter = CSVReader::detectDelimiter(text);
    for (CSVRecord& record : CSVReader::parse(text, delimiter)) {
        // `all_of` is also true for a record without fields, so that one is skipped too. Skipped
        // records don't count towards `maxRows`, and the row numbers in the prompt count kept
        // rows, not lines of the file.
        const bool blank = std::all_of(record.fields.begin(), record.fields.end(),
                                       [](const std::string& cell) { return TextUtil::trimmedSpaces(cell).empty(); });
        if (blank) continue;
        rows.push_back(std::move(record.fields));
        if (rows.size() == maxRows) break;
    }
    return rows;
}

std::string LayoutProposal::promptText(const std::vector<std::vector<std::string>>& rows) {
    std::string text;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r > 0) text += '\n';
        text += "Row " + std::to_string(r + 1) + ": ";
        for (std::size_t c = 0; c < rows[r].size(); ++c) {
            if (c > 0) text += " | ";
            // The shortening and hiding touch the prompt's copy alone. `rows` keeps its full
            // cells, which `makeProfile` needs because header names are taken from them.
            text += "[" + std::to_string(c + 1) + "] " +
                    SuggestionCheck::redactDigits(TextUtil::prefixCharacters(rows[r][c], 60));
        }
    }
    return text;
}

// The checks run from the header row to the column numbers to the header names, so each later
// index is known to be in range. A misfit in a needed column ends the attempt; a misfit in an
// optional one just leaves that column out.
std::optional<ImportProfile> LayoutProposal::makeProfile(const LayoutGuess& guess,
                                                         const std::vector<std::vector<std::string>>& rows,
                                                         const std::string& id) {
    // A header on the last sampled row passes and leaves no data rows. That does no harm, because
    // the samples' dates are used for files without a header alone.
    if (rows.empty() || guess.headerRow > static_cast<int>(rows.size())) return std::nullopt;
    const bool hasHeader = guess.headerRow >= 1;
    std::vector<std::string> names;
    std::vector<std::vector<std::string>> dataRows;
    if (hasHeader) {
        for (const std::string& cell : rows[static_cast<std::size_t>(guess.headerRow - 1)]) {
            names.push_back(TextUtil::trimSpaces(cell));
        }
        // `headerRow` counts from 1: with 3, the names come from `rows[2]` and the data starts at
        // `rows[3]`. Rows above the header are dropped.
        dataRows.assign(rows.begin() + guess.headerRow, rows.end());
    } else {
        // The first row sets the width, so a column number beyond it is out of range even when
        // later rows are longer.
        for (std::size_t k = 1; k <= rows.front().size(); ++k) names.push_back(columnName(static_cast<int>(k)));
        dataRows = rows;
    }
    const std::size_t count = names.size();
    // Three is the fewest that can hold a date, a description and one amount.
    if (count < 3) return std::nullopt;

    if (!inRange(guess.dateColumn, count) || !inRange(guess.descriptionColumn, count) ||
        guess.dateColumn == guess.descriptionColumn) {
        return std::nullopt;
    }
    // A usable single amount column wins: the money-out and money-in numbers are then ignored,
    // whatever they hold.
    const bool singleAmount = inRange(guess.amountColumn, count);
    if (!singleAmount && !(inRange(guess.moneyOutColumn, count) && inRange(guess.moneyInColumn, count) &&
                           guess.moneyOutColumn != guess.moneyInColumn)) {
        return std::nullopt;
    }
    std::vector<int> selected = {guess.dateColumn, guess.descriptionColumn};
    if (singleAmount) {
        selected.push_back(guess.amountColumn);
    } else {
        selected.push_back(guess.moneyOutColumn);
        selected.push_back(guess.moneyInColumn);
    }
    // The set drops repeats, so a smaller size means one column was given two parts: date 1,
    // description 2 and amount 2 make three picks but a set of two.
    if (std::set<int>(selected.begin(), selected.end()).size() != selected.size()) return std::nullopt;
    const auto name = [&](int column) { return names[static_cast<std::size_t>(column - 1)]; };
    if (hasHeader) {
        std::vector<std::string> lowered;
        for (const std::string& cell : names) lowered.push_back(TextUtil::lowercased(cell));
        // The profile finds its columns by header text, so a chosen header must be filled and
        // unique whatever its case; "Amount" beside "amount" is turned down. The made-up names of
        // a headerless file differ already.
        for (const int column : selected) {
            const std::string wanted = TextUtil::lowercased(name(column));
            if (wanted.empty() || std::count(lowered.begin(), lowered.end(), wanted) != 1) return std::nullopt;
        }
    }

    std::vector<std::string> dateSamples;
    for (const auto& row : dataRows) {
        if (row.size() >= static_cast<std::size_t>(guess.dateColumn)) {
            dateSamples.push_back(row[static_cast<std::size_t>(guess.dateColumn - 1)]);
        }
    }

    const std::string bank = TextUtil::trimSpaces(guess.bankName);
    ImportProfile profile;
    profile.id = id;
    profile.name = bank.empty() || TextUtil::lowercased(bank) == "unknown" ? std::string("Bank file")
                                                                          : TextUtil::prefixCharacters(bank, 40);
    profile.accountType = guess.accountType;
    profile.hasHeader = hasHeader;
    if (hasHeader) {
        for (const std::string& cell : names) {
            // An empty header cell has no text to look for, so it can't be required.
            if (!cell.empty()) profile.requiredHeaders.push_back(cell);
        }
    } else {
        profile.headerlessColumns = names;
    }
    profile.headerlessShape = HeaderlessShape::none;
    profile.dateColumn = name(guess.dateColumn);
    // The posted date is optional: a number that is out of range, unnamed or the same as the date
    // column leaves it unset and keeps the layout.
    if (guess.postedDateColumn != guess.dateColumn && inRange(guess.postedDateColumn, count) &&
        !name(guess.postedDateColumn).empty()) {
        profile.postedDateColumn = name(guess.postedDateColumn);
    }
    profile.descriptionColumn = name(guess.descriptionColumn);
    if (singleAmount) {
        profile.amountColumn = name(guess.amountColumn);
    } else {
        profile.debitColumn = name(guess.moneyOutColumn);
        profile.creditColumn = name(guess.moneyInColumn);
    }
    profile.signConvention =
        guess.purchasesArePositive ? SignConvention::positiveIsMoneyOut : SignConvention::positiveIsMoneyIn;
    if (inRange(guess.statusColumn, count) && !name(guess.statusColumn).empty()) {
        profile.statusColumn = name(guess.statusColumn);
    }
    profile.pendingValues = {"Pending", "Pend", "Authorized"};
    // With no header to go by, the date order is worked out from the sampled date cells.
    if (!hasHeader) profile.dateLayout = detectDateLayout(dateSamples);
    profile.isBuiltIn = false;
    return profile;
}

bool LayoutProposal::mostlyMoneyIn(const ParsedRows& rows) {
    if (rows.size() < 5) return false;
    std::size_t moneyIn = 0;
    for (const ParsedRowView row : rows) moneyIn += row.amount() > 0 ? 1 : 0;
    // Whole-number form of the 70 % test, free of rounding: of 5 rows, 3 are too few (30 < 35) and
    // 4 are enough (40 >= 35). A zero amount counts as a row but not as money in.
    return 10 * moneyIn >= 7 * rows.size();
}

ImportProfile LayoutProposal::reversed(ImportProfile profile) {
    // With two amount columns the direction lies in which column is which, so their names are
    // swapped and the sign convention stays as it was.
    if (profile.debitColumn && profile.creditColumn) {
        std::swap(profile.debitColumn, profile.creditColumn);
    } else {
        profile.signConvention = profile.signConvention == SignConvention::positiveIsMoneyIn
                                     ? SignConvention::positiveIsMoneyOut
                                     : SignConvention::positiveIsMoneyIn;
    }
    return profile;
}

LayoutCheck LayoutProposal::check(const ImportProfile& profile, std::string_view fileName, std::string_view data) {
    LayoutCheck result;
    result.profile = profile;
    result.analysis = ImportAnalyzer::analyze(fileName, data, std::vector<ImportProfile>{profile}, false);
    // Savings accounts are exempt because deposits can rightly outnumber withdrawals there; a
    // layout with no account type is tested like the others. The reversed reading isn't tested
    // again, so the signs flip at most once.
    if (!result.analysis.problem && profile.accountType != AccountType::savings &&
        mostlyMoneyIn(result.analysis.rows)) {
        result.profile = reversed(profile);
        result.analysis = ImportAnalyzer::analyze(fileName, data, std::vector<ImportProfile>{result.profile}, false);
        result.flippedSigns = true;
    }
    const std::size_t rows = result.analysis.rows.size();
    const std::size_t issues = result.analysis.issues.size();
    // Whole-number division: 25 rows allow 2 issues, and 9 rows allow 1.
    const std::size_t allowed = rows >= 10 ? rows / 10 : 1;
    // After a reversal this judges the second reading, and `result.profile` stays reversed even
    // when the layout is turned down.
    if (result.analysis.problem) {
        result.note = "The suggested layout didn't work: " + *result.analysis.problem;
    } else if (rows > 0 && issues <= allowed) {
        result.accepted = true;
        result.note = std::string(kModelName) + " set up this layout and Mossbridge read " + std::to_string(rows) +
                      " rows with it.";
        if (result.flippedSigns) {
            result.note += " Signs were reversed because almost every row came out as money in; check the preview.";
        }
    } else {
        result.note = "The suggested layout read " + std::to_string(rows) + " rows but couldn't read " +
                      std::to_string(issues) + ".";
    }
    return result;
}

// Looks for parts of words in a fixed order, and the first hit decides: "Savings and checking"
// gives savings, because "saving" is tested before "check".
std::optional<AccountType> LayoutProposal::accountType(std::string_view text) {
    const std::string word = TextUtil::lowercased(text);
    const auto has = [&](std::string_view part) { return word.find(part) != std::string::npos; };
    // A debit card draws on a checking account, so "debit" is read before "card".
    if (has("debit")) return AccountType::checking;
    if (has("credit") || has("card")) return AccountType::creditCard;
    if (has("saving")) return AccountType::savings;
    if (has("check")) return AccountType::checking;
    return std::nullopt;
}

}  // namespace mossbridge
