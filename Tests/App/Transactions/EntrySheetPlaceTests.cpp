// The field typed in keeps its place in every entry sheet while what lies around it changes: the sheet's error
// coming and going under the fields, the cash sheet's balance line coming and going under its form, at every height
// from the sheet's smallest to the one it opens at. Judged by a model of the test's own: the field stays where it
// was in the sheet unless that place is out of view (what its area shows, as far as the areas around it show that),
// and a message about it comes into view as far as the field stays in view.

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>

#include <QApplication>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "Runtime/LedgerRuntime.h"
#include "Transactions/ManualTransactionSheet.h"
#include "Transactions/TransactionEntrySheets.h"
#include "TransactionsTestLedger.h"
#include "RoundShare.h"

using namespace mossbridge;
using namespace mossbridge::testing;
using T = TestHousehold;

namespace {

const int kSmallestHeight = 340;
const int kOpeningHeight = 580;

// A sheet left so that its save is refused (its error shows) whatever is typed into its fields.
struct Refusing {
    const char* name;
    std::function<EntrySheet*(LedgerRuntime&)> make;
};

const Refusing kSheets[] = {
    {"cash transaction",
     [](LedgerRuntime& runtime) -> EntrySheet* {
         auto* sheet = new ManualTransactionSheet(runtime, true);
         sheet->dateField()->setText("not a date");
         return sheet;
     }},
    {"manual transaction",
     [](LedgerRuntime& runtime) -> EntrySheet* {
         auto* sheet = new ManualTransactionSheet(runtime, false);
         sheet->setAccountID(fixedID(T::kChecking));
         sheet->dateField()->setText("not a date");
         return sheet;
     }},
    {"new cash wallet",
     [](LedgerRuntime& runtime) -> EntrySheet* {
         auto* sheet = new NewCashWalletSheet(runtime);
         sheet->dateField()->setText("not a date");
         return sheet;
     }},
    {"correction",
     [](LedgerRuntime& runtime) -> EntrySheet* {
         auto* sheet = new TransactionCorrectionSheet(runtime, fixedID(T::kCoffee));
         sheet->dateField()->setText("not a date");
         return sheet;
     }},
    {"split",
     [](LedgerRuntime& runtime) -> EntrySheet* {
         // Parts without a category are refused.
         auto* sheet = new TransactionSplitSheet(runtime, fixedID(T::kGroceries));
         sheet->addPart();
         sheet->addPart();
         return sheet;
     }},
};

QScrollArea* areaOf(QWidget* widget) {
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) return area;
    }
    return nullptr;
}

// Lets the sheet lay itself out and answer (a layout posts its work, and what follows it posts its own).
void settle() {
    for (int i = 0; i < 4; ++i) QCoreApplication::processEvents();
}

int top(QWidget* widget, QWidget* sheet) { return widget->mapTo(sheet, QPoint(0, 0)).y(); }

// The part of the sheet the field's scrolling areas show, in the sheet: its own area's view, as far as the views of
// the areas around it show that.
std::pair<int, int> viewOf(QWidget* field, QWidget* sheet) {
    int viewTop = std::numeric_limits<int>::min();
    int viewBottom = std::numeric_limits<int>::max();
    for (QWidget* up = field->parentWidget(); up && up != sheet; up = up->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(up);
        if (!area) continue;
        const int areaTop = top(area->viewport(), sheet);
        viewTop = std::max(viewTop, areaTop);
        viewBottom = std::min(viewBottom, areaTop + area->viewport()->height());
    }
    return {viewTop, viewBottom};
}

// The typed fields of the sheet, in the order Tab reaches them.
QList<QWidget*> typedFields(EntrySheet* sheet) {
    QList<QWidget*> fields;
    for (QWidget* widget : sheet->findChildren<QWidget*>()) {
        const bool typed = (qobject_cast<QLineEdit*>(widget) && !qobject_cast<QComboBox*>(widget->parentWidget())) ||
                           qobject_cast<QPlainTextEdit*>(widget);
        if (typed && widget->isVisibleTo(sheet) && areaOf(widget)) fields << widget;
    }
    return fields;
}

