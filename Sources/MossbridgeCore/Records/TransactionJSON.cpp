// Reading a stored transaction without building a tree for it.
//
// A load reads every transaction of the household, and a tree per record (an order-keeping map of keys, a heap
// string per member) costs more than the reading itself. This reader takes the parser's events one by one and
// fills the record as they come. It only ever takes the plain road: the members of the record, each of the type
// the record stores, nested values (suggestion, assignments, original details, revisions, splits) read through
// their usual readers. Anything else (a value of another type, a required member missing or null, a number that
// is not a plain whole number, text that is not JSON) sends the record to the tree reader, which reads it the
// same way or fails with its usual sentence. So the fast path can never accept what the tree reader refuses, nor
// read a value differently: it handles a subset, and defers the rest.

#include <bitset>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "Records/TransactionModel.h"

namespace mossbridge {

namespace {

enum class Member {
    id,
    accountID,
    batchID,
    sourceLine,
    date,
    postedDate,
    amount,
    currency,
    rawDescription,
    bankMerchant,
    bankCategory,
    checkNumber,
    status,
    fingerprint,
    occurrence,
    kind,
    categoryID,
    merchantID,
    method,
    evidence,
    review,
    suggestion,
    transferPairID,
    supersededBy,
    voided,
    note,
    spendingAssignment,
    inheritedAssignment,
    cardIdentifier,
    entrySource,
    originalDetails,
    revisions,
    splits,
    externalID,
    unknown,
};

constexpr std::size_t kMemberCount = static_cast<std::size_t>(Member::unknown);

struct MemberName {
    std::string_view name;
    Member member;
    bool required;
};

// In stored order, so that a record written by this program finds each name at the next position.
constexpr MemberName kMembers[kMemberCount] = {
    {"id", Member::id, true},
    {"accountID", Member::accountID, true},
    {"batchID", Member::batchID, false},
    {"sourceLine", Member::sourceLine, true},
    {"date", Member::date, true},
    {"postedDate", Member::postedDate, false},
    {"amount", Member::amount, true},
    {"currency", Member::currency, true},
    {"rawDescription", Member::rawDescription, true},
    {"bankMerchant", Member::bankMerchant, false},
    {"bankCategory", Member::bankCategory, false},
    {"checkNumber", Member::checkNumber, false},
    {"status", Member::status, true},
    {"fingerprint", Member::fingerprint, true},
    {"occurrence", Member::occurrence, true},
    {"kind", Member::kind, true},
    {"categoryID", Member::categoryID, false},
    {"merchantID", Member::merchantID, false},
    {"method", Member::method, true},
    {"evidence", Member::evidence, true},
    {"review", Member::review, true},
    {"suggestion", Member::suggestion, false},
    {"transferPairID", Member::transferPairID, false},
    {"supersededBy", Member::supersededBy, false},
    {"voided", Member::voided, true},
    {"note", Member::note, true},
    {"spendingAssignment", Member::spendingAssignment, false},
    {"inheritedAssignment", Member::inheritedAssignment, false},
    {"cardIdentifier", Member::cardIdentifier, false},
    {"entrySource", Member::entrySource, false},
    {"originalDetails", Member::originalDetails, false},
    {"revisions", Member::revisions, false},
    {"splits", Member::splits, false},
    {"externalID", Member::externalID, false},
};

// Receives the parser's events. Returning false stops the parse; `deferred` then says the tree reader decides.
class TransactionReader {
public:
    using number_integer_t = Json::number_integer_t;
    using number_unsigned_t = Json::number_unsigned_t;
    using number_float_t = Json::number_float_t;
    using string_t = Json::string_t;
    using binary_t = Json::binary_t;

    LedgerTransaction transaction;
    bool deferred = false;

    bool complete() const {
        for (std::size_t i = 0; i < kMemberCount; ++i) {
            if (kMembers[i].required && !present_[static_cast<std::size_t>(kMembers[i].member)]) return false;
        }
        return depth_ == 0 && started_;
    }

    bool null() {
        if (nested_) return forward([](auto& dom) { return dom.null(); });
        if (depth_ != 1) return defer();
        switch (member_) {
            case Member::unknown: return true;
            case Member::batchID: transaction.batchID.reset(); break;
            case Member::postedDate: transaction.postedDate.reset(); break;
            case Member::bankMerchant: transaction.bankMerchant.reset(); break;
            case Member::bankCategory: transaction.bankCategory.reset(); break;
            case Member::checkNumber: transaction.checkNumber.reset(); break;
            case Member::categoryID: transaction.categoryID.reset(); break;
            case Member::merchantID: transaction.merchantID.reset(); break;
            case Member::suggestion: transaction.suggestion.reset(); break;
            case Member::transferPairID: transaction.transferPairID.reset(); break;
            case Member::supersededBy: transaction.supersededBy.reset(); break;
            case Member::spendingAssignment: transaction.spendingAssignment.reset(); break;
            case Member::inheritedAssignment: transaction.inheritedAssignment.reset(); break;
            case Member::cardIdentifier: transaction.cardIdentifier.reset(); break;
            case Member::entrySource: transaction.entrySource.reset(); break;
            case Member::originalDetails: transaction.originalDetails.reset(); break;
            case Member::revisions: transaction.revisions.reset(); break;
            case Member::splits: transaction.splits.reset(); break;
            case Member::externalID: transaction.externalID.reset(); break;
            default:
                // A required member given as null reads as missing, unless a later copy of the key fills it.
                present_.reset(static_cast<std::size_t>(member_));
                return true;
        }
        return true;
    }

