// Review's model run while imports land at any moment of it: before it, while it goes, and after it ended, with
// their groups gathered faster or slower than the run goes. Over seeded schedules on the real controller and
// screen, and once through an import committed in the import model.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include "AppTestSupport.h"
#include "DrawnPlace.h"
#include "LayoutAtRest.h"
#include "ReviewHousehold.h"
#include "Import/ImportModel.h"
#include "../Import/ImportTestSupport.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ScriptedModel.h"
#include "Matching/MerchantText.h"
#include "ModelTestLimits.h"
#include "QtWarnings.h"
#include "Review/ReviewView.h"
#include "ReviewTestSupport.h"
#include "RoundShare.h"
#include "Rules/RuleEditorSheet.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "ShownWindow.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::cardCharge;
using mossbridge::testing::numberedUUID;
using Reply = ScriptedModel::Reply;

namespace {

// Bank texts of merchants no ledger here knows yet, each its own Review group.
const char* const kNewMerchants[] = {
    "ALDER BAKERY",    "BIRCH HARDWARE", "CEDAR GARAGE",    "DAHLIA FLORIST", "ELMWOOD CINEMA", "FERNLEY PHARMACY",
    "GINKGO TEAHOUSE", "HAZEL BINDERY",  "IRIS OPTICIANS",  "JUNIPER LAUNDRY", "KELP SUSHI",    "LARCH LUMBER",
    "MAPLE DINER",     "NUTMEG SPICES",  "OAKHURST TAILOR", "POPLAR PIZZERIA", "QUINCE JUICERY", "ROWAN RECORDS",
    "SPRUCE SPORTS",   "TULIP SALON",    "UMBER PAINTS",    "VIOLET VETS",     "WILLOW YOGA",    "YARROW HERBALIST"};
constexpr int kNewMerchantCount = static_cast<int>(std::size(kNewMerchants));

// A card, three categories, three TACO SHACK charges, one BOOK NOOK charge, one Zelle payment and `extra` more
// merchants of one or two charges, all waiting in Review. Transactions are numbered from 100.
Ledger reviewLedger(int extra) {
    Ledger ledger = testing::reviewHousehold();
    for (int i = 0; i < extra; ++i) {
        ledger.transactions.put(cardCharge(130 + 2 * i, 10, -900 - i, kNewMerchants[i]));
        if (i % 2 == 0) ledger.transactions.put(cardCharge(131 + 2 * i, 11, -950 - i, kNewMerchants[i]));
    }
    return ledger;
}

// The group a merchant guess was asked about: the "Cleaned:" line of its prompt.
std::string askedKey(const std::string& prompt) {
    static const std::string opening = "\nCleaned: ";
    const std::size_t at = prompt.find(opening);
    if (at == std::string::npos) return {};
    const std::size_t from = at + opening.size();
    return prompt.substr(from, prompt.find('\n', from) - from);
}

// Every group the model was asked about, with the number of times.
std::map<std::string, int> askedGroups(const ScriptedModel& model) {
    std::map<std::string, int> asked;
    for (const ScriptedModel::Recorded& request : model.requests()) ++asked[askedKey(request.prompt)];
    return asked;
}

// Answers every group with a guess that passes the checks, after `delay`, or after `slowDelay` while `slow` holds.
void answerEveryGroup(ScriptedModel& model, std::chrono::milliseconds delay,
                      std::shared_ptr<std::atomic<bool>> slow = nullptr,
                      std::chrono::milliseconds slowDelay = std::chrono::milliseconds(0)) {
    model.setFallback([delay, slow, slowDelay](const ModelRequest& request) {
        const std::string key = askedKey(request.prompt);
        Reply reply = Reply::structured(
            {{"merchant", key.empty() ? std::string("Shop") : MerchantText::titleCase(key)},
             {"category", "Dining"},
             {"kind", "expense"},
             {"reason", "Seen before."}});
        reply.delay = slow && slow->load() ? slowDelay : delay;
        return reply;
    });
}

// What the gathering threads and the window share: how many runs began and ended, as the window saw them.
struct RunCount {
    std::atomic<int> begun{0};
    std::atomic<int> ended{0};
    std::atomic<bool> underWay{false};
};

// Waits, on a gathering's own thread, until more than `ended` runs ended (10 seconds at most).
void waitForRunEnd(const RunCount& runs, int ended) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (runs.ended.load() <= ended && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Keeps `runs` with the controller, and checks, after every change the Review screen took and every millisecond
// between, that its Stop button never shows without a progress line above it.
struct RunWatch {
    std::shared_ptr<RunCount> runs = std::make_shared<RunCount>();
    int stopWithoutProgress = 0;
    QString lastCaption;
    QTimer timer;

    RunWatch(IntelligenceController& controller, ReviewView& view) {
        auto* stop = view.findChild<QPushButton*>(QStringLiteral("modelStop"));
        auto* caption = view.findChild<QLabel*>(QStringLiteral("modelCaption"));
        const auto look = [this, stop, caption, &controller] {
            if (controller.isSuggesting() != runs->underWay.load()) {
                if (controller.isSuggesting()) ++runs->begun; else ++runs->ended;
                runs->underWay = controller.isSuggesting();
            }
            if (stop && caption && !stop->isHidden() &&
                !caption->text().startsWith(QStringLiteral("On-Device AI is looking at "))) {
                ++stopWithoutProgress;
                lastCaption = caption->text();
            }
        };
        // Connected after the screen's own connection, so the screen has redrawn its bar by then.
        QObject::connect(&controller, &IntelligenceController::changed, &timer, look);
        QObject::connect(&timer, &QTimer::timeout, look);
        timer.start(1);
    }
};

// Waits until `done` holds (false when `milliseconds` pass first), taking the window's events all along: the run's
// calls to the window are answered at once, as in the application, not between the pauses of `QTest::qWaitFor`.
template <typename Done>
bool waitUntil(Done done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds) return false;
        QEventLoop loop;
        QTimer::singleShot(1, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

bool settled(const IntelligenceController& controller, const ScriptedModel& model) {
    return !controller.isGathering() && !controller.isSuggesting() && !controller.isTidying() && model.running() == 0;
}

// The undo steps of model filings, newest last, with the number each says it filed.
std::vector<int> filingSteps(const Ledger& ledger) {
    static const QRegularExpression label(QStringLiteral("^Filed by On-Device AI \\((\\d+)\\)$"));
    std::vector<int> steps;
    for (const ChangeSet& step : ledger.changes) {
        const QRegularExpressionMatch match = label.match(QString::fromStdString(step.label));
        if (match.hasMatch()) steps.push_back(match.captured(1).toInt());
    }
    return steps;
}

// Each Undo from the top of the log takes back exactly one run's filings: as many transactions as its step says,
// and at least one. Ends with the log's filing steps all undone. Empty when it holds, else what went wrong.
QString undoEveryRun(LedgerRuntime& runtime) {
    while (!runtime.ledger().changes.empty()) {
        const std::vector<int> steps = filingSteps(runtime.ledger());
        if (steps.empty()) break;
        const std::string top = runtime.ledger().changes.back().label;
        if (top.rfind("Filed by ", 0) != 0) return QStringLiteral("the top of the undo log is ") + top.c_str();
        if (steps.back() < 1) return QStringLiteral("an undo step files nothing: ") + top.c_str();
        const std::size_t before = runtime.ledger().aiFiledUnchecked().size();
        const std::size_t changesBefore = runtime.ledger().changes.size();
        runtime.undoLastChange();
        if (!waitUntil([&] { return runtime.ledger().changes.size() < changesBefore; }, 5'000)) {
            return QStringLiteral("Undo did nothing");
        }
        const std::size_t after = runtime.ledger().aiFiledUnchecked().size();
        if (before - after != static_cast<std::size_t>(steps.back())) {
            return QStringLiteral("Undo of \"%1\" took back %2 filings").arg(top.c_str()).arg(before - after);
        }
    }
    if (!runtime.ledger().aiFiledUnchecked().empty()) return QStringLiteral("filings are left after every Undo");
    return {};
}

// One import of the schedule: when it lands, how its groups are gathered, and what it brings.
struct Landing {
    enum class Moment { beforeTheRun, duringTheRun, afterTheRun };
    Moment moment = Moment::afterTheRun;
    std::size_t afterExchanges = 1;  // during the run: once the model was asked this many times
    bool slowGathering = false;      // the gathering ends only after the run under way when it landed
    int pauseMilliseconds = 0;       // and takes this long besides
    int newGroups = 1;               // none: the file brings nothing that waits in Review
};

// What became of one import's gathering, written on its thread.
struct Gathered {
    std::atomic<bool> done{false};
    std::atomic<bool> runWhenDone{false};
    std::atomic<bool> runEndedMeanwhile{false};
};

}  // namespace

class ReviewModelRunTests : public QObject {
    Q_OBJECT

private slots:
    void init() { MOSSBRIDGE_TAKE_ROUND_OR_SKIP(); }
    void importsLandingAtAnyMomentOfTheRun();
    void anImportCommittedWhileTheRunGoesIsAskedOnlyWhatIsNew_data();
    void anImportCommittedWhileTheRunGoesIsAskedOnlyWhatIsNew();
    void theCardInUseStaysAndItsFieldInPlaceWhileTheModelAnswers();
    void cleanup() { ImportModel::setAfterImport({}); }
};

// Review's run over the groups of its screen; one to three imports land before it, while it goes or after it ended,
// each gathering its groups faster or slower than the run. Across all the runs that follow: no group is asked twice,
// no undo step files nothing, each Undo takes back one whole run, Stop never shows without the progress line, and Qt
// warns of nothing.
void ReviewModelRunTests::importsLandingAtAnyMomentOfTheRun() {
    constexpr int kSchedules = 120;
    testing::QtWarningCatcher warnings;
    // How the schedules' imports met the runs: landed before Review's run began, gathered while a run was under way,
    // gathered after the run under way at their landing had ended, landed with no run under way.
    int landedBefore = 0, gatheredDuringARun = 0, gatheredAfterItsRunEnded = 0, landedBetweenRuns = 0;
    for (int seed = 1; seed <= kSchedules; ++seed) {
        std::mt19937 random(static_cast<std::uint32_t>(seed));
        const auto between = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        const QByteArray where = "schedule " + QByteArray::number(seed);

        const bool autoFile = between(0, 1) == 1;
        const int extra = between(0, 3);
        const auto exchange = std::chrono::milliseconds(between(1, 12));
        std::vector<Landing> landings(static_cast<std::size_t>(between(1, 3)));
        for (Landing& landing : landings) {
            landing.moment = static_cast<Landing::Moment>(between(0, 2));
            landing.afterExchanges = static_cast<std::size_t>(between(1, 3 + extra));
            landing.slowGathering = between(0, 1) == 1;
            landing.pauseMilliseconds = between(0, 15);
            landing.newGroups = between(0, 3);
        }
        std::stable_sort(landings.begin(), landings.end(), [](const Landing& a, const Landing& b) {
            if (a.moment != b.moment) return a.moment < b.moment;
            return a.afterExchanges < b.afterExchanges;
        });

        AppFixture fixture;
        auto runtime = fixture.runtimeWith(reviewLedger(extra));
        runtime->defaults().setValue(QString::fromUtf8(IntelligenceController::kAutoFileKey), autoFile);
        runtime->defaults().setValue(QString::fromUtf8(IntelligenceController::kTidyNamesKey), false);
        auto model = std::make_shared<ScriptedModel>();
        answerEveryGroup(*model, exchange);
        auto* controller = new IntelligenceController(
            *runtime, ModelGateway(model, testing::sameModelLimits(std::chrono::seconds(60))));
        ReviewView view(*runtime);
        view.resize(1000, 680);
        QVERIFY2(testing::waitUntilUpToDate(view), where);
        RunWatch watch(*controller, view);

        int nextMerchant = extra;
        int nextTransaction = 200;
        std::vector<std::shared_ptr<Gathered>> gathered;
        int writesLeft = 0;
        // An import: its rows written in one change, then the controller told, as the import model does.
        const auto land = [&](const Landing& landing) {
            std::vector<LedgerTransaction> rows;
            if (landing.newGroups == 0) {
                // A file whose one charge the user's own filing covers: nothing new waits in Review.
                LedgerTransaction known = cardCharge(nextTransaction++, 12, -650, "HOMEGROWN MARKET");
                known.kind = TransactionKind::expense;
                known.categoryID = numberedUUID(20);
                known.method = MatchMethod::manual;
                known.review = ReviewState::confirmed;
                rows.push_back(known);
            }
            for (int g = 0; g < landing.newGroups && nextMerchant < kNewMerchantCount; ++g, ++nextMerchant) {
                for (int copies = 1 + g % 2; copies > 0; --copies, ++nextTransaction) {
                    rows.push_back(cardCharge(nextTransaction, 12, -700 - nextTransaction, kNewMerchants[nextMerchant]));
                }
            }
            auto outcome = std::make_shared<Gathered>();
            gathered.push_back(outcome);
            const bool intoARun = landing.moment == Landing::Moment::beforeTheRun || controller->isSuggesting();
            if (landing.moment != Landing::Moment::beforeTheRun && !intoARun) ++landedBetweenRuns;
            ++writesLeft;
            LedgerEdit write = testing::rowsImported(rows);
            runtime->edit(std::move(write), nullptr, [&, landing, outcome, intoARun](bool saved) {
                --writesLeft;
                if (!saved) return;
                const std::shared_ptr<RunCount> runs = watch.runs;
                const int endedAtLanding = runs->ended.load();
                controller->setGatherer([runs, outcome, landing, intoARun, endedAtLanding](const Ledger& ledger) {
                    if (landing.slowGathering && intoARun) waitForRunEnd(*runs, endedAtLanding);
                    std::this_thread::sleep_for(std::chrono::milliseconds(landing.pauseMilliseconds));
                    outcome->runWhenDone = runs->underWay.load();
                    outcome->runEndedMeanwhile = runs->ended.load() > endedAtLanding;
                    outcome->done = true;
                    return IntelligenceTasks::groupsAfterImport(ledger);
                });
                controller->afterImport();
                controller->setGatherer({});
            });
        };

        std::size_t next = 0;
        for (; next < landings.size() && landings[next].moment == Landing::Moment::beforeTheRun; ++next) {
            land(landings[next]);
            ++landedBefore;
        }
        // The import's write is made on the window when nothing else is in flight: it has landed by now.
        QVERIFY2(waitUntil([&] { return writesLeft == 0; }, 5'000), where);
        auto* button = view.findChild<QPushButton*>(QStringLiteral("modelButton"));
        QVERIFY2(button && button->isEnabled(), where);
        button->click();
        QVERIFY2(controller->isSuggesting(), where);
        for (; next < landings.size() && landings[next].moment == Landing::Moment::duringTheRun; ++next) {
            const std::size_t exchanges = landings[next].afterExchanges;
            QVERIFY2(waitUntil([&] { return model->requests().size() >= exchanges || watch.runs->ended > 0; },
                                     10'000),
                     where);
            land(landings[next]);
        }
        for (; next < landings.size(); ++next) {
            QVERIFY2(waitUntil([&] { return watch.runs->ended > 0; }, 10'000), where);
            // Now and then right away, else once a run the earlier imports began is under way, or all is quiet.
            const int wait = between(0, 2);
            if (wait == 1) (void)waitUntil([&] { return controller->isSuggesting(); }, 200);
            if (wait == 2) QVERIFY2(waitUntil([&] { return settled(*controller, *model); }, 5'000), where);
            land(landings[next]);
        }
        QVERIFY2(waitUntil(
                     [&] {
                         return writesLeft == 0 && settled(*controller, *model) &&
                                std::all_of(gathered.begin(), gathered.end(),
                                            [](const auto& g) { return g->done.load(); });
                     },
                     20'000),
                 where);
        QTest::qWait(5);
        QVERIFY2(settled(*controller, *model), where);

        for (const std::shared_ptr<Gathered>& outcome : gathered) {
            if (outcome->runWhenDone) {
                ++gatheredDuringARun;
            } else if (outcome->runEndedMeanwhile) {
                ++gatheredAfterItsRunEnded;
            }
        }
        for (const auto& [key, times] : askedGroups(*model)) {
            QVERIFY2(times == 1, where + ": the model was asked " + QByteArray::number(times) + " times about " +
                                     QByteArray::fromStdString(key));
        }
        QVERIFY2(!model->requests().empty(), where);
        QVERIFY2(watch.stopWithoutProgress == 0,
                 where + ": Stop showed over \"" + watch.lastCaption.toUtf8() + "\"");
        const std::vector<int> steps = filingSteps(runtime->ledger());
        QVERIFY2(static_cast<int>(steps.size()) <= watch.runs->begun.load(), where);
        if (!autoFile) QVERIFY2(steps.empty(), where);
        const QString undone = undoEveryRun(*runtime);
        QVERIFY2(undone.isEmpty(), where + ": " + undone.toUtf8());
        const QStringList caught = warnings.take();
        QVERIFY2(caught.isEmpty(), where + ": " + caught.join(QLatin1Char('\n')).toUtf8());
    }
    qInfo("imports landed before the run %d, gathered during a run %d, gathered after their run ended %d, landed "
          "between runs %d", landedBefore, gatheredDuringARun, gatheredAfterItsRunEnded, landedBetweenRuns);
    QVERIFY(landedBefore >= 10);
    QVERIFY(gatheredDuringARun >= 10);
    QVERIFY(gatheredAfterItsRunEnded >= 10);
    QVERIFY(landedBetweenRuns >= 10);
}

void ReviewModelRunTests::anImportCommittedWhileTheRunGoesIsAskedOnlyWhatIsNew_data() {
    QTest::addColumn<bool>("autoFile");
    QTest::newRow("filing") << true;
    QTest::newRow("suggesting") << false;
}

// A bank file committed in the import model while Review's run goes; its groups are gathered only after that run
// ended. The import's run asks about the file's new merchants alone, and each run is one Undo.
void ReviewModelRunTests::anImportCommittedWhileTheRunGoesIsAskedOnlyWhatIsNew() {
    QFETCH(bool, autoFile);
    testing::QtWarningCatcher warnings;
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(reviewLedger(4));
    runtime->defaults().setValue(QString::fromUtf8(IntelligenceController::kAutoFileKey), autoFile);
    runtime->defaults().setValue(QString::fromUtf8(IntelligenceController::kTidyNamesKey), false);
    auto model = std::make_shared<ScriptedModel>();
    // Review's run goes slowly until the file has landed, then quickly.
    auto beforeTheImport = std::make_shared<std::atomic<bool>>(true);
    answerEveryGroup(*model, std::chrono::milliseconds(10), beforeTheImport, std::chrono::milliseconds(400));
    auto* controller =
        new IntelligenceController(*runtime, ModelGateway(model, testing::sameModelLimits(std::chrono::seconds(60))));
    ReviewView view(*runtime);
    view.resize(1000, 680);
    QVERIFY(testing::waitUntilUpToDate(view));
    RunWatch watch(*controller, view);
    const std::shared_ptr<RunCount> runs = watch.runs;
    bool landedDuringTheRun = false;
    controller->setGatherer([runs](const Ledger& ledger) {
        waitForRunEnd(*runs, 0);
        return IntelligenceTasks::groupsAfterImport(ledger);
    });
    ImportModel::setAfterImport([&](LedgerRuntime& r) {
        landedDuringTheRun = controller->isSuggesting();
        *beforeTheImport = false;
        IntelligenceController::of(r).afterImport();
    });

    auto* button = view.findChild<QPushButton*>(QStringLiteral("modelButton"));
    QVERIFY(button && button->isEnabled());
    button->click();
    QVERIFY(controller->isSuggesting());
    ImportModel& imports = ImportModel::of(*runtime);
    testing::writeText(fixture.folder() + "/Chase1234.csv",
                       "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n"
                       "DEBIT,03/12/2026,CORNER CAFE,-4.50,DEBIT_CARD,100.00,,\n"
                       "DEBIT,03/13/2026,CORNER CAFE,-5.25,DEBIT_CARD,95.50,,\n"
                       "DEBIT,03/13/2026,HILLTOP HARDWARE,-31.00,DEBIT_CARD,64.50,,\n");
    imports.add({fixture.folder() + "/Chase1234.csv"});
    QVERIFY(testing::waitIdle(imports));
    QVERIFY(!imports.files().empty());
    imports.commit({});
    QVERIFY(testing::waitIdle(imports));
    QVERIFY(landedDuringTheRun);
    QTRY_VERIFY_WITH_TIMEOUT(runs->ended.load() >= 2 && settled(*controller, *model), 20'000);
    QTest::qWait(20);
    QVERIFY(settled(*controller, *model));

    const std::map<std::string, int> asked = askedGroups(*model);
    for (const auto& [key, times] : asked) QVERIFY2(times == 1, key.c_str());
    QVERIFY(asked.contains("CORNER CAFE"));
    QVERIFY(asked.contains("HILLTOP HARDWARE"));
    QCOMPARE(runs->begun.load(), 2);
    QCOMPARE(watch.stopWithoutProgress, 0);
    const std::vector<int> steps = filingSteps(runtime->ledger());
    QCOMPARE(steps.size(), std::size_t(autoFile ? 2 : 0));
    if (autoFile) {
        // The import's run filed the file's three charges: the status says so, and its Undo takes back those.
        QCOMPARE(steps.back(), 3);
        QVERIFY2(runtime->statusMessage().startsWith(QStringLiteral("On-Device AI filed 3 transactions.")),
                 qPrintable(runtime->statusMessage()));
    }
    const QString undone = undoEveryRun(*runtime);
    QVERIFY2(undone.isEmpty(), qPrintable(undone));
    const QStringList caught = warnings.take();
    QVERIFY2(caught.isEmpty(), qPrintable(caught.join(QLatin1Char('\n'))));
}

// In the main window, a card's name field in use (clicked, and typed into or not) while a run asks the model about its
// group, the groups above it or all of them, each answer landing after its own seeded delay; or while a run files
// every other group, their cards leaving above and below it. The card the user is in stays the very same card and
// takes its suggestion in place; in every frame painted meanwhile its field is drawn within 2 px of where it was; and
// it keeps the focus. The bar over the cards keeps its height all along, its caption one line shorter while the run
// goes.
void ReviewModelRunTests::theCardInUseStaysAndItsFieldInPlaceWhileTheModelAnswers() {
    constexpr int kSchedules = 60;
    testing::QtWarningCatcher warnings;
    int typedInto = 0, runsOverAll = 0, runsOverItsGroup = 0, runsAbove = 0, filingRuns = 0, largestMove = 0;
    for (int seed = 1; seed <= kSchedules; ++seed) {
        std::mt19937 random(static_cast<std::uint32_t>(seed) * 7919u);
        const auto between = [&random](int low, int high) {
            return std::uniform_int_distribution<int>(low, high)(random);
        };
        const QByteArray where = "schedule " + QByteArray::number(seed);
        const QSize size = between(0, 1) == 0 ? QSize(1000, 680) : QSize(1240, 820);
        const int extra = between(2, 12);
        const int scrolled = between(0, 2);  // top, middle, end
        const bool typed = between(0, 1) == 1;
        const int runOver = between(0, 2);   // every group, the card's own, the groups above it
        const bool files = between(0, 3) == 0;  // files every group but the card's own
        const std::uint32_t delays = static_cast<std::uint32_t>(between(0, 1 << 20));

        AppFixture fixture;
        auto opened = fixture.runtimeWith(reviewLedger(extra));
        opened->defaults().setValue(QString::fromUtf8(IntelligenceController::kAutoFileKey), files);
        opened->defaults().setValue(QString::fromUtf8(IntelligenceController::kTidyNamesKey), false);
        opened->defaults().setValue(QString::fromUtf8(IntelligenceController::kAutoSuggestKey), false);
        auto model = std::make_shared<ScriptedModel>();
        // Each group's answer lands after a delay of its own, from 0 to 15 ms, drawn from the schedule.
        model->setFallback([delays](const ModelRequest& request) {
            const std::string key = askedKey(request.prompt);
            Reply reply = Reply::structured({{"merchant", key.empty() ? std::string("Shop") : MerchantText::titleCase(key)},
                                             {"category", "Dining"},
                                             {"kind", "expense"},
                                             {"reason", "Seen before."}});
            reply.delay = std::chrono::milliseconds((std::hash<std::string>{}(key) ^ delays) % 16);
            return reply;
        });
        auto* controller =
            new IntelligenceController(*opened, ModelGateway(model, testing::sameModelLimits(std::chrono::seconds(60))));
        testing::ShownWindow w(std::move(opened), size);
        w.runtime->setSection(AppSection::review);
        auto* view = qobject_cast<ReviewView*>(w.window.currentScreen());
        QVERIFY2(view, where);
        auto* area = view->findChild<QScrollArea*>();
        QScrollBar* scroll = area->verticalScrollBar();
        QVERIFY2(waitUntil(
                     [&] {
                         scroll->setValue(scroll->maximum());
                         return view->isUpToDate() && view->cards().size() == static_cast<qsizetype>(view->groups().size());
                     },
                     20'000),
                 where);
        testing::layOut();
        scroll->setValue(scrolled == 0 ? 0 : scrolled == 1 ? scroll->maximum() / 2 : scroll->maximum());
        testing::layOut();

        // A card whose name field is wholly in view, drawn from the schedule.
        const QList<ReviewGroupCard*> cards = view->cards();
        std::vector<qsizetype> inView;
        for (qsizetype i = 0; i < cards.size(); ++i) {
            const int top = cards[i]->nameField()->mapTo(area->viewport(), QPoint(0, 0)).y();
            if (top >= 0 && top + cards[i]->nameField()->height() <= area->viewport()->height()) inView.push_back(i);
        }
        QVERIFY2(!inView.empty(), where);
        const qsizetype index = inView[static_cast<std::size_t>(between(0, static_cast<int>(inView.size()) - 1))];
        QPointer<ReviewGroupCard> card = cards[index];
        const ReviewGroup group = card->group();
        QLineEdit* field = card->nameField();
        QTest::mouseClick(field, Qt::LeftButton);
        QVERIFY2(waitUntil([&] { return QApplication::focusWidget() == field; }, 5'000), where);
        if (typed) {
            QTest::keyClick(field, Qt::Key_End);
            QTest::keyClicks(field, " Corner");
            ++typedInto;
        }
        const QString text = field->text();
        testing::layOut();
        const QPoint place = testing::drawnAt(field);

        std::vector<ReviewGroup> asked;
        if (files) {
            for (const ReviewGroup& other : view->groups()) {
                if (other.id != group.id) asked.push_back(other);
            }
            ++filingRuns;
        } else if (runOver == 0) {
            asked = view->groups();
            ++runsOverAll;
        } else if (runOver == 1) {
            asked = {group};
            ++runsOverItsGroup;
        } else {
            asked.assign(view->groups().begin(), view->groups().begin() + index);
            if (asked.empty()) asked = {group};
            ++runsAbove;
        }
        testing::DrawnPlaces frames(field);
        // The bar over the cards, at every turn of the window while the run goes.
        auto* bar = view->findChild<QWidget*>(QStringLiteral("modelBar"));
        const int barHeight = bar->height();
        int barLeast = barHeight, barMost = barHeight;
        QTimer barWatch;
        barWatch.setInterval(0);
        QObject::connect(&barWatch, &QTimer::timeout, [&] {
            barLeast = std::min(barLeast, bar->height());
            barMost = std::max(barMost, bar->height());
        });
        barWatch.start();
        controller->start(asked);
        QVERIFY2(waitUntil([&] { return !controller->isSuggesting() && model->running() == 0; }, 20'000), where);
        QVERIFY2(testing::waitUntilUpToDate(*view), where);
        QVERIFY2(testing::layoutAtRest(*view), where);

        barWatch.stop();
        // The bar kept its height through the run: nothing under it moved for it.
        QVERIFY2(barLeast == barHeight && barMost == barHeight,
                 where + ": the bar was " + QByteArray::number(barHeight) + " px tall, then from " +
                     QByteArray::number(barLeast) + " to " + QByteArray::number(barMost) + " px");
        QCOMPARE(bar->height(), barHeight);
        QVERIFY2(card, where + ": the card in use was made anew");
        QVERIFY2(view->cards().contains(card.data()), where);
        QCOMPARE(card->nameField(), field);
        QVERIFY2(QApplication::focusWidget() == field, where);
        if (typed) QCOMPARE(field->text(), text);
        if (files) QCOMPARE(view->cards().size(), qsizetype(1));
        if (!files && (runOver != 2 || index == 0)) {
            // The model's suggestion shows in the card, in place; Ask is gone; a card never typed into took it.
            const std::optional<Suggestion>& suggestion = card->group().suggestion;
            QVERIFY2(suggestion && suggestion->source == MatchMethod::ai, where);
            auto* headline = card->findChild<QLabel*>(QStringLiteral("suggestionHeadline"));
            QVERIFY2(headline && headline->isVisible() && headline->text().startsWith(QStringLiteral("On-Device AI suggests")),
                     where);
            QVERIFY2(!card->askButton(), where);
            if (!typed) QCOMPARE(field->text(), QString::fromStdString(suggestion->merchantName.value_or("")));
        }
        for (const QPoint& frame : frames.frames()) {
            largestMove = std::max(largestMove, std::abs(frame.y() - place.y()));
            QVERIFY2(frame.x() == place.x() && std::abs(frame.y() - place.y()) <= 2,
                     where + ": the field was at " + QByteArray::number(place.y()) + ", " +
                         frames.describe().toUtf8());
        }
        QVERIFY2(std::abs(testing::drawnAt(field).y() - place.y()) <= 2, where);
        // Focus leaves the page before the next schedule's window.
        w.window.findChild<QWidget*>("sidebar")->setFocus(Qt::OtherFocusReason);
        testing::layOut();
    }
    qInfo("the field in use: typed into %d times; runs suggesting for every group %d, for its own group %d, for the "
          "groups above it %d; runs filing every other group %d; largest move %d px",
          typedInto, runsOverAll, runsOverItsGroup, runsAbove, filingRuns, largestMove);
    const QStringList caught = warnings.take();
    QVERIFY2(caught.isEmpty(), qPrintable(caught.join(QLatin1Char('\n'))));
}

QTEST_MAIN(ReviewModelRunTests)
#include "ReviewModelRunTests.moc"