// The field given the focus as Tab gives it (scrolled into view), then the page scrolled as far down as leaves it
// wholly in view: where a shrinking page moves what it shows.
void useField(QWidget* field) {
    field->setFocus(Qt::TabFocusReason);
    QScrollArea* area = areaOf(field);
    area->ensureWidgetVisible(field, 0, 0);
    QScrollBar* bar = area->verticalScrollBar();
    bar->setValue(std::min(bar->maximum(), bar->value() + field->mapTo(area->viewport(), QPoint(0, 0)).y()));
    settle();
}

QString at(const char* sheet, QWidget* field, int height, const char* when) {
    return QStringLiteral("%1, %2 at %3 px high, %4").arg(sheet, field->objectName()).arg(height).arg(when);
}

}  // namespace

class EntrySheetPlaceTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void init() { MOSSBRIDGE_TAKE_ROUND_OR_SKIP(); }
    void theErrorMovesNoField_data();
    void theErrorMovesNoField();
    void theBalanceLineComesIntoViewWithTheAmount();
};

void EntrySheetPlaceTests::theErrorMovesNoField_data() {
    QTest::addColumn<int>("index");
    for (std::size_t i = 0; i < std::size(kSheets); ++i) QTest::addRow("%s", kSheets[i].name) << int(i);
}

// What was seen: in a low correction sheet, with the focus in "Reason for correction" at the bottom of its scrolled
// fields, the refusal's sentence went as the first letter was typed, and the field jumped down under the pointer by
// the sentence's height.
void EntrySheetPlaceTests::theErrorMovesNoField() {
    QFETCH(int, index);
    const Refusing& made = kSheets[index];
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    std::unique_ptr<EntrySheet> sheet(made.make(*runtime));
    sheet->resize(540, kOpeningHeight);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowActive(sheet.get()));
    const QList<QWidget*> fields = typedFields(sheet.get());
    QVERIFY(fields.size() >= 2);
    QStringList moved;
    for (int height = kSmallestHeight; height <= kOpeningHeight; ++height) {
        sheet->resize(540, height);
        settle();
        for (QWidget* field : fields) {
            useField(field);
            // The refusal comes: the fields' area is lowered from below.
            const int before = top(field, sheet.get());
            const auto [topBefore, bottomBefore] = viewOf(field, sheet.get());
            // A field scrolled out of what the areas around it show keeps its place, out of view.
            const bool inView = before >= topBefore && before + field->height() <= bottomBefore;
            sheet->saveButton()->click();
            settle();
            QVERIFY2(!sheet->shownError().isEmpty(), qPrintable(at(made.name, field, height, "refused")));
            QCOMPARE(QApplication::focusWidget(), field);
            const auto [viewTop, viewBottom] = viewOf(field, sheet.get());
            const int expected =
                inView ? std::clamp(before, viewTop, std::max(viewTop, viewBottom - field->height())) : before;
            if (top(field, sheet.get()) != expected) {
                moved << at(made.name, field, height, "the error came") +
                             QStringLiteral(": at %1, expected %2").arg(top(field, sheet.get())).arg(expected);
            }
            // A letter typed: the error goes, and the field stays where it is.
            const int shown = top(field, sheet.get());
            QTest::keyClick(field, Qt::Key_A);
            settle();
            QVERIFY2(sheet->shownError().isEmpty(), qPrintable(at(made.name, field, height, "typed")));
            if (top(field, sheet.get()) != shown) {
                moved << at(made.name, field, height, "the error went") +
                             QStringLiteral(": at %1, was %2").arg(top(field, sheet.get())).arg(shown);
            }
            QTest::keyClick(field, Qt::Key_Backspace);
            settle();
        }
        if (moved.size() > 20) break;
    }
    QVERIFY2(moved.isEmpty(), qPrintable(moved.join('\n')));

    // At rest (the focus on a button), the fields' page keeps no room out of view: a blank band in view stays,
    // since the focus moving moves nothing; scrolled up through it, the page ends where its content ends.
    sheet->cancelButton()->setFocus();
    settle();
    const auto needed = [](const QScrollArea* area) {
        const QWidget* content = area->widget();
        int height = content->minimumSizeHint().height();
        if (content->layout() && content->layout()->hasHeightForWidth())
            height = std::max(height, content->layout()->totalHeightForWidth(area->viewport()->width()));
        return height;
    };
    for (QScrollArea* area : sheet->findChildren<QScrollArea*>()) {
        const QWidget* content = area->widget();
        const int shownTo = area->verticalScrollBar()->value() + area->viewport()->height();
        QVERIFY2(content->height() <= std::max(needed(area), shownTo),
                 qPrintable(QStringLiteral("%1 is %2 tall for %3, shown to %4")
                                .arg(area->objectName())
                                .arg(content->height())
                                .arg(needed(area))
                                .arg(shownTo)));
    }
    for (QScrollArea* area : sheet->findChildren<QScrollArea*>()) area->verticalScrollBar()->setValue(0);
    settle();
    for (QScrollArea* area : sheet->findChildren<QScrollArea*>()) {
        const QWidget* content = area->widget();
        QVERIFY2(content->height() <= std::max(needed(area), area->viewport()->height()),
                 qPrintable(QStringLiteral("%1 is %2 tall for %3").arg(area->objectName()).arg(content->height()).arg(needed(area))));
    }
}

