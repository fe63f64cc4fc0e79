// The window over a real runtime: menus and their shortcuts, the sidebar (rows that fit their titles in every
// skin, the demo tag in the accent, a count that leaves the rest alone), the detail pane, the message bar, and
// every screen's texts shown as written (no "&" taken as a mnemonic, no doubled "&" on show).

#include <cmath>
#include <functional>

#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QRegularExpression>
#include <QFileDialog>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Pictures.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/AppMenus.h"
#include "Shell/MainWindow.h"
#include "Shell/MessageBar.h"
#include "Shell/PlaceholderPage.h"
#include "Shell/ScreenRegistry.h"
#include "Shell/Sidebar.h"
#include "ShownWindow.h"
#include "StoreTestSupport.h"
#include "Updates/UpdateController.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;

namespace {

using Window = mossbridge::testing::ShownWindow;

// The order in which a status text's moments come, for the tests of its time: marks the test sets on timers of its
// own and each clearing of the status text, noted as they happen. The window's timer and the marks fire in the order
// of their deadlines however late a busy machine runs them, so a test judges "still shown at t" or "gone by t" from
// which came first, never from how long a wait took.
class Moments : public QObject {
public:
    explicit Moments(LedgerRuntime& runtime) {
        connect(&runtime, &LedgerRuntime::statusMessageChanged, this, [this](const QString& text) {
            if (text.isEmpty()) order_ << QStringLiteral("cleared");
        });
    }
    // Notes `name` `ms` from now, running `then` at that moment.
    void markIn(int ms, const QString& name, std::function<void()> then = {}) {
        QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, name, then = std::move(then)] {
            order_ << name;
            if (then) then();
        });
    }
    // Waits for `name` to happen; the guard only keeps a moment that never comes from holding the test.
    bool waitFor(const QString& name) const {
        return QTest::qWaitFor([&] { return order_.contains(name); }, 30'000);
    }
    // Whether `first` happened, and before `then` (or `then` never did).
    bool before(const QString& first, const QString& then) const {
        const qsizetype at = order_.indexOf(first);
        const qsizetype later = order_.indexOf(then);
        return at >= 0 && (later < 0 || at < later);
    }
    QString told() const { return order_.join(QStringLiteral(", ")); }
    void clear() { order_.clear(); }

private:
    QStringList order_;
};

void saveImagePNG(QWidget& widget, const QString& name) { mossbridge::testing::savePicture(widget, name); }

// A text for a widget that reads mnemonics holds none: every "&" in it is doubled (shown as one "&").
bool hasMnemonic(const QString& text) { return QString(text).remove("&&").contains('&'); }

}  // namespace

class MainWindowTests : public QObject {
    Q_OBJECT

private slots:
    void goShortcutsOpenTheirSections_data();
    void goShortcutsOpenTheirSections();
    void importCommandRaisesTheFilePicker();
    void undoItemFollowsTheLogAndUndoes();
    void sidebarRowsNavigateAndCountReview();
    void demoTagOnlyInTheDemo();
    void demoTagIsInTheAccentAndReadsInDark();
    void sidebarFitsItsTextsInEverySkin();
    void reviewCountLeavesTheRestOfTheSidebarAlone();
    void detailPaneBuildsANewScreenPerVisit();
    void messageBarsShowAndDismiss();
    void statusTextTimesOutFromItsOwnSetting();
    void aConfirmationUnderAWaitingNoticeGetsItsTimeOnceItShows_data();
    void aConfirmationUnderAWaitingNoticeGetsItsTimeOnceItShows();
    void unopenedDataFileShowsItsErrorAndTheWindowStillWorks();
};

