#pragma once

#include "Import/FileAnalysis.h"
#include "Import/ImportPlan.h"
#include "Ledger/Ledger.h"
#include "Values/UUID.h"

namespace mossbridge::ImportPlanner {

/// What importing an analysed file into one account would do with each of its rows, and whether this same
/// file was imported into that account before. Reads the analysis and the ledger, changes neither; the same
/// inputs always give the same plan, whatever order the ledger holds its transactions in.
ImportPlan plan(const FileAnalysis& analysis, const UUID& accountID, const Ledger& ledger);

} // namespace mossbridge::ImportPlanner
