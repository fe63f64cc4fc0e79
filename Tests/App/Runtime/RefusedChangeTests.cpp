// What a refused change would have made of the ledger once later changes are saved: its other ledger (the refused
// change made on the ledger it was refused on, then every later save made on it) against the ledger as saved,
// compared as the user sees records. Each case refuses one change and then saves others in turn, over a small
// household.

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <QTest>

#include "Import/LayoutFile.h"
#include "Ledger/Ledger.h"
#include "Ledger/UndoStep.h"
#include "Records/DataNote.h"
#include "Records/PaymentServiceModel.h"
#include "Runtime/FilingAsShown.h"
#include "Runtime/RefusedChange.h"

using namespace mossbridge;
using Acknowledgement = DataNote::Acknowledgement;

namespace {

using Body = std::function<LedgerDelta(Ledger&)>;

// One change of a case: its body, and whether it takes the ids a retry of the refused change would take.
struct Step {
    Body body;
    bool retry = false;
};

Ledger household(UUID& account, UUID& category) {
    Ledger ledger = Ledger::starter();
    account = UUID::random();
    Account checking;
    checking.id = account;
    checking.name = "Checking";
    ledger.accounts.push_back(checking);
    category = ledger.categories[0].id;
    return ledger;
}

// Refuses `refused` over `ledger`, then saves each of `saves` in turn; returns, after each save, whether anything of
// the refused change is lost.
std::vector<bool> namedAfterEach(Ledger ledger, const Body& refused, const std::vector<Step>& saves,
                                 std::shared_ptr<const OtherLedger>* last = nullptr) {
    auto change = std::make_shared<ReplayableChange>();
    change->body = refused;
    Ledger tried = ledger;
    LedgerDelta delta;
    {
        const ChangeScript::Use drawing(change->ids);
        delta = refused(tried);
    }
    std::shared_ptr<const OtherLedger> other = otherLedgerOf(ledger, tried, delta);
    std::vector<bool> named;
    for (const Step& step : saves) {
        ReplayableChange save;
        save.body = step.body;
        if (step.retry) save.ids = change->ids;
        Ledger saved = ledger;
        LedgerDelta savedDelta;
        {
            ChangeScript drawing = save.ids;
            const ChangeScript::Use use(drawing);
            savedDelta = step.body(saved);
            save.ids = drawing;
        }
        other = afterSave(other, ledger, saved, savedDelta, &save);
        named.push_back(!other->losesNothing());
        if (qEnvironmentVariableIsSet("DEBUG_OTHER")) {
            qDebug() << "step" << named.size() << "stuck" << other->stuck << "differing" << other->differing.size()
                     << "merchants" << saved.merchants.size() << other->ledger.merchants.size();
            for (const RecordView& v : other->differing) qDebug() << int(v.kind) << QString::fromStdString(v.key.text());
        }
        ledger = std::move(saved);
    }
    if (last) *last = other;
    return named;
}

Body settings(std::function<void(LedgerSettings&)> set) {
    return [set](Ledger& ledger) { return ledger.updateSettings(set); };
}

// A payment service turned on or off, the others left as they are (the services menu's toggle).
Body service(PaymentService which, bool on) {
    return settings([which, on](LedgerSettings& s) {
        std::erase(s.paymentServices, which);
        if (on) s.paymentServices.push_back(which);
    });
}

}  // namespace

class RefusedChangeTests : public QObject {
    Q_OBJECT

private slots:
    void laterSavesDecideWhatIsStillUnsaved();
    void aSaveThatCanNotFollowKeepsTheRefusalNamed();
    void aRememberedNameUndoneAndTypedOnAnotherRowStaysNamed();
    void budgetsAreTheirCategorysWhateverTheirIDs();
    void anUndoTakesBackTheSameStepOnTheOtherLedger();
    void anUndoTakesBackOnlyTheFieldsItsStepSet();
    void aCorrectionIsToldByWhatItSaysNotItsID();
    void aMerchantTypedAgainOnAnotherRowIsThere();
    void aRenameStaysNamedWhileTheRowsUnderItReadOtherwise();
    void anUndoOfAStepTheOtherLedgerMadeTakesBackWhatItWroteThere();
    void whatNamesARecordRenamedAtLastReadsAlikeAgain();
    void aPressOfAMerchantMergedAwayFollowsTheMergeWhereItBoreAnotherID();
    void recordsAreToldByWhatTheScreensShow();
};

