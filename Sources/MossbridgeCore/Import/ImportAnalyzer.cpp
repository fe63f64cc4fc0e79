// Layout detection and row parsing of CSV bank files.
//
// What holds after every call:
//  1. Nothing throws and nothing is lost: every data record of the file ends
//     as exactly one row, one issue or one blank line, and the records before
//     the header row are counted as skipped. A quote that is never closed
//     takes the rest of the file into one field; the record that holds it
//     becomes an issue on the quote's line, and the lines it swallowed are
//     counted, so the loss shows in the preview instead of vanishing.
//  2. Amounts are exact cents with money into the account positive; the
//     layout's sign convention is applied first, the user's sign flip second.
//  3. A row's occurrence counts the earlier rows of the same file with the
//     same fingerprint and card, so identical charges stay distinct.
//  4. Every record is bounded while it is read (`RowBounds`): one longer than
//     1 MB is never taken apart and becomes an issue; a text of a row longer
//     than its bound is cut before the row is made, and the file notes it;
//     raw texts kept for rows and issues are cut to their bound. What a file
//     costs therefore never depends on the length of one line of it.
//  5. In the Bank of America checking layout, the bank's own "Beginning
//     balance as of" row (no amount) is a summary line, not an issue.
//
// Steps of parsing: find the columns; settle the date order (the layout's, or
// one detected from at most 200 sample dates); then one pass over the data
// records, reading them one at a time so that a long file is never held as
// records.

#include "Import/ImportAnalyzer.h"

#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <initializer_list>
#include <limits>
#include <memory>
#include <unordered_set>

#include "Matching/MerchantText.h"
#include "Values/HashCombine.h"
#include "Values/Money.h"
#include "Values/TextUtil.h"

namespace mossbridge::ImportAnalyzer {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string lowercased(std::string_view text) {
    if (!isAscii(text)) return TextUtil::lowercased(text);
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string uppercased(std::string_view text) {
    if (!isAscii(text)) return TextUtil::uppercased(text);
    std::string out(text);
    for (char& c : out) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return out;
}

std::string_view trimSpacesAndTabs(std::string_view text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// The file-name hint test: case-insensitive containment by full case folding.
bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    if (needle.empty()) return false;
    icu::UnicodeString folded = icu::UnicodeString::fromUTF8(
        icu::StringPiece(haystack.data(), static_cast<int32_t>(haystack.size())));
    icu::UnicodeString foldedNeedle =
        icu::UnicodeString::fromUTF8(icu::StringPiece(needle.data(), static_cast<int32_t>(needle.size())));
    folded.foldCase();
    foldedNeedle.foldCase();
    return folded.indexOf(foldedNeedle) >= 0;
}

bool takesPartByFileName(const ImportProfile& profile, std::string_view fileName) {
    if (!profile.fileNameHints) return true;
    return std::any_of(profile.fileNameHints->begin(), profile.fileNameHints->end(),
                       [&](const std::string& hint) { return containsIgnoringCase(fileName, hint); });
}

bool readsAsDate(DateLayout layout, std::string_view cell) { return parseDate(layout, cell).has_value(); }
bool readsAsMoney(std::string_view cell) { return Money::parseCents(cell).has_value(); }

// Where each column the layout names sits in the file's records.
struct ColumnIndex {
    std::optional<std::size_t> date, postedDate, description, merchant, category, amount, debit, credit, status,
        checkNumber, cardNumber, cardholder, currency, externalID;
};

std::optional<std::size_t> lookUp(const std::map<std::string, std::int64_t>& columns,
                                  const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    const auto found = columns.find(lowercased(*name));
    if (found == columns.end() || found->second < 0) return std::nullopt;
    return static_cast<std::size_t>(found->second);
}

ColumnIndex indexColumns(const ImportProfile& p, const std::map<std::string, std::int64_t>& columns) {
    ColumnIndex c;
    c.date = lookUp(columns, p.dateColumn);
    c.postedDate = lookUp(columns, p.postedDateColumn);
    c.description = lookUp(columns, p.descriptionColumn);
    c.merchant = lookUp(columns, p.merchantColumn);
    c.category = lookUp(columns, p.categoryColumn);
    c.amount = lookUp(columns, p.amountColumn);
    c.debit = lookUp(columns, p.debitColumn);
    c.credit = lookUp(columns, p.creditColumn);
    c.status = lookUp(columns, p.statusColumn);
    c.checkNumber = lookUp(columns, p.checkNumberColumn);
    c.cardNumber = lookUp(columns, p.cardNumberColumn);
    c.cardholder = lookUp(columns, p.cardholderColumn);
    c.currency = lookUp(columns, p.currencyColumn);
    c.externalID = lookUp(columns, p.externalIDColumn);
    return c;
}

// The value of a cell: absent for a missing column, a short record or an
// empty trimmed cell. Points into the record.
std::optional<std::string_view> cellValue(const CSVRecord& record, std::optional<std::size_t> index) {
    if (!index || *index >= record.fields.size()) return std::nullopt;
    std::string_view value = TextUtil::trimmedWhiteSpace(record.fields[*index]);
    if (value.empty()) return std::nullopt;
    return value;
}

// Joins texts with one allocation. (Chains of std::string `+` also trip a
// false -Wrestrict warning of GCC 12 at -O2.)
std::string concat(std::initializer_list<std::string_view> parts) {
    std::size_t size = 0;
    for (std::string_view part : parts) size += part.size();
    std::string text;
    text.reserve(size);
    for (std::string_view part : parts) text.append(part);
    return text;
}

// A cell as a sentence quotes it: a cell far longer than any date or amount is shown by its beginning.
std::string_view quotedCell(std::string_view cell) {
    constexpr std::size_t kShown = 80;
    if (cell.size() <= kShown) return cell;
    std::size_t end = kShown;
    while (end > 0 && (static_cast<unsigned char>(cell[end]) & 0xC0) == 0x80) --end;
    return cell.substr(0, end);
}

struct VectorSource {
    const std::vector<CSVRecord>* records;
    std::size_t next_ = 0;
    const CSVRecord* next() { return next_ < records->size() ? &(*records)[next_++] : nullptr; }
};

// A reader of the records of a whole file, with both of its bounds.
CSVRecordReader boundedReader(std::string_view text, char32_t delimiter) {
    return CSVRecordReader(text, delimiter, kMaxFieldsPerRecord, RowBounds::kMaxRowBytes);
}

// An issue of one record, its raw text cut to what is kept.
RowIssue issueOf(std::int64_t line, std::string reason, std::string_view rawText) {
    return RowIssue{line, std::move(reason), std::string(RowBounds::cutRaw(rawText))};
}

bool startsWithIgnoringASCIICase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(text[i]) != lower(prefix[i])) return false;
    }
    return true;
}

