// The entry sheets' pop-ups and rows in the real window, over a real data file, at every size from the sheets'
// smallest (450 × 340) to a large one:
//  - each pop-up's own choices ("Choose…", an entry's kinds, "Not imported yet — create both sides", "Household")
//    are drawn whole;
//  - a name too long for its pop-up (an account, a category, a member, a bank entry's text) is shortened in the
//    middle, its whole text in the tooltip;
//  - with the cash sheet open, the entry changed to a withdrawal and back: every row the change brings takes its
//    height, and no row lies over another.
// The room a pop-up's text has is measured here from the style's field of a combo box at the pop-up's size.

#include <functional>
#include <memory>

#include <QApplication>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolTip>

#include "AppTestSupport.h"
#include "Controls/FittingCombo.h"
#include "Appearance/SkinStore.h"
#include "Pictures.h"
#include "Runtime/LedgerRuntime.h"
#include "ShownWindow.h"
#include "Transactions/CashWalletView.h"
#include "Transactions/ManualTransactionSheet.h"
#include "Transactions/TransactionEntrySheets.h"
#include "TransactionsTestLedger.h"

using namespace mossbridge;
using namespace mossbridge::testing;
using T = TestHousehold;

namespace {

const char* const kLongPerson = "Alexandra Catherine Montgomery-Fitzwilliam of the house on the corner";
const char* const kLongAccount = "Joint Everyday Checking with Overdraft Protection at First Community Credit Union";
const char* const kLongCategory = "Dining out, takeaway and coffee with friends and family";
const char* const kLongBankText = "ATM WITHDRAWAL 0042 FIRST COMMUNITY CREDIT UNION MAIN STREET BRANCH SEATTLE WA 98101";
const QString kNotImported = QString::fromUtf8("Not imported yet \u2014 create both sides");

// The test household with a member, an account, the wallet and a category named at length, and an ATM withdrawal of
// 40.00 from the checking account that a cash move of 40.00 may link.
Ledger longNamedHousehold() {
    Ledger ledger = T::make();
    ledger.categories.push_back(LedgerCategory{UUID::random(), kLongCategory, CategoryGroup::expense, 3});
    ledger.people.update(0, [](Person& person) { person.name = kLongPerson; });
    for (std::size_t i = 0; i < ledger.accounts.size(); ++i) {
        ledger.accounts.update(i, [](Account& account) {
            if (account.id == fixedID(T::kChecking)) account.name = kLongAccount;
            if (account.id == fixedID(T::kWallet)) account.name = std::string("Pocket cash for ") + kLongPerson;
        });
    }
    LedgerTransaction atm = T::transaction(300, T::kChecking, LocalDate{2026, 3, 4}, -4000, kLongBankText);
    atm.kind = TransactionKind::expense;
    ledger.transactions.put(atm);
    return ledger;
}

void settle() {
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// From the sheets' smallest to a large size: every width in steps of 30 at the smallest and the opening height, and
// the corners beyond.
QList<QSize> sizes() {
    QList<QSize> list;
    for (int width = 450; width <= 900; width += 30) {
        list << QSize(width, 340) << QSize(width, 580);
    }
    list << QSize(450, 460) << QSize(450, 900) << QSize(1000, 900);
    return list;
}

// The width the chosen text of `combo` is drawn in: the style's field less the pixel each side the label keeps.
int textRoom(const QComboBox& combo) {
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field =
        combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    return field.width() - 2;
}

QString nameOf(const QWidget& widget) {
    return QString::fromLatin1(widget.metaObject()->className()) + " " + widget.objectName();
}

// The choices the sheets offer of their own, as against names the household gives.
bool isOwnChoice(const QString& text) {
    static const QStringList kOwn{QString::fromUtf8("Choose\u2026"), "Household", kNotImported, "Cash spent",
                                  "Cash received", "Spending", "Income", "Gift received", "Refund or reimbursement",
                                  "Withdrawal into cash", "Deposit cash into bank"};
    return kOwn.contains(text);
}

// Whether `widget` lies whole sideways inside the sheet's margins and inside the view of any scroll area it is in.
bool wholeSideways(const QWidget& widget, const QWidget& sheet) {
    const QRect place(widget.mapTo(&sheet, QPoint(0, 0)), widget.size());
    if (place.left() < 24 || place.right() > sheet.width() - 24) return false;
    for (const QWidget* up = widget.parentWidget(); up && up != &sheet; up = up->parentWidget()) {
        if (up->objectName() != "qt_scrollarea_viewport") continue;
        const QRect view(up->mapTo(&sheet, QPoint(0, 0)), up->size());
        if (place.left() < view.left() || place.right() > view.right()) return false;
    }
    return true;
}

// What is wrong with the pop-ups under `root`, item by item: one not whole sideways in the sheet, an own choice not
// drawn whole, a name too long for its room not shortened in the middle with its whole text in the tooltip.
// `shortened` counts the names shortened.
QStringList pickerFaults(QWidget& root, const QString& where, int& shortened) {
    QStringList faults;
    for (QComboBox* picker : root.findChildren<QComboBox*>()) {
        if (!picker->isVisible() || picker->isEditable()) continue;
        if (!wholeSideways(*picker, *picker->window()))
            faults << QStringLiteral("%1: %2 runs past the sheet").arg(where, nameOf(*picker));
        auto* fitting = qobject_cast<FittingCombo*>(picker);
        const QSignalBlocker quiet(picker);
        const int kept = picker->currentIndex();
        for (int row = 0; row < picker->count(); ++row) {
            const QString text = picker->itemText(row);
            picker->setCurrentIndex(row);
            const int room = textRoom(*picker);
            const QFontMetrics metrics = picker->fontMetrics();
            const int width = metrics.horizontalAdvance(text);
            if (width <= room) continue;
            if (isOwnChoice(text)) {
                faults << QStringLiteral("%1: %2 cuts its own choice \"%3\" (%4 px of text in %5 px)")
                              .arg(where, nameOf(*picker), text)
                              .arg(width)
                              .arg(room);
                continue;
            }
            // Too long: shortened in the middle (its start and its end kept), within its room, whole in the tooltip.
            const QString shown = fitting ? fitting->shownText() : QStringLiteral("(cut at its end)");
            const qsizetype mark = shown.indexOf(QChar(0x2026));
            QHelpEvent rest(QEvent::ToolTip, QPoint(2, 2), picker->mapToGlobal(QPoint(2, 2)));
            QCoreApplication::sendEvent(picker, &rest);
            QToolTip::hideText();
            const bool middle = mark > 0 && mark < shown.size() - 1 && text.startsWith(shown.left(mark)) &&
                                text.endsWith(shown.mid(mark + 1));
            if (!middle || metrics.horizontalAdvance(shown) > room || picker->toolTip() != text) {
                faults << QStringLiteral("%1: %2 shows \"%3\" as \"%4\" in %5 px, tooltip \"%6\"")
                              .arg(where, nameOf(*picker), text, shown)
                              .arg(room)
                              .arg(picker->toolTip());
            } else {
                ++shortened;
            }
        }
        picker->setCurrentIndex(kept);
    }
    return faults;
}

// What is wrong with the rows of `form`: a shown row without its height, or lying over the row above it.
QStringList rowFaults(const QFormLayout& form, const QString& where) {
    QStringList faults;
    QRect above;
    QString aboveName;
    for (int row = 0; row < form.rowCount(); ++row) {
        QRect place;
        QString name;
        bool hasHeight = true;
        for (auto role : {QFormLayout::LabelRole, QFormLayout::FieldRole, QFormLayout::SpanningRole}) {
            QLayoutItem* item = form.itemAt(row, role);
            QWidget* widget = item ? item->widget() : nullptr;
            if (!widget || widget->isHidden()) continue;
            const QRect at = widget->geometry();
            place = place.united(at);
            if (auto* label = qobject_cast<QLabel*>(widget); label && name.isEmpty()) name = label->text().left(30);
            if (name.isEmpty()) name = nameOf(*widget);
            // As tall as the widget needs at the width it has.
            const int needed = widget->hasHeightForWidth() ? widget->heightForWidth(at.width())
                                                           : widget->minimumSizeHint().height();
            if (at.height() < std::max(1, needed)) {
                faults << QStringLiteral("%1: \"%2\" is %3 px tall, needs %4").arg(where, name).arg(at.height()).arg(needed);
                hasHeight = false;
            }
        }
        if (place.isNull()) continue;
        if (hasHeight && above.isValid() && place.top() < above.bottom() + 1) {
            faults << QStringLiteral("%1: \"%2\" (from %3) lies over \"%4\" (to %5)")
                          .arg(where, name)
                          .arg(place.top())
                          .arg(aboveName)
                          .arg(above.bottom());
        }
        above = place;
        aboveName = name;
    }
    return faults;
}

// Chooses `text` in `picker` as the user does.
void choose(QComboBox* picker, const QString& text) {
    const int index = picker->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    picker->setCurrentIndex(index);
    emit picker->activated(index);
    settle();
}

}  // namespace

class EntrySheetPickersTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().update({Skin::forest, AppearanceMode::light, false}); }
    void cashSheetAtEverySize_data();
    void cashSheetAtEverySize();
    void otherEntrySheetsAtEverySize_data();
    void otherEntrySheetsAtEverySize();
};

