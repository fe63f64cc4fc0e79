/*
 * Turns a transaction record into its stored forms and back, and shortens over-long duplicate
 * keys. Writing runs through one template that puts the members into either a tree writer or a
 * text writer, so both outputs share a single order and set of keys. The tree comes from `toJSON`;
 * the text entry points end in `appendJSON`, which differ in what they do with the buffer they are
 * given. Reading from a tree fills a default record key by key and passes the duplicate key
 * through the shortening step. A member added to the record has to be added to the writing list
 * and to the reading code together, or it is lost on a round trip.
 */
#include "Records/TransactionModel.h"

#include "Records/ImportRecords.h"
#include "Values/Digest.h"

#include <utility>

namespace mossbridge {

// Shortens an over-long key without letting different keys collide in practice: the kept prefix is
// readable text, and the digest of the whole key tells apart keys that share it. The result must
// itself fit in `kMaxFingerprintBytes`, because that length test is what makes a second call
// return it unchanged.
std::string boundedFingerprint(std::string key) {
    // The limit is inclusive: a key of 320 bytes is returned whole, one of 321 is shortened.
    if (key.size() <= kMaxFingerprintBytes) return key;
    // Reading `key[prefix]` below is in range, since the key has more than 320 bytes here and the
    // prefix starts at 240.
    std::size_t prefix = kFingerprintPrefixBytes;
    // Back over the continuation bytes of a character cut in two.
    while (prefix > 0 && (static_cast<unsigned char>(key[prefix]) & 0xC0) == 0x80) --prefix;
    // Byte `prefix` is the first one dropped. If a two-byte character fills bytes 239 and 240,
    // byte 240 is a continuation byte, so the prefix falls to 239 and the whole character goes.
    std::string bounded = key.substr(0, prefix);
    bounded.push_back('#');
    // Hashes the full key, not the prefix: two descriptions that differ only after byte 240 must
    // still give different fingerprints.
    bounded.append(sha256(key));
    return bounded;
}

// The initialisers follow the declaration order in the struct, which is the order C++ runs them
// in, not the parameter order. The fingerprint is stored as passed; the bounding is done by
// `boundedFingerprint`, not here.
LedgerTransaction::LedgerTransaction(UUID id_, UUID accountID_, std::optional<UUID> batchID_, std::int64_t sourceLine_,
                                     LocalDate date_, std::optional<LocalDate> postedDate_, Cents amount_,
                                     std::string currency_, std::string rawDescription_,
                                     std::optional<std::string> bankMerchant_,
                                     std::optional<std::string> bankCategory_,
                                     std::optional<std::string> checkNumber_, TransactionStatus status_,
                                     std::string fingerprint_, std::int64_t occurrence_)
    : id(id_),
      accountID(accountID_),
      batchID(batchID_),
      date(date_),
      postedDate(postedDate_),
      status(status_),
      sourceLine(sourceLine_),
      amount(amount_),
      occurrence(occurrence_),
      currency(std::move(currency_)),
      rawDescription(std::move(rawDescription_)),
      fingerprint(std::move(fingerprint_)),
      bankCategory(std::move(bankCategory_)),
      bankMerchant(std::move(bankMerchant_)),
      checkNumber(std::move(checkNumber_)) {}

namespace {

// The one list of the stored members, in their stored order, for the tree and the text writer alike.
template <typename Writer>
Writer& writeMembers(Writer& w, const LedgerTransaction& t) {
    // The order of these calls is the order of keys in the stored text and matches `fields()`.
    // Moving a line changes the bytes written for the same record; renaming a key makes `fromJSON`
    // miss it.
    return w
        .put("id", t.id)
        .put("accountID", t.accountID)
        .put("batchID", t.batchID)
        .put("sourceLine", t.sourceLine)
        .put("date", t.date)
        .put("postedDate", t.postedDate)
        .put("amount", t.amount)
        .put("currency", t.currency)
        .put("rawDescription", t.rawDescription)
        .put("bankMerchant", t.bankMerchant)
        .put("bankCategory", t.bankCategory)
        .put("checkNumber", t.checkNumber)
        .put("status", t.status)
        .put("fingerprint", t.fingerprint)
        .put("occurrence", t.occurrence)
        .put("kind", t.kind)
        .put("categoryID", t.categoryID)
        .put("merchantID", t.merchantID)
        .put("method", t.method)
        .put("evidence", t.evidence)
        .put("review", t.review)
        .put("suggestion", t.suggestion)
        .put("transferPairID", t.transferPairID)
        .put("supersededBy", t.supersededBy)
        .put("voided", t.voided)
        .put("note", t.note)
        .put("spendingAssignment", t.spendingAssignment)
        .put("inheritedAssignment", t.inheritedAssignment)
        .put("cardIdentifier", t.cardIdentifier)
        .put("entrySource", t.entrySource)
        .put("originalDetails", t.originalDetails)
        .put("revisions", t.revisions)
        .put("splits", t.splits)
        .put("externalID", t.externalID);
}

}  // namespace

Json toJSON(const LedgerTransaction& t) {
    JSONObjectWriter writer;
    return writeMembers(writer, t).take();
}

template <>
std::string encodeRecord<LedgerTransaction>(const LedgerTransaction& transaction) {
    std::string text;
    // A starting capacity, not a limit: a longer record makes the string grow.
    text.reserve(640);
    encodeRecordInto(text, transaction);
    return text;
}

// Clears first, so nothing of the previous record remains; the caller must have used or copied
// that text before the next call.
void encodeRecordInto(std::string& out, const LedgerTransaction& transaction) {
    out.clear();
    appendJSON(out, transaction);
}

// Adds to whatever `out` already holds, so a transaction can be written in the middle of a longer
// text. `encodeRecordInto` is the variant that starts from empty.
void appendJSON(std::string& out, const LedgerTransaction& transaction) {
    JSONTextWriter writer(out);
    writeMembers(writer, transaction).finish();
}

// Reads by key name, so the order of keys in the input does not matter here. The choice of
// `required` or `optional` follows the member's type: plain members are required, even those with
// a default in the struct, and members that can be empty are optional.
template <>
LedgerTransaction fromJSON<LedgerTransaction>(const Json& json) {
    JSONObjectReader r(json);
    LedgerTransaction t;
    t.id = r.required<UUID>("id");
    t.accountID = r.required<UUID>("accountID");
    t.batchID = r.optional<UUID>("batchID");
    t.sourceLine = r.required<std::int64_t>("sourceLine");
    t.date = r.required<LocalDate>("date");
    t.postedDate = r.optional<LocalDate>("postedDate");
    t.amount = r.required<Cents>("amount");
    t.currency = r.required<std::string>("currency");
    t.rawDescription = r.required<std::string>("rawDescription");
    t.bankMerchant = r.optional<std::string>("bankMerchant");
    t.bankCategory = r.optional<std::string>("bankCategory");
    t.checkNumber = r.optional<std::string>("checkNumber");
    t.status = r.required<TransactionStatus>("status");
    // Bounds long keys from stored text, so that they compare equal to keys bounded when they were
    // made. A key already in the short form passes through unchanged.
    t.fingerprint = boundedFingerprint(r.required<std::string>("fingerprint"));
    t.occurrence = r.required<std::int64_t>("occurrence");
    t.kind = r.required<TransactionKind>("kind");
    t.categoryID = r.optional<UUID>("categoryID");
    t.merchantID = r.optional<UUID>("merchantID");
    t.method = r.required<MatchMethod>("method");
    t.evidence = r.required<std::string>("evidence");
    t.review = r.required<ReviewState>("review");
    t.suggestion = r.optional<Suggestion>("suggestion");
    t.transferPairID = r.optional<UUID>("transferPairID");
    t.supersededBy = r.optional<UUID>("supersededBy");
    t.voided = r.required<bool>("voided");
    t.note = r.required<std::string>("note");
    t.spendingAssignment = r.optional<SpendingAssignment>("spendingAssignment");
    t.inheritedAssignment = r.optional<SpendingAssignment>("inheritedAssignment");
    t.cardIdentifier = r.optional<std::string>("cardIdentifier");
    t.entrySource = r.optional<TransactionEntrySource>("entrySource");
    t.originalDetails = r.optional<TransactionDetails>("originalDetails");
    t.revisions = r.optional<std::vector<TransactionRevision>>("revisions");
    t.splits = r.optional<std::vector<TransactionSplit>>("splits");
    t.externalID = r.optional<std::string>("externalID");
    return t;
}

}  // namespace mossbridge
