/*
 * Keeps statement rows compactly: each row is a fixed-size Record plus a run of variable-length
 * integers in a shared Buffer, and its texts are byte ranges of the source text or of that buffer.
 * ParsedRows::add does the packing, and ParsedRowView undoes it by decoding the same integers in
 * the same order, so the two must change together. RowText carries bytes along with the way their
 * line breaks are to be read, which lets text be shared without rewriting it. Copies of ParsedRows
 * share one Store until one of them adds a row.
 */
#include "Import/ParsedRows.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <initializer_list>
#include <ostream>
#include <stdexcept>

#include "Matching/MerchantText.h"
#include "Records/TransactionModel.h"
#include "Values/HashCombine.h"
#include "Values/TextUtil.h"

namespace mossbridge {

using ParsedRowStorage::PackedDate;
using ParsedRowStorage::Record;
using ParsedRowStorage::Store;

namespace {

// A raw text longer than this is not searched for the row's other texts: they are copied instead, so that a
// hostile record cannot make the search cost the square of its size.
constexpr std::size_t kSearchedRawBytes = 4096;
// The slots are description, bank merchant, bank category, check number, card identifier and
// external ID, in that order. Both add and ParsedRowView::text depend on this order and count.
constexpr int kTexts = 6;

// Writes seven bits per byte, lowest first, with the high bit set on each byte but the last. For
// example, 300 becomes 0xAC 0x02, zero takes one byte, and the largest 64-bit value takes ten.
template <typename Out>
void putVarint(Out& out, std::uint64_t value) {
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}

// Reads one number written by putVarint and leaves `at` just past it, so that successive calls
// walk a row's parts. There is no bound: `at` must stand at the start of such a number, and its
// bytes must be contiguous.
std::uint64_t takeVarint(const char*& at) {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = static_cast<unsigned char>(*at++);
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) return value;
    }
}

// Whether `part` lies within `whole` in memory.
bool liesWithin(std::string_view part, std::string_view whole) {
    // An empty `part` counts as inside when it points into `whole` or exactly at its end. The
    // addresses are compared as integers because the two views may belong to unrelated
    // allocations.
    if (whole.empty() || part.data() == nullptr) return false;
    const auto begin = reinterpret_cast<std::uintptr_t>(whole.data());
    const auto end = begin + whole.size();
    const auto partBegin = reinterpret_cast<std::uintptr_t>(part.data());
    return partBegin >= begin && partBegin + part.size() <= end;
}

// "yyyy-MM-dd" without going through printf: this runs once per row.
void appendISO(std::string& out, LocalDate date) {
    // Only years of up to four digits fit the fixed ten characters; others take the slower general
    // form.
    if (date.year < 0 || date.year > 9999) {
        out += date.iso();
        return;
    }
    char text[10] = {'0', '0', '0', '0', '-', '0', '0', '-', '0', '0'};
    // Fills digits from the right, ending at index `end`: put(6, 3, 2) writes '3' at index 6 and
    // '0' at index 5.
    auto put = [&text](int end, int value, int digits) {
        for (int i = 0; i < digits; ++i) {
            text[end - i] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
    };
    put(3, date.year, 4);
    put(6, date.month, 2);
    put(9, date.day, 2);
    out.append(text, sizeof text);
}

// The optional texts in the result are views into `row`, which must outlive the parts.
ParsedRowParts partsOf(const ParsedRow& row) {
    auto view = [](const std::optional<std::string>& text) -> std::optional<std::string_view> {
        if (!text) return std::nullopt;
        return std::string_view(*text);
    };
    ParsedRowParts parts;
    parts.line = row.line;
    parts.date = row.date;
    parts.postedDate = row.postedDate;
    parts.amount = row.amount;
    parts.description = row.description;
    parts.bankMerchant = view(row.bankMerchant);
    parts.bankCategory = view(row.bankCategory);
    parts.status = row.status;
    parts.checkNumber = view(row.checkNumber);
    parts.rawText = row.rawText;
    parts.occurrence = row.occurrence;
    parts.cardIdentifier = view(row.cardIdentifier);
    parts.externalID = view(row.externalID);
    return parts;
}

// Meant for the two converting modes only; callers deal with asWritten before they get here.
char lineBreakOf(RowText::LineBreaks breaks) { return breaks == RowText::LineBreaks::asSpaces ? ' ' : '\n'; }

}  // namespace

