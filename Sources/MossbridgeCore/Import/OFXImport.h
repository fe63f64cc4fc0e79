#pragma once

#include <memory>
#include <string_view>

#include "Import/FileAnalysis.h"

namespace mossbridge::OFXImport {

/// The messages that stop a whole statement.
inline constexpr std::string_view kDocumentTypeProblem =
    "OFX files with document types or external entities are not supported.";
inline constexpr std::string_view kStatementCountProblem =
    "Choose an OFX/QFX file containing exactly one checking, savings or credit-card statement. Investment "
    "statements are not supported.";
inline constexpr std::string_view kCurrencyProblem = "This statement has no valid currency.";
inline constexpr std::string_view kIncompleteTransactionProblem =
    "This statement contains an incomplete transaction. Export it again from your bank.";

/// The reasons a single transaction is not read.
inline constexpr std::string_view kPostingDateIssue = "Missing or invalid posting date.";
inline constexpr std::string_view kAmountIssue = "Missing or invalid exact transaction amount.";
inline constexpr std::string_view kDescriptionIssue = "No transaction name or memo.";
inline constexpr std::string_view kRepeatedIDIssue =
    "Repeated transaction ID in this statement; check this row before importing.";

/// Whether a file is to be read as an OFX/QFX statement rather than as CSV: its extension is "ofx" or "qfx"
/// in any case, or its text holds an OFX tag ("<OFX" followed by white space or ">") anywhere.
bool recognizes(std::string_view fileName, std::string_view text);

/// Reads one statement. `data` is the file's bytes (only hashed), `text` their decoded form. Never throws:
/// a statement that cannot be imported comes back with `problem` set, and each unreadable transaction is a
/// row issue numbered by its position among the statement's transactions. A statement that names no
/// currency (no CURDEF, or an empty one) is read without a currency hint, as a CSV file is; one that names
/// an invalid currency is refused.
/// With `textOwner`, which must keep `text` alive, the rows point into the text instead of copying it.
FileAnalysis analyze(std::string_view fileName, std::string_view data, std::string_view text, bool flipSigns,
                     std::shared_ptr<const void> textOwner = nullptr);

} // namespace mossbridge::OFXImport
