// No text a bank or the user wrote makes a page wider than the window: every screen and every Reports tab, in the
// smallest window, with a long bank description, a long file name, a long merchant and a note of four lines. The
// import preview's amounts and the detail pane's buttons stay in the window; the drill-down title stops at two lines.

#include <algorithm>

#include <QAbstractButton>
#include <QDir>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "../Import/ImportTestSupport.h"
#include "../Reports/ReportsTestSupport.h"
#include "AppTestSupport.h"
#include "ShownWindow.h"
#include "LightAndDark.h"
#include "Appearance/ElidedLabel.h"
#include "Appearance/SkinStore.h"
#include "Import/ImportFileCard.h"
#include "Import/ImportModel.h"
#include "Import/ImportPlanSummary.h"
#include "Import/ImportStyle.h"
#include "Import/ImportView.h"
#include "Import/RecentImportsSection.h"
#include "Reports/DrillDownSheet.h"
#include "Reports/ReportsView.h"
#include "Review/ReviewGroupCard.h"
#include "Review/ReviewView.h"
#include "Rules/RuleEditorSheet.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Transactions/SingleTransactionDetail.h"
#include "Transactions/TransactionSidePanel.h"
#include "Transactions/TransactionsView.h"
#include "Updates/UpdateController.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

const QByteArray kChaseHeader = "Details,Posting Date,Description,Amount,Type,Balance,Check or Slip #\n";

// Words of `start` and then `filler`, cut to exactly `length` characters.
QString longText(const QString& start, const QString& filler, int length) {
    QString text = start;
    while (text.size() < length) text += filler;
    return text.left(length);
}

// A payroll line as Chase writes it, with a run of 64 characters that has no space at all, 300 characters long.
const QString kDescription = longText(
    "ORIG CO NAME:GUSTO ORIG ID:9138864001 DESC DATE:260212 CO ENTRY DESCR:PAYROLL SEC:PPD TRACE#:021000021234567 "
    "EED:260213 IND ID:" + QString(64, QLatin1Char('7')) + " IND NAME:",
    " SAMPLE HOUSEHOLD MEMBER", 300);
const QString kMerchant = longText("The Very Long Neighbourhood Bakery", " and Coffee Roasters of the Old Town", 300);
const QString kNote = QStringLiteral("Split with the neighbours.\nThey paid their half in cash.\nKeep the receipt.\n"
                                     "Ask about the standing order in March.");
// 200 characters, as some banks name their exports.
const QString kFileName =
    longText("Chase1234_Activity_20260201_20260228_", "Checking-Statement-Copy-", 196) + QStringLiteral(".csv");

// The smallest window, and the size a new window opens at.
const QSize kSmallest(1000, 680);
const QSize kDefault(1240, 820);

QByteArray chaseFile(const QString& description, const QList<int>& days) {
    QByteArray bytes = kChaseHeader;
    int balance = 500000;
    for (const int day : days) {
        balance -= 1250;
        const QByteArray date = "02/" + QByteArray::number(day).rightJustified(2, '0') + "/2026";
        bytes += "DEBIT," + date + ",\"" + description.toUtf8() + "\",-12.50,ACH_DEBIT," +
                 QByteArray::number(balance / 100) + ".00,,\n";
        bytes += "DEBIT," + date + ",CORNER CAFE " + QByteArray::number(day) + ",-4.50,DEBIT_CARD," +
                 QByteArray::number(balance / 100) + ".50,,\n";
    }
    return bytes;
}

// A strip that cannot scroll up and down scrolls sideways on purpose (a row of chips, a wide table row).
bool isSidewaysStrip(const QScrollArea* area) { return area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff; }