// ---------------------------------------------------------------- row texts

RowText RowText::reading(std::string_view bytes, LineBreaks breaks) {
    // Line feeds alone already read correctly as line feeds, so that mode needs a carriage return
    // to make a difference. Falling back to asWritten lets later reads and comparisons use the
    // bytes without a copy.
    RowText text(bytes);
    // Where nothing would read otherwise, the bytes are the text.
    const bool changes = breaks == LineBreaks::asSpaces    ? bytes.find_first_of("\r\n") != std::string_view::npos
                         : breaks == LineBreaks::asLineFeeds ? bytes.find('\r') != std::string_view::npos
                                                             : false;
    text.breaks_ = changes ? breaks : LineBreaks::asWritten;
    return text;
}

std::string RowText::str() const {
    if (breaks_ == LineBreaks::asWritten) return std::string(bytes_);
    return TextUtil::lineBreaksAs(bytes_, lineBreakOf(breaks_));
}

// The result points either at the original bytes or into `scratch`, so `scratch` must stay alive
// and unchanged while the result is in use.
std::string_view RowText::read(std::string& scratch) const {
    if (breaks_ == LineBreaks::asWritten) return bytes_;
    scratch = str();
    return scratch;
}

bool operator==(const RowText& a, std::string_view b) {
    if (a.breaks_ == RowText::LineBreaks::asWritten) return a.bytes_ == b;
    // Reading line breaks never makes a text longer than its bytes, so a longer `b` cannot match.
    if (b.size() > a.bytes_.size()) return false;
    std::size_t at = 0;
    const bool same =
        TextUtil::forEachReadingLineBreaksAs(a.bytes_, lineBreakOf(a.breaks_),
                                             [&](char c) { return at < b.size() && b[at++] == c; });
    // The walk only shows that the reading is a prefix of `b`; the position check rejects a `b`
    // with characters left over.
    return same && at == b.size();
}

// When either side reads as written, the comparison runs without building strings. Only two
// converting texts have to be spelled out.
bool operator==(const RowText& a, const RowText& b) {
    if (b.breaks_ == RowText::LineBreaks::asWritten) return a == b.bytes_;
    if (a.breaks_ == RowText::LineBreaks::asWritten) return b == a.bytes_;
    return a.str() == b.str();
}

void PrintTo(const RowText& text, std::ostream* out) { *out << '"' << text.str() << '"'; }

// Joins date, amount and normalized description with bars: 2024-03-05 and -1250 give
// "2024-03-05|-1250|" followed by the description. Descriptions that normalize alike therefore
// give the same key for the same date and amount.
std::string rowFingerprint(LocalDate date, std::int64_t amount, std::string_view description) {
    const std::string normalized = MerchantText::normalize(description);
    const std::string cents = std::to_string(amount);
    std::string key;
    key.reserve(10 + 1 + cents.size() + 1 + normalized.size());
    appendISO(key, date);
    key.push_back('|');
    key.append(cents);
    key.push_back('|');
    key.append(normalized);
    return boundedFingerprint(std::move(key));
}

// ---------------------------------------------------------------- reading

