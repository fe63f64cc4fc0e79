// Seeded random sequences of changes, each refused by the disk or saved, made through the screens' controls over a
// small household in a real data file. After every outcome the failures the error bar names are exactly those that a
// model of this test's own says still lose something, and quitting asks about that many.
//
// The model holds what the changes set, field by field (an account's "complete through" date, a payment service,
// a row's filing, the merchant that holds a row's bank text, …), and each change is what it does to those fields:
// most set a value, "complete through" keeps the later of two dates, the savings goal takes the report currency of
// the moment. A failed change is named with the fields it would change; a field is crossed off once a later save
// left no trace of the failed change in it (had the failed change been saved first, the field would read the same
// now) or once it holds what the failed change would set. The failure goes when no field is left, or when the user
// dismisses the bar; later refused changes that would leave no trace of an earlier one in any of the fields left of
// it take its place (at once, or once its other fields were crossed off). Changes that only add records (a layout read from a file) and undo are known by the change itself:
// only the same change saved takes their failure away.

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <QDebug>
#include <QTest>

#include "AppTestSupport.h"
#include "ChangeControls.h"
#include "FaultyVFS.h"
#include "Ledger/Ledger.h"
#include "Matching/MerchantText.h"
#include "Records/PaymentServiceModel.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "TransactionsTestLedger.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::ChangeControls;
using mossbridge::testing::fixedID;
using Acknowledgement = DataNote::Acknowledgement;

namespace {

// --- The household -------------------------------------------------------------------------------------------

constexpr int kAccounts = 3;
constexpr int kRows = 4;
constexpr std::uint64_t kFirstAccount = 10, kFirstRow = 100, kFirstMerchant = 200;
const char* const kAccountCurrencies[kAccounts] = {"USD", "EUR", "GBP"};
const char* const kRowTexts[kRows] = {"ALDER CAFE", "BIRCH BOOKSELLERS", "CEDAR GARDEN SUPPLY", "DUNMORE FUEL STOP"};
const char* const kRowMerchants[kRows] = {"Alder Cafe", "Birch Books", "Cedar Garden", "Dunmore Fuel"};
// The names typed in the detail's merchant field, and the categories the changes choose (the third files the rows
// at first, as a rule did).
const char* const kTypedNames[] = {"Corner Bakery", "Harbor Books"};
const char* const kCategories[] = {"Dining", "Groceries", "Shopping"};
const char* const kNoteKeys[] = {"large-expense:2026-02", "missing-month:2026-01"};
const char* const kZones[] = {"America/Los_Angeles", "Europe/Berlin", "Asia/Tokyo"};
const LocalDate kNoteDates[] = {LocalDate{2026, 2, 10}, LocalDate{2026, 2, 28}, LocalDate{2026, 3, 10},
                                LocalDate{2026, 3, 20}};
// The layout files (name and date column: two share a name) and the layouts of the Import screen (by id).
struct LayoutFileContent {
    const char* name;
    const char* dateColumn;
};
const LayoutFileContent kLayoutFiles[] = {{"Union CU", "Posted"}, {"Union CU", "Date"}, {"Harbor Bank", "Posted"}};
const char* const kScreenLayoutIDs[] = {"custom-alpha", "custom-beta"};
const char* const kScreenLayoutColumns[] = {"When", "Day"};

Ledger household() {
    Ledger ledger = Ledger::starter();
    for (int i = 0; i < kAccounts; ++i) {
        ledger.accounts.push_back(Account(fixedID(kFirstAccount + std::uint64_t(i)),
                                          std::string("Account ") + char('A' + i), std::nullopt,
                                          i == 1 ? AccountType::creditCard : AccountType::checking,
                                          kAccountCurrencies[i], std::nullopt, std::nullopt, false, false, false,
                                          std::nullopt, std::nullopt, false, {}, {}));
    }
    const UUID automatic = ledger.categoryNamed(kCategories[2])->id;
    for (int i = 0; i < kRows; ++i) {
        Merchant merchant;
        merchant.id = fixedID(kFirstMerchant + std::uint64_t(i));
        merchant.name = kRowMerchants[i];
        merchant.nameLocked = true;
        ledger.merchants.put(merchant);
        LedgerTransaction row = mossbridge::testing::TestHousehold::transaction(
            kFirstRow + std::uint64_t(i), kFirstAccount, LocalDate{2026, 2, 3 + i}, -1111 * (i + 1), kRowTexts[i]);
        row.kind = TransactionKind::expense;
        row.categoryID = automatic;
        row.merchantID = merchant.id;
        row.method = MatchMethod::builtInRule;
        row.review = ReviewState::automatic;
        ledger.transactions.put(row);
    }
    ledger.settings.update([](LedgerSettings& settings) {
        settings.timeZoneID = kZones[0];
        settings.reportCurrency = "USD";
        settings.paymentServices = {PaymentService::zelle};
    });
    return ledger;
}

// --- The model -----------------------------------------------------------------------------------------------

// Field name → value; "" is "not set".
using State = std::map<std::string, std::string>;
// What a change does to one field: the new value, from the state before the change and the field's value so far.
using FieldChange = std::function<std::string(const State& before, const std::string& current)>;

FieldChange setTo(std::string value) {
    return [value](const State&, const std::string&) { return value; };
}
// The later of the dates, as "complete through" keeps it.
FieldChange laterOf(std::string date) {
    return [date](const State&, const std::string& current) { return current.empty() || current < date ? date : current; };
}
FieldChange copyOf(std::string field) {
    return [field](const State& before, const std::string&) {
        const auto found = before.find(field);
        return found == before.end() ? std::string() : found->second;
    };
}

std::string accountField(const char* what, int account) { return std::string(what) + ":" + std::to_string(account); }
std::string rowField(const char* what, int row) { return std::string(what) + ":" + std::to_string(row); }

struct ModelChange {
    std::string text;  // the step as it is printed
    std::vector<std::pair<std::string, FieldChange>> fields;
    // Known by the change itself (a layout read from a file, an undo): only the same change saved takes its failure
    // away. Its fields change the state but name nothing.
    std::string ownKey;
    // Writes an undo step, so it is written whatever it changes.
    bool filing = false;
    bool undo = false;
    std::function<void()> make;
};

State applied(const ModelChange& change, const State& state) {
    State after = state;
    for (const auto& [field, how] : change.fields) after[field] = how(state, after[field]);
    std::erase_if(after, [](const auto& entry) { return entry.second.empty(); });
    return after;
}

std::string valueIn(const State& state, const std::string& field) {
    const auto found = state.find(field);
    return found == state.end() ? std::string() : found->second;
}

struct Failure {
    ModelChange change;
    std::set<std::string> left;  // the fields still lost
    QString sentence;
    // Of a change known by itself: the same change was saved.
    bool savedSince = false;

