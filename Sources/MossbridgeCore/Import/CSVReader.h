#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace mossbridge {

// One record of a bank CSV file. Equality and hashing cover `line`, `fields`
// and `rawText` only; the two quote counters below describe how the record
// ended and are there so that a reader can report text a stray quote took in.
struct CSVRecord {
    // 1-based physical line on which the record begins; every line break
    // counts, also one inside a quoted field.
    std::int64_t line = 1;
    std::vector<std::string> fields;
    // The record as written, quotes and delimiters included, without its
    // ending line break; a line break inside quotes is written as one space.
    std::string rawText;
    // Where the record begins in the text it was read from, in bytes. Where `rawText` is the same bytes as the
    // text there (no line break inside quotes), readers may point into the text instead of copying it.
    std::size_t offset = 0;
    // Where each field's text begins in `rawText` (after the opening quote of a quoted field, after the spaces
    // trimmed off an unquoted one), one per field. Where a field has no doubled quote and nothing after its
    // closing quote, its text is the same bytes there but for its line breaks, which are spaces there.
    std::vector<std::size_t> fieldOffsets;

    // When the record ends inside a quote that is never closed: the line on
    // which that quote opened (0 otherwise), and how many physical lines after
    // that line the open quote swallowed up to the end of the text.
    std::int64_t unclosedQuoteLine = 0;
    std::int64_t swallowedLines = 0;

    // The record held more fields than the reader keeps (see `CSVRecordReader`): `fields` and `rawText` stop
    // at the limit, and the rest of the record was passed over.
    bool tooManyFields = false;
    // The record ran on past the reader's byte bound (see `CSVRecordReader`): from there on nothing of it was
    // kept. Its `fields` are empty and its `rawText` holds only its beginning.
    bool tooLong = false;

    CSVRecord() = default;
    CSVRecord(std::int64_t line, std::vector<std::string> fields, std::string rawText);

    // Every field is empty once tabs and space separators are trimmed; a
    // record without fields is blank too, unless it was too long to keep.
    bool isBlank() const;

    friend bool operator==(const CSVRecord& a, const CSVRecord& b) {
        return a.line == b.line && a.fields == b.fields && a.rawText == b.rawText;
    }
};

// The two ways decoding a bank file can fail. It carries no sentence of its
// own: the file analysis words it for the user.
class CSVReaderError : public std::runtime_error {
public:
    enum class Kind { unreadableEncoding, empty };

    explicit CSVReaderError(Kind kind);
    Kind kind() const { return kind_; }

    friend bool operator==(const CSVReaderError& a, const CSVReaderError& b) { return a.kind_ == b.kind_; }

private:
    Kind kind_;
};

// Reads records one at a time from decoded text, so that a long file never has
// to be held as records all at once. `CSVReader::parse` is this reader run to
// the end. The text must outlive the reader.
class CSVRecordReader {
public:
    static constexpr std::size_t kUnlimited = static_cast<std::size_t>(-1);

    // `maxFields` bounds what one record may hold: past it, the record's fields are no longer kept (nor its raw
    // text), so a hostile line of millions of fields costs a scan, not memory. `maxRecordBytes` bounds the
    // record's length in the text: past it, neither its fields nor the field under way grow any further, so
    // one endless field costs a scan too (the record comes back marked `tooLong`).
    CSVRecordReader(std::string_view text, char32_t delimiter, std::size_t maxFields = kUnlimited,
                    std::size_t maxRecordBytes = kUnlimited);

    // The next record in file order; false at the end of the text.
    bool next(CSVRecord& record);

private:
    std::size_t maxFields_;
    std::size_t maxRecordBytes_;
    std::string_view text_;
    std::string delimiter_;  // the delimiter's UTF-8 bytes
    std::array<bool, 256> special_{};
    std::size_t position_ = 0;
    std::int64_t line_ = 1;
};

// Bytes of a bank export -> text -> records. Knows nothing of layouts, dates or
// amounts. Every operation is pure and safe on any thread.
namespace CSVReader {

// UTF-16 (only with a byte-order mark), else UTF-8, else Windows-1252, each
// decoded strictly; the result is UTF-8 without a leading byte-order mark.
// Throws CSVReaderError (`empty` for no bytes, `unreadableEncoding`).
std::string decode(std::string_view data);
// The same without a copy where none is needed: bytes that are UTF-8 already come back as a view into `data`
// (without its byte-order mark); others are decoded into `storage` and the view points there.
std::string_view decode(std::string_view data, std::string& storage);

// ",", ";" or a tab, counted outside quotes over the first 20 lines; ties go
// to the comma, then the tab.
char32_t detectDelimiter(std::string_view text);

// All records in file order, blank ones included. Never fails: an unclosed
// quote takes the rest of the text into its field, and a quote inside an
// unquoted field is an ordinary character.
std::vector<CSVRecord> parse(std::string_view text, char32_t delimiter);

// The number of line breaks in the text (a carriage return followed by a line
// feed counting once): an upper bound, less one, on the number of records.
std::size_t countLineBreaks(std::string_view text);

}  // namespace CSVReader

}  // namespace mossbridge

template <>
struct std::hash<mossbridge::CSVRecord> {
    std::size_t operator()(const mossbridge::CSVRecord& record) const noexcept;
};
