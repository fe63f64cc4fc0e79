/*
 * Checks which account an analysed import file is matched to, and that equal suggestions collapse
 * in a hash set. Small builders turn compact literals into accounts, layouts and file analyses,
 * and matching builders produce the expected suggestion. A table then runs each analysis and
 * account list through ImportAnalyzer::suggestAccount and compares the whole result, reason text
 * included. Account ids pass through testUUID on both the input and the expected side, so a small
 * integer in a case names the same account in both.
 */
#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "Import/AccountSuggestion.h"
#include "ModelSamples.h"

using namespace mossbridge;

namespace {

using mossbridge::testing::testUUID;

// Compact description of one account for the case table. It is filled by position, so reordering
// the fields would silently change or break the cases; the defaults let a case spell out just what
// it depends on, as in {1, "chase-card"}.
struct AccountSpec {
    int id;
    std::optional<std::string> profileID;
    std::optional<std::string> last4 = std::nullopt;
    // Several credit card layout cases leave this at checking and still expect a match, because a
    // layout that has its own type does not filter accounts by type.
    AccountType type = AccountType::checking;
    std::string currency = "USD";
    bool archived = false;
};

// Keeps the order of the specs and derives both id and name from the number, so spec 2 becomes
// testUUID(2) and "Account 2".
std::vector<Account> makeAccounts(const std::vector<AccountSpec>& specs) {
    std::vector<Account> accounts;
    for (const auto& spec : specs) {
        Account account;
        account.id = testUUID(spec.id);
        account.name = "Account " + std::to_string(spec.id);
        account.profileID = spec.profileID;
        account.last4 = spec.last4;
        account.type = spec.type;
        account.currency = spec.currency;
        account.isArchived = spec.archived;
        accounts.push_back(account);
    }
    return accounts;
}

// A nullopt type stands for a layout that does not settle the account type itself, which leaves
// the choice to the file's type hint.
ImportProfile layout(std::string id, std::string name, std::optional<AccountType> type) {
    ImportProfile profile;
    profile.id = std::move(id);
    profile.name = std::move(name);
    profile.accountType = type;
    return profile;
}

// Passing nullopt as the profile models a file whose layout was not recognised. Both hints default
// to absent, so a case that omits them also tests the behaviour without hints.
FileAnalysis analysisWith(std::optional<ImportProfile> profile, std::vector<std::string> digits,
                          std::optional<AccountType> typeHint = std::nullopt,
                          std::optional<std::string> currency = std::nullopt) {
    FileAnalysis analysis;
    analysis.profile = std::move(profile);
    analysis.digitHints = std::move(digits);
    analysis.typeHint = typeHint;
    analysis.currencyHint = std::move(currency);
    return analysis;
}

// The reason must be the exact text expected, since it takes part in the comparison.
AccountSuggestion existing(int id, std::string reason) { return {AccountSuggestion::Existing{testUUID(id), std::move(reason)}}; }
AccountSuggestion choose(std::string_view reason) { return {AccountSuggestion::Choose{std::string(reason)}}; }
// The name is given complete, including the bullets and last digits where expected, so the cases
// also pin down how it is composed.
AccountSuggestion proposeNew(std::string name, AccountType type, std::optional<std::string> last4, std::string profileID) {
    return {AccountSuggestion::New{std::move(name), type, std::move(last4), std::move(profileID)}};
}

TEST(AccountSuggestionTest, Suggestions) {
    const auto chase = layout("chase-card", "Chase credit card", AccountType::creditCard);
    // Having no type, this layout shows the hint at work: a savings hint gives "Household card
    // savings", and no hint falls back to checking.
    const auto household = layout("custom-1", "Household card", std::nullopt);
    // With the statement layouts a sole account is not enough. Digits 9876 against an account
    // ending 1234 expect a request to choose, whereas a lone chase-card account is accepted
    // without digits.
    const auto ofxBank = layout("ofx-bank", "OFX/QFX checking", AccountType::checking);
    const auto ofxCard = layout("ofx-card", "OFX/QFX credit card", AccountType::creditCard);
    const struct {
        const char* name;
        FileAnalysis analysis;
        std::vector<AccountSpec> accounts;
        AccountSuggestion expected;
    } kCases[] = {
        {"no layout", analysisWith(std::nullopt, {"1234"}), {{1, "chase-card", "1234"}}, {AccountSuggestion::None{}}},
        {"archived accounts and cash wallets are never suggested", analysisWith(chase, {"1234"}),
         {{1, "chase-card", "1234", AccountType::creditCard, "USD", true},
          {2, "chase-card", "1234", AccountType::cash}},
         proposeNew("Chase credit card \u2022\u20221234", AccountType::creditCard, "1234", "chase-card")},
        {"an account in another currency is left out", analysisWith(chase, {}, std::nullopt, "EUR"),
         {{1, "chase-card", std::nullopt, AccountType::creditCard, "USD"}},
         proposeNew("Chase credit card", AccountType::creditCard, std::nullopt, "chase-card")},
        {"without a currency hint the currency does not matter", analysisWith(chase, {}),
         {{1, "chase-card", std::nullopt, AccountType::creditCard, "EUR"}},
         existing(1, "the only Chase credit card account")},
        {"one digit match among two", analysisWith(chase, {"1234"}),
         {{1, "chase-card", "9999"}, {2, "chase-card", "1234"}}, existing(2, "matched the card ending 1234")},
        {"two digit matches", analysisWith(chase, {"1234"}), {{1, "chase-card", "1234"}, {2, "chase-card", "1234"}},
         choose(ImportAnalyzer::kSeveralAccountsReason)},
        {"statement digits match the one statement account", analysisWith(ofxBank, {"1234"}),
         {{1, "ofx-bank", "1234"}}, existing(1, "matched the card ending 1234")},
        {"other statement digits: confirm even the only account", analysisWith(ofxBank, {"9876"}),
         {{1, "ofx-bank", "1234"}}, choose(ImportAnalyzer::kSharedStatementLayoutReason)},
        {"no statement digits: confirm", analysisWith(ofxBank, {}), {{1, "ofx-bank", "1234"}},
         choose(ImportAnalyzer::kSharedStatementLayoutReason)},
        {"new card account from a statement", analysisWith(ofxCard, {"4321"}, AccountType::creditCard),
         {{1, "ofx-bank", "4321"}},
         proposeNew("OFX/QFX credit card \u2022\u20224321", AccountType::creditCard, "4321", "ofx-card")},
        {"layout without type takes the type hint in its name", analysisWith(household, {}, AccountType::savings),
         {}, proposeNew("Household card savings", AccountType::savings, std::nullopt, "custom-1")},
        {"layout without type and without hint", analysisWith(household, {}), {},
         proposeNew("Household card checking", AccountType::checking, std::nullopt, "custom-1")},
        {"type hint picks among the layout's accounts", analysisWith(household, {}, AccountType::creditCard),
         {{1, "custom-1", std::nullopt, AccountType::checking}, {2, "custom-1", std::nullopt, AccountType::creditCard}},
         existing(2, "the only Household card account")},
        {"a layout with its own type keeps every account", analysisWith(chase, {}, AccountType::checking),
         {{1, "chase-card", std::nullopt, AccountType::creditCard}}, existing(1, "the only Chase credit card account")},
        {"digits under another layout are not found", analysisWith(chase, {"1234"}),
         {{1, "custom-1", "1234", AccountType::creditCard}},
         proposeNew("Chase credit card \u2022\u20221234", AccountType::creditCard, "1234", "chase-card")},
        {"several accounts, no digits", analysisWith(chase, {"5555"}), {{1, "chase-card"}, {2, "chase-card"}},
         choose(ImportAnalyzer::kSeveralAccountsReason)},
    };
    // For example, digits 1234 with accounts ending 9999 and 1234 expect account 2, while two
    // accounts ending 1234 expect a choice.
    for (const auto& c : kCases) {
        // All cases share one assertion, so the trace is what names the failing case.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImportAnalyzer::suggestAccount(c.analysis, makeAccounts(c.accounts)), c.expected);
    }
}

// Equality and hashing must agree for the set to drop duplicates; suggestions that differ in kind,
// id or last digits must stay apart.
TEST(AccountSuggestionTest, EqualSuggestionsHashAlike) {
    const std::unordered_set<AccountSuggestion> set = {
        {AccountSuggestion::None{}}, existing(1, "a"), existing(1, "a"), existing(2, "a"), choose("a"),
        proposeNew("n", AccountType::savings, std::nullopt, "p"), proposeNew("n", AccountType::savings, "1234", "p")};
    // Seven suggestions go in and existing(1, "a") appears twice, which leaves six.
    EXPECT_EQ(set.size(), 6u);
}

}  // namespace
