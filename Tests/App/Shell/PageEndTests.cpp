// Every screen's page, scrolled to its end in the real window, ends where its content ends: the last thing it shows
// sits at the bottom of the view (within the page's margin), with no empty page under it, on a household with a long
// import history and on the demo, at the size a window opens at and at the smallest.

#include <algorithm>
#include <utility>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QGroupBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "../Reports/ReportsTestSupport.h"
#include "AppTestSupport.h"
#include "ShownWindow.h"
#include "Appearance/SkinStore.h"
#include "Import/ImportView.h"
#include "Reports/ReportsModel.h"
#include "Reports/ReportsView.h"
#include "Rules/RuleEditorSheet.h"
#include "Review/ReviewView.h"
#include "Runtime/LedgerRuntime.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

const QSize kSmallest(1000, 680);
const QSize kDefault(1240, 820);

// The room a page keeps under its last box (its margin, and the inner padding of a box drawn around its last line).
constexpr int kMargin = 32 + 16;

// The demo household in a real data file, with the thirty imports the history lists (and more before them).
Ledger householdWithHistory(const AppFixture& fixture) {
    Ledger ledger = fixture.demoLedger();
    std::vector<UUID> accounts;
    for (const Account& account : ledger.accounts) {
        if (account.type != AccountType::cash) accounts.push_back(account.id);
    }
    for (int i = 0; i < 36; ++i) {
        ImportBatch batch;
        batch.id = UUID::random();
        batch.fileName = "Statement " + std::to_string(2024 + i / 12) + "-" + std::to_string(1 + i % 12) + ".csv";
        batch.accountID = accounts[static_cast<std::size_t>(i) % accounts.size()];
        batch.importedAt = AppFixture::defaultNow().addingSeconds(-86400.0 * (40 + 7 * i));
        batch.counts.imported = 40 + i;
        batch.counts.duplicates = i % 5;
        ledger.batches.push_back(batch);
    }
    return ledger;
}

// The screen's page: the screen itself when it scrolls, else the largest view in it that scrolls up and down.
QScrollArea* pageOf(QWidget* screen) {
    if (auto* page = qobject_cast<QScrollArea*>(screen)) return page;
    QScrollArea* largest = nullptr;
    for (QScrollArea* area : screen->findChildren<QScrollArea*>()) {
        if (!area->isVisible() || !area->widget() || area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) continue;
        const auto room = [](const QScrollArea* a) { return a->viewport()->width() * a->viewport()->height(); };
        if (!largest || room(area) > room(largest)) largest = area;
    }
    return largest;
}

// Whether `widget` shows something of its own: a line of text, a control, a box drawn around what it holds, or a
// widget of the application's that paints itself. A plain container or spacer shows nothing.
bool showsSomething(const QWidget* widget) {
    if (qobject_cast<const QGroupBox*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
        qobject_cast<const QAbstractScrollArea*>(widget))
        return true;
    if (const auto* frame = qobject_cast<const QFrame*>(widget); frame && frame->frameShape() != QFrame::NoFrame)
        return true;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return !label->text().isEmpty() || !label->pixmap().isNull();
    if (qstrcmp(widget->metaObject()->className(), "QWidget") == 0) return false;
    // Any other widget without a shown child of its own draws itself (a chart, a bar, a field).
    for (const QObject* child : widget->children()) {
        if (child->isWidgetType() && static_cast<const QWidget*>(child)->isVisible()) return false;
    }
    return true;
}

