/*
 * Makes a ten-year household from a seed. Merchants are invented first and cut into consecutive
 * groups: built-in ones, then local ones with user rules, with learned entries, with model
 * filings, and the remainder unknown. Monthly money movements come next, and purchases fill the
 * count up to the wanted size, worded in the style of their merchant. One random source and one id
 * source run through all stages, so the order of the draws is part of the result: an added,
 * removed or moved draw changes what follows it.
 */
#include "SyntheticHousehold.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "Matching/BuiltInKnowledge.h"
#include "Matching/MerchantText.h"

namespace mossbridge::bench {

namespace {

// Every draw comes from the engine's raw output (whose sequence the standard
// fixes), never from a library distribution, so all platforms agree.
class Draw {
public:
    explicit Draw(std::uint64_t seed) : engine_(seed) {}

    // Takes one engine value per call and gives 0 to bound - 1; bound must not be zero.
    std::uint64_t below(std::uint64_t bound) { return engine_() % bound; }
    // Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The
    // result is at least 0 and always below 1.
    double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }
    bool chance(double p) { return unit() < p; }
    std::string digits(int count) {
        std::string out;
        for (int i = 0; i < count; ++i) out.push_back(static_cast<char>('0' + below(10)));
        return out;
    }
    std::string code(int count) {
        static constexpr std::string_view kAlphabet = "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789";
        std::string out;
        for (int i = 0; i < count; ++i) out.push_back(kAlphabet[below(kAlphabet.size())]);
        return out;
    }
    // Returns a reference into the list, so the list must not be empty and must outlive the use of
    // the result.
    template <typename List>
    const auto& pick(const List& list) {
        return list[below(std::size(list))];
    }

private:
    std::mt19937_64 engine_;
};

// Hands out UUIDs with the tag in the first eight bytes and a counter in the last eight, both
// highest byte first. With tag 7 the first id is 00000000-0000-4007-8000-000000000001. The version
// and variant bits replace part of both halves, but the counter would have to reach 2^62 before
// ids repeat.
class IDs {
public:
    explicit IDs(std::uint64_t tag) : tag_(tag) {}
    UUID next() {
        UUID id;
        const std::uint64_t n = ++count_;
        for (int i = 0; i < 8; ++i) {
            id.bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(tag_ >> (56 - 8 * i));
            id.bytes[static_cast<std::size_t>(8 + i)] = static_cast<std::uint8_t>(n >> (56 - 8 * i));
        }
        id.bytes[6] = static_cast<std::uint8_t>((id.bytes[6] & 0x0F) | 0x40);  // version 4
        id.bytes[8] = static_cast<std::uint8_t>((id.bytes[8] & 0x3F) | 0x80);  // variant
        return id;
    }

private:
    std::uint64_t tag_;
    std::uint64_t count_ = 0;
};

// How a bank writes one merchant's purchases.
enum class Style {
    storeNumber,  // NAME #0425 CITY ST
    authorized,   // PURCHASE AUTHORIZED ON 03/05 NAME CITY ST S123456789012 CARD 1234
    posDebit,     // POS DEBIT NAME 04251 CITY ST
    square,       // SQ *NAME CITY ST
    toast,        // TST* NAME CITY ST
    subscription, // NAME.COM 866-555-0142 ST
    webOrder,     // NAME MKTP US*2K4AB91C3
    achDebit,     // ACH DEBIT NAME WEB ID: 1234567890
    checkCard,    // CHECKCARD 0305 NAME CITY ST 24431065064000123456789
};
// Must equal the number of Style values: makeMerchants casts a number drawn below it straight to
// Style, so a new style is not used until this grows.
constexpr int kStyleCount = 9;

struct SynthMerchant {
    std::string name;      // as the bank writes it, upper case
    std::string category;  // a default category's name
    Style style = Style::storeNumber;
    std::string city;
    // Never empty once makeMerchants is done; describe() and recurringText() rely on that.
    std::vector<std::string> stores;
    std::string reference;  // a fixed phone number or originator id
    // In cents. Zero means no price yet, and makeMerchants then draws one.
    Cents typical = 0;
    // False for the styles that come out of the checking account.
    bool onCard = true;
};

// Each entry ends in a two-letter state, which state() cuts off.
constexpr std::array kCities = {"OAKLAND CA",  "BERKELEY CA", "SAN JOSE CA", "PORTLAND OR",
                                "SEATTLE WA",  "AUSTIN TX",   "DENVER CO",   "BROOKLYN NY",
                                "FREMONT CA",  "SANTA CRUZ CA"};
constexpr std::array kFirstWords = {"MAPLE",     "BLUE HERON", "GOLDEN",   "SUNSET",   "HARBOR",  "RIVERSIDE",
                                    "OAK",       "CEDAR",      "PINE",     "WILLOW",   "SILVER",  "NORTH BEACH",
                                    "MISSION",   "ELM",        "COPPER",   "LANTERN",  "ORCHARD", "SUMMIT",
                                    "VALLEY",    "BAYVIEW",    "LAKESIDE", "IRONWOOD", "FOXGLOVE", "RED BARN",
                                    "HILLTOP",   "SEAGLASS",   "JUNIPER"};
// A kind of local business: the word added to its name, the default category it belongs in and a
// usual price in cents.
struct Trade {
    const char* word;
    const char* category;
    Cents typical;
};
constexpr std::array kTrades = {
    Trade{"DELI", "Dining", 1400},           Trade{"CAFE", "Dining", 650},
    Trade{"BAKERY", "Dining", 900},          Trade{"PIZZA", "Dining", 2800},
    Trade{"TAQUERIA", "Dining", 1600},       Trade{"NOODLE HOUSE", "Dining", 2200},
    Trade{"HARDWARE", "Shopping", 4200},     Trade{"BOOKS", "Shopping", 2500},
    Trade{"PHARMACY", "Health", 1800},       Trade{"MARKET", "Groceries", 6400},
    Trade{"FLORIST", "Gifts & Donations", 5500}, Trade{"CLEANERS", "Personal Care", 2400},
    Trade{"AUTO REPAIR", "Transportation", 38000}, Trade{"YOGA", "Health", 2000},
    Trade{"DENTAL", "Health", 15000},        Trade{"VET CLINIC", "Pets", 12000},
    Trade{"BREWING", "Dining", 3600},        Trade{"SUSHI", "Dining", 4800},
    Trade{"THAI KITCHEN", "Dining", 3100},   Trade{"BIKE SHOP", "Shopping", 8800},
};

// Pads to two digits, so 5 gives "05"; larger numbers keep their last two.
std::string twoDigits(std::uint64_t n) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "%02u", static_cast<unsigned>(n % 100));
    return buffer;
}

