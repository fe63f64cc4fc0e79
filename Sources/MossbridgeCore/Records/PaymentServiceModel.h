#pragma once

// The person-to-person payment services that reports can show. Recognising a
// service in bank text lives with the bank-text reading, not here.

#include <array>
#include <string_view>
#include <utility>

#include "Records/ModelsJSON.h"

namespace mossbridge {

enum class PaymentService { zelle, venmo, cashApp, paypal, appleCash };

template <>
struct EnumTraits<PaymentService> {
    static constexpr std::string_view kTypeName = "payment service";
    static constexpr std::array<std::pair<PaymentService, std::string_view>, 5> kCases{{
        {PaymentService::zelle, "zelle"},
        {PaymentService::venmo, "venmo"},
        {PaymentService::cashApp, "cashApp"},
        {PaymentService::paypal, "paypal"},
        {PaymentService::appleCash, "appleCash"},
    }};
};

// The display name: "Zelle", "Venmo", "Cash App", "PayPal", "Apple Cash".
std::string_view name(PaymentService service);
// The name of the service's picture among the merchant-icon artwork.
std::string_view asset(PaymentService service);

}  // namespace mossbridge
