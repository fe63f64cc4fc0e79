// The field in use keeps its place on every page, pane and sheet of the real window, over a real data file: each
// screen, each Reports and Settings tab, the transaction detail pane docked and floating, Import with its file cards,
// and every sheet that scrolls (opened over the window, at the size it opens at and at its smallest).
// On each, a field is typed in while, above it, a box leaves and comes back, a line is added and taken away, a box
// grows and shrinks, and the window's error bar comes and goes: the field is drawn within 2 px of its place in every
// frame (the bar may push a field within its height of the view's top down to the view's edge, and on Dismiss it
// is back at its place or stays where the bar put it). Then, with room kept for the field (a box above it gone), the
// focus leaves by each route (Tab, Shift+Tab, a picker, the sidebar, another window): nothing in view moves. Last,
// the page hidden and shown again keeps no room. A sheet's own failure line, under its fields, takes its room from
// their view: it may push a field within its height of the view's bottom up to the view's edge, and a sheet closed
// and opened again keeps no room either.

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "PlainRecords.h"
#include "../Import/ImportTestSupport.h"
#include "../Reports/ReportsTestSupport.h"
#include "AppTestSupport.h"
#include "DrawnPlace.h"
#include "EveryScreen.h"
#include "ReviewTestSupport.h"
#include "RoundShare.h"
#include "ShownWindow.h"
#include "Appearance/SkinStore.h"
#include "Appearance/StyledViews.h"
#include "Import/ImportFileCard.h"
#include "Import/ImportModel.h"
#include "Import/ColumnMappingSheet.h"
#include "Import/ImportLibraryView.h"
#include "Import/ImportView.h"
#include "Reports/DrillDownSheet.h"
#include "Reports/PDFExportSheet.h"
#include "Reports/ReportsView.h"
#include "Review/ReviewView.h"
#include "Rules/MerchantEditorSheet.h"
#include "Rules/RuleEditorSheet.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Settings/CategoriesSection.h"
#include "Settings/PeopleSection.h"
#include "Shell/MessageBar.h"
#include "Transactions/ManualTransactionSheet.h"
#include "Transactions/NoteField.h"
#include "Transactions/SingleTransactionDetail.h"
#include "Transactions/TransactionEntrySheets.h"
#include "Transactions/TransactionSidePanel.h"
#include "Transactions/TransactionsView.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

// How far a field may be drawn from its place.
constexpr int kSlack = 2;

QString failure() {
    return QStringLiteral(
        "Mossbridge couldn't save the note: the disk refused the write. Free some space or check the data folder, then "
        "try again. (disk I/O error while writing page 4 of the data file)");
}

int yOf(const QWidget* widget) { return drawnAt(widget).y(); }

bool near(int a, int b) { return std::abs(a - b) <= kSlack; }

// The outermost scroll area whose content holds `widget`.
QScrollArea* pageOf(QWidget* widget) {
    QScrollArea* found = nullptr;
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget() && area->widget()->isAncestorOf(widget))
            found = area;
    }
    return found;
}

int viewTop(const QScrollArea* area) { return yOf(area->viewport()); }

// What the scroll areas around `widget` show of their content, in the window: the view of its own area, as far as
// the views of those around it show that.
std::pair<int, int> shownOf(const QWidget* widget) {
    int top = std::numeric_limits<int>::min();
    int bottom = std::numeric_limits<int>::max();
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            top = std::max(top, viewTop(area));
            bottom = std::min(bottom, viewTop(area) + area->viewport()->height());
        }
    }
    return {top, bottom};
}
int viewBottom(const QScrollArea* area) { return viewTop(area) + area->viewport()->height(); }

bool wholeInView(const QScrollArea* area, const QWidget* widget) {
    const int top = yOf(widget);
    return widget->isVisible() && top >= viewTop(area) && top + widget->height() <= viewBottom(area);
}

bool usable(const QWidget* widget) {
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::ClickFocus) &&
           widget->height() >= 12;
}

// The field to type in on a page: the lowest text field of the page (not a picker's own), with the most of the page
// above it to change; else the lowest control that takes the focus.
QWidget* fieldOf(QScrollArea* area, const std::function<bool(QWidget*)>& wanted = {}, int from = 80) {
    QWidget* content = area->widget();
    QWidget* text = nullptr;
    QWidget* control = nullptr;
    const auto top = [content](const QWidget* widget) { return widget->mapTo(content, QPoint()).y(); };
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        if (!usable(widget) || top(widget) < from) continue;
        if (wanted && !wanted(widget)) continue;
        // The field of a list or a text box inside the page is that box.
        if (pageOf(widget) != area) continue;
        auto* line = qobject_cast<QLineEdit*>(widget);
        if ((line && !line->isReadOnly() && !qobject_cast<QComboBox*>(line->parentWidget())) ||
            qobject_cast<QPlainTextEdit*>(widget)) {
            if (!text || top(widget) > top(text)) text = widget;
        } else if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget)) {
            if (!control || top(widget) > top(control)) control = widget;
        }
    }
    return text ? text : control;
}