std::string titled(std::string_view upper) { return MerchantText::titleCase(upper); }

// The label a card issuer would give a category in its export.
std::string bankLabel(std::string_view category) {
    // The labels are coarser than the household's categories: Utilities and Subscriptions share
    // one, and those without a line here, such as Pets, come out as Shopping.
    if (category == "Dining") return "Food & Drink";
    if (category == "Groceries") return "Groceries";
    if (category == "Transportation") return "Gas";
    if (category == "Travel") return "Travel";
    if (category == "Health") return "Health & Wellness";
    if (category == "Entertainment") return "Entertainment";
    if (category == "Utilities" || category == "Subscriptions") return "Bills & Utilities";
    if (category == "Personal Care") return "Personal";
    return "Shopping";
}

// Returns the well-known merchants first and the local ones after them. makeSyntheticHousehold
// works out the same boundary on its own, so the order and the quarter must stay in step with it.
std::vector<SynthMerchant> makeMerchants(std::size_t count, Draw& draw) {
    std::vector<SynthMerchant> merchants;
    // A quarter are well-known merchants of the built-in list, the rest local
    // businesses nobody has heard of.
    const auto& directory = BuiltInKnowledge::merchants();
    const std::size_t known = std::min(count / 4, directory.size());
    for (std::size_t i = 0; i < known; ++i) {
        // Takes evenly spaced entries of the directory instead of its start: 3 out of 12 would be
        // entries 0, 4 and 8.
        const DirectoryEntry& entry = directory[(i * directory.size()) / std::max<std::size_t>(known, 1)];
        SynthMerchant m;
        // A phrase may end in blanks, which are trimmed so that the descriptions do not get double
        // spaces.
        m.name = entry.phrases.front();
        while (!m.name.empty() && m.name.back() == ' ') m.name.pop_back();
        m.category = entry.category;
        merchants.push_back(std::move(m));
    }
    std::unordered_set<std::string> used;
    for (std::size_t i = 0; merchants.size() < count; ++i) {
        const std::string first = kFirstWords[i % kFirstWords.size()];
        // Steps through the trades by 7 while the first words advance by 1, with a shift after
        // each full round of the 27 words. Index 0 gives MAPLE DELI, 1 gives BLUE HERON BOOKS and
        // 27 gives MAPLE FLORIST.
        const Trade& trade = kTrades[(i / kFirstWords.size() + i * 7) % kTrades.size()];
        std::string name = first + " " + trade.word;
        // The 27 words and 20 trades make 540 pairs. From index 540 on the index joins the name,
        // so the loop can always find new names and reach the count.
        if (i >= kFirstWords.size() * kTrades.size()) name += " " + std::to_string(i);
        // A repeated name is skipped without adding a merchant, so the loop may need more rounds
        // than merchants.
        if (!used.insert(name).second) continue;
        SynthMerchant m;
        m.name = std::move(name);
        m.category = trade.category;
        m.typical = trade.typical;
        merchants.push_back(std::move(m));
    }
    // Both groups get their style, city, stores and reference here, in list order. How many values
    // a merchant draws depends on its style and number of stores.
    for (SynthMerchant& m : merchants) {
        m.style = static_cast<Style>(draw.below(kStyleCount));
        m.city = draw.pick(kCities);
        const std::size_t storeCount = 1 + draw.below(3);
        for (std::size_t s = 0; s < storeCount; ++s) m.stores.push_back(draw.digits(4));
        m.reference = m.style == Style::subscription ? "866-" + draw.digits(3) + "-" + draw.digits(4)
                                                     : draw.digits(10);
        // Applies to the well-known merchants, which carry no trade price: 500 to 12,499 cents.
        if (m.typical == 0) m.typical = 500 + static_cast<Cents>(draw.below(12000));
        m.onCard = !(m.style == Style::posDebit || m.style == Style::achDebit || m.style == Style::checkCard);
    }
    return merchants;
}

