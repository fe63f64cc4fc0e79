// Edits made while another write is in flight: each waits its turn, is applied over the ledger the earlier write
// left, and reaches the screen with exactly one outcome. The writes in flight and the edits are the real ones: the
// Import screen's commit (its safety backup and its save), Undo Import, a Review card's filing, a write the disk
// refuses; then a note, a detail-pane filing, a new category, a rule, more Review filings, the model's after-import
// run, another import, "Add Person" pressed twice, the report currency picked and picked back, and an Undo Import
// whose screen is left before it lands.

#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "CardExport.h"
#include "Controls/ReportCurrencyPicker.h"
#include "FaultyVFS.h"
#include "Import/ImportModel.h"
#include "Import/ImportView.h"
#include "Import/RecentImportsSection.h"
#include "../Import/ImportTestSupport.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ScriptedModel.h"
#include "ModelTestLimits.h"
#include "Review/ReviewGroupCard.h"
#include "Review/ReviewView.h"
#include "ReviewTestSupport.h"
#include "Rules/MerchantEditorSheet.h"
#include "Rules/RuleEditorSheet.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/PeopleSection.h"
#include "StoreTestSupport.h"
#include "Transactions/ManualTransactionSheet.h"

using namespace mossbridge;
using namespace mossbridge::testing;
using Reply = ScriptedModel::Reply;

namespace {

constexpr int kFirstImportRows = 40;
constexpr int kLaterImportRows = 25;

// Edits made meanwhile through the Settings controls and the Import screen's history.
const QString kAddPersonTwice = QStringLiteral("Add Person pressed twice (one member)");
const QString kCurrencyPickedBack =
    QStringLiteral("the report currency picked and picked back (the last choice stored)");
const QString kUndoAndLeave =
    QStringLiteral("Undo Import confirmed and the Import screen left before it lands (the sentence shown)");

// A card export of `rows` purchases dated in `year`, so that two exports never hold the same rows.
QByteArray rowsOf(int rows, int year) {
    QByteArray bytes = cardRows(rows);
    return bytes.replace("/2025,", "/" + QByteArray::number(year) + ",");
}

// One household on a real data file: a card account with an imported export whose rows all wait in Review, the
// Import and Review screens, and the model controller with a scripted backend.
struct Household {
    AppFixture fixture;
    std::unique_ptr<LedgerRuntime> runtime;
    std::shared_ptr<ScriptedModel> model = std::make_shared<ScriptedModel>();
    std::unique_ptr<ImportView> importView;
    std::unique_ptr<ReviewView> reviewView;
    std::optional<ImportBatch> firstBatch;

    Household() {
        runtime = fixture.runtime();
        // The after-import run is started by hand where a row asks for it.
        ImportModel::setAfterImport([](LedgerRuntime&) {});
        const ModelTimeLimits limits = mossbridge::testing::sameModelLimits(std::chrono::seconds(10));
        new IntelligenceController(*runtime, ModelGateway(model, limits));
        runtime->defaults().setValue(IntelligenceController::kTidyNamesKey, false);
        importView = std::make_unique<ImportView>(*runtime);
        importView->resize(1000, 800);
        reviewView = std::make_unique<ReviewView>(*runtime);
        reviewView->resize(1000, 900);
    }
    ~Household() {
        reviewView.reset();
        importView.reset();
        ImportModel::setAfterImport({});
    }

    // The runtime's, which outlives the screen.
    ImportModel& imports() const { return ImportModel::of(*runtime); }

    // Drops an export on the Import screen and waits until it is ready to import.
    bool drop(const QString& name, int rows, int year) {
        const QString path = fixture.folder() + "/inbox/" + name;
        writeText(path, rowsOf(rows, year));
        return dropFiles(importView.get(), {path}) && waitIdle(imports()) &&
               imports().totalToImport() == static_cast<std::size_t>(rows);
    }

