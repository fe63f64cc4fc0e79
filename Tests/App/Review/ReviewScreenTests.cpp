// The Review screen over a real data file: the queue of the demo household worked through card by card, the
// model's filings, a stale pending charge, a suggested rule, the model bar, saves that fail, the page kept in
// place across saves (typed text, focus, the open editor, the scroll position) and colours that follow the
// appearance, a queue longer than the cards made at once, shown right after a filing, and the note that the list
// is being updated, which moves nothing on the page.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include "AppTestSupport.h"
#include "NamesAsWritten.h"
#include "Appearance/SkinStore.h"
#include "Appearance/Theme.h"
#include "Controls/ScreenParts.h"
#include "FaultyVFS.h"
#include "FieldStart.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ScriptedModel.h"
#include "LightAndDark.h"
#include "Matching/PaymentServices.h"
#include "Review/ModelHooks.h"
#include "Shell/FocusHold.h"
#include "Review/ReviewView.h"
#include "ReviewTestSupport.h"
#include "Rules/RuleEditorSheet.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Shell/MessageBar.h"
#include "ShownWindow.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::checkNamesShowAsWritten;

namespace {

ReviewGroupCard* cardFor(ReviewView& view, const std::string& groupID) {
    for (ReviewGroupCard* card : view.cards()) {
        if (card->group().id == groupID) return card;
    }
    return nullptr;
}

ReviewGroupCard* standardCard(ReviewView& view) {
    for (ReviewGroupCard* card : view.cards()) {
        if (!card->isPaymentServiceGroup()) return card;
    }
    return nullptr;
}

void chooseFirstCategory(QComboBox* menu) {
    QVERIFY(menu->count() > 1);
    menu->setCurrentIndex(1);
    emit menu->activated(1);
}

QString labelText(QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(name);
    return label ? label->text() : QString();
}

bool shows(ReviewView& view, const char* name) {
    auto* widget = view.findChild<QWidget*>(name);
    return widget && widget->isVisibleTo(&view);
}

void type(QLineEdit* field, const QString& text) {
    field->setText(text);
    emit field->textEdited(text);
}

// Files a group as spending under the first spending category, from code, as a save made elsewhere would.
// Files `group` as an expense, as another screen would: at once, or written away from the window when `away`.
LedgerEdit filingElsewhere(const ReviewGroup& group, Date now, bool away = false) {
    LedgerEdit change("the filing elsewhere",
                      QStringLiteral("filing elsewhere|group:") + QString::fromStdString(group.id),
                      [ids = group.transactionIDs, name = group.displayName, now](Ledger& ledger) {
                          std::optional<UUID> category;
                          for (const LedgerCategory& candidate : ledger.categories) {
                              if (candidate.group == CategoryGroup::expense) {
                                  category = candidate.id;
                                  break;
                              }
                          }
                          return ledger.classify(ids, name, TransactionKind::expense, category, false,
                                                 "Filed elsewhere", now);
                      });
    change.away = away;
    return change;
}

bool fileElsewhere(LedgerRuntime& runtime, const ReviewGroup& group) {
    bool saved = false;
    runtime.edit(filingElsewhere(group, runtime.now()), nullptr, [&saved](bool ok) { saved = ok; });
    return mossbridge::testing::waitForSaves(runtime) && saved;
}

// The demo household with `extra` more groups waiting, each of its own bank text, so that the queue is longer
// than the cards made at once.
Ledger longQueue(const Ledger& demo, LocalDate today, int extra) {
    static const char* const kWords[] = {"ALDER", "BIRCH", "CEDAR", "DOGWOOD", "ELM", "FIR", "GINKGO", "HAZEL",
                                         "IRONWOOD", "JUNIPER", "KATSURA", "LARCH", "MAPLE", "NUTMEG", "OAK",
                                         "POPLAR", "QUINCE", "ROWAN", "SPRUCE", "TAMARACK", "UMBRELLA", "VIBURNUM",
                                         "WILLOW", "YEW", "ZELKOVA"};
    Ledger ledger = demo;
    for (int i = 0; i < extra; ++i) {
        const std::string text = std::string(kWords[i % 25]) + " " + kWords[(i / 25 + 3) % 25] + " TRADING";
        for (int n = 0; n <= i % 3; ++n) {
            ledger.transactions.put(mossbridge::testing::plainTransaction(
                ledger.accounts[0].id, today.addingDays(-3 - n * 9), -1000 - 17 * i - n, text));
        }
    }
    return ledger;
}

// Every thread of the pool where the Review screen builds its lists kept busy until this goes: a build asked for
// meanwhile waits.
class PoolHeld {
public:
    explicit PoolHeld(QThreadPool* pool) : count_(pool->maxThreadCount()) {
        for (int i = 0; i < count_; ++i) {
            pool->start([release = release_, running = running_] {
                ++*running;
                while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            });
        }
    }
    ~PoolHeld() { release_->store(true); }
    PoolHeld(const PoolHeld&) = delete;
    PoolHeld& operator=(const PoolHeld&) = delete;
    bool holdsAll() const { return running_->load() == count_; }
    void letGo() { release_->store(true); }

private:
    int count_;
    std::shared_ptr<std::atomic<bool>> release_ = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<int>> running_ = std::make_shared<std::atomic<int>>(0);
};

// Where each card and each of its buttons and fields is, mapped to the view, by group.
std::map<std::string, std::vector<QRect>> placesNow(ReviewView& view) {
    std::map<std::string, std::vector<QRect>> places;
    for (ReviewGroupCard* card : view.cards()) {
        std::vector<QRect>& rects = places[card->group().id];
        rects.emplace_back(card->mapTo(&view, QPoint(0, 0)), card->size());
        for (QWidget* part : card->findChildren<QWidget*>()) {
            if (!part->isVisibleTo(card) || !(qobject_cast<QAbstractButton*>(part) || qobject_cast<QLineEdit*>(part) ||
                                              qobject_cast<QComboBox*>(part))) {
                continue;
            }
            rects.emplace_back(part->mapTo(&view, QPoint(0, 0)), part->size());
        }
    }
    return places;
}

// The same, once the page is laid out (a layout that changes size asks its parent's again).
std::map<std::string, std::vector<QRect>> cardPlaces(ReviewView& view) {
    std::map<std::string, std::vector<QRect>> places = placesNow(view);
    for (int pass = 0; pass < 10; ++pass) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        std::map<std::string, std::vector<QRect>> settled = placesNow(view);
        if (settled == places) break;
        places = std::move(settled);
    }
    return places;
}

// The cards are the queue's first groups, in its order, each showing its group as computed from the ledger now.
void checkCardsFollowTheQueue(ReviewView& view, const Ledger& ledger) {
    const auto groups = ReviewQueue::groups(ledger);
    QCOMPARE(view.groups(), groups);
    const auto cards = view.cards();
    QVERIFY(!cards.isEmpty());
    QVERIFY(static_cast<std::size_t>(cards.size()) <= groups.size());
    for (qsizetype i = 0; i < cards.size(); ++i) QCOMPARE(cards[i]->group(), groups[static_cast<std::size_t>(i)]);
    std::size_t total = 0;
    for (const ReviewGroup& group : groups) total += group.count();
    QCOMPARE(labelText(&view, "countLine"), ReviewView::countLine(total, groups.size()));
}

// The demo household with `extra` more groups waiting in Review.
std::unique_ptr<LedgerRuntime> runtimeWithQueue(const AppFixture& fixture, int extra) {
    return fixture.runtimeWith(
        longQueue(fixture.demoLedger(), LocalDate::today("America/Los_Angeles", fixture.now()), extra));
}

// Every height and top each Review card is given, by the card's width at the time.
class CardGeometries : public QObject {
public:
    struct Seen {
        std::set<int> heights;
        std::set<int> tops;
    };
    std::map<const QObject*, std::map<int, Seen>> byCard;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            if (auto* card = qobject_cast<ReviewGroupCard*>(watched)) {
                Seen& seen = byCard[card][card->width()];
                seen.heights.insert(card->height());
                seen.tops.insert(card->y());
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

// Shows the Review screen at `size` as the active window, its lists up to date.
bool showActive(ReviewView& view, QSize size) {
    view.resize(size);
    view.show();
    QApplication::setActiveWindow(&view);
    return QTest::qWaitForWindowActive(&view) && mossbridge::testing::waitUntilUpToDate(view);
}

}  // namespace

class ReviewScreenTests : public QObject {
    Q_OBJECT

private slots:
    // The skin's style and palette, as the application installs them at start-up.
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void cleanup() { ModelHooks::install({}); }
    void countLineCountsTransactionsAndGroups_data();
    void countLineCountsTransactionsAndGroups();
    void emptyLedgerShowsTheEmptyStateAndItsButtons();
    void demoQueueIsFiledCardByCardAndUndone();
    void approvingASuggestionFilesTheGroup();
    void paymentServiceCardNeedsATreatment();
    void aPaymentServiceCardHoldsItsControlsAtEveryAnswer_data();
    void aPaymentServiceCardHoldsItsControlsAtEveryAnswer();
    void failedSaveKeepsTheCardAndSkipsOnSave();
    void modelSuggestionKeepsUnsavedEdits();
    void modelFilingsLookRightOneByOneOrAllAtOnce();
    void changingAModelFilingOpensItsCard();
    void stalePendingChargeIsRemovedAndUndone();
    void suggestionBecomesARule();
    void modelBarFollowsSwitchesAndAvailability();
    void amountsUseTheGroupsCurrency();
    void pageKeepsWhatTheUserHoldsAcrossSaves_data();
    void pageKeepsWhatTheUserHoldsAcrossSaves();
    void aSaveOfItsGroupUpdatesTheCardInPlace();
    void labelsFollowTheAppearance();
    void aLongQueueShowsTheQueueAfterAFiling();
    void aFilingKeepsASaveMadeMeanwhile_data();
    void aFilingKeepsASaveMadeMeanwhile();
    void tabReadsTheCardsBeforeTheSectionsBelowThem();
    void aLongNameShowsItsStart_data();
    void aLongNameShowsItsStart();
    void aFailedModelRunSaysSoAndKeepsTheFocus_data();
    void aFailedModelRunSaysSoAndKeepsTheFocus();
    void aModelRunsFailureStaysAfterItsConfirmationFades();
    void aSaveLeavesThePageWhereItIsUnderThePointer_data();
    void aSaveLeavesThePageWhereItIsUnderThePointer();
    void aSecondPressWhileTheFilingWaitsQueuesNothing_data();
    void aSecondPressWhileTheFilingWaitsQueuesNothing();
    void theUpdatingNoteMovesNothingUnderThePointer();
    void aCardStaysAsItIsWhileMoreCome_data();
    void aCardStaysAsItIsWhileMoreCome();
    void aLargeFilingSavedAgainTakesItsFailureAway_data();
    void aLargeFilingSavedAgainTakesItsFailureAway();
    void aCardHoldsWhatItFilesUntilTheOutcome_data();
    void aCardHoldsWhatItFilesUntilTheOutcome();
    void namesWithAmpersandsShowAsWritten();
    void aCardWaitingToFileStaysWhenItsSuggestionChanges();
    void aModelFilingsEditorStaysWhileItFiles();
    void aSectionsButtonReadsSavingUntilItsOutcome_data();
    void aSectionsButtonReadsSavingUntilItsOutcome();
    void theModelFilingsEditorAndAllLookRightHoldEachOther_data();
    void theModelFilingsEditorAndAllLookRightHoldEachOther();
    void theSectionsRowsUseTheirTextStyles();
    void namedTextsTakeTheirRolesFont();
};

void ReviewScreenTests::countLineCountsTransactionsAndGroups_data() {
    QTest::addColumn<int>("transactions");
    QTest::addColumn<int>("groups");
    QTest::addColumn<QString>("expected");
    QTest::newRow("one-of-one") << 1 << 1 << "1 transaction in 1 group need you";
    QTest::newRow("three-in-one") << 3 << 1 << "3 transactions in 1 group need you";
    QTest::newRow("two-in-two") << 2 << 2 << "2 transactions in 2 groups need you";
    QTest::newRow("no-grouping-separator") << 1200 << 3 << "1200 transactions in 3 groups need you";
}

void ReviewScreenTests::countLineCountsTransactionsAndGroups() {
    QFETCH(int, transactions);
    QFETCH(int, groups);
    QFETCH(QString, expected);
    QCOMPARE(ReviewView::countLine(static_cast<std::size_t>(transactions), static_cast<std::size_t>(groups)), expected);
}

void ReviewScreenTests::emptyLedgerShowsTheEmptyStateAndItsButtons() {
    AppFixture fixture;
    auto runtime = fixture.runtime();
    ReviewView view(*runtime);
    view.resize(900, 600);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QVERIFY(shows(view, "emptyState"));
    QVERIFY(!shows(view, "modelBar"));
    QVERIFY(!shows(view, "stalePending"));
    mossbridge::testing::screenshot(view, "review-empty");
    for (QPushButton* button : view.findChildren<QPushButton*>()) {
        if (button->text() == "View Reports") button->click();
    }
    QCOMPARE(runtime->section(), AppSection::reports);
    for (QPushButton* button : view.findChildren<QPushButton*>()) {
        if (button->text() == "Import Files") button->click();
    }
    QCOMPARE(runtime->section(), AppSection::importFiles);
}

void ReviewScreenTests::demoQueueIsFiledCardByCardAndUndone() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReviewView view(*runtime);
    view.resize(1000, 900);
    view.show();
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    const auto groups = ReviewQueue::groups(runtime->ledger());
    QCOMPARE(view.cards().size(), static_cast<qsizetype>(groups.size()));
    QVERIFY(!groups.empty());
    std::size_t total = 0;
    for (const ReviewGroup& group : groups) total += group.count();
    QCOMPARE(labelText(&view, "countLine"), ReviewView::countLine(total, groups.size()));
    mossbridge::testing::screenshot(view, "review-demo");