    bool boolean(bool value) {
        if (nested_) return forward([&](auto& dom) { return dom.boolean(value); });
        if (depth_ != 1) return defer();
        if (member_ == Member::unknown) return true;
        if (member_ != Member::voided) return defer();
        transaction.voided = value;
        return mark();
    }

    bool number_integer(number_integer_t value) {
        if (nested_) return forward([&](auto& dom) { return dom.number_integer(value); });
        return wholeNumber(value);
    }

    bool number_unsigned(number_unsigned_t value) {
        if (nested_) return forward([&](auto& dom) { return dom.number_unsigned(value); });
        if (value > static_cast<number_unsigned_t>(std::numeric_limits<std::int64_t>::max())) return defer();
        return wholeNumber(static_cast<std::int64_t>(value));
    }

    bool number_float(number_float_t value, const string_t& text) {
        if (nested_) return forward([&](auto& dom) { return dom.number_float(value, text); });
        if (depth_ != 1) return defer();
        return member_ == Member::unknown ? true : defer();
    }

    bool string(string_t& value) {
        if (nested_) return forward([&](auto& dom) { return dom.string(value); });
        if (depth_ != 1) return defer();
        switch (member_) {
            case Member::unknown: return true;
            case Member::id: return readUUID(value, transaction.id);
            case Member::accountID: return readUUID(value, transaction.accountID);
            case Member::batchID: return readOptionalUUID(value, transaction.batchID);
            case Member::categoryID: return readOptionalUUID(value, transaction.categoryID);
            case Member::merchantID: return readOptionalUUID(value, transaction.merchantID);
            case Member::transferPairID: return readOptionalUUID(value, transaction.transferPairID);
            case Member::supersededBy: return readOptionalUUID(value, transaction.supersededBy);
            case Member::date: {
                const auto date = LocalDate::fromISO(value);
                if (!date) return defer();
                transaction.date = *date;
                return mark();
            }
            case Member::postedDate: {
                const auto date = LocalDate::fromISO(value);
                if (!date) return defer();
                transaction.postedDate = *date;
                return mark();
            }
            case Member::currency: return take(value, transaction.currency);
            case Member::rawDescription: return take(value, transaction.rawDescription);
            case Member::fingerprint:
                // A key kept whole by an earlier version is bounded as a new one is, so that the two still match.
                if (value.size() > kMaxFingerprintBytes) {
                    transaction.fingerprint = boundedFingerprint(value);
                    return mark();
                }
                return take(value, transaction.fingerprint);
            case Member::evidence: return take(value, transaction.evidence);
            case Member::note: return take(value, transaction.note);
            case Member::bankMerchant: return takeOptional(value, transaction.bankMerchant);
            case Member::bankCategory: return takeOptional(value, transaction.bankCategory);
            case Member::checkNumber: return takeOptional(value, transaction.checkNumber);
            case Member::cardIdentifier: return takeOptional(value, transaction.cardIdentifier);
            case Member::externalID: return takeOptional(value, transaction.externalID);
            case Member::status: return readCase(value, transaction.status);
            case Member::kind: return readCase(value, transaction.kind);
            case Member::method: return readCase(value, transaction.method);
            case Member::review: return readCase(value, transaction.review);
            case Member::entrySource: {
                const auto found = fromRawValue<TransactionEntrySource>(value);
                if (!found) return defer();
                transaction.entrySource = *found;
                return mark();
            }
            default: return defer();
        }
    }

    bool binary(binary_t&) { return defer(); }

    bool start_object(std::size_t size) {
        if (nested_) {
            ++nestedDepth_;
            return forward([&](auto& dom) { return dom.start_object(size); });
        }
        if (depth_ == 0) {
            if (started_) return defer();
            started_ = true;
            depth_ = 1;
            return true;
        }
        return startNested([&](auto& dom) { return dom.start_object(size); });
    }

    bool end_object() {
        if (nested_) return endNested([](auto& dom) { return dom.end_object(); });
        if (depth_ != 1) return defer();
        depth_ = 0;
        return true;
    }

    bool start_array(std::size_t size) {
        if (nested_) {
            ++nestedDepth_;
            return forward([&](auto& dom) { return dom.start_array(size); });
        }
        if (depth_ == 0) return defer();  // the record itself must be an object
        return startNested([&](auto& dom) { return dom.start_array(size); });
    }

    bool end_array() {
        if (nested_) return endNested([](auto& dom) { return dom.end_array(); });
        return defer();
    }

