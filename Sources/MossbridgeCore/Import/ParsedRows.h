#pragma once

// The readable rows of one bank file, held compactly.
//
// A long export is mostly rows, so what one row costs decides what analysing the file costs. The store keeps:
//  1. One fixed-size record per row (line, dates, amount, status, occurrence) and, for its texts, a few bytes of
//     lengths and offsets. A text lies in the row's raw text where the same bytes are there (as an unquoted
//     field is), in the file's own text for the raw text itself, and only otherwise in the store's own buffer.
//     A record whose quoted field runs over several lines is the file's own bytes too, read with each line break
//     as a space (`RowText`), and so are its texts, each read as the row reads it: a bank file's line breaks do not
//     make the rows copy its texts.
//  2. The file's text is shared, never copied: the store keeps whoever owns it alive.
//  3. The duplicate key ("yyyy-MM-dd|cents|NORMALISED DESCRIPTION") is not kept: it follows from the date, the
//     amount and the description, and is made again when asked for.
//  4. Copies share the store; adding a row to a shared store first makes it its own (so a plan that refers to an
//     analysis' rows never sees them change).
// Every row reads back exactly as it was added: the texts read the same, wherever and however they are kept.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <compare>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Records/FilingModels.h"
#include "Values/LocalDate.h"

namespace mossbridge {

// A text of a row as a store keeps it: bytes, and how the line breaks among them (CR LF, CR or LF) read. A bank
// record whose quoted field runs over several lines reads with a space for each line break (its raw text and its
// description) or a line feed (its other fields, as the CSV reader gives them); the store points at the record's
// own bytes in the file rather than keep a copy of them as they read, and makes each line break what it reads as
// only when the text is read. Everything but the bytes' length is as the text reads: equality, `str()`, `read`.
class RowText {
public:
    enum class LineBreaks : std::uint8_t {
        asWritten,    // the bytes are the text
        asSpaces,     // each line break reads as one space
        asLineFeeds,  // each line break reads as one line feed
    };

    RowText() = default;
    RowText(std::string_view bytes) : bytes_(bytes) {}                // NOLINT: a text reads as itself
    RowText(const std::string& bytes) : bytes_(bytes) {}              // NOLINT: as above
    RowText(const char* bytes) : bytes_(bytes) {}                     // NOLINT: as above
    // `bytes`, whose line breaks read as `breaks` says (as written where that changes nothing).
    static RowText reading(std::string_view bytes, LineBreaks breaks);
    static RowText spacingLineBreaks(std::string_view bytes) { return reading(bytes, LineBreaks::asSpaces); }

    // The bytes as kept; they read otherwise only where `lineBreaks()` is not `asWritten`.
    std::string_view bytes() const { return bytes_; }
    LineBreaks lineBreaks() const { return breaks_; }
    bool spacesLineBreaks() const { return breaks_ == LineBreaks::asSpaces; }
    bool empty() const { return bytes_.empty(); }

    // The text as it reads.
    std::string str() const;
    // The text as it reads, in place where the bytes are the text, else made in `scratch`.
    std::string_view read(std::string& scratch) const;

    friend bool operator==(const RowText& a, std::string_view b);
    friend bool operator==(const RowText& a, const std::string& b) { return a == std::string_view(b); }
    friend bool operator==(const RowText& a, const char* b) { return a == std::string_view(b); }
    friend bool operator==(const RowText& a, const RowText& b);
    // For test failures: the text as it reads.
    friend void PrintTo(const RowText& text, std::ostream* out);

private:
    std::string_view bytes_;
    LineBreaks breaks_ = LineBreaks::asWritten;
};

// "yyyy-MM-dd|cents|NORMALISED DESCRIPTION": the duplicate key of a row.
std::string rowFingerprint(LocalDate date, std::int64_t amount, std::string_view description);

// An optional text of a row as an owned string.
inline std::optional<std::string> ownedText(std::optional<std::string_view> text) {
    if (!text) return std::nullopt;
    return std::string(*text);
}
inline std::optional<std::string> ownedText(const std::optional<RowText>& text) {
    if (!text) return std::nullopt;
    return text->str();
}

// One readable bank row as a value, for making rows one at a time (the statement reader, tests). Money into the
// account is positive, money out negative, in cents.
struct ParsedRow {
    std::int64_t line = 0;  // the record's line (CSV) or position (statements); distinct within a file
    LocalDate date;
    std::optional<LocalDate> postedDate;
    std::int64_t amount = 0;
    std::string description;  // line breaks made spaces
    std::optional<std::string> bankMerchant;
    std::optional<std::string> bankCategory;
    TransactionStatus status = TransactionStatus::posted;
    std::optional<std::string> checkNumber;
    std::string rawText;
    std::int64_t occurrence = 1;
    std::optional<std::string> cardIdentifier;  // "Cardholder: …" or "Card ending 1234"
    std::optional<std::string> externalID;