RowText ParsedRowView::rawText() const {
    // The raw text's length is the first number of the parts. rawAt holds the offset above two
    // flag bits: bit 0 says the offset is into the buffer rather than the source, and bit 1 says
    // line breaks read as spaces.
    const Record& row = record();
    const char* parts = store_->buffer.at(row.partsAt);
    const auto length = static_cast<std::size_t>(takeVarint(parts));
    const std::uint64_t offset = row.rawAt >> 2;
    const char* start = (row.rawAt & 1) != 0 ? store_->buffer.at(offset) : store_->source.data() + offset;
    const std::string_view bytes(start, length);
    return (row.rawAt & 2) != 0 ? RowText::spacingLineBreaks(bytes) : RowText(bytes);
}

// Entries vary in length, so the earlier ones must be decoded to reach slot `which`. It must lie
// between 0 and kTexts - 1, as the loop ends only on reaching that slot.
std::optional<RowText> ParsedRowView::text(int which) const {
    const Record& row = record();
    const char* parts = store_->buffer.at(row.partsAt);
    const auto rawLength = static_cast<std::size_t>(takeVarint(parts));
    for (int k = 0;; ++k) {
        const std::uint64_t tag = takeVarint(parts);
        // An absent text is a lone zero with no position after it; reading one anyway would put
        // every later slot out of step.
        const std::uint64_t position = tag == 0 ? 0 : takeVarint(parts);
        if (k != which) continue;
        if (tag == 0) return std::nullopt;
        const auto length = static_cast<std::size_t>((tag - 1) >> 3);
        const auto breaks = static_cast<RowText::LineBreaks>(((tag - 1) >> 1) & 3);
        std::string_view bytes;
        if (((tag - 1) & 1) != 0) {
            // Buffer positions are stored as distances back from partsAt, whereas the other branch
            // counts forward from the start of the raw text.
            bytes = std::string_view(store_->buffer.at(row.partsAt - position), length);
        } else {
            const std::uint64_t offset = row.rawAt >> 2;
            const char* raw = (row.rawAt & 1) != 0 ? store_->buffer.at(offset) : store_->source.data() + offset;
            assert(position + length <= rawLength);
            (void)rawLength;
            bytes = std::string_view(raw + position, length);
        }
        return RowText::reading(bytes, breaks);
    }
}

// For slots whose text reads as written, so that the bare bytes can be handed out without losing a
// line-break conversion.
std::optional<std::string_view> ParsedRowView::plainText(int which) const {
    const std::optional<RowText> found = text(which);
    if (!found) return std::nullopt;
    assert(found->lineBreaks() == RowText::LineBreaks::asWritten);
    return found->bytes();
}

// Slot 0 can be dereferenced unchecked because add fills it for every row.
RowText ParsedRowView::description() const { return *text(0); }

std::string ParsedRowView::fingerprint() const {
    std::string spaced;
    return rowFingerprint(date(), amount(), description().read(spaced));
}

// Builds a row that owns its strings, with line breaks already converted, so it no longer depends
// on the store or the source text.
ParsedRow ParsedRowView::value() const {
    auto owned = [](const auto& text) { return ownedText(text); };
    ParsedRow row;
    row.line = line();
    row.date = date();
    row.postedDate = postedDate();
    row.amount = amount();
    row.description = description().str();
    row.bankMerchant = owned(bankMerchant());
    row.bankCategory = owned(bankCategory());
    row.status = status();
    row.checkNumber = owned(checkNumber());
    row.rawText = rawText().str();
    row.occurrence = occurrence();
    row.cardIdentifier = owned(cardIdentifier());
    row.externalID = owned(externalID());
    return row;
}

// Compares numbers, dates and status first, so that most differences are found before any text is
// decoded. Texts are equal when they read alike, wherever each is stored.
bool operator==(const ParsedRowView& a, const ParsedRowView& b) {
    return a.line() == b.line() && a.date() == b.date() && a.postedDate() == b.postedDate() &&
           a.amount() == b.amount() && a.status() == b.status() && a.occurrence() == b.occurrence() &&
           a.description() == b.description() && a.rawText() == b.rawText() && a.bankMerchant() == b.bankMerchant() &&
           a.bankCategory() == b.bankCategory() && a.checkNumber() == b.checkNumber() &&
           a.cardIdentifier() == b.cardIdentifier() && a.externalID() == b.externalID();
}