void EntrySheetPickersTests::cashSheetAtEverySize_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("longNames");
    for (const bool longNames : {false, true}) {
        for (const QSize size : sizes())
            QTest::addRow("%dx%d%s", size.width(), size.height(), longNames ? " long names" : "") << size << longNames;
    }
}

// What was seen: at 450 × 340, a withdrawal into cash showed "Not imported yet — cre…"; the pop-ups cut long names at
// their end; and with the sheet open, the entry changed to a withdrawal gave the "Bank entry" row 0 px of height, the
// caption under it drawn over it (at 450 × 340 and 540 × 580).
void EntrySheetPickersTests::cashSheetAtEverySize() {
    QFETCH(QSize, size);
    QFETCH(bool, longNames);
    AppFixture fixture;
    ShownWindow w(fixture.runtimeWith(longNames ? longNamedHousehold() : T::make()), QSize(1000, 680));
    w.runtime->setSection(AppSection::cash);
    settle();
    auto* cash = qobject_cast<CashWalletView*>(w.window.currentScreen());
    QVERIFY(cash);
    cash->addEntryButton()->click();
    auto* sheet = w.window.findChild<ManualTransactionSheet*>();
    QVERIFY(sheet);
    sheet->resize(size);
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    settle();
    QCOMPARE(sheet->size(), size);
    const QString at = QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
    QStringList faults;
    int shortened = 0;

    // Cash spent, a category chosen; then a gift, with its caption.
    choose(sheet->findChild<QComboBox*>("category"), longNames ? kLongCategory : "Groceries");
    faults << rowFaults(*sheet->form(), at + " cash spent") << pickerFaults(*sheet, at + " cash spent", shortened);
    choose(sheet->kindPicker(), "Gift received");
    faults << rowFaults(*sheet->form(), at + " gift");

    // Changed, with the sheet open, to a withdrawal of 40.00 from the checking account, which offers the ATM entry.
    choose(sheet->kindPicker(), "Withdrawal into cash");
    QVERIFY(sheet->bankEntryPicker()->isVisible());
    QLabel* caption = nullptr;
    for (QLabel* label : sheet->findChildren<QLabel*>())
        if (label->text().startsWith("Link an imported withdrawal")) caption = label;
    QVERIFY(caption && caption->isVisible());
    faults << rowFaults(*sheet->form(), at + " withdrawal");
    QTest::keyClicks(sheet->amountField(), "40.00");
    choose(sheet->findChild<QComboBox*>("bankAccount"), longNames ? kLongAccount : "Joint Checking");
    QCOMPARE(sheet->bankEntryPicker()->itemText(0), kNotImported);
    if (longNames) {
        QCOMPARE(sheet->bankEntryPicker()->count(), 2);
        QVERIFY(sheet->bankEntryPicker()->itemText(1).endsWith(kLongBankText));
    }
    faults << rowFaults(*sheet->form(), at + " withdrawal, bank chosen")
           << pickerFaults(*sheet, at + " withdrawal", shortened);
    savePicture(*sheet, "cash-sheet-withdrawal-" + at, "sheets");

    // And back to spending, then to a deposit.
    choose(sheet->kindPicker(), "Cash spent");
    faults << rowFaults(*sheet->form(), at + " back to spending");
    choose(sheet->kindPicker(), "Deposit cash into bank");
    faults << rowFaults(*sheet->form(), at + " deposit") << pickerFaults(*sheet, at + " deposit", shortened);

    faults.removeDuplicates();
    for (const QString& line : faults) qWarning().noquote() << line;
    QVERIFY2(faults.isEmpty(), qPrintable(QString::number(faults.size()) + " faults (above)"));
    // At the narrower sizes the account, the bank account and the bank entry named at length are shortened.
    if (longNames && size.width() <= 540) QVERIFY(shortened >= 3);
    sheet->cancelButton()->click();
}

