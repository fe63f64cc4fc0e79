#pragma once

// How the Transactions and Cash screens change the ledger, in one place.
//
// Every edit is one engine operation handed to the runtime's queue of writes: it runs, in its turn, over the ledger
// as every earlier write left it, so it captures only ids and values taken at the click. No slot lets an exception
// out: an engine operation that throws (none of those used here should) becomes the runtime's error text and
// nothing is saved. `done` (optional) learns the outcome, exactly once, unless `context` is gone by then.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

class QObject;

#include "Ledger/Ledger.h"
#include "Values/Money.h"

namespace mossbridge {

class LedgerRuntime;
struct LedgerEdit;

namespace TransactionEdits {

using Done = std::function<void(bool saved)>;

// The edits below as the runtime queues them, for a caller that queues them its own way (the detail, the list's
// actions). Each carries the key of its change (`DetailWrites::key`): the same change of the same transactions has
// the same key, asked for from the detail or from the list. `key`, when given, is that key worked out already.
LedgerEdit assignEdit(LedgerRuntime& runtime, const std::optional<SpendingAssignment>& assignment,
                      const std::vector<UUID>& ids, QString key = {});
// A kind and category chosen from a menu that showed the category as `categoryName`: filed as shown
// (Runtime/FilingAsShown.h), or refused with a sentence when the category or a row is gone at its turn.
LedgerEdit setKindEdit(LedgerRuntime& runtime, const std::vector<UUID>& ids, TransactionKind kind,
                       const std::optional<UUID>& categoryID, const std::string& categoryName, QString key = {});
LedgerEdit resetToAutomaticEdit(LedgerRuntime& runtime, const std::vector<UUID>& ids, QString key = {});
LedgerEdit setVoidedEdit(LedgerRuntime& runtime, const std::vector<UUID>& ids, bool voided, QString key = {});
// The same over ids held elsewhere too (the list's thousands): the edit shares them rather than copying them on the
// window.
using SharedIDs = std::shared_ptr<const std::vector<UUID>>;
LedgerEdit assignEdit(LedgerRuntime& runtime, const std::optional<SpendingAssignment>& assignment, SharedIDs ids,
                      QString key = {});
LedgerEdit setKindEdit(LedgerRuntime& runtime, SharedIDs ids, TransactionKind kind,
                       const std::optional<UUID>& categoryID, const std::string& categoryName, QString key = {});
LedgerEdit resetToAutomaticEdit(LedgerRuntime& runtime, SharedIDs ids, QString key = {});
LedgerEdit setVoidedEdit(LedgerRuntime& runtime, SharedIDs ids, bool voided, QString key = {});

// An assignment to a member of the household is refused with a sentence when the member is gone at its turn.
void assign(LedgerRuntime& runtime, const std::optional<SpendingAssignment>& assignment, const std::vector<UUID>& ids,
            QObject* context = nullptr, Done done = {});
// Files by hand with no merchant change and remember off ("Set category" or "Mark as transfer").
void setKind(LedgerRuntime& runtime, const std::vector<UUID>& ids, TransactionKind kind,
             const std::optional<UUID>& categoryID, const std::string& categoryName, QObject* context = nullptr,
             Done done = {});
void resetToAutomatic(LedgerRuntime& runtime, const std::vector<UUID>& ids, QObject* context = nullptr, Done done = {});
void setVoided(LedgerRuntime& runtime, const std::vector<UUID>& ids, bool voided, QObject* context = nullptr,
               Done done = {});

}  // namespace TransactionEdits

// Qt text of core text.
inline QString qt(std::string_view text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }
inline std::string utf8(const QString& text) { return text.toStdString(); }

// The money text of cents in a currency, as the screens show it (minus sign U+2212, no plus).
inline QString moneyText(Cents cents, std::string_view currency) { return qt(Money::format(cents, currency)); }

}  // namespace mossbridge