    bool importFirst() {
        if (!drop("Card.csv", kFirstImportRows, 2025)) return false;
        QSignalSpy finished(&imports(), &ImportModel::commitFinished);
        imports().commit({});
        if (!finished.wait(30'000) || !finished.front().front().toBool()) return false;
        if (runtime->ledger().batches.size() != 1) return false;
        firstBatch = *runtime->ledger().batches.begin();
        return waitUntilUpToDate(*reviewView);
    }

    // The Review cards, in the order shown, set to file their group as transfers.
    std::vector<ReviewGroupCard*> transferCards(std::size_t count) const {
        std::vector<ReviewGroupCard*> cards;
        for (ReviewGroupCard* card : reviewView->cards()) {
            if (cards.size() == count) break;
            card->kindButton(TransactionKind::transfer)->click();
            if (card->saveButton()->isEnabled()) cards.push_back(card);
        }
        return cards;
    }

    const LedgerTransaction* firstOf(const ReviewGroupCard& card) const {
        return runtime->ledger().transaction(card.group().transactionIDs.front());
    }
};

// Counts the outcomes a piece of work reported.
struct Outcomes {
    int saved = 0;
    int failed = 0;
    int total() const { return saved + failed; }
    std::function<void(bool)> recorder() {
        return [this](bool ok) { ++(ok ? saved : failed); };
    }
};

// What one write in flight did, and how to tell it landed.
struct InFlight {
    Outcomes outcomes;
    std::function<bool(const Ledger&)> landed;
    bool fails = false;
};

// An edit the user makes meanwhile; `stored` tells whether its change is in a ledger.
struct Meanwhile {
    Outcomes outcomes;
    std::function<bool(const Ledger&)> stored;
    // How many outcomes the edit reports (a run of the model reports none through `outcomes`); -1: at most as many
    // as were asked for, since a card whose group the earlier write changed is replaced and hears nothing.
    int expectedOutcomes = 1;
    // What the screen shows once everything landed (a control's value, a sentence); absent: nothing to check.
    std::function<bool()> shownAfter;
    // A run of the model: its exchanges that got no answer leave their failure sentence as the error text (when the
    // rows are undone first there may be nothing left to ask about), and its status text counts what its own writes
    // did (`statusRight`), whatever the write in flight changed first.
    bool modelRun = false;
    bool modelFails = false;
    std::function<bool(const QString& status, const Ledger& ledger)> statusRight;
};

}  // namespace

class EditsMadeMeanwhileTests : public QObject {
    Q_OBJECT

private slots:
    void eachEditWaitsItsTurnAndKeepsTheEarlierWrite_data();
    void eachEditWaitsItsTurnAndKeepsTheEarlierWrite();
    void twoCardsSavedBeforeTheImportsSafetyBackupAreBothFiled();
    void quittingWithWritesQueuedSavesThem();
};

void EditsMadeMeanwhileTests::eachEditWaitsItsTurnAndKeepsTheEarlierWrite_data() {
    QTest::addColumn<QString>("inFlight");
    QTest::addColumn<QString>("meanwhile");
    const QStringList writes = {"import", "undo import", "review filing", "failing write"};
    const QStringList edits = {"note",          "detail filing",     "new category", "rule", "two review filings",
                               "model auto-on", "model auto-off",    "import",
                               kAddPersonTwice, kCurrencyPickedBack, kUndoAndLeave,
                               "cancelled entry sheet", "cancelled rule sheet", "cancelled merchant sheet"};
    for (const QString& write : writes) {
        for (const QString& edit : edits) {
            // The Import button waits while an import is written: one import cannot be asked for during another.
            if (write == "import" && edit == "import") continue;
            QTest::newRow(qPrintable(write + " / " + edit)) << write << edit;
        }
    }
}

void EditsMadeMeanwhileTests::eachEditWaitsItsTurnAndKeepsTheEarlierWrite() {
    QFETCH(QString, inFlight);
    QFETCH(QString, meanwhile);
    FaultyVFS disk;
    Household home;
    QVERIFY(home.importFirst());
    LedgerRuntime& runtime = *home.runtime;
    runtime.setErrorMessage({});
    runtime.setStatusMessage({});

    // What the rows need ready before the write starts: another export on the Import screen, Review cards.
    if (meanwhile == kCurrencyPickedBack) {
        // A second currency, for the report currency picker to offer.
        QCOMPARE(mossbridge::testing::waitForOutcome(
                     runtime, LedgerEdit("the account", LedgerEdit::keyedByRecords(), [](Ledger& ledger) {
                         Account euro;
                         euro.id = UUID::random();
                         euro.name = "Euro Savings";
                         euro.currency = "EUR";
                         return ledger.upsertAccount(euro);
                     })),
                 true);
    }
    if (inFlight == "import" || meanwhile == "import") QVERIFY(home.drop("Card 2024.csv", kLaterImportRows, 2024));
    // A merchant for the merchant sheet to edit: the last row filed by hand.
    if (meanwhile == "cancelled merchant sheet" && runtime.ledger().merchants.empty()) {
        const UUID last = runtime.ledger().activeTransactions().back()->id;
        QCOMPARE(mossbridge::testing::waitForOutcome(
                     runtime, LedgerEdit("the filing", LedgerEdit::keyedByRecords(),
                                         [last, now = runtime.now()](Ledger& ledger) {
                                             return ledger.classify({last}, "Corner Shop", TransactionKind::expense,
                                                                    std::nullopt, false, "File", now);
                                         })),
                 true);
        QVERIFY(waitUntilUpToDate(*home.reviewView));
    }
    std::vector<ReviewGroupCard*> cards = home.transferCards(3);
    QCOMPARE(cards.size(), std::size_t(3));
    const std::vector<UUID> cardFirsts = {cards[0]->group().transactionIDs.front(),
                                          cards[1]->group().transactionIDs.front(),
                                          cards[2]->group().transactionIDs.front()};
    const std::size_t transactionsBefore = runtime.ledger().activeTransactions().size();
    const UUID firstBatchID = home.firstBatch->id;
    const auto isTransfer = [](const Ledger& ledger, const UUID& id) {
        const LedgerTransaction* transaction = ledger.transaction(id);
        return transaction && transaction->kind == TransactionKind::transfer;
    };

    // The write in flight. Its outcome reaches the window only through the event loop, so everything below,
    // until the wait, happens while it is in flight.
    InFlight write;
    QSignalSpy importFinished(&home.imports(), &ImportModel::commitFinished);
    if (inFlight == "import") {
        home.imports().commit({});
        write.landed = [transactionsBefore](const Ledger& ledger) {
            return ledger.activeTransactions().size() == transactionsBefore + kLaterImportRows;
        };
    } else if (inFlight == "undo import") {
        LedgerEdit undo("the undo of Card.csv", LedgerEdit::keyedByRecords(),
                        [firstBatchID](Ledger& ledger) { return ledger.undoImport(firstBatchID); });
        undo.away = true;
        undo.backupFirst = "before-undo-import";
        runtime.edit(std::move(undo), nullptr, write.outcomes.recorder());
        // The undone rows are gone; the edits below that name them find nothing to change.
        write.landed = [firstBatchID](const Ledger& ledger) {
            for (const auto& transaction : ledger.activeTransactions()) {
                if (transaction->batchID && *transaction->batchID == firstBatchID) return false;
            }
            return true;
        };
    } else if (inFlight == "review filing") {
        cards[2]->saveFilingInBackground();
        QVERIFY(cards[2]->isFiling());
        write.landed = [isTransfer, id = cardFirsts[2]](const Ledger& ledger) { return isTransfer(ledger, id); };
    } else {
        // The disk refuses the write's first sync; everything after it goes through.
        disk.failAt(1);
        // On the row the note is asked for, as the screens ask: a row imported meanwhile is not it. Nor is a row
        // the edit made meanwhile writes a note on: that note, saved, leaves nothing of this one to lose.
        std::optional<UUID> noted;
        for (const auto& transaction : runtime.ledger().activeTransactions()) {
            if (std::find(cardFirsts.begin(), cardFirsts.end(), transaction->id) != cardFirsts.end()) continue;
            if (!noted || transaction->id < *noted) noted = transaction->id;
        }
        QVERIFY(noted);
        LedgerEdit note("the receipt note", LedgerEdit::keyedByRecords(),
                        [now = runtime.now(), id = *noted](Ledger& ledger) { return ledger.setNote("receipt", id, now); });
        note.away = true;
        runtime.edit(std::move(note), nullptr, write.outcomes.recorder());
        write.fails = true;
        write.landed = [](const Ledger& ledger) {
            for (const auto& transaction : ledger.activeTransactions()) {
                if (transaction->note == "receipt") return true;
            }
            return false;
        };
    }
    QVERIFY(runtime.isSaving());
    const bool undone = inFlight == "undo import";

    // The edit made meanwhile, and the control it was made with.
    Meanwhile edit;
    std::unique_ptr<QWidget> control;
    const UUID noted = cardFirsts[0];
    if (meanwhile == "note") {
        runtime.edit(
            "the note", LedgerEdit::keyedByRecords(),
            [noted, now = runtime.now()](Ledger& ledger) { return ledger.setNote("Birthday dinner", noted, now); },
            nullptr, edit.outcomes.recorder());
        edit.stored = [noted, undone](const Ledger& ledger) {
            const LedgerTransaction* transaction = ledger.transaction(noted);
            return undone ? !transaction || !transaction->isActive() : transaction && transaction->note == "Birthday dinner";
        };
    } else if (meanwhile == "detail filing") {
        runtime.edit(
            "the filing", LedgerEdit::keyedByRecords(),
            [noted, now = runtime.now()](Ledger& ledger) {
                return ledger.classify({noted}, "Corner Bakery", TransactionKind::expense, std::nullopt, false,
                                       "File Corner Bakery", now);
            },
            nullptr, edit.outcomes.recorder());
        edit.stored = [noted, undone](const Ledger& ledger) {
            const LedgerTransaction* transaction = ledger.transaction(noted);
            if (undone) return !transaction || !transaction->isActive();
            const Merchant* merchant = transaction ? ledger.merchant(transaction->merchantID) : nullptr;
            return merchant && merchant->name == "Corner Bakery";
        };
    } else if (meanwhile == "new category") {
        const UUID id = UUID::random();
        runtime.edit(
            "the new category", LedgerEdit::keyedByRecords(),
            [id](Ledger& ledger) {
                return ledger.upsertCategory(LedgerCategory{id, "Allotment", CategoryGroup::expense, 50});
            },
            nullptr, edit.outcomes.recorder());
        edit.stored = [](const Ledger& ledger) { return ledger.categoryNamed("Allotment") != nullptr; };
    } else if (meanwhile == "rule") {
        Rule rule;
        rule.id = UUID::random();
        rule.name = "Shops are transfers";
        rule.pattern = "SHOP";
        rule.kind = TransactionKind::transfer;
        rule.createdAt = runtime.now();
        runtime.edit(
            "the rule", LedgerEdit::keyedByRecords(),
            [rule](Ledger& ledger) { return ledger.addRule(rule, true, false); }, nullptr, edit.outcomes.recorder());
        edit.stored = [id = rule.id](const Ledger& ledger) {
            for (const Rule& kept : ledger.rules) {
                if (kept.id == id) return true;
            }
            return false;
        };
    } else if (meanwhile == "two review filings") {
        for (int i = 0; i < 2; ++i) {
            connect(cards[static_cast<std::size_t>(i)], &ReviewGroupCard::filed, this,
                    [&edit](bool saved) { edit.outcomes.recorder()(saved); });
            cards[static_cast<std::size_t>(i)]->saveFilingInBackground();
        }
        // An import or an undo changes the cards' groups: the screen replaces those cards, and the filing, which
        // belongs to the queue, is written all the same.
        edit.expectedOutcomes = inFlight == "import" || inFlight == "undo import" ? -1 : 2;
        edit.stored = [isTransfer, undone, a = cardFirsts[0], b = cardFirsts[1]](const Ledger& ledger) {
            if (undone) return true;  // filed, then nothing to file: the rows were undone first
            return isTransfer(ledger, a) && isTransfer(ledger, b);
        };
    } else if (meanwhile == "model auto-on" || meanwhile == "model auto-off") {
        const bool autoFile = meanwhile == "model auto-on";
        runtime.defaults().setValue(IntelligenceController::kAutoFileKey, autoFile);
        const std::vector<ReviewGroup> groups = IntelligenceTasks::groupsAfterImport(runtime.ledger());
        QVERIFY(groups.size() >= 2);
        // The first two groups get an answer that passes the checks; the rest an error.
        for (int i = 0; i < 2; ++i) {
            home.model->enqueue(Reply::structured({{"merchant", "Corner Shop"},
                                                   {"category", "none"},
                                                   {"kind", "transfer"},
                                                   {"reason", "Seen before."}}));
        }
        auto& controller = IntelligenceController::of(runtime);
        controller.start(groups);
        edit.expectedOutcomes = 0;
        edit.modelRun = true;
        edit.modelFails = groups.size() > 2 && !undone;
        edit.statusRight = [autoFile, asked = std::vector<ReviewGroup>(groups.begin(), groups.begin() + 2)](
                               const QString& status, const Ledger& ledger) {
            if (autoFile) {
                const std::size_t filed = ledger.aiFiledUnchecked().size();
                if (filed == 0) return !status.contains("On-Device AI filed");
                return status.contains(QString("On-Device AI filed %1 transaction%2.")
                                           .arg(filed)
                                           .arg(filed == 1 ? "" : "s"));
            }
            std::size_t suggested = 0;
            for (const ReviewGroup& group : asked) {
                const LedgerTransaction* transaction = ledger.transaction(group.transactionIDs.front());
                if (transaction && transaction->isActive() && transaction->suggestion &&
                    transaction->suggestion->source == MatchMethod::ai) {
                    ++suggested;
                }
            }
            if (suggested == 0) return !status.contains("It suggested");
            return status.contains(QString("It suggested merchants for %1 group%2;")
                                       .arg(suggested)
                                       .arg(suggested == 1 ? "" : "s"));
        };
        const UUID first = groups.front().transactionIDs.front();
        edit.stored = [first, autoFile, undone](const Ledger& ledger) {
            const LedgerTransaction* transaction = ledger.transaction(first);
            if (undone) return true;
            if (!transaction) return false;
            return autoFile ? transaction->kind == TransactionKind::transfer : transaction->suggestion.has_value();
        };
    } else if (meanwhile == kAddPersonTwice) {
        auto* people = new PeopleSection(runtime);
        control.reset(people);
        people->nameField()->setText("Robin");
        people->addButton()->click();
        // The add waits and says so; a second press (Return in the field) adds nothing more.
        QVERIFY(!people->addButton()->isEnabled());
        QVERIFY(!people->addWaitingLine()->isHidden());
        people->add();
        edit.expectedOutcomes = 0;
        edit.stored = [](const Ledger& ledger) {
            return std::count_if(ledger.people.begin(), ledger.people.end(),
                                 [](const Person& person) { return person.name == "Robin"; }) == 1;
        };
        edit.shownAfter = [people] {
            return people->nameField()->text().isEmpty() && people->addWaitingLine()->isHidden();
        };
    } else if (meanwhile == kCurrencyPickedBack) {
        QCOMPARE(runtime.ledger().settings->reportCurrency, std::string("USD"));
        auto* picker = new ReportCurrencyPicker(runtime);
        control.reset(picker);
        // Each currency the ledger takes on, in order.
        auto taken = std::make_shared<QStringList>(QStringList{"USD"});
        connect(&runtime, &LedgerRuntime::ledgerChanged, picker, [&runtime, taken] {
            const QString code = QString::fromStdString(runtime.ledger().settings->reportCurrency);
            if (taken->back() != code) taken->append(code);
        });
        for (const QString code : {"EUR", "USD"}) {
            const int index = picker->picker()->findText(code);
            QVERIFY2(index >= 0, qPrintable(code));
            picker->picker()->setCurrentIndex(index);
            emit picker->picker()->activated(index);
        }
        QCOMPARE(picker->picker()->currentText(), QString("USD"));
        edit.expectedOutcomes = 0;
        edit.stored = [](const Ledger& ledger) { return ledger.settings->reportCurrency == "USD"; };
        // Both choices were written, the last one last.
        edit.shownAfter = [picker, taken] {
            return *taken == QStringList{"USD", "EUR", "USD"} && picker->picker()->currentText() == "USD";
        };
    } else if (meanwhile == kUndoAndLeave) {
        const ImportBatch batch = *home.firstBatch;
        home.importView->askToUndo(batch);
        QVERIFY(home.importView->undoDialog());
        home.importView->confirmUndo();
        // While it waits, the batch can't be undone again.
        RecentImportEntry* entry = home.importView->history()->entry(QString::fromStdString(batch.id.text()));
        QVERIFY(entry);
        QVERIFY(!entry->undoButton()->isEnabled());
        home.importView.reset();  // the user leaves the Import screen
        edit.expectedOutcomes = 0;
        edit.stored = [firstBatchID](const Ledger& ledger) {
            for (const auto& transaction : ledger.activeTransactions()) {
                if (transaction->batchID && *transaction->batchID == firstBatchID) return false;
            }
            return true;
        };
        edit.shownAfter = [&runtime] { return runtime.statusMessage() == "Removed the import of Card.csv."; };
        // The undo takes the first import's rows with it, those the write in flight changed included: that write
        // is seen landing before the undo.
        auto seen = std::make_shared<bool>(false);
        std::function<bool(const Ledger&)> landedBefore;
        if (inFlight == "import") {
            landedBefore = [](const Ledger& ledger) { return ledger.batches.size() == 2; };
            write.landed = [seen](const Ledger& ledger) {
                return *seen && ledger.activeTransactions().size() == std::size_t(kLaterImportRows);
            };
        } else if (inFlight == "review filing") {
            landedBefore = [isTransfer, id = cardFirsts[2]](const Ledger& ledger) { return isTransfer(ledger, id); };
            write.landed = [seen, id = cardFirsts[2]](const Ledger& ledger) {
                const LedgerTransaction* transaction = ledger.transaction(id);
                return *seen && (!transaction || !transaction->isActive());
            };
        }
        if (landedBefore) {
            connect(&runtime, &LedgerRuntime::ledgerChanged, &runtime, [&runtime, seen, landedBefore] {
                *seen = *seen || landedBefore(runtime.ledger());
            });
        }
    } else if (meanwhile.startsWith("cancelled ")) {
        // A sheet's save waits its turn behind the write; Cancel takes it back and closes the sheet. Its save is
        // never written and never answered.
        std::unique_ptr<QDialog> sheet;
        QPushButton* cancel = nullptr;
        if (meanwhile == "cancelled entry sheet") {
            auto* entry = new ManualTransactionSheet(runtime, false);
            sheet.reset(entry);
            entry->show();
            entry->amountField()->setText("12.00");
            entry->descriptionField()->setText("Cancelled stall");
            entry->saveButton()->click();
            cancel = entry->cancelButton();
            edit.stored = [](const Ledger& ledger) {
                for (const auto& transaction : ledger.activeTransactions()) {
                    if (transaction->rawDescription == "Cancelled stall") return false;
                }
                return true;
            };
        } else if (meanwhile == "cancelled rule sheet") {
            auto* rule = new RuleEditorSheet(runtime, RuleDraft{UUID::random(), Rule{}, true});
            sheet.reset(rule);
            rule->show();
            rule->patternField()->setText("CANCELLED");
            rule->outcomeMenu()->setCurrentIndex(rule->outcomeMenu()->findText("Transfer"));
            QVERIFY(rule->saveRule());
            cancel = rule->cancelButton();
            edit.stored = [](const Ledger& ledger) {
                for (const Rule& kept : ledger.rules) {
                    if (kept.pattern == "CANCELLED") return false;
                }
                return true;
            };
        } else {
            QVERIFY(!runtime.ledger().merchants.empty());
            const Merchant chosen = *runtime.ledger().merchants.begin();
            auto* merchant = new MerchantEditorSheet(runtime, chosen.id);
            sheet.reset(merchant);
            merchant->show();
            merchant->nameField()->setText("Cancelled Corner");
            QVERIFY(merchant->saveMerchant());
            cancel = merchant->cancelButton();
            edit.stored = [chosen](const Ledger& ledger) {
                const Merchant* stored = ledger.merchant(chosen.id);
                return (!stored || stored->name == chosen.name) && ledger.merchantNamed("Cancelled Corner") == nullptr;
            };
        }
        QVERIFY(runtime.isWaiting(sheet.get()));
        QCOMPARE(cancel->isEnabled(), true);
        cancel->click();
        QVERIFY(!sheet->isVisible());
        QCOMPARE(sheet->result(), int(QDialog::Rejected));
        QVERIFY(!runtime.hasPendingEdit(sheet.get()));
        edit.expectedOutcomes = 0;
    } else {
        QVERIFY(inFlight != "import");
        home.imports().commit({});
        edit.expectedOutcomes = 0;
        edit.stored = [transactionsBefore, undone](const Ledger& ledger) {
            // After an undo of the first import only this one's rows are left.
            return ledger.activeTransactions().size() ==
                   (undone ? std::size_t(kLaterImportRows) : transactionsBefore + kLaterImportRows);
        };
    }

    // Nothing is refused or written out of turn while the first write is in flight.
    QVERIFY2(runtime.errorMessage().isEmpty(), qPrintable(runtime.errorMessage()));
    QVERIFY(runtime.isSaving());

    auto& controller = IntelligenceController::of(runtime);
    QTRY_VERIFY_WITH_TIMEOUT(!runtime.isSaving() && !controller.isSuggesting() && !home.imports().isBusy(), 30'000);
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();

    // The earlier write: landed, or (the failing one) not, with one sentence naming it.
    if (inFlight == "import") {
        QCOMPARE(importFinished.size(), meanwhile == "import" ? 2 : 1);
        QCOMPARE(importFinished.front().front().toBool(), true);
    } else if (inFlight != "review filing") {
        QCOMPARE(write.outcomes.total(), 1);
        QCOMPARE(write.outcomes.saved, write.fails ? 0 : 1);
    }
    QCOMPARE(write.landed(runtime.ledger()), !write.fails);
    // The model run's failure sentence comes after any other; the count in its status is that of its own writes.
    QString errors = runtime.errorMessage();
    if (edit.modelRun) {
        const qsizetype at = errors.indexOf("On-Device AI couldn't ");
        QVERIFY2(at >= 0 || !edit.modelFails, qPrintable(errors));
        if (at >= 0) {
            QVERIFY2(errors.endsWith("(No scripted answer.)."), qPrintable(errors));
            errors = errors.left(at).trimmed();
        }
    }
    if (edit.statusRight) {
        QVERIFY2(edit.statusRight(runtime.statusMessage(), runtime.ledger()), qPrintable(runtime.statusMessage()));
    }
    if (write.fails && meanwhile == kUndoAndLeave) {
        // The refused note was on a row of the import the user then took back: nothing of it is lost any more.
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    } else if (write.fails) {
        QVERIFY2(errors.startsWith("Mossbridge couldn't save the receipt note"), qPrintable(errors));
    } else {
        QVERIFY2(errors.isEmpty(), qPrintable(errors));
    }

    // The edit made meanwhile: saved once, after the write, over what it left.
    if (edit.expectedOutcomes >= 0) {
        QCOMPARE(edit.outcomes.total(), edit.expectedOutcomes);
        QCOMPARE(edit.outcomes.saved, edit.expectedOutcomes);
    } else {
        QVERIFY(edit.outcomes.total() <= 2);
        QCOMPARE(edit.outcomes.failed, 0);
    }
    QVERIFY(edit.stored(runtime.ledger()));
    if (edit.shownAfter) QVERIFY(edit.shownAfter());
    // A cancelled entry made no backup of its own.
    if (meanwhile == "cancelled entry sheet") QCOMPARE(backupCount(home.fixture.backupsFolder(), "manual-entry"), 0);
    if (meanwhile == "import") {
        QCOMPARE(importFinished.size(), 1);
        QCOMPARE(importFinished.front().front().toBool(), true);
    }

    // And both are in the data file.
    const Ledger inMemory = runtime.ledger();
    control.reset();
    home.reviewView.reset();
    home.importView.reset();
    home.runtime.reset();
    auto reopened = home.fixture.runtime();
    QCOMPARE(write.landed(reopened->ledger()), !write.fails);
    QVERIFY(edit.stored(reopened->ledger()));
    QCOMPARE(reopened->ledger().activeTransactions().size(), inMemory.activeTransactions().size());
    QVERIFY(quickCheckPasses(home.fixture.dataFile().toStdString()));
}

// Two cards saved, their filing work done, and then the import's safety backup started before their results came
// in: both groups are filed, and the import lands after them.
void EditsMadeMeanwhileTests::twoCardsSavedBeforeTheImportsSafetyBackupAreBothFiled() {
    Household home;
    QVERIFY(home.importFirst());
    QVERIFY(home.drop("Card 2024.csv", kLaterImportRows, 2024));
    LedgerRuntime& runtime = *home.runtime;
    runtime.setErrorMessage({});
    std::vector<ReviewGroupCard*> cards = home.transferCards(2);
    QCOMPARE(cards.size(), std::size_t(2));
    const UUID a = cards[0]->group().transactionIDs.front();
    const UUID b = cards[1]->group().transactionIDs.front();
    QSignalSpy firstFiled(cards[0], &ReviewGroupCard::filed);
    QSignalSpy secondFiled(cards[1], &ReviewGroupCard::filed);
    QSignalSpy importFinished(&home.imports(), &ImportModel::commitFinished);
    const std::size_t before = runtime.ledger().activeTransactions().size();
    // A filed group leaves Review, and its card with it.
    const QPointer<ReviewGroupCard> first = cards[0];
    const QPointer<ReviewGroupCard> second = cards[1];

    cards[0]->saveFilingInBackground();
    cards[1]->saveFilingInBackground();
    QThreadPool::globalInstance()->waitForDone();
    home.imports().commit({});

    QTRY_VERIFY_WITH_TIMEOUT(!firstFiled.isEmpty() && !secondFiled.isEmpty() && !importFinished.isEmpty(), 20'000);
    QTRY_VERIFY_WITH_TIMEOUT(!runtime.isSaving(), 20'000);
    QCOMPARE(firstFiled.size(), 1);
    QCOMPARE(secondFiled.size(), 1);
    QCOMPARE(firstFiled.front().front().toBool(), true);
    QCOMPARE(secondFiled.front().front().toBool(), true);
    QCOMPARE(importFinished.front().front().toBool(), true);
    QVERIFY2(runtime.errorMessage().isEmpty(), qPrintable(runtime.errorMessage()));
    QCOMPARE(runtime.ledger().transaction(a)->kind, TransactionKind::transfer);
    QCOMPARE(runtime.ledger().transaction(b)->kind, TransactionKind::transfer);
    QCOMPARE(runtime.ledger().activeTransactions().size(), before + kLaterImportRows);
    QVERIFY(!first || !first->isFiling());
    QVERIFY(!second || !second->isFiling());
}

// The runtime goes away with an import in flight and three edits queued behind it: all four are in the data file.
void EditsMadeMeanwhileTests::quittingWithWritesQueuedSavesThem() {
    Household home;
    QVERIFY(home.importFirst());
    QVERIFY(home.drop("Card 2024.csv", kLaterImportRows, 2024));
    LedgerRuntime& runtime = *home.runtime;
    const std::size_t before = runtime.ledger().activeTransactions().size();
    std::vector<ReviewGroupCard*> cards = home.transferCards(1);
    QCOMPARE(cards.size(), std::size_t(1));
    const UUID filed = cards[0]->group().transactionIDs.front();
    const UUID noted = home.reviewView->cards().back()->group().transactionIDs.front();

    home.imports().commit({});
    cards[0]->saveFilingInBackground();
    runtime.edit("the note", LedgerEdit::keyedByRecords(),
                 [noted, now = runtime.now()](Ledger& ledger) { return ledger.setNote("Kept at quit", noted, now); });
    runtime.edit("the new category", LedgerEdit::keyedByRecords(), [](Ledger& ledger) {
        return ledger.upsertCategory(LedgerCategory{UUID::random(), "Allotment", CategoryGroup::expense, 50});
    });
    QVERIFY(runtime.isSaving());

    home.reviewView.reset();
    home.importView.reset();
    home.runtime.reset();
    auto reopened = home.fixture.runtime();
    const Ledger& ledger = reopened->ledger();
    QCOMPARE(ledger.activeTransactions().size(), before + kLaterImportRows);
    QCOMPARE(ledger.transaction(filed)->kind, TransactionKind::transfer);
    QCOMPARE(ledger.transaction(noted)->note, std::string("Kept at quit"));
    QVERIFY(ledger.categoryNamed("Allotment"));
    QVERIFY(quickCheckPasses(home.fixture.dataFile().toStdString()));
}

QTEST_MAIN(EditsMadeMeanwhileTests)
#include "EditsMadeMeanwhileTests.moc"