// The cash sheet's balance line comes under the form when the amount is a number and goes when it is not. While
// the amount is typed in, it keeps its place when the line goes, and the line comes into view with it.
void EntrySheetPlaceTests::theBalanceLineComesIntoViewWithTheAmount() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWith(T::make());
    auto sheet = std::make_unique<ManualTransactionSheet>(*runtime, true);
    sheet->resize(540, kOpeningHeight);
    sheet->show();
    QVERIFY(QTest::qWaitForWindowActive(sheet.get()));
    QLineEdit* amount = sheet->amountField();
    auto* line = sheet->findChild<QWidget*>("balancePreview");
    QVERIFY(line);
    QStringList moved;
    for (int height = kSmallestHeight; height <= kOpeningHeight; ++height) {
        sheet->resize(540, height);
        amount->clear();
        settle();
        QVERIFY(!line->isVisible());
        useField(amount);
        const int before = top(amount, sheet.get());
        QTest::keyClick(amount, Qt::Key_5);
        settle();
        QVERIFY(line->isVisible());
        const auto [viewTop, viewBottom] = viewOf(amount, sheet.get());
        // The least move that shows the line, as far as the amount stays in view.
        const int lineBelow = top(line, sheet.get()) + line->height() - top(amount, sheet.get());
        const int expected = std::max(viewTop, std::min(before, viewBottom - lineBelow));
        if (top(amount, sheet.get()) != expected) {
            moved << QStringLiteral("%1 px high, the line came: the amount at %2, expected %3")
                         .arg(height).arg(top(amount, sheet.get())).arg(expected);
        }
        const int shown = top(amount, sheet.get());
        QTest::keyClick(amount, Qt::Key_Backspace);
        settle();
        QVERIFY(!line->isVisible());
        if (top(amount, sheet.get()) != shown) {
            moved << QStringLiteral("%1 px high, the line went: the amount at %2, was %3")
                         .arg(height).arg(top(amount, sheet.get())).arg(shown);
        }
        if (moved.size() > 20) break;
    }
    QVERIFY2(moved.isEmpty(), qPrintable(moved.join('\n')));
}

QTEST_MAIN(EntrySheetPlaceTests)
#include "EntrySheetPlaceTests.moc"