    bool lost() const { return change.ownKey.empty() ? !left.empty() : !savedSince; }
};

// The fields of `failure` that `state` holds as the failed change would set them are crossed off.
void crossOffWhatIsThere(Failure& failure, const State& state) {
    if (!failure.change.ownKey.empty()) return;
    const State would = applied(failure.change, state);
    std::erase_if(failure.left, [&](const std::string& field) { return valueIn(would, field) == valueIn(state, field); });
}

// What the ledger holds, read as the model's fields.
State observe(const Ledger& ledger, const std::vector<UUID>& categories) {
    State state;
    const auto categoryText = [&categories](const std::optional<UUID>& id) -> std::string {
        if (!id) return "none";
        const auto found = std::find(categories.begin(), categories.end(), *id);
        return found == categories.end() ? "other" : std::to_string(found - categories.begin());
    };
    const LedgerSettings& settings = *ledger.settings;
    state["zone"] = settings.timeZoneID;
    state["currency"] = settings.reportCurrency;
    state["goal"] = settings.monthlySavingsGoal ? std::to_string(*settings.monthlySavingsGoal) : "";
    state["goalCurrency"] = settings.monthlySavingsGoalCurrency.value_or("");
    for (PaymentService service : {PaymentService::zelle, PaymentService::venmo, PaymentService::cashApp,
                                   PaymentService::paypal, PaymentService::appleCash}) {
        const auto& chosen = settings.paymentServices;
        state["service:" + std::string(name(service))] =
            std::find(chosen.begin(), chosen.end(), service) != chosen.end() ? "1" : "";
    }
    for (const std::string& key : settings.dismissedNotes) state["hidden:" + key] = "1";
    for (int i = 0; i < kAccounts; ++i) {
        const Account* account = ledger.account(fixedID(kFirstAccount + std::uint64_t(i)));
        state[accountField("upToDate", i)] = account->upToDateThrough ? account->upToDateThrough->iso() : "";
        state[accountField("history", i)] = account->historyStartsOn ? account->historyStartsOn->iso() : "";
        state[accountField("rarely", i)] = account->rarelyUsed ? "1" : "";
    }
    for (std::size_t i = 0; i < 2; ++i) {
        for (const Budget& budget : ledger.budgets) {
            if (budget.categoryID == categories[i]) state["budget:" + std::to_string(i)] = std::to_string(budget.monthlyAmount);
        }
    }
    for (const ImportProfile& profile : ledger.profiles) {
        bool screen = false;
        for (const char* id : kScreenLayoutIDs) {
            if (profile.id == id) {
                state["layout:" + profile.id] = profile.dateColumn;
                screen = true;
            }
        }
        if (screen) continue;
        for (std::size_t f = 0; f < std::size(kLayoutFiles); ++f) {
            if (profile.name == kLayoutFiles[f].name && profile.dateColumn == kLayoutFiles[f].dateColumn) {
                std::string& count = state["layoutFile:" + std::to_string(f)];
                count = std::to_string((count.empty() ? 0 : std::stoi(count)) + 1);
            }
        }
    }
    const auto merchantFiling = [&](const Merchant& merchant) -> std::string {
        if (merchant.kind == TransactionKind::transfer) return "transfer";
        if (merchant.categoryID) return "expense:" + categoryText(merchant.categoryID);
        return "";
    };
    for (const Merchant& merchant : ledger.merchants) {
        state["merchantFiling:" + merchant.name] = merchantFiling(merchant);
        bool typed = false;
        for (const char* typedName : kTypedNames) typed = typed || merchant.name == typedName;
        if (typed) state["merchantExists:" + merchant.name] = "1";
    }
    for (int i = 0; i < kRows; ++i) {
        const LedgerTransaction* row = ledger.transaction(fixedID(kFirstRow + std::uint64_t(i)));
        state[rowField("filing", i)] =
            row->kind == TransactionKind::transfer ? "transfer" : "expense:" + categoryText(row->categoryID);
        state[rowField("byHand", i)] =
            row->method == MatchMethod::manual && row->review == ReviewState::confirmed ? "1" : "";
        const Merchant* merchant = row->merchantID ? ledger.merchants.find(*row->merchantID) : nullptr;
        state[rowField("merchant", i)] = merchant ? merchant->name : "";
        const std::string key = MerchantText::read(row->rawDescription).key;
        std::string holder;
        for (const Merchant& candidate : ledger.merchants) {
            if (std::find(candidate.keys.begin(), candidate.keys.end(), key) != candidate.keys.end()) holder = candidate.name;
        }
        state[rowField("keyHolder", i)] = holder;
    }
    // Fields never set read as "": drop them, so that the model need not know every record.
    std::erase_if(state, [](const auto& entry) { return entry.second.empty(); });
    return state;
}

std::string listed(const State& state) {
    std::ostringstream out;
    for (const auto& [field, value] : state) out << "  " << field << " = " << value << "\n";
    return out.str();
}

// --- One sequence --------------------------------------------------------------------------------------------

class Sequence {
public:
    // `disk` was installed before the runtime opened its data file.
    Sequence(unsigned seed, const AppFixture& fixture, mossbridge::testing::FaultyVFS& disk, LedgerRuntime& runtime)
        : random_(seed), seed_(seed), runtime_(runtime), disk_(disk), controls_(runtime) {
        for (const char* name : kCategories) categories_.push_back(runtime.ledger().categoryNamed(name)->id);
        for (int i = 0; i < kRows; ++i) rows_.push_back(fixedID(kFirstRow + std::uint64_t(i)));
        for (std::size_t f = 0; f < std::size(kLayoutFiles); ++f) {
            const QString path = fixture.folder() + QStringLiteral("/layout-%1.json").arg(f);
            mossbridge::testing::writeLayoutFile(
                path, mossbridge::testing::layoutNamed(kLayoutFiles[f].name, kLayoutFiles[f].dateColumn));
            layoutFiles_.push_back(path);
        }
        QObject::connect(&runtime, &LedgerRuntime::writeFailed, &context_,
                         [this](const QString& sentence) { sentences_.push_back(sentence); });
        state_ = observe(runtime.ledger(), categories_);
    }