// The box nearest above `field` that its layout places: a sibling of the field or of a widget around it, drawn
// wholly above it.
QWidget* boxAbove(QScrollArea* area, QWidget* field) {
    QWidget* content = area->widget();
    const int fieldTop = field->mapTo(content, QPoint()).y();
    QWidget* best = nullptr;
    int bestBottom = -1;
    for (QWidget* widget : content->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->isWindow() || widget->isAncestorOf(field) || widget == field) continue;
        QWidget* parent = widget->parentWidget();
        if (!parent || !(parent == field || parent->isAncestorOf(field)) || !parent->layout()) continue;
        if (widget->height() < 8 || qobject_cast<QScrollArea*>(widget)) continue;
        const int bottom = widget->mapTo(content, QPoint(0, widget->height())).y();
        if (bottom > fieldTop || bottom <= bestBottom) continue;
        best = widget;
        bestBottom = bottom;
    }
    return best;
}

// The box layout that places `widget`, and its index there.
std::pair<QBoxLayout*, int> placing(QLayout* layout, QWidget* widget) {
    if (!layout) return {nullptr, -1};
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget) return {qobject_cast<QBoxLayout*>(layout), i};
        if (auto found = placing(item->layout(), widget); found.first) return found;
    }
    return {nullptr, -1};
}

// Where every widget wholly in the page's view is drawn.
std::map<QWidget*, QPoint> shownIn(QScrollArea* area) {
    std::map<QWidget*, QPoint> shown;
    for (QWidget* widget : area->widget()->findChildren<QWidget*>()) {
        if (widget->isWindow() || !wholeInView(area, widget)) continue;
        shown[widget] = drawnAt(widget);
    }
    return shown;
}

QString movedSince(const std::map<QWidget*, QPoint>& before) {
    QStringList moved;
    for (const auto& [widget, at] : before) {
        if (!widget->isVisible()) continue;
        const QPoint now = drawnAt(widget);
        if (std::abs(now.y() - at.y()) > kSlack || std::abs(now.x() - at.x()) > kSlack) {
            moved << QStringLiteral("%1 %2 from %3 to %4")
                         .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                         .arg(at.y())
                         .arg(now.y());
        }
    }
    if (moved.size() > 3) moved = moved.mid(0, 3) << QStringLiteral("and %1 more").arg(moved.size() - 3);
    return moved.join("; ");
}

void settle() {
    for (int i = 0; i < 3; ++i) {
        layOut();
        QTest::qWait(5);
    }
    layOut();
}

// Gives `field` the focus as a click does, the page scrolled to show it.
bool focusOn(QScrollArea* area, QWidget* field) {
    if (!wholeInView(area, field)) {
        area->ensureWidgetVisible(field, 0, 120);
        settle();
    }
    field->setFocus(Qt::MouseFocusReason);
    settle();
    return field->hasFocus();
}

// The room the page keeps over and under its content beyond what it asks for itself.
struct Own {
    int top = 0;
    int minimum = 0;
};
Own ownOf(const QScrollArea* area) {
    return {area->widget()->contentsMargins().top(), area->widget()->minimumHeight()};
}

// How a change may move the field: not at all; down to the view's top, by the window's error bar coming over a field
// within its height of that top; or up to the view's bottom, by a sheet's failure line taking the room under its
// fields. Either way, once it goes, the field is at its place or stays where it was put.
enum class Pushed { no, toTheTop, intoView };

struct Walk {
    LoadedWindow& w;
    QStringList found;
    // The window walked: the main window, else a sheet over it.
    QWidget* sheet = nullptr;
    // The largest distance from its place a field was drawn at, in any frame, by each stop.
    std::map<QString, int> largest;

    QWidget* window() const { return sheet ? sheet : &w.window; }

    void noteMove(const QString& where, int distance) {
        int& most = largest[where.section(':', 0, 0)];
        most = std::max(most, distance);
    }

    MessageBar* bar() const { return w.window.messageBars()->errorBar(); }

