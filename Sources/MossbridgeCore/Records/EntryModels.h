#pragma once

// The traces that hand-made entries leave inside a transaction: how it came
// about, its details before and after each correction, and the parts of a
// split. All four travel inside the transaction's own record.

#include <array>
#include <string>
#include <string_view>
#include <utility>

#include "Records/ModelsJSON.h"
#include "Values/LocalDate.h"
#include "Values/Money.h"
#include "Values/UUID.h"

namespace mossbridge {

enum class TransactionEntrySource { manual, openingBalance };

template <>
struct EnumTraits<TransactionEntrySource> {
    static constexpr std::string_view kTypeName = "entry source";
    static constexpr std::array<std::pair<TransactionEntrySource, std::string_view>, 2> kCases{{
        {TransactionEntrySource::manual, "manual"},
        {TransactionEntrySource::openingBalance, "openingBalance"},
    }};
};

// The user-visible facts of a transaction at one moment.
struct TransactionDetails {
    LocalDate date;
    Cents amount = 0;
    std::string description;

    auto fields() const { return std::tie(date, amount, description); }
    MOSSBRIDGE_RECORD_VALUE(TransactionDetails)
};

// One correction of a transaction. Callers make `id` from their UUID source.
struct TransactionRevision {
    UUID id;
    Date changedAt;
    TransactionDetails before;
    TransactionDetails after;
    std::string reason;

    auto fields() const { return std::tie(id, changedAt, before, after, reason); }
    MOSSBRIDGE_RECORD_VALUE(TransactionRevision)
};

// One part of a transaction split across categories.
struct TransactionSplit {
    UUID id;
    UUID categoryID;
    Cents amount = 0;
    std::string note;

    auto fields() const { return std::tie(id, categoryID, amount, note); }
    MOSSBRIDGE_RECORD_VALUE(TransactionSplit)
};

Json toJSON(const TransactionDetails& details);
Json toJSON(const TransactionRevision& revision);
Json toJSON(const TransactionSplit& split);
// The same objects as text, appended to `out`: exactly `dumpJSON(toJSON(value))`.
void appendJSON(std::string& out, const TransactionDetails& details);
void appendJSON(std::string& out, const TransactionRevision& revision);
void appendJSON(std::string& out, const TransactionSplit& split);
template <>
TransactionDetails fromJSON<TransactionDetails>(const Json& json);
template <>
TransactionRevision fromJSON<TransactionRevision>(const Json& json);
template <>
TransactionSplit fromJSON<TransactionSplit>(const Json& json);

}  // namespace mossbridge

MOSSBRIDGE_RECORD_HASH(mossbridge::TransactionDetails)
MOSSBRIDGE_RECORD_HASH(mossbridge::TransactionRevision)
MOSSBRIDGE_RECORD_HASH(mossbridge::TransactionSplit)
