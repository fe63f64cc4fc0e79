// The Rules & Merchants screen and its sheets over a real data file: writing a rule with its preview, refused
// bounds, rules over several accounts, order and switches, the built-in rules, merchant maintenance (asking only
// before a merge, which cannot be undone), the page kept in place across saves, colours that follow the
// appearance; saves that fail keep the sheet open. Every save here files the ledger again or goes over every
// transaction, so each is written away from the window, and what asked for it shows it is saving until the outcome.

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <thread>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "NamesAsWritten.h"
#include "Appearance/SkinStore.h"
#include "Appearance/Theme.h"
#include "Controls/SheetSave.h"
#include "LightAndDark.h"
#include "FaultyVFS.h"
#include "Matching/BuiltInKnowledge.h"
#include "Pictures.h"
#include "Review/RuleText.h"
#include "ReviewTestSupport.h"
#include "Rules/MerchantEditorSheet.h"
#include "Rules/RuleEditorSheet.h"
#include "Controls/SavingButton.h"
#include "Rules/RulesView.h"
#include "Runtime/LedgerRuntime.h"
#include "ShownWindow.h"
#include "DesktopScreen.h"
#include "StillPage.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::checkNamesShowAsWritten;
using mossbridge::testing::answerNextConfirmation;
using mossbridge::testing::refuseAnyConfirmation;

namespace {

Rule makeRule(const std::string& name, const std::string& pattern, const Ledger& ledger, Date now) {
    Rule rule;
    rule.id = UUID::random();
    rule.name = name;
    rule.pattern = pattern;
    rule.kind = TransactionKind::expense;
    for (const LedgerCategory& category : ledger.categories) {
        if (category.group == CategoryGroup::expense) {
            rule.categoryID = category.id;
            break;
        }
    }
    rule.createdAt = now;
    return rule;
}

std::unique_ptr<LedgerRuntime> runtimeWithRules(AppFixture& fixture, const std::vector<std::string>& patterns) {
    Ledger ledger = fixture.demoLedger();
    double offset = 0;
    for (const std::string& pattern : patterns) {
        Rule rule = makeRule(pattern + " rule", pattern, ledger, fixture.now().addingSeconds(offset++));
        ledger.addRule(rule, false, false);
    }
    return fixture.runtimeWith(ledger);
}

void choose(QComboBox* menu, const QString& text) {
    const int index = menu->findText(text, Qt::MatchContains);
    QVERIFY2(index >= 0, qPrintable(text));
    menu->setCurrentIndex(index);
}

// A merchant of the demo household that some active transaction uses.
const Merchant* usedMerchant(const Ledger& ledger, std::size_t skip = 0) {
    std::vector<const Merchant*> used;
    for (const Merchant& merchant : ledger.merchants) {
        for (const LedgerTransaction& t : ledger.transactions) {
            if (t.isActive() && t.merchantID == merchant.id) {
                used.push_back(&merchant);
                break;
            }
        }
    }
    std::sort(used.begin(), used.end(), [](auto* a, auto* b) { return a->name < b->name; });
    return skip < used.size() ? used[skip] : nullptr;
}

// A rule or merchant sheet opened on the Rules screen with a change typed in: a new rule filing "TARGET" as transfers,
// or `merchantID`'s default filing made a transfer (and its name `newName` when given).
struct TypedSheet {
    QDialog* sheet = nullptr;
    QPushButton* save = nullptr;
    QPushButton* cancel = nullptr;
    QWidget* field = nullptr;
    std::function<bool()> click;
};

TypedSheet typeIntoSheet(RulesView& view, bool merchant, const UUID& merchantID, const QString& newName = {}) {
    TypedSheet typed;
    if (merchant) {
        view.editMerchant(merchantID);
        MerchantEditorSheet* editor = view.merchantEditor();
        if (!newName.isEmpty()) editor->nameField()->setText(newName);
        editor->defaultMenu()->setCurrentIndex(editor->defaultMenu()->findData("transfer"));
        typed = {editor, editor->saveButton(), editor->cancelButton(), editor->nameField(),
                 [editor] { return editor->saveMerchant(); }};
    } else {
        view.newRule();
        RuleEditorSheet* editor = view.ruleEditor();
        editor->patternField()->setText("TARGET");
        choose(editor->outcomeMenu(), "Transfer");
        typed = {editor, editor->saveButton(), editor->cancelButton(), editor->patternField(),
                 [editor] { return editor->saveRule(); }};
    }
    return typed;
}

}  // namespace

class RulesScreenTests : public QObject {
    Q_OBJECT

private slots:
    // The skin's style and palette, as the application installs them at start-up.
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void screenListsRulesBuiltInsAndMerchants();
    void newRuleWithPreviewCountsIsAddedAtTheTop();
    void previewWaitsForTypingToPause();
    void boundsAreRefusedBesideTheirField_data();
    void boundsAreRefusedBesideTheirField();
    void ruleOverSeveralAccountsKeepsThemAll();
    void failedSaveKeepsTheRuleSheetOpen();
    void sheetSavesAreWrittenAwayFromTheWindow_data();
    void sheetSavesAreWrittenAwayFromTheWindow();
    void ruleSwitchedWhileItsSheetIsOpenStaysSwitched();
    void sheetSavesWaitForAWriteInFlight_data();
    void sheetSavesWaitForAWriteInFlight();
    void deletingARuleAsksNothing();
    void rulesMoveAndSwitch();
    void builtInRuleSwitches();
    void merchantSearchNarrowsTheList();
    void savingAnUnchangedMerchantWritesItAndRefiles();
    void merchantMergeAsksFirst();
    void renamingOntoAnotherMerchantAsksFirst();
    void bankTextsGainedWhileOpenAreShownAndKept();
    void failedMerchantSaveKeepsTheSheetOpen();
    void removingUnusedMerchantsSavesOnceAndAsksNothing_data();
    void removingUnusedMerchantsSavesOnceAndAsksNothing();
    void pageKeepsWhatTheUserHoldsAcrossSaves_data();
    void pageKeepsWhatTheUserHoldsAcrossSaves();
    void savesOfWhatIsShownUpdateTheirRowsInPlace();
    void ampersandsShowAsWritten();
    void aControlWaitingForItsWriteKeepsTheFocus_data();
    void aControlWaitingForItsWriteKeepsTheFocus();
    void anInvalidPatternIsPreviewedAsMatchingNothing();
    void namedTextsTakeTheirRolesFont();
    void thePreviewStaysInViewWhileThePatternIsTyped();
    void aSaveLeavesAnotherChangesFailureNamed_data();
    void aSaveLeavesAnotherChangesFailureNamed();
    void theSearchStaysPutWhileItNarrowsTheList_data();
    void theSearchStaysPutWhileItNarrowsTheList();
    void forgettingABankTextMovesNothingUnderThePointer();
    void aMerchantThatComesOrGoesMovesNothingAboveIt_data();
    void aMerchantThatComesOrGoesMovesNothingAboveIt();
};

void RulesScreenTests::screenListsRulesBuiltInsAndMerchants() {
    AppFixture fixture;
    auto runtime = runtimeWithRules(fixture, {"TARGET", "CAVA"});
    RulesView view(*runtime);
    view.resize(1000, 1400);
    QCOMPARE(view.ruleRows().size(), 2);
    QCOMPARE(view.builtInToggles().size(), static_cast<qsizetype>(BuiltInKnowledge::rules().size()));
    QCOMPARE(view.listedMerchants().size(),
             static_cast<qsizetype>(std::min<std::size_t>(runtime->ledger().merchants.size(), 300)));
    const RuleRow* first = view.ruleRows().front();
    QCOMPARE(first->findChild<QLabel*>("ruleSummary")->text().toStdString(),
             RuleText::summary(first->rule(), runtime->ledger()));
    mossbridge::testing::screenshot(view, "rules-screen");

    AppFixture empty;
    auto bare = empty.runtime();
    RulesView emptyView(*bare);
    QCOMPARE(emptyView.ruleRows().size(), 0);
    bool captionShown = false;
    for (QLabel* label : emptyView.findChildren<QLabel*>()) {
        if (label->text().startsWith("No rules yet.")) captionShown = true;
    }
    QVERIFY(captionShown);
}

void RulesScreenTests::newRuleWithPreviewCountsIsAddedAtTheTop() {
    AppFixture fixture;
    auto runtime = runtimeWithRules(fixture, {"CAVA"});
    RulesView view(*runtime);
    view.newRule();
    RuleEditorSheet* sheet = view.ruleEditor();
    QVERIFY(sheet);
    QVERIFY(!sheet->saveButton()->isEnabled());
    QVERIFY(!sheet->previewBox()->isVisibleTo(sheet));
    QCOMPARE(sheet->saveButton()->text(), QString("Add Rule"));
    QVERIFY(!sheet->deleteButton());

    sheet->patternField()->setText("TARGET");
    choose(sheet->categoryMenu(), "Shopping");
    QVERIFY(sheet->saveButton()->isEnabled());
    QTRY_VERIFY(!sheet->previewPending());
    const Rule built = *sheet->builtRule();
    const RulePreview expected = RulePreview::compute(built, runtime->ledger(), 0);
    QVERIFY(!expected.matchingIDs.empty());
    QCOMPARE(sheet->previewSummary(), RuleEditorSheet::previewSummaryText(expected));
    QCOMPARE(sheet->previewBox()->findChildren<QWidget*>("previewRow").size(),
             static_cast<qsizetype>(std::min<std::size_t>(expected.matchingIDs.size(), 6)));
    mossbridge::testing::screenshot(*sheet, "rule-editor-new");
    mossbridge::testing::screenshot(*sheet->previewBox(), "rule-preview");

    QVERIFY(sheet->saveRule());
    QTRY_VERIFY(!view.ruleEditor());
    const std::vector<Rule> ordered = runtime->ledger().orderedRules();
    QCOMPARE(ordered.size(), std::size_t{2});
    QCOMPARE(ordered.front().pattern, std::string("TARGET"));
    QCOMPARE(ordered.front().name, std::string("TARGET"));  // named after its text
    QCOMPARE(view.ruleRows().size(), 2);
}