    ReviewGroupCard* card = standardCard(view);
    QVERIFY(card);
    const std::string groupID = card->group().id;
    const std::vector<UUID> ids = card->group().transactionIDs;
    QVERIFY(!card->saveButton()->isEnabled());  // spending without a category
    card->nameField()->setText("Neighborhood Club");
    emit card->nameField()->textEdited("Neighborhood Club");
    chooseFirstCategory(card->categoryMenu());
    QVERIFY(card->saveButton()->isEnabled());
    // "Save" files on a worker thread; the button waits meanwhile.
    QSignalSpy filed(card, &ReviewGroupCard::filed);
    QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    QVERIFY(card->isFiling());
    QVERIFY(!card->saveButton()->isEnabled());
    QVERIFY(filed.wait(10'000));
    QCOMPARE(filed.first().first().toBool(), true);

    QVERIFY(runtime->errorMessage().isEmpty());
    QCOMPARE(runtime->ledger().undoLabel().value_or(""), std::string("Review Neighborhood Club"));
    QVERIFY(!cardFor(view, groupID));
    for (const UUID& id : ids) {
        const LedgerTransaction* t = runtime->ledger().transaction(id);
        QCOMPARE(t->review, ReviewState::confirmed);
        QCOMPARE(t->kind, TransactionKind::expense);
    }
    // Undo brings the group back to the queue.
    QVERIFY(mossbridge::testing::undoAndWait(*runtime));
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QVERIFY(cardFor(view, groupID));
}

void ReviewScreenTests::approvingASuggestionFilesTheGroup() {
    AppFixture fixture;
    Ledger ledger = fixture.demoLedger();
    const auto groups = ReviewQueue::groups(ledger);
    const ReviewGroup& group = groups.front();
    Suggestion suggestion;
    suggestion.merchantName = "Taylor";
    suggestion.kind = TransactionKind::transfer;
    suggestion.source = MatchMethod::directory;
    suggestion.reason = "Looks like money moved between people";
    ledger.setSuggestion(suggestion, "test", group.transactionIDs);
    auto runtime = fixture.runtimeWith(ledger);
    ReviewView view(*runtime);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    ReviewGroupCard* card = cardFor(view, group.id);
    QVERIFY(card);
    QVERIFY(card->approveButton());
    QCOMPARE(labelText(card, "suggestionHeadline"), QString("Suggested: Taylor \u00B7 Transfer"));
    card->rememberBox()->setChecked(false);
    QTest::mouseClick(card->approveButton(), Qt::LeftButton);
    // Written away from the window: meanwhile the pressed "Approve" reads "Saving…".
    QCOMPARE(card->approveButton()->text(), QString::fromUtf8("Saving\u2026"));
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(runtime->ledger().undoLabel().value_or(""), std::string("Approve suggestion"));
    QVERIFY(!cardFor(view, group.id));
    QCOMPARE(runtime->ledger().transaction(group.transactionIDs.front())->kind, TransactionKind::transfer);
}

void ReviewScreenTests::paymentServiceCardNeedsATreatment() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReviewView view(*runtime);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    ReviewGroupCard* card = nullptr;
    for (ReviewGroupCard* candidate : view.cards()) {
        if (candidate->isPaymentServiceGroup()) card = candidate;
    }
    QVERIFY(card);
    QVERIFY(!card->saveButton()->isEnabled());
    QComboBox* treatments = card->treatmentMenu();
    // Money out offers four treatments after the prompt.
    QCOMPARE(treatments->count(), 5);
    const int gift = treatments->findText("A gift I sent");
    treatments->setCurrentIndex(gift);
    emit treatments->activated(gift);
    QVERIFY(card->saveButton()->isEnabled());
    const int spending = treatments->findText("Bought something or paid someone back");
    treatments->setCurrentIndex(spending);
    emit treatments->activated(spending);
    QVERIFY(!card->saveButton()->isEnabled());
    chooseFirstCategory(card->categoryMenu());
    QVERIFY(card->saveButton()->isEnabled());
    const std::string groupID = card->group().id;
    QVERIFY(card->saveFiling());
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY(!cardFor(view, groupID));
}

void ReviewScreenTests::aPaymentServiceCardHoldsItsControlsAtEveryAnswer_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("1000x680") << QSize(1000, 680);
    QTest::newRow("1240x820") << QSize(1240, 820);
}

// In the main window at its smallest and its usual size, each answer to "What was this for?" chosen in turn: every
// control of the payment-service card lies whole inside what holds it, up to the card (the answer's pop-up widening
// for its longest choice must not push the category menu past the card's edge).
void ReviewScreenTests::aPaymentServiceCardHoldsItsControlsAtEveryAnswer() {
    QFETCH(QSize, size);
    AppFixture fixture;
    mossbridge::testing::ShownWindow w(fixture.runtimeWithDemoLedger(), size);
    w.runtime->setSection(AppSection::review);
    auto* view = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(view);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(*view));
    ReviewGroupCard* card = nullptr;
    QTRY_VERIFY([&] {
        for (ReviewGroupCard* candidate : view->cards())
            if (candidate->isPaymentServiceGroup()) card = candidate;
        return card != nullptr;
    }());
    QComboBox* treatments = card->treatmentMenu();
    for (int answer = 0; answer < treatments->count(); ++answer) {
        treatments->setCurrentIndex(answer);
        emit treatments->activated(answer);
        for (int turn = 0; turn < 4; ++turn) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            QCoreApplication::processEvents();
        }
        for (QWidget* control : card->findChildren<QWidget*>()) {
            if (!control->isVisible() || control->isWindow()) continue;
            for (QWidget* child = control; child != card; child = child->parentWidget()) {
                const QWidget* holder = child->parentWidget();
                QVERIFY2(child->x() >= 0 && child->x() + child->width() <= holder->width(),
                         qPrintable(QStringLiteral("at \"%1\": %2 runs %3 px past its holder %4 (%5 px wide)")
                                        .arg(treatments->itemText(answer), child->metaObject()->className())
                                        .arg(child->x() + child->width() - holder->width())
                                        .arg(holder->metaObject()->className())
                                        .arg(holder->width())));
            }
        }
    }
}

void ReviewScreenTests::failedSaveKeepsTheCardAndSkipsOnSave() {
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const auto groups = ReviewQueue::groups(runtime->ledger());
    const ReviewGroup* group = nullptr;
    for (const ReviewGroup& candidate : groups) {
        if (!ReviewGroupCard(*runtime, candidate, true, nullptr).isPaymentServiceGroup()) group = &candidate;
    }
    QVERIFY(group);
    int onSaveRuns = 0;
    ReviewGroupCard card(*runtime, *group, true, [&onSaveRuns] { ++onSaveRuns; });
    card.nameField()->setText("Club");
    emit card.nameField()->textEdited("Club");
    QPushButton* transfer = card.kindButton(TransactionKind::transfer);
    transfer->click();
    QVERIFY(card.saveButton()->isEnabled());

    disk.failAt(1, true);
    QVERIFY(card.saveFiling());
    // Its outcome comes from the event loop; meanwhile "Save" reads "Saving…".
    QVERIFY(card.isBusy());
    QCOMPARE(card.saveButton()->text(), QString::fromUtf8("Saving\u2026"));
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY(!card.isBusy());
    QVERIFY(!runtime->errorMessage().isEmpty());
    QCOMPARE(onSaveRuns, 0);
    QCOMPARE(card.state().merchantName, std::string("Club"));
    QCOMPARE(card.state().kind, TransactionKind::transfer);

    disk.disarm();
    QVERIFY(card.saveFiling());
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(onSaveRuns, 1);
}