struct TextSource {
    CSVRecordReader reader;
    CSVRecord record;
    const CSVRecord* next() { return reader.next(record) ? &record : nullptr; }
};

// The card part of the key of equal rows: the card ignoring case, empty for none.
std::string cardKey(std::optional<std::string_view> card) { return card ? lowercased(*card) : std::string(); }

// Counts equal rows: rows with the same fingerprint and card. The rows whose keys hash to the same 32 bits form a
// chain, each linking to the previous one, and an open-addressing table keeps the latest row of each chain: the
// count costs one probe and a walk comparing the rows themselves, and keeps no key's text. (Row positions are
// kept in 32 bits: a file of four billion rows could not be held.)
class OccurrenceCounter {
public:
    // The table starts small and grows with the rows, so that lines that never become rows cost nothing.
    explicit OccurrenceCounter(std::size_t expectedRows) : slots_(1024) { previous_.reserve(expectedRows); }

    // The occurrence of the row about to be added at the end of `rows`.
    std::int64_t count(const ParsedRows& rows, LocalDate date, std::int64_t amount, std::string_view description,
                       std::string_view normalized, const std::string& card) {
        const auto index = static_cast<std::uint32_t>(rows.size());
        std::uint64_t hash = std::hash<std::string_view>{}(normalized);
        hashCombine(hash, static_cast<std::uint64_t>(date.dayNumber()));
        hashCombine(hash, static_cast<std::uint64_t>(amount));
        hashCombine(hash, std::hash<std::string_view>{}(card));
        const auto check = static_cast<std::uint32_t>(hash ^ (hash >> 32));

        if ((used_ + 1) * 3 >= slots_.size() * 2) grow();
        Slot& slot = find(check);
        std::int64_t occurrence = 1;
        std::uint32_t link = kNone;
        if (slot.rowPlusOne != 0) {
            link = slot.rowPlusOne - 1;
            for (std::uint32_t candidate = link; candidate != kNone; candidate = previous_[candidate]) {
                const ParsedRowView other = rows[candidate];
                if (other.date() != date || other.amount() != amount) continue;
                const RowText otherDescription = other.description();
                std::string spaced;
                if (otherDescription != description &&
                    MerchantText::normalize(otherDescription.read(spaced)) != normalized) {
                    continue;
                }
                if (cardKey(other.cardIdentifier()) != card) continue;
                occurrence = other.occurrence() + 1;
                break;
            }
        } else {
            slot.check = check;
            ++used_;
        }
        slot.rowPlusOne = index + 1;
        previous_.push_back(link);
        return occurrence;
    }

private:
    struct Slot {
        std::uint32_t check = 0;       // the chain's 32-bit hash, which also places the slot
        std::uint32_t rowPlusOne = 0;  // the chain's latest row; 0: empty
    };
    static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

    Slot& find(std::uint32_t check) {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = (check * std::size_t{0x9E3779B1}) & mask;; i = (i + 1) & mask) {
            Slot& slot = slots_[i];
            if (slot.rowPlusOne == 0 || slot.check == check) return slot;
        }
    }

    void grow() {
        std::vector<Slot> old(slots_.size() * 2);
        old.swap(slots_);
        for (const Slot& slot : old) {
            if (slot.rowPlusOne != 0) find(slot.check) = slot;
        }
    }

    std::vector<Slot> slots_;
    std::size_t used_ = 0;
    std::vector<std::uint32_t> previous_;
};

// What a data row is read into, or the sentence saying why it can't be.
struct RowAmount {
    std::int64_t cents = 0;
    std::optional<std::string> issue;
};