void RulesScreenTests::previewWaitsForTypingToPause() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    RuleEditorSheet sheet(*runtime, RuleDraft{UUID::random(), Rule{}, true});
    sheet.outcomeMenu()->setCurrentIndex(sheet.outcomeMenu()->findText("Transfer"));
    for (const char* text : {"T", "TA", "TAR", "TARG", "TARGE", "TARGET"}) sheet.patternField()->setText(text);
    // Nothing is computed while typing goes on; the preview arrives once for the last text.
    QVERIFY(sheet.previewPending());
    QVERIFY(sheet.previewSummary().isEmpty());
    QTRY_VERIFY(!sheet.previewPending());
    const RulePreview expected = RulePreview::compute(*sheet.builtRule(), runtime->ledger(), 0);
    QCOMPARE(sheet.previewSummary(), RuleEditorSheet::previewSummaryText(expected));
}

void RulesScreenTests::boundsAreRefusedBesideTheirField_data() {
    QTest::addColumn<QString>("minimum");
    QTest::addColumn<QString>("maximum");
    QTest::addColumn<bool>("minimumRefused");
    QTest::addColumn<bool>("maximumRefused");
    QTest::newRow("readable") << "12.50" << "-20" << false << false;
    QTest::newRow("unreadable-lower") << "abc" << "" << true << false;
    QTest::newRow("unreadable-upper") << "" << "ten" << false << true;
    QTest::newRow("lower-above-upper") << "50" << "20" << false << true;
    QTest::newRow("letters-after-digits") << "20x" << "" << true << false;
}

void RulesScreenTests::boundsAreRefusedBesideTheirField() {
    QFETCH(QString, minimum);
    QFETCH(QString, maximum);
    QFETCH(bool, minimumRefused);
    QFETCH(bool, maximumRefused);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    RuleEditorSheet sheet(*runtime, RuleDraft{UUID::random(), Rule{}, true});
    sheet.patternField()->setText("TARGET");
    choose(sheet.outcomeMenu(), "Transfer");
    // First bounds that can be read, previewed.
    sheet.minimumField()->setText("1");
    QTRY_VERIFY(!sheet.previewPending());
    QVERIFY(!sheet.previewSummary().isEmpty());
    QVERIFY(sheet.previewBox()->isVisibleTo(&sheet));
    sheet.minimumField()->setText(minimum);
    sheet.maximumField()->setText(maximum);
    QCOMPARE(sheet.minimumError()->isVisibleTo(&sheet), minimumRefused);
    QCOMPARE(sheet.maximumError()->isVisibleTo(&sheet), maximumRefused);
    QCOMPARE(sheet.saveButton()->isEnabled(), !minimumRefused && !maximumRefused);
    // The preview says only what the fields say: bounds that make no rule leave it nothing to show, not the
    // figures of the bounds before.
    QTRY_VERIFY(!sheet.previewPending());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList figures;
    for (QLabel* line : sheet.previewBox()->findChildren<QLabel*>()) {
        if (line->isVisibleTo(&sheet) && !line->text().isEmpty()) figures << line->text();
    }
    if (minimumRefused || maximumRefused) {
        QVERIFY2(figures.isEmpty(), qPrintable(figures.join(" / ")));
        QVERIFY(sheet.previewSummary().isEmpty());
        QVERIFY(!sheet.builtRule());
        QVERIFY(!sheet.saveRule());
        QVERIFY(runtime->ledger().rules.empty());
    } else {
        const RulePreview expected = RulePreview::compute(*sheet.builtRule(), runtime->ledger(), 0);
        QCOMPARE(sheet.previewSummary(), RuleEditorSheet::previewSummaryText(expected));
        QVERIFY(figures.contains(sheet.previewSummary()));
        QCOMPARE(sheet.builtRule()->minimumAmount, std::optional<Cents>(1250));
        QCOMPARE(sheet.builtRule()->maximumAmount, std::optional<Cents>(2000));
    }
}

void RulesScreenTests::ruleOverSeveralAccountsKeepsThemAll() {
    AppFixture fixture;
    Ledger ledger = fixture.demoLedger();
    QVERIFY(ledger.accounts.size() >= 2);
    Rule rule = makeRule("Two accounts", "CAVA", ledger, fixture.now());
    rule.accountIDs = {ledger.accounts[1].id, ledger.accounts[0].id};
    rule.isEnabled = false;
    ledger.addRule(rule, true, false);
    auto runtime = fixture.runtimeWith(ledger);
    RulesView view(*runtime);
    view.editRule(runtime->ledger().orderedRules().front());
    RuleEditorSheet* sheet = view.ruleEditor();
    QVERIFY(sheet);
    const QString shown = sheet->accountMenu()->currentText();
    QVERIFY2(shown.contains(QString::fromStdString(ledger.accounts[0].name)) &&
                 shown.contains(QString::fromStdString(ledger.accounts[1].name)),
             qPrintable(shown));
    mossbridge::testing::screenshot(*sheet, "rule-editor-edit");
    sheet->nameField()->setText("Two accounts, renamed");
    QVERIFY(sheet->saveRule());
    QTRY_VERIFY(!view.ruleEditor());
    const Rule saved = runtime->ledger().orderedRules().front();
    QCOMPARE(saved.accountIDs, rule.accountIDs);
    QCOMPARE(saved.name, std::string("Two accounts, renamed"));
    QVERIFY(!saved.isEnabled);  // a switched-off rule stays off
}

void RulesScreenTests::failedSaveKeepsTheRuleSheetOpen() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    RulesView view(*runtime);
    view.newRule();
    RuleEditorSheet* sheet = view.ruleEditor();
    sheet->patternField()->setText("TARGET");
    choose(sheet->outcomeMenu(), "Transfer");
    disk.failAt(1, true);
    QVERIFY(sheet->saveRule());
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't save the rule: "),
             qPrintable(runtime->errorMessage()));
    QVERIFY(view.ruleEditor());
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->patternField()->text(), QString("TARGET"));
    // Free again, as typed.
    QVERIFY(sheet->patternField()->isEnabled());
    QVERIFY(sheet->saveButton()->isEnabled());
    QCOMPARE(sheet->saveButton()->text(), QString("Add Rule"));
    disk.disarm();
    QVERIFY(sheet->saveRule());
    QTRY_VERIFY(!view.ruleEditor());
    QCOMPARE(runtime->ledger().rules.size(), std::size_t{1});
    // Saved on the retry, the rule's failure is no longer named.
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->unsavedChangeCount(), 0);
}

void RulesScreenTests::sheetSavesAreWrittenAwayFromTheWindow_data() {
    QTest::addColumn<bool>("merchant");  // else a new rule
    QTest::newRow("rule added") << false;
    QTest::newRow("merchant renamed") << true;
}