    bool key(string_t& name) {
        if (nested_) return forward([&](auto& dom) { return dom.key(name); });
        member_ = lookUp(name);
        return true;
    }

    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return defer(); }

private:
    using DOM = nlohmann::detail::json_sax_dom_parser<Json>;

    bool defer() {
        deferred = true;
        return false;
    }

    bool mark() {
        present_.set(static_cast<std::size_t>(member_));
        return true;
    }

    Member lookUp(std::string_view name) {
        // The stored order first; a record from elsewhere may hold its members in any order.
        if (next_ < kMemberCount && kMembers[next_].name == name) return kMembers[next_++].member;
        for (std::size_t i = 0; i < kMemberCount; ++i) {
            if (kMembers[i].name == name) {
                next_ = i + 1;
                return kMembers[i].member;
            }
        }
        return Member::unknown;
    }

    bool wholeNumber(std::int64_t value) {
        if (depth_ != 1) return defer();
        switch (member_) {
            case Member::unknown: return true;
            case Member::sourceLine: transaction.sourceLine = value; break;
            case Member::amount: transaction.amount = value; break;
            case Member::occurrence: transaction.occurrence = value; break;
            default: return defer();
        }
        return mark();
    }

    bool readUUID(const std::string& text, UUID& into) {
        const auto uuid = UUID::parse(text);
        if (!uuid) return defer();
        into = *uuid;
        return mark();
    }
    // Into a `std::optional<UUID>` or a `HeapOptional<UUID>`.
    template <typename Optional>
    bool readOptionalUUID(const std::string& text, Optional& into) {
        const auto uuid = UUID::parse(text);
        if (!uuid) return defer();
        into = *uuid;
        return true;
    }
    // Texts are copied, not moved out of the parser: the copy is allocated at its exact length, where the parser's
    // buffer has grown by doubling (up to twice the text kept for as long as the ledger holds the record), and the
    // parser keeps its buffer for the next text instead of growing a new one.
    bool take(const std::string& text, std::string& into) {
        into.assign(text);
        return mark();
    }
    template <typename Optional>
    bool takeOptional(const std::string& text, Optional& into) {
        into = text;
        return true;
    }
    template <typename E>
    bool readCase(const std::string& text, E& into) {
        const auto found = fromRawValue<E>(text);
        if (!found) return defer();
        into = *found;
        return mark();
    }

    // A nested value of a member: built as a small tree and read by the member's own reader. The value of an
    // unknown key is built too and dropped, which keeps the event bookkeeping in one place.
    template <typename Event>
    bool startNested(Event event) {
        if (depth_ != 1) return defer();
        nestedValue_ = Json();
        nested_ = std::make_unique<DOM>(nestedValue_, false);
        nestedDepth_ = 1;
        return event(*nested_);
    }

    template <typename Event>
    bool forward(Event event) {
        return event(*nested_) ? true : defer();
    }

    template <typename Event>
    bool endNested(Event event) {
        if (!event(*nested_)) return defer();
        if (--nestedDepth_ > 0) return true;
        nested_.reset();
        return readNested();
    }

    bool readNested() {
        try {
            switch (member_) {
                case Member::unknown: return true;
                case Member::suggestion:
                    transaction.suggestion = json_coding::decode<Suggestion>(nestedValue_);
                    return true;
                case Member::spendingAssignment:
                    transaction.spendingAssignment = json_coding::decode<SpendingAssignment>(nestedValue_);
                    return true;
                case Member::inheritedAssignment:
                    transaction.inheritedAssignment = json_coding::decode<SpendingAssignment>(nestedValue_);
                    return true;
                case Member::originalDetails:
                    transaction.originalDetails = json_coding::decode<TransactionDetails>(nestedValue_);
                    return true;
                case Member::revisions:
                    transaction.revisions = json_coding::decode<std::vector<TransactionRevision>>(nestedValue_);
                    return true;
                case Member::splits:
                    transaction.splits = json_coding::decode<std::vector<TransactionSplit>>(nestedValue_);
                    return true;
                default: return defer();
            }
        } catch (const RecordReadError&) {
            return defer();
        } catch (const nlohmann::json::exception&) {
            return defer();
        }
    }

    std::bitset<kMemberCount> present_;
    Member member_ = Member::unknown;
    std::size_t next_ = 0;
    int depth_ = 0;
    bool started_ = false;
    std::unique_ptr<DOM> nested_;
    int nestedDepth_ = 0;
    Json nestedValue_;
};

}  // namespace

template <>
LedgerTransaction decodeRecord<LedgerTransaction>(std::string_view text) {
    TransactionReader reader;
    bool parsed = false;
    try {
        parsed = Json::sax_parse(text.begin(), text.end(), &reader, nlohmann::detail::input_format_t::json, true);
    } catch (const nlohmann::json::exception&) {
        parsed = false;
    }
    if (parsed && !reader.deferred && reader.complete()) return std::move(reader.transaction);
    return fromJSON<LedgerTransaction>(parseJSON(text));
}

}  // namespace mossbridge
