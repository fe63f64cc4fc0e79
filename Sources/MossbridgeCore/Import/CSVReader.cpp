/*
 * Turns the raw bytes of a bank export into UTF-8 text, and that text into records. Decoding
 * settles the encoding by strict trial and hands back a view, either into the caller's bytes or
 * into the storage passed in, so whichever holds the text must outlive the view and any reader
 * over it. The delimiter is then guessed from the text, and the record reader splits the text with
 * it. The reader carries its byte position and line number from one call to the next, so records
 * come strictly in file order.
 */
#include "Import/CSVReader.h"

#include <unicode/ucnv.h>
#include <unicode/utf8.h>

#include <array>
#include <memory>

#include "Values/HashCombine.h"
#include "Values/TextUtil.h"

namespace mossbridge {

namespace {

// Gives the converter back to ICU on every return path, the failing ones included.
struct ConverterCloser {
    void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using ConverterPtr = std::unique_ptr<UConverter, ConverterCloser>;

// A converter that stops at the first byte sequence it cannot map. ICU's
// default would substitute U+FFFD and report success, which would turn every
// broken UTF-8 file into text and never let the Windows-1252 reading run.
ConverterPtr strictConverter(const char* name) {
    UErrorCode error = U_ZERO_ERROR;
    ConverterPtr converter(ucnv_open(name, &error));
    if (U_FAILURE(error) || !converter) return nullptr;
    // ICU functions do nothing once the error code holds a failure, so one check after both calls
    // is enough.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    ucnv_setFromUCallBack(converter.get(), UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &error);
    if (U_FAILURE(error)) return nullptr;
    return converter;
}

// Converts the whole of `data` from `sourceName` to UTF-8, in fixed-size
// chunks so that nothing but the result grows with the file.
bool convertToUTF8(const char* sourceName, std::string_view data, std::string& out) {
    ConverterPtr source = strictConverter(sourceName);
    ConverterPtr utf8 = strictConverter("UTF-8");
    if (!source || !utf8) return false;
    out.clear();
    // A first guess only: 1,000 input bytes reserve 1,500. The appends below grow the string where
    // the text needs more.
    out.reserve(data.size() + data.size() / 2);
    std::array<UChar, 2048> pivot{};
    // These two pointers mark UTF-16 units already read but not yet written when the output buffer
    // filled up. They must live outside the loop, or those units would be lost between rounds.
    UChar* pivotSource = pivot.data();
    UChar* pivotTarget = pivot.data();
    std::array<char, 65536> buffer{};
    const char* input = data.data();
    const char* const inputEnd = data.data() + data.size();
    bool reset = true;
    for (;;) {
        char* target = buffer.data();
        UErrorCode error = U_ZERO_ERROR;
        // The whole input is on hand, so flush is true from the start: a sequence cut off at the
        // end of the data is an error, not something to wait for. ICU moves the input pointer
        // forward itself.
        ucnv_convertEx(utf8.get(), source.get(), &target, buffer.data() + buffer.size(), &input, inputEnd,
                       pivot.data(), &pivotSource, &pivotTarget, pivot.data() + pivot.size(), reset, true, &error);
        // Only the first round resets; a later reset would discard what the converters and the
        // pivot still hold.
        reset = false;
        out.append(buffer.data(), static_cast<std::size_t>(target - buffer.data()));
        // An overflow only means that this chunk is full. Any other failure ends the conversion
        // and may leave part of the text in the output, which the caller must not use.
        if (error == U_BUFFER_OVERFLOW_ERROR) continue;
        return U_SUCCESS(error);
    }
}

// Whether the bytes are well-formed UTF-8, decided by ICU's converter. The
// ASCII prefix, which is most of a bank file, is skipped without it.
bool isValidUTF8(std::string_view data) {
    // A byte below 0x80 is a whole character in UTF-8, so starting the converter at the first
    // other byte cannot split a sequence.
    std::size_t start = 0;
    while (start < data.size() && static_cast<unsigned char>(data[start]) < 0x80) ++start;
    if (start == data.size()) return true;
    ConverterPtr converter = strictConverter("UTF-8");
    // Without a converter nothing is proved, so decode goes on to its Windows-1252 reading.
    if (!converter) return false;
    std::array<UChar, 16384> scratch{};
    const char* input = data.data() + start;
    const char* const inputEnd = data.data() + data.size();
    for (;;) {
        // Each round overwrites the scratch buffer: only whether the converter stops matters, not
        // what it wrote.
        UChar* target = scratch.data();
        UErrorCode error = U_ZERO_ERROR;
        ucnv_toUnicode(converter.get(), &target, scratch.data() + scratch.size(), &input, inputEnd, nullptr, true,
                       &error);
        if (error == U_BUFFER_OVERFLOW_ERROR) continue;
        return U_SUCCESS(error);
    }
}

bool startsWithByteOrderMark(std::string_view text) { return text.substr(0, 3) == "\xEF\xBB\xBF"; }

void dropByteOrderMark(std::string& text) {
    if (startsWithByteOrderMark(text)) text.erase(0, 3);
}

// Gives the empty string for a value that is no Unicode scalar (negative, above U+10FFFF or a
// surrogate); the reader's constructor relies on that to fall back to the comma. U+00A7, for
// example, gives the two bytes C2 A7.
std::string encodeUTF8(char32_t scalar) {
    std::string bytes;
    auto c = static_cast<UChar32>(scalar);
    if (c < 0 || c > 0x10FFFF || U_IS_SURROGATE(c)) return bytes;
    char buffer[U8_MAX_LENGTH];
    int32_t length = 0;
    UBool failed = false;
    U8_APPEND(buffer, length, U8_MAX_LENGTH, c, failed);
    if (!failed) bytes.assign(buffer, static_cast<std::size_t>(length));
    return bytes;
}

}  // namespace

// The members not passed in keep their defaults, so a record built this way has no field offsets
// even when it has fields.
CSVRecord::CSVRecord(std::int64_t lineNumber, std::vector<std::string> recordFields, std::string raw)
    : line(lineNumber), fields(std::move(recordFields)), rawText(std::move(raw)) {}

bool CSVRecord::isBlank() const {
    // A record that was too long has had its fields emptied, so the loop below would take it for a
    // blank line.
    if (tooLong) return false;
    for (const std::string& field : fields) {
        if (!TextUtil::trimmedSpaces(field).empty()) return false;
    }
    return true;
}

CSVReaderError::CSVReaderError(Kind kind)
    : std::runtime_error(kind == Kind::empty ? "empty" : "unreadableEncoding"), kind_(kind) {}

CSVRecordReader::CSVRecordReader(std::string_view text, char32_t delimiter, std::size_t maxFields,
                                 std::size_t maxRecordBytes)
    : maxFields_(maxFields), maxRecordBytes_(maxRecordBytes), text_(text), delimiter_(encodeUTF8(delimiter)) {
    // The delimiter may not be empty: its first byte is read below, and next moves forward by its
    // length.
    if (delimiter_.empty()) delimiter_.push_back(',');
    // Bytes that need a decision; everything else is copied in runs. UTF-8
    // continuation bytes never equal an ASCII byte or a lead byte, so a byte
    // match at a lead byte is a scalar match.
    special_['"'] = special_['\n'] = special_['\r'] = true;
    special_[static_cast<unsigned char>(delimiter_[0])] = true;
}

bool CSVRecordReader::next(CSVRecord& record) {
    const std::size_t end = text_.size();
    if (position_ >= end) return false;

    // Callers pass the same record again, in parse even one that was just moved from, so every
    // member is set anew.
    record.line = line_;
    record.offset = position_;
    record.fields.clear();
    record.fieldOffsets.clear();
    record.rawText.clear();
    record.unclosedQuoteLine = 0;
    record.swallowedLines = 0;
    record.tooManyFields = false;
    record.tooLong = false;

    const auto& special = special_;
    const std::size_t start = position_;
    std::string field;
    bool inQuotes = false;
    // Stays true after the closing quote: it tells endField not to trim, and it lets an empty
    // quoted field at the end of the text count as a record.
    bool quotedField = false;
    std::int64_t quoteLine = 0;
    // Once the record holds `maxFields_` fields, nothing more of it is kept: the scan only finds its end.
    bool keeping = true;
    // Once the record is longer than `maxRecordBytes_`, not even the field under way grows: the scan notes
    // only whether that field has begun (which decides how a quote reads) and where the record ends.
    bool tooLong = false;
    bool fieldBegun = false;
    std::string& raw = record.rawText;
    std::size_t fieldStart = 0;  // where the field under way begins in `raw`
    // Ends the field under way. With a limit of 3, the line a,b,c,d keeps a, b and c; the end of d
    // sets the flag and stops the keeping.
    auto endField = [&] {
        if (!keeping) {
        } else if (record.fields.size() == maxFields_) {
            record.tooManyFields = true;
            keeping = false;
        } else if (quotedField) {
            record.fields.push_back(std::move(field));
            record.fieldOffsets.push_back(fieldStart);
        } else {
            // The trimmed view points into the field, so the pointer difference is the number of
            // bytes trimmed in front: a field starting at 5 with two leading spaces gets offset 7.
            // The view must be copied before the field is cleared below.
            const std::string_view trimmed = TextUtil::trimmedSpaces(field);
            record.fieldOffsets.push_back(fieldStart + static_cast<std::size_t>(trimmed.data() - field.data()));
            record.fields.emplace_back(trimmed);
        }
        field.clear();
        quotedField = false;
        fieldBegun = false;
    };
    auto becomeTooLong = [&] {
        tooLong = true;
        keeping = false;
        record.tooLong = true;
        // Read before the field is emptied. The swaps that follow release the memory, which
        // clearing alone would not promise.
        fieldBegun = !TextUtil::trimmedSpaces(field).empty();
        std::string().swap(field);
        std::vector<std::string>().swap(record.fields);
        record.fieldOffsets.clear();
    };
    // The field under way is kept even past the field limit (one field at a time), so that quotes are read as
    // they would be; only the record's fields and raw text stop growing.
    auto keep = [&](std::string_view text) {
        if (tooLong) {
            fieldBegun = fieldBegun || !TextUtil::trimmedSpaces(text).empty();
            return;
        }
        field.append(text);
        if (keeping) raw.append(text);
    };
    // Keeps the text from `from` to `to`, up to the record's byte bound.
    auto keepRun = [&](std::size_t from, std::size_t to) {
        // Splits a run that crosses the bound. With a bound of 10, a record starting at 100 and a
        // run from 104 to 120, 6 bytes are kept; the other 10 pass through keep only to note
        // whether the field has begun. The first part must go in before the switch, which inspects
        // the field.
        if (!tooLong && to - start > maxRecordBytes_) {
            const std::size_t allowed = start + maxRecordBytes_ > from ? start + maxRecordBytes_ - from : 0;
            keep(text_.substr(from, allowed));
            becomeTooLong();
            keep(text_.substr(from + allowed, to - from - allowed));
            return;
        }
        keep(text_.substr(from, to - from));
    };
    auto keepRaw = [&](std::string_view text) {
        if (keeping) raw.append(text);
    };
    auto lineBreakLength = [&](std::size_t at) -> std::size_t {
        return (text_[at] == '\r' && at + 1 < end && text_[at + 1] == '\n') ? 2 : 1;
    };

    std::size_t i = position_;
    while (i < end) {
        // Quotes, delimiters and line breaks do not go through keepRun, so a record made mostly of
        // them is caught here.
        if (!tooLong && i - start > maxRecordBytes_) becomeTooLong();
        if (!inQuotes) {
            std::size_t run = i;
            while (run < end && !special[static_cast<unsigned char>(text_[run])]) ++run;
            if (run > i) {
                keepRun(i, run);
                i = run;
                continue;
            }
            const char c = text_[i];
            if (c == '"') {
                // A quote opens a quoted field only when nothing but trimmable spaces stand before
                // it; in ab"c it is an ordinary character. Once the record is too long the field
                // is no longer kept, so the flag answers instead.
                const bool begun = tooLong ? fieldBegun : !TextUtil::trimmedSpaces(field).empty();
                if (!begun) {
                    field.clear();
                    inQuotes = true;
                    quotedField = true;
                    quoteLine = line_;
                } else if (tooLong) {
                    fieldBegun = true;
                } else {
                    field.push_back('"');
                }
                keepRaw("\"");
                // Must follow the line above, so that the offset points just past the opening
                // quote.
                if (!begun) fieldStart = raw.size();
                ++i;
            } else if (c == '\n' || c == '\r') {
                // The break ends the record and is not written to the raw text. Position and line
                // number are stored for the next call.
                endField();
                i += lineBreakLength(i);
                ++line_;
                position_ = i;
                return true;
            } else if (text_.compare(i, delimiter_.size(), delimiter_) == 0) {
                // The field ends before its delimiter is written, so the next field starts right
                // after the delimiter in the raw text.
                endField();
                keepRaw(delimiter_);
                fieldStart = raw.size();
                i += delimiter_.size();
            } else {
                // A character that merely shares the delimiter's first byte: with the delimiter C2
                // A7, a pound sign (C2 A3) stops the run but fails the comparison, and is copied
                // as text.
                keepRun(i, i + 1);
                ++i;
            }
        } else {
            // Inside quotes the delimiter is plain text; only a quote or a line break needs a
            // decision.
            std::size_t run = i;
            while (run < end && text_[run] != '"' && text_[run] != '\n' && text_[run] != '\r') ++run;
            if (run > i) {
                keepRun(i, run);
                i = run;
                continue;
            }
            if (text_[i] == '"') {
                // A doubled quote stands for one in the field, while the raw text keeps both.
                if (i + 1 < end && text_[i + 1] == '"') {
                    if (tooLong) {
                        fieldBegun = true;
                    } else {
                        field.push_back('"');
                    }
                    keepRaw("\"\"");
                    i += 2;
                } else {
                    // Whatever follows up to the delimiter still joins the field, so "a"b reads as
                    // ab.
                    inQuotes = false;
                    keepRaw("\"");
                    ++i;
                }
            } else {
                // Any kind of break becomes one line feed in the field and one space in the raw
                // text, so a CR LF pair makes the raw text a byte shorter than the source.
                i += lineBreakLength(i);
                ++line_;
                if (tooLong) {
                    fieldBegun = true;
                } else {
                    field.push_back('\n');
                }
                keepRaw(" ");
            }
        }
    }

    position_ = end;
    // A quoted empty field and a record dropped for its length both leave nothing in the fields,
    // so their flags are tested too; otherwise the last record would vanish.
    if (field.empty() && record.fields.empty() && !quotedField && !tooLong) return false;
    if (inQuotes) {
        // The quote took every line after its own; a final line break only
        // ends the last line and starts none.
        const char last = text_[end - 1];
        const std::int64_t phantom = (last == '\n' || last == '\r') ? 1 : 0;
        record.unclosedQuoteLine = quoteLine;
        record.swallowedLines = std::max<std::int64_t>(0, line_ - quoteLine - phantom);
    }
    endField();
    return true;
}

namespace CSVReader {

std::string_view decode(std::string_view data, std::string& storage) {
    if (data.empty()) throw CSVReaderError(CSVReaderError::Kind::empty);
    storage.clear();
    if (data.size() >= 2) {
        const auto b0 = static_cast<unsigned char>(data[0]);
        const auto b1 = static_cast<unsigned char>(data[1]);
        // Valid UTF-8 never begins with FF or FE, so testing for UTF-16 first takes no UTF-8 file
        // away. If the strict conversion fails, the readings below still get their turn.
        const char* utf16 = (b0 == 0xFF && b1 == 0xFE) ? "UTF-16LE" : (b0 == 0xFE && b1 == 0xFF) ? "UTF-16BE" : nullptr;
        if (utf16 && convertToUTF8(utf16, data, storage)) {
            // The mark was converted along with the text, so it is removed in its UTF-8 form.
            dropByteOrderMark(storage);
            return storage;
        }
    }
    if (isValidUTF8(data)) return startsWithByteOrderMark(data) ? data.substr(3) : data;
    if (convertToUTF8("windows-1252", data, storage)) return storage;
    storage.clear();
    throw CSVReaderError(CSVReaderError::Kind::unreadableEncoding);
}

std::string decode(std::string_view data) {
    std::string storage;
    const std::string_view text = decode(data, storage);
    // The same address means the text was decoded into the storage, which can then be returned
    // without a second copy.
    if (!storage.empty() && text.data() == storage.data()) return storage;
    return std::string(text);
}

char32_t detectDelimiter(std::string_view text) {
    bool inQuotes = false;
    int commas = 0;
    int semicolons = 0;
    int tabs = 0;
    int lines = 0;
    for (const char c : text) {
        if (c == '"') {
            // A doubled quote flips this twice and so leaves the state as it was.
            inQuotes = !inQuotes;
            continue;
        }
        if (inQuotes) continue;
        if (c == ',') {
            ++commas;
        } else if (c == ';') {
            ++semicolons;
        } else if (c == '\t') {
            ++tabs;
        } else if (c == '\n') {
            if (++lines == 20) break;
        }
    }
    // Only a strictly higher count replaces the choice: 5 commas and 5 tabs give the comma, no
    // commas with 3 tabs and 3 semicolons give the tab, and no candidate at all gives the comma.
    char32_t best = U',';
    int bestCount = commas;
    if (tabs > bestCount) {
        best = U'\t';
        bestCount = tabs;
    }
    if (semicolons > bestCount) best = U';';
    return best;
}

std::vector<CSVRecord> parse(std::string_view text, char32_t delimiter) {
    std::vector<CSVRecord> records;
    // Built without limits, so no record here is marked as too long or as having too many fields.
    CSVRecordReader reader(text, delimiter);
    CSVRecord record;
    while (reader.next(record)) records.push_back(std::move(record));
    return records;
}

std::size_t countLineBreaks(std::string_view text) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n') {
            // A carriage return before a line feed is passed over below and the pair is counted
            // here, so a\r\nb\rc has 2 breaks.
            ++count;
        } else if (c == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) {
            ++count;
        }
    }
    return count;
}

}  // namespace CSVReader

}  // namespace mossbridge

// Covers the same members as equality, so equal records hash alike; adding one that equality
// ignores, such as the offset, would break that.
std::size_t std::hash<mossbridge::CSVRecord>::operator()(const mossbridge::CSVRecord& record) const noexcept {
    std::size_t seed = std::hash<std::int64_t>{}(record.line);
    auto combine = [&seed](std::size_t value) { mossbridge::hashCombine(seed, value); };
    for (const std::string& field : record.fields) combine(std::hash<std::string>{}(field));
    combine(record.fields.size());
    combine(std::hash<std::string>{}(record.rawText));
    return seed;
}