// With nothing else in flight, the save of a rule or a merchant still files the ledger again away from the window:
// `edit` does not answer before it returns, the sheet shows "Saving…" with its fields held, then the write lands,
// the ledger is filed again and the sheet closes; a relaunch reads it.
void RulesScreenTests::sheetSavesAreWrittenAwayFromTheWindow() {
    QFETCH(bool, merchant);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    // A merchant whose default filing, made a transfer, files some transaction again: what the engine makes of the
    // save, worked out on a copy, is what the sheet's save must store.
    const Ledger before = runtime->ledger();
    std::optional<Merchant> chosenOne;
    Ledger expected;
    for (const Merchant& candidate : before.merchants) {
        expected = before;
        Merchant transfer = candidate;
        transfer.kind = TransactionKind::transfer;
        transfer.categoryID.reset();
        expected.updateMerchant(transfer, true);
        expected.renameMerchant(candidate.id, "Corner Cafe Renamed");
        const bool refiles = std::any_of(before.transactions.begin(), before.transactions.end(), [&](const auto& t) {
            return t.merchantID == candidate.id && expected.transaction(t.id)->kind != t.kind;
        });
        if (refiles) {
            chosenOne = candidate;
            break;
        }
    }
    QVERIFY(chosenOne);
    const Merchant chosen = *chosenOne;
    auto view = std::make_unique<RulesView>(*runtime);
    const TypedSheet typed = typeIntoSheet(*view, merchant, chosen.id, "Corner Cafe Renamed");
    QDialog* sheet = typed.sheet;
    QPushButton* save = typed.save;
    QPushButton* cancel = typed.cancel;
    QWidget* field = typed.field;
    // What filing again must have done, read from a ledger.
    std::function<void(const Ledger&)> check;
    if (merchant) {
        check = [id = chosen.id, &expected](const Ledger& ledger) {
            QCOMPARE(ledger.merchant(id)->name, std::string("Corner Cafe Renamed"));
            for (const LedgerTransaction& t : ledger.transactions) {
                const LedgerTransaction* filed = expected.transaction(t.id);
                QVERIFY(filed);
                QCOMPARE(t.kind, filed->kind);
                QCOMPARE(t.categoryID, filed->categoryID);
            }
        };
    } else {
        QVERIFY(!RulePreview::compute(*view->ruleEditor()->builtRule(), runtime->ledger(), 0).changingIDs.empty());
        check = [](const Ledger& ledger) {
            QCOMPARE(ledger.rules.size(), std::size_t{1});
            const Rule rule = ledger.orderedRules().front();
            QCOMPARE(rule.pattern, std::string("TARGET"));
            const RulePreview filed = RulePreview::compute(rule, ledger, 0);
            QVERIFY(!filed.matchingIDs.empty());
            QVERIFY(filed.changingIDs.empty());  // every match not set by hand is filed by the rule now
            std::size_t transfers = 0;
            for (const UUID& id : filed.matchingIDs) {
                if (ledger.transaction(id)->kind == TransactionKind::transfer) ++transfers;
            }
            QVERIFY(transfers > 0);
        };
    }
    QPointer<QDialog> open = sheet;
    const int revision = runtime->revision();
    // When its turn starts, the save can't be taken back: Cancel is disabled, and Escape closes nothing.
    struct AtStart {
        bool cancelEnabled = true;
        QString saveTitle;
        bool openAfterEscape = false;
    };
    std::optional<AtStart> atStart;
    connect(runtime.get(), &LedgerRuntime::editStarted, sheet, [&, sheet](QObject* context) {
        if (context != sheet) return;
        atStart = AtStart{cancel->isEnabled(), save->text(), false};
        sheet->reject();
        atStart->openAfterEscape = sheet->isVisible();
    });

    sheet->layout()->activate();
    const QRect cancelAt = cancel->geometry();
    const QRect saveAt = save->geometry();
    save->click();
    // Handed over, but not answered: it is written on a thread of its own while the window goes on.
    QVERIFY(runtime->hasPendingEdit(sheet));
    QCOMPARE(runtime->revision(), revision);
    QVERIFY(sheet->isVisible());
    QCOMPARE(save->text(), QString::fromUtf8(SheetSave::kSavingTitle));
    // "Saving…" takes the button's own room: neither it nor Cancel beside it moves.
    sheet->layout()->activate();
    QCOMPARE(cancel->geometry(), cancelAt);
    QCOMPARE(save->geometry(), saveAt);
    QVERIFY(!save->isEnabled());
    QVERIFY(!field->isEnabled());

    QTRY_VERIFY(!open);
    QVERIFY(atStart);
    QVERIFY(!atStart->cancelEnabled);
    QCOMPARE(atStart->saveTitle, QString::fromUtf8(SheetSave::kSavingTitle));
    QVERIFY(atStart->openAfterEscape);
    QCOMPARE(runtime->revision(), revision + 1);
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    check(runtime->ledger());
    // What a relaunch reads.
    view.reset();
    runtime.reset();
    check(fixture.runtime()->ledger());
}

// The rule sheet shows no switch: a rule switched off after its sheet opened stays off when the sheet saves.
void RulesScreenTests::ruleSwitchedWhileItsSheetIsOpenStaysSwitched() {
    AppFixture fixture;
    auto runtime = runtimeWithRules(fixture, {"CAVA"});
    RulesView view(*runtime);
    view.editRule(runtime->ledger().orderedRules().front());
    RuleEditorSheet* sheet = view.ruleEditor();
    QVERIFY(sheet->draft().rule.isEnabled);
    view.ruleRows().front()->setEnabledRule(false);
    sheet->nameField()->setText("Cava, renamed");
    QVERIFY(sheet->saveRule());
    QTRY_VERIFY(!view.ruleEditor());
    const Rule saved = runtime->ledger().orderedRules().front();
    QCOMPARE(saved.name, std::string("Cava, renamed"));
    QVERIFY(!saved.isEnabled);
    QVERIFY(!view.ruleRows().front()->toggle()->isChecked());
}

void RulesScreenTests::sheetSavesWaitForAWriteInFlight_data() {
    QTest::addColumn<bool>("merchant");  // else a new rule
    QTest::newRow("new rule") << false;
    QTest::newRow("merchant's default filing") << true;
}

// A sheet's save made while another write is in flight (an import's, here a note written away from the window)
// waits its turn and is written over it: the sheet stays open as typed until then, one click writes once, and it
// closes once saved with both changes stored.
void RulesScreenTests::sheetSavesWaitForAWriteInFlight() {
    QFETCH(bool, merchant);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const UUID noted = runtime->ledger().transactions.begin()->id;
    const Merchant chosen = *usedMerchant(runtime->ledger());
    auto view = std::make_unique<RulesView>(*runtime);
    const TypedSheet typed = typeIntoSheet(*view, merchant, chosen.id);
    QDialog* sheet = typed.sheet;
    QPushButton* save = typed.save;
    QPushButton* cancel = typed.cancel;
    const std::function<bool()>& click = typed.click;
    QPointer<QDialog> open = sheet;
    const QString name = merchant ? "merchant" : "rule";
    const int revision = runtime->revision();
    QSignalSpy errors(runtime.get(), &LedgerRuntime::errorMessageChanged);
    // Long enough to look at the sheet while its save waits.
    LedgerEdit away(QString(), QStringLiteral("the note from the bank"), [noted, now = runtime->now()](Ledger& ledger) {
        std::this_thread::sleep_for(std::chrono::milliseconds(900));
        return ledger.setNote("from the bank", noted, now);
    });
    away.away = true;
    runtime->edit(std::move(away));
    // Cancel is the runtime's to close: open while the save waits, shut the moment its turn starts.
    std::optional<bool> cancelAtStart;
    connect(runtime.get(), &LedgerRuntime::editStarted, sheet, [&, sheet](QObject* context) {
        if (context != sheet) return;
        cancelAtStart = cancel->isEnabled();
        mossbridge::testing::screenshot(*sheet, name + "-sheet-being-written");
    });

    QVERIFY(click());
    QVERIFY(!click());  // waiting: a second click writes nothing
    QVERIFY(!save->isEnabled());
    QCOMPARE(save->text(), QString::fromUtf8(SheetSave::kSavingTitle));
    QVERIFY(runtime->isWaiting(sheet));
    QVERIFY(cancel->isEnabled());
    mossbridge::testing::saveLightAndDark(*sheet, name + "-sheet-waiting");
    QVERIFY(runtime->isWaiting(sheet));
    QVERIFY(cancel->isEnabled());
    QVERIFY(!cancelAtStart);
    QVERIFY(sheet->isVisible());
    QCOMPARE(runtime->revision(), revision);
    QTRY_VERIFY(cancelAtStart.has_value());
    QCOMPARE(*cancelAtStart, false);
    QTRY_VERIFY(!runtime->isSaving());

    QCOMPARE(runtime->revision(), revision + 2);
    QCOMPARE(errors.count(), 0);
    QTRY_VERIFY(!open);
    QVERIFY(!(merchant ? static_cast<QObject*>(view->merchantEditor()) : view->ruleEditor()));
    auto check = [&](const Ledger& ledger) {
        QCOMPARE(ledger.transaction(noted)->note, std::string("from the bank"));
        if (merchant) {
            QCOMPARE(ledger.merchant(chosen.id)->kind, std::optional<TransactionKind>(TransactionKind::transfer));
        } else {
            QCOMPARE(ledger.rules.size(), std::size_t{1});
            QCOMPARE(ledger.orderedRules().front().pattern, std::string("TARGET"));
        }
    };
    check(runtime->ledger());
    // What a relaunch reads.
    view.reset();
    runtime.reset();
    check(fixture.runtime()->ledger());
}

void RulesScreenTests::deletingARuleAsksNothing() {
    AppFixture fixture;
    auto runtime = runtimeWithRules(fixture, {"CAVA", "TARGET"});
    RulesView view(*runtime);
    const Rule doomed = runtime->ledger().orderedRules().front();
    view.editRule(doomed);
    RuleEditorSheet* sheet = view.ruleEditor();
    QVERIFY(sheet->deleteButton());
    const int revision = runtime->revision();
    bool asked = false;
    refuseAnyConfirmation(&asked);
    sheet->layout()->activate();
    const QRect deleteAt = sheet->deleteButton()->geometry();
    QVERIFY(sheet->deleteRule());
    // Written away from the window: until the outcome the sheet holds, the button pressed reads "Saving…" in its own
    // room and the other keeps its title, held.
    QVERIFY(!sheet->deleteButton()->isEnabled());
    QCOMPARE(sheet->deleteButton()->text(), QString::fromUtf8(SheetSave::kSavingTitle));
    sheet->layout()->activate();
    QCOMPARE(sheet->deleteButton()->geometry(), deleteAt);
    QVERIFY(!sheet->saveButton()->isEnabled());
    QCOMPARE(sheet->saveButton()->text(), QString("Save"));
    QVERIFY(!sheet->nameField()->isEnabled());
    QVERIFY(!sheet->deleteRule());
    QVERIFY(!sheet->saveRule());
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(!asked);
    QCOMPARE(runtime->revision(), revision + 1);
    QCOMPARE(runtime->ledger().rules.size(), std::size_t{1});
    QVERIFY(!runtime->ledger().rules.indexWhere([&](const Rule& rule) { return rule.id == doomed.id; }));
    QCOMPARE(view.ruleRows().size(), 1);
    QTRY_VERIFY(!view.ruleEditor());
}

