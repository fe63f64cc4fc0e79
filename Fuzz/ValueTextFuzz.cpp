// Feeds arbitrary bytes to every reader of outside text in the value types:
// amounts, bank dates, date texts and identifiers, and the Unicode helpers.
// Whatever the bytes, each must end without a crash and keep its promises.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Values/LocalDate.h"
#include "Values/Money.h"
#include "Values/TextUtil.h"
#include "Values/UUID.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mossbridge;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const auto cents = Money::parseCents(text)) {
        require(*cents <= 90'000'000'000'099 && *cents >= -90'000'000'000'099);
        // What edit fields and files hold reads back unchanged.
        require(Money::parseCents(Money::decimalString(*cents)) == cents);
        require(Money::parseCents(Money::format(*cents, "USD")) == cents);
    }

    for (DateLayout layout : kAllDateLayouts) {
        if (const auto date = parseDate(layout, text)) {
            require(LocalDate::make(date->year, date->month, date->day) == date);
        }
    }
    if (const auto date = LocalDate::fromISO(text)) {
        require(LocalDate::fromISO(date->iso()) == date);
        require(LocalDate::fromDayNumber(date->dayNumber()) == *date);
    }
    (void)DateText::monthLabel(text);

    if (const auto uuid = UUID::parse(text)) {
        require(uuid->text().size() == 36);
        require(UUID::parse(uuid->text()) == uuid);
    }

    const std::string composed = TextUtil::nfc(text);
    require(TextUtil::equal(text, composed));
    require(TextUtil::compare(text, composed) == 0);
    require(TextUtil::hash(text) == TextUtil::hash(composed));
    require(TextUtil::nfc(composed) == composed);
    const std::string_view half = text.substr(0, size / 2);
    require(TextUtil::compare(text, half) == -TextUtil::compare(half, text));
    (void)TextUtil::uppercased(text);
    (void)TextUtil::lowercasedPerCodePoint(text);
    (void)TextUtil::capitalized(text);
    require(TextUtil::characterCount(text) <= size);
    (void)TextUtil::prefixCharacters(text, 3);
    for (const std::string& trimmed :
         {TextUtil::trimWhiteSpace(text), TextUtil::trimSpaces(text), TextUtil::trimSpacesAndTabs(text)}) {
        require(text.find(trimmed) != std::string_view::npos);
    }
    return 0;
}