// ---------------------------------------------------------------- the buffer

namespace ParsedRowStorage {

// Ensures that the last block can take `bytes` more without reallocating. Rows are decoded through
// a plain running pointer, so a row's parts must not be split between blocks.
void Buffer::makeRoom(std::size_t bytes) {
    // Blocks start small, so that a short file keeps little, and double up to a mebibyte; a row larger than
    // that has a block of its own size.
    constexpr std::size_t kFirstBlock = 4096;
    constexpr std::size_t kLargestBlock = std::size_t{1} << 20;
    if (!blocks_.empty() && blocks_.back().capacity() - blocks_.back().size() >= bytes) return;
    // Half the first size makes the doubling below yield 4096 for the first block. After an
    // oversized block of 3 MiB, the clamp brings the next ordinary one back to 1 MiB.
    const std::size_t last = blocks_.empty() ? kFirstBlock / 2 : blocks_.back().capacity();
    std::string block;
    block.reserve(std::max(bytes, std::clamp(last * 2, kFirstBlock, kLargestBlock)));
    blocks_.push_back(std::move(block));
}

// Shrinking may move the last block's bytes, so views into it taken earlier must not be used
// afterwards.
void Buffer::shrinkIfSparse() {
    if (!blocks_.empty() && blocks_.back().size() < blocks_.back().capacity() / 2) blocks_.back().shrink_to_fit();
}

// Counts reserved capacity rather than bytes in use.
std::size_t Buffer::heldBytes() const {
    std::size_t bytes = blocks_.capacity() * sizeof(std::string);
    for (const std::string& block : blocks_) bytes += block.capacity();
    return bytes;
}

}  // namespace ParsedRowStorage

// ---------------------------------------------------------------- the store

ParsedRows::ParsedRows(std::initializer_list<ParsedRow> rows) {
    for (const ParsedRow& row : rows) push_back(row);
}

// `owner` must keep `source` alive, since rows refer to it by offset. `expectedRows` only reserves
// space and sets no limit.
ParsedRows::ParsedRows(std::shared_ptr<const void> owner, std::string_view source, std::size_t expectedRows)
    : store_(std::make_shared<Store>()) {
    store_->sourceOwner = std::move(owner);
    store_->source = source;
    store_->records.reserve(expectedRows);
}

ParsedRowView ParsedRows::at(std::size_t index) const {
    if (index >= size()) throw std::out_of_range("no such row");
    return (*this)[index];
}

// Gives a store that may be changed: a new one if there is none, or a private copy if it is
// shared, so that other holders keep their rows unchanged. Every path that adds rows must go
// through here.
Store& ParsedRows::ownStore() {
    if (!store_) {
        store_ = std::make_shared<Store>();
    } else if (store_.use_count() > 1) {
        store_ = std::make_shared<Store>(*store_);
    }
    return *store_;
}

// Returns what must be held to keep `text` valid. Text in the source needs only the source's
// owner, which lets the records and buffer go. Otherwise the store itself is held, and it then
// counts as shared, so a later add copies it first.
std::shared_ptr<const void> ParsedRows::keeperOf(std::string_view text) const {
    if (store_ && store_->sourceOwner && liesWithin(text, store_->source)) return store_->sourceOwner;
    return store_;
}

// The parts borrow from `row` only for the length of this call.
void ParsedRows::push_back(const ParsedRow& row) { add(partsOf(row)); }

