#include "Import/OFXImport.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "Import/ImportAnalyzer.h"
#include "Import/OFXTags.h"
#include "Values/LocalDate.h"
#include "Values/Money.h"
#include "Values/TextUtil.h"

// Reading an OFX/QFX statement.
//
// What it keeps true:
//  1. The file is never handed to an XML parser and no entity is expanded: a document type or entity
//     declaration refuses the whole file, and only five fixed character entities of values are decoded.
//  2. Every tag lookup is one forward pass over the text (OFXTags), so a damaged file of any size ends in a
//     row issue or a file problem in time linear in its length.
//  3. Rows and issues share one numbering: a transaction's position among the statement's transactions.
//  4. Every transaction is bounded before its row is made (`RowBounds`): one longer than 1 MB is an issue,
//     a description or another text longer than its bound is cut (and the file notes it), and raw texts kept
//     for rows and issues are cut to theirs.
//
// Steps: refuse declarations, find the one statement, read its currency, kind of account and account
// number, then read each transaction, and finally compare the complete transactions with the opening tags.

namespace mossbridge::OFXImport {

namespace {

std::string_view extensionOf(std::string_view fileName) {
    const auto slash = fileName.find_last_of('/');
    const std::string_view last = slash == std::string_view::npos ? fileName : fileName.substr(slash + 1);
    const auto dot = last.find_last_of('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return last.substr(dot + 1);
}

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    std::string result;
    std::size_t start = 0;
    std::size_t found = 0;
    bool changed = false;
    while ((found = text.find(from, start)) != std::string::npos) {
        result.append(text, start, found - start);
        result.append(to);
        start = found + from.size();
        changed = true;
    }
    if (!changed) return;
    result.append(text, start, std::string::npos);
    text = std::move(result);
}

bool isASCIISpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// Trims white space and line breaks; the common all-ASCII case without a detour through Unicode.
std::string trimmed(std::string_view text) {
    while (!text.empty() && isASCIISpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isASCIISpace(text.back())) text.remove_suffix(1);
    if (text.empty()) return {};
    const bool asciiEnds = static_cast<unsigned char>(text.front()) < 0x80 && static_cast<unsigned char>(text.back()) < 0x80;
    return asciiEnds ? std::string(text) : TextUtil::trimWhiteSpace(text);
}

// The five character entities decoded. "&amp;" goes last so that "&amp;lt;" reads as "&lt;", never as "<".
std::string decodedEntities(std::string_view text) {
    std::string result(text);
    if (result.find('&') != std::string::npos) {
        replaceAll(result, "&lt;", "<");
        replaceAll(result, "&gt;", ">");
        replaceAll(result, "&quot;", "\"");
        replaceAll(result, "&apos;", "'");
        replaceAll(result, "&amp;", "&");
    }
    return result;
}

constexpr std::string_view kSectionOpening = "<![CDATA[";
constexpr std::string_view kSectionClosing = "]]>";

// The value of the first `tag` element, trimmed; absent when missing or empty. Plain text runs to the next "<"
// or line break and has its five character entities decoded. A CDATA section ("<![CDATA[Café & Co]]>") is
// text as written, "<", "&" and line breaks included, and nothing in it is decoded; plain text and sections
// may follow one another; a line break in a section reads as a space. A section that is never closed ends the
// value where it opens.
std::optional<std::string> value(std::string_view tag, std::string_view text) {
    const auto start = OFXTags::valueStart(tag, text);
    if (!start) return std::nullopt;
    std::string result;
    std::size_t i = *start;
    for (;;) {
        std::size_t end = i;
        while (end < text.size() && text[end] != '<' && text[end] != '\r' && text[end] != '\n') ++end;
        result += decodedEntities(text.substr(i, end - i));
        if (text.compare(end, kSectionOpening.size(), kSectionOpening) != 0) break;
        const std::size_t contentStart = end + kSectionOpening.size();
        const std::size_t close = text.find(kSectionClosing, contentStart);
        if (close == std::string_view::npos) break;
        // A line break inside a section reads as one space, as in the descriptions of CSV rows.
        const std::string_view section = text.substr(contentStart, close - contentStart);
        for (std::size_t k = 0; k < section.size(); ++k) {
            if (section[k] == '\r' && k + 1 < section.size() && section[k + 1] == '\n') continue;
            result.push_back(section[k] == '\r' || section[k] == '\n' ? ' ' : section[k]);
        }
        i = close + kSectionClosing.size();
    }
    result = trimmed(result);
    if (result.empty()) return std::nullopt;
    return result;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A transaction amount: what `Money::parseCents` reads, or else a plain decimal as some banks write it, with
// "." or "," before the decimals and more decimals than cents ("-30.000", "12.5000", "-11,76"). Digits past
// the cents must be zeros: an amount that is not a whole number of cents is never rounded into one.
std::optional<Cents> transactionAmount(std::string_view text) {
    if (const auto cents = Money::parseCents(text)) return cents;
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t separator = text.find_first_of(".,");
    const std::string_view whole = text.substr(0, separator);
    const std::string_view fraction =
        separator == std::string_view::npos ? std::string_view() : text.substr(separator + 1);
    if (whole.empty() && fraction.empty()) return std::nullopt;
    if (whole.size() > 13 || !std::all_of(whole.begin(), whole.end(), isDigit)) return std::nullopt;
    if (!std::all_of(fraction.begin(), fraction.end(), isDigit)) return std::nullopt;
    if (fraction.size() > 2 && fraction.find_first_not_of('0', 2) != std::string_view::npos) return std::nullopt;
    Cents units = 0;
    for (char c : whole) units = units * 10 + (c - '0');
    if (units > Money::kMaxParsedWholeUnits) return std::nullopt;
    Cents cents = units * 100;
    if (!fraction.empty()) cents += (fraction[0] - '0') * 10;
    if (fraction.size() > 1) cents += fraction[1] - '0';
    return negative ? -cents : cents;
}

// The calendar date an OFX date-time starts with ("yyyyMMdd", then an optional time and zone that are
// ignored: the date is the one the bank wrote, never moved into another zone).
std::optional<LocalDate> date(std::string_view text) {
    if (text.size() < 8) return std::nullopt;
    for (std::size_t i = 0; i < 8; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
    }
    std::string iso;
    iso.reserve(10);
    iso.append(text.substr(0, 4)).append("-").append(text.substr(4, 2)).append("-").append(text.substr(6, 2));
    return LocalDate::fromISO(iso);
}

ImportProfile statementProfile(AccountType kind) {
    ImportProfile profile;
    switch (kind) {
        case AccountType::savings:
            profile.id = "ofx-bank";
            profile.name = "OFX/QFX savings";
            break;
        case AccountType::creditCard:
            profile.id = "ofx-card";
            profile.name = "OFX/QFX credit card";
            break;
        default:
            profile.id = "ofx-bank";
            profile.name = "OFX/QFX checking";
            break;
    }
    profile.accountType = kind;
    profile.hasHeader = false;
    profile.headerlessShape = HeaderlessShape::none;
    profile.dateColumn = "DTPOSTED";
    profile.descriptionColumn = "NAME";
    profile.amountColumn = "TRNAMT";
    profile.signConvention = SignConvention::positiveIsMoneyIn;
    profile.dateLayout = DateLayout::yearMonthDay;
    profile.isBuiltIn = true;
    return profile;
}

bool isCurrencyCode(std::string_view code) {
    if (code.size() != 3) return false;
    for (char c : code) {
        if (c < 'A' || c > 'Z') return false;
    }
    return true;
}

} // namespace

bool recognizes(std::string_view fileName, std::string_view text) {
    const auto extension = extensionOf(fileName);
    if (equalsIgnoringASCIICase(extension, "ofx") || equalsIgnoringASCIICase(extension, "qfx")) return true;
    return OFXTags::containsTagMark("OFX", text);
}

FileAnalysis analyze(std::string_view fileName, std::string_view data, std::string_view text, bool flipSigns,
                     std::shared_ptr<const void> textOwner) {
    FileAnalysis analysis;
    analysis.id = UUID::random();
    analysis.fileName = std::string(fileName);
    analysis.fileHash = ImportAnalyzer::sha256(data);
    analysis.delimiter = U',';
    analysis.dateLayout = DateLayout::yearMonthDay;

    // Compared without regard to ASCII case rather than in the user's locale, so the refusal cannot
    // depend on the machine's language (a Turkish locale would not fold "I" to "i").
    if (OFXTags::containsIgnoringASCIICase(text, "<!DOCTYPE") ||
        OFXTags::containsIgnoringASCIICase(text, "<!ENTITY")) {
        analysis.problem = std::string(kDocumentTypeProblem);
        return analysis;
    }

    const auto bankStatements = OFXTags::blocks("STMTRS", text);
    const auto cardStatements = OFXTags::blocks("CCSTMTRS", text);
    if (bankStatements.size() + cardStatements.size() != 1) {
        analysis.problem = std::string(kStatementCountProblem);
        return analysis;
    }
    const bool isCard = !cardStatements.empty();
    const std::string_view statement = isCard ? cardStatements.front() : bankStatements.front();

    // A statement without a currency is read as a CSV file is, in the currency of the account it goes to; one
    // that names a currency must name a valid one.
    if (auto currency = value("CURDEF", statement)) {
        *currency = TextUtil::uppercased(*currency);
        if (!isCurrencyCode(*currency)) {
            analysis.problem = std::string(kCurrencyProblem);
            return analysis;
        }
        analysis.currencyHint = std::move(*currency);
    }

    AccountType kind = AccountType::creditCard;
    if (!isCard) {
        const auto accountType = value("ACCTTYPE", statement);
        kind = (accountType && TextUtil::uppercased(*accountType) == "SAVINGS") ? AccountType::savings
                                                                                 : AccountType::checking;
    }
    analysis.typeHint = kind;
    analysis.profile = statementProfile(kind);

    if (const auto accountID = value("ACCTID", statement)) {
        std::string digits;
        for (char c : *accountID) {
            if (c >= '0' && c <= '9') digits.push_back(c);
        }
        if (digits.size() >= 4) analysis.digitHints = {digits.substr(digits.size() - 4)};
    }

    const auto transactions = OFXTags::blocks("STMTTRN", statement);
    // Without an owner nothing keeps the text alive past this call: the rows copy their texts.
    const std::string_view kept = textOwner ? text : std::string_view();
    analysis.rows = ParsedRows(std::move(textOwner), kept, transactions.size());
    std::unordered_map<std::string, std::int64_t> fingerprintCounts;
    std::unordered_set<std::string> seenIDs;
    fingerprintCounts.reserve(transactions.size());
    seenIDs.reserve(transactions.size());
    std::int64_t line = 0;
    for (const std::string_view content : transactions) {
        ++line;
        auto addIssue = [&](std::string_view reason) {
            analysis.issues.push_back(RowIssue{line, std::string(reason), std::string(RowBounds::cutRaw(content))});
        };
        if (content.size() > RowBounds::kMaxRowBytes) {
            addIssue(RowBounds::kRowTooLongReason);
            continue;
        }
        bool cut = false;
        auto bounded = [&cut](std::string whole) {
            const std::string_view first = RowBounds::cutText(whole);
            if (first.size() == whole.size()) return whole;
            cut = true;
            return std::string(first);
        };

        const auto postedText = value("DTPOSTED", content);
        const auto posted = postedText ? date(*postedText) : std::nullopt;
        if (!posted) {
            addIssue(kPostingDateIssue);
            continue;
        }
        const auto amountText = value("TRNAMT", content);
        const auto amount = amountText ? transactionAmount(*amountText) : std::nullopt;
        if (!amount) {
            addIssue(kAmountIssue);
            continue;
        }
        const std::string name = value("NAME", content).value_or("");
        std::string memo = value("MEMO", content).value_or("");
        if (memo == name) memo.clear();
        std::string description = name;
        if (!memo.empty()) description = description.empty() ? memo : description + " \u00B7 " + memo;
        if (description.empty()) {
            addIssue(kDescriptionIssue);
            continue;
        }
        description = bounded(std::move(description));
        auto externalID = value("FITID", content);
        if (externalID) externalID = bounded(std::move(*externalID));
        if (externalID && seenIDs.contains(*externalID)) {
            addIssue(kRepeatedIDIssue);
            continue;
        }

        ParsedRowParts row;
        row.line = line;
        row.date = *posted;
        row.postedDate = *posted;
        row.amount = flipSigns ? -*amount : *amount;
        row.description = description;
        row.status = TransactionStatus::posted;
        auto checkNumber = value("CHECKNUM", content);
        if (checkNumber) {
            checkNumber = bounded(std::move(*checkNumber));
            row.checkNumber = *checkNumber;
        }
        row.rawText = RowBounds::cutRaw(content);
        if (externalID) row.externalID = *externalID;
        row.occurrence = ++fingerprintCounts[rowFingerprint(row.date, row.amount, description)];
        analysis.rows.add(row);
        if (cut) analysis.cutTextLines.push_back(line);
        if (externalID) seenIDs.insert(std::move(*externalID));
    }

    if (OFXTags::countOpenings("STMTTRN", statement) != transactions.size()) {
        analysis.problem = std::string(kIncompleteTransactionProblem);
    }
    return analysis;
}

} // namespace mossbridge::OFXImport
