#include "Values/TextUtil.h"

#include <algorithm>
#include <cassert>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace mossbridge::TextUtil {

namespace {

// Most ledger text is ASCII: it is already NFC, maps case byte by byte and
// needs no ICU round trip.
bool isASCII(std::string_view text) {
    for (char c : text) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

const icu::Normalizer2& nfcNormalizer() {
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
    // ICU's NFC data is built into the library; failing here means a broken install.
    assert(U_SUCCESS(status) && normalizer != nullptr);
    return *normalizer;
}

bool isWellFormedUTF8(std::string_view text) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) return false;
    }
    return true;
}

// The NFC form of a text without copying it when it is already composed,
// which nearly all stored text is.
class NFCForm {
public:
    explicit NFCForm(std::string_view text) : view_(text) {
        if (isASCII(text)) return;
        // Below U+0300 every character is its own composed form and nothing
        // combines with what precedes it; in UTF-8 those are the bytes below 0xCC.
        if (std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0xCC; }) &&
            isWellFormedUTF8(text)) {
            return;
        }
        if (isWellFormedUTF8(text)) {
            UErrorCode status = U_ZERO_ERROR;
            const icu::StringPiece piece(text.data(), static_cast<std::int32_t>(text.size()));
            const bool normalized = nfcNormalizer().isNormalizedUTF8(piece, status);
            if (U_SUCCESS(status) && normalized) return;
        }
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString normalized = nfcNormalizer().normalize(toUnicode(text), status);
        owned_ = U_SUCCESS(status) ? toUTF8(normalized) : toUTF8(toUnicode(text));
        view_ = owned_;
    }
    NFCForm(const NFCForm&) = delete;
    NFCForm& operator=(const NFCForm&) = delete;

    std::string_view view() const { return view_; }

private:
    std::string owned_;
    std::string_view view_;
};

// Walks the code points of UTF-8 text, reading every ill-formed sequence as U+FFFD.
template <typename Visit>
void forEachCodePoint(std::string_view text, Visit visit) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t offset = 0;
    while (offset < length) {
        const std::int32_t start = offset;
        UChar32 c = 0;
        U8_NEXT(bytes, offset, length, c);
        if (c < 0) c = 0xFFFD;
        visit(static_cast<char32_t>(c), start, offset);
    }
}

void appendCodePoint(std::string& out, char32_t c) {
    char buffer[U8_MAX_LENGTH];
    std::int32_t length = 0;
    UBool error = false;
    U8_APPEND(reinterpret_cast<std::uint8_t*>(buffer), length, U8_MAX_LENGTH, static_cast<UChar32>(c), error);
    if (error) return;
    out.append(buffer, static_cast<std::size_t>(length));
}

// Character (grapheme) iterators are expensive to create; each thread keeps one.
icu::BreakIterator& characterIterator() {
    thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::BreakIterator> made(
            icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        assert(U_SUCCESS(status) && made != nullptr);
        return made;
    }();
    return *iterator;
}

// Byte offsets (in the UTF-16 text) of the grapheme boundaries, start excluded.
template <typename Visit>
void forEachCharacterEnd(const icu::UnicodeString& text, Visit visit) {
    icu::BreakIterator& iterator = characterIterator();
    iterator.setText(text);
    for (std::int32_t end = iterator.next(); end != icu::BreakIterator::DONE; end = iterator.next()) {
        if (!visit(end)) break;
    }
}

bool isSpaceOrTab(char32_t c) { return c == U' ' || c == U'\t'; }
// ASCII first: the only ASCII space separator is " ", and fields are mostly ASCII.
bool isHorizontalSpace(char32_t c) {
    if (c < 0x80) return c == U' ' || c == U'\t';
    return u_charType(static_cast<UChar32>(c)) == U_SPACE_SEPARATOR;
}

// Walks in from both ends only as far as the trimmed code points go, so that a long field costs no more than
// its edges. An ill-formed sequence reads as U+FFFD, which no predicate here trims.
template <typename Predicate>
std::string_view trimmedWhere(std::string_view text, Predicate trims) {
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    std::int32_t start = 0;
    while (start < length) {
        std::int32_t next = start;
        UChar32 c = 0;
        U8_NEXT(bytes, next, length, c);
        if (!trims(static_cast<char32_t>(c < 0 ? 0xFFFD : c))) break;
        start = next;
    }
    std::int32_t stop = length;
    while (stop > start) {
        std::int32_t previous = stop;
        UChar32 c = 0;
        U8_PREV(bytes, start, previous, c);
        if (!trims(static_cast<char32_t>(c < 0 ? 0xFFFD : c))) break;
        stop = previous;
    }
    return text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(stop - start));
}

}  // namespace