void MainWindowTests::goShortcutsOpenTheirSections_data() {
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("section");
    const int ctrl = Qt::ControlModifier;
    QTest::newRow("Ctrl+1 Import") << int(Qt::Key_1) << ctrl << int(AppSection::importFiles);
    QTest::newRow("Ctrl+2 Review") << int(Qt::Key_2) << ctrl << int(AppSection::review);
    QTest::newRow("Ctrl+3 Transactions") << int(Qt::Key_3) << ctrl << int(AppSection::transactions);
    QTest::newRow("Ctrl+4 Reports") << int(Qt::Key_4) << ctrl << int(AppSection::reports);
    QTest::newRow("Ctrl+8 Cash") << int(Qt::Key_8) << ctrl << int(AppSection::cash);
    QTest::newRow("Ctrl+5 Ask") << int(Qt::Key_5) << ctrl << int(AppSection::ask);
    QTest::newRow("Ctrl+6 Rules") << int(Qt::Key_6) << ctrl << int(AppSection::rules);
    QTest::newRow("Ctrl+7 Settings") << int(Qt::Key_7) << ctrl << int(AppSection::settings);
    QTest::newRow("Ctrl+, Settings") << int(Qt::Key_Comma) << ctrl << int(AppSection::settings);
}

void MainWindowTests::goShortcutsOpenTheirSections() {
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, section);
    AppFixture fixture;
    Window w(fixture.runtime());
    w.runtime->setSection(section == int(AppSection::importFiles) ? AppSection::reports : AppSection::importFiles);
    QTest::keyClick(&w.window, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(int(w.runtime->section()), section);
    // The detail pane shows that section's screen: its installed one, or the page with its title.
    QVERIFY(w.window.currentScreen());
    if (auto* page = qobject_cast<PlaceholderPage*>(w.window.currentScreen())) {
        QVERIFY(!ScreenRegistry::has(AppSection(section)));
        QCOMPARE(page->title(), label(AppSection(section)));
    } else {
        QVERIFY(ScreenRegistry::has(AppSection(section)));
    }
    // The Go menu's titles are the sidebar's, "&" shown as itself ("Rules & Merchants").
    const QString title = w.window.menus()->goAction(AppSection(section))->text();
    QVERIFY2(!hasMnemonic(title), qPrintable(title));
    QCOMPARE(QString(title).replace("&&", "&"), label(AppSection(section)));
}

void MainWindowTests::importCommandRaisesTheFilePicker() {
    AppFixture fixture;
    Window w(fixture.runtime());
    w.runtime->setSection(AppSection::reports);
    QSignalSpy sections(w.runtime.get(), &LedgerRuntime::sectionChanged);
    QTest::keyClick(&w.window, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(w.runtime->section(), AppSection::importFiles);
    QVERIFY(w.runtime->requestFilePicker());
    // Again while Import shows: only the picker is asked for, the section does not change. The Import screen's
    // picker is modal, so it is closed first (which clears the request).
    for (QFileDialog* picker : w.window.findChildren<QFileDialog*>()) picker->reject();
    w.runtime->setRequestFilePicker(false);
    QTest::keyClick(&w.window, Qt::Key_O, Qt::ControlModifier);
    QVERIFY(w.runtime->requestFilePicker());
    QCOMPARE(sections.count(), 1);
}

void MainWindowTests::undoItemFollowsTheLogAndUndoes() {
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger());
    QAction* undo = w.window.menus()->undoAction();
    QCOMPARE(undo->text(), QString("Undo Last Change"));
    QVERIFY(!undo->isEnabled());
    QCOMPARE(undo->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z));

    Ledger copy = w.runtime->ledger();
    const LedgerDelta delta = mossbridge::testing::addNote(copy, "gift", fixture.now());
    QVERIFY(mossbridge::testing::saveCopy(*w.runtime, delta, copy));
    QVERIFY(undo->isEnabled());
    QCOMPARE(undo->text(), "Undo " + QString::fromStdString(*w.runtime->ledger().undoLabel()));

    QTest::keyClick(&w.window, Qt::Key_Z, Qt::ControlModifier | Qt::AltModifier);
    QVERIFY(mossbridge::testing::waitForSaves(*w.runtime));
    QVERIFY(!w.runtime->ledger().undoLabel());
    QCOMPARE(w.runtime->statusMessage(), QString("Undone."));
    QVERIFY(w.window.messageBars()->statusBar()->isVisible());
    QCOMPARE(w.window.messageBars()->statusBar()->text(), QString("Undone."));
    QCOMPARE(undo->text(), QString("Undo Last Change"));
    QVERIFY(!undo->isEnabled());
    saveImagePNG(w.window, "window-undone");
}