// The amount of a row: one signed column, or a debit and a credit column of which one is filled in.
RowAmount readAmount(const CSVRecord& record, const ColumnIndex& column, const ImportProfile& profile) {
    if (column.amount) {
        const auto cell = cellValue(record, column.amount);
        if (!cell) return {0, "No amount in this row."};
        const auto cents = Money::parseCents(*cell);
        if (!cents) {
            return {0, concat({"The amount \u201C", quotedCell(*cell), "\u201D isn't an exact dollar amount."})};
        }
        return {profile.signConvention == SignConvention::positiveIsMoneyOut ? -*cents : *cents, std::nullopt};
    }
    const auto debitCell = cellValue(record, column.debit);
    const auto creditCell = cellValue(record, column.credit);
    if (!debitCell && !creditCell) return {0, "No amount in this row."};
    std::int64_t debit = 0;
    std::int64_t credit = 0;
    if (debitCell) {
        const auto cents = Money::parseCents(*debitCell);
        if (!cents) {
            return {0, concat({"The debit \u201C", quotedCell(*debitCell), "\u201D isn't an exact dollar amount."})};
        }
        debit = *cents;
    }
    if (creditCell) {
        const auto cents = Money::parseCents(*creditCell);
        if (!cents) {
            return {0, concat({"The credit \u201C", quotedCell(*creditCell), "\u201D isn't an exact dollar amount."})};
        }
        credit = *cents;
    }
    // Only magnitudes count: banks write money out as 12.34 or -12.34 alike.
    if (!creditCell) return {-std::abs(debit), std::nullopt};
    if (!debitCell) return {std::abs(credit), std::nullopt};
    if (debit == 0) return {std::abs(credit), std::nullopt};
    if (credit == 0) return {-std::abs(debit), std::nullopt};
    return {0, "Both Debit and Credit are filled in, so the direction is unclear."};
}

// Steps 1: the layout, the headers and the index of the first data record.
template <typename MakeSource>
std::int64_t readHeaders(MakeSource& makeSource, const DetectedLayout& layout, FileAnalysis& analysis) {
    analysis.profile = layout.profile;
    if (!layout.headerIndex) {
        analysis.headers = layout.profile.headerlessColumns;
        return 0;
    }
    analysis.skippedLines = *layout.headerIndex;
    auto source = makeSource();
    std::int64_t index = 0;
    while (const CSVRecord* record = source.next()) {
        if (index++ == *layout.headerIndex) {
            analysis.headers = RowBounds::cutFields(record->fields);
            break;
        }
    }
    return *layout.headerIndex + 1;
}

// Step 4: the order of day, month and year, from the first 200 dates when the layout doesn't fix it.
template <typename MakeSource>
std::optional<DateLayout> fileDateLayout(MakeSource& makeSource, const ImportProfile& profile,
                                         const ColumnIndex& column, std::int64_t firstDataIndex) {
    if (profile.dateLayout) return profile.dateLayout;
    std::vector<std::string> samples;
    auto source = makeSource();
    std::int64_t index = 0;
    while (const CSVRecord* record = source.next()) {
        if (index++ < firstDataIndex || record->isBlank() || *column.date >= record->fields.size()) continue;
        samples.push_back(record->fields[*column.date]);
        if (samples.size() == 200) break;
    }
    return detectDateLayout(samples);
}

// Steps 5-6: reads data records into rows and issues, one at a time, keeping what the whole file tells
// (card endings, the account-type markers, equal rows) for the finish.
class RowReader {
public:
    // The rows point into `source` (which `sourceOwner` keeps alive) wherever it holds their bytes.
    RowReader(FileAnalysis& analysis, const ImportProfile& profile, const ColumnIndex& column, bool flipSigns,
              std::size_t expectedRows, std::shared_ptr<const void> sourceOwner, std::string_view source)
        : analysis_(analysis),
          profile_(profile),
          column_(column),
          flipSigns_(flipSigns),
          guessType_(!profile.accountType.has_value()),
          occurrences_(expectedRows),
          source_(source) {
        for (const std::string& value : profile_.pendingValues) pendingValues_.insert(lowercased(value));
        analysis_.rows = ParsedRows(std::move(sourceOwner), source, expectedRows);
    }

    // A record before the first data record: a quote left open in a title line or in the header row swallows
    // every data line. The record is already counted (skipped or header), so the issue answers for the first
    // swallowed line.
    void readLeadingRecord(const CSVRecord& record) {
        if (record.unclosedQuoteLine > 0 && record.swallowedLines > 0) {
            analysis_.issues.push_back(
                issueOf(record.unclosedQuoteLine, std::string(kUnclosedQuoteReason), record.rawText));
            analysis_.swallowedLines += record.swallowedLines - 1;
        }
    }

    void readDataRecord(const CSVRecord& record) {
        anyDataRecord_ = true;
        if (record.isBlank()) {
            ++analysis_.blankLines;
            return;
        }
        if (record.unclosedQuoteLine > 0 && record.swallowedLines > 0) {
            analysis_.issues.push_back(
                issueOf(record.unclosedQuoteLine, std::string(kUnclosedQuoteReason), record.rawText));
            analysis_.swallowedLines += record.swallowedLines;
            return;
        }
        if (record.tooLong) {
            analysis_.issues.push_back(issueOf(record.line, std::string(RowBounds::kRowTooLongReason), record.rawText));
            return;
        }
        if (isBeginningBalance(record)) {
            ++analysis_.skippedLines;
            return;
        }
        if (auto reason = readRow(record)) {
            analysis_.issues.push_back(issueOf(record.line, std::move(*reason), record.rawText));
        }
    }

