// Every pop-up shows its chosen text whole, or visibly shortened with the whole text in its tooltip, and nothing a
// pop-up takes pushes past the window. On every screen and sheet, in the smallest window and a wide one, each pop-up
// is set to each of its items in turn; the room its text has is measured here, from the style's field of a combo
// box at the pop-up's size, not asked of the pop-up.

#include <QAbstractScrollArea>
#include <QComboBox>
#include <QStyleOptionComboBox>
#include <QTest>
#include <QToolTip>

#include "AppTestSupport.h"
#include "EveryScreen.h"
#include "ShownWindow.h"
#include "Appearance/SkinStore.h"
#include "Controls/FittingCombo.h"
#include "Transactions/EntrySheet.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

// The smallest window and a wide one.
const QList<QSize> kSizes{{1000, 680}, {1680, 1050}};

// The walk's household, or with a member, some categories and every account named at length, so that the pop-ups of
// names must shorten what they show.
Ledger walkedLedger(AppFixture& fixture, bool longNames) {
    Ledger ledger = everyScreenLedger(fixture);
    return longNames ? withLongNames(std::move(ledger), "Alexandra Konstantinopoulou-Worthington") : ledger;
}

QString nameOf(const QWidget& widget) {
    QStringList names;
    for (const QWidget* up = &widget; up != nullptr && names.size() < 4; up = up->parentWidget())
        if (!up->objectName().isEmpty()) names << up->objectName();
    return QString::fromLatin1(widget.metaObject()->className()) + " (" + names.join(" < ") + ")";
}

// The width the chosen text of `combo` is drawn in: the style's field less the pixel each side the label keeps, and
// the item's icon with its gap.
int textRoom(const QComboBox& combo) {
    QStyleOptionComboBox option;
    option.initFrom(&combo);
    option.editable = combo.isEditable();
    option.frame = combo.hasFrame();
    option.subControls = QStyle::SC_All;
    const QRect field =
        combo.style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, &combo);
    int room = field.width() - 2;
    if (!combo.itemIcon(combo.currentIndex()).isNull()) room -= combo.iconSize().width() + 4;
    return room;
}

// Whether the combo's whole width is left in sight sideways by what holds it, up to its window or to a view that
// scrolls sideways.
bool wholeSideways(const QWidget& widget) {
    int left = 0;
    const QWidget* child = &widget;
    for (const QWidget* up = widget.parentWidget(); up != nullptr && !child->isWindow();
         child = up, up = up->parentWidget()) {
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
            area && area->viewport() == up && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
            return true;
        }
        left += child->x();
        if (left < 0 || left + widget.width() > up->width()) return false;
    }
    return true;
}

// The pop-ups under `root` whose chosen text, item by item, is cut rather than drawn whole or shortened with its
// whole text in the tooltip, or which stick out of what holds them. Each is set back to its item afterwards.
QStringList cutCombos(QWidget& root, const QString& where, int& checked, int& shortened) {
    for (int turn = 0; turn < 4; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    QStringList cut;
    QList<QComboBox*> combos = root.findChildren<QComboBox*>();
    if (auto* self = qobject_cast<QComboBox*>(&root)) combos.prepend(self);
    for (QComboBox* combo : combos) {
        if (!combo->isVisible() || combo->width() <= 0 || combo->isEditable()) continue;
        if (!wholeSideways(*combo)) {
            cut << QStringLiteral("%1: %2 is cut sideways by what holds it (%3 px wide at x %4)")
                       .arg(where, nameOf(*combo))
                       .arg(combo->width())
                       .arg(combo->mapTo(combo->window(), QPoint(0, 0)).x());
        }
        const QSignalBlocker quiet(combo);
        const int kept = combo->currentIndex();
        for (int row = 0; row < combo->count(); ++row) {
            const QString text = combo->itemText(row);
            if (text.isEmpty()) continue;  // a separator
            combo->setCurrentIndex(row);
            ++checked;
            const int room = textRoom(*combo);
            const int width = combo->fontMetrics().horizontalAdvance(text);
            if (width <= room) continue;
            // Too long for its room: it must be drawn shortened, its whole text in the tooltip.
            bool shortens = false;
            if (auto* fitting = qobject_cast<FittingCombo*>(combo)) {
                const QString shown = fitting->shownText();
                shortens = shown != text && shown.contains(QChar(0x2026)) &&
                           combo->fontMetrics().horizontalAdvance(shown) <= room;
            } else {
                shortens = qobject_cast<EntryPicker*>(combo) != nullptr;
            }
            // The tooltip as a pointer resting on the pop-up asks for it.
            QHelpEvent rest(QEvent::ToolTip, QPoint(2, 2), combo->mapToGlobal(QPoint(2, 2)));
            QCoreApplication::sendEvent(combo, &rest);
            QToolTip::hideText();
            if (shortens && combo->toolTip() == text) {
                ++shortened;
                continue;
            }
            cut << QStringLiteral("%1: %2 cuts \"%3\": %4 px of text in %5 px, tooltip \"%6\"")
                       .arg(where, nameOf(*combo), text)
                       .arg(width)
                       .arg(room)
                       .arg(combo->toolTip());
        }
        combo->setCurrentIndex(kept);
    }
    return cut;
}

}  // namespace

class WholeComboTextTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().update({Skin::forest, AppearanceMode::light, false}); }
    void everyChosenTextIsWhole_data();
    void everyChosenTextIsWhole();
};

void WholeComboTextTests::everyChosenTextIsWhole_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("longNames");
    for (const QSize size : kSizes) {
        for (const bool longNames : {false, true})
            QTest::addRow("%dx%d%s", size.width(), size.height(), longNames ? " long names" : "") << size << longNames;
    }
}

void WholeComboTextTests::everyChosenTextIsWhole() {
    QFETCH(QSize, size);
    QFETCH(bool, longNames);
    AppFixture fixture;
    LoadedWindow w(fixture.runtimeWith(walkedLedger(fixture, longNames)), size);
    QStringList cut;
    QStringList seen;
    int checked = 0;
    int shortened = 0;
    int wider = 0;
    visitEveryScreen(fixture, w, [&](const QString& name, QWidget& shown) {
        seen << name;
        cut << cutCombos(shown, name, checked, shortened);
        // The window's content asks for no more width than the window has.
        if (w.window.minimumSizeHint().width() > size.width() || w.window.width() != size.width()) {
            cut << QStringLiteral("%1: the window asks for %2 px and is %3 px wide at %4 px")
                       .arg(name)
                       .arg(w.window.minimumSizeHint().width())
                       .arg(w.window.width())
                       .arg(size.width());
            ++wider;
        }
    });
    if (QTest::currentTestFailed()) return;
    cut.removeDuplicates();
    for (const QString& line : cut) qWarning().noquote() << line;
    qInfo().noquote() << QStringLiteral("%1 chosen texts on %2 screens and sheets, %3 shown shortened")
                             .arg(checked)
                             .arg(seen.size())
                             .arg(shortened);
    QVERIFY2(cut.isEmpty(), qPrintable(QString::number(cut.size()) + " pop-ups cut their text or stick out (above)"));
    QCOMPARE(wider, 0);
    // The walk reached Review with its pop-ups, and set a good many items.
    QVERIFY2(seen.contains("review") && seen.contains("rule sheet"), qPrintable(seen.join(", ")));
    QVERIFY(checked > 50);
    // Long names are shortened somewhere rather than widen the window.
    if (longNames) QVERIFY(shortened > 0);
}

QTEST_MAIN(WholeComboTextTests)
#include "WholeComboTextTests.moc"