// What is wrong with the page on screen: the window grown past its size, a screen wider than the pane it sits in,
// or a scrolling page whose content is wider than its view.
QStringList overflows(const LoadedWindow& w, const QSize& size, const QString& where) {
    QStringList found;
    QCoreApplication::processEvents();
    if (w.window.size() != size) {
        found << where + QStringLiteral(": the window is %1×%2").arg(w.window.width()).arg(w.window.height());
    }
    QWidget* screen = w.window.currentScreen();
    if (screen->geometry().right() > screen->parentWidget()->rect().right()) {
        found << where + QStringLiteral(": the screen is %1 wide in a pane of %2")
                             .arg(screen->width())
                             .arg(screen->parentWidget()->width());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QList<QScrollArea*> areas = screen->findChildren<QScrollArea*>();
    if (auto* page = qobject_cast<QScrollArea*>(screen)) areas << page;
    for (QScrollArea* area : areas) {
        if (!area->isVisible() || area->widget() == nullptr || isSidewaysStrip(area)) continue;
        if (area->widget()->width() > area->viewport()->width()) {
            found << where + QStringLiteral(": %1 holds %2 pixels in a view of %3")
                                 .arg(area->objectName().isEmpty() ? QString::fromLatin1(area->metaObject()->className())
                                                                   : area->objectName())
                                 .arg(area->widget()->width())
                                 .arg(area->viewport()->width());
        }
    }
    return found;
}

// Whether `widget`, scrolled into view, lies inside the window (and inside every scrolling view around it).
bool insideWindow(QWidget* widget, const QWidget& window) {
    for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) area->ensureWidgetVisible(widget, 0, 0);
    }
    QCoreApplication::processEvents();
    const QRect inWindow(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    if (!window.rect().contains(inWindow)) return false;
    for (QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            const QRect inView(widget->mapTo(area->viewport(), QPoint(0, 0)), widget->size());
            if (!area->viewport()->rect().contains(inView)) return false;
        }
    }
    return true;
}

ImportStyle::Disclosure* disclosure(QWidget* in, const QString& title) {
    for (auto* group : in->findChildren<ImportStyle::Disclosure*>()) {
        if (group->toggle()->text() == title) return group;
    }
    return nullptr;
}

}  // namespace

class LongTextLayoutTests : public QObject {
    Q_OBJECT

private slots:
    void longTextsWidenNoPage();
    void drillDownTitleStopsAtTwoLines();
};