    // Makes `steps` changes, checking the bar after each; false (with the reason in `problem`) at the first that
    // disagrees with the model.
    bool run(int steps, std::string& problem) {
        for (int step = 0; step < steps; ++step) {
            if (!takeStep(problem)) return false;
        }
        return true;
    }

    std::string log() const {
        std::ostringstream out;
        out << "seed " << seed_ << ":\n";
        for (const std::string& line : log_) out << "  " << line << "\n";
        return out.str();
    }

private:
    template <typename T>
    const T& pick(const std::vector<T>& items) {
        return items[std::uniform_int_distribution<std::size_t>(0, items.size() - 1)(random_)];
    }
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    bool chance(double p) { return std::bernoulli_distribution(p)(random_); }

    std::vector<int> someRows() {
        std::vector<int> chosen;
        while (chosen.empty()) {
            for (int i = 0; i < kRows; ++i) {
                if (chance(0.4)) chosen.push_back(i);
            }
        }
        return chosen;
    }
    std::vector<UUID> idsOf(const std::vector<int>& rows) const {
        std::vector<UUID> ids;
        for (int row : rows) ids.push_back(rows_[std::size_t(row)]);
        return ids;
    }
    static std::string rowsText(const std::vector<int>& rows) {
        std::string text;
        for (int row : rows) text += (text.empty() ? "" : ",") + std::to_string(row + 1);
        return "rows " + text;
    }