    std::string fingerprint() const { return rowFingerprint(date, amount, description); }

    friend bool operator==(const ParsedRow&, const ParsedRow&) = default;
};

// The fields of a row being added, its texts as views. A text is copied into the store unless its bytes are
// found where the store can point (see above); the views need only last for the call.
struct ParsedRowParts {
    std::int64_t line = 0;
    LocalDate date;
    std::optional<LocalDate> postedDate;
    std::int64_t amount = 0;
    RowText description;
    std::optional<RowText> bankMerchant;
    std::optional<RowText> bankCategory;
    TransactionStatus status = TransactionStatus::posted;
    std::optional<RowText> checkNumber;
    RowText rawText;
    std::int64_t occurrence = 1;
    std::optional<std::string_view> cardIdentifier;
    std::optional<RowText> externalID;
};

// How a store lays out its rows; only `ParsedRows` and `ParsedRowView` read these.
namespace ParsedRowStorage {

// A date in four bytes. Every date a row carries is a real one (years 1900 to 2200), which this holds exactly.
struct PackedDate {
    std::int16_t year = 1970;
    std::uint8_t month = 1;
    std::uint8_t day = 1;

    static PackedDate of(LocalDate date) {
        return {static_cast<std::int16_t>(date.year), static_cast<std::uint8_t>(date.month),
                static_cast<std::uint8_t>(date.day)};
    }
    LocalDate value() const { return LocalDate{year, month, day}; }
};

// The fixed part of a row. Its texts are described at `partsAt` in the store's buffer: the raw text's length,
// then for each other text a tag (0 when absent, else 1 + (length << 3 | breaks << 1 | where)) and, when
// present, a position: for `where` 0 the text's offset in the row's raw text, for 1 how far before `partsAt` it
// starts; `breaks` is how its line breaks read (`RowText::LineBreaks`). Positions in the buffer are those of
// `Buffer`; all of one row's bytes there lie in one of its blocks.
struct Record {
    std::int64_t line = 0;
    std::int64_t amount = 0;
    // offset << 2 in the source text, or (offset << 2) | 1 in the buffer; | 2 where its line breaks read as spaces
    std::uint64_t rawAt = 0;
    std::uint64_t partsAt = 0;  // in the buffer
    PackedDate date;
    PackedDate postedDate;
    std::uint32_t occurrence = 1;  // counts rows of one file, which cannot reach four billion
    std::uint8_t status = 0;
    bool hasPostedDate = false;
};

// Bytes kept in blocks that never move once full, so that a growing buffer never holds an old copy of itself
// beside the new one. A position is the block's number in the upper 32 bits and the offset in it below.
class Buffer {
public:
    // Where the next `bytes` bytes will go once `makeRoom(bytes)` has run.
    std::uint64_t end() const { return blocks_.empty() ? 0 : position(blocks_.size() - 1, blocks_.back().size()); }
    // Makes sure the next `bytes` bytes go into one block.
    void makeRoom(std::size_t bytes);
    void append(std::string_view text) { blocks_.back().append(text); }
    void push_back(char c) { blocks_.back().push_back(c); }
    const char* at(std::uint64_t position) const {
        return blocks_[static_cast<std::size_t>(position >> 32)].data() + (position & 0xFFFF'FFFFu);
    }
    void shrinkIfSparse();
    std::size_t heldBytes() const;

private:
    static std::uint64_t position(std::size_t block, std::size_t offset) {
        return (static_cast<std::uint64_t>(block) << 32) | offset;
    }
    std::vector<std::string> blocks_;
};

struct Store {
    std::shared_ptr<const void> sourceOwner;  // keeps `source` alive
    std::string_view source;                  // the file's text the rows were read from; may be empty
    std::vector<Record> records;
    Buffer buffer;  // texts found nowhere else, and each row's lengths and positions
};

}  // namespace ParsedRowStorage

// One row of a store, read in place. Valid while some `ParsedRows` sharing the store lives.
class ParsedRowView {
public:
    std::int64_t line() const { return record().line; }
    LocalDate date() const { return record().date.value(); }
    std::optional<LocalDate> postedDate() const {
        if (!record().hasPostedDate) return std::nullopt;
        return record().postedDate.value();
    }
    std::int64_t amount() const { return record().amount; }
    RowText description() const;
    std::optional<RowText> bankMerchant() const { return text(1); }
    std::optional<RowText> bankCategory() const { return text(2); }
    TransactionStatus status() const { return static_cast<TransactionStatus>(record().status); }
    std::optional<RowText> checkNumber() const { return text(3); }
    RowText rawText() const;
    std::int64_t occurrence() const { return record().occurrence; }
    std::optional<std::string_view> cardIdentifier() const { return plainText(4); }
    std::optional<RowText> externalID() const { return text(5); }
    // Made again from the date, amount and description on every call.
    std::string fingerprint() const;

