/*
 * Works out which payment service a bank description came through, in two steps that run in order.
 * The cached reading from MerchantText is asked first, and only when its `via` matches no known
 * service name are the wording patterns tried on its normalised text. The purpose check is built
 * on that same detection, so both give one view of a text.
 */
#include "Matching/PaymentServices.h"

#include "Matching/MerchantText.h"
#include "Values/CompiledPattern.h"

#include <array>
#include <utility>

namespace mossbridge {

namespace {

struct Wording {
    PaymentService service;
    CompiledPattern regex;
};

// Applied case-sensitively to the normal form; only Zelle may stand in the
// middle of the text.
const std::array<Wording, 5>& wordings() {
    static const std::array<Wording, 5> built{{
        {PaymentService::zelle, CompiledPattern(uR"(\bZELLE(?:PAY)?\b)")},
        {PaymentService::venmo, CompiledPattern(uR"(^VENMO\b)")},
        {PaymentService::cashApp, CompiledPattern(uR"(^(?:CASH APP\b|CASHAPP\b|SQC\s*\*))")},
        {PaymentService::paypal, CompiledPattern(uR"(^(?:PAYPAL\b|PP\s*\*))")},
        {PaymentService::appleCash, CompiledPattern(uR"(^APPLE CASH\b)")},
    }};
    return built;
}

}  // namespace

std::optional<PaymentService> PaymentServices::detect(std::string_view text) {
    const MerchantText reading = MerchantText::read(text);
    if (reading.via) {
        // A `via` that equals no service's name is no answer yet: control falls through to the
        // patterns below.
        for (const auto& [service, stored] : EnumTraits<PaymentService>::kCases)
            if (*reading.via == name(service)) return service;
    }
    if (reading.normalized.empty()) return std::nullopt;
    const icu::UnicodeString normalized = unicodeFromUtf8(reading.normalized);
    // The first match wins, so the table's order counts: "VENMO ZELLE" reaching this loop gives
    // Zelle, which is listed first.
    for (const Wording& wording : wordings())
        if (wording.regex.find(normalized)) return wording.service;
    return std::nullopt;
}

bool PaymentServices::requiresPurpose(std::string_view text) {
    const std::optional<PaymentService> service = detect(text);
    return service && *service != PaymentService::paypal;
}

}  // namespace mossbridge
