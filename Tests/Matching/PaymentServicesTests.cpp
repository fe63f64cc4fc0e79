/*
 * Runs payment-service detection over tables of bank texts and compares each answer with the
 * expected one. The first table checks which service a text names, with nullopt when it names
 * none. The second checks the yes-or-no answer built on the same kind of text, whether a purpose
 * must be asked for. Both loops put the current case into the trace, so a failure shows which row
 * caused it.
 */
#include "Matching/PaymentServices.h"

#include <gtest/gtest.h>

#include <optional>

using namespace mossbridge;

namespace {

TEST(PaymentServices, DetectsTheServiceABankTextCameThrough) {
    using enum PaymentService;
    // Position matters: Zelle counts as a word anywhere, so ONLINE ZELLE TRANSFER matches and
    // ZELLEX does not, while Venmo and Cash App count only at the start. A leading GOOGLE * is
    // taken off first, so the rest decides.
    const struct {
        const char* name;
        const char* text;
        std::optional<PaymentService> expected;
    } kCases[] = {
        {"zelle wording", "ZELLE TO ANA RUIZ", zelle},
        {"zelle wording in lower case", "zelle from ana ruiz 12345", zelle},
        {"venmo wording", "VENMO *JOHN", venmo},
        {"cash app wording", "SQC*JANE", cashApp},
        {"paypal wording", "PAYPAL *EBAY", paypal},
        {"apple cash wording", "APPLE CASH SENT TO MOM", appleCash},
        {"unwrapped from Google, named by its own wording", "GOOGLE *ZELLE PAY", zelle},
        {"unwrapped from Google and nothing else", "GOOGLE *YOUTUBE", std::nullopt},
        {"zelle as a word in the middle", "ONLINE ZELLE TRANSFER ANA", zelle},
        {"zelle pay", "ZELLEPAY 1234", zelle},
        {"zelle inside a longer word", "ZELLEX 1234", std::nullopt},
        {"zelle wording without to or from", "ZELLE PAYMENT JOHN", zelle},
        {"venmo in the middle is not venmo", "PAYMENT VENMO 123", std::nullopt},
        {"venmo alone", "VENMO", venmo},
        {"paypal prefix with nothing after", "PP*", paypal},
        {"cash app prefix with nothing after", "SQC *", cashApp},
        {"cash app written as one word", "CASHAPP*JOHN", cashApp},
        {"cash app in the middle is not cash app", "PURCHASE CASH APP*JOHN", std::nullopt},
        {"apple cash alone", "APPLE CASH", appleCash},
        {"card purchase", "POS DEBIT BLUE BOTTLE", std::nullopt},
        {"empty", "", std::nullopt},
        {"blank", " \t ", std::nullopt},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PaymentServices::detect(c.text), c.expected);
    }
}

// A text with no service in it, the empty one included, gives false just as PayPal does.
TEST(PaymentServices, PurposeIsAskedForEveryServiceButPayPal) {
    const struct {
        const char* text;
        bool expected;
    } kCases[] = {
        {"ZELLE TO ANA RUIZ", true},  {"VENMO *JOHN", true},     {"SQC*JANE", true},
        {"APPLE CASH SENT TO MOM", true}, {"PAYPAL *EBAY", false}, {"BLUE BOTTLE COFFEE", false},
        {"", false},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(PaymentServices::requiresPurpose(c.text), c.expected);
    }
}

}  // namespace