    // Checks `change` (made, then undone) against the field's place.
    void change(const QString& where, const QString& what, QScrollArea* area, QWidget* field,
                const std::function<void()>& make, const std::function<void()>& undo, Pushed pushedBy = Pushed::no) {
        if (!focusOn(area, field)) {
            QWidget* now = QApplication::focusWidget();
            found << where + ": the field took no focus (" + (now ? now->objectName() : QString("none")) +
                         QStringLiteral(", visible %1, enabled %2, active %3)")
                             .arg(field->isVisible())
                             .arg(field->isEnabled())
                             .arg(field->window()->isActiveWindow());
            return;
        }
        const int place = yOf(field);
        // A field scrolled out of what the areas around it show is not pushed into view.
        const auto [shownTop, shownBottom] = shownOf(field);
        const bool inView = place >= shownTop && place + field->height() <= shownBottom;
        const int topBefore = viewTop(area);
        int expected = place;
        {
            DrawnPlaces frames(field);
            make();
            settle();
            // The bar pushes a field within its own height of the view's top down to the view's edge; a sheet's failure
            // line one within its height of the view's bottom up to that edge.
            if (pushedBy == Pushed::toTheTop) expected = std::max(place, viewTop(area));
            if (pushedBy == Pushed::intoView && inView) {
                const auto [top, bottom] = shownOf(field);
                expected = std::clamp(place, top, std::max(top, bottom - field->height()));
            }
            if (!near(yOf(field), expected))
                found << QStringLiteral("%1: %2: the field at %3, was at %4 (view top %5, was %6)")
                             .arg(where, what)
                             .arg(yOf(field))
                             .arg(place)
                             .arg(viewTop(area))
                             .arg(topBefore);
            for (const QPoint& frame : frames.frames()) {
                noteMove(where, std::min(std::abs(frame.y() - place), std::abs(frame.y() - expected)));
                if (near(frame.y(), expected) || near(frame.y(), place)) continue;
                found << QStringLiteral("%1: %2: a frame drew the field at %3, its place %4 (%5)")
                             .arg(where, what)
                             .arg(frame.y())
                             .arg(place)
                             .arg(frames.describe());
                break;
            }
        }
        noteMove(where, std::abs(yOf(field) - expected));
        const int pushed = yOf(field);
        const bool barComes = pushedBy != Pushed::no;
        {
            DrawnPlaces frames(field);
            undo();
            settle();
            const int now = yOf(field);
            noteMove(where, barComes ? std::min(std::abs(now - place), std::abs(now - pushed)) : std::abs(now - place));
            if (!near(now, place) && !(barComes && near(now, pushed)))
                found << QStringLiteral("%1: %2 undone: the field at %3, was at %4").arg(where, what).arg(now).arg(place);
            for (const QPoint& frame : frames.frames()) {
                noteMove(where, std::min(std::abs(frame.y() - place), std::abs(frame.y() - pushed)));
                if (near(frame.y(), place) || near(frame.y(), pushed)) continue;
                found << QStringLiteral("%1: %2 undone: a frame drew the field at %3, its place %4 (%5)")
                             .arg(where, what)
                             .arg(frame.y())
                             .arg(place)
                             .arg(frames.describe());
                break;
            }
        }
    }

    void changesAbove(const QString& where, QScrollArea* area, QWidget* field) {
        QWidget* box = boxAbove(area, field);
        if (!box) {
            found << where + ": nothing above the field to change";
            return;
        }
        const QString boxName = QString::fromLatin1(box->metaObject()->className()) + " " + box->objectName();
        change(where, "a box above leaves (" + boxName + ")", area, field, [box] { box->hide(); },
               [box] { box->show(); });
        const int height = box->height();
        const int floor = box->minimumHeight();
        change(where, "a box above grows", area, field, [box, height] { box->setMinimumHeight(height + 150); },
               [box, floor] { box->setMinimumHeight(floor); });
        auto [layout, index] = placing(box->parentWidget()->layout(), box);
        auto* form = qobject_cast<QFormLayout*>(box->parentWidget()->layout());
        int row = -1;
        QFormLayout::ItemRole role{};
        if (form) form->getWidgetPosition(box, &row, &role);
        if (layout) {
            QPointer<QLabel> line;
            change(
                where, "a line added above", area, field,
                [&, layout = layout, index = index] {
                    line = new QLabel(QStringLiteral("A line added above the field"), box->parentWidget());
                    layout->insertWidget(index + 1, line);
                },
                [&] { delete line; });
        } else if (form && row >= 0) {
            QPointer<QLabel> line;
            change(
                where, "a line added above", area, field,
                [&] {
                    line = new QLabel(QStringLiteral("A line added above the field"), box->parentWidget());
                    form->insertRow(row + 1, line);
                },
                [&] { form->removeRow(line); });
        }
        if (sheet) return;
        change(
            where, "the error bar", area, field, [this] { w.runtime->setErrorMessage(failure()); },
            [this] { bar()->dismissButton()->click(); }, Pushed::toTheTop);
        // Again with the field just under the view's top, as near as the page scrolls: the bar comes over it.
        if (focusOn(area, field)) {
            QScrollBar* scroll = area->verticalScrollBar();
            scroll->setValue(scroll->value() + yOf(field) - viewTop(area) - 10);
            settle();
            change(
                where, "the error bar over a field at the view's top", area, field,
                [this] { w.runtime->setErrorMessage(failure()); }, [this] { bar()->dismissButton()->click(); },
                Pushed::toTheTop);
        }
    }