void ReviewScreenTests::modelSuggestionKeepsUnsavedEdits() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReviewView view(*runtime);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    const auto groups = ReviewQueue::groups(runtime->ledger());
    QVERIFY(groups.size() >= 2);
    ReviewGroupCard* edited = standardCard(view);
    QVERIFY(edited);
    const std::string editedID = edited->group().id;
    edited->nameField()->setText("My own name");
    emit edited->nameField()->textEdited("My own name");
    std::string untouchedID;
    for (const ReviewGroup& group : groups) {
        if (group.id != editedID) untouchedID = group.id;
    }

    // A background model run stores a suggestion for every group and saves.
    Ledger copy = runtime->ledger();
    LedgerDelta delta;
    for (const ReviewGroup& group : groups) {
        Suggestion suggestion;
        suggestion.merchantName = "Model Name";
        suggestion.kind = TransactionKind::transfer;
        suggestion.source = MatchMethod::ai;
        suggestion.reason = "The model thinks so";
        delta.merge(copy.setSuggestion(suggestion, "model", group.transactionIDs));
    }
    QVERIFY(mossbridge::testing::saveCopy(*runtime, delta, copy));
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));

    ReviewGroupCard* after = cardFor(view, editedID);
    // The same card, never made anew, showing the new suggestion.
    QCOMPARE(after, edited);
    QCOMPARE(after->nameField()->text(), QString("My own name"));
    QVERIFY(after->group().suggestion.has_value());
    // The card nobody touched starts from the new suggestion.
    ReviewGroupCard* untouched = cardFor(view, untouchedID);
    QVERIFY(untouched);
    QCOMPARE(untouched->nameField()->text(), QString("Model Name"));
    if (!untouched->isPaymentServiceGroup()) {
        QVERIFY(untouched->kindButton(TransactionKind::transfer)->isChecked());
        QCOMPARE(untouched->state().kind, TransactionKind::transfer);
    }
}

void ReviewScreenTests::modelFilingsLookRightOneByOneOrAllAtOnce() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReviewView view(*runtime);
    view.resize(1000, 1200);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    const auto filings = ReviewQueue::aiFiledGroups(runtime->ledger());
    QVERIFY(filings.size() >= 2);
    QWidget* section = view.findChild<QWidget*>("modelFilings");
    QVERIFY(section);
    auto keeps = section->findChildren<QPushButton*>("looksRight");
    QCOMPARE(keeps.size(), static_cast<qsizetype>(filings.size()));
    keeps.front()->click();
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(runtime->ledger().undoLabel().value_or(""), std::string("Keep On-Device AI filing"));
    QCOMPARE(ReviewQueue::aiFiledGroups(runtime->ledger()).size(), filings.size() - 1);
    QVERIFY(mossbridge::testing::undoAndWait(*runtime));
    QCOMPARE(ReviewQueue::aiFiledGroups(runtime->ledger()).size(), filings.size());
    // "All Look Right" keeps the filings the list shows: once it shows the one the undo put back.
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));

    for (QPushButton* button : view.findChildren<QPushButton*>()) {
        if (button->text() == "All Look Right") {
            button->click();
            break;
        }
    }
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY(ReviewQueue::aiFiledGroups(runtime->ledger()).empty());
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QVERIFY(!shows(view, "modelFilings"));
}

void ReviewScreenTests::changingAModelFilingOpensItsCard() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReviewView view(*runtime);
    view.resize(1000, 1200);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    const auto filings = ReviewQueue::aiFiledGroups(runtime->ledger());
    QVERIFY(!filings.empty());
    for (QPushButton* button : view.findChildren<QPushButton*>()) {
        if (button->text() == QString::fromUtf8("Change\u2026")) {
            button->click();
            break;
        }
    }
    ReviewGroupCard* card = view.openModelFilingCard();
    QVERIFY(card);
    QVERIFY(!card->approveButton());
    QVERIFY(!card->askButton());
    mossbridge::testing::screenshot(view, "review-model-filing-card");
    // Filing it as a transfer by hand rejects the model's filing of that bank text.
    card->kindButton(TransactionKind::transfer)->click();
    const std::size_t rejectedBefore = runtime->ledger().rejectedAIKeys().size();
    QVERIFY(card->saveFiling());
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QVERIFY(!view.openModelFilingCard());
    QCOMPARE(runtime->ledger().rejectedAIKeys().size(), rejectedBefore + 1);
}

void ReviewScreenTests::stalePendingChargeIsRemovedAndUndone() {
    AppFixture fixture;
    auto runtime = mossbridge::testing::runtimeWithExtras(fixture);
    ReviewView view(*runtime);
    view.resize(1000, 1400);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QWidget* section = view.findChild<QWidget*>("stalePending");
    QVERIFY(shows(view, "stalePending"));
    mossbridge::testing::screenshot(view, "review-sections");
    const auto charges = ReviewQueue::stalePending(runtime->ledger(), runtime->today());
    QCOMPARE(charges.size(), std::size_t{1});
    section->findChild<QPushButton*>("removePending")->click();
    QVERIFY(mossbridge::testing::waitForSaves(*runtime));
    QCOMPARE(runtime->ledger().undoLabel().value_or(""), std::string("Remove pending charge"));
    QVERIFY(runtime->ledger().transaction(charges.front().id)->voided);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QVERIFY(!shows(view, "stalePending"));
    QVERIFY(mossbridge::testing::undoAndWait(*runtime));
    QVERIFY(!runtime->ledger().transaction(charges.front().id)->voided);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QVERIFY(shows(view, "stalePending"));
}

void ReviewScreenTests::suggestionBecomesARule() {
    AppFixture fixture;
    auto runtime = mossbridge::testing::runtimeWithExtras(fixture);
    ReviewView view(*runtime);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    const auto suggestions = RuleSuggester::suggestions(runtime->ledger());
    QVERIFY(!suggestions.empty());
    QWidget* section = view.findChild<QWidget*>("suggestedRules");
    QVERIFY(section);
    const int revision = runtime->revision();
    section->findChild<QPushButton*>("reviewRule")->click();
    RuleEditorSheet* sheet = view.ruleEditor();
    QVERIFY(sheet);
    QVERIFY(sheet->draft().isNew);
    QCOMPARE(runtime->revision(), revision);  // nothing saved before "Add Rule"
    QCOMPARE(sheet->patternField()->text().toStdString(), suggestions.front().pattern);
    QTRY_VERIFY(!sheet->previewSummary().isEmpty());
    mossbridge::testing::screenshot(*sheet, "rule-editor-from-suggestion");
    QVERIFY(sheet->saveButton()->isEnabled());
    QVERIFY(sheet->saveRule());
    QTRY_VERIFY(!view.ruleEditor());  // written away from the window
    QCOMPARE(runtime->ledger().rules.size(), std::size_t{1});
    QCOMPARE(runtime->ledger().orderedRules().front().pattern, suggestions.front().pattern);
}

void ReviewScreenTests::modelBarFollowsSwitchesAndAvailability() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReviewView view(*runtime);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    auto* button = view.findChild<QPushButton*>("modelButton");
    QVERIFY(button);
    // The test process names no model server: the caption says what turns the model on.
    QCOMPARE(ModelHooks::unavailableReason(*runtime), std::optional<QString>(mossbridge::testing::kNoModelServer));
    QCOMPARE(labelText(&view, "modelCaption"), QString(mossbridge::testing::kNoModelServer));
    QVERIFY(!button->isEnabled());
    QVERIFY(button->text().endsWith("File with On-Device AI"));

    std::vector<ReviewGroup> started;
    bool running = false;
    ModelHooks::install({[](LedgerRuntime&) { return std::optional<QString>(); }, [&running](LedgerRuntime&) { return running; },
                         [](LedgerRuntime&) { return QString("On-Device AI is looking at 1 of 2\u2026"); },
                         [&started](LedgerRuntime&, std::vector<ReviewGroup> groups) { started = std::move(groups); },
                         [&running](LedgerRuntime&) { running = false; }});
    QVERIFY(button->isEnabled());
    QVERIFY(labelText(&view, "modelCaption").startsWith("On-Device AI can file these"));
    button->click();
    QCOMPARE(started.size(), ReviewQueue::groups(runtime->ledger()).size());

    running = true;
    emit ModelHooks::notifier().changed();
    QCOMPARE(labelText(&view, "modelCaption"), QString("On-Device AI is looking at 1 of 2\u2026"));
    QVERIFY(!button->isVisibleTo(&view));

    running = false;
    runtime->defaults().setValue("Mossbridge.aiEnabled", false);
    runtime->defaults().setValue("Mossbridge.aiAutoFile", false);
    emit ModelHooks::notifier().changed();
    QCOMPARE(labelText(&view, "modelCaption"), QString("On-Device AI features are turned off in Settings."));
    QVERIFY(!button->isEnabled());
    QVERIFY(button->text().endsWith("Suggest with On-Device AI"));
}

void ReviewScreenTests::amountsUseTheGroupsCurrency() {
    AppFixture fixture;
    Ledger ledger = fixture.demoLedger();
    ledger.transactions.put(mossbridge::testing::plainTransaction(ledger.accounts[0].id,
                                                                  LocalDate::today("America/Los_Angeles", fixture.now()),
                                                                  -4200, "CAFE DE FLORE PARIS", "EUR"));
    auto runtime = fixture.runtimeWith(ledger);
    ReviewView view(*runtime);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    bool found = false;
    for (ReviewGroupCard* card : view.cards()) {
        if (card->group().currency != "EUR") continue;
        found = true;
        auto* total = card->findChild<QLabel*>("groupTotal");
        QVERIFY(total);
        QVERIFY2(total->text().contains("EUR"), qPrintable(total->text()));
        QVERIFY(!total->text().contains("$"));
    }
    QVERIFY(found);
}

void ReviewScreenTests::pageKeepsWhatTheUserHoldsAcrossSaves_data() {
    QTest::addColumn<QString>("save");
    for (const QString& save : mossbridge::testing::unrelatedSaves()) QTest::newRow(qPrintable(save)) << save;
    QTest::newRow("another-group-filed") << "anotherGroup";
}

void ReviewScreenTests::pageKeepsWhatTheUserHoldsAcrossSaves() {
    QFETCH(QString, save);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReviewView view(*runtime);
    QVERIFY(showActive(view, QSize(1000, 700)));

    // A model filing opened for a change, with a name typed into its editor.
    for (QPushButton* button : view.findChildren<QPushButton*>("changeFiling")) {
        button->click();
        break;
    }
    QPointer<ReviewGroupCard> modelCard = view.openModelFilingCard();
    QVERIFY(modelCard);
    type(modelCard->nameField(), "Corner shop");
    // A card with a name typed into it and the keyboard focus in that field.
    QPointer<ReviewGroupCard> card = standardCard(view);
    QVERIFY(card);
    const std::string cardGroup = card->group().id;
    card->nameField()->setFocus();
    card->nameField()->selectAll();
    QTest::keyClicks(card->nameField(), "Typed by hand");
    card->nameField()->setCursorPosition(5);
    QScrollBar* scroll = view.findChild<QScrollArea*>()->verticalScrollBar();
    QTRY_VERIFY(scroll->maximum() > 300);
    scroll->setValue(300);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QPoint place = card->nameField()->mapTo(&view, QPoint(0, 0));

    if (save == "anotherGroup") {
        std::optional<ReviewGroup> other;
        for (const ReviewGroup& group : ReviewQueue::groups(runtime->ledger())) {
            if (group.id != cardGroup && !other) other = group;
        }
        QVERIFY(other);
        const std::string otherID = other->id;
        QVERIFY(fileElsewhere(*runtime, *other));
        QVERIFY(!cardFor(view, otherID));
    } else {
        QVERIFY(mossbridge::testing::saveUnrelated(*runtime, save));
    }
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QVERIFY(runtime->errorMessage().isEmpty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(card);  // the very same card
    QCOMPARE(cardFor(view, cardGroup), card.data());
    QCOMPARE(card->nameField()->text(), QString("Typed by hand"));
    QTRY_VERIFY(card->nameField()->hasFocus());
    QCOMPARE(card->nameField()->cursorPosition(), 5);
    QVERIFY(modelCard);
    QCOMPARE(view.openModelFilingCard(), modelCard.data());
    QCOMPARE(modelCard->nameField()->text(), QString("Corner shop"));
    // The field in use is drawn where it was; a save of anything else leaves the page where it is scrolled, and a
    // card that went above the field is made up for by the page's scrolling.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCOMPARE(card->nameField()->mapTo(&view, QPoint(0, 0)), place);
    if (save != "anotherGroup") QCOMPARE(scroll->value(), 300);
}

void ReviewScreenTests::aSaveOfItsGroupUpdatesTheCardInPlace() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReviewView view(*runtime);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QPointer<ReviewGroupCard> card = standardCard(view);
    QVERIFY(card);
    const ReviewGroup group = card->group();
    type(card->nameField(), "Typed by hand");
    const std::size_t countBefore = group.count();

    // Another transaction with the same bank text joins the group: the card shows it and keeps what was typed.
    const LedgerTransaction* member = runtime->ledger().transaction(group.transactionIDs.front());
    Ledger copy = runtime->ledger();
    LedgerTransaction joining = mossbridge::testing::plainTransaction(member->accountID, member->date.addingDays(1),
                                                                      member->amount, member->rawDescription,
                                                                      member->currency);
    copy.transactions.put(joining);
    LedgerDelta delta;
    delta.change(RecordKind::transaction, joining.id);
    QVERIFY(mossbridge::testing::saveCopy(*runtime, delta, copy));
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QVERIFY(card);
    QCOMPARE(card->group().count(), countBefore + 1);
    QVERIFY(labelText(card, "groupDetail").startsWith(QString::number(countBefore + 1) + " transactions"));
    QCOMPARE(card->nameField()->text(), QString("Typed by hand"));

    // Filed elsewhere, the group leaves the queue and its card goes.
    QVERIFY(fileElsewhere(*runtime, card->group()));
    QVERIFY(!cardFor(view, group.id));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!card);
}