    // Whether the file is mostly lines that are no bank rows, past the point where listing them would cost out
    // of proportion to the file (a short unreadable line costs a hundred times its size as an issue).
    bool mostlyUnreadable() const {
        return analysis_.issues.size() > kMaxIssues && analysis_.issues.size() > analysis_.rows.size();
    }

    // Steps 7-9: what the rows tell about the whole file.
    void finish() {
        if (anyDataRecord_ && !analysis_.dateLayout) {
            analysis_.problem = "The dates in this file aren't in a format Mossbridge can read.";
        }
        // Card endings join the file name's digit groups.
        for (std::string& ending : cardEndings_) {
            if (std::find(analysis_.digitHints.begin(), analysis_.digitHints.end(), ending) ==
                analysis_.digitHints.end()) {
                analysis_.digitHints.push_back(std::move(ending));
            }
        }
        if (profile_.accountType) {
            analysis_.typeHint = profile_.accountType;
        } else if (sawCardMarker_ != sawCheckingMarker_) {
            analysis_.typeHint = sawCardMarker_ ? AccountType::creditCard : AccountType::checking;
        }
        // A file that turned out to be mostly issues gives back the room kept for rows.
        analysis_.rows.shrinkIfSparse();
    }

private:
    // The bank's opening-balance row of a Bank of America checking export: a description that begins with
    // "Beginning balance as of" and no amount.
    bool isBeginningBalance(const CSVRecord& record) const {
        if (profile_.id != kBankOfAmericaLayoutID || !profile_.isBuiltIn) return false;
        const auto description = cellValue(record, column_.description);
        if (!description || !startsWithIgnoringASCIICase(*description, kBeginningBalancePrefix)) return false;
        if (column_.amount) return !cellValue(record, column_.amount);
        return !cellValue(record, column_.debit) && !cellValue(record, column_.credit);
    }

    // A text of the row cut to its bound; notes the row's line once when anything of it was cut.
    std::string_view bounded(std::string_view text, std::int64_t line) {
        const std::string_view cut = RowBounds::cutText(text);
        if (cut.size() != text.size() &&
            (analysis_.cutTextLines.empty() || analysis_.cutTextLines.back() != line)) {
            analysis_.cutTextLines.push_back(line);
        }
        return cut;
    }
    std::optional<std::string_view> bounded(std::optional<std::string_view> text, std::int64_t line) {
        if (!text) return std::nullopt;
        return bounded(*text, line);
    }

    // Reads one non-blank data record into a row; answers the issue's sentence instead when it can't.
    std::optional<std::string> readRow(const CSVRecord& record) {
        const auto dateCell = cellValue(record, column_.date);
        if (!dateCell) return "No date in this row (it may be a summary line).";
        const std::optional<LocalDate> date =
            analysis_.dateLayout ? parseDate(*analysis_.dateLayout, *dateCell) : std::nullopt;
        if (!date) {
            return concat({"The date \u201C", quotedCell(*dateCell), "\u201D isn't a date Mossbridge can read."});
        }
        if (auto reason = checkCurrency(record)) return reason;

        std::optional<LocalDate> postedDate;
        if (const auto cell = cellValue(record, column_.postedDate)) {
            postedDate = parseDate(*analysis_.dateLayout, *cell);
        }
        RowAmount amount = readAmount(record, column_, profile_);
        if (amount.issue) return amount.issue;
        if (flipSigns_) amount.cents = -amount.cents;

        const auto merchant = bounded(cellValue(record, column_.merchant), record.line);
        std::string_view description =
            bounded(cellValue(record, column_.description).value_or(std::string_view()), record.line);
        std::optional<std::size_t> descriptionField = column_.description;
        if (description.empty() && merchant) {
            description = *merchant;
            descriptionField = column_.merchant;
        }
        if (description.empty()) return "No description in this row.";
        if (description.find('\n') != std::string_view::npos) {
            lineBreaksMadeSpaces_.assign(description);
            std::replace(lineBreaksMadeSpaces_.begin(), lineBreaksMadeSpaces_.end(), '\n', ' ');
            // The same bytes are usually in the record's raw text, where the row can point instead of copying.
            description = inRawText(record, descriptionField, description, lineBreaksMadeSpaces_)
                              .value_or(std::string_view(lineBreaksMadeSpaces_));
        }

        TransactionStatus status = TransactionStatus::posted;
        if (const auto cell = cellValue(record, column_.status); cell && pendingValues_.contains(lowercased(*cell))) {
            status = TransactionStatus::pending;
        }
        const std::optional<std::string> cardIdentifier = readCard(record);
        const std::string normalized = MerchantText::normalize(description);
        noteAccountTypeMarkers(normalized);

        const auto category = bounded(cellValue(record, column_.category), record.line);
        const auto checkNumber = bounded(cellValue(record, column_.checkNumber), record.line);
        const auto externalID = bounded(cellValue(record, column_.externalID), record.line);
        ParsedRowParts row;
        row.line = record.line;
        row.date = *date;
        row.postedDate = postedDate;
        row.amount = amount.cents;
        row.status = status;
        if (cardIdentifier) row.cardIdentifier = *cardIdentifier;
        // The record's own bytes in the file where they are the same, so that the rows point into the file
        // rather than copy it. A record whose quoted field holds a line break reads with a space there: it
        // points at its bytes in the file all the same, which read as it with their line breaks as spaces, and
        // so do its texts, each read as the row reads it.
        const std::string_view raw = RowBounds::cutRaw(record.rawText);
        std::string_view rawInRow = raw;
        bool placed = false;
        if (record.offset <= source_.size() && source_.compare(record.offset, raw.size(), raw) == 0) {
            rawInRow = source_.substr(record.offset, raw.size());
        } else {
            // The description lies in the raw text where its line breaks became spaces, else in its field.
            std::optional<std::size_t> descriptionAt = insideRaw(description, raw);
            if (!descriptionAt) descriptionAt = rawPlace(record, descriptionField, description);
            std::array<Piece, 5> pieces = {
                Piece{description, descriptionAt, RowText::LineBreaks::asSpaces, std::nullopt},
                fieldPiece(record, column_.merchant, merchant), fieldPiece(record, column_.category, category),
                fieldPiece(record, column_.checkNumber, checkNumber),
                fieldPiece(record, column_.externalID, externalID)};
            if (const auto bytes = inSourceReading(record.offset, raw, pieces)) {
                row.rawText = RowText::spacingLineBreaks(*bytes);
                row.description = pieces[0].found.value_or(RowText(description));
                row.bankMerchant = foundOr(pieces[1], merchant);
                row.bankCategory = foundOr(pieces[2], category);
                row.checkNumber = foundOr(pieces[3], checkNumber);
                row.externalID = foundOr(pieces[4], externalID);
                placed = true;
            }
        }
        if (!placed) {
            row.rawText = rawInRow;
            row.description = *inRaw(record, descriptionField, description, rawInRow);
            row.bankMerchant = inRaw(record, column_.merchant, merchant, rawInRow);
            row.bankCategory = inRaw(record, column_.category, category, rawInRow);
            row.checkNumber = inRaw(record, column_.checkNumber, checkNumber, rawInRow);
            row.externalID = inRaw(record, column_.externalID, externalID, rawInRow);
        }
        row.occurrence = occurrences_.count(analysis_.rows, *date, amount.cents, description, normalized,
                                            cardKey(row.cardIdentifier));
        analysis_.rows.add(row);
        return std::nullopt;
    }