void RefusedChangeTests::laterSavesDecideWhatIsStillUnsaved() {
    UUID account;
    UUID category;
    const Ledger ledger = household(account, category);
    const LocalDate march{2026, 3, 31};
    const LocalDate february{2026, 2, 28};
    const LocalDate april{2026, 4, 30};
    const auto through = [account](LocalDate day) {
        return Body([account, day](Ledger& l) { return l.acknowledge({Acknowledgement::upToDate(account, day)}); });
    };
    const Body euro = settings([](LedgerSettings& s) { s.reportCurrency = "EUR"; });
    const Body pound = settings([](LedgerSettings& s) { s.reportCurrency = "GBP"; });
    const Body berlin = settings([](LedgerSettings& s) { s.timeZoneID = "Europe/Berlin"; });
    const Body tokyo = settings([](LedgerSettings& s) { s.timeZoneID = "Asia/Tokyo"; });
    const Body euroInBerlin = settings([](LedgerSettings& s) {
        s.reportCurrency = "EUR";
        s.timeZoneID = "Europe/Berlin";
    });
    const Body budget250 = [category](Ledger& l) { return l.setBudget(category, Cents{25000}); };
    const Body budget300 = [category](Ledger& l) { return l.setBudget(category, Cents{30000}); };
    const Body rarelyUsed = [account](Ledger& l) { return l.acknowledge({Acknowledgement::rarelyUsed(account)}); };
    const Body showAll = [](Ledger& l) { return l.showAllReportNotes(); };
    // A layout read from a file: each time made, a layout of its own under an id its body draws.
    const Body layoutFile = [](Ledger& l) {
        ImportProfile layout;
        layout.id = LayoutFile::newLayoutID();
        layout.name = "Union CU";
        layout.dateColumn = "Posted";
        layout.descriptionColumn = "Description";
        layout.amountColumn = "Amount";
        return l.upsertProfile(layout);
    };
    const Body clearAllServices = settings([](LedgerSettings& s) { s.paymentServices.clear(); });

    struct Case {
        const char* name;
        Body refused;
        std::vector<Step> saves;
        std::vector<bool> named;
    };
    const std::vector<Case> cases = {
        // The ledger keeps the later of two dates: an earlier period saved leaves the later one unsaved; a later one
        // covers it.
        {"a later period, then an earlier one, then a later one", through(march),
         {{through(february)}, {through(april)}}, {true, false}},
        {"the same answer again", through(march), {{through(march)}}, {false}},
        {"another currency replaces it", euro, {{pound}}, {false}},
        {"the time zone leaves the currency unsaved", euro, {{berlin}}, {true}},
        {"replaced in two saves", euroInBerlin, {{pound}, {tokyo}}, {true, false}},
        {"a retry makes the budget it would have made", budget250, {{budget300, true}}, {false}},
        {"a budget made anew is the same record, which the later amount replaces", budget250, {{budget300}}, {false}},
        {"a retry makes the layout it would have made", layoutFile, {{layoutFile, true}}, {false}},
        {"a layout made anew is another record", layoutFile, {{layoutFile}}, {true}},
        {"Show All Notes Again clears the mark", rarelyUsed, {{showAll}}, {false}},
        // The payment services are each a choice of their own: turning one on after "Clear All" was refused is the
        // user's later choice for that one, and turning off the one it would have turned off leaves nothing lost.
        {"Clear All, then another service on, then the one it turned off", clearAllServices,
         {{service(PaymentService::cashApp, true)}, {service(PaymentService::zelle, false)}}, {true, false}},
        {"a service on, then another", service(PaymentService::venmo, true),
         {{service(PaymentService::paypal, true)}}, {true}},
    };
    for (const Case& c : cases) {
        const std::vector<bool> named = namedAfterEach(ledger, c.refused, c.saves);
        QVERIFY2(named == c.named, c.name);
    }
}

// A later save that can't be made on the other ledger leaves what it would hold unknown: the refusal stays named,
// whatever is saved after. A refused change that could no longer be made loses nothing once its other ledger is the
// ledger as saved.
void RefusedChangeTests::aSaveThatCanNotFollowKeepsTheRefusalNamed() {
    UUID account;
    UUID category;
    const Ledger ledger = household(account, category);
    const Body berlin = settings([](LedgerSettings& s) { s.timeZoneID = "Europe/Berlin"; });
    const Body poundUnlessBerlin = [](Ledger& l) {
        if (l.settings->timeZoneID == "Europe/Berlin") throw std::runtime_error("no longer possible");
        return l.updateSettings([](LedgerSettings& s) { s.reportCurrency = "GBP"; });
    };
    const Body berlinUnlessPounds = [](Ledger& l) {
        if (l.settings->reportCurrency == "GBP") throw std::runtime_error("no longer possible");
        return l.updateSettings([](LedgerSettings& s) { s.timeZoneID = "Europe/Berlin"; });
    };
    const Body pound = settings([](LedgerSettings& s) { s.reportCurrency = "GBP"; });
    QCOMPARE(namedAfterEach(ledger, berlin, {{poundUnlessBerlin}, {berlin}}), std::vector<bool>({true, true}));
    QCOMPARE(namedAfterEach(ledger, berlinUnlessPounds, {{pound}, {berlin}}), std::vector<bool>({true, false}));
}

