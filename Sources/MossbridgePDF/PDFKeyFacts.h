#pragma once

// The report's own key facts: plain sentences with the period's figures, shown when no model-written summary
// exists. They are the first facts of the numbered list the summary request is grounded in (spending, income and
// savings against the previous period, then the largest categories), written the same way, so the PDF reads the
// same whether or not the model is available.

#include <cstddef>
#include <string>
#include <vector>

#include "Reports/ReportEngine.h"

namespace mossbridge::PDFKeyFacts {

inline constexpr std::size_t kMaximumFacts = 6;

// At most six sentences: spending, income, savings, then up to five categories, in that order.
std::vector<std::string> sentences(const ReportComparison& comparison);

}  // namespace mossbridge::PDFKeyFacts