void RulesScreenTests::rulesMoveAndSwitch() {
    AppFixture fixture;
    auto runtime = runtimeWithRules(fixture, {"FIRST", "SECOND", "THIRD"});
    RulesView view(*runtime);
    auto rows = view.ruleRows();
    QCOMPARE(rows.size(), 3);
    QVERIFY(!rows[0]->upButton()->isEnabled());
    QVERIFY(!rows[2]->downButton()->isEnabled());
    rows[1]->upButton()->click();
    // The move is written away from the window; until then the row's switch and moves wait for it.
    QVERIFY(rows[1]->isSaving());
    QVERIFY(!rows[1]->upButton()->isEnabled());
    QVERIFY(!rows[1]->downButton()->isEnabled());
    QVERIFY(!rows[1]->toggle()->isEnabled());
    QVERIFY(rows[0]->downButton()->isEnabled());  // another row's moves wait their turn in the queue
    if (!mossbridge::testing::pictureFolder().isEmpty()) {
        view.resize(1000, 700);
        view.show();
        QCoreApplication::processEvents();
        mossbridge::testing::screenshot(*view.findChild<QGroupBox*>("yourRules"), "rules-row-moving");
        view.hide();
    }
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(!rows[1]->isSaving());
    QVERIFY(rows[1]->toggle()->isEnabled());
    std::vector<std::string> order;
    for (const Rule& rule : runtime->ledger().orderedRules()) order.push_back(rule.pattern);
    QCOMPARE(order, (std::vector<std::string>{"SECOND", "FIRST", "THIRD"}));
    QCOMPARE(view.ruleRows()[0]->rule().pattern, std::string("SECOND"));

    RuleRow* thirdRow = view.ruleRows()[2];
    thirdRow->toggle()->click();
    // Until the outcome the switch shows what was asked, disabled.
    QVERIFY(!thirdRow->toggle()->isChecked());
    QVERIFY(!thirdRow->toggle()->isEnabled());
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(thirdRow->toggle()->isEnabled());
    const Rule third = runtime->ledger().orderedRules()[2];
    QCOMPARE(third.pattern, std::string("THIRD"));
    QVERIFY(!third.isEnabled);
    QVERIFY(!view.ruleRows()[2]->toggle()->isChecked());

    // Two moves made one after the other both count: the second is read when its turn comes.
    view.ruleRows()[2]->upButton()->click();
    view.ruleRows()[0]->downButton()->click();
    QTRY_VERIFY(!runtime->isSaving());
    order.clear();
    for (const Rule& rule : runtime->ledger().orderedRules()) order.push_back(rule.pattern);
    QCOMPARE(order, (std::vector<std::string>{"THIRD", "SECOND", "FIRST"}));
}

void RulesScreenTests::builtInRuleSwitches() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    RulesView view(*runtime);
    const std::string id = BuiltInKnowledge::rules().front().id;
    QCheckBox* toggle = view.builtInToggles().front();
    QVERIFY(toggle->isChecked());
    toggle->click();
    // Written away from the window: the switch shows what was asked, disabled until the outcome.
    QVERIFY(!toggle->isChecked());
    QVERIFY(!toggle->isEnabled());
    QVERIFY(runtime->ledger().settings->disabledBuiltInRules.empty());
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(toggle->isEnabled());
    const auto& disabled = runtime->ledger().settings->disabledBuiltInRules;
    QCOMPARE(std::count(disabled.begin(), disabled.end(), id), 1);
    QVERIFY(!view.builtInToggles().front()->isChecked());
    view.builtInToggles().front()->click();
    QTRY_VERIFY(!runtime->isSaving());
    const auto& again = runtime->ledger().settings->disabledBuiltInRules;
    QCOMPARE(std::count(again.begin(), again.end(), id), 0);
}

void RulesScreenTests::merchantSearchNarrowsTheList() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    RulesView view(*runtime);
    const qsizetype all = view.listedMerchants().size();
    view.searchField()->setText("  ta ");
    const QStringList narrowed = view.listedMerchants();
    QVERIFY(narrowed.size() < all);
    for (const QString& name : narrowed) QVERIFY(name.toLower().contains("ta"));
    view.searchField()->setText("zzzz-nothing");
    QVERIFY(view.listedMerchants().isEmpty());
}

void RulesScreenTests::savingAnUnchangedMerchantWritesItAndRefiles() {
    AppFixture fixture;
    Ledger ledger = fixture.demoLedger();
    // A merchant with both a category and a spending kind: the picker can show only the category.
    Merchant merchant = *usedMerchant(ledger);
    merchant.kind = TransactionKind::expense;
    for (const LedgerCategory& category : ledger.categories) {
        if (category.group == CategoryGroup::expense) merchant.categoryID = category.id;
    }
    ledger.updateMerchant(merchant, true);
    // A transaction the matcher filed (not by hand), moved by hand to another category behind the matcher's back:
    // only filing everything again puts it back.
    const LedgerTransaction* automatic = nullptr;
    for (const LedgerTransaction& t : ledger.transactions) {
        if (t.isActive() && t.review != ReviewState::confirmed && t.method != MatchMethod::manual && t.categoryID &&
            t.kind == TransactionKind::expense) {
            automatic = &t;
            break;
        }
    }
    QVERIFY(automatic);
    const UUID automaticID = automatic->id;
    const std::optional<UUID> filedUnder = automatic->categoryID;
    std::optional<UUID> elsewhere;
    for (const LedgerCategory& category : ledger.categories) {
        if (category.group == CategoryGroup::expense && category.id != *filedUnder) elsewhere = category.id;
    }
    ledger.transactions.update(automaticID, [&](LedgerTransaction& t) { t.categoryID = elsewhere; });
    auto runtime = fixture.runtimeWith(ledger);
    RulesView view(*runtime);
    view.editMerchant(merchant.id);
    MerchantEditorSheet* sheet = view.merchantEditor();
    QVERIFY(sheet);
    QVERIFY(sheet->isLoaded());
    mossbridge::testing::screenshot(*sheet, "merchant-editor");
    const int revision = runtime->revision();
    QVERIFY(sheet->saveMerchant());
    QTRY_VERIFY(!view.merchantEditor());
    QCOMPARE(runtime->revision(), revision + 1);  // written once
    const Merchant* saved = runtime->ledger().merchant(merchant.id);
    QCOMPARE(saved->name, merchant.name);         // no rename
    QCOMPARE(saved->categoryID, merchant.categoryID);
    QCOMPARE(saved->kind, std::optional<TransactionKind>());  // the kind the picker cannot show is gone
    QCOMPARE(runtime->ledger().transaction(automaticID)->categoryID, filedUnder);  // filed again
    QTRY_VERIFY(!view.merchantEditor());
}

void RulesScreenTests::merchantMergeAsksFirst() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const Merchant source = *usedMerchant(runtime->ledger(), 0);
    const Merchant target = *usedMerchant(runtime->ledger(), 1);
    RulesView view(*runtime);
    view.editMerchant(source.id);
    MerchantEditorSheet* sheet = view.merchantEditor();
    QVERIFY(!sheet->mergeButton()->isEnabled());
    sheet->mergeMenu()->setCurrentIndex(sheet->mergeMenu()->findData(QString::fromStdString(target.id.text())));
    QVERIFY(sheet->mergeButton()->isEnabled());
    QString question;
    answerNextConfirmation(false, &question);
    QVERIFY(!sheet->mergeIntoChosen());
    QVERIFY(question.contains(QString::fromStdString(target.name)));
    QVERIFY(runtime->ledger().merchant(source.id));
    answerNextConfirmation(true);
    QVERIFY(sheet->mergeIntoChosen());
    // Written away from the window; the sheet holds until the outcome: "Merge" reads "Saving…", "Save" keeps its
    // title, held.
    QVERIFY(!sheet->mergeButton()->isEnabled());
    QCOMPARE(sheet->mergeButton()->text(), QString::fromUtf8(SheetSave::kSavingTitle));
    QVERIFY(!sheet->nameField()->isEnabled());
    QVERIFY(!sheet->saveButton()->isEnabled());
    QCOMPARE(sheet->saveButton()->text(), QString("Save"));
    QVERIFY(!sheet->saveMerchant());
    QTRY_VERIFY(!view.merchantEditor());
    QVERIFY(!runtime->ledger().merchant(source.id));
    QVERIFY(runtime->ledger().merchant(target.id));
}

void RulesScreenTests::renamingOntoAnotherMerchantAsksFirst() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const Merchant source = *usedMerchant(runtime->ledger(), 0);
    const Merchant other = *usedMerchant(runtime->ledger(), 1);
    MerchantEditorSheet sheet(*runtime, source.id);
    sheet.nameField()->setText(QString::fromStdString(other.name).toUpper());
    answerNextConfirmation(false);
    QVERIFY(!sheet.saveMerchant());
    QVERIFY(runtime->ledger().merchant(source.id));
    answerNextConfirmation(true);
    QVERIFY(sheet.saveMerchant());
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(!runtime->ledger().merchant(source.id));

    // A plain rename asks nothing.
    MerchantEditorSheet renaming(*runtime, other.id);
    renaming.nameField()->setText("A Brand New Name");
    bool asked = false;
    refuseAnyConfirmation(&asked);
    QVERIFY(renaming.saveMerchant());
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(!asked);
    QCOMPARE(runtime->ledger().merchant(other.id)->name, std::string("A Brand New Name"));
}