namespace {

// A row of `account` to file, with its bank text.
UUID addRow(Ledger& ledger, const UUID& account, const std::string& text) {
    LedgerTransaction row;
    row.id = UUID::random();
    row.accountID = account;
    row.date = LocalDate{2026, 3, 2};
    row.amount = Cents{-1250};
    row.currency = "USD";
    row.rawDescription = text;
    ledger.transactions.put(row);
    return row.id;
}

// The detail's filing of `row`: the merchant typed, a spending category, not remembered.
Body detailFiling(const UUID& row, const UUID& category, const std::string& merchant) {
    return [row, category, merchant](Ledger& l) {
        return l.classify({row}, merchant, TransactionKind::expense, category, false, "Edit " + merchant, Date{});
    };
}

}  // namespace

// A filing refused with a merchant typed: once the row is filed otherwise, what is lost of it is the merchant, and a
// merchant of that name made by a later filing of another row is the one it would use now.
void RefusedChangeTests::aMerchantTypedAgainOnAnotherRowIsThere() {
    UUID account;
    UUID category;
    Ledger ledger = household(account, category);
    const UUID first = addRow(ledger, account, "ALDER CAFE 0042");
    const UUID second = addRow(ledger, account, "BIRCH BOOKS 17");
    QCOMPARE(namedAfterEach(ledger, detailFiling(first, category, "Corner Bakery"),
                            {{detailFiling(first, category, "Harbor Books")},
                             {detailFiling(second, category, "Corner Bakery")}}),
             std::vector<bool>({true, false}));
}

// A merchant's rename refused; then another merchant renamed to the first one's old name (merged into it as saved,
// a plain rename in the other ledger) and the refused name typed on a third row (a merchant made under it as saved):
// every merchant reads alike in both ledgers, but the row under the merchant renamed reads its old name as saved, so
// the rename stays named.
void RefusedChangeTests::aRenameStaysNamedWhileTheRowsUnderItReadOtherwise() {
    UUID account;
    UUID category;
    Ledger ledger = household(account, category);
    const UUID alder = addRow(ledger, account, "ALDER CAFE 0042");
    const UUID birch = addRow(ledger, account, "BIRCH BOOKS 17");
    const UUID third = addRow(ledger, account, "CORNER BAKERY 9");
    detailFiling(alder, category, "Alder Cafe")(ledger);
    detailFiling(birch, category, "Birch Books")(ledger);
    const UUID alderMerchant = ledger.transaction(alder)->merchantID.value();
    const UUID birchMerchant = ledger.transaction(birch)->merchantID.value();
    const auto rename = [](const UUID& merchant, const std::string& name) -> Body {
        return [merchant, name](Ledger& l) { return l.renameMerchant(merchant, name); };
    };
    QCOMPARE(namedAfterEach(ledger, rename(birchMerchant, "Corner Bakery"),
                            {{rename(alderMerchant, "Birch Books")}, {detailFiling(third, category, "Corner Bakery")}}),
             std::vector<bool>({true, true}));
}