    // Where `text`, a part of the record's field `field`, would begin in the record's raw text if the raw text
    // holds the field's bytes as they are (see `CSVRecord::fieldOffsets`); absent for text from elsewhere.
    static std::optional<std::size_t> rawPlace(const CSVRecord& record, std::optional<std::size_t> field,
                                               std::string_view text) {
        if (!field || *field >= record.fields.size() || *field >= record.fieldOffsets.size()) return std::nullopt;
        const std::string& whole = record.fields[*field];
        const auto begin = reinterpret_cast<std::uintptr_t>(whole.data());
        const auto start = reinterpret_cast<std::uintptr_t>(text.data());
        if (start < begin || start + text.size() > begin + whole.size()) return std::nullopt;
        return record.fieldOffsets[*field] + static_cast<std::size_t>(start - begin);
    }

    // `spaced` (the record's field `field` in part, `text`, with its line breaks made spaces) where the record's
    // raw text holds the same bytes; absent where it differs.
    static std::optional<std::string_view> inRawText(const CSVRecord& record, std::optional<std::size_t> field,
                                                     std::string_view text, std::string_view spaced) {
        const auto at = rawPlace(record, field, text);
        if (!at || *at > record.rawText.size() || record.rawText.compare(*at, spaced.size(), spaced) != 0) {
            return std::nullopt;
        }
        return std::string_view(record.rawText).substr(*at, spaced.size());
    }

    // A text of the row as the same bytes in its raw text `raw` where they are there at the field's place, so that
    // the row points there rather than copying it (a long raw text is not searched).
    static std::optional<std::string_view> inRaw(const CSVRecord& record, std::optional<std::size_t> field,
                                                 std::optional<std::string_view> text, std::string_view raw) {
        if (!text) return text;
        const auto at = rawPlace(record, field, *text);
        if (!at || *at > raw.size() || raw.compare(*at, text->size(), *text) != 0) return text;
        return raw.substr(*at, text->size());
    }

    // A text of a row, where its bytes begin in the record's raw text (absent where they are not there as they
    // are) and how its line breaks read; `found` is its bytes in the file, where they read as the text.
    struct Piece {
        std::optional<std::string_view> text;
        std::optional<std::size_t> rawAt;
        RowText::LineBreaks breaks = RowText::LineBreaks::asLineFeeds;
        std::optional<RowText> found;
    };
    static std::optional<std::size_t> insideRaw(std::string_view text, std::string_view raw) {
        const auto begin = reinterpret_cast<std::uintptr_t>(raw.data());
        const auto start = reinterpret_cast<std::uintptr_t>(text.data());
        if (text.empty() || start < begin || start + text.size() > begin + raw.size()) return std::nullopt;
        return static_cast<std::size_t>(start - begin);
    }
    // A field's text, which reads with a line feed for each line break (as the CSV reader keeps a field).
    static Piece fieldPiece(const CSVRecord& record, std::optional<std::size_t> field,
                            std::optional<std::string_view> text) {
        if (!text) return {};
        return Piece{text, rawPlace(record, field, *text), RowText::LineBreaks::asLineFeeds, std::nullopt};
    }
    static std::optional<RowText> foundOr(const Piece& piece, std::optional<std::string_view> text) {
        if (piece.found) return piece.found;
        if (!text) return std::nullopt;
        return RowText(*text);
    }