    // The focus leaves the field by `route` while room is kept for it: nothing in view moves.
    void leave(const QString& where, QScrollArea* area, QWidget* field, const QString& route) {
        QWidget* box = boxAbove(area, field);
        // The page as near its top as shows the field: it can't scroll back for the box that leaves, and keeps room.
        area->verticalScrollBar()->setValue(0);
        settle();
        if (!box || !focusOn(area, field)) return;
        box->hide();
        settle();
        const std::map<QWidget*, QPoint> before = shownIn(area);
        const int fieldAt = yOf(field);
        QWidget* went = nullptr;
        std::unique_ptr<QWidget> other;
        if (route == "Tab" || route == "Shift+Tab") {
            QTest::keyClick(field, Qt::Key_Tab, route == "Tab" ? Qt::NoModifier : Qt::ShiftModifier);
            went = QApplication::focusWidget();
        } else if (route == "a picker") {
            QComboBox* picker = nullptr;
            for (QComboBox* combo : window()->findChildren<QComboBox*>()) {
                if (combo != field && combo->isVisible() && combo->isEnabled() && !combo->isAncestorOf(field) &&
                    (!area->widget()->isAncestorOf(combo) || wholeInView(area, combo))) {
                    picker = combo;
                    break;
                }
            }
            if (!picker) {
                box->show();
                settle();
                return;
            }
            QTest::mouseClick(picker, Qt::LeftButton);
            went = picker;
        } else if (route == "a click on another field") {
            // Aimed where another field of the page is drawn, as the pointer is: the press and the release each
            // land on what is drawn under them then.
            QWidget* target = nullptr;
            for (QWidget* widget : area->widget()->findChildren<QWidget*>()) {
                auto* line = qobject_cast<QLineEdit*>(widget);
                if (line && line != field && !line->isReadOnly() && usable(line) && wholeInView(area, line) &&
                    !qobject_cast<QComboBox*>(line->parentWidget())) {
                    target = line;
                    break;
                }
            }
            if (!target) {
                box->show();
                settle();
                return;
            }
            const QPoint aim = target->mapTo(window(), QPoint(6, target->height() / 2));
            QTest::mousePress(window()->windowHandle(), Qt::LeftButton, {}, aim);
            settle();
            QTest::mouseRelease(window()->windowHandle(), Qt::LeftButton, {}, aim);
            settle();
            went = target;
            if (QApplication::focusWidget() != target) {
                QWidget* now = QApplication::focusWidget();
                found << QStringLiteral("%1: a click aimed at %2 gave the focus to %3")
                             .arg(where, target->objectName(),
                                  now ? QString::fromLatin1(now->metaObject()->className()) + " " + now->objectName()
                                      : QStringLiteral("nothing"));
            }
        } else if (route == "the sidebar") {
            QWidget* sidebar = w.window.findChild<QWidget*>("sidebar");
            sidebar->setFocus(Qt::MouseFocusReason);
        } else if (route == "another window") {
            other = std::make_unique<QWidget>();
            other->resize(200, 100);
            other->show();
            other->activateWindow();
            (void)QTest::qWaitForWindowActive(other.get());
        }
        settle();
        // Tab into a field out of view scrolls the page to show it, as it should.
        const bool shownByTab =
            route.endsWith("Tab") && went && area->widget()->isAncestorOf(went) && !before.contains(went);
        if (!shownByTab) {
            const QString moved = movedSince(before);
            if (!moved.isEmpty()) found << QStringLiteral("%1: the focus left by %2: %3").arg(where, route, moved);
        }
        if (route == "a picker") {
            if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
        }
        other.reset();
        window()->activateWindow();
        (void)QTest::qWaitForWindowActive(window());
        // Back in the field: the box comes back over the room it left.
        if (focusOn(area, field)) {
            const int place = yOf(field);
            box->show();
            settle();
            if (!near(yOf(field), place))
                found << QStringLiteral("%1: after leaving by %2, the box above came back: the field at %3, was at %4")
                             .arg(where, route)
                             .arg(yOf(field))
                             .arg(place);
        } else {
            box->show();
            settle();
        }
        Q_UNUSED(fieldAt);
    }