// The last two characters of a city, so "OAKLAND CA" gives "CA".
std::string state(const std::string& city) { return city.substr(city.size() - 2); }

// One purchase's description; `month` and `day` date the wording that carries one.
std::string describe(const SynthMerchant& m, Draw& draw, int month, int day, const std::string& cardTail) {
    // Drawn for every style, also those that print no store, so each call takes at least one value
    // from the source.
    const std::string& store = m.stores[draw.below(m.stores.size())];
    // The month is not padded but the day is: 5 March reads 3/05. The checkCard style pads both
    // and writes 0305.
    const std::string date = std::to_string(month) + "/" + twoDigits(static_cast<std::uint64_t>(day));
    switch (m.style) {
    case Style::storeNumber:
        return m.name + " #" + store + " " + m.city;
    case Style::authorized:
        return "PURCHASE AUTHORIZED ON " + date + " " + m.name + " " + m.city + " S" + draw.digits(12) + " CARD " +
               cardTail;
    case Style::posDebit:
        // The extra 1 makes a five-digit number of the four-digit store: 0425 becomes 04251.
        return "POS DEBIT " + m.name + " " + store + "1 " + m.city;
    case Style::square:
        return "SQ *" + m.name + " " + m.city;
    case Style::toast:
        return "TST* " + m.name + " " + m.city;
    case Style::subscription:
        return m.name + ".COM " + m.reference + " " + state(m.city);
    case Style::webOrder:
        return m.name + " MKTP US*" + draw.code(9);
    case Style::achDebit:
        return "ACH DEBIT " + m.name + " WEB ID: " + m.reference;
    case Style::checkCard:
        return "CHECKCARD " + twoDigits(static_cast<std::uint64_t>(month)) +
               twoDigits(static_cast<std::uint64_t>(day)) + " " + m.name + " " + m.city + " " + draw.digits(23);
    }
    return m.name;
}

// The fixed start of a merchant's descriptions, when its style has one.
std::optional<std::string> fixedStart(const SynthMerchant& m) {
    // These prefixes must stay equal to what describe() writes, because startsWith rules are built
    // from them. The two styles without one put a date before the name, so their start changes
    // from purchase to purchase.
    switch (m.style) {
    case Style::storeNumber:
    case Style::webOrder:
        return m.name;
    case Style::posDebit:
        return "POS DEBIT " + m.name;
    case Style::square:
        return "SQ *" + m.name;
    case Style::toast:
        return "TST* " + m.name;
    case Style::subscription:
        return m.name + ".COM";
    case Style::achDebit:
        return "ACH DEBIT " + m.name;
    case Style::authorized:
    case Style::checkCard:
        return std::nullopt;
    }
    return std::nullopt;
}