    Acknowledgement answer(std::string& text, std::vector<std::pair<std::string, FieldChange>>& fields) {
        const int account = below(kAccounts);
        const UUID id = fixedID(kFirstAccount + std::uint64_t(account));
        const LocalDate date = kNoteDates[below(int(std::size(kNoteDates)))];
        switch (below(4)) {
            case 0:
                text += " complete-through " + std::to_string(account) + " " + date.iso();
                fields.emplace_back(accountField("upToDate", account), laterOf(date.iso()));
                return Acknowledgement::upToDate(id, date);
            case 1:
                text += " history-start " + std::to_string(account) + " " + date.iso();
                fields.emplace_back(accountField("history", account), setTo(date.iso()));
                return Acknowledgement::historyStart(id, date);
            case 2:
                text += " rarely-used " + std::to_string(account);
                fields.emplace_back(accountField("rarely", account), setTo("1"));
                return Acknowledgement::rarelyUsed(id);
            default: {
                const std::string key = kNoteKeys[below(int(std::size(kNoteKeys)))];
                text += " hide " + key;
                fields.emplace_back("hidden:" + key, setTo("1"));
                return Acknowledgement::dismiss(key);
            }
        }
    }

    // A filing of `rows` as the ledger's filing sets it: the kind and category, by hand; the merchant named; and,
    // remembered, the merchant that holds the rows' bank text, with its filing.
    ModelChange filing(std::vector<int> rows, std::string filed, std::optional<std::string> merchant, bool remember) {
        ModelChange change;
        change.filing = true;
        for (int row : rows) {
            change.fields.emplace_back(rowField("filing", row), setTo(filed));
            change.fields.emplace_back(rowField("byHand", row), setTo("1"));
            if (merchant) change.fields.emplace_back(rowField("merchant", row), setTo(*merchant));
            if (merchant && remember) change.fields.emplace_back(rowField("keyHolder", row), setTo(*merchant));
        }
        if (merchant) {
            for (const char* typed : kTypedNames) {
                if (*merchant == typed) change.fields.emplace_back("merchantExists:" + *merchant, setTo("1"));
            }
            if (remember) change.fields.emplace_back("merchantFiling:" + *merchant, setTo(filed));
        }
        return change;
    }