// "Elm Tavern" typed on a row, refused (made there under one id); typed on another row and saved (made under another);
// that merchant merged into Alder Cafe (there: the one of its name); then a press that showed it files a third row.
// The press follows the merge there too: it files the row under Alder Cafe and makes no "Elm Tavern" again.
void RefusedChangeTests::aPressOfAMerchantMergedAwayFollowsTheMergeWhereItBoreAnotherID() {
    UUID account;
    UUID category;
    Ledger ledger = household(account, category);
    const UUID alderRow = addRow(ledger, account, "ALDER CAFE 0042");
    detailFiling(alderRow, category, "Alder Cafe")(ledger);
    const UUID alder = ledger.transaction(alderRow)->merchantID.value();
    const UUID refusedRow = addRow(ledger, account, "ELM TAVERN 1");
    const UUID savedRow = addRow(ledger, account, "ELM TAVERN 2");
    const UUID pressedRow = addRow(ledger, account, "ELM TAVERN 3");
    // The merchant as the merge and the press showed it: the one the saved filing made.
    auto shown = std::make_shared<std::optional<UUID>>();
    const Body merge = [shown, alder](Ledger& l) {
        if (!replayingChange()) *shown = l.merchantNamed("Elm Tavern")->id;
        const Merchant* from = merchantByKeyAsShown(l, shown->value(), "Elm Tavern");
        return l.mergeMerchants(from ? from->id : shown->value(), alder);
    };
    const Body press = [shown, pressedRow, category](Ledger& l) {
        ShownFiling filing;
        filing.merchantID = *shown;
        filing.merchantName = "Elm Tavern";
        filing.nameIfGone = true;
        filing.kind = TransactionKind::expense;
        filing.categoryID = category;
        filing.categoryName = l.category(category)->name;
        return fileAsShown(l, {pressedRow}, filing, FilingPress{QStringLiteral("the filing"), "Edit ", true}, Date{});
    };
    std::shared_ptr<const OtherLedger> other;
    namedAfterEach(ledger, detailFiling(refusedRow, category, "Elm Tavern"),
                   {{detailFiling(savedRow, category, "Elm Tavern")}, {merge}, {press}}, &other);
    QVERIFY(other && !other->stuck);
    QVERIFY(other->ledger.merchantNamed("Elm Tavern") == nullptr);
    for (const UUID& row : {refusedRow, savedRow, pressedRow})
        QCOMPARE(other->ledger.transaction(row)->merchantID, std::optional<UUID>(alder));
}

namespace {

// The window's undo: the newest step when it is first made; made again, that same step wherever it lies, and of its
// records only the fields the step changed where it was first made.
Body undo() {
    auto step = std::make_shared<std::optional<UUID>>();
    auto images = std::make_shared<std::optional<StepImages>>();
    return [step, images](Ledger& l) {
        if (replayingChange()) {
            if (!*step || !*images) return LedgerDelta();
            return undoChangeElsewhere(l, scriptedStep(**step), **images).value_or(LedgerDelta());
        }
        if (!l.changes.empty()) {
            *step = l.changes.back().id;
            *images = stepImages(l, **step);
        }
        return l.undoLastChange().value_or(LedgerDelta());
    };
}

// The correction sheet's change of a row's amount, with its reason.
Body correction(const UUID& row, Cents amount) {
    return [row, amount](Ledger& l) {
        return l.correctTransaction(row, LocalDate{2026, 3, 2}, amount, "ALDER CAFE 0042", "The receipt says so.",
                                    Date{}, Date{});
    };
}

Body rememberedFiling(const UUID& row, const UUID& category, const std::string& merchant, bool remember) {
    return [row, category, merchant, remember](Ledger& l) {
        return l.classify({row}, merchant, TransactionKind::expense, category, remember, "Edit " + merchant, Date{});
    };
}

}  // namespace

// "Corner Bakery" typed with Remember, refused; the same row filed again without Remember; Undo; the name typed on
// another row; an unrelated save: what Remember would have taught the name is never written, so it stays named
// throughout.
void RefusedChangeTests::aRememberedNameUndoneAndTypedOnAnotherRowStaysNamed() {
    UUID account;
    UUID category;
    Ledger ledger = household(account, category);
    const UUID first = addRow(ledger, account, "CORNER BAKERY 0042");
    const UUID second = addRow(ledger, account, "BIRCH BOOKS 17");
    const UUID other = ledger.categories[1].id;
    QCOMPARE(namedAfterEach(ledger, rememberedFiling(first, other, "Corner Bakery", true),
                            {{rememberedFiling(first, other, "Corner Bakery", false)},
                             {undo()},
                             {rememberedFiling(second, other, "Corner Bakery", false)},
                             {settings([](LedgerSettings& s) { s.timeZoneID = "Asia/Tokyo"; })}}),
             std::vector<bool>({true, true, true, true}));
    // Remembered when saved again, nothing is lost.
    QCOMPARE(namedAfterEach(ledger, rememberedFiling(first, other, "Corner Bakery", true),
                            {{rememberedFiling(first, other, "Corner Bakery", true), true}}),
             std::vector<bool>({false}));
}