// A merchant that gains bank texts while its sheet is open (another merged into it, a filing remembered) shows them
// in the sheet, and "Save" keeps them: it writes the bank texts the merchant holds at its turn but those forgotten in
// the sheet, never the list as the sheet opened.
void RulesScreenTests::bankTextsGainedWhileOpenAreShownAndKept() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    Merchant kept = *usedMerchant(runtime->ledger(), 0);
    Merchant merged = *usedMerchant(runtime->ledger(), 1);
    const auto setKeys = [&runtime](const UUID& id, std::vector<std::string> keys) {
        runtime->edit(LedgerEdit(QStringLiteral("the merchant"), QStringLiteral("keys"), [id, keys](Ledger& ledger) {
            Merchant merchant = *ledger.merchant(id);
            merchant.keys = keys;
            return ledger.updateMerchant(merchant, false);
        }));
        mossbridge::testing::waitForSaves(*runtime);
    };
    setKeys(kept.id, {"KEPT ONE", "KEPT TWO"});
    setKeys(merged.id, {"MERGED IN"});
    MerchantEditorSheet sheet(*runtime, kept.id);
    QVERIFY(sheet.isLoaded());
    sheet.forgetKey("KEPT TWO");
    runtime->edit(LedgerEdit(QStringLiteral("the merge of the merchants"), QStringLiteral("merge"),
                             [from = merged.id, into = kept.id](Ledger& ledger) {
                                 return ledger.mergeMerchants(from, into);
                             }));
    mossbridge::testing::waitForSaves(*runtime);
    // Shown at once, the one forgotten still forgotten.
    QStringList shown;
    for (QWidget* row : sheet.findChildren<QWidget*>(QStringLiteral("bankText"))) {
        if (!row->isHidden()) shown << row->property("bankText").toString();
    }
    shown.sort();
    QCOMPARE(shown, QStringList({"KEPT ONE", "MERGED IN"}));
    QVERIFY(sheet.saveMerchant());
    mossbridge::testing::waitForSaves(*runtime);
    std::vector<std::string> keys = runtime->ledger().merchant(kept.id)->keys;
    std::sort(keys.begin(), keys.end());
    QCOMPARE(keys, std::vector<std::string>({"KEPT ONE", "MERGED IN"}));
}

void RulesScreenTests::failedMerchantSaveKeepsTheSheetOpen() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const Merchant merchant = *usedMerchant(runtime->ledger());
    RulesView view(*runtime);
    view.editMerchant(merchant.id);
    MerchantEditorSheet* sheet = view.merchantEditor();
    sheet->defaultMenu()->setCurrentIndex(sheet->defaultMenu()->findData("transfer"));
    disk.failAt(1, true);
    QVERIFY(sheet->saveMerchant());
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(!runtime->errorMessage().isEmpty());
    QVERIFY(sheet->isVisible());
    QCOMPARE(sheet->defaultChoice(), QString("transfer"));
    QVERIFY(sheet->defaultMenu()->isEnabled());
    QCOMPARE(sheet->saveButton()->text(), QString("Save"));
    disk.disarm();
    QVERIFY(sheet->saveMerchant());
    QTRY_VERIFY(!view.merchantEditor());
    QCOMPARE(runtime->ledger().merchant(merchant.id)->kind, std::optional<TransactionKind>(TransactionKind::transfer));
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
}

void RulesScreenTests::removingUnusedMerchantsSavesOnceAndAsksNothing_data() {
    QTest::addColumn<bool>("oneUnused");
    QTest::newRow("one-unused") << true;
    QTest::newRow("none-unused") << false;
}

void RulesScreenTests::removingUnusedMerchantsSavesOnceAndAsksNothing() {
    QFETCH(bool, oneUnused);
    AppFixture fixture;
    Ledger ledger = fixture.demoLedger();
    ledger.pruneUnusedMerchants();
    Merchant unused;
    unused.id = UUID::random();
    unused.name = "Nobody Uses Me";
    if (oneUnused) ledger.merchants.put(unused);
    auto runtime = fixture.runtimeWith(ledger);
    const std::size_t before = runtime->ledger().merchants.size();
    RulesView view(*runtime);
    QCOMPARE(view.listedMerchants().contains("Nobody Uses Me"), oneUnused);
    if (!mossbridge::testing::pictureFolder().isEmpty()) {
        view.resize(1000, 700);
        view.show();
        QTRY_VERIFY(view.removeUnusedButton()->width() > 0);
        QCoreApplication::processEvents();
    }
    const int revision = runtime->revision();
    bool asked = false;
    refuseAnyConfirmation(&asked);
    view.removeUnusedMerchants();
    // Written away from the window; the button says so until the outcome.
    QVERIFY(!view.removeUnusedButton()->isEnabled());
    QCOMPARE(view.removeUnusedButton()->text(), QString::fromUtf8(SheetSave::kSavingTitle));
    if (oneUnused) {
        auto* box = view.findChild<QGroupBox*>("merchants");
        mossbridge::testing::savePicture(box->grab(QRect(0, box->height() - 160, box->width(), 160)),
                                         "merchants-removing");
    }
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(view.removeUnusedButton()->isEnabled());
    QCOMPARE(view.removeUnusedButton()->text(), QString("Remove Unused Merchants"));
    QVERIFY(!asked);
    QCOMPARE(runtime->revision(), revision + 1);  // one save, also when nothing went
    QVERIFY(runtime->statusMessage().isEmpty());
    QVERIFY(runtime->errorMessage().isEmpty());
    QCOMPARE(runtime->ledger().merchants.size(), before - (oneUnused ? 1 : 0));
    QVERIFY(!runtime->ledger().merchant(unused.id));
    QVERIFY(!view.listedMerchants().contains("Nobody Uses Me"));
}

void RulesScreenTests::pageKeepsWhatTheUserHoldsAcrossSaves_data() {
    QTest::addColumn<QString>("save");
    for (const QString& save : mossbridge::testing::unrelatedSaves()) QTest::newRow(qPrintable(save)) << save;
    QTest::newRow("own-built-in-switch") << "builtIn";
}

void RulesScreenTests::pageKeepsWhatTheUserHoldsAcrossSaves() {
    QFETCH(QString, save);
    AppFixture fixture;
    auto runtime = runtimeWithRules(fixture, {"TARGET", "CAVA"});
    RulesView view(*runtime);
    view.resize(1000, 600);
    view.show();
    QApplication::setActiveWindow(&view);
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.searchField()->setText("a");
    view.searchField()->setFocus();
    view.searchField()->setCursorPosition(0);
    QScrollBar* scroll = view.findChild<QScrollArea*>()->verticalScrollBar();
    QTRY_VERIFY(scroll->maximum() > 200);
    scroll->setValue(200);
    const QList<RuleRow*> rules = view.ruleRows();
    QList<QPointer<RuleRow>> ruleRows(rules.begin(), rules.end());
    const QList<MerchantRow*> merchants = view.merchantRows();
    QList<QPointer<MerchantRow>> merchantRows(merchants.begin(), merchants.end());
    const QStringList listed = view.listedMerchants();

    if (save == "builtIn") {
        view.builtInToggles().back()->click();
        QTRY_VERIFY(!runtime->isSaving());
    } else {
        QVERIFY(mossbridge::testing::saveUnrelated(*runtime, save));
    }
    QVERIFY(runtime->errorMessage().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(view.searchField()->text(), QString("a"));
    QTRY_VERIFY(view.searchField()->hasFocus());
    QCOMPARE(view.searchField()->cursorPosition(), 0);
    QCOMPARE(scroll->value(), 200);
    QCOMPARE(view.listedMerchants(), listed);
    for (const QPointer<RuleRow>& row : ruleRows) QVERIFY(row);  // the very same rows
    for (const QPointer<MerchantRow>& row : merchantRows) QVERIFY(row);
    QCOMPARE(view.ruleRows().size(), ruleRows.size());
}

void RulesScreenTests::savesOfWhatIsShownUpdateTheirRowsInPlace() {
    AppFixture fixture;
    auto runtime = runtimeWithRules(fixture, {"TARGET", "CAVA", "SAFEWAY"});
    RulesView view(*runtime);
    QPointer<RuleRow> first = view.ruleRows().front();
    QPointer<RuleRow> last = view.ruleRows().back();

    // A rule renamed and switched off elsewhere: its row shows it, in the secondary colour.
    Rule renamed = first->rule();
    renamed.name = "Big box store";
    renamed.isEnabled = false;
    Ledger copy = runtime->ledger();
    QVERIFY(mossbridge::testing::saveCopy(*runtime, copy.updateRule(renamed, true), copy));
    QVERIFY(first);
    QCOMPARE(first->nameLabel()->text(), QString("Big box store"));
    QVERIFY(!first->toggle()->isChecked());
    QCOMPARE(first->nameLabel()->foregroundRole(), QPalette::PlaceholderText);

    // Moving the last rule up keeps its row and moves it.
    last->upButton()->click();
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(last);
    QCOMPARE(view.ruleRows().indexOf(last.data()), 1);
    QVERIFY(last->downButton()->isEnabled());

    // A deleted rule's row goes; a new one gets a row at the top.
    copy = runtime->ledger();
    QVERIFY(mossbridge::testing::saveCopy(*runtime, copy.deleteRule(renamed.id, true), copy));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!first);
    QCOMPARE(view.ruleRows().size(), 2);
    copy = runtime->ledger();
    Rule added = makeRule("Newest", "NEWEST", copy, fixture.now());
    QVERIFY(mossbridge::testing::saveCopy(*runtime, copy.addRule(added, true, true), copy));
    QCOMPARE(view.ruleRows().front()->rule().id, added.id);
    QVERIFY(!view.ruleRows().front()->upButton()->isEnabled());

    // A merchant renamed elsewhere keeps its row and shows the new name.
    const Merchant merchant = *usedMerchant(runtime->ledger());
    QPointer<MerchantRow> row;
    for (MerchantRow* candidate : view.merchantRows()) {
        if (candidate->name() == QString::fromStdString(merchant.name)) row = candidate;
    }
    QVERIFY(row);
    copy = runtime->ledger();
    QVERIFY(mossbridge::testing::saveCopy(*runtime, copy.renameMerchant(merchant.id, merchant.name + " Renamed"), copy));
    QVERIFY(row);
    QCOMPARE(row->name(), QString::fromStdString(merchant.name + " Renamed"));
}