    // The next change, as the model sees it; none when its control asks for nothing now.
    std::optional<ModelChange> nextChange() {
        ModelChange change;
        switch (below(17)) {
            case 0: case 1: {  // an answer on a report's notes, or "Mark All as Fine" over several
                const int count = chance(0.3) ? 2 + below(2) : 1;
                change.text = count > 1 ? "Mark All:" : "note:";
                std::vector<Acknowledgement> answers;
                for (int i = 0; i < count; ++i) answers.push_back(answer(change.text, change.fields));
                change.make = [this, answers] { controls_.answerNotes(answers); };
                return change;
            }
            case 2: {  // Settings' "Show All Notes Again", when it has something to show
                bool shown = false;
                for (const auto& [field, value] : state_) {
                    if (field.rfind("upToDate:", 0) == 0 || field.rfind("history:", 0) == 0 ||
                        field.rfind("rarely:", 0) == 0 || field.rfind("hidden:", 0) == 0) {
                        shown = true;
                    }
                }
                if (!shown) return std::nullopt;
                change.text = "Show All Notes Again";
                for (int i = 0; i < kAccounts; ++i) {
                    for (const char* what : {"upToDate", "history", "rarely"})
                        change.fields.emplace_back(accountField(what, i), setTo(""));
                }
                for (const char* key : kNoteKeys) change.fields.emplace_back("hidden:" + std::string(key), setTo(""));
                change.make = [this] { QVERIFY(controls_.showAllNotesAgain()); };
                return change;
            }
            case 3: {  // the account freshness panel's answers
                const int account = below(kAccounts);
                const UUID id = fixedID(kFirstAccount + std::uint64_t(account));
                if (chance(0.6)) {
                    const std::string today = runtime_.today().iso();
                    change.text = "freshness: current through today " + std::to_string(account) + " " + today;
                    change.fields.emplace_back(accountField("upToDate", account), laterOf(today));
                    change.make = [this, id] { controls_.confirmCurrent(id); };
                } else {
                    change.text = "freshness: used only occasionally " + std::to_string(account);
                    change.fields.emplace_back(accountField("rarely", account), setTo("1"));
                    change.make = [this, id] { controls_.confirmRarelyUsed(id); };
                }
                return change;
            }
            case 4: {  // the payment services, one by one or all at once
                const int item = below(7);
                if (item >= 5) {
                    const bool all = item == 5;
                    change.text = all ? "services: Select All" : "services: Clear All";
                    for (PaymentService service : {PaymentService::zelle, PaymentService::venmo, PaymentService::cashApp,
                                                   PaymentService::paypal, PaymentService::appleCash}) {
                        change.fields.emplace_back("service:" + std::string(name(service)), setTo(all ? "1" : ""));
                    }
                    const QString text = all ? QStringLiteral("Select All") : QStringLiteral("Clear All");
                    change.make = [this, text] { controls_.paymentService(text); };
                    return change;
                }
                const PaymentService service = std::array{PaymentService::zelle, PaymentService::venmo,
                                                          PaymentService::cashApp, PaymentService::paypal,
                                                          PaymentService::appleCash}[std::size_t(item)];
                const QString text = QString::fromUtf8(name(service).data(), qsizetype(name(service).size()));
                // The item turns the service on when the menu shows it off, and off when it shows it on.
                const bool on = !controls_.serviceChecked(text);
                change.text = "services: " + text.toStdString() + (on ? " on" : " off");
                change.fields.emplace_back("service:" + std::string(name(service)), setTo(on ? "1" : ""));
                change.make = [this, text] { controls_.paymentService(text); };
                return change;
            }
            case 5: {  // a budget
                const int category = below(2);
                const int amount = below(3);
                const QString typed = amount == 0 ? QString() : amount == 1 ? QStringLiteral("100") : QStringLiteral("250");
                change.text = "budget " + std::to_string(category) + " '" + typed.toStdString() + "'";
                change.fields.emplace_back("budget:" + std::to_string(category),
                                           setTo(amount == 0 ? "" : amount == 1 ? "10000" : "25000"));
                const UUID id = categories_[std::size_t(category)];
                change.make = [this, id, typed] { controls_.budget(id, typed); };
                return change;
            }
            case 6: {  // the savings goal, kept in the report currency of the moment
                const int amount = below(3);
                const QString typed = amount == 0 ? QString() : amount == 1 ? QStringLiteral("500") : QStringLiteral("750");
                change.text = "savings goal '" + typed.toStdString() + "'";
                change.fields.emplace_back("goal", setTo(amount == 0 ? "" : amount == 1 ? "50000" : "75000"));
                change.fields.emplace_back("goalCurrency", copyOf("currency"));
                change.make = [this, typed] { controls_.savingsGoal(typed); };
                return change;
            }
            case 7: {  // the time zone
                const QString zone = QString::fromUtf8(kZones[below(int(std::size(kZones)))]);
                change.text = "time zone " + zone.toStdString();
                change.fields.emplace_back("zone", setTo(zone.toStdString()));
                change.make = [this, zone] { controls_.timeZone(zone); };
                return change;
            }
            case 8: {  // the report currency (the picker asks nothing for the one it shows)
                const std::string code = kAccountCurrencies[below(kAccounts)];
                if (code == valueIn(state_, "currency")) return std::nullopt;
                change.text = "report currency " + code;
                change.fields.emplace_back("currency", setTo(code));
                change.make = [this, code] { QVERIFY(controls_.reportCurrency(QString::fromStdString(code))); };
                return change;
            }
            case 9: {  // a layout file read on the layouts sheet: it adds a layout, whatever layouts there are
                const int file = below(int(std::size(kLayoutFiles)));
                change.text = "layout file " + std::to_string(file) + " (" + kLayoutFiles[file].name + ", " +
                              kLayoutFiles[file].dateColumn + ")";
                change.ownKey = "layout file " + std::to_string(file);
                const std::string field = "layoutFile:" + std::to_string(file);
                change.fields.emplace_back(field, [](const State&, const std::string& count) {
                    return std::to_string((count.empty() ? 0 : std::stoi(count)) + 1);
                });
                const QString path = layoutFiles_[std::size_t(file)];
                change.make = [this, path] { controls_.layoutFromFile(path); };
                return change;
            }
            case 10: {  // a layout the Import screen saves under its id
                const int layout = below(2);
                const int columns = below(2);
                const std::string id = kScreenLayoutIDs[layout];
                change.text = "Import screen layout " + id + " " + kScreenLayoutColumns[columns];
                change.fields.emplace_back("layout:" + id, setTo(kScreenLayoutColumns[columns]));
                const ImportProfile profile = mossbridge::testing::layoutNamed("Screen layout", kScreenLayoutColumns[columns], id);
                change.make = [this, profile] { controls_.layoutFromImportScreen(profile); };
                return change;
            }
            case 11: case 12: {  // the list's category of some rows
                const std::vector<int> rows = someRows();
                const int category = below(2);
                change = filing(rows, "expense:" + std::to_string(category), std::nullopt, false);
                change.text = "list: category " + std::to_string(category) + " of " + rowsText(rows);
                const std::vector<UUID> ids = idsOf(rows);
                const QString categoryName = QString::fromUtf8(kCategories[category]);
                change.make = [this, ids, categoryName] { controls_.listCategory(ids, categoryName); };
                return change;
            }
            case 13: {  // the list's "Mark as Transfer"
                const std::vector<int> rows = someRows();
                change = filing(rows, "transfer", std::nullopt, false);
                change.text = "list: transfer mark of " + rowsText(rows);
                const std::vector<UUID> ids = idsOf(rows);
                change.make = [this, ids] { controls_.listTransfer(ids); };
                return change;
            }
            case 14: case 15: {  // the detail's filing editor of one row
                const int row = below(kRows);
                const UUID id = rows_[std::size_t(row)];
                std::optional<QString> typed;
                if (chance(0.5)) typed = QString::fromUtf8(kTypedNames[below(int(std::size(kTypedNames)))]);
                const std::string merchant =
                    typed ? typed->toStdString() : controls_.detailMerchantText(id).toStdString();
                const bool transfer = chance(0.25);
                const int category = below(2);
                const bool remember = chance(0.4);
                const std::string filed = transfer ? "transfer" : "expense:" + std::to_string(category);
                change = filing({row}, filed, merchant, remember);
                change.text = "detail: row " + std::to_string(row + 1) + " merchant '" + merchant + "'" +
                              (typed ? " typed" : "") + " " + filed + (remember ? " remembered" : "");
                const std::optional<UUID> chosen = transfer ? std::nullopt : std::optional<UUID>(categories_[std::size_t(category)]);
                change.make = [this, id, typed, transfer, chosen, remember] {
                    controls_.detailFiling(id, typed, transfer ? TransactionKind::transfer : TransactionKind::expense,
                                           chosen, remember);
                };
                return change;
            }
            default: {  // Edit › Undo of the newest filing
                if (steps_.empty()) return std::nullopt;
                const Step& step = steps_.back();
                // Whether an undo leaves a trace of a refused change of the records it puts back is not asked here:
                // it is undone only when no failure names one of its fields.
                for (const Failure& failure : failures_) {
                    for (const auto& [field, value] : step.before) {
                        if (failure.left.count(field) > 0) return std::nullopt;
                    }
                }
                change.text = "undo of step " + std::to_string(step.number);
                change.undo = true;
                change.ownKey = "undo " + std::to_string(step.number);
                for (const auto& [field, value] : step.before) change.fields.emplace_back(field, setTo(value));
                change.make = [this] { controls_.undo(); };
                return change;
            }
        }
    }