void MainWindowTests::sidebarRowsNavigateAndCountReview() {
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger());
    Sidebar* sidebar = w.window.sidebar();
    QTest::mouseClick(sidebar->row(AppSection::review), Qt::LeftButton);
    QCOMPARE(w.runtime->section(), AppSection::review);
    QVERIFY(sidebar->row(AppSection::review)->isSelected());
    QVERIFY(!sidebar->row(AppSection::importFiles)->isSelected());

    const Ledger& ledger = w.runtime->ledger();
    const std::size_t expected = ledger.reviewCount() + ledger.aiFiledUnchecked().size();
    QCOMPARE(sidebar->row(AppSection::review)->count(), expected);
    QCOMPARE(sidebar->row(AppSection::transactions)->count(), std::size_t{0});

    // Filing the open transactions clears the count on the next save.
    Ledger copy = ledger;
    std::vector<UUID> open;
    for (const auto& transaction : copy.activeTransactions()) {
        if (transaction->needsReview()) open.push_back(transaction->id);
    }
    if (!open.empty()) {
        const LedgerDelta delta =
            copy.classify(open, std::nullopt, TransactionKind::transfer, std::nullopt, false, "Filed", fixture.now());
        QVERIFY(mossbridge::testing::saveCopy(*w.runtime, delta, copy));
        QCOMPARE(sidebar->row(AppSection::review)->count(), w.runtime->ledger().aiFiledUnchecked().size());
    }
}

void MainWindowTests::demoTagOnlyInTheDemo() {
    AppFixture fixture;
    {
        Window w(fixture.runtime());
        QVERIFY(!w.window.sidebar()->demoTag());
    }
    Window demo(fixture.demoRuntime());
    QVERIFY(demo.window.sidebar()->demoTag());
    QVERIFY(demo.window.sidebar()->demoTag()->isVisible());
    QCOMPARE(qobject_cast<Badge*>(demo.window.sidebar()->demoTag())->text(), QString("Demo workspace"));
    QCOMPARE(demo.runtime->section(), AppSection::reports);
    // A section whose screen is not built yet counts the household's data under its title.
    PlaceholderPage page("Reports", *demo.runtime);
    QVERIFY2(page.summary().contains(QRegularExpression("^[\\d,]+ transactions · \\d+ accounts · \\d+ people$")),
             qPrintable(page.summary()));
    saveImagePNG(demo.window, "window-demo");
}

void MainWindowTests::demoTagIsInTheAccentAndReadsInDark() {
    AppFixture fixture;
    Window demo(fixture.demoRuntime());
    auto* tag = qobject_cast<Badge*>(demo.window.sidebar()->demoTag());
    QVERIFY(tag);
    for (Skin skin : allCases<Skin>()) {
        for (bool dark : {false, true}) {
            SkinStore::shared().update({skin, dark ? AppearanceMode::dark : AppearanceMode::light, false});
            QCoreApplication::processEvents();
            const QColor accent = Theme::color(Skins::palette(skin, dark).accent);
            QCOMPARE(tag->color(), accent);
            // The text stands out from the sidebar behind it (4.5:1, as small text needs) ...
            const QColor behind = demo.window.sidebar()->palette().color(QPalette::AlternateBase);
            QVERIFY2(Theme::contrast(accent, behind) >= 4.5, qPrintable(QString::fromLatin1(rawValue(skin).data())));
            // ... and is drawn in the accent.
            const QImage picture = tag->grab().toImage();
            bool drawn = false;
            for (int y = 0; y < picture.height() && !drawn; ++y) {
                for (int x = 0; x < picture.width() && !drawn; ++x) drawn = picture.pixelColor(x, y).rgb() == accent.rgb();
            }
            QVERIFY2(drawn, qPrintable(QString::fromLatin1(rawValue(skin).data())));
        }
    }
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
}