// A category's budget is the category's, whatever id the budget is stored under (a file of an earlier version keeps
// budgets under ids of their own): emptied, refused, then an amount saved, nothing is lost.
void RefusedChangeTests::budgetsAreTheirCategorysWhateverTheirIDs() {
    UUID account;
    UUID category;
    Ledger ledger = household(account, category);
    Budget old;
    old.id = UUID::random();
    old.categoryID = category;
    old.monthlyAmount = Cents{20000};
    ledger.budgets.push_back(old);
    const Body emptied = [category](Ledger& l) { return l.setBudget(category, std::nullopt); };
    const Body amount = [category](Ledger& l) { return l.setBudget(category, Cents{30000}); };
    const Body same = [category](Ledger& l) { return l.setBudget(category, Cents{20000}); };
    QCOMPARE(namedAfterEach(ledger, emptied, {{amount}}), std::vector<bool>({false}));
    QCOMPARE(namedAfterEach(ledger, amount, {{emptied}, {same}}), std::vector<bool>({false, false}));
    const Body tokyo = settings([](LedgerSettings& s) { s.timeZoneID = "Asia/Tokyo"; });
    QCOMPARE(namedAfterEach(ledger, amount, {{tokyo}, {same}}), std::vector<bool>({true, false}));
}

// Undo on the other ledger takes back the step the window's undo took back, not the refused change's own step above it.
void RefusedChangeTests::anUndoTakesBackTheSameStepOnTheOtherLedger() {
    UUID account;
    UUID category;
    Ledger ledger = household(account, category);
    const UUID first = addRow(ledger, account, "ALDER CAFE 0042");
    const UUID second = addRow(ledger, account, "BIRCH BOOKS 17");
    const UUID other = ledger.categories[1].id;
    // A filing saved before the refusal, then taken back after it: the refused filing of the other row stays lost.
    Ledger filed = ledger;
    rememberedFiling(first, category, "Alder Cafe", false)(filed);
    QCOMPARE(namedAfterEach(filed, rememberedFiling(second, other, "Birch Books", false), {{undo()}}),
             std::vector<bool>({true}));
    // Then the refused filing saved after all: nothing is lost.
    QCOMPARE(namedAfterEach(filed, rememberedFiling(second, other, "Birch Books", false),
                            {{undo()}, {rememberedFiling(second, other, "Birch Books", false), true}}),
             std::vector<bool>({true, false}));
}

// Undo on the other ledger takes back the fields its step set on a row and leaves what the refused change set there:
// the row's correction refused, a filing saved and undone: the correction is still lost until it is saved. Where the
// refused change set a field the undone step set too, to another value, what the undo leaves can't be told: it stays.
void RefusedChangeTests::anUndoTakesBackOnlyTheFieldsItsStepSet() {
    UUID account;
    UUID category;
    Ledger ledger = household(account, category);
    const UUID row = addRow(ledger, account, "ALDER CAFE 0042");
    const UUID other = ledger.categories[1].id;
    const Body filing = rememberedFiling(row, category, "Alder Cafe", false);
    QCOMPARE(namedAfterEach(ledger, correction(row, Cents{-2750}),
                            {{filing}, {undo()}, {correction(row, Cents{-2750}), true}}),
             std::vector<bool>({true, true, false}));
    // Another amount saved is not the refused one's.
    QCOMPARE(namedAfterEach(ledger, correction(row, Cents{-2750}),
                            {{filing}, {undo()}, {correction(row, Cents{-2600})}}),
             std::vector<bool>({true, true, true}));
    // The filing saved first: the correction sets the row's evidence, which the filing set too.
    Ledger filed = ledger;
    filing(filed);
    QCOMPARE(namedAfterEach(filed, correction(row, Cents{-2750}), {{undo()}, {correction(row, Cents{-2750}), true}}),
             std::vector<bool>({true, true}));
    // The refused change set the category the undone step set too.
    QCOMPARE(namedAfterEach(filed, rememberedFiling(row, other, "Alder Cafe", false),
                            {{undo()}, {rememberedFiling(row, other, "Alder Cafe", false), true}}),
             std::vector<bool>({true, true}));
}