    bool takeStep(std::string& problem) {
        if (chance(0.05) && !failures_.empty()) {
            log_.push_back("dismiss the bar");
            runtime_.setErrorMessage({});
            failures_.clear();
            return check(problem);
        }
        std::optional<ModelChange> change;
        while (!change) change = nextChange();
        const bool refuse = chance(0.45);
        const int revision = runtime_.revision();
        sentences_.clear();
        if (refuse) disk_.failAt(1, /*sticky=*/true);
        change->make();
        mossbridge::testing::waitForSaves(runtime_);
        disk_.disarm();
        const bool saved = runtime_.revision() == revision + 1 && sentences_.empty();
        const bool failed = runtime_.revision() == revision && sentences_.size() == 1;
        log_.push_back(std::string(saved ? "saved: " : failed ? "refused: " : "?: ") + change->text);
        if (QTest::currentTestFailed()) {
            problem = "a control failed";
            return false;
        }
        if (!saved && !failed) {
            problem = "the change had no single outcome (revision " + std::to_string(runtime_.revision() - revision) +
                      ", " + std::to_string(sentences_.size()) + " failures told)";
            return false;
        }
        const State after = applied(*change, state_);
        const bool changes = after != state_ || change->filing || change->undo || !change->ownKey.empty();
        if (!refuse && !saved) {
            problem = "a change on a sound disk was refused";
            return false;
        }
        if (refuse && changes && !failed) {
            problem = "a change that writes was saved on a disk that refuses";
            return false;
        }
        if (saved) {
            save(*change, after);
        } else {
            fail(*change, sentences_.front());
        }
        return check(problem);
    }