void RulesScreenTests::ampersandsShowAsWritten() {
    AppFixture fixture;
    Ledger ledger = fixture.demoLedger();
    Rule rule = makeRule("Barnes & Noble", "BARNES & NOBLE", ledger, fixture.now());
    ledger.addRule(rule, true, false);
    const Merchant merchant = *usedMerchant(ledger);
    const UUID other = usedMerchant(ledger, 1)->id;
    ledger.renameMerchant(merchant.id, "Johnson & Johnson");
    ledger.renameMerchant(other, "Barnes & Noble");
    std::vector<Account> accounts = ledger.accounts.values();
    accounts.front().name = "Savings & Loan";
    ledger.accounts.assign(accounts);
    auto runtime = fixture.runtimeWith(ledger);
    RulesView view(*runtime);
    QCOMPARE(view.ruleRows().front()->nameLabel()->text(), QString("Barnes & Noble"));
    QVERIFY(view.listedMerchants().contains("Johnson & Johnson"));
    // Every button and box title that reads "&" as a mnemonic holds none, and no text shows a doubled "&".
    for (QAbstractButton* button : view.findChildren<QAbstractButton*>()) {
        QVERIFY2(!QString(button->text()).remove("&&").contains('&'), qPrintable(button->text()));
    }
    for (QGroupBox* box : view.findChildren<QGroupBox*>()) {
        QVERIFY2(!QString(box->title()).remove("&&").contains('&'), qPrintable(box->title()));
    }
    for (QLabel* label : view.findChildren<QLabel*>()) {
        if (!label->buddy()) QVERIFY2(!label->text().contains("&&"), qPrintable(label->text()));
    }
    QCOMPARE(view.findChild<QGroupBox*>("yourRules")->title(), QString("Your rules"));

    // The sheets: the rule's merchant and accounts, the merchant's name, its categories and merge targets.
    view.editRule(runtime->ledger().orderedRules().front());
    RuleEditorSheet* editor = view.ruleEditor();
    QVERIFY(editor);
    editor->merchantField()->setText("Barnes & Noble");
    QVERIFY(editor->accountMenu()->findText("Savings & Loan") > 0);
    QVERIFY(editor->categoryMenu()->findText("Gifts & Donations") > 0);
    checkNamesShowAsWritten(editor);
    if (QTest::currentTestFailed()) return;
    editor->reject();
    view.editMerchant(merchant.id);
    MerchantEditorSheet* sheet = view.merchantEditor();
    QVERIFY(sheet);
    QCOMPARE(sheet->nameField()->text(), QString("Johnson & Johnson"));
    QVERIFY(sheet->defaultMenu()->findText("Gifts & Donations", Qt::MatchContains) > 0);
    QVERIFY(sheet->mergeMenu()->findText("Barnes & Noble") > 0);
    checkNamesShowAsWritten(sheet);
}

void RulesScreenTests::aControlWaitingForItsWriteKeepsTheFocus_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("Remove Unused Merchants") << "remove unused";
    QTest::newRow("a rule's switch") << "rule switch";
    QTest::newRow("a rule's move down") << "rule down";
    QTest::newRow("a built-in rule's switch") << "built-in switch";
}

// A control pressed from the keyboard that is unavailable while its write waits keeps the focus beside itself, on
// nothing that takes keys: typed meanwhile, keys filter no list and switch nothing. After the outcome the focus is back
// on the control.
void RulesScreenTests::aControlWaitingForItsWriteKeepsTheFocus() {
    QFETCH(QString, control);
    AppFixture fixture;
    auto runtime = runtimeWithRules(fixture, {"FIRST", "SECOND", "THIRD"});
    RulesView view(*runtime);
    view.resize(1000, 680);
    view.show();
    QApplication::setActiveWindow(&view);
    QVERIFY(QTest::qWaitForWindowActive(&view));
    const QStringList listed = view.listedMerchants();
    QWidget* pressed = nullptr;
    if (control == "remove unused") {
        pressed = view.removeUnusedButton();
    } else if (control == "rule switch") {
        pressed = view.ruleRows()[1]->toggle();
    } else if (control == "rule down") {
        pressed = view.ruleRows()[0]->downButton();
    } else {
        pressed = view.builtInToggles().front();
    }
    pressed->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(pressed->hasFocus());
    QTest::keyClick(pressed, Qt::Key_Space);
    QVERIFY(runtime->isSaving());
    QVERIFY(!pressed->isEnabled());
    QTRY_VERIFY(QApplication::focusWidget() && QApplication::focusWidget() != pressed);
    QWidget* waiting = QApplication::focusWidget();
    QVERIFY2(waiting->focusPolicy() == Qt::NoFocus,
             qPrintable(waiting->objectName() + " " + waiting->metaObject()->className()));
    QTest::keyClicks(waiting, "ta ");

    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(view.searchField()->text(), QString());
    if (control != "remove unused") QCOMPARE(view.listedMerchants(), listed);
    QTRY_COMPARE(QApplication::focusWidget(), pressed);
}

// A pattern that is not valid makes a rule that matches nothing: the box stays while the text is not empty and says
// so, rather than going or keeping the figures of the pattern before.
void RulesScreenTests::anInvalidPatternIsPreviewedAsMatchingNothing() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    RuleEditorSheet sheet(*runtime, RuleDraft{UUID::random(), Rule{}, true});
    choose(sheet.matchMenu(), "matches pattern");
    choose(sheet.outcomeMenu(), "Transfer");
    sheet.patternField()->setText("TARGET");
    QTRY_VERIFY(!sheet.previewPending());
    QVERIFY(sheet.previewBox()->isVisibleTo(&sheet));
    QVERIFY(!sheet.previewBox()->findChildren<QWidget*>("previewRow").isEmpty());

    for (const char* pattern : {"TARGET(", "("}) {
        sheet.patternField()->setText(pattern);
        QCOMPARE(sheet.regexError(), std::optional<QString>("That pattern isn't valid."));
        QVERIFY(!sheet.saveButton()->isEnabled());
        QVERIFY(sheet.previewBox()->isVisibleTo(&sheet));
        QTRY_VERIFY(!sheet.previewPending());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(sheet.previewBox()->isVisibleTo(&sheet));
        QCOMPARE(sheet.previewSummary(), QString("Matches 0 transactions; 0 would change."));
        QVERIFY(sheet.previewBox()->findChildren<QWidget*>("previewRow").isEmpty());
    }
    mossbridge::testing::screenshot(sheet, "rule-editor-invalid-pattern");

    // An unreadable bound still makes no rule: no box, no figures.
    sheet.minimumField()->setText("abc");
    QVERIFY(!sheet.previewBox()->isVisibleTo(&sheet));
    QTRY_VERIFY(!sheet.previewPending());
    QVERIFY(sheet.previewSummary().isEmpty());
    // Nor does a text of blanks.
    sheet.minimumField()->clear();
    sheet.patternField()->setText("   ");
    QVERIFY(!sheet.previewBox()->isVisibleTo(&sheet));
}

// Each text the screen and the rule sheet name by a role is in that role's font: the summaries and detail lines
// under a rule's or merchant's name are captions, as is the note beside "New Rule…"; a preview row is one size, its
// amount with digits of one width.
void RulesScreenTests::namedTextsTakeTheirRolesFont() {
    AppFixture fixture;
    auto runtime = runtimeWithRules(fixture, {"TARGET"});
    RulesView view(*runtime);
    view.resize(1000, 680);
    QVERIFY(!view.listedMerchants().isEmpty());
    mossbridge::testing::checkRoleFonts(view, {
                                                  {"ruleName", Theme::bodyFont(), false},
                                                  {"ruleSummary", Theme::captionFont(), true},
                                                  {"builtInSummary", Theme::captionFont(), true},
                                                  {"merchantDetail", Theme::captionFont(), true},
                                                  {"handSetNote", Theme::captionFont(), true},
                                              });
    if (QTest::currentTestFailed()) return;
    QCOMPARE(view.findChild<QLabel*>("handSetNote")->text(),
             QStringLiteral("Rules never change transactions you set by hand."));

    RuleEditorSheet sheet(*runtime, RuleDraft{UUID::random(), Rule{}, true});
    choose(sheet.outcomeMenu(), "Transfer");
    sheet.patternField()->setText("TARGET");
    QTRY_VERIFY(!sheet.previewPending());
    QVERIFY(!sheet.previewBox()->findChildren<QWidget*>("previewRow").isEmpty());
    mossbridge::testing::checkRoleFonts(
        *sheet.previewBox(), {
                                 {"previewSummary", Theme::withWeight(Theme::calloutFont(), QFont::Medium), false},
                                 {"previewDate", Theme::captionFont(), true},
                                 {"previewText", Theme::captionFont(), true},
                                 {"previewAmount", Theme::withMonospacedDigits(Theme::captionFont()), false},
                             });
}