    // A record whose raw text `raw` (each line break inside its quotes written as one space) is the file's bytes
    // from `offset` read with each of their line breaks (CR LF, CR or LF) as one space: those bytes, and for each
    // piece found at its place in the raw text, its bytes in the file where they read as it. Absent where the
    // record's bytes read otherwise.
    template <std::size_t N>
    std::optional<std::string_view> inSourceReading(std::size_t offset, std::string_view raw,
                                                    std::array<Piece, N>& pieces) const {
        if (offset > source_.size()) return std::nullopt;
        // Each piece's first and last place in the raw text, and where that falls in the file.
        std::vector<std::pair<std::size_t, std::size_t>> marks;
        auto asked = [&raw](const Piece& piece) {
            return piece.text && piece.rawAt && *piece.rawAt + piece.text->size() <= raw.size();
        };
        for (const Piece& piece : pieces) {
            if (!asked(piece)) continue;
            marks.emplace_back(*piece.rawAt, 0);
            marks.emplace_back(*piece.rawAt + piece.text->size(), 0);
        }
        std::sort(marks.begin(), marks.end());
        std::size_t next = 0;
        std::size_t i = offset;
        for (std::size_t j = 0;; ++j) {
            while (next < marks.size() && marks[next].first == j) marks[next++].second = i;
            if (j == raw.size()) break;
            if (i >= source_.size()) return std::nullopt;
            const char c = source_[i];
            if (c == '\r' || c == '\n') {
                if (raw[j] != ' ') return std::nullopt;
                i += (c == '\r' && i + 1 < source_.size() && source_[i + 1] == '\n') ? 2 : 1;
            } else {
                if (raw[j] != c) return std::nullopt;
                ++i;
            }
        }
        auto inFile = [&marks](std::size_t rawOffset) {
            return std::lower_bound(marks.begin(), marks.end(), std::pair<std::size_t, std::size_t>{rawOffset, 0})
                ->second;
        };
        for (Piece& piece : pieces) {
            if (!asked(piece)) continue;
            const std::size_t from = inFile(*piece.rawAt);
            const std::size_t to = inFile(*piece.rawAt + piece.text->size());
            const RowText bytes = RowText::reading(source_.substr(from, to - from), piece.breaks);
            if (bytes == *piece.text) piece.found = bytes;
        }
        return source_.substr(offset, i - offset);
    }