    void save(const ModelChange& change, const State& after) {
        for (Failure& failure : failures_) {
            if (!failure.change.ownKey.empty()) {
                if (failure.change.ownKey == change.ownKey) failure.savedSince = true;
                continue;
            }
            // Had the failed change been saved first, would the field read the same now?
            const State withFailure = applied(change, applied(failure.change, state_));
            std::erase_if(failure.left, [&](const std::string& field) {
                return valueIn(withFailure, field) == valueIn(after, field);
            });
        }
        if (change.filing) {
            Step step;
            step.number = ++stepNumber_;
            for (const auto& [field, how] : change.fields) step.before.emplace(field, valueIn(state_, field));
            steps_.push_back(std::move(step));
        } else if (change.undo) {
            steps_.pop_back();
        }
        state_ = after;
        for (Failure& failure : failures_) crossOffWhatIsThere(failure, state_);
        std::erase_if(failures_, [](const Failure& failure) { return !failure.lost(); });
        dropSuperseded();
    }

    void fail(const ModelChange& change, const QString& sentence) {
        Failure failure{change, {}, sentence};
        if (change.ownKey.empty()) {
            for (const auto& [field, how] : change.fields) failure.left.insert(field);
            crossOffWhatIsThere(failure, state_);
        }
        // An earlier failure of which this one, saved, would leave no trace gives it its place.
        std::erase_if(failures_, [&](const Failure& earlier) { return superseded(earlier, {&failure}); });
        // A change that would change nothing now loses nothing.
        if (!failure.lost()) return;
        failures_.push_back(std::move(failure));
        dropSuperseded();
    }

    // Whether `later`, saved now, would leave no trace of the field `field` of `earlier`.
    bool replaces(const Failure& later, const Failure& earlier, const std::string& field) const {
        const State alone = applied(later.change, state_);
        const State both = applied(later.change, applied(earlier.change, state_));
        return valueIn(alone, field) == valueIn(both, field);
    }