// At the size the sheet opens at, the box of what the rule would do stands whole between the form and the buttons
// while a pattern is typed, and the form scrolls on its own: tabbing through it brings every field into view, the
// box staying where it is.
void RulesScreenTests::thePreviewStaysInViewWhileThePatternIsTyped() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    RuleEditorSheet sheet(*runtime, RuleDraft{UUID::random(), Rule{}, true});
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    QCOMPARE(sheet.size(), QSize(640, 640));
    QTRY_COMPARE(QApplication::focusWidget(), sheet.nameField());

    // A text nearly every transaction holds: the box at its tallest, with all its rows.
    sheet.patternField()->setFocus();
    QTest::keyClicks(sheet.patternField(), "A");
    QTRY_VERIFY(!sheet.previewPending());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(sheet.previewBox()->findChildren<QWidget*>("previewRow").size(),
             static_cast<qsizetype>(RuleEditorSheet::kPreviewRows));

    auto rectIn = [](QWidget* widget, QWidget* ancestor) {
        return QRect(widget->mapTo(ancestor, QPoint(0, 0)), widget->size());
    };
    auto* form = sheet.findChild<QScrollArea*>();
    QVERIFY(form);
    QVERIFY(!form->isAncestorOf(sheet.previewBox()));
    auto boxInView = [&] {
        const QRect box = rectIn(sheet.previewBox(), &sheet);
        const QRect buttons = rectIn(sheet.saveButton(), &sheet);
        const QRect shownForm = rectIn(form, &sheet);
        return sheet.previewBox()->isVisible() && sheet.rect().contains(box) && box.top() >= shownForm.bottom() &&
               box.bottom() < buttons.top();
    };
    QTRY_VERIFY2(boxInView(), qPrintable(QStringLiteral("box at %1, sheet %2")
                                             .arg(rectIn(sheet.previewBox(), &sheet).top())
                                             .arg(sheet.height())));
    for (QWidget* row : sheet.previewBox()->findChildren<QWidget*>("previewRow")) {
        QVERIFY(sheet.rect().contains(rectIn(row, &sheet)));
    }
    // The field being typed in stays in view above the box.
    QVERIFY(form->viewport()->rect().contains(rectIn(sheet.patternField(), form->viewport())));
    mossbridge::testing::screenshot(sheet, "rule-editor-preview-in-view");

    // Every field of the form comes into view when Tab reaches it, down to the category.
    QWidget* const last = sheet.categoryMenu();
    QVERIFY(last->isVisibleTo(&sheet));
    const QRect boxBefore = rectIn(sheet.previewBox(), &sheet);
    QWidgetList reached;
    for (int i = 0; i < 30 && QApplication::focusWidget() != last; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        if (!form->widget()->isAncestorOf(focused)) continue;
        reached << focused;
        QTRY_VERIFY2(form->viewport()->rect().contains(rectIn(focused, form->viewport())),
                     qPrintable(QString::fromLatin1(focused->metaObject()->className())));
    }
    QCOMPARE(QApplication::focusWidget(), last);
    const QWidgetList fields = {sheet.accountMenu(),  sheet.directionMenu(), sheet.minimumField(),
                                sheet.maximumField(), sheet.merchantField(), sheet.outcomeMenu()};
    for (QWidget* field : fields) {
        QVERIFY2(reached.contains(field), qPrintable(QString::fromLatin1(field->metaObject()->className())));
    }
    QVERIFY(form->verticalScrollBar()->value() > 0);
    QCOMPARE(rectIn(sheet.previewBox(), &sheet), boxBefore);
    QVERIFY(boxInView());
    mossbridge::testing::screenshot(sheet, "rule-editor-form-scrolled");

    // Typing in a field low in the form: a bound that makes no rule takes the box away and a readable one brings it
    // back, and the field stays where it is under the pointer all along.
    while (QApplication::focusWidget() != sheet.minimumField()) {
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused, Qt::Key_Backtab);
        QVERIFY(QApplication::focusWidget() != focused);
    }
    QTRY_VERIFY(form->viewport()->rect().contains(rectIn(sheet.minimumField(), form->viewport())));
    auto settle = [&] {
        QTRY_VERIFY(!sheet.previewPending());
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::sendPostedEvents();
    };
    settle();
    const QRect field = rectIn(sheet.minimumField(), &sheet);
    QTest::keyClicks(sheet.minimumField(), "abc");
    settle();
    QVERIFY(!sheet.previewBox()->isVisible());
    QCOMPARE(rectIn(sheet.minimumField(), &sheet), field);
    sheet.minimumField()->clear();
    QTest::keyClicks(sheet.minimumField(), "5");
    settle();
    QVERIFY(boxInView());
    QCOMPARE(rectIn(sheet.minimumField(), &sheet), field);
}

void RulesScreenTests::aSaveLeavesAnotherChangesFailureNamed_data() {
    QTest::addColumn<QString>("refused");
    QTest::newRow("a rule's deletion refused, the rule saved") << "rule deletion";
    QTest::newRow("a merchant's merge refused, the merchant saved") << "merchant merge";
    QTest::newRow("a rule's move refused, another rule moved") << "rule move";
}

// Two changes are two changes, also of one record: the deletion (merge, move) refused by the disk stays named on the
// error bar and counted as unsaved, so quitting asks, when a save of the same rule (the same merchant, another rule's
// move) goes through afterwards.
void RulesScreenTests::aSaveLeavesAnotherChangesFailureNamed() {
    QFETCH(QString, refused);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = runtimeWithRules(fixture, {"CAVA", "TARGET", "SAFEWAY"});
    const std::vector<Rule> rules = runtime->ledger().orderedRules();
    const Merchant source = *usedMerchant(runtime->ledger(), 0);
    const Merchant target = *usedMerchant(runtime->ledger(), 1);
    RulesView view(*runtime);
    disk.failAt(1, /*sticky=*/true);
    if (refused == "merchant merge") {
        view.editMerchant(source.id);
        MerchantEditorSheet* editor = view.merchantEditor();
        editor->mergeMenu()->setCurrentIndex(editor->mergeMenu()->findData(QString::fromStdString(target.id.text())));
        answerNextConfirmation(true);
        QVERIFY(editor->mergeIntoChosen());
    } else if (refused == "rule deletion") {
        view.editRule(rules.front());
        QVERIFY(view.ruleEditor()->deleteRule());
    } else {
        view.ruleRows()[1]->upButton()->click();
    }
    QTRY_VERIFY(!runtime->isSaving());
    disk.disarm();
    const QString failure = runtime->errorMessage();
    const QString sentence = refused == "merchant merge"  ? "Mossbridge couldn't save the merge"
                             : refused == "rule deletion" ? "Mossbridge couldn't save the deletion of the rule"
                                                          : "Mossbridge couldn't save the rule order";
    QVERIFY2(failure.startsWith(sentence), qPrintable(failure));
    QCOMPARE(runtime->unsavedChangeCount(), 1);

    if (refused == "merchant merge") {
        MerchantEditorSheet* editor = view.merchantEditor();
        QVERIFY(editor && editor->isVisible());
        editor->defaultMenu()->setCurrentIndex(editor->defaultMenu()->findData("transfer"));
        QVERIFY(editor->saveMerchant());
        QTRY_VERIFY(!view.merchantEditor());
        QVERIFY(runtime->ledger().merchant(source.id));
        QCOMPARE(runtime->ledger().merchant(source.id)->kind,
                 std::optional<TransactionKind>(TransactionKind::transfer));
    } else if (refused == "rule deletion") {
        RuleEditorSheet* editor = view.ruleEditor();
        QVERIFY(editor && editor->isVisible());
        editor->nameField()->setText("Cava, renamed");
        QVERIFY(editor->saveRule());
        QTRY_VERIFY(!view.ruleEditor());
        QCOMPARE(runtime->ledger().orderedRules().front().name, std::string("Cava, renamed"));
    } else {
        QCOMPARE(runtime->ledger().orderedRules()[1].id, rules[1].id);
        view.ruleRows()[2]->upButton()->click();
        QTRY_VERIFY(!runtime->isSaving());
        QCOMPARE(runtime->ledger().orderedRules()[1].id, rules[2].id);
    }
    QTRY_VERIFY(!runtime->isSaving());
    QCOMPARE(runtime->unsavedChangeCount(), 1);
    QCOMPARE(runtime->errorMessage(), failure);
}

void RulesScreenTests::theSearchStaysPutWhileItNarrowsTheList_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("scrolled");
    for (QSize size : {QSize(1240, 820), QSize(1000, 680)}) {
        for (const char* place : {"top", "middle", "end"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1x%2 %3").arg(size.width()).arg(size.height()).arg(place)))
                << size << QString::fromLatin1(place);
        }
    }
}