// Waits until `page` holds still: a layout passes a new height up one posted event per level, and the Reports screen
// shows the rest of a tab a moment after its top, so the page's height right after a switch is not yet the one it
// comes to rest at.
void waitUntilSteady(QScrollArea* page) {
    std::pair<int, int> last{-1, -1};
    int steadyChecks = 0;
    // A page that never holds still is measured as it is; its findings say the rest.
    (void)QTest::qWaitFor(
        [&] {
            const std::pair now{page->widget()->height(), page->verticalScrollBar()->maximum()};
            steadyChecks = now == last ? steadyChecks + 1 : 0;
            last = now;
            return steadyChecks >= 5;
        },
        5'000);
}

// Scrolls `page` to its end and says how far the bottom of its last shown content lies above the view's bottom
// (negative: below it, cut off). Empty when the page does not scroll (it fits the view).
std::optional<int> roomUnderContent(QScrollArea* page, QString& last) {
    waitUntilSteady(page);
    QScrollBar* bar = page->verticalScrollBar();
    if (bar->maximum() == 0) return std::nullopt;
    bar->setValue(bar->maximum());
    QCoreApplication::processEvents();
    int bottom = std::numeric_limits<int>::min();
    for (QWidget* widget : page->widget()->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->isWindow() || !showsSomething(widget)) continue;
        // What lies inside an inner scrolling view counts by that view.
        bool nested = false;
        for (QWidget* up = widget->parentWidget(); up && up != page->widget(); up = up->parentWidget()) {
            if (qobject_cast<QAbstractScrollArea*>(up)) nested = true;
        }
        if (nested) continue;
        const int widgetBottom = widget->mapTo(page->viewport(), QPoint(0, widget->height())).y();
        if (widgetBottom > bottom) {
            bottom = widgetBottom;
            last = QString::fromLatin1(widget->metaObject()->className()) +
                   (widget->objectName().isEmpty() ? QString() : " " + widget->objectName());
            if (auto* label = qobject_cast<QLabel*>(widget)) last += " \"" + label->text().left(40) + "\"";
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) last += " \"" + button->text() + "\"";
        }
    }
    return page->viewport()->height() - bottom;
}

// What is wrong with the page shown now, named `where`.
QStringList pageEnd(QWidget* screen, const QString& where) {
    QScrollArea* page = pageOf(screen);
    if (!page) return {};
    QString last;
    const std::optional<int> room = roomUnderContent(page, last);
    if (!room) return {};
    qInfo("%s: %d px under %s (page %d tall in a view of %d)", qPrintable(where), *room, qPrintable(last),
          page->widget()->height(), page->viewport()->height());
    if (*room < 0) return {where + QStringLiteral(": %1 is cut off by %2 px at the page's end").arg(last).arg(-*room)};
    if (*room > kMargin)
        return {where + QStringLiteral(": the page scrolls %1 px past its last box (%2)").arg(*room - 32).arg(last)};
    return {};
}

}  // namespace

class PageEndTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void everyPageEndsWithItsContent_data();
    void everyPageEndsWithItsContent();
};

void PageEndTests::everyPageEndsWithItsContent_data() {
    QTest::addColumn<bool>("demo");
    QTest::addColumn<QSize>("size");
    for (const bool demo : {false, true}) {
        for (const QSize size : {kDefault, kSmallest}) {
            QTest::addRow("%s, %dx%d", demo ? "the demo" : "a home with history", size.width(), size.height())
                << demo << size;
        }
    }
}

// What was seen: the Import screen scrolled about 700 px (a home with history) or 420 px (the demo) past its last
// box, into an empty page; Review, the Reports tabs, Ask, Rules and Settings 30 to 430 px, each wrapped caption or
// grid of cards keeping a height it needs at a narrower width as a floor under the page.
void PageEndTests::everyPageEndsWithItsContent() {
    QFETCH(bool, demo);
    QFETCH(QSize, size);
    AppFixture fixture;
    LoadedWindow w(demo ? fixture.demoRuntime() : fixture.runtimeWith(householdWithHistory(fixture)), size);
    if (!demo) QVERIFY(w.runtime->ledger().batches.size() >= std::size_t(36));
    QStringList found;
    for (const AppSection section : kAllSections) {
        w.runtime->setSection(section);
        QCoreApplication::processEvents();
        const QString where = QString::fromLatin1(rawValue(section).data());
        if (auto* review = w.screen<ReviewView>()) QVERIFY(QTest::qWaitFor([review] { return review->isUpToDate(); }, 10'000));
        if (auto* reports = w.screen<ReportsView>()) {
            QVERIFY(settle(*reports));
            for (const ReportTab tab : kAllReportTabs) {
                reports->setTab(tab);
                QVERIFY(settle(*reports));
                found << pageEnd(w.window.currentScreen(), where + " " + title(tab));
            }
            continue;
        }
        found << pageEnd(w.window.currentScreen(), where);
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
}

QTEST_MAIN(PageEndTests)
#include "PageEndTests.moc"