icu::UnicodeString toUnicode(std::string_view utf8) {
    return icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), static_cast<std::int32_t>(utf8.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

std::string nfc(std::string_view text) { return std::string(NFCForm(text).view()); }

bool equal(std::string_view a, std::string_view b) {
    if (a == b) return true;
    return NFCForm(a).view() == NFCForm(b).view();
}

int compare(std::string_view a, std::string_view b) {
    // UTF-8 byte order is code point order, and string_view compares bytes as unsigned.
    const int order = NFCForm(a).view().compare(NFCForm(b).view());
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

bool less(std::string_view a, std::string_view b) { return compare(a, b) < 0; }

std::size_t hash(std::string_view text) { return std::hash<std::string_view>{}(NFCForm(text).view()); }

std::string uppercased(std::string_view text) {
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        }
        return out;
    }
    icu::UnicodeString unicode = toUnicode(text);
    unicode.toUpper(icu::Locale::getRoot());
    return toUTF8(unicode);
}

std::string lowercased(std::string_view text) {
    if (isASCII(text)) {
        std::string out(text);
        for (char& c : out) {
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        }
        return out;
    }
    icu::UnicodeString unicode = toUnicode(text);
    unicode.toLower(icu::Locale::getRoot());
    return toUTF8(unicode);
}

std::string caselessKey(std::string_view text) {
    if (isASCII(text)) return lowercased(text);
    // Lower-casing can leave a composed letter decomposed, so compose again after it.
    return nfc(lowercased(nfc(text)));
}

std::string folded(std::string_view text) {
    if (isASCII(text)) return lowercased(text);
    icu::UnicodeString unicode = toUnicode(nfc(text));
    unicode.foldCase(U_FOLD_CASE_DEFAULT);
    return nfc(toUTF8(unicode));
}

std::string lowercasedPerCodePoint(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    forEachCodePoint(text, [&](char32_t c, std::int32_t, std::int32_t) {
        appendCodePoint(out, static_cast<char32_t>(u_tolower(static_cast<UChar32>(c))));
    });
    return out;
}

std::string capitalized(std::string_view text) {
    icu::UnicodeString unicode = toUnicode(text);
    unicode.toTitle(nullptr, icu::Locale::getRoot());
    return toUTF8(unicode);
}

std::size_t characterCount(std::string_view text) {
    if (isASCII(text)) {
        // The only ASCII cluster longer than one byte is CR LF.
        std::size_t count = text.size();
        for (std::size_t i = 1; i < text.size(); ++i) {
            if (text[i - 1] == '\r' && text[i] == '\n') --count;
        }
        return count;
    }
    std::size_t count = 0;
    forEachCharacterEnd(toUnicode(text), [&](std::int32_t) {
        ++count;
        return true;
    });
    return count;
}

std::string prefixCharacters(std::string_view text, std::size_t count) {
    if (count == 0) return {};
    const icu::UnicodeString unicode = toUnicode(text);
    std::int32_t cut = unicode.length();
    std::size_t seen = 0;
    forEachCharacterEnd(unicode, [&](std::int32_t end) {
        if (++seen < count) return true;
        cut = end;
        return false;
    });
    return toUTF8(unicode.tempSubString(0, cut));
}

bool isWhiteSpace(char32_t codePoint) { return u_isUWhiteSpace(static_cast<UChar32>(codePoint)); }

std::string trimWhiteSpace(std::string_view text) { return std::string(trimmedWhiteSpace(text)); }

std::string trimSpaces(std::string_view text) { return std::string(trimmedSpaces(text)); }

std::string trimSpacesAndTabs(std::string_view text) { return std::string(trimmedWhere(text, isSpaceOrTab)); }

std::string_view trimmedWhiteSpace(std::string_view text) { return trimmedWhere(text, isWhiteSpace); }

std::string_view trimmedSpaces(std::string_view text) { return trimmedWhere(text, isHorizontalSpace); }

std::string lineBreaksAs(std::string_view text, char each) {
    std::string out;
    out.reserve(text.size());
    forEachReadingLineBreaksAs(text, each, [&out](char c) {
        out.push_back(c);
        return true;
    });
    return out;
}

}  // namespace mossbridge::TextUtil