void ReviewScreenTests::labelsFollowTheAppearance() {
    AppFixture fixture;
    auto runtime = mossbridge::testing::runtimeWithExtras(fixture);
    ReviewView view(*runtime);
    view.resize(1000, 1400);
    view.show();
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    mossbridge::testing::checkLabelsFollowTheAppearance(view);
    if (QTest::currentTestFailed()) return;
    // The painted panels read the theme while painting.
    AppFixture emptyFixture;
    auto empty = emptyFixture.runtime();
    ReviewView emptyView(*empty);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(emptyView));
    auto* panel = emptyView.findChild<ScreenParts::TintedPanel*>("emptyState");
    QVERIFY(panel);
    SkinStore::shared().update({Skin::wisteria, AppearanceMode::dark, false});
    QCOMPARE(panel->fillColor(), Theme::surface());
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
    QCOMPARE(panel->fillColor(), Theme::surface());
}

void ReviewScreenTests::aLongQueueShowsTheQueueAfterAFiling() {
    AppFixture fixture;
    auto runtime = runtimeWithQueue(fixture, 40);
    ReviewView view(*runtime);
    view.resize(1000, 700);
    view.show();
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    checkCardsFollowTheQueue(view, runtime->ledger());
    if (QTest::currentTestFailed()) return;
    // Only the cards near the visible part of the page are made.
    QVERIFY(static_cast<std::size_t>(view.cards().size()) < view.groups().size());

    // A group filed from its card leaves, and the cards are again the queue's first groups.
    ReviewGroupCard* card = view.cards()[1];
    const std::string filedID = card->group().id;
    type(card->nameField(), "Filed here");
    card->kindButton(TransactionKind::transfer)->click();
    QSignalSpy filed(card, &ReviewGroupCard::filed);
    card->saveFilingInBackground();
    QVERIFY(filed.wait(10'000));
    QVERIFY(!cardFor(view, filedID));
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    checkCardsFollowTheQueue(view, runtime->ledger());
    if (QTest::currentTestFailed()) return;

    // Scrolled to the end, the page makes the rest of the cards, then the sections below them.
    QScrollBar* scroll = view.findChild<QScrollArea*>()->verticalScrollBar();
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            scroll->setValue(scroll->maximum());
            return static_cast<std::size_t>(view.cards().size()) == view.groups().size() && view.isUpToDate();
        }(),
        10'000);
    checkCardsFollowTheQueue(view, runtime->ledger());
    QVERIFY(shows(view, "modelFilings"));
}

void ReviewScreenTests::aFilingKeepsASaveMadeMeanwhile_data() {
    QTest::addColumn<bool>("writeBefore");
    // Another screen files a group while the card's filing is in flight: that edit waits for the filing.
    QTest::newRow("edit behind the filing") << false;
    // Another write is in flight when "Save" is pressed: the filing waits for it and files over what it left.
    QTest::newRow("write before the filing") << true;
}

void ReviewScreenTests::aFilingKeepsASaveMadeMeanwhile() {
    QFETCH(bool, writeBefore);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReviewView view(*runtime);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    const auto groups = ReviewQueue::groups(runtime->ledger());
    QVERIFY(groups.size() >= 2);
    ReviewGroupCard* card = standardCard(view);
    QVERIFY(card);
    const ReviewGroup mine = card->group();
    const ReviewGroup other = groups.front().id == mine.id ? groups[1] : groups.front();
    card->kindButton(TransactionKind::transfer)->click();
    QSignalSpy filed(card, &ReviewGroupCard::filed);
    std::optional<bool> otherSaved;
    const auto recordOther = [&otherSaved](bool saved) { otherSaved = saved; };
    if (writeBefore) runtime->edit(filingElsewhere(other, runtime->now(), true), nullptr, recordOther);
    card->saveFilingInBackground();
    QVERIFY(card->isFiling());
    if (!writeBefore) runtime->edit(filingElsewhere(other, runtime->now()), nullptr, recordOther);
    QVERIFY(!otherSaved.has_value());
    QVERIFY(filed.wait(10'000));
    QCOMPARE(filed.size(), 1);
    QCOMPARE(filed.first().first().toBool(), true);
    QVERIFY(QTest::qWaitFor([&] { return otherSaved.has_value(); }, 10'000));
    QCOMPARE(*otherSaved, true);
    QCOMPARE(runtime->errorMessage(), QString());
    for (const UUID& id : mine.transactionIDs) {
        QCOMPARE(runtime->ledger().transaction(id)->kind, TransactionKind::transfer);
    }
    for (const UUID& id : other.transactionIDs) QVERIFY(!runtime->ledger().transaction(id)->needsReview());
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QVERIFY(!cardFor(view, mine.id));
    QVERIFY(!cardFor(view, other.id));
}

void ReviewScreenTests::tabReadsTheCardsBeforeTheSectionsBelowThem() {
    // The cards are made after the sections below them (the model's filings among them): from the bar's button,
    // Tab still walks every card, top to bottom, before it reaches anything below the cards.
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReviewView view(*runtime);
    view.resize(900, 2000);
    view.show();
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    const QList<ReviewGroupCard*> cards = view.cards();
    QVERIFY(cards.size() >= 2);
    auto* bar = view.findChild<QPushButton*>(QStringLiteral("modelButton"));
    QVERIFY(bar);
    qsizetype reached = 0;
    bool below = false;
    int stopsBelow = 0;
    for (QWidget* stop = bar->nextInFocusChain(); stop != bar && view.isAncestorOf(stop);
         stop = stop->nextInFocusChain()) {
        if (!(stop->focusPolicy() & Qt::TabFocus)) continue;
        const auto holder = std::find_if(cards.begin(), cards.end(),
                                         [stop](ReviewGroupCard* card) { return card->isAncestorOf(stop); });
        if (holder == cards.end()) {
            below = true;
            ++stopsBelow;
            continue;
        }
        QVERIFY2(!below, qPrintable(QStringLiteral("a stop of card %1 comes after the sections below the cards")
                                        .arg(holder - cards.begin())));
        QVERIFY2(holder - cards.begin() >= reached, qPrintable(QStringLiteral("card %1 after card %2")
                                                                    .arg(holder - cards.begin())
                                                                    .arg(reached)));
        reached = holder - cards.begin();
    }
    QCOMPARE(reached, cards.size() - 1);
    QVERIFY(stopsBelow > 0);  // the model's filings are there to be passed over
}

void ReviewScreenTests::aLongNameShowsItsStart_data() {
    QTest::addColumn<bool>("paymentService");
    QTest::newRow("merchant") << false;
    QTest::newRow("payment service") << true;
}

// A card whose name is longer than its field shows the name from its first letter, and typing goes where the
// cursor is put.
void ReviewScreenTests::aLongNameShowsItsStart() {
    QFETCH(bool, paymentService);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    std::optional<ReviewGroup> group;
    for (const ReviewGroup& candidate : ReviewQueue::groups(runtime->ledger())) {
        if (ReviewGroupCard(*runtime, candidate, true, nullptr).isPaymentServiceGroup() == paymentService)
            group = candidate;
    }
    QVERIFY(group);
    const QString name = QStringLiteral("Wells Fargo Atm Transaction Fee Refund For The International Purchase");
    group->displayName = name.toStdString();
    group->suggestion.reset();
    ReviewGroupCard card(*runtime, *group, true, nullptr);
    card.resize(960, card.sizeHint().height());
    card.show();
    QVERIFY(QTest::qWaitForWindowExposed(&card));
    QLineEdit* field = card.nameField();
    QCOMPARE(field->text(), name);
    QVERIFY2(mossbridge::testing::startNotShown(*field).isEmpty(), qPrintable(mossbridge::testing::startNotShown(*field)));
    QVERIFY(!card.state().edited);
    mossbridge::testing::saveLightAndDark(card, paymentService ? "review-card-long-name-zelle" : "review-card-long-name");
    QVERIFY2(mossbridge::testing::startNotShown(*field).isEmpty(), qPrintable(mossbridge::testing::startNotShown(*field)));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, " Fee");
    QCOMPARE(card.state().merchantName, (name + " Fee").toStdString());
    QVERIFY(card.state().edited);
}

void ReviewScreenTests::aFailedModelRunSaysSoAndKeepsTheFocus_data() {
    QTest::addColumn<bool>("fromCard");
    QTest::addColumn<bool>("autoFile");
    QTest::newRow("card-ask-filing") << true << true;
    QTest::newRow("card-ask-suggesting") << true << false;
    QTest::newRow("bar-filing") << false << true;
    QTest::newRow("bar-suggesting") << false << false;
}

void ReviewScreenTests::aFailedModelRunSaysSoAndKeepsTheFocus() {
    // A model server that answers every request with an error: the run (a card's Ask is a run of its one group)
    // ends with the count and the server's words as the error text, and the focus is back on the button that started it; while
    // the run goes, it waits on the Stop button or on the same card, never on the next card.
    QFETCH(bool, fromCard);
    QFETCH(bool, autoFile);
    const QString server =
        QStringLiteral("the model server at http://127.0.0.1:8080 answered with status 500: no model loaded");
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    runtime->defaults().setValue(ModelHooks::kAutoFileKey, autoFile);
    auto model = std::make_shared<ScriptedModel>();
    model->setFallback([server](const ModelRequest&) { return ScriptedModel::Reply::failure(server.toStdString()); });
    auto* controller = new IntelligenceController(*runtime, ModelGateway(model));
    ReviewView view(*runtime);
    QVERIFY(showActive(view, QSize(1000, 900)));

    QPointer<ReviewGroupCard> card;
    QPushButton* button = view.findChild<QPushButton*>(QStringLiteral("modelButton"));
    QWidget* waits = view.findChild<QPushButton*>(QStringLiteral("modelStop"));
    if (fromCard) {
        const QList<ReviewGroupCard*> cards = view.cards();
        for (qsizetype i = 0; i + 1 < cards.size() && !card; ++i) {
            if (cards[i]->askButton()) card = cards[i];
        }
        QVERIFY(card);
        button = card->askButton();
        // On the card beside Ask, not in a field the user did not choose.
        waits = FocusHold::placeBeside(button);
    }
    QVERIFY(button && button->isEnabled() && waits);
    button->setFocus(Qt::TabFocusReason);
    button->click();
    QVERIFY(controller->isSuggesting());
    QTRY_COMPARE(QApplication::focusWidget(), waits);
    QTRY_VERIFY_WITH_TIMEOUT(!controller->isSuggesting(), 10'000);

    std::size_t unanswered = 0;  // the groups the bar's run asks about
    for (const ReviewGroup& group : view.groups()) {
        if (!group.suggestion || group.suggestion->source != MatchMethod::ai) ++unanswered;
    }
    const std::size_t asked = model->requests().size();
    QCOMPARE(asked, fromCard ? std::size_t(1) : std::min(unanswered, ReviewView::kMaximumModelRun));
    QVERIFY(asked >= 1);
    const QString what = QString::number(asked) + (asked == 1 ? QStringLiteral(" group") : QStringLiteral(" groups"));
    // A failure is the error text, never a confirmation that fades.
    QCOMPARE(runtime->errorMessage(),
             QStringLiteral("On-Device AI couldn't ") +
                 (autoFile ? QStringLiteral("file ") : QStringLiteral("suggest merchants for ")) + what +
                 QStringLiteral(" (") + server + QStringLiteral(")."));
    QVERIFY(runtime->statusMessage().isEmpty());
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    if (fromCard) QVERIFY(card);  // nothing was saved: the very same card
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(button));
    QVERIFY(button->isEnabled());
    mossbridge::testing::screenshot(view, QStringLiteral("review-failed-run-") + QTest::currentDataTag());
}

// In the window: a run that filed one group, had the next answer turned down and failed the others. Its
// confirmation is the status text and goes after the window's five seconds; its failures are the error text, drawn
// as an error, one sentence a line, and are still there after them.
void ReviewScreenTests::aModelRunsFailureStaysAfterItsConfirmationFades() {
    const QString server =
        QStringLiteral("the model server at http://127.0.0.1:8080 answered with status 500: no model loaded");
    AppFixture fixture;
    auto opened = runtimeWithQueue(fixture, 2);
    opened->defaults().setValue(ModelHooks::kAutoFileKey, true);
    opened->setSection(AppSection::review);
    auto model = std::make_shared<ScriptedModel>();
    // The first group asked about gets an answer that passes the checks, the second one that doesn't; every later
    // exchange fails.
    model->enqueue(ScriptedModel::Reply::structured(
        {{"merchant", "Corner Shop"}, {"category", "none"}, {"kind", "transfer"}, {"reason", "Seen before."}}));
    model->enqueue(ScriptedModel::Reply::structured(
        {{"merchant", "Corner Shop"}, {"category", "Groceries and more"}, {"kind", "expense"}, {"reason", "?"}}));
    model->setFallback([server](const ModelRequest&) { return ScriptedModel::Reply::failure(server.toStdString()); });
    auto* controller = new IntelligenceController(*opened, ModelGateway(model));
    mossbridge::testing::ShownWindow w(std::move(opened), QSize(1240, 860));
    auto* view = w.window.findChild<ReviewView*>();
    QVERIFY(view);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(*view));
    auto* button = view->findChild<QPushButton*>(QStringLiteral("modelButton"));
    QVERIFY(button && button->isEnabled());
    button->click();
    QTRY_VERIFY_WITH_TIMEOUT(!controller->isSuggesting(), 10'000);
    QVERIFY(model->requests().size() >= 3);

    const QString failure = w.runtime->errorMessage();
    const QStringList lines = failure.split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines[0], QStringLiteral("On-Device AI couldn't file 1 group (its answer didn't pass Mossbridge's checks)."));
    QVERIFY2(lines[1].startsWith(QStringLiteral("On-Device AI couldn't file ")) && lines[1].endsWith(server + ")."),
             qPrintable(lines[1]));
    QVERIFY2(w.runtime->statusMessage().startsWith(QStringLiteral("On-Device AI filed ")),
             qPrintable(w.runtime->statusMessage()));
    MessageBarColumn* bars = w.window.messageBars();
    QTRY_VERIFY(bars->errorBar()->isVisible());
    QVERIFY(bars->errorBar()->isError());
    QCOMPARE(bars->errorBar()->text(), failure);
    QTRY_VERIFY(bars->statusBar()->isVisible());
    QVERIFY(!bars->statusBar()->text().contains(QStringLiteral("couldn't")));
    mossbridge::testing::saveLightAndDark(w.window, QStringLiteral("review-window-failed-run"));

    QTRY_VERIFY_WITH_TIMEOUT(w.runtime->statusMessage().isEmpty(), MainWindow::kStatusLifetimeMs + 5000);
    QTRY_VERIFY(!bars->statusBar()->isVisible());
    QCOMPARE(w.runtime->errorMessage(), failure);
    QVERIFY(bars->errorBar()->isVisible());
    QCOMPARE(bars->errorBar()->text(), failure);
}

void ReviewScreenTests::aSaveLeavesThePageWhereItIsUnderThePointer_data() {
    QTest::addColumn<bool>("keyboard");
    // The card goes and the next one takes the focus, and the page does not move under the pointer.
    QTest::newRow("mouse") << false;
    // The focus goes to the next card, brought into view.
    QTest::newRow("keyboard") << true;
}

// A card saved while the card below it is partly below the fold.
void ReviewScreenTests::aSaveLeavesThePageWhereItIsUnderThePointer() {
    QFETCH(bool, keyboard);
    AppFixture fixture;
    auto runtime = runtimeWithQueue(fixture, 40);
    ReviewView view(*runtime);
    QVERIFY(showActive(view, QSize(1000, 700)));
    auto* area = view.findChild<QScrollArea*>();
    QScrollBar* scroll = area->verticalScrollBar();
    const QList<ReviewGroupCard*> cards = view.cards();
    ReviewGroupCard* card = nullptr;
    for (qsizetype i = 2; i + 1 < cards.size() && !card; ++i) {
        if (!cards[i]->isPaymentServiceGroup()) card = cards[i];
    }
    QVERIFY(card);
    QPointer<ReviewGroupCard> next = cards[cards.indexOf(card) + 1];
    card->kindButton(TransactionKind::transfer)->click();
    QVERIFY(card->saveButton()->isEnabled());

    // The next card's name field half below the fold, this card's Save in view.
    QLineEdit* field = next->nameField();
    int wanted = 0;
    // Once the page is laid out with the cards made so far.
    QTRY_VERIFY([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        const int fieldBottom = field->mapTo(area->widget(), QPoint(0, field->height())).y();
        wanted = fieldBottom - area->viewport()->height() - field->height() / 2;
        return wanted > 0 && scroll->maximum() > wanted + 400;
    }());
    scroll->setValue(wanted);
    QCOMPARE(scroll->value(), wanted);
    QVERIFY(card->saveButton()->mapTo(area->viewport(), QPoint(0, 0)).y() > 0);
    QVERIFY(field->mapTo(area->viewport(), QPoint(0, 0)).y() < area->viewport()->height());
    QVERIFY(field->mapTo(area->viewport(), QPoint(0, field->height())).y() > area->viewport()->height());

    QSignalSpy filed(card, &ReviewGroupCard::filed);
    if (keyboard) {
        card->saveButton()->setFocus(Qt::TabFocusReason);
        QTest::keyClick(card->saveButton(), Qt::Key_Space);
    } else {
        QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    }
    QVERIFY(card->isFiling());
    // While the filing is written the page stays, and the focus waits on the card beside Save, on nothing that takes
    // keys: typing meanwhile changes no field.
    QCOMPARE(scroll->value(), wanted);
    QTRY_VERIFY(QApplication::focusWidget() && card->isAncestorOf(QApplication::focusWidget()));
    QWidget* waiting = QApplication::focusWidget();
    QCOMPARE(waiting->focusPolicy(), Qt::NoFocus);
    const QString name = card->nameField()->text();
    QTest::keyClicks(waiting, QStringLiteral("typed"));
    QCOMPARE(card->nameField()->text(), name);
    QVERIFY(filed.wait(10'000));
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QVERIFY(next);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(next->nameField()));
    if (keyboard) {
        // Brought into view once the page is laid out without the saved card.
        const auto top = [&] { return field->mapTo(area->viewport(), QPoint(0, 0)).y(); };
        QTRY_VERIFY2(top() >= 0 && top() + field->height() <= area->viewport()->height(),
                     qPrintable(QString::number(top())));
    } else {
        QCOMPARE(scroll->value(), wanted);
    }
}

void ReviewScreenTests::aSecondPressWhileTheFilingWaitsQueuesNothing_data() {
    QTest::addColumn<bool>("approve");
    QTest::newRow("approve") << true;
    QTest::newRow("save") << false;
}

// Another write is in flight when the card's button is pressed: the card's filing waits, the card says so, and
// pressing again (or asking from code) queues no second filing of the group: one press, one undo step.
void ReviewScreenTests::aSecondPressWhileTheFilingWaitsQueuesNothing() {
    QFETCH(bool, approve);
    AppFixture fixture;
    Ledger ledger = fixture.demoLedger();
    const auto groups = ReviewQueue::groups(ledger);
    QVERIFY(groups.size() >= 2);
    Suggestion suggestion;
    suggestion.merchantName = "Taylor";
    suggestion.kind = TransactionKind::transfer;
    suggestion.source = MatchMethod::directory;
    suggestion.reason = "Looks like money moved between people";
    ledger.setSuggestion(suggestion, "test", groups.front().transactionIDs);
    auto runtime = fixture.runtimeWith(ledger);
    ReviewView view(*runtime);
    view.resize(1000, 900);
    view.show();
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QPointer<ReviewGroupCard> card = approve ? cardFor(view, groups.front().id) : standardCard(view);
    QVERIFY(card);
    if (!approve) card->kindButton(TransactionKind::transfer)->click();
    QPushButton* pressed = approve ? card->approveButton() : card->saveButton();
    QVERIFY(pressed && pressed->isEnabled());
    const std::string groupID = card->group().id;
    const std::string undoLabel = approve ? "Approve suggestion" : "Review " + card->state().merchantName;
    std::optional<ReviewGroup> other;
    for (const ReviewGroup& group : ReviewQueue::groups(runtime->ledger())) {
        if (group.id != card->group().id && !other) other = group;
    }
    QVERIFY(other);

    // The write in flight: held until the card has been pressed twice (or the test ends, before the runtime waits
    // for it).
    auto release = std::make_shared<std::atomic<bool>>(false);
    struct LetGo {
        std::shared_ptr<std::atomic<bool>> release;
        ~LetGo() { release->store(true); }
    } const letGo{release};
    LedgerEdit held = filingElsewhere(*other, runtime->now(), true);
    held.body = [release, body = held.body](Ledger& stored) {
        while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return body(stored);
    };
    runtime->edit(std::move(held));
    const std::size_t steps = runtime->ledger().changes.size();

    QTest::mouseClick(pressed, Qt::LeftButton);
    QVERIFY(card->isBusy());
    QVERIFY(runtime->isWaiting(card));
    QVERIFY(!pressed->isEnabled());
    QCOMPARE(pressed->text(), QStringLiteral("Saving\u2026"));
    if (approve) QVERIFY(!card->saveButton()->isEnabled());  // the same group, another filing
    mossbridge::testing::saveLightAndDark(*card, approve ? QStringLiteral("review-card-approving")
                                                         : QStringLiteral("review-card-saving"));
    QTest::mouseClick(pressed, Qt::LeftButton);
    QVERIFY(!card->approveSuggestion());
    QVERIFY(!card->saveFiling());
    card->saveFilingInBackground();

    release->store(true);
    QTRY_VERIFY_WITH_TIMEOUT(!runtime->isSaving(), 10'000);
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->ledger().changes.size(), steps + 2);  // the write in flight's step and one filing
    QCOMPARE(runtime->ledger().undoLabel().value_or(""), undoLabel);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QVERIFY(!cardFor(view, groupID));
}

void ReviewScreenTests::aCardStaysAsItIsWhileMoreCome_data() {
    QTest::addColumn<QSize>("size");
    QTest::newRow("narrow and short") << QSize(700, 500);
    QTest::newRow("the window's least") << QSize(1000, 680);
    QTest::newRow("wide and tall") << QSize(1600, 1200);
}

void ReviewScreenTests::aCardStaysAsItIsWhileMoreCome() {
    // The page fills with cards a few a turn: a card already shown is neither squeezed nor moved as the next ones
    // come, whatever the page's size. Only a new width (the scroll bar coming) lays it out again.
    QFETCH(QSize, size);
    AppFixture fixture;
    auto runtime = runtimeWithQueue(fixture, 40);
    CardGeometries seen;
    qApp->installEventFilter(&seen);
    ReviewView view(*runtime);
    view.resize(size);
    view.show();
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    qApp->removeEventFilter(&seen);
    QVERIFY(view.cards().size() > 3);
    for (ReviewGroupCard* card : view.cards()) {
        const auto found = seen.byCard.find(card);
        QVERIFY(found != seen.byCard.end());
        for (const auto& [width, atWidth] : found->second) {
            const QString where = QString::fromStdString(card->group().id) + QStringLiteral(" at width ") +
                                  QString::number(width);
            QVERIFY2(atWidth.heights.size() == 1, qPrintable(where));
            QVERIFY2(atWidth.tops.size() == 1, qPrintable(where));
        }
    }
}

// A card saved with the mouse while the lists take a while to come (the pool that builds them is held): the page
// says it is updating the list, and nothing under the pointer moves, neither when the note comes nor when it goes.
// The cards above the saved one stay where they were throughout; those below close up over it once, at the save,
// and then stay.
void ReviewScreenTests::theUpdatingNoteMovesNothingUnderThePointer() {
    AppFixture fixture;
    auto runtime = runtimeWithQueue(fixture, 8);
    ReviewView view(*runtime);
    QVERIFY(showActive(view, QSize(1000, 900)));
    auto* note = view.findChild<QLabel*>(QStringLiteral("updatingNote"));
    QVERIFY(note && !note->isVisible());
    auto* area = view.findChild<QScrollArea*>();
    const int scrolled = area->verticalScrollBar()->value();

    // A card with cards above and below it.
    const QList<ReviewGroupCard*> cards = view.cards();
    ReviewGroupCard* card = nullptr;
    for (qsizetype i = 1; i + 1 < cards.size() && !card; ++i) {
        if (!cards[i]->isPaymentServiceGroup()) card = cards[i];
    }
    QVERIFY(card);
    const std::string savedID = card->group().id;
    std::set<std::string> above;
    for (ReviewGroupCard* shown : cards) {
        if (shown == card) break;
        above.insert(shown->group().id);
    }
    card->kindButton(TransactionKind::transfer)->click();
    QVERIFY(card->saveButton()->isEnabled());
    const auto before = cardPlaces(view);

    PoolHeld pool(ReviewView::listsPool());
    QTRY_VERIFY(pool.holdsAll());
    QSignalSpy filed(card, &ReviewGroupCard::filed);
    QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    QVERIFY(filed.wait(10'000));
    QVERIFY(!view.isUpToDate());
    QTRY_VERIFY(!cardFor(view, savedID));
    const auto saved = cardPlaces(view);
    QVERIFY(!saved.empty());

    QTRY_VERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("Updating the list\u2026"));
    const auto updating = cardPlaces(view);
    // In the header, clear of the scrolled page.
    const bool inHeader = note->mapTo(&view, QPoint(0, note->height())).y() <= area->mapTo(&view, QPoint(0, 0)).y();
    mossbridge::testing::saveLightAndDark(view, QStringLiteral("review-updating-the-list"));
    QVERIFY(note->isVisible());

    pool.letGo();
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QTRY_VERIFY(!note->isVisible());
    const auto after = cardPlaces(view);

    QCOMPARE(area->verticalScrollBar()->value(), scrolled);
    for (const auto& [groupID, places] : saved) {
        QCOMPARE(updating.at(groupID), places);
        // Cards made after the lists came are only added below.
        QVERIFY(after.count(groupID) == 1);
        QCOMPARE(after.at(groupID), places);
        if (above.count(groupID) > 0) QCOMPARE(before.at(groupID), places);
    }
    QVERIFY(inHeader);
}

void ReviewScreenTests::aLargeFilingSavedAgainTakesItsFailureAway_data() {
    QTest::addColumn<bool>("sameGroup");
    QTest::newRow("the same group filed again") << true;
    QTest::newRow("another group filed") << false;
}

// A filing of a group of many transactions refused by the disk stays on the message bar and counts as unsaved until
// that group is filed: filed again and saved, its failure goes; another group filed meanwhile leaves it there.
void ReviewScreenTests::aLargeFilingSavedAgainTakesItsFailureAway() {
    QFETCH(bool, sameGroup);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    Ledger ledger = fixture.demoLedger();
    const LocalDate today = LocalDate::today("America/Los_Angeles", fixture.now());
    for (int n = 0; n < 80; ++n) {
        ledger.transactions.put(mossbridge::testing::plainTransaction(ledger.accounts[0].id, today.addingDays(-2 - n),
                                                                      -1200 - n, "REDWOOD BULK TRADING"));
    }
    auto runtime = fixture.runtimeWith(ledger);
    const auto groups = ReviewQueue::groups(runtime->ledger());
    const ReviewGroup* large = nullptr;
    const ReviewGroup* other = nullptr;
    for (const ReviewGroup& group : groups) {
        if (group.count() >= 80) {
            large = &group;
        } else if (!other && !ReviewGroupCard(*runtime, group, true, nullptr).isPaymentServiceGroup()) {
            other = &group;
        }
    }
    QVERIFY(large && other);
    const auto file = [&runtime](ReviewGroupCard& card) {
        card.kindButton(TransactionKind::transfer)->click();
        QVERIFY(card.saveButton()->isEnabled());
        QSignalSpy filed(&card, &ReviewGroupCard::filed);
        card.saveButton()->click();
        QVERIFY(filed.wait(10'000));
        QTRY_VERIFY(!runtime->isSaving());
    };
    ReviewGroupCard card(*runtime, *large, true, nullptr);
    ReviewGroupCard another(*runtime, *other, true, nullptr);

    disk.failAt(1, /*sticky=*/true);
    file(card);
    QVERIFY(disk.tripped());
    disk.disarm();
    QVERIFY2(runtime->errorMessage().startsWith("Mossbridge couldn't save the filing of "),
             qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->unsavedChangeCount(), 1);

    const int revision = runtime->revision();
    file(sameGroup ? card : another);
    QCOMPARE(runtime->revision(), revision + 1);
    QCOMPARE(runtime->unsavedChangeCount(), sameGroup ? 0 : 1);
    QCOMPARE(runtime->errorMessage().isEmpty(), sameGroup);
}

void ReviewScreenTests::aCardHoldsWhatItFilesUntilTheOutcome_data() {
    QTest::addColumn<bool>("paymentService");
    QTest::addColumn<bool>("refused");
    QTest::newRow("saved behind another write") << false << false;
    QTest::newRow("payment service, saved behind another write") << true << false;
    QTest::newRow("refused by the disk") << false << true;
    QTest::newRow("payment service, refused by the disk") << true << true;
}

// From the press of "Save" until the outcome the card shows what it files and takes nothing else: its editor and its
// switch are held, the focus of a field waits beside them inside the card, and a name typed or a kind clicked
// meanwhile changes nothing. Saved, the group is filed as it was when pressed; refused, the card gives everything back
// as it was, the focus in the field that had it.
void ReviewScreenTests::aCardHoldsWhatItFilesUntilTheOutcome() {
    QFETCH(bool, paymentService);
    QFETCH(bool, refused);
    mossbridge::testing::FaultyVFS disk;
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReviewView view(*runtime);
    QVERIFY(showActive(view, QSize(1000, 900)));
    QPointer<ReviewGroupCard> card;
    for (ReviewGroupCard* candidate : view.cards()) {
        if (!card && candidate->isPaymentServiceGroup() == paymentService) card = candidate;
    }
    QVERIFY(card);
    const ReviewGroup group = card->group();
    std::optional<ReviewGroup> other;
    for (const ReviewGroup& candidate : ReviewQueue::groups(runtime->ledger())) {
        if (candidate.id != group.id && !other) other = candidate;
    }
    QVERIFY(other);

    card->nameField()->setFocus(Qt::MouseFocusReason);
    QTRY_VERIFY(card->nameField()->hasFocus());
    card->nameField()->selectAll();
    QTest::keyClicks(card->nameField(), "Corner Shop");
    if (paymentService) {
        const int dontCount = card->treatmentMenu()->findText("Don't count it");
        QVERIFY(dontCount > 0);
        card->treatmentMenu()->setCurrentIndex(dontCount);
        emit card->treatmentMenu()->activated(dontCount);
    } else {
        QTest::mouseClick(card->kindButton(TransactionKind::transfer), Qt::LeftButton);
    }
    QVERIFY(card->saveButton()->isEnabled());
    const ReviewCardState pressed = card->state();
    QCOMPARE(pressed.merchantName, std::string("Corner Shop"));

    // Saved: pressed while another write is in flight, held until the card has been tried. Refused: started with the
    // focus in the name field (as from the keyboard), over a disk that refuses it.
    auto release = std::make_shared<std::atomic<bool>>(false);
    struct LetGo {
        std::shared_ptr<std::atomic<bool>> release;
        ~LetGo() { release->store(true); }
    } const letGo{release};
    QSignalSpy filed(card.data(), &ReviewGroupCard::filed);
    if (refused) {
        disk.failAt(1, /*sticky=*/true);
        card->nameField()->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(card->nameField()->hasFocus());
        card->saveFilingInBackground();
    } else {
        LedgerEdit held = filingElsewhere(*other, runtime->now(), true);
        held.body = [release, body = held.body](Ledger& stored) {
            while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return body(stored);
        };
        runtime->edit(std::move(held));
        QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    }
    QVERIFY(card->isFiling());
    QCOMPARE(card->saveButton()->text(), QStringLiteral("Saving\u2026"));
    QList<QWidget*> fields{card->nameField(), card->categoryMenu(), card->rememberBox()};
    if (paymentService) {
        fields << card->treatmentMenu();
    } else {
        for (TransactionKind kind : {TransactionKind::expense, TransactionKind::income, TransactionKind::transfer}) {
            fields << card->kindButton(kind);
        }
    }
    for (QWidget* field : fields) QVERIFY2(!field->isEnabled(), field->metaObject()->className());
    // The focus waits inside the card, on nothing that takes keys.
    QTRY_VERIFY(QApplication::focusWidget() && card->isAncestorOf(QApplication::focusWidget()) &&
                QApplication::focusWidget()->focusPolicy() == Qt::NoFocus);
    QTest::keyClicks(QApplication::focusWidget(), "Other name");
    if (!paymentService) QTest::mouseClick(card->kindButton(TransactionKind::expense), Qt::LeftButton);
    QTest::mouseClick(card->rememberBox(), Qt::LeftButton);
    QCOMPARE(card->nameField()->text(), QStringLiteral("Corner Shop"));
    QCOMPARE(card->state().merchantName, pressed.merchantName);
    QCOMPARE(card->state().kind, pressed.kind);
    QCOMPARE(card->state().zelleChoice, pressed.zelleChoice);
    QVERIFY(card->rememberBox()->isChecked());

    release->store(true);
    QVERIFY(filed.wait(10'000));
    QCOMPARE(filed.first().first().toBool(), !refused);
    QTRY_VERIFY(!runtime->isSaving());
    if (refused) {
        disk.disarm();
        QVERIFY(!runtime->errorMessage().isEmpty());
        QVERIFY(card);
        for (QWidget* field : fields) {
            if (field != card->categoryMenu()) QVERIFY2(field->isEnabled(), field->metaObject()->className());
        }
        QCOMPARE(card->nameField()->text(), QStringLiteral("Corner Shop"));
        QCOMPARE(card->state().merchantName, pressed.merchantName);
        QCOMPARE(card->state().kind, pressed.kind);
        QCOMPARE(card->state().zelleChoice, pressed.zelleChoice);
        QCOMPARE(card->saveButton()->text(), QStringLiteral("Save"));
        QVERIFY(card->saveButton()->isEnabled());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(card->nameField()));
        return;
    }
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->ledger().undoLabel().value_or(""), std::string("Review Corner Shop"));
    for (const UUID& id : group.transactionIDs) {
        const LedgerTransaction* transaction = runtime->ledger().transaction(id);
        QVERIFY(transaction);
        QCOMPARE(transaction->kind, TransactionKind::transfer);
        const Merchant* merchant = runtime->ledger().merchant(transaction->merchantID);
        QVERIFY(merchant);
        QCOMPARE(merchant->name, std::string("Corner Shop"));
    }
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QVERIFY(!cardFor(view, group.id));
}

// Names the household gives ("Gifts & Donations", a merchant, an account) show every "&" as itself: no button, box,
// label or menu turns one into a mnemonic, and none shows it doubled.
void ReviewScreenTests::namesWithAmpersandsShowAsWritten() {
    AppFixture fixture;
    Ledger ledger = fixture.demoLedger();
    std::vector<Account> accounts = ledger.accounts.values();
    for (Account& account : accounts) account.name += " & Co";
    ledger.accounts.assign(accounts);
    const LedgerCategory* gifts = ledger.categories.findFirst(
        [](const LedgerCategory& category) { return category.name == "Gifts & Donations"; });
    QVERIFY(gifts);
    std::optional<ReviewGroup> group;
    for (const ReviewGroup& candidate : ReviewQueue::groups(ledger)) {
        if (!group && !candidate.isMoneyIn && !PaymentServices::requiresPurpose(candidate.example)) group = candidate;
    }
    QVERIFY(group);
    Suggestion suggestion;
    suggestion.merchantName = "Barnes & Noble";
    suggestion.kind = TransactionKind::expense;
    suggestion.categoryID = gifts->id;
    suggestion.source = MatchMethod::directory;
    suggestion.reason = "Books & gifts";
    ledger.setSuggestion(suggestion, "test", group->transactionIDs);
    auto runtime = fixture.runtimeWith(ledger);
    ReviewView view(*runtime);
    QVERIFY(showActive(view, QSize(1000, 900)));
    ReviewGroupCard* card = cardFor(view, group->id);
    QVERIFY(card);
    QCOMPARE(labelText(card, "suggestionHeadline"), QString("Suggested: Barnes & Noble \u00B7 Gifts & Donations"));
    QCOMPARE(card->nameField()->text(), QString("Barnes & Noble"));
    QCOMPARE(card->categoryMenu()->currentText(), QString("Gifts & Donations"));
    QVERIFY2(labelText(card, "groupDetail").contains(" & Co"), qPrintable(labelText(card, "groupDetail")));
    checkNamesShowAsWritten(&view);
    if (QTest::currentTestFailed()) return;
    mossbridge::testing::screenshot(*card, "review-card-ampersands");
}

// A write queued before a card's Save stores a suggestion for the card's group (as a model run does), and the lists
// that show it come while the filing still waits its turn: the card that waits to file the group stays, still saving,
// rather than a fresh card of the group that offers to file it again; once filed, the group leaves with it.
void ReviewScreenTests::aCardWaitingToFileStaysWhenItsSuggestionChanges() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReviewView view(*runtime);
    QVERIFY(showActive(view, QSize(1000, 900)));
    QPointer<ReviewGroupCard> card = standardCard(view);
    QVERIFY(card);
    const ReviewGroup group = card->group();
    type(card->nameField(), "Corner Shop");
    card->kindButton(TransactionKind::transfer)->click();
    std::optional<ReviewGroup> other;
    for (const ReviewGroup& candidate : ReviewQueue::groups(runtime->ledger())) {
        if (candidate.id != group.id && !other) other = candidate;
    }
    QVERIFY(other);

    // Two writes before the card's filing: the suggestion, then one held until the end.
    auto release = std::make_shared<std::atomic<bool>>(false);
    struct LetGo {
        std::shared_ptr<std::atomic<bool>> release;
        ~LetGo() { release->store(true); }
    } const letGo{release};
    LedgerEdit suggesting("the suggestion", "test suggestion", [ids = group.transactionIDs](Ledger& stored) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Suggestion suggestion;
        suggestion.merchantName = "Taylor";
        suggestion.kind = TransactionKind::expense;
        suggestion.source = MatchMethod::directory;
        suggestion.reason = "Seen before";
        return stored.setSuggestion(suggestion, "test", ids);
    });
    suggesting.away = true;
    LedgerEdit held = filingElsewhere(*other, runtime->now(), true);
    held.body = [release, body = held.body](Ledger& stored) {
        while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return body(stored);
    };
    const int revision = runtime->revision();
    runtime->edit(std::move(suggesting));
    runtime->edit(std::move(held));
    QSignalSpy filed(card.data(), &ReviewGroupCard::filed);
    QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    QVERIFY(card->isFiling());

    QTRY_VERIFY_WITH_TIMEOUT(runtime->revision() == revision + 1, 10'000);
    QVERIFY(runtime->ledger().transaction(group.transactionIDs.front())->suggestion.has_value());
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(card);
    QCOMPARE(cardFor(view, group.id), card.data());
    QVERIFY(card->isFiling());
    QCOMPARE(card->saveButton()->text(), QStringLiteral("Saving\u2026"));
    QVERIFY(!card->nameField()->isEnabled());

    release->store(true);
    QVERIFY(filed.wait(10'000));
    QCOMPARE(filed.first().first().toBool(), true);
    QTRY_VERIFY(!runtime->isSaving());
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QVERIFY(!cardFor(view, group.id));
    QCOMPARE(runtime->ledger().transaction(group.transactionIDs.front())->kind, TransactionKind::transfer);
    QCOMPARE(runtime->ledger().undoLabel().value_or(""), std::string("Review Corner Shop"));
}

// The editor opened on a model filing ("Change…") files the group away from the window: until the outcome its Cancel
// is held with the rest of the card, so the editor stays, showing the filing waiting, and its row's "Looks Right" is
// not offered meanwhile.
void ReviewScreenTests::aModelFilingsEditorStaysWhileItFiles() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ReviewView view(*runtime);
    QVERIFY(showActive(view, QSize(1000, 1200)));
    QTRY_VERIFY(shows(view, "modelFilings"));
    auto* change = view.findChild<QPushButton*>("changeFiling");
    QVERIFY(change);
    change->click();
    QPointer<ReviewGroupCard> card = view.openModelFilingCard();
    QVERIFY(card);
    auto* cancel = view.findChild<QPushButton*>("cancelChange");
    QVERIFY(cancel && cancel->isEnabled());
    card->kindButton(TransactionKind::transfer)->click();

    auto release = std::make_shared<std::atomic<bool>>(false);
    struct LetGo {
        std::shared_ptr<std::atomic<bool>> release;
        ~LetGo() { release->store(true); }
    } const letGo{release};
    LedgerEdit held = filingElsewhere(ReviewQueue::groups(runtime->ledger()).front(), runtime->now(), true);
    held.body = [release, body = held.body](Ledger& stored) {
        while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return body(stored);
    };
    runtime->edit(std::move(held));
    QSignalSpy filed(card.data(), &ReviewGroupCard::filed);
    QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    QVERIFY(card->isFiling());
    QVERIFY(!cancel->isEnabled());
    QTest::mouseClick(cancel, Qt::LeftButton);
    QCOMPARE(view.openModelFilingCard(), card.data());

    release->store(true);
    QVERIFY(filed.wait(10'000));
    QCOMPARE(filed.first().first().toBool(), true);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QVERIFY(!view.openModelFilingCard());
}

void ReviewScreenTests::aSectionsButtonReadsSavingUntilItsOutcome_data() {
    QTest::addColumn<QString>("pressed");
    QTest::newRow("Looks Right") << "looksRight";
    QTest::newRow("All Look Right") << "allLookRight";
    QTest::newRow("Remove") << "removePending";
}

// Pressed while another write is in flight, a button of the sections below the cards reads "Saving…" until its
// outcome, and what writes the same records is held meanwhile: one press, one change.
void ReviewScreenTests::aSectionsButtonReadsSavingUntilItsOutcome() {
    QFETCH(QString, pressed);
    AppFixture fixture;
    auto runtime = mossbridge::testing::runtimeWithExtras(fixture);
    ReviewView view(*runtime);
    QVERIFY(showActive(view, QSize(1000, 1400)));
    QTRY_VERIFY(shows(view, "modelFilings") && shows(view, "stalePending"));
    auto* button = view.findChild<QPushButton*>(pressed);
    QVERIFY(button && button->isEnabled());
    const QString title = button->text();
    const QList<QPushButton*> keeps = view.findChildren<QPushButton*>("looksRight");
    QVERIFY(keeps.size() >= 2);
    QPushButton* all = view.findChild<QPushButton*>("allLookRight");
    QPushButton* change = nullptr;
    for (QPushButton* candidate : view.findChildren<QPushButton*>("changeFiling")) {
        if (candidate->parentWidget() == button->parentWidget()) change = candidate;
    }

    auto release = std::make_shared<std::atomic<bool>>(false);
    struct LetGo {
        std::shared_ptr<std::atomic<bool>> release;
        ~LetGo() { release->store(true); }
    } const letGo{release};
    LedgerEdit held = filingElsewhere(ReviewQueue::groups(runtime->ledger()).front(), runtime->now(), true);
    held.body = [release, body = held.body](Ledger& stored) {
        while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return body(stored);
    };
    // The steps one press records: "All Look Right" records one for each set of filings that agree.
    std::size_t pressSteps = 1;
    if (pressed == "allLookRight") {
        Ledger copy = runtime->ledger();
        std::vector<UUID> ids;
        for (const ReviewGroup& group : ReviewQueue::aiFiledGroups(copy)) {
            ids.insert(ids.end(), group.transactionIDs.begin(), group.transactionIDs.end());
        }
        const std::size_t before = copy.changes.size();
        copy.confirmAIFiled(ids, runtime->now());
        pressSteps = copy.changes.size() - before;
    }
    runtime->edit(std::move(held));
    const std::size_t steps = runtime->ledger().changes.size();

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(button->text(), QStringLiteral("Saving\u2026"));
    QVERIFY(!button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
    if (pressed == "looksRight") {
        QVERIFY(change);
        QVERIFY(!change->isEnabled());
        QVERIFY(!all->isEnabled());
        QCOMPARE(all->text(), QStringLiteral("All Look Right"));
        QVERIFY(keeps.back()->isEnabled());  // another group's filing
    } else if (pressed == "allLookRight") {
        for (QPushButton* keep : keeps) {
            QVERIFY(!keep->isEnabled());
            QCOMPARE(keep->text(), QStringLiteral("Looks Right"));
        }
    }
    mossbridge::testing::screenshot(*button->parentWidget(), "review-section-saving-" + pressed);

    release->store(true);
    QTRY_VERIFY_WITH_TIMEOUT(!runtime->isSaving(), 10'000);
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QCOMPARE(runtime->ledger().changes.size(), steps + 1 + pressSteps);  // the write in flight's and one press's
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QVERIFY(!view.findChild<QPushButton*>(pressed) || view.findChild<QPushButton*>(pressed)->text() == title);
}

void ReviewScreenTests::theModelFilingsEditorAndAllLookRightHoldEachOther_data() {
    QTest::addColumn<bool>("editorFirst");
    QTest::newRow("the editor's Save, then All Look Right") << true;
    QTest::newRow("All Look Right, then the editor's Save") << false;
}

// The open "Change…" editor's filing and "All Look Right" both write the edited group's records: while either waits
// behind a write in flight, the other is held, and a press of it meanwhile queues nothing. The editor's filing also
// holds the other rows' "Change…", which would close the editor that shows it.
void ReviewScreenTests::theModelFilingsEditorAndAllLookRightHoldEachOther() {
    QFETCH(bool, editorFirst);
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    const std::size_t filings = ReviewQueue::aiFiledGroups(runtime->ledger()).size();
    QVERIFY(filings >= 2);
    ReviewView view(*runtime);
    QVERIFY(showActive(view, QSize(1000, 1400)));
    QTRY_VERIFY(shows(view, "modelFilings"));
    view.findChild<QPushButton*>("changeFiling")->click();
    QPointer<ReviewGroupCard> card = view.openModelFilingCard();
    QVERIFY(card);
    card->kindButton(TransactionKind::transfer)->click();
    QPushButton* save = card->saveButton();
    QVERIFY(save->isEnabled());
    auto* all = view.findChild<QPushButton*>("allLookRight");
    QVERIFY(all && all->isEnabled());
    const QList<QPushButton*> otherChanges = view.findChildren<QPushButton*>("changeFiling");
    QCOMPARE(otherChanges.size(), static_cast<qsizetype>(filings - 1));

    auto release = std::make_shared<std::atomic<bool>>(false);
    struct LetGo {
        std::shared_ptr<std::atomic<bool>> release;
        ~LetGo() { release->store(true); }
    } const letGo{release};
    LedgerEdit held = filingElsewhere(ReviewQueue::groups(runtime->ledger()).front(), runtime->now(), true);
    held.body = [release, body = held.body](Ledger& stored) {
        while (!release->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return body(stored);
    };
    runtime->edit(std::move(held));
    const std::size_t rejectedBefore = runtime->ledger().rejectedAIKeys().size();

    if (editorFirst) {
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(card->isFiling());
        QVERIFY(!all->isEnabled());
        QCOMPARE(all->text(), QStringLiteral("All Look Right"));
        for (QPushButton* change : otherChanges) QVERIFY(!change->isEnabled());
        QTest::mouseClick(all, Qt::LeftButton);
        QCOMPARE(all->text(), QStringLiteral("All Look Right"));
    } else {
        QTest::mouseClick(all, Qt::LeftButton);
        QCOMPARE(all->text(), QStringLiteral("Saving\u2026"));
        QVERIFY(card->isHeld());
        QVERIFY(!save->isEnabled());
        QCOMPARE(save->text(), QStringLiteral("Save"));
        QTest::mouseClick(save, Qt::LeftButton);
        QVERIFY(!card->isFiling());
    }
    mossbridge::testing::screenshot(view, editorFirst ? "review-editor-filing-holds-all" : "review-all-holds-editor");

    release->store(true);
    QTRY_VERIFY_WITH_TIMEOUT(!runtime->isSaving(), 10'000);
    QVERIFY2(runtime->errorMessage().isEmpty(), qPrintable(runtime->errorMessage()));
    QVERIFY(mossbridge::testing::waitUntilUpToDate(view));
    QVERIFY(!view.openModelFilingCard());
    if (editorFirst) {
        // The editor's group was filed by hand; the others still wait for a word, and "All Look Right" is back.
        QCOMPARE(runtime->ledger().rejectedAIKeys().size(), rejectedBefore + 1);
        QCOMPARE(ReviewQueue::aiFiledGroups(runtime->ledger()).size(), filings - 1);
        QTRY_VERIFY(view.findChild<QPushButton*>("allLookRight")->isEnabled());
        for (QPushButton* change : view.findChildren<QPushButton*>("changeFiling")) QVERIFY(change->isEnabled());
    } else {
        // Every filing was kept as the model made it; the editor's "Save" wrote nothing.
        QCOMPARE(runtime->ledger().rejectedAIKeys().size(), rejectedBefore);
        QVERIFY(ReviewQueue::aiFiledGroups(runtime->ledger()).empty());
    }
}

// The rows of the sections below the cards set each line in its text style: a model filing's title in the callout font
// at medium weight, its bank text example in the caption font with monospaced glyphs and its count in the caption
// font; a pending charge's date line in the caption font; a suggested rule's title in the callout font at medium weight.
void ReviewScreenTests::theSectionsRowsUseTheirTextStyles() {
    AppFixture fixture;
    auto runtime = mossbridge::testing::runtimeWithExtras(fixture);
    ReviewView view(*runtime);
    QVERIFY(showActive(view, QSize(1000, 1400)));
    QTRY_VERIFY(shows(view, "modelFilings") && shows(view, "stalePending") && shows(view, "suggestedRules"));

    QFont calloutMedium = Theme::calloutFont();
    calloutMedium.setWeight(QFont::Medium);
    const struct {
        const char* name;
        QFont font;
        bool monospaced;
    } lines[] = {
        {"filingTitle", calloutMedium, false},
        {"filingExample", Theme::captionFont(), true},
        {"filingCount", Theme::captionFont(), false},
        {"pendingWhen", Theme::captionFont(), false},
        {"suggestionTitle", calloutMedium, false},
    };
    for (const auto& line : lines) {
        const QList<QLabel*> labels = view.findChildren<QLabel*>(line.name);
        QVERIFY2(!labels.isEmpty(), line.name);
        for (QLabel* label : labels) {
            const QFontInfo shown(label->font());
            QVERIFY2(label->isVisibleTo(&view), line.name);
            QCOMPARE(shown.pixelSize(), QFontInfo(line.font).pixelSize());
            QCOMPARE(label->font().weight(), line.font.weight());
            QVERIFY2(shown.fixedPitch() == line.monospaced, line.name);
            // A monospaced line is set in a face whose letters are all one width.
            if (line.monospaced) {
                const QFontMetrics metrics(label->font());
                QCOMPARE(metrics.horizontalAdvance(QLatin1Char('i')), metrics.horizontalAdvance(QLatin1Char('W')));
            }
        }
    }
    mossbridge::testing::screenshot(*view.findChild<QWidget*>("modelFilings"), "review-model-filings-text-styles");
}

// Each text the screen names by a role is in that role's font, whatever the secondary colour beside it: a card's
// detail line is a caption, and the empty state's sentence, only in the secondary colour, is at the body size.
void ReviewScreenTests::namedTextsTakeTheirRolesFont() {
    AppFixture fixture;
    auto runtime = mossbridge::testing::runtimeWithExtras(fixture);
    ReviewView view(*runtime);
    QVERIFY(showActive(view, QSize(1000, 1400)));
    QTRY_VERIFY(!view.cards().empty());
    QTRY_VERIFY(shows(view, "modelFilings") && shows(view, "stalePending") && shows(view, "suggestedRules"));
    const QFont calloutMedium = Theme::withWeight(Theme::calloutFont(), QFont::Medium);
    mossbridge::testing::checkRoleFonts(view, {
                                                  {"groupTitle", Theme::headlineFont(), false},
                                                  {"groupDetail", Theme::captionFont(), true},
                                                  {"countLine", Theme::headlineFont(), false},
                                                  {"filingTitle", calloutMedium, false},
                                                  {"filingExample", Theme::monospaced(Theme::captionFont()), true},
                                                  {"filingCount", Theme::captionFont(), true},
                                                  {"pendingWhen", Theme::captionFont(), true},
                                                  {"suggestionTitle", calloutMedium, false},
                                              });
    if (QTest::currentTestFailed()) return;

    AppFixture emptyFixture;
    auto bare = emptyFixture.runtime();
    ReviewView empty(*bare);
    QVERIFY(showActive(empty, QSize(1000, 680)));
    QVERIFY(shows(empty, "emptyState"));
    mossbridge::testing::checkRoleFonts(empty, {{"emptyStateLine", Theme::bodyFont(), true}});
    if (QTest::currentTestFailed()) return;
    QCOMPARE(empty.findChild<QLabel*>("emptyStateLine")->text(),
             QStringLiteral("Your transactions are ready to explore. New imports that need you will appear here."));
}

QTEST_MAIN(ReviewScreenTests)
#include "ReviewScreenTests.moc"