    // The page hidden and shown again with room kept: none stays.
    void hideAndShow(const QString& where, QScrollArea* area, QWidget* field, QWidget* page, const Own& own) {
        QWidget* box = boxAbove(area, field);
        if (!box || !focusOn(area, field)) return;
        area->verticalScrollBar()->setValue(0);
        settle();
        box->hide();
        settle();
        page->hide();
        settle();
        page->show();
        if (page->isWindow()) {
            page->activateWindow();
            (void)QTest::qWaitForWindowActive(page);
        }
        settle();
        const Own now = ownOf(area);
        if (now.top > own.top || now.minimum > own.minimum)
            found << QStringLiteral("%1: hidden and shown again, the page keeps room: %2 px over its content (own %3), "
                                    "at least %4 px tall (own %5)")
                         .arg(where)
                         .arg(now.top)
                         .arg(own.top)
                         .arg(now.minimum)
                         .arg(own.minimum);
        box->show();
        settle();
    }

    // Everything at one stop: `field` on the page `area`, `page` what hides it.
    void stop(const QString& where, QScrollArea* area, QWidget* field, QWidget* page) {
        if (!area || !field) {
            found << where + ": no field in a page";
            return;
        }
        qInfo("%s: %s %s", qPrintable(where), field->metaObject()->className(), qPrintable(field->objectName()));
        const Own own = ownOf(area);
        changesAbove(where, area, field);
        for (const char* route :
             {"Tab", "Shift+Tab", "a click on another field", "a picker", "the sidebar", "another window"})
            leave(where, area, field, QString::fromLatin1(route));
        if (page) hideAndShow(where, area, field, page, own);
        // The room taken by the stop's changes goes with the page.
        w.window.activateWindow();
    }
};

// A sheet of the window, made over it, and how its own failure line comes and goes (none: it has no line of its own;
// its failures go to the window's error bar, which is not in the sheet).
struct SheetCase {
    std::function<QDialog*(LoadedWindow&, AppFixture&)> make;
    std::function<void(QDialog*)> fail;
    std::function<void(QDialog*)> dismiss;
};

// An entry sheet's save, left refused: its sentence comes under the fields; "OK" puts it away.
void refuseEntry(QDialog* dialog) {
    auto* sheet = static_cast<EntrySheet*>(dialog);
    sheet->saveButton()->click();
    (void)QTest::qWaitFor([sheet] { return !sheet->shownError().isEmpty(); }, 5000);
}
void dismissEntry(QDialog* dialog) {
    if (auto* ok = dialog->findChild<QPushButton*>("dismissError")) ok->click();
}

// A sheet's failure line outside its fields (the window's own child), shown with a sentence and hidden again.
ErrorLabel* failureLine(QDialog* sheet) {
    for (ErrorLabel* label : sheet->findChildren<ErrorLabel*>(Qt::FindDirectChildrenOnly)) return label;
    return nullptr;
}
void showFailureLine(QDialog* sheet) {
    if (ErrorLabel* line = failureLine(sheet)) {
        line->setMessage(failure());
        line->show();
    }
}
void hideFailureLine(QDialog* sheet) {
    if (ErrorLabel* line = failureLine(sheet)) line->hide();
}