    // Whether later failures, saved now, would leave no trace of what is left of `earlier`: it is the same change
    // known by itself, or each field left is one that a later one would replace. The user's later choices, though
    // lost too, are then what the bar names.
    bool superseded(const Failure& earlier, const std::vector<const Failure*>& later) const {
        if (!earlier.change.ownKey.empty()) {
            return std::any_of(later.begin(), later.end(),
                               [&](const Failure* other) { return other->change.ownKey == earlier.change.ownKey; });
        }
        return std::all_of(earlier.left.begin(), earlier.left.end(), [&](const std::string& field) {
            return std::any_of(later.begin(), later.end(), [&](const Failure* other) {
                return other->change.ownKey.empty() && replaces(*other, earlier, field);
            });
        });
    }

    void dropSuperseded() {
        for (std::size_t i = 0; i < failures_.size();) {
            std::vector<const Failure*> later;
            for (std::size_t j = i + 1; j < failures_.size(); ++j) later.push_back(&failures_[j]);
            if (superseded(failures_[i], later)) {
                failures_.erase(failures_.begin() + std::ptrdiff_t(i));
            } else {
                ++i;
            }
        }
    }

    bool check(std::string& problem) {
        const State stored = observe(runtime_.ledger(), categories_);
        const State& expected = state_;
        if (stored != expected) {
            problem = "the model reads the ledger otherwise (a fault of the test's model):\nmodel:\n" +
                      listed(expected) + "ledger:\n" + listed(stored);
            return false;
        }
        // The bar: each failure's sentence once, with the count of the failures that share it.
        std::map<QString, int> counts;
        for (const Failure& failure : failures_) ++counts[failure.sentence];
        QStringList lines;
        for (const auto& [sentence, count] : counts)
            lines << (count > 1 ? sentence + QStringLiteral(" (%1 changes)").arg(count) : sentence);
        QStringList shown = runtime_.errorMessage().split('\n', Qt::SkipEmptyParts);
        lines.sort();
        shown.sort();
        const int count = runtime_.unsavedChangeCount();
        if (count != int(failures_.size()) || shown != lines) {
            std::ostringstream out;
            out << "the bar names " << count << " (quitting asks \""
                << (count > 0 ? MainWindow::unsavedQuestionText(count).toStdString() : std::string("nothing"))
                << "\"), the model " << failures_.size() << ":\n";
            for (const Failure& failure : failures_) {
                out << "  " << failure.change.text << " — left:";
                for (const std::string& field : failure.left) out << " " << field;
                out << "\n";
            }
            out << "the bar reads:\n  " << runtime_.errorMessage().toStdString() << "\n";
            problem = out.str();
            return false;
        }
        return true;
    }

    struct Step {
        int number = 0;
        std::map<std::string, std::string> before;
    };

    // Lives no longer than the sequence: the failures told reach it.
    QObject context_;
    std::mt19937 random_;
    unsigned seed_;
    LedgerRuntime& runtime_;
    mossbridge::testing::FaultyVFS& disk_;
    ChangeControls controls_;
    std::vector<UUID> categories_;
    std::vector<UUID> rows_;
    std::vector<QString> layoutFiles_;
    QStringList sentences_;
    State state_;
    std::vector<Failure> failures_;
    std::vector<Step> steps_;
    int stepNumber_ = 0;
    std::vector<std::string> log_;
};

constexpr unsigned kSeeds = 200;
constexpr int kSteps = 14;

}  // namespace

class RefusedChangeSequencesTests : public QObject {
    Q_OBJECT

private slots:
    void theBarNamesWhatTheModelSaysIsLost_data();
    void theBarNamesWhatTheModelSaysIsLost();
};

void RefusedChangeSequencesTests::theBarNamesWhatTheModelSaysIsLost_data() {
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed = 1; seed <= kSeeds; ++seed) QTest::addRow("seed %u", seed) << seed;
}

void RefusedChangeSequencesTests::theBarNamesWhatTheModelSaysIsLost() {
    QFETCH(unsigned, seed);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(household());
    QVERIFY(runtime->errorMessage().isEmpty());
    Sequence sequence(seed, fixture, disk, *runtime);
    std::string problem;
    const bool agreed = sequence.run(kSteps, problem);
    // Said whole where the failure is told, which cuts a long message.
    if (!agreed) qWarning().noquote() << QString::fromStdString(sequence.log() + problem);
    QVERIFY2(agreed, "the bar and the model disagree (the steps above)");
}

QTEST_MAIN(RefusedChangeSequencesTests)
#include "RefusedChangeSequencesTests.moc"
