#pragma once

// The two CSV files the household can export: every chosen transaction in 19 columns, and one report's figures
// as a sectioned sheet.
//
// Both are UTF-8 text without a byte-order mark, records ended by a line feed alone. Every field goes through
// `quote`, which also keeps spreadsheets from running bank text as a formula: bank descriptions, notes and
// names come from outside and are never trusted to be inert.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Reports/PaymentActivity.h"
#include "Values/UUID.h"

namespace mossbridge {

class Ledger;
struct Report;

namespace CSVExport {

// One row per id the ledger holds (voided, superseded and pending ones too), by date then id text, under a
// header row.
std::string transactions(const std::vector<UUID>& ids, const Ledger& ledger);
// Title, summary, categories with their merchants, income sources, payment services and notes.
std::string reportSummary(const Report& report, const std::optional<PaymentActivity>& payments);

// One field, in double quotes when it holds a comma, a double quote, a line feed or a carriage return or has a
// space at either end, and with an apostrophe in front of every line a spreadsheet would read as a formula (a
// leading "=", "+", "-" or "@", or a leading tab or carriage return). The one exception is an amount as this
// export writes it: an optional "-", digits, and optionally "." with two digits ("-1234.05" stays bare).
std::string quote(std::string_view field);
// The fields, each quoted, joined with commas; no line feed.
std::string row(const std::vector<std::string>& fields);

}  // namespace CSVExport

}  // namespace mossbridge