    // The row as an owned value.
    ParsedRow value() const;
    std::size_t index() const { return index_; }

    // Equal when every field is equal, wherever the two rows are kept.
    friend bool operator==(const ParsedRowView& a, const ParsedRowView& b);

private:
    friend class ParsedRows;
    ParsedRowView(const ParsedRowStorage::Store* store, std::size_t index) : store_(store), index_(index) {}
    const ParsedRowStorage::Record& record() const { return store_->records[index_]; }
    // 0 description, 1 merchant, 2 category, 3 check number, 4 card, 5 the bank's id.
    std::optional<RowText> text(int which) const;
    std::optional<std::string_view> plainText(int which) const;

    const ParsedRowStorage::Store* store_ = nullptr;
    std::size_t index_ = 0;
};

// A random-access iterator over a list of rows that hands out each row by value, as `rows[index]` does.
template <typename Rows, typename Row>
class RowIterator {
public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = Row;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Row;

    RowIterator() = default;
    RowIterator(const Rows* rows, std::size_t index) : rows_(rows), index_(index) {}
    Row operator*() const { return (*rows_)[index_]; }
    Row operator[](difference_type n) const { return (*rows_)[index_ + static_cast<std::size_t>(n)]; }
    RowIterator& operator++() { ++index_; return *this; }
    RowIterator operator++(int) { RowIterator was = *this; ++index_; return was; }
    RowIterator& operator--() { --index_; return *this; }
    RowIterator operator--(int) { RowIterator was = *this; --index_; return was; }
    RowIterator& operator+=(difference_type n) { index_ += static_cast<std::size_t>(n); return *this; }
    RowIterator& operator-=(difference_type n) { index_ -= static_cast<std::size_t>(n); return *this; }
    friend RowIterator operator+(RowIterator it, difference_type n) { return it += n; }
    friend RowIterator operator+(difference_type n, RowIterator it) { return it += n; }
    friend RowIterator operator-(RowIterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const RowIterator& a, const RowIterator& b) {
        return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const RowIterator& a, const RowIterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const RowIterator& a, const RowIterator& b) { return a.index_ <=> b.index_; }

private:
    const Rows* rows_ = nullptr;
    std::size_t index_ = 0;
};

class ParsedRows {
public:
    using Iterator = RowIterator<ParsedRows, ParsedRowView>;

    ParsedRows() = default;
    ParsedRows(std::initializer_list<ParsedRow> rows);
    // An empty store whose rows will be read from `source`, which `owner` keeps alive; room is made for
    // `expectedRows` rows.
    ParsedRows(std::shared_ptr<const void> owner, std::string_view source, std::size_t expectedRows);

    std::size_t size() const { return store_ ? store_->records.size() : 0; }
    bool empty() const { return size() == 0; }
    ParsedRowView operator[](std::size_t index) const { return ParsedRowView(store_.get(), index); }
    // Throws std::out_of_range past the end.
    ParsedRowView at(std::size_t index) const;
    ParsedRowView front() const { return (*this)[0]; }
    ParsedRowView back() const { return (*this)[size() - 1]; }
    Iterator begin() const { return Iterator(this, 0); }
    Iterator end() const { return Iterator(this, size()); }

    void push_back(const ParsedRow& row);
    void add(const ParsedRowParts& row);
    // Gives back the room kept for rows that never came, when most of it is unused.
    void shrinkIfSparse();

    // Bytes held for the rows themselves (not the shared source text).
    std::size_t heldBytes() const;
    // A share of whatever holds `text`, a text a row of this list gave: while it lives, `text` stays valid and
    // unchanged, whatever becomes of the list. A text that lies in the file's own bytes holds only the file, so
    // the rows themselves can go.
    std::shared_ptr<const void> keeperOf(std::string_view text) const;

    friend bool operator==(const ParsedRows& a, const ParsedRows& b);

private:
    ParsedRowStorage::Store& ownStore();

    std::shared_ptr<ParsedRowStorage::Store> store_;
};

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::ParsedRow> {
    std::size_t operator()(const mossbridge::ParsedRow& row) const noexcept;
};