// A description that recurs word for word, when the style writes one.
std::optional<std::string> recurringText(const SynthMerchant& m) {
    // Gives a text that describe() can repeat exactly, for use in exact rules. The styles that
    // fall to the default have no entry here.
    switch (m.style) {
    case Style::square:
        return "SQ *" + m.name + " " + m.city;
    case Style::toast:
        return "TST* " + m.name + " " + m.city;
    case Style::subscription:
        return m.name + ".COM " + m.reference + " " + state(m.city);
    case Style::achDebit:
        return "ACH DEBIT " + m.name + " WEB ID: " + m.reference;
    case Style::storeNumber:
        // Names the first store, so for a merchant with several the text recurs just for purchases
        // drawn at that one.
        return m.name + " #" + m.stores.front() + " " + m.city;
    default:
        return std::nullopt;
    }
}

std::string regexQuoted(std::string_view text) {
    std::string out;
    for (char c : text) {
        // Puts a backslash before each character that has a meaning in a regular expression, so
        // "A.B" becomes "A\.B" and matches literally.
        if (std::string_view("\\^$.|?*+()[]{}").find(c) != std::string_view::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string lowered(std::string text) {
    for (char& c : text) {
        // Changes ASCII letters only and leaves other bytes alone, whatever the locale.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return text;
}

}  // namespace

std::size_t SyntheticHousehold::distinctDescriptions() const {
    std::unordered_set<std::string> seen;
    for (const auto& t : transactions) seen.insert(t.rawDescription);
    return seen.size();
}

// Copies everything, so the household stays usable afterwards; filedHousehold still walks its
// transactions after taking the ledger.
Ledger SyntheticHousehold::ledger() const {
    Ledger ledger;
    ledger.people.assign(people);
    ledger.accounts.assign(accounts);
    ledger.categories.assign(categories);
    for (const Merchant& merchant : merchants) ledger.merchants.put(merchant);
    ledger.rules.assign(rules);
    for (const LedgerTransaction& transaction : transactions) ledger.transactions.put(transaction);
    for (const AIFiling& filing : aiFilings) ledger.aiFilings.put(filing);
    ledger.settings.set(settings);
    return ledger;
}

SyntheticHousehold makeSyntheticHousehold(const SyntheticHouseholdShape& shape) {
    // The seed drives both the random draws and the tag inside the ids, so the two sources repeat
    // together.
    Draw draw(shape.seed);
    IDs ids(shape.seed);
    SyntheticHousehold household;

    household.categories = LedgerCategory::defaults([&ids] { return ids.next(); });
    // Finds a default category by name. A name that is not among the defaults gives nullopt, and
    // the record using it is then left without a category.
    const auto category = [&household](std::string_view name) -> std::optional<UUID> {
        for (const auto& c : household.categories) {
            if (c.name == name) return c.id;
        }
        return std::nullopt;
    };

    // Two people, who pay each other through Zelle.
    Person robin{ids.next(), "Robin", {"Robin Hale", "R Hale"}, std::nullopt};
    Person sam{ids.next(), "Sam", {"Sam Ortiz"}, std::nullopt};
    household.people = {robin, sam};

    const auto account = [&ids](std::string name, AccountType type, std::string last4) {
        return Account(ids.next(), std::move(name), std::nullopt, type, "USD", std::move(last4), std::nullopt, false,
                       false, false, std::nullopt, std::nullopt, false, {});
    };
    // The last four digits matter later: the transfer texts name 4410 and 7702, and card purchases
    // print those of their account. The order fixes the indexes used just below.
    household.accounts = {account("Joint checking", AccountType::checking, "4410"),
                          account("Savings", AccountType::savings, "7702"),
                          account("Robin's card", AccountType::creditCard, "1234"),
                          account("Sam's card", AccountType::creditCard, "9876")};
    // These references point into household.accounts, so that vector must not grow or be replaced
    // while they are in use.
    const Account& checking = household.accounts[0];
    const Account& savings = household.accounts[1];
    const Account& robinCard = household.accounts[2];
    const Account& samCard = household.accounts[3];

    std::vector<SynthMerchant> merchants = makeMerchants(shape.merchants, draw);
    // The index of the first local merchant, by the same formula makeMerchants uses for its
    // well-known part.
    const std::size_t firstLocal = std::min(shape.merchants / 4, BuiltInKnowledge::merchants().size());

    // User rules over the first local merchants, every text test in turn.
    for (std::size_t i = 0; i < shape.userRules && firstLocal + i < merchants.size(); ++i) {
        const SynthMerchant& m = merchants[firstLocal + i];
        Rule rule;
        rule.id = ids.next();
        rule.name = titled(m.name);
        // One day apart, so no two rules share a creation time and their order is clear.
        rule.createdAt = Date{7.0e8 + static_cast<double>(i) * 86400.0};
        // Relies on the four TextMatch values being numbered 0 to 3.
        rule.match = static_cast<TextMatch>(i % 4);
        switch (rule.match) {
        case TextMatch::contains:
            rule.pattern = i % 8 == 0 ? lowered(m.name) : m.name;
            break;
        case TextMatch::startsWith:
            // Merchants whose descriptions start with a changing date have no fixed start, so
            // their rule becomes a contains rule on the name.
            if (const auto start = fixedStart(m)) {
                rule.pattern = *start;
            } else {
                rule.match = TextMatch::contains;
                rule.pattern = m.name;
            }
            break;
        case TextMatch::exact:
            // The same fallback for styles whose text differs with each purchase and could never
            // be matched exactly.
            if (const auto text = recurringText(m)) {
                rule.pattern = *text;
            } else {
                rule.match = TextMatch::contains;
                rule.pattern = m.name;
            }
            break;
        case TextMatch::regex:
            // For MAPLE DELI in OAKLAND CA this gives \bmaple deli\b.*(CA|US\*|ID:). The last two
            // choices cover web orders and ACH debits, whose texts carry no state.
            rule.pattern = "\\b" + lowered(regexQuoted(m.name)) + "\\b.*(" + state(m.city) + "|US\\*|ID:)";
            break;
        }
        // The conditions use different steps, so they fall on different rules and at times
        // together: rule 4 is for money out, rule 6 for the cards, and rule 34 has both limits.
        // The maximum is in cents.
        if (i % 5 == 4) rule.direction = AmountDirection::moneyOut;
        if (i % 7 == 6) rule.accountIDs = {robinCard.id, samCard.id};
        if (i % 9 == 8) rule.maximumAmount = 50'000;
        rule.merchantName = titled(m.name);
        // Rule 9 files as a transfer with no category. Of the others, rules 5 and 11 set neither
        // kind nor category and just name the merchant. Where both tests meet, as for rule 29, the
        // transfer wins.
        if (i % 10 == 9) {
            rule.kind = TransactionKind::transfer;
        } else if (i % 6 != 5) {
            rule.kind = TransactionKind::expense;
            rule.categoryID = category(m.category);
        }
        household.rules.push_back(std::move(rule));
    }

    // Learned merchants: the next local merchants, keyed by the reading of one
    // of their descriptions (and, for some, a second branch's).
    const std::size_t firstLearned = firstLocal + shape.userRules;
    for (std::size_t i = 0; i < shape.learnedMerchants && firstLearned + i < merchants.size(); ++i) {
        const SynthMerchant& m = merchants[firstLearned + i];
        Merchant learned;
        learned.id = ids.next();
        learned.name = titled(m.name);
        // The key comes from the same text reader the descriptions are meant for, applied to a
        // sample description with a fixed date and card number.
        learned.keys.push_back(MerchantText(describe(m, draw, 3, 5, "1234")).key);
        if (i % 5 == 0) learned.keys.push_back(MerchantText(m.name + " " + kCities[i % kCities.size()]).key);
        // With the next line this mixes what is known: entry 0 has category and kind, entries 1
        // and 2 a category alone, entry 3 neither.
        if (i % 4 != 3) learned.categoryID = category(m.category);
        if (i % 4 == 0) learned.kind = TransactionKind::expense;
        household.merchants.push_back(std::move(learned));
    }

    // The model's filings for the next ones, and a few the user rejected.
    const std::size_t firstFiled = firstLearned + shape.learnedMerchants;
    for (std::size_t i = 0; i < shape.modelFilings + shape.modelFilings / 8 && firstFiled + i < merchants.size();
         ++i) {
        const SynthMerchant& m = merchants[firstFiled + i];
        AIFiling filing;
        filing.key = MerchantText(describe(m, draw, 3, 5, "1234")).key;
        filing.merchantName = titled(m.name);
        filing.categoryID = category(m.category);
        filing.kind = TransactionKind::expense;
        filing.reason = "A local " + lowered(m.category) + " business";
        filing.date = Date{7.5e8};
        // An eighth more filings are made than asked for, and those extra ones at the end are the
        // rejected ones: with 80 asked for, 90 are made and the last 10 rejected.
        filing.rejected = i >= shape.modelFilings;
        household.aiFilings.push_back(std::move(filing));
    }

    // Popularity falls off with rank, so a few merchants (the daily coffee,
    // the weekly groceries) make most of the purchases.
    std::vector<double> cumulative;
    double total = 0;
    for (std::size_t i = 0; i < merchants.size(); ++i) {
        // Weights fall from 1.0 at rank 0 to about 0.54 at rank 1 and 0.016 at rank 96, then start
        // again, so merchant 97 is as popular as merchant 0. The running sums serve as the table
        // the purchases are drawn from.
        total += 1.0 / std::pow(static_cast<double>(i % 97) + 1.0, 0.9);
        cumulative.push_back(total);
    }

    const std::int64_t firstDay = LocalDate::make(2016, 1, 1)->dayNumber();
    // The days from 1 January 2016 to 31 December 2025, three leap days included.
    const std::int64_t dayCount = 3653;
    std::uint64_t line = 0;
    // Appends one transaction. The line counter is shared by all accounts and makes the
    // "synthetic:" text unique. It follows the order of creation, so after the sort by date the
    // line numbers no longer rise steadily.
    const auto add = [&](const Account& on, std::int64_t dayNumber, Cents amount, std::string raw,
                         std::optional<std::string> bankMerchant = std::nullopt,
                         std::optional<std::string> bankCategory = std::nullopt) {
        const LocalDate date = LocalDate::fromDayNumber(dayNumber);
        ++line;
        household.transactions.emplace_back(ids.next(), on.id, std::nullopt, static_cast<std::int64_t>(line), date,
                                            std::nullopt, amount, "USD", std::move(raw), std::move(bankMerchant),
                                            std::move(bankCategory), std::nullopt, TransactionStatus::posted,
                                            "synthetic:" + std::to_string(line), 1);
    };

    // The household's own money movements, month by month.
    for (std::int64_t d = firstDay; d < firstDay + dayCount && household.transactions.size() < shape.transactions;
         ++d) {
        // The size is tested once per day, and a day can add several transactions, so the count
        // may pass the limit slightly; the resize at the end trims that.
        const LocalDate date = LocalDate::fromDayNumber(d);
        const std::string mmdd = std::to_string(date.month) + "/" + twoDigits(static_cast<std::uint64_t>(date.day));
        if (date.day == 1 || date.day == 15) {
            add(checking, d, 285'000, "ACME ROBOTICS PAYROLL PPD ID: 9876543210");
        }
        if (date.day == 3) {
            // Both sides of the transfer are recorded with opposite amounts, each naming the other
            // account's last digits but carrying its own reference.
            add(checking, d, -180'000, "ONLINE TRANSFER TO SAV XXXXXX7702 REF #IB0" + draw.digits(7));
            add(savings, d, 180'000, "ONLINE TRANSFER FROM CHK XXXXXX4410 REF #IB0" + draw.digits(7));
            add(savings, d, 1'200 + static_cast<Cents>(draw.below(800)), "INTEREST PAYMENT");
        }
        if (date.day == 20) {
            // Drawn once and used on both sides, so the payment leaving checking equals the one
            // reaching the card: 800.00 to 2,299.99.
            const Cents paid = 80'000 + static_cast<Cents>(draw.below(150'000));
            add(checking, d, -paid, "CHASE CREDIT CRD AUTOPAY PPD ID: 4760039224");
            add(robinCard, d, paid, "AUTOMATIC PAYMENT - THANK YOU");
        }
        if (date.day == 10) {
            add(checking, d, -20'000, "ZELLE TO SAM ORTIZ ON " + mmdd + " REF # PP0" + draw.digits(8));
            add(checking, d, 15'000, "ZELLE FROM ROBIN HALE ON " + mmdd + " REF # PP0" + draw.digits(8));
        }
        // The chance is drawn on the 28th alone, because the day is tested first.
        if (date.day == 28 && draw.chance(0.1)) add(robinCard, d, -3'900, "LATE FEE");
    }

    // Purchases, spread evenly over the ten years.
    const std::size_t purchases = shape.transactions > household.transactions.size()
                                      ? shape.transactions - household.transactions.size()
                                      : 0;
    for (std::size_t n = 0; n < purchases; ++n) {
        // Purchases are spread by position, not by chance: with 7,306 of them, numbers 0 and 1
        // fall on day 0 and number 7,305 on day 3652.
        const std::int64_t d = firstDay + static_cast<std::int64_t>((n * static_cast<std::size_t>(dayCount)) /
                                                                    std::max<std::size_t>(purchases, 1));
        const LocalDate date = LocalDate::fromDayNumber(d);
        const double u = draw.unit() * total;
        // Finds the first running sum that is not below u, so a merchant is hit in proportion to
        // its weight. With sums 1.0, 1.54 and 1.91, a u of 1.2 picks the second merchant. The
        // minimum on the next line keeps the index inside the list even if the search ends past
        // it.
        const auto at = std::lower_bound(cumulative.begin(), cumulative.end(), u);
        const auto& m = merchants[std::min<std::size_t>(static_cast<std::size_t>(at - cumulative.begin()),
                                                        merchants.size() - 1)];
        // Must stay a reference: the test for Sam's card below compares addresses, and a copy
        // would never be equal.
        const Account& on = !m.onCard ? checking : (draw.chance(0.5) ? robinCard : samCard);
        // Varies the price between 0.7 and 1.3 times the usual one; 1,400 cents becomes 980 to
        // 1,819.
        const double spread = 0.7 + 0.6 * draw.unit();
        Cents amount = -static_cast<Cents>(static_cast<double>(m.typical) * spread);
        if (draw.chance(0.03)) amount = -amount;  // a refund
        std::string raw = describe(m, draw, date.month, date.day, *on.last4);
        // Sam's card issuer also exports its own merchant name and category.
        if (&on == &samCard) {
            add(on, d, amount, std::move(raw), titled(m.name), bankLabel(m.category));
        } else {
            add(on, d, amount, std::move(raw));
        }
    }
    // Stable, so transactions of one day keep the order in which they were made: the household's
    // own movements before the purchases.
    std::stable_sort(household.transactions.begin(), household.transactions.end(),
                     [](const LedgerTransaction& a, const LedgerTransaction& b) { return a.date < b.date; });
    // Runs after the sort, so what is cut off is the newest.
    if (household.transactions.size() > shape.transactions) household.transactions.resize(shape.transactions);
    return household;
}

// Turns a household made with its own seed into a single import of parsed rows. All rows go to the
// given account, whichever synthetic account they were made for.
std::vector<ImportCommitItem> importOfNewRows(std::size_t rows, const UUID& account) {
    SyntheticHouseholdShape shape;
    shape.transactions = rows;
    shape.seed = 7;
    const SyntheticHousehold fresh = makeSyntheticHousehold(shape);
    ImportCommitItem item;
    item.analysis.fileName = "statement.csv";
    item.analysis.profile = ImportProfile{};
    item.analysis.profile->id = "bench-bank";
    item.plan.accountID = account;
    // Counts anew from 2 in date order and does not reuse the transactions' own line numbers.
    std::int64_t line = 2;
    for (const LedgerTransaction& t : fresh.transactions) {
        ParsedRow row;
        row.line = line++;
        row.date = t.date;
        row.amount = t.amount;
        row.description = t.rawDescription;
        row.bankMerchant = t.bankMerchant;
        row.bankCategory = t.bankCategory;
        // The raw text carries the amount in whole cents.
        row.rawText = t.date.iso() + "," + std::to_string(t.amount) + "," + t.rawDescription;
        item.analysis.rows.push_back(row);
    }
    // Built once the analysis holds all its rows, because the plan is made from them.
    item.plan.rows = PlannedRows(item.analysis.rows, {});
    return {item};
}

}  // namespace mossbridge::bench