// A rename of "Elm Tavern" refused; then saved: a model's answer filing another row under that merchant (its words
// name the merchant as it is named in each ledger), the merchant merged into Cedar Garden, and the undo of the
// answer. The undo takes back there what the answer wrote there: nothing of the rename shows any more.
void RefusedChangeTests::anUndoOfAStepTheOtherLedgerMadeTakesBackWhatItWroteThere() {
    UUID account;
    UUID category;
    Ledger ledger = household(account, category);
    const UUID elm = addRow(ledger, account, "ELM TAVERN 0042");
    const UUID cedar = addRow(ledger, account, "CEDAR GARDEN SUPPLY");
    const UUID holly = addRow(ledger, account, "HOLLY DELI 12");
    detailFiling(elm, category, "Elm Tavern")(ledger);
    detailFiling(cedar, category, "Cedar Garden")(ledger);
    const UUID elmMerchant = ledger.transaction(elm)->merchantID.value();
    const UUID cedarMerchant = ledger.transaction(cedar)->merchantID.value();
    const Body rename = [elmMerchant](Ledger& l) { return l.renameMerchant(elmMerchant, "Alder Coffee House"); };
    const Body answer = [elmMerchant, holly, category](Ledger& l) {
        const Merchant* merchant = l.merchant(elmMerchant);
        return l.fileByAI({{{holly}, "HOLLY DELI", merchant->name, TransactionKind::expense, category, "Seen before."}},
                          Date{});
    };
    const Body merge = [elmMerchant, cedarMerchant](Ledger& l) { return l.mergeMerchants(elmMerchant, cedarMerchant); };
    std::shared_ptr<const OtherLedger> last;
    QCOMPARE(namedAfterEach(ledger, rename, {{answer}, {merge}, {undo()}}, &last),
             std::vector<bool>({true, true, false}));
    QVERIFY(!last->stuck);
}

// A category's rename refused while a model's filing and a merchant's default name it; then saved: a change that
// writes the filing or the merchant for another reason (the filing's merchant merged away, the merchant's bank texts),
// and the rename itself. Once the rename is saved nothing of it is lost: the filing and the merchant, which differed
// since the save in between, read alike again.
void RefusedChangeTests::whatNamesARecordRenamedAtLastReadsAlikeAgain() {
    UUID account;
    UUID category;
    Ledger ledger = household(account, category);
    const UUID elm = addRow(ledger, account, "ELM TAVERN 0042");
    const UUID holly = addRow(ledger, account, "HOLLY DELI 12");
    detailFiling(elm, category, "Elm Tavern")(ledger);
    ledger.fileByAI({{{holly}, "HOLLY DELI", "Holly Deli", TransactionKind::expense, category, "Seen before."}}, Date{});
    const UUID elmMerchant = ledger.transaction(elm)->merchantID.value();
    const UUID hollyMerchant = ledger.transaction(holly)->merchantID.value();
    {
        Merchant defaulted = *ledger.merchant(elmMerchant);
        defaulted.categoryID = category;
        ledger.updateMerchant(defaulted, false);
    }
    const std::string name = ledger.category(category)->name;
    const auto renamed = [category](std::string to) {
        return [category, to](Ledger& l) {
            LedgerCategory changed = *l.category(category);
            changed.name = to;
            return l.upsertCategory(changed);
        };
    };
    const Body merge = [hollyMerchant, elmMerchant](Ledger& l) { return l.mergeMerchants(hollyMerchant, elmMerchant); };
    const Body keyed = [elmMerchant](Ledger& l) {
        Merchant merchant = *l.merchant(elmMerchant);
        merchant.keys.push_back("ELM TAVERN BAR");
        return l.updateMerchant(merchant, false);
    };
    QCOMPARE(namedAfterEach(ledger, renamed("Eating Out"), {{merge}, {renamed("Eating Out"), true}}),
             std::vector<bool>({true, false}));
    QCOMPARE(namedAfterEach(ledger, renamed("Eating Out"), {{keyed}, {renamed("Eating Out"), true}}),
             std::vector<bool>({true, false}));
    // Another name saved since leaves the category as the refused rename would have left it too.
    QCOMPARE(namedAfterEach(ledger, renamed("Eating Out"), {{merge}, {renamed("Dining Out")}}),
             std::vector<bool>({true, false}));
    QVERIFY(name != "Eating Out");
}

// The undo of a correction refused, then the same correction made again: it brings the row where the undo would have
// left it, its history told as the user reads it (the revision made over the undone row bears another id); another
// amount leaves the history the undo would have kept unsaved.
void RefusedChangeTests::aCorrectionIsToldByWhatItSaysNotItsID() {
    UUID account;
    UUID category;
    Ledger ledger = household(account, category);
    const UUID row = addRow(ledger, account, "ALDER CAFE 0042");
    correction(row, Cents{-2750})(ledger);
    QCOMPARE(namedAfterEach(ledger, undo(), {{correction(row, Cents{-2750})}}), std::vector<bool>({false}));
    QCOMPARE(namedAfterEach(ledger, undo(), {{correction(row, Cents{-2600})}}), std::vector<bool>({true}));
}