// In the main window, the page scrolled to its top, its middle or its end: a few merchants' names typed into the
// search a letter at a time narrow the list under it, and deleted a letter at a time widen it again. At every prefix
// the search is drawn where it was in the window, and the list holds the merchants whose names hold it. Left, the
// search stays put too; scrolled up and back down to its end, the page ends where its content ends.
void RulesScreenTests::theSearchStaysPutWhileItNarrowsTheList() {
    QFETCH(QSize, size);
    QFETCH(QString, scrolled);
    AppFixture fixture;
    mossbridge::testing::ShownWindow shown(fixture.runtimeWithDemoLedger(), size);
    if (QTest::currentTestFailed()) return;
    shown.runtime->setSection(AppSection::rules);
    QCoreApplication::processEvents();
    auto* view = shown.window.findChild<RulesView*>();
    QVERIFY(view);
    QLineEdit* search = view->searchField();
    QScrollArea* page = view->findChild<QScrollArea*>();
    QScrollBar* bar = page->verticalScrollBar();
    auto layOut = [] {
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
    };
    auto drawnAt = [&] { return search->mapTo(&shown.window, QPoint(0, 0)); };
    layOut();
    QTRY_VERIFY(bar->maximum() > 0);

    // The first, a middle and the last name listed, and one that opens as the names most often do.
    const QStringList all = view->listedMerchants();
    QStringList names;
    for (const QString& name : all) {
        if (name.size() > 1 && QString::fromLatin1(name.toLatin1()) == name) names << name;
    }
    QVERIFY(names.size() >= 3);
    names = {names.front(), names[names.size() / 2], names.back(), "Tay"};

    for (const QString& name : names) {
        search->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(search->hasFocus());
        bar->setValue(scrolled == "top" ? 0 : scrolled == "middle" ? bar->maximum() / 2 : bar->maximum());
        layOut();
        const QPoint before = drawnAt();
        QStringList prefixes;
        for (qsizetype i = 1; i <= name.size(); ++i) prefixes << name.left(i);
        for (qsizetype i = name.size() - 1; i >= 0; --i) prefixes << name.left(i);
        for (const QString& prefix : prefixes) {
            if (prefix.size() > search->text().size()) {
                QTest::keyClick(search, prefix.back().toLatin1());
            } else {
                QTest::keyClick(search, Qt::Key_Backspace);
            }
            layOut();
            QCOMPARE(search->text(), prefix);
            QStringList listed;
            for (const QString& merchant : all) {
                if (merchant.contains(prefix.trimmed(), Qt::CaseInsensitive)) listed << merchant;
            }
            QCOMPARE(view->listedMerchants(), listed.mid(0, RulesView::kMerchantRows));
            QVERIFY2(drawnAt() == before, qPrintable(QStringLiteral("after \"%1\": the search is drawn at %2, was at %3")
                                                        .arg(prefix)
                                                        .arg(drawnAt().y())
                                                        .arg(before.y())));
        }

        // Left for the list: nothing moves; the page gives back the room it kept as it is scrolled up.
        QTest::keyClicks(search, name.left(2));
        layOut();
        const QPoint typed = drawnAt();
        view->findChild<QPushButton*>("newRule")->setFocus(Qt::TabFocusReason);
        layOut();
        QCOMPARE(drawnAt(), typed);
        search->clear();
        layOut();
        bar->setValue(0);
        layOut();
        bar->setValue(bar->maximum());
        layOut();
        QWidget* content = page->widget();
        int end = 0;
        for (const QWidget* part : content->findChildren<QWidget*>()) {
            if (part->isVisibleTo(content)) end = std::max(end, part->mapTo(content, QPoint(0, part->height())).y());
        }
        end += content->layout()->contentsMargins().bottom();
        // The room held for the search is given back: the page ends where its content ends.
        QCOMPARE(bar->value() + page->viewport()->height(), std::max(end, page->viewport()->height()));
    }
}

// Each "Forget" of a merchant with three bank texts clicked in turn: the line forgotten goes blank, and the "Forget"
// buttons left and "Merge" are drawn where they were; the focus does not move on to the next "Forget". The last one
// forgotten, the list's caption says it has none.
void RulesScreenTests::forgettingABankTextMovesNothingUnderThePointer() {
    AppFixture fixture;
    Ledger ledger = fixture.demoLedger();
    const Merchant* used = usedMerchant(ledger);
    QVERIFY(used);
    const UUID merchantID = used->id;
    const std::vector<std::string> texts = {"FIRST TEXT", "SECOND TEXT", "THIRD TEXT"};
    ledger.merchants.update(merchantID, [&](Merchant& merchant) { merchant.keys = texts; });
    auto runtime = fixture.runtimeWith(ledger);
    RulesView view(*runtime);
    view.resize(1000, 680);
    view.show();
    QApplication::setActiveWindow(&view);
    QVERIFY(QTest::qWaitForWindowActive(&view));
    view.editMerchant(merchantID);
    MerchantEditorSheet* sheet = view.merchantEditor();
    QVERIFY(sheet);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    const QList<QPushButton*> forgets = sheet->findChildren<QPushButton*>("forget");
    QCOMPARE(forgets.size(), qsizetype(3));
    auto drawn = [sheet](const QWidget* widget) {
        return widget->isVisible() ? widget->mapTo(sheet, QPoint(0, 0)) : QPoint(-1, -1);
    };
    for (qsizetype i = 0; i < forgets.size(); ++i) {
        QList<QPoint> before;
        for (const QPushButton* button : forgets) before << drawn(button);
        const QPoint merge = drawn(sheet->mergeButton());
        QTest::mouseClick(forgets[i], Qt::LeftButton);
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        }
        QCOMPARE(sheet->keys(), std::vector<std::string>(texts.begin() + i + 1, texts.end()));
        QVERIFY(!forgets[i]->isVisible());
        for (qsizetype j = i + 1; j < forgets.size(); ++j) QCOMPARE(drawn(forgets[j]), before[j]);
        QCOMPARE(drawn(sheet->mergeButton()), merge);
        QWidget* focused = QApplication::focusWidget();
        QVERIFY2(!focused || focused->objectName() != "forget", "the focus moved on to the next \"Forget\"");
    }
    // The last one forgotten, the list says at once that it has none, whole, while the sheet is open.
    auto* none = sheet->findChild<QLabel*>("noBankTexts");
    QVERIFY(none);
    QVERIFY(none->isVisible());
    QCOMPARE(none->text(), QStringLiteral("None yet. Choose \u201CRemember\u201D when you file one of its transactions."));
    QVERIFY(none->height() >= none->heightForWidth(none->width()));
    sheet->reject();
}

void RulesScreenTests::aMerchantThatComesOrGoesMovesNothingAboveIt_data() {
    QTest::addColumn<bool>("comes");
    QTest::newRow("a merchant merged into another goes") << false;
    QTest::newRow("a merchant made by another window comes") << true;
}

// The page scrolled to the merchants, a merchant in the middle of the view goes (merged into another) or one comes
// just after it, by a write: in every frame the window paints meanwhile, what is drawn above the change (the rows
// before it, the search) stays where it was; the list is never drawn with its rows spread over its old height.
void RulesScreenTests::aMerchantThatComesOrGoesMovesNothingAboveIt() {
    QFETCH(bool, comes);
    AppFixture fixture;
    mossbridge::testing::ShownWindow shown(fixture.runtimeWithDemoLedger(), QSize(1000, 700));
    if (QTest::currentTestFailed()) return;
    shown.runtime->setSection(AppSection::rules);
    QCoreApplication::processEvents();
    auto* view = shown.window.findChild<RulesView*>();
    QVERIFY(view);
    QScrollArea* page = view->findChild<QScrollArea*>();
    QVERIFY(mossbridge::testing::layoutAtRest(shown.window));
    QList<MerchantRow*> rows = view->merchantRows();
    QVERIFY(rows.size() > 8);
    // The middle row of the list in the middle of the view: many rows above it.
    MerchantRow* middle = rows[rows.size() / 2];
    const QWidget* viewport = page->viewport();
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->value() + middle->mapTo(viewport, QPoint(0, 0)).y() -
                                        viewport->height() / 2);
    QVERIFY(mossbridge::testing::layoutAtRest(shown.window));
    const auto yOf = [](const QWidget* widget) { return widget->mapTo(widget->window(), QPoint(0, 0)).y(); };
    const int top = comes ? yOf(middle) + middle->height() : yOf(middle);
    QPointer<MerchantRow> going = middle;
    mossbridge::testing::StillPage still(&shown.window, page, [&](const QWidget* widget) {
        if (going && (going == widget || going->isAncestorOf(widget))) return false;
        return yOf(widget) + widget->height() <= top;
    });
    QVERIFY(still.watchedCount() > 4);

    const QString name = middle->name();
    const auto idOf = [&](const QString& named) {
        std::optional<UUID> id;
        for (const Merchant& merchant : shown.runtime->ledger().merchants) {
            if (QString::fromStdString(merchant.name) == named) id = merchant.id;
        }
        return id;
    };
    const std::optional<UUID> id = idOf(name);
    const std::optional<UUID> first = idOf(rows.front()->name());
    QVERIFY(id && first && *id != *first);
    bool done = false;
    if (comes) {
        Merchant made;
        made.id = UUID::random();
        made.name = name.toStdString() + " Annex";
        shown.runtime->edit("the merchant", LedgerEdit::keyedByRecords(), [made](Ledger& ledger) {
            LedgerDelta delta;
            ledger.merchants.put(made);
            delta.change(RecordKind::merchant, made.id);
            return delta;
        }, nullptr, [&done](bool) { done = true; });
    } else {
        shown.runtime->edit("the merge", LedgerEdit::keyedByRecords(),
                            [from = *id, into = *first](Ledger& ledger) { return ledger.mergeMerchants(from, into); },
                            nullptr, [&done](bool) { done = true; });
    }
    QTRY_VERIFY_WITH_TIMEOUT(done, 10'000);
    QVERIFY(shown.runtime->errorMessage().isEmpty());
    // The screen follows the write as it lands: its rows are laid out once the window comes to rest.
    QVERIFY(still.checkOnceLaidOut());
    QVERIFY(still.frames() > 1);
    QVERIFY2(still.largestMove() <= 2, qPrintable(still.moves()));
    QCOMPARE(view->listedMerchants().contains(name), comes);
    if (comes) QVERIFY(view->listedMerchants().contains(name + " Annex"));
}

// The rule sheet opens on a desktop's screen, where it has room to grow for its preview box under the window.
int main(int argc, char** argv) {
    mossbridge::testing::useDesktopScreen();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    RulesScreenTests tests;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tests, argc, argv);
}
#include "RulesScreenTests.moc"