std::map<QString, SheetCase> sheetCases() {
    std::map<QString, SheetCase> cases;
    cases["cash transaction"] = {[](LoadedWindow& w, AppFixture&) -> QDialog* {
                                     auto* sheet = new ManualTransactionSheet(*w.runtime, true, &w.window);
                                     sheet->dateField()->setText("not a date");
                                     return sheet;
                                 },
                                 refuseEntry, dismissEntry};
    cases["manual transaction"] = {[](LoadedWindow& w, AppFixture&) -> QDialog* {
                                       auto* sheet = new ManualTransactionSheet(*w.runtime, false, &w.window);
                                       sheet->dateField()->setText("not a date");
                                       return sheet;
                                   },
                                   refuseEntry, dismissEntry};
    cases["new cash wallet"] = {[](LoadedWindow& w, AppFixture&) -> QDialog* {
                                    auto* sheet = new NewCashWalletSheet(*w.runtime, &w.window);
                                    sheet->dateField()->setText("not a date");
                                    return sheet;
                                },
                                refuseEntry, dismissEntry};
    cases["correction"] = {[](LoadedWindow& w, AppFixture&) -> QDialog* {
                               auto* sheet = new TransactionCorrectionSheet(
                                   *w.runtime, plainPurchases(w.runtime->ledger(), 1).front(), &w.window);
                               sheet->dateField()->setText("not a date");
                               return sheet;
                           },
                           refuseEntry, dismissEntry};
    cases["split"] = {[](LoadedWindow& w, AppFixture&) -> QDialog* {
                          // Parts without a category are refused.
                          auto* sheet = new TransactionSplitSheet(
                              *w.runtime, plainPurchases(w.runtime->ledger(), 1).front(), &w.window);
                          for (int i = 0; i < 4; ++i) sheet->addPart();
                          return sheet;
                      },
                      refuseEntry, dismissEntry};
    cases["rule"] = {[](LoadedWindow& w, AppFixture&) -> QDialog* {
                         return new RuleEditorSheet(*w.runtime, RuleDraft{UUID::random(), Rule{}, true}, &w.window);
                     },
                     {}, {}};
    cases["merchant"] = {[](LoadedWindow& w, AppFixture&) -> QDialog* {
                             return new MerchantEditorSheet(*w.runtime, fullestMerchant(w.runtime->ledger()),
                                                            &w.window);
                         },
                         {}, {}};
    cases["column mapping"] = {[](LoadedWindow& w, AppFixture& fixture) -> QDialog* {
                                   ImportModel& model = ImportModel::of(*w.runtime);
                                   const QString path = fixture.folder() + "/checking.2024-05.csv";
                                   writeText(path, "Date,Description,Amount\n2024-05-01,Corner cafe,-4.50\n");
                                   model.add({path});
                                   waitIdle(model);
                                   return new ColumnMappingSheet(*w.runtime, model, model.files().back().id, &w.window);
                               },
                               showFailureLine, hideFailureLine};
    cases["bank file layouts"] = {[](LoadedWindow& w, AppFixture&) -> QDialog* {
                                      return new ImportLayoutsSheet(*w.runtime, &w.window);
                                  },
                                  {}, {}};
    cases["household member"] = {[](LoadedWindow& w, AppFixture&) -> QDialog* {
                                     return new PersonEditor(*w.runtime, w.runtime->ledger().people.front(), &w.window);
                                 },
                                 {}, {}};
    cases["delete category"] = {[](LoadedWindow& w, AppFixture&) -> QDialog* {
                                    return new DeleteCategorySheet(*w.runtime, w.runtime->ledger().categories.front(),
                                                                   &w.window);
                                },
                                {}, {}};
    cases["PDF style"] = {[](LoadedWindow& w, AppFixture&) -> QDialog* {
                              return new PDFExportSheet(*w.runtime, [](PDFReportStyle) {}, &w.window);
                          },
                          {}, {}};
    cases["drill-down"] = {[](LoadedWindow& w, AppFixture&) -> QDialog* {
                               return new DrillDownSheet(*w.runtime,
                                                         DrillDown::make(QStringLiteral("Groceries"),
                                                                         plainPurchases(w.runtime->ledger(), 3)),
                                                         "USD", &w.window);
                           },
                           {}, {}};
    return cases;
}

}  // namespace

class FieldPlaceWalkTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void init() { MOSSBRIDGE_TAKE_ROUND_OR_SKIP(); }
    void everyPageKeepsTheFieldInUse_data();
    void everyPageKeepsTheFieldInUse();
    void everySheetKeepsTheFieldInUse_data();
    void everySheetKeepsTheFieldInUse();
};

void FieldPlaceWalkTests::everyPageKeepsTheFieldInUse_data() {
    QTest::addColumn<QSize>("size");
    // Wide, the detail pane is docked beside the table; narrow, it floats over it.
    QTest::newRow("1240x820") << QSize(1240, 820);
    QTest::newRow("1000x680") << QSize(1000, 680);
}