void ParsedRows::add(const ParsedRowParts& row) {
    Store& store = ownStore();
    ParsedRowStorage::Buffer& buffer = store.buffer;
    // A text whose line breaks read otherwise than written is kept as its bytes only where it lies in the file's
    // text (the raw text) or in the row's raw text (the other texts); anywhere else it is kept as it reads.
    std::string spacedRaw;
    // May be redirected to `spacedRaw`, which is declared outside the branch because the view is
    // used until the end of the method.
    RowText rawText = row.rawText;
    const bool rawInSource = liesWithin(rawText.bytes(), store.source);
    if (!rawInSource && rawText.spacesLineBreaks()) {
        spacedRaw = rawText.str();
        rawText = RowText(spacedRaw);
    }
    const std::string_view raw = rawText.bytes();
    std::array<std::optional<RowText>, kTexts> texts = {
        row.description, row.bankMerchant, row.bankCategory, row.checkNumber, std::nullopt, row.externalID};
    if (row.cardIdentifier) texts[4] = RowText(*row.cardIdentifier);
    // The other texts likewise: one whose line breaks read otherwise is its bytes only where it lies in the raw text.
    std::array<std::string, kTexts> asRead;
    for (std::size_t k = 0; k < kTexts; ++k) {
        auto& text = texts[k];
        // If the raw text was rewritten above, a text that pointed into the original bytes no
        // longer lies in `raw`, so a converting one is spelled out here too.
        if (!text || text->lineBreaks() == RowText::LineBreaks::asWritten || liesWithin(text->bytes(), raw)) continue;
        asRead[k] = text->str();
        text = RowText(asRead[k]);
    }
    // The most this row can put in the buffer: its texts, and a tag and a position of ten bytes at most each.
    std::size_t most = raw.size() + 10 * (1 + 2 * kTexts);
    for (const auto& text : texts) most += text ? text->bytes().size() : 0;
    // Reserved once for the whole row, so that no new block is needed between its texts and its
    // parts.
    buffer.makeRoom(most);

    Record record;
    record.line = row.line;
    record.amount = row.amount;
    record.occurrence = static_cast<std::uint32_t>(row.occurrence);
    record.date = PackedDate::of(row.date);
    if (row.postedDate) {
        record.postedDate = PackedDate::of(*row.postedDate);
        record.hasPostedDate = true;
    }
    record.status = static_cast<std::uint8_t>(row.status);
    const std::uint64_t rawSpaced = rawText.spacesLineBreaks() ? 2 : 0;
    if (rawInSource) {
        // For example, a raw text at source byte 100 whose line breaks read as spaces gives 100 <<
        // 2 | 2 = 402.
        record.rawAt = (static_cast<std::uint64_t>(raw.data() - store.source.data()) << 2) | rawSpaced;
    } else {
        // No spacing flag is needed here, because such a text was already converted into
        // `spacedRaw`. The offset is taken before appending, so it marks the first byte.
        record.rawAt = (buffer.end() << 2) | 1;
        buffer.append(raw);
    }

    // Each text: where it was found (in the raw text, or copied into the buffer at a position of the buffer).
    struct Placed {
        bool present = false;
        bool inBuffer = false;
        RowText::LineBreaks breaks = RowText::LineBreaks::asWritten;
        std::size_t length = 0;
        std::uint64_t position = 0;
    };
    std::array<Placed, kTexts> placed{};
    const bool searchable = raw.size() <= kSearchedRawBytes;
    for (int k = 0; k < kTexts; ++k) {
        const auto& text = texts[static_cast<std::size_t>(k)];
        Placed& place = placed[static_cast<std::size_t>(k)];
        if (!text) continue;
        const std::string_view bytes = text->bytes();
        place.present = true;
        place.breaks = text->lineBreaks();
        place.length = bytes.size();
        // A text that already points into the raw text needs no search, whatever the raw text's
        // length.
        if (liesWithin(bytes, raw)) {
            place.position = static_cast<std::size_t>(bytes.data() - raw.data());
            continue;
        }
        if (searchable && place.breaks == RowText::LineBreaks::asWritten) {
            // Any equal bytes will do, so the first occurrence is used even if the text came from
            // a later column. An empty text is found at position 0.
            if (const auto found = raw.find(bytes); found != std::string_view::npos) {
                place.position = found;
                continue;
            }
        }
        place.inBuffer = true;
        place.position = buffer.end();
        buffer.append(bytes);
    }

    // Taken after the texts are appended, so every buffered text lies before it and the distances
    // below cannot go negative.
    record.partsAt = buffer.end();
    putVarint(buffer, raw.size());
    for (const Placed& place : placed) {
        if (!place.present) {
            putVarint(buffer, 0);
            continue;
        }
        const std::uint64_t how = (static_cast<std::uint64_t>(place.breaks) << 1) | (place.inBuffer ? 1 : 0);
        // Adding 1 keeps a present but empty text apart from an absent one, whose tag is 0. With
        // "COFFEE" found in "2024-03-05,COFFEE,-12.50" and a breaks value of 0, the tag is 1 + (6
        // << 3) = 49 and the position is 11.
        putVarint(buffer, 1 + ((static_cast<std::uint64_t>(place.length) << 3) | how));
        // Distances back stay small however large the buffer grows: a text at 5000 with its parts
        // at 5012 is stored as 12, in one byte instead of two.
        putVarint(buffer, place.inBuffer ? record.partsAt - place.position : place.position);
    }
    // Added last, so that no record exists before the bytes it refers to.
    store.records.push_back(record);
}