void MainWindowTests::sidebarFitsItsTextsInEverySkin() {
    AppFixture fixture;
    for (Skin skin : allCases<Skin>()) {
        for (bool dark : {false, true}) {
            SkinStore::shared().update({skin, dark ? AppearanceMode::dark : AppearanceMode::light, false});
            Window demo(fixture.demoRuntime());
            demo.window.resize(1240, 820);  // the default size
            QCoreApplication::processEvents();
            Sidebar* sidebar = demo.window.sidebar();
            const QString where = QString::fromLatin1(rawValue(skin).data()) + (dark ? " dark" : " light");
            QVERIFY2(sidebar->width() >= Sidebar::kMinimumWidth && sidebar->width() <= Sidebar::kMaximumWidth,
                     qPrintable(where));
            for (AppSection section : kAllSections) {
                // Selected, the title is semibold and widest.
                demo.runtime->setSection(section);
                SidebarRow* row = sidebar->row(section);
                QVERIFY2(row->width() >= row->sizeHint().width(), qPrintable(where + " " + row->title()));
            }
            // No line of the sidebar is cut: every label without wrapping gets its whole text.
            for (QLabel* label : sidebar->findChildren<QLabel*>()) {
                if (!label->isVisibleTo(sidebar) || label->wordWrap() || label->text().isEmpty()) continue;
                QVERIFY2(label->width() >= label->sizeHint().width(), qPrintable(where + " " + label->text()));
            }
            if (skin == Skin::forest) saveImagePNG(*sidebar, dark ? "sidebar-dark" : "sidebar-light");
        }
    }
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
}

void MainWindowTests::reviewCountLeavesTheRestOfTheSidebarAlone() {
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger());
    Sidebar* sidebar = w.window.sidebar();
    w.runtime->setSection(AppSection::transactions);
    SidebarRow* review = sidebar->row(AppSection::review);
    SidebarRow* focused = sidebar->row(AppSection::reports);
    focused->setFocus();
    QTRY_VERIFY(focused->hasFocus());
    const int width = sidebar->width();
    const std::size_t before = review->count();
    QVERIFY(before > 0);

    Ledger copy = w.runtime->ledger();
    std::vector<UUID> one;
    for (const auto& transaction : copy.activeTransactions()) {
        if (transaction->needsReview()) {
            one.push_back(transaction->id);
            break;
        }
    }
    const LedgerDelta filed =
        copy.classify(one, std::nullopt, TransactionKind::transfer, std::nullopt, false, "Filed", fixture.now());
    QVERIFY(mossbridge::testing::saveCopy(*w.runtime, filed, copy));
    QCOMPARE(review->count(), before - 1);
    QTRY_VERIFY(focused->hasFocus());
    QVERIFY(sidebar->row(AppSection::transactions)->isSelected());
    QCOMPARE(w.runtime->section(), AppSection::transactions);
    QCOMPARE(sidebar->width(), width);
}

void MainWindowTests::detailPaneBuildsANewScreenPerVisit() {
    int made = 0;
    ScreenRegistry::install(AppSection::cash, [&made](LedgerRuntime&, QWidget* parent) -> QWidget* {
        ++made;
        auto* screen = new QLabel("cash screen", parent);
        screen->setObjectName("cashScreen");
        return screen;
    });
    AppFixture fixture;
    Window w(fixture.runtime());
    w.runtime->setSection(AppSection::cash);
    QPointer<QWidget> first = w.window.currentScreen();
    QCOMPARE(first->objectName(), QString("cashScreen"));
    w.runtime->setSection(AppSection::reports);
    w.runtime->setSection(AppSection::cash);
    QCOMPARE(made, 2);
    QVERIFY(w.window.currentScreen() != first.data());
    QTRY_VERIFY(first.isNull());
    ScreenRegistry::install(AppSection::cash, {});
}