namespace {

// An import of bank lines into `account`: a batch and a row of each line, under ids the body draws.
Body importLines(const UUID& account, std::vector<std::string> lines, std::string file = "Chase1234.csv") {
    return [account, lines, file](Ledger& l) {
        LedgerDelta delta;
        ImportBatch batch;
        batch.id = UUID::random();
        batch.fileName = file;
        batch.accountID = account;
        batch.counts.imported = std::int64_t(lines.size());
        l.batches.push_back(batch);
        delta.change(RecordKind::batch, batch.id);
        std::int64_t line = 0;
        for (const std::string& text : lines) {
            // Already saved: another import's line is not brought in twice.
            if (std::any_of(l.transactions.begin(), l.transactions.end(),
                            [&](const LedgerTransaction& row) { return row.rawDescription == text; }))
                continue;
            LedgerTransaction row;
            row.id = UUID::random();
            row.accountID = account;
            row.batchID = batch.id;
            row.sourceLine = ++line;
            row.fingerprint = "line " + text;
            row.date = LocalDate{2026, 3, 12};
            row.amount = Cents{-450};
            row.currency = "USD";
            row.rawDescription = text;
            l.transactions.put(row);
            delta.change(RecordKind::transaction, row.id);
        }
        return delta;
    };
}

// An import that makes the account it drafted, under an id it draws, and brings `lines` into it; made again over a
// ledger that holds that account as the user sees it (its name and kind), it goes to that one, as the import does.
Body importIntoNewAccount(std::string name, AccountType type, std::vector<std::string> lines) {
    return [name, type, lines](Ledger& l) {
        if (replayingChange()) {
            if (const Account* held = l.accounts.findFirst(
                    [&](const Account& account) { return account.name == name && account.type == type; }))
                return importLines(held->id, lines)(l);
        }
        Account made;
        made.id = UUID::random();
        made.name = name;
        made.type = type;
        l.accounts.push_back(made);
        LedgerDelta delta = importLines(made.id, lines)(l);
        delta.change(RecordKind::account, made.id);
        return delta;
    };
}

Body hide(const std::string& note) {
    return [note](Ledger& l) { return l.acknowledge({Acknowledgement::dismiss(note)}); };
}

// The correction sheet's change of a row's amount, pressed at `moment`.
Body correctionAt(const UUID& row, Cents amount, double moment) {
    return [row, amount, moment](Ledger& l) {
        return l.correctTransaction(row, LocalDate{2026, 3, 2}, amount, "ALDER CAFE 0042", "The receipt says so.",
                                    Date{moment}, Date{moment});
    };
}

}  // namespace