void ParsedRows::shrinkIfSparse() {
    // A shared store is left alone, since shrinking may move memory that another holder is
    // reading.
    if (!store_ || store_.use_count() > 1) return;
    if (store_->records.size() < store_->records.capacity() / 2) store_->records.shrink_to_fit();
    store_->buffer.shrinkIfSparse();
}

// Leaves out the source text, which the store refers to but does not count as its own.
std::size_t ParsedRows::heldBytes() const {
    if (!store_) return 0;
    return store_->records.capacity() * sizeof(Record) + store_->buffer.heldBytes();
}

bool operator==(const ParsedRows& a, const ParsedRows& b) {
    if (a.size() != b.size()) return false;
    // Copies that still share a store are equal without looking at any row.
    if (a.store_ == b.store_) return true;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (!(a[i] == b[i])) return false;
    }
    return true;
}

}  // namespace mossbridge

namespace {

template <typename Value>
std::size_t hashOptional(const std::optional<Value>& value) {
    // An absent value contributes a fixed number. A present value could hash to the same one, so
    // equality must still settle a match.
    return value ? std::hash<Value>{}(*value) : 0x2545F4914F6CDD1DULL;
}

}  // namespace

// Mixes in the line and occurrence as well as the transaction's own fields, so the same
// transaction on another line normally hashes differently. A field that equality ignores must not
// be added here, or equal rows could hash apart.
std::size_t std::hash<mossbridge::ParsedRow>::operator()(const mossbridge::ParsedRow& row) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(row.line);
    mossbridge::hashCombine(seed, std::hash<mossbridge::LocalDate>{}(row.date));
    mossbridge::hashCombine(seed, hashOptional(row.postedDate));
    mossbridge::hashCombine(seed, std::hash<std::int64_t>{}(row.amount));
    mossbridge::hashCombine(seed, std::hash<std::string>{}(row.description));
    mossbridge::hashCombine(seed, hashOptional(row.bankMerchant));
    mossbridge::hashCombine(seed, hashOptional(row.bankCategory));
    mossbridge::hashCombine(seed, static_cast<std::size_t>(row.status));
    mossbridge::hashCombine(seed, hashOptional(row.checkNumber));
    mossbridge::hashCombine(seed, std::hash<std::string>{}(row.rawText));
    mossbridge::hashCombine(seed, std::hash<std::int64_t>{}(row.occurrence));
    mossbridge::hashCombine(seed, hashOptional(row.cardIdentifier));
    mossbridge::hashCombine(seed, hashOptional(row.externalID));
    return seed;
}