namespace {

struct Opened {
    const char* name;
    std::function<EntrySheet*(LedgerRuntime&, QWidget*)> make;
};

const Opened kOthers[] = {
    {"new cash wallet",
     [](LedgerRuntime& runtime, QWidget* parent) -> EntrySheet* {
         auto* sheet = new NewCashWalletSheet(runtime, parent);
         sheet->userPicker()->setCurrentIndex(1);
         return sheet;
     }},
    {"split",
     [](LedgerRuntime& runtime, QWidget* parent) -> EntrySheet* {
         auto* sheet = new TransactionSplitSheet(runtime, fixedID(T::kGroceries), parent);
         sheet->setPart(1, runtime.ledger().categoryNamed(kLongCategory)->id, "2.10");
         return sheet;
     }},
};

}  // namespace

void EntrySheetPickersTests::otherEntrySheetsAtEverySize_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QSize>("size");
    for (std::size_t i = 0; i < std::size(kOthers); ++i) {
        for (const QSize size : {QSize(450, 340), QSize(540, 580), QSize(720, 580), QSize(1000, 900)})
            QTest::addRow("%s, %dx%d", kOthers[i].name, size.width(), size.height()) << int(i) << size;
    }
}

// A wallet's member and a part's category named at length are shortened in the middle; "Household" and "Choose…"
// are whole.
void EntrySheetPickersTests::otherEntrySheetsAtEverySize() {
    QFETCH(int, index);
    QFETCH(QSize, size);
    AppFixture fixture;
    ShownWindow w(fixture.runtimeWith(longNamedHousehold()), QSize(1000, 680));
    EntrySheet* sheet = kOthers[index].make(*w.runtime, &w.window);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->resize(size);
    sheet->open();
    QVERIFY(QTest::qWaitForWindowExposed(sheet));
    settle();
    int shortened = 0;
    const QStringList faults = pickerFaults(*sheet, QString(kOthers[index].name), shortened);
    for (const QString& line : faults) qWarning().noquote() << line;
    QVERIFY2(faults.isEmpty(), qPrintable(QString::number(faults.size()) + " faults (above)"));
    if (size.width() <= 540) QVERIFY(shortened >= 1);
    sheet->cancelButton()->click();
}

QTEST_MAIN(EntrySheetPickersTests)
#include "EntrySheetPickersTests.moc"