    // A currency column must hold one three-letter code for the whole file.
    std::optional<std::string> checkCurrency(const CSVRecord& record) {
        if (!column_.currency) return std::nullopt;
        const auto cell = cellValue(record, column_.currency);
        const std::string code = cell ? uppercased(*cell) : std::string();
        const bool valid =
            code.size() == 3 && std::all_of(code.begin(), code.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
        if (!valid) return "No valid currency for this row.";
        if (!analysis_.currencyHint) {
            analysis_.currencyHint = code;
        } else if (*analysis_.currencyHint != code) {
            analysis_.problem = "This file contains multiple account currencies. Export one currency at a time.";
            return "Currency differs from earlier rows.";
        }
        return std::nullopt;
    }

    // The card a row was paid with: the cardholder's name where the file gives it, else the card's last four
    // digits. Every card ending seen also becomes a digit hint for the account.
    std::optional<std::string> readCard(const CSVRecord& record) {
        std::string cardDigits;
        if (const auto cell = cellValue(record, column_.cardNumber)) {
            std::copy_if(cell->begin(), cell->end(), std::back_inserter(cardDigits),
                         [](char c) { return c >= '0' && c <= '9'; });
            if (cardDigits.size() >= 4) {
                std::string ending = cardDigits.substr(cardDigits.size() - 4);
                if (std::find(cardEndings_.begin(), cardEndings_.end(), ending) == cardEndings_.end()) {
                    cardEndings_.push_back(std::move(ending));
                }
            }
        }
        if (const auto holder = bounded(cellValue(record, column_.cardholder), record.line)) {
            return concat({"Cardholder: ", *holder});
        }
        if (cardDigits.size() >= 4) {
            return concat({"Card ending ", std::string_view(cardDigits).substr(cardDigits.size() - 4)});
        }
        return std::nullopt;
    }

    void noteAccountTypeMarkers(const std::string& normalized) {
        if (!guessType_ || (sawCardMarker_ && sawCheckingMarker_)) return;
        for (std::string_view marker : AccountTypeMarkers::card) {
            if (normalized.find(marker) != std::string::npos) sawCardMarker_ = true;
        }
        for (std::string_view marker : AccountTypeMarkers::checking) {
            if (normalized.find(marker) != std::string::npos) sawCheckingMarker_ = true;
        }
    }

    FileAnalysis& analysis_;
    const ImportProfile& profile_;
    const ColumnIndex& column_;
    const bool flipSigns_;
    const bool guessType_;
    std::unordered_set<std::string> pendingValues_;
    std::vector<std::string> cardEndings_;
    OccurrenceCounter occurrences_;
    std::string_view source_;           // the text the rows may point into; empty when they copy
    std::string lineBreaksMadeSpaces_;  // a description whose line breaks became spaces
    bool sawCardMarker_ = false;
    bool sawCheckingMarker_ = false;
    bool anyDataRecord_ = false;
};

// Reads every record of a file under a detected layout. `makeSource` starts a fresh pass over the records; the
// headers and the date order may each take a short pass before the one over the data.
template <typename MakeSource>
FileAnalysis parseRecords(MakeSource makeSource, std::size_t recordBound, const DetectedLayout& layout,
                          FileAnalysis analysis, bool flipSigns, std::shared_ptr<const void> textOwner,
                          std::string_view text) {
    const std::int64_t firstDataIndex = readHeaders(makeSource, layout, analysis);
    const ImportProfile& profile = layout.profile;

    // 2-3. Columns, and the ones no file can do without.
    const ColumnIndex column = indexColumns(profile, layout.columns);
    analysis.currencyHint = profile.currency;
    const bool hasAmount = column.amount.has_value() || (column.debit.has_value() && column.credit.has_value());
    if (!column.date || !column.description || !hasAmount) {
        analysis.problem =
            concat({"The layout \u201C", profile.name, "\u201D is missing a date, description or amount column."});
        return analysis;
    }
    analysis.dateLayout = fileDateLayout(makeSource, profile, column, firstDataIndex);

    const auto expectedRows = static_cast<std::size_t>(
        std::max<std::int64_t>(0, static_cast<std::int64_t>(recordBound) - firstDataIndex));
    // Room is kept for that many rows (a file of blank lines reserves address space, never memory it touches).
    RowReader reader(analysis, profile, column, flipSigns, expectedRows, std::move(textOwner), text);
    auto source = makeSource();
    std::int64_t index = 0;
    while (const CSVRecord* record = source.next()) {
        if (record->tooManyFields) return refused(analysis, kTooManyFieldsProblem);
        if (index++ < firstDataIndex) {
            reader.readLeadingRecord(*record);
        } else {
            reader.readDataRecord(*record);
        }
        if (reader.mostlyUnreadable()) return refused(analysis, kMostlyUnreadableProblem);
    }
    reader.finish();
    return analysis;
}

}  // namespace

std::vector<std::string> digitHints(std::string_view fileName) {
    std::string name(fileName);
    const auto slash = name.find_last_of('/');
    const std::size_t componentStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = name.find_last_of('.');
    // A leading dot names a hidden file rather than starting an extension.
    if (dot != std::string::npos && dot > componentStart) name.erase(dot);
    name.push_back(' ');

    std::vector<std::string> hints;
    std::string run;
    for (const char c : name) {
        if (c >= '0' && c <= '9') {
            run.push_back(c);
            continue;
        }
        if (run.size() == 4 && std::find(hints.begin(), hints.end(), run) == hints.end()) hints.push_back(run);
        run.clear();
    }
    return hints;
}

std::map<std::string, std::int64_t> columnMap(const std::vector<std::string>& names) {
    std::map<std::string, std::int64_t> map;
    for (std::size_t i = 0; i < names.size(); ++i) {
        map.emplace(lowercased(trimSpacesAndTabs(names[i])), static_cast<std::int64_t>(i));
    }
    return map;
}

bool headerlessShapeMatches(const ImportProfile& profile, const CSVRecord& record) {
    if (record.fields.size() != profile.headerlessColumns.size()) return false;
    const DateLayout layout = profile.dateLayout.value_or(DateLayout::monthDayYear);
    const auto& f = record.fields;
    switch (profile.headerlessShape) {
        case HeaderlessShape::none: {
            const auto columns = columnMap(profile.headerlessColumns);
            const auto date = lookUp(columns, profile.dateColumn);
            if (!date || *date >= f.size() || !readsAsDate(layout, f[*date])) return false;
            const auto amount = lookUp(columns, profile.amountColumn);
            if (amount && (*amount >= f.size() || !readsAsMoney(f[*amount]))) return false;
            return true;
        }
        case HeaderlessShape::wellsFargoClassic:
            return f.size() >= 3 && readsAsDate(layout, f[0]) && readsAsMoney(f[1]) && trimSpacesAndTabs(f[2]) == "*";
        case HeaderlessShape::comenity: {
            if (f.size() < 3 || !readsAsDate(layout, f[0])) return false;
            const std::string_view amount = trimSpacesAndTabs(f[1]);
            return amount.find('$') != std::string_view::npos && readsAsMoney(amount) &&
                   !trimSpacesAndTabs(f[2]).empty();
        }
    }
    return false;
}

