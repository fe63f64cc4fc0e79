#pragma once

#include "Records/PaymentServiceModel.h"

#include <optional>
#include <string_view>

namespace mossbridge {

// Telling which person-to-person payment service a bank description came
// through. Pure functions; any thread.
namespace PaymentServices {

// The service that the bank-text reading unwrapped (Zelle, Venmo, Cash App,
// PayPal, Apple Cash), else the first service whose own wording the
// normalised text carries: Zelle anywhere as a word, the others only at the
// start. Absent when the text names none of them.
std::optional<PaymentService> detect(std::string_view text);

// Whether the text names a service whose payments need the user to say what
// they were for: every service but PayPal, whose payments are mostly to shops.
bool requiresPurpose(std::string_view text);

}  // namespace PaymentServices

}  // namespace mossbridge