// What a decision compares is what a screen shows: the same bank lines brought in by another import under other ids,
// hidden notes in another order, a correction saved at another moment are what the refused change would have made;
// a line missing, one line twice where it was once, another amount are not.
void RefusedChangeTests::recordsAreToldByWhatTheScreensShow() {
    UUID account;
    UUID category;
    Ledger ledger = household(account, category);
    const UUID row = addRow(ledger, account, "ALDER CAFE 0042");
    const Body tokyo = settings([](LedgerSettings& s) { s.timeZoneID = "Asia/Tokyo"; });
    struct Case {
        const char* name;
        Body refused;
        std::vector<Step> saves;
        std::vector<bool> named;
    };
    const std::vector<Case> cases = {
        {"F, then F and G in one import", importLines(account, {"CORNER CAFE", "HILLTOP HARDWARE"}),
         {{importLines(account, {"CORNER CAFE", "HILLTOP HARDWARE", "RIVERSIDE BAKERY"})}}, {false}},
        {"F, then G and F in one import", importLines(account, {"CORNER CAFE", "HILLTOP HARDWARE"}),
         {{importLines(account, {"RIVERSIDE BAKERY", "HILLTOP HARDWARE", "CORNER CAFE"})}}, {false}},
        {"F, then its lines under another file name", importLines(account, {"CORNER CAFE", "HILLTOP HARDWARE"}),
         {{importLines(account, {"CORNER CAFE", "HILLTOP HARDWARE"}, "Chase1234 copy.csv")}}, {false}},
        {"F and G, then F, then G", importLines(account, {"CORNER CAFE", "HILLTOP HARDWARE", "RIVERSIDE BAKERY"}),
         {{importLines(account, {"CORNER CAFE", "HILLTOP HARDWARE"})}, {tokyo}, {importLines(account, {"RIVERSIDE BAKERY"})}},
         {true, true, false}},
        {"F, then one of its lines", importLines(account, {"CORNER CAFE", "HILLTOP HARDWARE"}),
         {{importLines(account, {"HILLTOP HARDWARE"})}}, {true}},
        {"F, then its lines into another account", importLines(account, {"CORNER CAFE"}),
         {{[](Ledger& l) {
             Account savings;
             savings.id = UUID::random();
             savings.name = "Savings";
             l.accounts.push_back(savings);
             LedgerDelta delta = importLines(savings.id, {"CORNER CAFE"})(l);
             delta.change(RecordKind::account, savings.id);
             return delta;
         }}},
         {true}},
        // An account an import makes is told by its name and kind: made again under another id with the same lines,
        // nothing is lost; of another kind, or with a line short, it is not the same.
        {"F into a new card, then F into the card made again", importIntoNewAccount("Card ••5678", AccountType::creditCard, {"CORNER CAFE", "HILLTOP HARDWARE"}),
         {{importIntoNewAccount("Card ••5678", AccountType::creditCard, {"CORNER CAFE", "HILLTOP HARDWARE"})}}, {false}},
        {"F into a new card, then F into a new checking account of its name", importIntoNewAccount("Card ••5678", AccountType::creditCard, {"CORNER CAFE"}),
         {{importIntoNewAccount("Card ••5678", AccountType::checking, {"CORNER CAFE"})}}, {true}},
        {"F into a new card, then part of F into the card made again", importIntoNewAccount("Card ••5678", AccountType::creditCard, {"CORNER CAFE", "HILLTOP HARDWARE"}),
         {{importIntoNewAccount("Card ••5678", AccountType::creditCard, {"CORNER CAFE"})}}, {true}},
        // Rows that show alike in all but one field are told apart by it, whatever they share.
        {"F, then F with a note on one line", importLines(account, {"CORNER CAFE", "HILLTOP HARDWARE"}),
         {{[account](Ledger& l) {
             LedgerDelta delta = importLines(account, {"CORNER CAFE", "HILLTOP HARDWARE"})(l);
             // The note on the line this import brought in, not on one it found already there.
             for (const RecordID& id : delta.changed[RecordKind::transaction]) {
                 const LedgerTransaction* line = l.transaction(id.uuid());
                 if (!line || line->rawDescription != "HILLTOP HARDWARE") continue;
                 l.transactions.update(id.uuid(), [](LedgerTransaction& noted) { noted.note = "Paint"; });
             }
             return delta;
         }}},
         {true}},
        {"a note hidden, another hidden, the first again", hide("large-expense:2026-02"),
         {{hide("missing-month:2026-01")}, {hide("large-expense:2026-02")}}, {true, false}},
        {"a correction, then the same saved five seconds later", correctionAt(row, Cents{-2750}, 100),
         {{correctionAt(row, Cents{-2750}, 105)}}, {false}},
        {"a correction, then another amount", correctionAt(row, Cents{-2750}, 100),
         {{correctionAt(row, Cents{-2600}, 100)}}, {true}},
    };
    for (const Case& c : cases) {
        const std::vector<bool> named = namedAfterEach(ledger, c.refused, c.saves);
        QVERIFY2(named == c.named, c.name);
    }
    // A line the bank wrote twice is two rows: one of them saved leaves the other lost.
    Ledger once = ledger;
    const UUID cafe = addRow(once, account, "TWICE CAFE");
    const Body twice = [cafe](Ledger& l) {
        LedgerTransaction second = *l.transaction(cafe);
        second.id = UUID::random();
        l.transactions.put(second);
        LedgerDelta delta;
        delta.change(RecordKind::transaction, second.id);
        return delta;
    };
    QCOMPARE(namedAfterEach(once, twice, {{tokyo}}), std::vector<bool>({true}));
    // A view of one record reads the same however the sets it shows were stored.
    Ledger one = ledger;
    Ledger other = ledger;
    one.settings.update([](LedgerSettings& s) { s.dismissedNotes = {"a", "b"}; s.paymentServices = {PaymentService::zelle, PaymentService::venmo}; });
    other.settings.update([](LedgerSettings& s) { s.dismissedNotes = {"b", "a", "b"}; s.paymentServices = {PaymentService::venmo, PaymentService::zelle}; });
    const RecordView settingsView{RecordKind::settings, RecordID::forKind(RecordKind::settings, kSettingsRecordID)};
    QVERIFY(sameView(one, other, settingsView));
    QCOMPARE(asSeen(one, settingsView), asSeen(other, settingsView));
    other.settings.update([](LedgerSettings& s) { s.dismissedNotes = {"a"}; });
    QVERIFY(!sameView(one, other, settingsView));
}

QTEST_MAIN(RefusedChangeTests)
#include "RefusedChangeTests.moc"