void LongTextLayoutTests::longTextsWidenNoPage() {
    // The skin and its style as the application applies them at start.
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
    AppFixture fixture;
    LoadedWindow w(fixture.runtimeWithDemoLedger(), kSmallest);
    ImportModel& model = ImportModel::of(*w.runtime);
    const UUID checking = firstCheckingAccount(w.runtime->ledger());

    // The long file is imported, so that the history names it, and a second one of the same name waits.
    const auto addFile = [&](const QString& folder, const QList<int>& days) {
        const QString path = fixture.folder() + "/" + folder + "/" + kFileName;
        writeText(path, chaseFile(kDescription, days));
        addFileFor(w.screen<ImportView>(), model, path, checking);
    };
    w.runtime->setSection(AppSection::importFiles);
    QCoreApplication::processEvents();
    addFile("a", {3, 10});
    {
        QSignalSpy finished(&model, &ImportModel::commitFinished);
        QTest::mouseClick(w.screen<ImportView>()->importButton(), Qt::LeftButton);
        QVERIFY(finished.wait(60000) || !finished.isEmpty());
    }
    // One of the payroll lines gets a long merchant name and a note of four lines.
    std::optional<UUID> payroll;
    std::optional<UUID> category;
    for (const LedgerTransaction& t : w.runtime->ledger().transactions)
        if (QString::fromStdString(t.rawDescription).startsWith("ORIG CO NAME:GUSTO")) payroll = t.id;
    for (const LedgerCategory& c : w.runtime->ledger().categories)
        if (c.group == CategoryGroup::expense) category = c.id;
    QVERIFY(payroll && category);
    {
        Ledger copy = w.runtime->ledger();
        LedgerDelta delta = copy.classify({*payroll}, kMerchant.toStdString(), TransactionKind::expense, category, false,
                                          "Edit", w.runtime->now());
        QVERIFY(saveCopy(*w.runtime, delta, copy));
        copy = w.runtime->ledger();
        delta = copy.setNote(kNote.toStdString(), *payroll, w.runtime->now());
        QVERIFY(saveCopy(*w.runtime, delta, copy));
    }
    addFile("b", {17, 18, 19, 20, 21});

    for (const QSize size : {kSmallest, kDefault}) {
        w.window.resize(size);
        const QString at = QStringLiteral(" at %1×%2").arg(size.width()).arg(size.height());
        QStringList found;
        for (const AppSection section : kAllSections) {
            w.runtime->setSection(section);
            QCoreApplication::processEvents();
            const QString where = QString::fromLatin1(rawValue(section).data()) + at;
            // Review builds its lists on a worker: measure the page once it shows them.
            if (auto* review = w.screen<ReviewView>())
                QVERIFY(QTest::qWaitFor([review] { return review->isUpToDate(); }, 10'000));
            if (auto* reports = w.screen<ReportsView>()) {
                QVERIFY(settle(*reports));
                for (const ReportTab tab : kAllReportTabs) {
                    reports->setTab(tab);
                    QVERIFY(settle(*reports));
                    found << overflows(w, size, where + " " + title(tab));
                    saveLightAndDark(w.window, QString(where + " " + title(tab)).replace(' ', '-'));
                    // The key facts and the notes about the numbers, scrolled into view, to look at.
                    for (const char* part : {"summaryCard", "reportNotes"}) {
                        auto* shown = reports->findChild<QWidget*>(part);
                        if (tab != ReportTab::overview || shown == nullptr || !shown->isVisible()) continue;
                        insideWindow(shown, w.window);
                        saveLightAndDark(w.window, QString(where + " " + part).replace(' ', '-'));
                    }
                }
                continue;
            }
            if (auto* import = w.screen<ImportView>()) {
                const auto cards = import->cards();
                QCOMPARE(cards.size(), std::size_t(1));
                ImportFileCard* card = cards.front();
                QVERIFY(card->planSummary());
                ImportStyle::Disclosure* preview = disclosure(card->planSummary(), "Preview the first rows");
                QVERIFY(preview);
                preview->setOpen(true);
                const QStringList importPage = overflows(w, size, where);
                QVERIFY2(importPage.isEmpty(), qPrintable(importPage.join('\n')));
                // The name is cut, with the whole of it in the tooltip; every row's amount is in the window.
                auto* name = card->findChild<ElidedLabel*>("fileName");
                QVERIFY(name && name->isElided());
                QCOMPARE(name->toolTip(), kFileName);
                const auto amounts = preview->findChildren<QLabel*>("previewAmount");
                QCOMPARE(amounts.size(), 8);
                for (QLabel* amount : amounts) QVERIFY2(insideWindow(amount, w.window), qPrintable(where));
                const auto history = import->findChildren<ElidedLabel*>("batchFileName");
                const auto named = std::find_if(history.begin(), history.end(),
                                                [](ElidedLabel* label) { return label->text() == kFileName; });
                QVERIFY(named != history.end());
                QVERIFY((*named)->isElided());
                QCOMPARE((*named)->toolTip(), kFileName);
                for (QLabel* amount : amounts) insideWindow(amount, w.window);
                saveLightAndDark(w.window, QString(where).replace(' ', '-'));
                continue;
            }
            if (auto* transactions = w.screen<TransactionsView>()) {
                w.runtime->setTransactionsFocus(TransactionsFocus{kMerchant, {*payroll}});
                QCoreApplication::processEvents();
                transactions->openDetails({*payroll});
                QVERIFY(QTest::qWaitFor([&] { return transactions->inspectorVisible(); }, 5000));
                auto* detail = transactions->inspector()->findChild<SingleTransactionDetail*>();
                QVERIFY(detail);
                QVERIFY(QTest::qWaitFor([&] { return !detail->sourceLineText().isEmpty(); }, 5000));
                found << overflows(w, size, where);
                QVERIFY2(insideWindow(detail->saveFilingButton(), w.window), qPrintable(where));
                QVERIFY2(insideWindow(detail->saveNoteButton(), w.window), qPrintable(where));
                saveLightAndDark(w.window, QString(where).replace(' ', '-'));
                w.runtime->setTransactionsFocus(std::nullopt);
                continue;
            }
            found << overflows(w, size, where);
            saveLightAndDark(w.window, QString(where).replace(' ', '-'));
            if (auto* review = w.screen<ReviewView>()) {
                QVERIFY(!review->cards().isEmpty());
                ReviewGroupCard* payrollCard = nullptr;
                for (ReviewGroupCard* card : review->cards()) {
                    for (auto* button : card->findChildren<QPushButton*>()) {
                        if (button->text() == "Save") QVERIFY2(insideWindow(button, w.window), qPrintable(where));
                    }
                    for (auto* label : card->findChildren<QLabel*>())
                        if (label->text() == kDescription) payrollCard = card;
                }
                // The card of the long bank line, scrolled into view.
                QVERIFY(payrollCard);
                insideWindow(payrollCard, w.window);
                saveLightAndDark(w.window, QString(where + " payroll").replace(' ', '-'));
            }
        }
        QVERIFY2(found.isEmpty(), qPrintable(found.join('\n')));
    }
}

void LongTextLayoutTests::drillDownTitleStopsAtTwoLines() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    // A key fact's whole sentence, as "Show" passes it: five lines at the sheet's width.
    const QString sentence = longText("Spending on groceries rose by $212.40 compared with January,",
                                      " mostly at the farmers market on Saturdays and the corner shop", 420);
    std::vector<UUID> ids;
    for (const LedgerTransaction& t : runtime->ledger().transactions) {
        ids.push_back(t.id);
        if (ids.size() == 3) break;
    }
    DrillDownSheet sheet(*runtime, DrillDown::make(sentence, ids), "USD", nullptr);
    sheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));
    auto* title = sheet.findChild<ElidedLabel*>("drillDownTitle");
    QVERIFY(title);
    QCOMPARE(title->text(), sentence);
    QVERIFY(ElidedLabel::layOut(sentence, title->font(), title->contentsRect().width(), 0).size() >= 5);
    const QStringList lines = title->shownLines();
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines.last().endsWith(QChar(0x2026)));
    QVERIFY(title->isElided());
    QCOMPARE(title->toolTip(), sentence);
    // Two lines tall, and the list and the buttons keep their room below it.
    const QFontMetrics metrics(title->font());
    QVERIFY(title->height() < 3 * metrics.lineSpacing());
    QVERIFY(title->height() >= metrics.height() + metrics.lineSpacing() - 1);
    saveLightAndDark(sheet, "drill-down-long-title");
    auto* done = sheet.findChild<QPushButton*>();
    QVERIFY(done && sheet.rect().contains(QRect(done->mapTo(&sheet, QPoint(0, 0)), done->size())));

    // A short title is one line, whole, with no tooltip.
    DrillDownSheet shortSheet(*runtime, DrillDown::make("Groceries", ids), "USD", nullptr);
    shortSheet.show();
    QVERIFY(QTest::qWaitForWindowExposed(&shortSheet));
    auto* shortTitle = shortSheet.findChild<ElidedLabel*>("drillDownTitle");
    QCOMPARE(shortTitle->shownLines(), QStringList{"Groceries"});
    QVERIFY(!shortTitle->isElided());
    QVERIFY(shortTitle->toolTip().isEmpty());
}

QTEST_MAIN(LongTextLayoutTests)
#include "LongTextLayoutTests.moc"