void FieldPlaceWalkTests::everyPageKeepsTheFieldInUse() {
    QFETCH(QSize, size);
    AppFixture fixture;
    LoadedWindow w(fixture.runtimeWith(everyScreenLedger(fixture)), size);
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    Walk walk{w, {}, nullptr, {}};
    const auto screenStop = [&](const QString& where, const std::function<bool(QWidget*)>& wanted = {}) {
        QWidget* screen = w.window.currentScreen();
        QScrollArea* area = qobject_cast<QScrollArea*>(screen);
        if (!area) {
            for (QScrollArea* each : screen->findChildren<QScrollArea*>()) {
                if (each->isVisible() && each->widget() && pageOf(each) == nullptr &&
                    each->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff &&
                    (!area || each->viewport()->height() > area->viewport()->height()))
                    area = each;
            }
        }
        walk.stop(where, area, area ? fieldOf(area, wanted) : nullptr, screen);
    };

    // Import, with two files going to new accounts: the field is the lower card's new account's name.
    {
        using namespace everyScreenFiles;
        w.runtime->setSection(AppSection::importFiles);
        settle();
        ImportModel& model = ImportModel::of(*w.runtime);
        auto* view = w.screen<ImportView>();
        QVERIFY(view);
        for (const auto& [name, bytes] : {std::pair{"first.csv", kChaseFile}, std::pair{"second.csv", kSecondFile}}) {
            const QString path = fixture.folder() + "/" + name;
            writeText(path, bytes);
            QVERIFY(dropFiles(view, {path}));
            QVERIFY(waitIdle(model));
        }
        QCOMPARE(model.files().size(), std::size_t(2));
        for (const ImportFile& file : model.files()) model.setChoice(ImportFile::AccountChoice::newAccount(), file.id);
        QVERIFY(waitIdle(model));
        settle();
        const std::vector<ImportFileCard*> cards = view->cards();
        QCOMPARE(cards.size(), std::size_t(2));
        QVERIFY(cards[1]->newAccountForm());
        QLineEdit* name = cards[1]->newAccountForm()->nameField();
        walk.stop("import", view, name, view);
        // The card above loses its new account's form and gains it back.
        const UUID above = model.files().front().id;
        const UUID checking = firstCheckingAccount(w.runtime->ledger());
        walk.change(
            "import", "the card above loses its new account's form", view, name,
            [&] {
                model.setChoice(ImportFile::AccountChoice::existing(checking), above);
                QVERIFY(waitIdle(model));
            },
            [&] {
                model.setChoice(ImportFile::AccountChoice::newAccount(), above);
                QVERIFY(waitIdle(model));
            });
        model.clear();
        settle();
    }

    for (const AppSection section : {AppSection::review, AppSection::cash, AppSection::ask, AppSection::rules}) {
        w.runtime->setSection(section);
        settle();
        if (auto* review = w.screen<ReviewView>()) QVERIFY(QTest::qWaitFor([review] { return review->isUpToDate(); }, 10'000));
        settle();
        screenStop(QString::fromLatin1(rawValue(section).data()));
    }

    // The detail pane of a transaction, docked beside the table or floating over it.
    {
        w.runtime->setSection(AppSection::transactions);
        settle();
        auto* transactions = w.screen<TransactionsView>();
        QVERIFY(transactions);
        std::optional<UUID> shown;
        for (const LedgerTransaction& t : w.runtime->ledger().transactions)
            if (t.isActive() && !shown) shown = t.id;
        transactions->openDetails({*shown});
        QVERIFY(QTest::qWaitFor([&] { return transactions->inspectorVisible(); }, 5000));
        auto* detail = transactions->inspector()->findChild<SingleTransactionDetail*>();
        QVERIFY(detail);
        settle();
        const QString where = transactions->docked() ? "detail pane, docked" : "detail pane, floating";
        TransactionSidePanel* pane = transactions->inspector();
        walk.stop(where, pane, detail->noteField(), nullptr);
        walk.stop(where + ", merchant", pane, detail->merchantField(), nullptr);
        // Hidden and shown again with its button.
        {
            const Own own = ownOf(pane);
            QVERIFY(focusOn(pane, detail->noteField()));
            QWidget* box = boxAbove(pane, detail->noteField());
            QVERIFY(box);
            box->hide();
            settle();
            transactions->toggleDetails();
            settle();
            QVERIFY(!pane->isVisible());
            box->show();
            transactions->toggleDetails();
            settle();
            QVERIFY(pane->isVisible());
            const Own now = ownOf(pane);
            if (now.top > own.top || now.minimum > own.minimum)
                walk.found << QStringLiteral("%1: hidden and shown again, room stays (%2 over, %3 tall)")
                                  .arg(where)
                                  .arg(now.top)
                                  .arg(now.minimum);
        }
    }

    // Every Reports tab.
    {
        w.runtime->setSection(AppSection::reports);
        settle();
        auto* reports = w.screen<ReportsView>();
        QVERIFY(reports);
        QVERIFY(settle(*reports));
        for (const ReportTab tab : kAllReportTabs) {
            reports->setTab(tab);
            QVERIFY(settle(*reports));
            settle();
            screenStop("reports " + title(tab));
        }
    }

    // Every Settings tab.
    {
        w.runtime->setSection(AppSection::settings);
        settle();
        for (const QString& name : settingsTabs(w)) {
            openSettingsTab(w, name);
            settle();
            screenStop("settings " + name);
        }
    }

    for (const QString& finding : std::as_const(walk.found)) qInfo("%s", qPrintable(finding));
    QVERIFY2(walk.found.isEmpty(), qPrintable(QString("%1 findings, the first: %2")
                                                  .arg(walk.found.size())
                                                  .arg(walk.found.isEmpty() ? QString() : walk.found.front())));
}

void FieldPlaceWalkTests::everySheetKeepsTheFieldInUse_data() {
    QTest::addColumn<QString>("sheet");
    for (const auto& [name, made] : sheetCases()) QTest::newRow(qPrintable(name)) << name;
}

// Each sheet of the window, opened over it at the size it opens at and at its smallest: in each of its areas that
// scrolls up and down, the lowest field is typed in while what lies above it changes and the sheet's own failure line
// comes and goes; the focus leaves it by each route; the sheet is closed and opened again.
void FieldPlaceWalkTests::everySheetKeepsTheFieldInUse() {
    QFETCH(QString, sheet);
    const SheetCase made = sheetCases().at(sheet);
    AppFixture fixture;
    LoadedWindow w(fixture.runtimeWith(everyScreenLedger(fixture)), QSize(1240, 820));
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    std::unique_ptr<QDialog> dialog(made.make(w, fixture));
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
    settle();
    Walk walk{w, {}, dialog.get(), {}};
    QList<QScrollArea*> pages;
    int scrolling = 0;
    for (QScrollArea* area : dialog->findChildren<QScrollArea*>()) {
        if (area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) continue;
        ++scrolling;
        if (!pageOf(area) && area->isVisible()) pages << area;
    }
    qInfo("%s: %d areas that scroll up and down, %d outermost", qPrintable(sheet), scrolling, int(pages.size()));
    if (pages.isEmpty()) return;
    const QSize opening = dialog->size();
    const QSize smallest = dialog->minimumSize().expandedTo(QSize(1, 1));
    for (const QSize size : {opening, smallest}) {
        dialog->resize(size);
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog.get()));
        settle();
        for (QScrollArea* area : std::as_const(pages)) {
            const QString where =
                QStringLiteral("%1 %2x%3 %4").arg(sheet).arg(size.width()).arg(size.height()).arg(area->objectName());
            area->verticalScrollBar()->setValue(0);
            settle();
            QWidget* field = fieldOf(area);
            if (!field) field = fieldOf(area, {}, 0);
            if (!field) {
                qInfo("%s: no field", qPrintable(where));
                continue;
            }
            qInfo("%s: %s %s", qPrintable(where), field->metaObject()->className(), qPrintable(field->objectName()));
            const Own own = ownOf(area);
            walk.changesAbove(where, area, field);
            if (made.fail) {
                QDialog* shown = dialog.get();
                walk.change(
                    where, "its failure line", area, field, [&] { made.fail(shown); }, [&] { made.dismiss(shown); },
                    Pushed::intoView);
            }
            for (const char* route : {"Tab", "Shift+Tab", "a click on another field", "a picker", "another window"})
                walk.leave(where, area, field, QString::fromLatin1(route));
            // Closed and opened again (last: the window system may leave it inactive).
            if (size == smallest) walk.hideAndShow(where, area, field, dialog.get(), own);
        }
    }
    for (const auto& [where, most] : walk.largest) qInfo("%s: the field drawn at most %d px off", qPrintable(where), most);
    for (const QString& finding : std::as_const(walk.found)) qInfo("%s", qPrintable(finding));
    QVERIFY2(walk.found.isEmpty(), qPrintable(QString("%1 findings, the first: %2")
                                                  .arg(walk.found.size())
                                                  .arg(walk.found.isEmpty() ? QString() : walk.found.front())));
}

QTEST_MAIN(FieldPlaceWalkTests)
#include "FieldPlaceWalkTests.moc"
