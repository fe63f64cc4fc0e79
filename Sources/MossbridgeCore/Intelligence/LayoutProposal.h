#pragma once

// The model-free half of asking the model for an unrecognised CSV file's layout: the sample it reads, the layout
// built from its column reading, and the trial of that layout on the whole file.
//
// What it keeps true:
//  1. The model sees at most the first rows, each cell cut to 60 characters with long digit runs hidden.
//  2. A reading becomes a layout only when it names distinct, existing, named columns for the date, the
//     description and the amount (one signed column, or separate money-out and money-in columns); anything
//     else gives no layout rather than a guessed one.
//  3. A layout is offered only after it read the whole file with few row issues (a tenth of the rows, at least
//     one). When almost every row of a non-savings account reads as money in, the signs are reversed and the
//     file read again, and the note says so.
//
// Entry points for the import screens: `sampleRows` and `promptText` build the request, `makeProfile` turns the
// answer into an `ImportProfile`, and `check` (pure, safe off the GUI thread) judges it on the file.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Import/FileAnalysis.h"
#include "Import/ImportProfile.h"
#include "Records/HouseholdModels.h"

namespace mossbridge {

// The model's reading of a file's columns. Columns count from 1; 0 (or less) means the file has none.
struct LayoutGuess {
    int headerRow = 0;
    int dateColumn = 0;
    int descriptionColumn = 0;
    int amountColumn = 0;
    int moneyOutColumn = 0;
    int moneyInColumn = 0;
    int postedDateColumn = 0;
    int statusColumn = 0;
    bool purchasesArePositive = false;
    std::string bankName;
    std::optional<AccountType> accountType;

    friend bool operator==(const LayoutGuess&, const LayoutGuess&) = default;
};

// A proposed layout tried on its file.
struct LayoutCheck {
    ImportProfile profile;  // as finally tried (signs reversed when `flippedSigns`)
    FileAnalysis analysis;  // the whole file read with it
    bool accepted = false;
    bool flippedSigns = false;
    std::string note;  // one sentence for the Import screen
};

namespace LayoutProposal {

// The first `maxRows` records of the file that hold something, as cell texts; none when the bytes do not decode.
std::vector<std::vector<std::string>> sampleRows(std::string_view data, std::size_t maxRows);
// "Row 1: [1] 03/04/2026 | [2] STARBUCKS ######## | [3] -4.50", one line per row.
std::string promptText(const std::vector<std::vector<std::string>>& rows);
// The layout the reading describes, with the given id; absent when the reading does not fit the sample.
std::optional<ImportProfile> makeProfile(const LayoutGuess& guess, const std::vector<std::vector<std::string>>& rows,
                                         const std::string& id);
// The layout tried on the whole file.
LayoutCheck check(const ImportProfile& profile, std::string_view fileName, std::string_view data);
// The account type a word names: "debit card" and "checking" give checking, "credit card" a card, "savings"
// savings; absent for anything else.
std::optional<AccountType> accountType(std::string_view text);

// Whether at least 70 % of at least five rows read as money in.
bool mostlyMoneyIn(const ParsedRows& rows);
// The layout with its money direction the other way round.
ImportProfile reversed(ImportProfile profile);

}  // namespace LayoutProposal

}  // namespace mossbridge
