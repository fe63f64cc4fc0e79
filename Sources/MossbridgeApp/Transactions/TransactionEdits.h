#pragma once

// How the Transactions and Cash screens change the ledger, in one place.
//
// Every edit is: copy the runtime's ledger, run one engine operation on the copy, hand copy and delta to the
// runtime's save. No slot lets an exception out: an engine operation that throws (none of those used here
// should) becomes the runtime's error text and nothing is saved.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include "Ledger/Ledger.h"
#include "Values/Money.h"

namespace mossbridge {

class LedgerRuntime;

namespace TransactionEdits {

// Runs `operation` on a copy of the ledger and saves it. True when the save went through.
bool apply(LedgerRuntime& runtime, const std::function<LedgerDelta(Ledger&)>& operation);

bool assign(LedgerRuntime& runtime, const std::optional<SpendingAssignment>& assignment, const std::vector<UUID>& ids);
// Files by hand with no merchant change and remember off ("Set category" or "Mark as transfer").
bool setKind(LedgerRuntime& runtime, const std::vector<UUID>& ids, TransactionKind kind,
             const std::optional<UUID>& categoryID);
bool resetToAutomatic(LedgerRuntime& runtime, const std::vector<UUID>& ids);
bool setVoided(LedgerRuntime& runtime, const std::vector<UUID>& ids, bool voided);

}  // namespace TransactionEdits

// Qt text of core text.
inline QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
inline std::string utf8(const QString& text) { return text.toStdString(); }

// The money text of cents in a currency, as the screens show it (minus sign U+2212, no plus).
inline QString moneyText(Cents cents, std::string_view currency) { return qt(Money::format(cents, currency)); }

}  // namespace mossbridge