void MainWindowTests::messageBarsShowAndDismiss() {
    AppFixture fixture;
    Window w(fixture.runtime());
    MessageBarColumn* bars = w.window.messageBars();
    QVERIFY(!bars->isVisible());

    // The status strip is there, as tall, with or without a status.
    QVERIFY(bars->statusStrip()->isVisible());
    const QRect strip(bars->statusStrip()->mapTo(&w.window, QPoint(0, 0)), bars->statusStrip()->size());
    w.runtime->setErrorMessage("Mossbridge couldn't save: disk I/O error");
    w.runtime->setStatusMessage("Backed up to Mossbridge-2026-03-15-190000-manual.sqlite.");
    QVERIFY(bars->isVisible());
    QVERIFY(bars->errorBar()->isVisible());
    QVERIFY(bars->statusBar()->isVisible());
    // The error bar at the top of the detail pane, the status in its strip at the foot.
    auto top = [&w](QWidget* widget) { return widget->mapTo(&w.window, QPoint(0, 0)).y(); };
    QVERIFY(top(bars->errorBar()) < top(w.window.currentScreen()));
    QCOMPARE(QRect(bars->statusStrip()->mapTo(&w.window, QPoint(0, 0)), bars->statusStrip()->size()), strip);
    QCOMPARE(top(bars->statusStrip()) + strip.height(),
             w.window.centralWidget()->mapTo(&w.window, QPoint(0, 0)).y() + w.window.centralWidget()->height());
    saveImagePNG(w.window, "window-message-bars");

    QTest::mouseClick(bars->errorBar()->dismissButton(), Qt::LeftButton);
    QVERIFY(w.runtime->errorMessage().isEmpty());
    QVERIFY(!bars->errorBar()->isVisible());
    QVERIFY(bars->statusBar()->isVisible());
    QTest::mouseClick(bars->statusBar()->dismissButton(), Qt::LeftButton);
    QVERIFY(w.runtime->statusMessage().isEmpty());
    QVERIFY(!bars->isVisible());
    QVERIFY(!bars->statusBar()->isVisible());
    QVERIFY(bars->statusStrip()->isVisible());
}

void MainWindowTests::statusTextTimesOutFromItsOwnSetting() {
    AppFixture fixture;
    Window w(fixture.runtime());
    w.window.setStatusLifetimeMs(1000);

    Moments moments(*w.runtime);

    // Set again while it shows (two notes marked as fine one after the other), the same text keeps its time: it
    // goes when the first setting's time is up, before a time of its own from the second setting would end.
    const QString marked =
        QString::fromUtf8("Marked as fine. To bring these notes back, use Settings \u2192 Report notes.");
    w.runtime->setStatusMessage(marked);
    QString shownWhenSetAgain;
    QString shownOnceSetAgain;
    moments.markIn(600, "set again", [&] {
        shownWhenSetAgain = w.runtime->statusMessage();
        w.runtime->setStatusMessage(marked);
        shownOnceSetAgain = w.runtime->statusMessage();
    });
    moments.markIn(1300, "the first setting's time well over");
    QVERIFY(moments.waitFor("the first setting's time well over"));
    QCOMPARE(shownWhenSetAgain, marked);
    QCOMPARE(shownOnceSetAgain, marked);
    QVERIFY2(moments.before("set again", "cleared"), qPrintable(moments.told()));
    QVERIFY2(moments.before("cleared", "the first setting's time well over"), qPrintable(moments.told()));

    moments.clear();
    QString shownAfterItsOwnStart;
    w.runtime->setStatusMessage("First.");
    moments.markIn(600, "second set", [&] {
        w.runtime->setStatusMessage("Second.");  // a new text gets its own time
        moments.markIn(600, "into the second's time",
                       [&] { shownAfterItsOwnStart = w.runtime->statusMessage(); });
        moments.markIn(1300, "the second's time well over");
    });
    QVERIFY(moments.waitFor("the second's time well over"));
    QCOMPARE(shownAfterItsOwnStart, QString("Second."));
    QVERIFY2(moments.before("into the second's time", "cleared"), qPrintable(moments.told()));
    QVERIFY2(moments.before("cleared", "the second's time well over"), qPrintable(moments.told()));
    QVERIFY(w.runtime->statusMessage().isEmpty());

    // Gone, the same text set again is a new confirmation with its own time.
    moments.clear();
    QString shownAgain;
    w.runtime->setStatusMessage("Second.");
    moments.markIn(600, "into its new time", [&] { shownAgain = w.runtime->statusMessage(); });
    QVERIFY(moments.waitFor("into its new time"));
    QCOMPARE(shownAgain, QString("Second."));

    // The error text has no timer.
    w.runtime->setErrorMessage("Stays.");
    QTest::qWait(600);
    QCOMPARE(w.runtime->errorMessage(), QString("Stays."));
}

