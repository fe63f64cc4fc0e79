// Feeds arbitrary bytes, as a bank description, to every reader of bank text
// in matching: the reading and its key, the similarity of keys, the phrase
// search, the built-in rules, the directory and the payment-service test.
// Whatever the bytes, each must end without a crash and keep its promises.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "Matching/BuiltInKnowledge.h"
#include "Matching/MerchantText.h"
#include "Matching/PaymentServices.h"

namespace {

void require(bool condition) {
    if (!condition) std::abort();
}

// Tokens of A-Z, 0-9 and "&" separated by single spaces, none at the ends.
bool isKeyShaped(const std::string& key) {
    if (key.empty()) return true;
    if (key.front() == ' ' || key.back() == ' ') return false;
    for (std::size_t i = 0; i < key.size(); ++i) {
        const char c = key[i];
        const bool allowed = (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '&' || c == ' ';
        if (!allowed || (c == ' ' && key[i + 1] == ' ')) return false;
    }
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace mossbridge;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    const MerchantText reading(text);
    require(MerchantText::read(text) == reading);
    require(isKeyShaped(reading.key));
    require(reading.via.has_value() == reading.counterpart.has_value());
    const std::string& normal = reading.normalized;
    require(normal.empty() || (normal.front() != ' ' && normal.back() != ' '));
    require(normal.find("  ") == std::string::npos);
    require(normal.empty() || !reading.core.empty());
    (void)reading.displayName();
    (void)MerchantText::titleCase(text);
    require(isKeyShaped(MerchantText::makeKey(normal)));

    const std::string other = "SAFEWAY STORE";
    for (int floor : {0, 88}) {
        const int score = KeySimilarity::score(reading.key, other, floor);
        require(score >= 0 && score <= 100);
        require(score == KeySimilarity::score(other, reading.key, floor));
    }
    require(KeySimilarity::score(normal, normal, 50) == (normal.empty() ? 0 : 100));
    require(PhraseSearch::contains(text, text, false) == !text.empty());

    const MerchantDirectory& directory = MerchantDirectory::shared();
    if (const auto hit = directory.match(reading.core)) require(!hit->phrase.empty());
    if (const auto best = directory.closest(reading.key, 88)) require(best->score >= 88 && best->score <= 100);

    (void)BuiltInRuleSet::match(normal, -100, AccountType::checking, {});
    (void)BuiltInRuleSet::match(text, 100, AccountType::creditCard, {});
    if (PaymentServices::requiresPurpose(text)) require(PaymentServices::detect(text) != PaymentService::paypal);
    return 0;
}
