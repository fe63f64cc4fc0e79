/*
 * Maps each payment service to two fixed strings through switches with no default branch. The
 * views returned for known services point at string literals, so they stay valid for the whole
 * run.
 */
#include "Records/PaymentServiceModel.h"

#include <cassert>

namespace mossbridge {

std::string_view name(PaymentService service) {
    switch (service) {
    case PaymentService::zelle:
        return "Zelle";
    case PaymentService::venmo:
        return "Venmo";
    case PaymentService::cashApp:
        return "Cash App";
    case PaymentService::paypal:
        return "PayPal";
    case PaymentService::appleCash:
        return "Apple Cash";
    }
    // With assertions compiled out, a value outside the enum gives an empty view.
    assert(false && "unknown PaymentService");
    return {};
}

// Not interchangeable with the stored spellings in kCases: Cash App is "cashapp" here but
// "cashApp" there.
std::string_view asset(PaymentService service) {
    switch (service) {
    case PaymentService::zelle:
        return "zelle";
    case PaymentService::venmo:
        return "venmo";
    case PaymentService::cashApp:
        return "cashapp";
    case PaymentService::paypal:
        return "paypal";
    case PaymentService::appleCash:
        return "consumer-apple-cash";
    }
    assert(false && "unknown PaymentService");
    return {};
}

}  // namespace mossbridge