void MainWindowTests::aConfirmationUnderAWaitingNoticeGetsItsTimeOnceItShows_data() {
    QTest::addColumn<bool>("setBeforeTheNotice");  // shown first, then covered (its time runs out unseen)
    QTest::addColumn<bool>("setWhileCovered");     // set (again) while the notice holds the strip
    QTest::addColumn<bool>("setAfter");            // set again once the notice went
    QTest::newRow("timed out unseen, the same text again while covered") << true << true << false;
    QTest::newRow("timed out unseen, the same text again after") << true << false << true;
    QTest::newRow("set while covered, shown once the notice goes") << false << true << false;
    QTest::newRow("set while covered, the same text again after") << false << true << true;
}

// A notice that holds the strip ("Saving…" while the window waits to close) covers a confirmation; whatever became of
// that confirmation meanwhile, the one in the strip once the notice went fades after its own time.
void MainWindowTests::aConfirmationUnderAWaitingNoticeGetsItsTimeOnceItShows() {
    QFETCH(bool, setBeforeTheNotice);
    QFETCH(bool, setWhileCovered);
    QFETCH(bool, setAfter);
    AppFixture fixture;
    Window w(fixture.runtime());
    w.window.setStatusLifetimeMs(300);
    const QString saved = QStringLiteral("Removed the import of Card.csv.");

    if (setBeforeTheNotice) w.runtime->setStatusMessage(saved);
    w.runtime->showWaitingNotice("closing", QString::fromUtf8("Saving\u2026"), true);
    // Shown first, its time runs out under the notice: waited for, however late a busy machine lets it come.
    if (setBeforeTheNotice) QTRY_VERIFY_WITH_TIMEOUT(w.runtime->statusConfirmation().isEmpty(), 30'000);
    QTest::qWait(500);
    if (setWhileCovered) w.runtime->setStatusMessage(saved);
    QTest::qWait(100);
    QCOMPARE(w.runtime->statusMessage(), QString::fromUtf8("Saving\u2026"));
    w.runtime->clearWaitingNotice("closing");
    if (setAfter) w.runtime->setStatusMessage(saved);
    QCOMPARE(w.runtime->statusMessage(), saved);
    Moments moments(*w.runtime);
    // Its time started when it showed: still shown halfway through it, gone once it is well over.
    QString shownHalfway;
    moments.markIn(150, "halfway", [&] { shownHalfway = w.runtime->statusMessage(); });
    moments.markIn(1150, "its time well over");
    QVERIFY(moments.waitFor("its time well over"));
    QCOMPARE(shownHalfway, saved);
    QVERIFY2(moments.before("halfway", "cleared"), qPrintable(moments.told()));
    QVERIFY2(moments.before("cleared", "its time well over"), qPrintable(moments.told()));
    QVERIFY(w.runtime->statusMessage().isEmpty());
    QVERIFY(w.runtime->statusConfirmation().isEmpty());
}

void MainWindowTests::unopenedDataFileShowsItsErrorAndTheWindowStillWorks() {
    AppFixture fixture;
    { fixture.runtime(); }
    mossbridge::testing::executeSQL(fixture.dataFile().toStdString(), "PRAGMA user_version = 9");
    Window w(fixture.runtime());
    QVERIFY(w.window.messageBars()->errorBar()->isVisible());
    QVERIFY(w.window.messageBars()->errorBar()->text().startsWith("This data was saved by a newer Mossbridge"));
    QTest::keyClick(&w.window, Qt::Key_3, Qt::ControlModifier);
    QCOMPARE(w.runtime->section(), AppSection::transactions);
    QVERIFY(!w.window.menus()->undoAction()->isEnabled());
}

QTEST_MAIN(MainWindowTests)
#include "MainWindowTests.moc"