std::optional<DetectedLayout> detect(const std::vector<CSVRecord>& records, const std::vector<ImportProfile>& profiles,
                                     std::string_view fileName) {
    const std::size_t window = std::min<std::size_t>(records.size(), 12);

    // Header search: the layout with the most required headers wins, the
    // earlier one among equals.
    std::optional<DetectedLayout> best;
    std::size_t bestScore = 0;
    std::vector<std::map<std::string, std::int64_t>> windowMaps;
    for (const ImportProfile& profile : profiles) {
        if (!profile.hasHeader || profile.requiredHeaders.empty()) continue;
        if (!takesPartByFileName(profile, fileName)) continue;
        if (windowMaps.empty()) {
            for (std::size_t i = 0; i < window; ++i) windowMaps.push_back(columnMap(records[i].fields));
        }
        std::vector<std::string> required;
        std::vector<std::string> forbidden;
        for (const auto& name : profile.requiredHeaders) required.push_back(lowercased(name));
        for (const auto& name : profile.forbiddenHeaders) forbidden.push_back(lowercased(name));
        for (std::size_t i = 0; i < window; ++i) {
            const auto& map = windowMaps[i];
            const bool hasAll = std::all_of(required.begin(), required.end(),
                                            [&](const std::string& name) { return map.contains(name); });
            const bool hasForbidden = std::any_of(forbidden.begin(), forbidden.end(),
                                                  [&](const std::string& name) { return map.contains(name); });
            if (!hasAll || hasForbidden) continue;
            const std::size_t score = profile.requiredHeaders.size();
            if (!best || score > bestScore) {
                best = DetectedLayout{profile, static_cast<std::int64_t>(i), map};
                bestScore = score;
            }
            break;
        }
    }
    if (best) return best;

    // Headerless search over the first five non-blank records.
    std::vector<const CSVRecord*> samples;
    for (const CSVRecord& record : records) {
        if (record.isBlank()) continue;
        samples.push_back(&record);
        if (samples.size() == 5) break;
    }
    if (samples.empty()) return std::nullopt;
    for (const bool builtIn : {true, false}) {
        for (const ImportProfile& profile : profiles) {
            if (profile.hasHeader || profile.isBuiltIn != builtIn) continue;
            const bool all = std::all_of(samples.begin(), samples.end(), [&](const CSVRecord* record) {
                return headerlessShapeMatches(profile, *record);
            });
            if (all) return DetectedLayout{profile, std::nullopt, columnMap(profile.headerlessColumns)};
        }
    }
    return std::nullopt;
}

FileHead readHead(std::string_view text, char32_t delimiter) {
    // Detection looks at the first 12 records and the first five non-blank ones, the samples at the first
    // eight non-blank ones; nothing further is read.
    FileHead head;
    std::size_t nonBlank = 0;
    CSVRecordReader reader = boundedReader(text, delimiter);
    CSVRecord record;
    while ((head.records.size() < 12 || nonBlank < 8) && reader.next(record)) {
        if (record.tooManyFields) {
            head.tooManyFields = true;
            break;
        }
        if (!record.isBlank()) ++nonBlank;
        head.records.push_back(std::move(record));
    }
    return head;
}

FileAnalysis refused(const FileAnalysis& analysis, std::string_view problem) {
    FileAnalysis result;
    result.id = analysis.id;
    result.fileName = analysis.fileName;
    result.fileHash = analysis.fileHash;
    result.digitHints = analysis.digitHints;
    result.delimiter = analysis.delimiter;
    result.problem = std::string(problem);
    return result;
}

std::optional<DetectedLayout> detect(std::string_view text, char32_t delimiter,
                                     const std::vector<ImportProfile>& profiles, std::string_view fileName) {
    const FileHead head = readHead(text, delimiter);
    if (head.tooManyFields) return std::nullopt;
    return detect(head.records, profiles, fileName);
}

FileAnalysis parse(const std::vector<CSVRecord>& records, const DetectedLayout& layout, FileAnalysis analysis,
                   bool flipSigns) {
    return parseRecords([&records] { return VectorSource{&records}; }, records.size(), layout, std::move(analysis),
                        flipSigns, nullptr, std::string_view());
}

FileAnalysis parse(std::string_view text, char32_t delimiter, const DetectedLayout& layout, FileAnalysis analysis,
                   bool flipSigns, std::shared_ptr<const void> textOwner) {
    // A bound on the records, for the room kept for rows: no more than the lines, nor than a row of the
    // shortest date, description and amount could fill.
    const std::size_t bound = std::min(CSVReader::countLineBreaks(text) + 1, text.size() / 8 + 1);
    // Without an owner nothing keeps the text alive past this call: the rows copy their texts.
    const std::string_view kept = textOwner ? text : std::string_view();
    return parseRecords([text, delimiter] {
        return TextSource{boundedReader(text, delimiter), CSVRecord()};
    },
                        bound, layout, std::move(analysis), flipSigns, std::move(textOwner), kept);
}

std::string fingerprint(LocalDate date, std::int64_t amount, std::string_view description) {
    return rowFingerprint(date, amount, description);
}

std::vector<std::vector<std::string>> sampleRecords(std::string_view text, char32_t delimiter) {
    std::vector<std::vector<std::string>> samples;
    CSVRecordReader reader = boundedReader(text, delimiter);
    CSVRecord record;
    while (samples.size() < 8 && reader.next(record)) {
        if (!record.isBlank() && !record.tooLong) samples.push_back(RowBounds::cutFields(std::move(record.fields)));
    }
    return samples;
}

}  // namespace mossbridge::ImportAnalyzer
