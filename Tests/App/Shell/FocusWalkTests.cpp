// The focus goes only where the user puts it, and nothing in view moves for it, on every page and pane of the real
// window over a real data file: Reports with each tab, Review, Transactions with its detail pane, Import with its
// file cards, Rules and Settings with each section, at the smallest window and at a tall one.
//
// At each stop the focus is put in a field, and then, in an order drawn from a seed, the content around it is made
// anew in every way the page has (a tab switched by a click on its strip, a card rebuilt, a model's suggestion
// landing on a card, a row deleted above the field or the very row that holds the focus), and the focus leaves by
// every route (Shift+Tab, a click on the sidebar with the page still shown, another tab, a click on another field).
// Every frame the window paints and every widget the focus enters meanwhile are judged against the test's own model
// of what should happen: the widget the user works with (the field, the control clicked, or the counterpart of a
// control made anew) is drawn where it was; the page does not scroll unless the field's own place asks it to; the
// focus enters only the control the user chose, the counterpart of the one made anew, or, when the part that held
// it goes, the page around it (never a control elsewhere). Last, the page hidden and shown again keeps no blank room:
// its content ends at its end.
//
// A keyed part goes on each page while a control of it holds the focus (a Review card, an import card, a rule, an
// account, the transaction shown), by a write rather than the user's press: the focus goes to the page, and nothing
// in view above the part moves. Each other keyed part goes so in a round of its own, where its label can read like
// another's with that other left standing: a report tab's row, a merchant of an opened category, a note "About these
// numbers" (answered by a write or from the keyboard), an import of the history (its "Undo Import" pressed from the
// keyboard or clicked, the confirmation answered, or the import undone by a write), a backup (removed, or another
// made while the focus is on one's "Restore…", which keeps it), a member and a category of Settings; a Space on
// where the focus is then acts on nothing. Each sheet the pages open (the split, the hand-made entries, the rule and merchant
// editors, the column layout, the PDF style, the drill-down) has its parts made anew and removed while a control in
// them holds the focus. Everywhere, the focus never goes to the main window, never out of the window walked, and
// never to a control of another record, known by the record key the control carries, not by its label.

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <tuple>
#include <vector>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QMessageBox>
#include <QFocusEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>
#include <QTime>

#include "PlainRecords.h"
#include "../Import/ImportTestSupport.h"
#include "../Reports/ReportsTestSupport.h"
#include "AppTestSupport.h"
#include "DrawnPlace.h"
#include "EveryScreen.h"
#include "ReviewTestSupport.h"
#include "RoundShare.h"
#include "ShownWindow.h"
#include "StillPage.h"
#include "Appearance/SkinStore.h"
#include "Import/ColumnMappingSheet.h"
#include "Import/ImportFileCard.h"
#include "Import/ImportModel.h"
#include "Import/ImportPlanSummary.h"
#include "Import/ImportStyle.h"
#include "Import/ImportView.h"
#include "Import/RecentImportsSection.h"
#include "Intelligence/ReportBundle.h"
#include "Matching/MerchantText.h"
#include "Reports/BudgetsTab.h"
#include "Reports/DataNotesView.h"
#include "Reports/DrillDownSheet.h"
#include "Reports/PDFExportSheet.h"
#include "Reports/PaymentServicesView.h"
#include "Reports/ReportTabs.h"
#include "Reports/ReportsView.h"
#include "Review/ReviewGroupCard.h"
#include "Review/ReviewView.h"
#include "Rules/MerchantEditorSheet.h"
#include "Rules/RuleEditorSheet.h"
#include "Rules/RulesView.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/SettingsView.h"
#include "Shell/FocusHandover.h"
#include "Shell/MainWindow.h"
#include "Shell/Sidebar.h"
#include "Store/BackupManager.h"
#include "Transactions/ManualTransactionSheet.h"
#include "Transactions/NoteField.h"
#include "Transactions/SingleTransactionDetail.h"
#include "Transactions/TransactionEntrySheets.h"
#include "Transactions/TransactionSidePanel.h"
#include "Transactions/TransactionsView.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

// How far a widget may be drawn from its place.
constexpr int kSlack = 2;
// The room a page keeps under its last box (its margin, and the padding of a box drawn around its last line).
constexpr int kEndMargin = 32 + 16;

void settle() {
    for (int i = 0; i < 3; ++i) {
        layOut();
        QTest::qWait(5);
    }
    layOut();
}

QString nameOf(const QWidget* widget) {
    if (!widget) return QStringLiteral("nothing");
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) name += " " + widget->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget); button && !button->text().isEmpty())
        name += " \"" + button->text() + "\"";
    return name;
}

// A widget the user works with: one that takes keys or clicks of its own.
bool isControl(const QWidget* widget) {
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
           qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget) ||
           qobject_cast<const QAbstractItemView*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) ||
           qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QTabBar*>(widget);
}

bool usable(const QWidget* widget) {
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::ClickFocus) &&
           widget->height() >= 12;
}

bool isTextField(const QWidget* widget) {
    auto* line = qobject_cast<const QLineEdit*>(widget);
    return (line && !line->isReadOnly() && !qobject_cast<QComboBox*>(line->parentWidget())) ||
           qobject_cast<const QPlainTextEdit*>(widget);
}

int yOf(const QWidget* widget) { return drawnAt(widget).y(); }

// Whether `child` is `parent` or lies inside it, across the windows a widget owns (a picker's list).
bool inside(const QWidget* parent, const QWidget* child) {
    for (const QWidget* up = child; up; up = up->parentWidget())
        if (up == parent) return true;
    return false;
}

// The outermost scroll area whose content holds `widget`.
QScrollArea* outerArea(QWidget* widget) {
    QScrollArea* found = nullptr;
    for (QWidget* up = widget->parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up); area && area->widget() && area->widget()->isAncestorOf(widget))
            found = area;
    }
    return found;
}

// The screen's page: the screen when it scrolls, else its largest view that scrolls up and down.
QScrollArea* pageOf(QWidget* screen) {
    if (auto* page = qobject_cast<QScrollArea*>(screen)) return page;
    QScrollArea* largest = nullptr;
    for (QScrollArea* area : screen->findChildren<QScrollArea*>()) {
        if (!area->isVisible() || !area->widget() || area->verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) continue;
        if (outerArea(area)) continue;
        const auto room = [](const QScrollArea* a) { return a->viewport()->width() * a->viewport()->height(); };
        if (!largest || room(area) > room(largest)) largest = area;
    }
    return largest;
}

int viewTop(const QScrollArea* area) { return yOf(area->viewport()); }
int viewBottom(const QScrollArea* area) { return viewTop(area) + area->viewport()->height(); }
bool wholeInView(const QScrollArea* area, const QWidget* widget) {
    const int top = yOf(widget);
    return widget->isVisible() && top >= viewTop(area) && top + widget->height() <= viewBottom(area);
}

// The lowest text field of `within` on the page (else its lowest control), not inside an inner list or text box.
QWidget* fieldIn(QScrollArea* area, QWidget* within, const std::function<bool(QWidget*)>& wanted = {}) {
    QWidget* text = nullptr;
    QWidget* control = nullptr;
    QWidget* content = area->widget();
    const auto top = [content](const QWidget* widget) { return widget->mapTo(content, QPoint()).y(); };
    for (QWidget* widget : within->findChildren<QWidget*>()) {
        if (!usable(widget) || outerArea(widget) != area || (wanted && !wanted(widget))) continue;
        if (isTextField(widget)) {
            if (!text || top(widget) > top(text)) text = widget;
        } else if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget)) {
            if (!control || top(widget) > top(control)) control = widget;
        }
    }
    return text ? text : control;
}

// The record a widget acts on: the key its own control, or the nearest one around it, carries; empty when none does.
QString keyOf(const QWidget* widget) {
    for (const QWidget* up = widget; up && !up->isWindow(); up = up->parentWidget())
        if (const QString key = FocusHandover::recordOf(up); !key.isEmpty()) return key;
    return {};
}

// What a widget is, to find its counterpart among widgets made anew: the record it acts on, its class, name and
// text. A control of a record is only ever the counterpart of a control of the same record.
struct Likeness {
    QByteArray kind;
    QString name;
    QString text;
    QString key;
    explicit Likeness(const QWidget* widget)
        : kind(widget->metaObject()->className()), name(widget->objectName()), key(keyOf(widget)) {
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
        if (const auto* line = qobject_cast<const QLineEdit*>(widget)) text = line->placeholderText();
    }
    bool matches(const QWidget* widget) const {
        // A named widget is found by its name (its text may tell the new figures).
        const Likeness other(widget);
        return other.key == key && other.kind == kind && other.name == name && (!name.isEmpty() || other.text == text);
    }
};
QWidget* likeIn(QWidget* root, const Likeness& like) {
    if (!root) return nullptr;
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (widget->isVisible() && like.matches(widget)) return widget;
    return nullptr;
}

// Whether `widget` shows something of its own (not a plain container or spacer).
bool showsSomething(const QWidget* widget) {
    if (qobject_cast<const QGroupBox*>(widget) || qobject_cast<const QAbstractButton*>(widget) ||
        qobject_cast<const QAbstractScrollArea*>(widget))
        return true;
    if (const auto* frame = qobject_cast<const QFrame*>(widget); frame && frame->frameShape() != QFrame::NoFrame)
        return true;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return !label->text().isEmpty() || !label->pixmap().isNull();
    if (qstrcmp(widget->metaObject()->className(), "QWidget") == 0) return false;
    for (const QObject* child : widget->children())
        if (child->isWidgetType() && static_cast<const QWidget*>(child)->isVisible()) return false;
    return true;
}

// How much blank room lies under the page's content once it is scrolled to its end, beyond its margin; and how much
// it keeps over its content. Zero for a page that fits its view.
struct Room {
    int under = 0;
    int over = 0;
};
Room roomOf(QScrollArea* area) {
    Room room;
    room.over = area->widget()->contentsMargins().top();
    QScrollBar* bar = area->verticalScrollBar();
    if (bar->maximum() == 0) return room;
    const int value = bar->value();
    bar->setValue(bar->maximum());
    settle();
    int bottom = std::numeric_limits<int>::min();
    for (QWidget* widget : area->widget()->findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->isWindow() || !showsSomething(widget)) continue;
        if (outerArea(widget) != area) continue;
        bottom = std::max(bottom, yOf(widget) + widget->height());
    }
    room.under = std::max(0, viewBottom(area) - bottom - kEndMargin);
    bar->setValue(value);
    settle();
    return room;
}

// What the test expects of one step, and what it saw: every frame painted and every widget the focus entered.
class Step : public QObject {
public:
    // `held`: the widget the user works with, which must be drawn where it is now (found again after the step, as the
    // counterpart of one made anew). `wanted`: what has the focus once the step is done; null for the page around
    // the part that held it (a part gone). `chosen`: the controls the user chose, which the focus may enter.
    Step(QWidget* window, QScrollArea* area, std::function<QWidget*()> held, bool scrollStays)
        : window_(window), area_(area), held_(std::move(held)), scrollStays_(scrollStays) {
        scroll_ = area ? area->verticalScrollBar()->value() : 0;
        if (QWidget* widget = held_()) place_ = drawnAt(widget);
        before_ = QApplication::focusWidget();
        beforeRaw_ = before_.data();
        beforeKey_ = keyOf(before_);
        for (QWidget* up = before_ ? before_->parentWidget() : nullptr; up && !up->isWindow(); up = up->parentWidget())
            if (!isControl(up)) around_ << up;
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~Step() override { QCoreApplication::instance()->removeEventFilter(this); }

    void choose(QWidget* control) { chosen_ << control; }
    // The user's press opens a sheet of the window walked (a confirmation): the focus may go into it and back.
    void allowSheets() { sheets_ = true; }
    // The first scroll of the page a frame drew other than where it was, if any, or where it is now.
    std::optional<int> scrolled() const {
        for (const Frame& frame : frames_)
            if (frame.scroll != scroll_) return frame.scroll;
        if (area_ && area_->verticalScrollBar()->value() != scroll_) return area_->verticalScrollBar()->value();
        return std::nullopt;
    }
    int scrollBefore() const { return scroll_; }

    // What went against the model; empty when nothing did.
    QStringList judge(const std::function<QWidget*()>& wanted) {
        QCoreApplication::instance()->removeEventFilter(this);
        QStringList found;
        QWidget* now = QApplication::focusWidget();
        QWidget* want = wanted ? wanted() : nullptr;
        // Never the main window, never a window other than the one walked (a sheet's focus stays in the sheet; a
        // picker's list is the picker's own), never a control of another record than the one the focus was on,
        // known by the key it carries, unless the user chose it.
        for (const Entered& entered : std::as_const(entered_)) {
            if (entered.mainWindow) {
                found << QStringLiteral("the focus went to the main window");
                break;
            }
            if (entered.outside) {
                found << QStringLiteral("the focus left the window walked for %1").arg(entered.name);
                break;
            }
            if (!entered.key.isEmpty() && entered.key != beforeKey_ && !(entered.widget && chosenHas(entered.widget))) {
                found << QStringLiteral("the focus went to %1, a control of another record (%2, it was on %3)")
                             .arg(entered.name, entered.key, beforeKey_.isEmpty() ? QStringLiteral("none") : beforeKey_);
                break;
            }
        }
        for (const Entered& entered : std::as_const(entered_)) {
            if (allowed(entered, want)) continue;
            found << QStringLiteral("the focus went to %1%2").arg(entered.name, entered.widget ? QString() : " (gone since)");
            break;
        }
        if (want && now != want && !(want->focusProxy() && now == want->focusProxy()))
            found << QStringLiteral("the focus ended on %1, not on %2").arg(nameOf(now), nameOf(want));
        if (!want && wanted && !(now && (around_.contains(now) || chosenHas(now) || besideHeld(now))))
            found << QStringLiteral("the part that held the focus went and the focus ended on %1, not on its page")
                         .arg(nameOf(now));
        for (const Frame& frame : std::as_const(frames_)) {
            if (scrollStays_ && frame.scroll != scroll_) {
                found << QStringLiteral("a frame drew the page scrolled to %1, it was at %2").arg(frame.scroll).arg(scroll_);
                break;
            }
        }
        for (const Frame& frame : std::as_const(frames_)) {
            if (!frame.at || !place_) continue;
            if (std::abs(frame.at->y() - place_->y()) <= kSlack && std::abs(frame.at->x() - place_->x()) <= kSlack)
                continue;
            found << QStringLiteral("a frame drew %1 at y %2, its place %3").arg(frame.what).arg(frame.at->y()).arg(place_->y());
            break;
        }
        if (QWidget* widget = held_(); widget && place_ && widget->isVisible()) {
            const QPoint at = drawnAt(widget);
            if (std::abs(at.y() - place_->y()) > kSlack || std::abs(at.x() - place_->x()) > kSlack)
                found << QStringLiteral("%1 is drawn at y %2, its place %3").arg(nameOf(widget)).arg(at.y()).arg(place_->y());
        }
        if (scrollStays_ && area_ && area_->verticalScrollBar()->value() != scroll_)
            found << QStringLiteral("the page is scrolled to %1, it was at %2")
                         .arg(area_->verticalScrollBar()->value())
                         .arg(scroll_);
        return found;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::FocusIn) {
            const QWidget* top = widget->window();
            if (sheets_ && window_ && top != window_ && qobject_cast<const QDialog*>(top) && top->parentWidget() &&
                top->parentWidget()->window() == window_)
                return false;
            const bool outside = window_ && top != window_ && top->windowType() != Qt::Popup &&
                                 !qobject_cast<QComboBox*>(top->parentWidget());
            entered_ << Entered{widget, widget, nameOf(widget), isControl(widget), keyOf(widget),
                                qobject_cast<MainWindow*>(widget) != nullptr, outside};
        } else if (event->type() == QEvent::Paint && window_ && widget->window() == window_) {
            Frame frame{area_ ? area_->verticalScrollBar()->value() : 0, std::nullopt, {}};
            if (QWidget* held = held_(); held && held->isVisible()) {
                frame.at = drawnAt(held);
                frame.what = nameOf(held);
            }
            if (frames_.isEmpty() || frames_.last().scroll != frame.scroll || frames_.last().at != frame.at)
                frames_ << frame;
        }
        return false;
    }

private:
    struct Frame {
        int scroll;
        std::optional<QPoint> at;
        QString what;
    };
    struct Entered {
        QPointer<QWidget> widget;
        const void* raw;
        QString name;
        bool control;
        QString key;
        bool mainWindow;
        bool outside;
    };

    // A widget that is no control, inside the part that held the focus (a place the focus waits beside a line gone).
    bool besideHeld(const QWidget* widget) const {
        if (!widget || isControl(widget) || widget->isWindow()) return false;
        for (const QPointer<QWidget>& up : around_)
            if (up && up->isVisible() && inside(up, widget)) return true;
        return false;
    }

    bool chosenHas(const QWidget* widget) const {
        for (const QPointer<QWidget>& chosen : chosen_)
            if (chosen && (inside(chosen, widget) || chosen->focusProxy() == widget))
                return true;
        return false;
    }
    // The focus may enter: the field it was in, a control the user chose, the counterpart the step wants, and a
    // widget that is no control around any of these (a page, a card where a held control's focus waits).
    bool allowed(const Entered& entered, const QWidget* want) const {
        QWidget* widget = entered.widget;
        if (entered.raw == beforeRaw_) return true;
        if (!widget) return !entered.control;
        if (widget == before_ || chosenHas(widget)) return true;
        if (want && (widget == want || want->isAncestorOf(widget) || want->focusProxy() == widget)) return true;
        if (isControl(widget)) return false;
        if (around_.contains(widget) || besideHeld(widget)) return true;
        if (want && widget->isAncestorOf(want)) return true;
        if (before_ && widget->isAncestorOf(before_)) return true;
        for (const QPointer<QWidget>& chosen : chosen_)
            if (chosen && widget->isAncestorOf(chosen)) return true;
        return false;
    }

    QPointer<QWidget> window_;
    QPointer<QScrollArea> area_;
    std::function<QWidget*()> held_;
    bool scrollStays_;
    bool sheets_ = false;
    int scroll_ = 0;
    std::optional<QPoint> place_;
    QPointer<QWidget> before_;
    const void* beforeRaw_ = nullptr;
    QString beforeKey_;
    QList<QPointer<QWidget>> around_;
    QList<QPointer<QWidget>> chosen_;
    QList<Frame> frames_;
    QList<Entered> entered_;
};

// While a part goes: whether anything in view above it (not in it) is drawn more than the slack from where it was,
// and the focus with it.
class StillAbove {
public:
    StillAbove(QWidget* window, QScrollArea* area, QWidget* part)
        : page_(window, area, [part, top = part ? yOf(part) : std::numeric_limits<int>::max()](const QWidget* widget) {
              return !inside(part, widget) && yOf(widget) + widget->height() <= top;
          }) {}
    QStringList judge() {
        page_.check();
        if (page_.largestMove() <= kSlack) return {};
        return {QStringLiteral("in view, a widget moved %1 px, the first: %2").arg(page_.largestMove()).arg(page_.firstMove())};
    }

private:
    StillPage page_;
};

// The control Shift+Tab goes to from `widget`: the one before it in the Tab chain that takes the focus by the key.
QWidget* previousOf(QWidget* widget) {
    QWidget* previous = widget->previousInFocusChain();
    while (previous && previous != widget &&
           !(previous->isVisible() && previous->isEnabled() && (previous->focusPolicy() & Qt::TabFocus) &&
             previous->window() == widget->window()))
        previous = previous->previousInFocusChain();
    return previous == widget ? nullptr : previous;
}

// The page scrolled, as the user scrolls it, to show `widget` when it is out of view.
void reveal(QWidget* widget) {
    QScrollArea* area = outerArea(widget);
    if (!area || wholeInView(area, widget)) return;
    area->ensureWidgetVisible(widget, 0, 60);
    settle();
}

// A click where `widget` is drawn, as the pointer makes it: the press and the release land on what is drawn there.
void clickOn(QWidget* widget, QPoint at = {}) {
    reveal(widget);
    QWidget* window = widget->window();
    const QPoint aim = widget->mapTo(window, at.isNull() ? QPoint(std::min(8, widget->width() / 2), widget->height() / 2) : at);
    QTest::mousePress(window->windowHandle(), Qt::LeftButton, {}, aim);
    settle();
    QTest::mouseRelease(window->windowHandle(), Qt::LeftButton, {}, aim);
    settle();
}

// One way the content around the field is made anew, or the focus leaves. `run` does it and judges it; false when
// the page has nothing of the kind now.
struct Move {
    QString name;
    std::function<bool(QStringList& found)> run;
    // A way the focus leaves, as against a way the content is made anew.
    bool route = false;
};

struct Walk {
    LoadedWindow& w;
    std::mt19937 random;
    QStringList found;

    void note(const QString& where, const QString& what, const QStringList& findings) {
        for (const QString& finding : findings) found << QStringLiteral("%1: %2: %3").arg(where, what, finding);
    }

    // Puts the focus in `field` as a click does, the page scrolled to show it when it is out of view.
    bool focusOn(QScrollArea* area, QWidget* field) {
        if (!field || !field->isVisible()) return false;
        if (!wholeInView(area, field)) {
            area->ensureWidgetVisible(field, 0, 120);
            settle();
        }
        field->setFocus(Qt::MouseFocusReason);
        settle();
        return QApplication::focusWidget() == field || (field->focusProxy() && QApplication::focusWidget() == field->focusProxy());
    }

    // The routes the focus leaves `field` by; `tabs` the other tabs of the page, clicked.
    std::vector<Move> routes(const QString& where, QScrollArea* area, const std::function<QWidget*()>& field,
                             const std::function<QAbstractButton*()>& anotherTab = {}) {
        std::vector<Move> moves;
        const auto routesOnly = [&moves] {
            for (Move& move : moves) move.route = true;
        };
        moves.push_back({"Shift+Tab", [=, this](QStringList& findings) {
                             QWidget* from = field();
                             if (!focusOn(area, from)) return false;
                             QWidget* previous = previousOf(from);
                             QPointer<QWidget> target = previous;
                             // A control out of view is scrolled into it, as it should be; else nothing moves.
                             const bool shown = target && (!area->widget()->isAncestorOf(target) || wholeInView(area, target));
                             Step step(area->window(), area,
                                       [from = QPointer<QWidget>(from), shown]() -> QWidget* { return shown ? from.data() : nullptr; },
                                       shown);
                             step.choose(target);
                             QTest::keyClick(from, Qt::Key_Tab, Qt::ShiftModifier);
                             settle();
                             findings << step.judge([target] { return target.data(); });
                             return true;
                         }});
        moves.push_back({"Shift+Tab out of the page", [=, this](QStringList& findings) {
                             if (!focusOn(area, field())) return false;
                             // Back through the page's controls, each scrolled into view as the key reaches it, to the
                             // first of them; the next press leaves the page.
                             for (int press = 0; press < 300; ++press) {
                                 QWidget* now = QApplication::focusWidget();
                                 QWidget* previous = now ? previousOf(now) : nullptr;
                                 if (!previous || !inside(area->widget(), previous)) break;
                                 QTest::keyClick(now, Qt::Key_Tab, Qt::ShiftModifier);
                                 settle();
                                 if (QApplication::focusWidget() == now) break;
                             }
                             QWidget* first = QApplication::focusWidget();
                             if (!first || !inside(area->widget(), first)) return false;
                             QPointer<QWidget> target = previousOf(first);
                             Step step(area->window(), area, [held = QPointer<QWidget>(first)] { return held.data(); }, true);
                             step.choose(target);
                             QTest::keyClick(first, Qt::Key_Tab, Qt::ShiftModifier);
                             settle();
                             findings << step.judge([target] { return target.data(); });
                             return true;
                         }});
        moves.push_back({"a click on the sidebar", [=, this](QStringList& findings) {
                             if (!focusOn(area, field())) return false;
                             QWidget* row = nullptr;
                             for (SidebarRow* each : w.window.findChildren<SidebarRow*>())
                                 if (each->isSelected()) row = each;
                             if (!row) return false;
                             QPointer<QWidget> from = field();
                             QWidget* sidebar = w.window.findChild<QWidget*>("sidebar");
                             Step step(area->window(), area, [from] { return from.data(); }, true);
                             step.choose(row);
                             step.choose(sidebar);
                             clickOn(row);
                             // The page is still the one shown.
                             if (!from) {
                                 findings << QStringLiteral("the page was made anew");
                                 return true;
                             }
                             findings << step.judge([row = QPointer<QWidget>(row), sidebar = QPointer<QWidget>(sidebar)]() -> QWidget* {
                                 QWidget* now = QApplication::focusWidget();
                                 if (now && sidebar && (now == sidebar || sidebar->isAncestorOf(now))) return now;
                                 return row.data();
                             });
                             return true;
                         }});
        moves.push_back({"a click on another field", [=, this](QStringList& findings) {
                             QWidget* from = field();
                             if (!focusOn(area, from)) return false;
                             // Another text field in view, else another picker in view (its list closed after).
                             QWidget* target = nullptr;
                             for (const bool text : {true, false}) {
                                 for (QWidget* widget : area->widget()->findChildren<QWidget*>()) {
                                     if (target || widget == from || !usable(widget) || !wholeInView(area, widget) ||
                                         outerArea(widget) != area)
                                         continue;
                                     if (text ? isTextField(widget) : qobject_cast<QComboBox*>(widget) != nullptr)
                                         target = widget;
                                 }
                             }
                             if (!target) return false;
                             QPointer<QWidget> clicked = target;
                             Step step(area->window(), area, [clicked] { return clicked.data(); }, true);
                             step.choose(target);
                             clickOn(target);
                             // A picker's list, opened by the click, is closed as Escape closes it.
                             if (QWidget* popup = QApplication::activePopupWidget()) {
                                 QTest::keyClick(popup, Qt::Key_Escape);
                                 settle();
                             }
                             findings << step.judge([clicked] { return clicked.data(); });
                             return true;
                         }});
        if (anotherTab) {
            moves.push_back({"another tab", [=, this](QStringList& findings) {
                                 if (!focusOn(area, field())) return false;
                                 QPointer<QAbstractButton> tab = anotherTab();
                                 if (!tab) return false;
                                 reveal(tab);
                                 Step step(area->window(), area, [tab] { return static_cast<QWidget*>(tab.data()); }, true);
                                 step.choose(tab);
                                 clickOn(tab);
                                 findings << step.judge([tab]() -> QWidget* { return tab.data(); });
                                 return true;
                             }});
        }
        Q_UNUSED(where);
        routesOnly();
        return moves;
    }

    QWidget* window() const { return const_cast<MainWindow*>(&w.window); }

    // Runs the routes, then each way of making the content anew followed by every route again (room it left is
    // kept while the focus leaves), each in an order drawn from the walk's seed, the focus put back in the field
    // before each.
    void run(const QString& where, const std::vector<Move>& moves) {
        std::vector<Move> leaving;
        std::vector<Move> remaking;
        for (const Move& move : moves) (move.route ? leaving : remaking).push_back(move);
        const auto one = [&](const Move& move) {
            QStringList findings;
            const bool ran = move.run(findings);
            qInfo("%s: %s%s", qPrintable(where), qPrintable(move.name), ran ? "" : " (nothing of the kind here)");
            note(where, move.name, findings);
            settle();
        };
        const auto everyRoute = [&] {
            std::shuffle(leaving.begin(), leaving.end(), random);
            for (const Move& move : leaving) one(move);
        };
        everyRoute();
        std::shuffle(remaking.begin(), remaking.end(), random);
        for (const Move& move : remaking) {
            one(move);
            everyRoute();
        }
    }

    // The page hidden and shown again: no room stays over or under its content.
    void hiddenAndShown(const QString& where, QScrollArea* area, QWidget* page, const Room& own) {
        if (!area || !page) return;
        page->hide();
        settle();
        page->show();
        settle();
        const Room now = roomOf(area);
        if (now.over > own.over)
            found << QStringLiteral("%1: hidden and shown again, %2 px of room over the content (its own %3)")
                         .arg(where)
                         .arg(now.over)
                         .arg(own.over);
        if (now.under > own.under + kSlack)
            found << QStringLiteral("%1: hidden and shown again, the page ends %2 px of blank room under its content")
                         .arg(where)
                         .arg(now.under);
    }
};

// A change of the household through the window's queue of writes, waited for.
bool write(LedgerRuntime& runtime, const QString& what, LedgerEdit::Body body) {
    bool done = false;
    bool saved = false;
    runtime.edit(what, LedgerEdit::keyedByRecords(), std::move(body), nullptr, [&](bool ok) {
        done = true;
        saved = ok;
    });
    (void)QTest::qWaitFor([&] { return done; }, 10'000);
    settle();
    return saved;
}

// A sheet the pages open, made over the window, and the walk of its parts made anew.
struct SheetWalk {
    Walk& walk;
    QDialog* sheet;
    QString where;

    bool focusOn(QWidget* control) {
        if (!control || !control->isVisible() || !control->isEnabled()) return false;
        if (QScrollArea* area = outerArea(control); area && !wholeInView(area, control)) {
            area->ensureWidgetVisible(control, 0, 60);
            settle();
        }
        control->setFocus(Qt::MouseFocusReason);
        settle();
        return QApplication::focusWidget() == control ||
               (control->focusProxy() && QApplication::focusWidget() == control->focusProxy());
    }

    // `change` makes the parts around `control` anew while it holds the focus: the focus stays on it, or goes to its
    // counterpart (a control of the same record, kind and name) drawn where it was; when neither is there, the part
    // that held it keeps it, within the sheet, and nothing in view above `part` (the part that goes) moves.
    void remake(const QString& what, QWidget* control, const std::function<void()>& change, QWidget* part = nullptr) {
        if (!focusOn(control)) {
            qInfo("%s: %s (nothing of the kind here)", qPrintable(where), qPrintable(what));
            return;
        }
        QScrollArea* area = outerArea(control);
        const Likeness like(control);
        QPointer<QWidget> old = control;
        QPointer<QDialog> in = sheet;
        // A control hidden is gone; one deleted may have a counterpart made anew.
        const auto counterpart = [old, like, in]() -> QWidget* {
            if (old) return old->isVisible() ? old.data() : nullptr;
            return in ? likeIn(in, like) : nullptr;
        };
        std::optional<StillAbove> still;
        if (area && part) still.emplace(sheet, area, part);
        const QString held = nameOf(control);
        Step step(sheet, area, counterpart, false);
        change();
        settle();
        QStringList findings = step.judge(counterpart);
        if (still) findings << still->judge();
        qInfo("%s: %s, from %s the focus on %s", qPrintable(where), qPrintable(what), qPrintable(held),
              qPrintable(nameOf(QApplication::focusWidget())));
        walk.note(where, what, findings);
    }

    // The lowest text field of the sheet in view (else its lowest control), as `fieldIn` finds one on a page.
    QWidget* lowestField() {
        QWidget* text = nullptr;
        QWidget* control = nullptr;
        for (QWidget* widget : sheet->findChildren<QWidget*>()) {
            if (!usable(widget) || widget->window() != sheet) continue;
            if (QScrollArea* area = outerArea(widget); area && !wholeInView(area, widget)) continue;
            if (isTextField(widget)) {
                if (!text || yOf(widget) > yOf(text)) text = widget;
            } else if (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QComboBox*>(widget)) {
                if (!control || yOf(widget) > yOf(control)) control = widget;
            }
        }
        return text ? text : control;
    }
};

// The split sheet's part rows, top to bottom: the widget around each "⊖" that carries its part's key.
QList<QWidget*> partRows(QDialog* sheet) {
    QList<QWidget*> rows;
    for (QAbstractButton* remove : sheet->findChildren<QAbstractButton*>("removePart")) {
        if (!remove->isVisible()) continue;
        // The widget around it that carries the part's key, else the line it stands in.
        QWidget* row = remove->parentWidget();
        while (row && row != sheet && FocusHandover::recordOf(row).isEmpty()) row = row->parentWidget();
        rows << (row && row != sheet ? row : remove->parentWidget());
    }
    std::ranges::sort(rows, {}, [](const QWidget* row) { return yOf(row); });
    return rows;
}
// A part's text field (its amount or note), else its first control.
QWidget* fieldOfPart(QWidget* row) {
    if (!row) return nullptr;
    QWidget* control = nullptr;
    for (QWidget* widget : row->findChildren<QWidget*>()) {
        if (!usable(widget)) continue;
        if (isTextField(widget)) return widget;
        if (!control && isControl(widget)) control = widget;
    }
    return control;
}

// The visible dialogs of the application, to tell one a key opened.
QList<QDialog*> shownDialogs() {
    QList<QDialog*> shown;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(top); dialog && dialog->isVisible()) shown << dialog;
    return shown;
}

// A keyed part goes while `control`, a control of it, holds the focus: `remove` makes it go, by a write or by the
// user's own press of the control (the confirmation it opens answered). The focus goes to the part that held it (the
// page around it, or `waitOn`, the place the part hands it to), never to the main window nor to a control of another
// record; the page does not scroll and nothing in view above the part moves. A Space then acts on nothing: no sheet
// opens and nothing is written.
void partGoes(Walk& walk, const QString& where, const QString& what, QScrollArea* area, QWidget* control,
              QWidget* part, const std::function<void(QStringList&)>& remove, QWidget* waitOn = nullptr) {
    if (!control || !area || !walk.focusOn(area, control)) {
        walk.found << QStringLiteral("%1: %2: no control of the part takes the focus").arg(where, what);
        return;
    }
    qInfo("%s: %s, from %s of %s", qPrintable(where), qPrintable(what), qPrintable(nameOf(control)),
          qPrintable(keyOf(control)));
    QStringList findings;
    {
        StillAbove still(walk.window(), area, part);
        Step step(walk.window(), area, [] { return static_cast<QWidget*>(nullptr); }, true);
        step.allowSheets();
        if (waitOn) step.choose(waitOn);
        remove(findings);
        settle();
        findings << step.judge([]() -> QWidget* { return nullptr; });
        findings << still.judge();
    }
    QWidget* now = QApplication::focusWidget();
    qInfo("%s: %s, the focus on %s", qPrintable(where), qPrintable(what), qPrintable(nameOf(now)));
    if (now && now->window() == walk.window() && now != waitOn) {
        const QList<QDialog*> before = shownDialogs();
        const int revision = walk.w.runtime->revision();
        QTest::keyClick(now, Qt::Key_Space);
        settle();
        for (QDialog* dialog : shownDialogs()) {
            if (before.contains(dialog)) continue;
            findings << QStringLiteral("a Space on %1 opened %2").arg(nameOf(now), nameOf(dialog));
            dialog->reject();
            settle();
        }
        (void)waitForWorker(*walk.w.runtime);
        settle();
        if (walk.w.runtime->revision() != revision)
            findings << QStringLiteral("a Space on %1 wrote a change").arg(nameOf(now));
    }
    walk.note(where, what, findings);
}

// The first control of `root` shown, reached by Tab, that acts on the record `key`.
QWidget* controlOf(QWidget* root, const QString& key) {
    if (!root) return nullptr;
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (usable(widget) && isControl(widget) && (widget->focusPolicy() & Qt::TabFocus) && keyOf(widget) == key)
            return widget;
    return nullptr;
}

// The widget around `control` that carries its record's key.
QWidget* keyedPartOf(QWidget* control) {
    const QString key = keyOf(control);
    QWidget* part = control;
    while (part && part->parentWidget() && FocusHandover::recordOf(part) != key) part = part->parentWidget();
    // The outermost widget that carries the key (a row around its keyed button).
    while (part && part->parentWidget() && FocusHandover::recordOf(part->parentWidget()) == key) part = part->parentWidget();
    return part;
}

}  // namespace

class FocusWalkTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void init() { MOSSBRIDGE_TAKE_ROUND_OR_SKIP(); }
    void theFocusGoesOnlyWhereTheUserPutsIt_data();
    void theFocusGoesOnlyWhereTheUserPutsIt();
    void theFocusStaysInEverySheet_data();
    void theFocusStaysInEverySheet();
    void aKeyedPartGoesWithTheFocusOnIt_data();
    void aKeyedPartGoesWithTheFocusOnIt();

private:
    void walkSheet(SheetWalk& walk, const QString& name, AppFixture& fixture);
    void reports(Walk& walk);
    void review(Walk& walk);
    void transactions(Walk& walk);
    void importFiles(Walk& walk, AppFixture& fixture);
    void rules(Walk& walk);
    void settings(Walk& walk);
    void reportPartGoes(Walk& walk, const QString& part);
    void importEntryGoes(Walk& walk, const QString& how);
    void backupGoes(Walk& walk, const QString& how);
    void settingsPartGoes(Walk& walk, const QString& part);
};

// Both sizes, each seed a round of its own, so that the runs side by side that CTest makes of this program
// (Support/RoundShare.h) each take one.
void FocusWalkTests::theFocusGoesOnlyWhereTheUserPutsIt_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<unsigned>("seed");
    const QList<QSize> sizes{QSize(1000, 680), QSize(1240, 1100)};
    for (const QSize size : std::as_const(sizes)) {
        for (const unsigned seed : {11u, 29u}) {
            QTest::newRow(qPrintable(QStringLiteral("%1x%2 seed %3").arg(size.width()).arg(size.height()).arg(seed)))
                << size << seed;
        }
    }
}

void FocusWalkTests::theFocusGoesOnlyWhereTheUserPutsIt() {
    QFETCH(QSize, size);
    QFETCH(unsigned, seed);
    AppFixture fixture;
    LoadedWindow w(fixture.runtimeWith(everyScreenLedger(fixture)), size);
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    Walk walk{w, std::mt19937(seed), {}};

    reports(walk);
    if (QTest::currentTestFailed()) return;
    review(walk);
    if (QTest::currentTestFailed()) return;
    transactions(walk);
    if (QTest::currentTestFailed()) return;
    importFiles(walk, fixture);
    if (QTest::currentTestFailed()) return;
    rules(walk);
    if (QTest::currentTestFailed()) return;
    settings(walk);
    if (QTest::currentTestFailed()) return;

    for (const QString& finding : std::as_const(walk.found)) qInfo("%s", qPrintable(finding));
    QVERIFY2(walk.found.isEmpty(), qPrintable(QStringLiteral("%1 findings, the first: %2")
                                                  .arg(walk.found.size())
                                                  .arg(walk.found.isEmpty() ? QString() : walk.found.front())));
}

// Reports, each tab shown by a click on the strip: another tab clicked with the focus in a field makes the content
// anew, and the focus goes to the strip or the page; on the Overview the payment services card is made anew for
// another choice of services with the focus on a control of it, which hands it to its counterpart in its place.
void FocusWalkTests::reports(Walk& walk) {
    LoadedWindow& w = walk.w;
    w.runtime->setSection(AppSection::reports);
    settle();
    auto* view = w.screen<ReportsView>();
    QVERIFY(view);
    QVERIFY(settle(*view));
    auto* strip = view->findChild<QTabBar*>("reportTabs");
    QVERIFY(strip);
    const auto clickTab = [&](int index) {
        clickOn(strip, strip->tabRect(index).center());
        QVERIFY(settle(*view));
        (void)QTest::qWaitFor([&] { return !view->isBuilding(); }, 10'000);
        settle();
    };
    for (int index = 0; index < strip->count(); ++index) {
        clickTab(index);
        if (QTest::currentTestFailed()) return;
        QPointer<QScrollArea> area = pageOf(view);
        QVERIFY(area);
        const QString where = "reports " + strip->tabText(index);
        const Room own = roomOf(area);
        const auto field = [view, area]() -> QWidget* {
            return view->tabContent() ? fieldIn(area, view->tabContent()) : nullptr;
        };
        if (!field()) {
            qInfo("%s: no control in the tab takes the focus; nothing to walk", qPrintable(where));
            continue;
        }
        qInfo("%s: the field is %s", qPrintable(where), qPrintable(nameOf(field())));
        std::vector<Move> moves = walk.routes(where, area, field);
        const int next = (index + 1) % strip->count();
        moves.push_back({"another tab clicked: the content made anew", [&, area, next, index](QStringList& findings) {
                             QWidget* from = field();
                             if (!walk.focusOn(area, from)) return false;
                             // The strip is where the user clicks: it stays where it is drawn, and the focus goes to
                             // it or to the page.
                             reveal(strip);
                             Step step(walk.window(), area, [strip] { return static_cast<QWidget*>(strip); }, false);
                             step.choose(strip);
                             clickOn(strip, strip->tabRect(next).center());
                             (void)settle(*view);
                             settle();
                             findings << step.judge([]() -> QWidget* { return nullptr; });
                             // Back on the tab walked.
                             clickOn(strip, strip->tabRect(index).center());
                             (void)settle(*view);
                             settle();
                             return true;
                         }});
        if (kAllReportTabs[static_cast<std::size_t>(index)] == ReportTab::overview) {
            moves.push_back({"the payment services card made anew", [&, area](QStringList& findings) {
                                 if (!view->tabContent()) return false;
                                 auto* card = view->tabContent()->findChild<PaymentServicesCard*>();
                                 if (!card || !card->isVisible()) return false;
                                 QWidget* control = nullptr;
                                 for (QWidget* widget : card->findChildren<QWidget*>())
                                     if (!control && widget->isVisible() && widget->isEnabled() &&
                                         (widget->focusPolicy() & Qt::TabFocus) && isControl(widget))
                                         control = widget;
                                 if (!control) return false;
                                 if (!wholeInView(area, control)) {
                                     area->ensureWidgetVisible(control, 0, 120);
                                     settle();
                                 }
                                 control->setFocus(Qt::MouseFocusReason);
                                 settle();
                                 const Likeness like(control);
                                 QPointer<QWidget> old = control;
                                 const auto counterpart = [view, like, old]() -> QWidget* {
                                     if (old && old->isVisible()) return old.data();
                                     if (!view->tabContent()) return nullptr;
                                     for (auto* each : view->tabContent()->findChildren<PaymentServicesCard*>())
                                         if (each->isVisible())
                                             if (QWidget* found = likeIn(each, like)) return found;
                                     return nullptr;
                                 };
                                 qInfo("reports Overview: the card's %s has the focus", qPrintable(nameOf(control)));
                                 Step step(walk.window(), area, counterpart, false);
                                 std::vector<PaymentService> services = w.runtime->ledger().settings->paymentServices;
                                 const bool hadVenmo = std::ranges::find(services, PaymentService::venmo) != services.end();
                                 const auto toggled = [hadVenmo](LedgerSettings& settings) {
                                     auto& list = settings.paymentServices;
                                     if (hadVenmo) std::erase(list, PaymentService::venmo);
                                     else list.push_back(PaymentService::venmo);
                                 };
                                 if (!write(*w.runtime, "the services shown",
                                            [toggled](Ledger& ledger) { return ledger.updateSettings(toggled); }))
                                     findings << "the services shown were not saved";
                                 (void)settle(*view);
                                 (void)QTest::qWaitFor([&] { return !view->isBuilding(); }, 10'000);
                                 settle();
                                 qInfo("reports Overview: the payment services card %s",
                                       old ? "was kept" : "was made anew");
                                 findings << step.judge([counterpart]() -> QWidget* {
                                     QWidget* found = counterpart();
                                     return found ? found : QApplication::focusWidget();
                                 });
                                 if (!counterpart()) findings << "no counterpart of the control in the card made anew";
                                 return true;
                             }});
        }
        walk.run(where, std::move(moves));
        if (area) walk.hiddenAndShown(where, area, view, own);
    }
}

// Review: a model's suggestion lands on the card typed into (its banner comes above the field), a new suggestion
// lands with the focus on its Approve (the banner made anew, Approve handed the focus in its place), and a card above
// goes (its transactions deleted).
void FocusWalkTests::review(Walk& walk) {
    LoadedWindow& w = walk.w;
    w.runtime->setSection(AppSection::review);
    settle();
    auto* view = w.screen<ReviewView>();
    QVERIFY(view);
    QVERIFY(waitUntilUpToDate(*view));
    settle();
    QPointer<QScrollArea> area = pageOf(view);
    QVERIFY(area);
    const QList<ReviewGroupCard*> cards = view->cards();
    if (cards.size() < 3) {
        walk.found << QStringLiteral("review: %1 cards, too few to walk").arg(cards.size());
        return;
    }
    // The third card: two above it to go.
    const std::string groupID = cards[2]->group().id;
    const auto card = [view, groupID]() -> ReviewGroupCard* {
        for (ReviewGroupCard* each : view->cards())
            if (each->group().id == groupID) return each;
        return nullptr;
    };
    const auto field = [card]() -> QWidget* { return card() ? card()->nameField() : nullptr; };
    const QString where = "review";
    const Room own = roomOf(area);
    std::vector<Move> moves = walk.routes(where, area, field);
    int landed = 0;
    const auto land = [&w, card, &landed]() {
        const ReviewGroup group = card()->group();
        Suggestion suggestion;
        suggestion.merchantName = landed++ % 2 == 0 ? "Corner Market" : "Hillside Grocer and Deli";
        for (const LedgerCategory& category : w.runtime->ledger().categories)
            if (category.group == CategoryGroup::expense && !suggestion.categoryID) suggestion.categoryID = category.id;
        suggestion.kind = TransactionKind::expense;
        suggestion.source = MatchMethod::ai;
        suggestion.reason = landed % 2 == 0 ? "Seen at the same shop before." : "The bank text names a grocer.";
        return write(*w.runtime, "the suggestion", [suggestion, ids = group.transactionIDs](Ledger& ledger) {
            return ledger.setSuggestion(suggestion, "model", ids);
        });
    };
    moves.push_back({"a suggestion lands on the card typed into", [&, area](QStringList& findings) {
                         if (!card() || !walk.focusOn(area, field())) return false;
                         QPointer<QWidget> name = field();
                         Step step(walk.window(), area, [name] { return name.data(); }, false);
                         if (!land()) findings << "the suggestion was not saved";
                         (void)waitUntilUpToDate(*view);
                         settle();
                         findings << step.judge([name] { return name.data(); });
                         return true;
                     }});
    moves.push_back({"a new suggestion lands with the focus on Approve", [&, area](QStringList& findings) {
                         if (!card()) return false;
                         if (!card()->approveButton()) {
                             if (!land()) findings << "the suggestion was not saved";
                             (void)waitUntilUpToDate(*view);
                             settle();
                         }
                         if (!card() || !card()->approveButton() || !walk.focusOn(area, card()->approveButton())) {
                             findings << "the card shows no Approve for a suggestion";
                             return true;
                         }
                         QPointer<QWidget> old = card()->approveButton();
                         const auto approve = [old, card]() -> QWidget* {
                             if (old && old->isVisible()) return old.data();
                             return card() ? card()->approveButton() : nullptr;
                         };
                         Step step(walk.window(), area, approve, false);
                         if (!land()) findings << "the suggestion was not saved";
                         (void)waitUntilUpToDate(*view);
                         settle();
                         findings << step.judge([card]() -> QWidget* { return card() ? card()->approveButton() : nullptr; });
                         return true;
                     }});
    moves.push_back({"a card above goes", [&, area](QStringList& findings) {
                         if (!card() || !walk.focusOn(area, field())) return false;
                         ReviewGroupCard* above = nullptr;
                         for (ReviewGroupCard* each : view->cards())
                             if (each != card() && yOf(each) < yOf(card())) above = each;
                         if (!above) return false;
                         QPointer<QWidget> name = field();
                         Step step(walk.window(), area, [name] { return name.data(); }, false);
                         const std::vector<UUID> ids = above->group().transactionIDs;
                         const Date now = w.runtime->now();
                         if (!write(*w.runtime, "the deletion",
                                    [ids, now](Ledger& ledger) { return ledger.setVoided(true, ids, "Delete", now); }))
                             findings << "the deletion was not saved";
                         (void)waitUntilUpToDate(*view);
                         settle();
                         findings << step.judge([name] { return name.data(); });
                         return true;
                     }});
    walk.run(where, std::move(moves));
    // Last, the card with the focus in its name goes (its transactions deleted by a write): the focus goes to the
    // page, never to another card's control, and nothing above it moves.
    if (card() && walk.focusOn(area, field())) {
        const std::vector<UUID> ids = card()->group().transactionIDs;
        StillAbove still(walk.window(), area, card());
        Step step(walk.window(), area, [] { return static_cast<QWidget*>(nullptr); }, true);
        const Date now = w.runtime->now();
        if (!write(*w.runtime, "the deletion",
                   [ids, now](Ledger& ledger) { return ledger.setVoided(true, ids, "Delete", now); }))
            walk.found << where + ": the deletion of the card with the focus was not saved";
        (void)waitUntilUpToDate(*view);
        settle();
        qInfo("review: the card with the focus %s", card() ? "stayed" : "went");
        walk.note(where, "the card with the focus goes", step.judge([]() -> QWidget* { return nullptr; }));
        walk.note(where, "the card with the focus goes", still.judge());
    }
    if (area) walk.hiddenAndShown(where, area, view, own);
}

// The detail pane of a transaction: another transaction deleted (the table changes beside the pane), then the very
// transaction shown deleted, with the focus in its note: the focus goes to the page, which does not scroll.
void FocusWalkTests::transactions(Walk& walk) {
    LoadedWindow& w = walk.w;
    w.runtime->setSection(AppSection::transactions);
    settle();
    auto* view = w.screen<TransactionsView>();
    QVERIFY(view);
    std::vector<UUID> active;
    for (const LedgerTransaction& t : w.runtime->ledger().transactions)
        if (t.isActive() && active.size() < 4) active.push_back(t.id);
    QVERIFY(active.size() >= 3);
    view->openDetails({active[1]});
    QVERIFY(QTest::qWaitFor([&] { return view->inspectorVisible(); }, 5000));
    settle();
    TransactionSidePanel* pane = view->inspector();
    const QString where = view->docked() ? "detail pane, docked" : "detail pane, floating";
    const auto detail = [pane]() { return pane->findChild<SingleTransactionDetail*>(); };
    const auto field = [detail]() -> QWidget* { return detail() ? detail()->noteField() : nullptr; };
    QPointer<QScrollArea> area = pane;
    const Room own = roomOf(area);
    const auto remove = [&w](const UUID& id) {
        const Date now = w.runtime->now();
        return write(*w.runtime, "the deletion",
                     [id, now](Ledger& ledger) { return ledger.setVoided(true, {id}, "Delete", now); });
    };
    std::vector<Move> moves = walk.routes(where, area, field);
    moves.push_back({"another transaction deleted", [&, area](QStringList& findings) {
                         if (!walk.focusOn(area, field())) return false;
                         QPointer<QWidget> note = field();
                         Step step(pane->window(), area, [note] { return note.data(); }, false);
                         if (!remove(active[2])) findings << "the deletion was not saved";
                         findings << step.judge([note] { return note.data(); });
                         return true;
                     }});
    walk.run(where, std::move(moves));
    // Last, the transaction shown goes with the focus in its note: the note keeps it while it stays (in its place),
    // else the page around it takes it, and the page does not scroll.
    if (walk.focusOn(area, field())) {
        QPointer<QWidget> note = field();
        Step step(pane->window(), area, [note, field]() -> QWidget* { return note ? note.data() : field(); }, false);
        if (!remove(active[1])) walk.found << where + ": the deletion of the transaction shown was not saved";
        settle();
        // The pane may show the next transaction in its place: its note is the counterpart.
        walk.note(where, "the transaction shown deleted", step.judge([field]() -> QWidget* {
                      QWidget* now = field();
                      return now && now->isVisible() ? now : nullptr;
                  }));
        if (const auto to = step.scrolled(); to && !(field() && field()->isVisible()))
            walk.note(where, "the transaction shown deleted",
                      {QStringLiteral("the page scrolled from %1 to %2").arg(step.scrollBefore()).arg(*to)});
    }
    if (area && pane->isVisible()) walk.hiddenAndShown(where, area, pane, own);
}

// Import with two files going to existing accounts, each with its plan: the lower card's plan is made anew (another
// account chosen for it) with the focus on a control of the plan, the card above goes, and the focused card goes.
void FocusWalkTests::importFiles(Walk& walk, AppFixture& fixture) {
    using namespace everyScreenFiles;
    LoadedWindow& w = walk.w;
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
    std::vector<UUID> accounts;
    for (const Account& account : w.runtime->ledger().accounts)
        if (account.type != AccountType::cash && !account.isArchived) accounts.push_back(account.id);
    QVERIFY(accounts.size() >= 2);
    for (const ImportFile& file : model.files()) model.setChoice(ImportFile::AccountChoice::existing(accounts[0]), file.id);
    QVERIFY(waitIdle(model));
    settle();
    QCOMPARE(model.files().size(), std::size_t(2));
    const UUID lower = model.files().back().id;
    const UUID upper = model.files().front().id;
    const auto card = [view, lower]() -> ImportFileCard* {
        for (ImportFileCard* each : view->cards())
            if (each->fileID() == lower) return each;
        return nullptr;
    };
    QPointer<QScrollArea> area = view;
    const QString where = "import";
    const auto field = [card, area]() -> QWidget* { return card() ? fieldIn(area, card()) : nullptr; };
    QVERIFY(field());
    qInfo("import: the field is %s", qPrintable(nameOf(field())));
    const Room own = roomOf(area);
    std::vector<Move> moves = walk.routes(where, area, field);
    moves.push_back({"the card's plan made anew", [&, area](QStringList& findings) {
                         if (!card() || !card()->planSummary()) return false;
                         QWidget* control = nullptr;
                         for (auto* group : card()->planSummary()->findChildren<ImportStyle::Disclosure*>())
                             if (!control && group->isVisible()) control = group->toggle();
                         if (!control || !walk.focusOn(area, control)) return false;
                         const Likeness like(control);
                         QPointer<QWidget> old = control;
                         const auto counterpart = [old, card, like]() -> QWidget* {
                             if (old && old->isVisible()) return old.data();
                             return card() ? likeIn(card()->planSummary(), like) : nullptr;
                         };
                         Step step(walk.window(), area, counterpart, false);
                         const bool first = model.file(lower)->choice.accountID == accounts[0];
                         model.setChoice(ImportFile::AccountChoice::existing(first ? accounts[1] : accounts[0]), lower);
                         (void)waitIdle(model);
                         settle();
                         findings << step.judge(counterpart);
                         return true;
                     }});
    walk.run(where, std::move(moves));
    // The card above goes, then the card with the focus.
    if (walk.focusOn(area, field())) {
        QPointer<QWidget> held = field();
        Step step(walk.window(), area, [held] { return held.data(); }, false);
        model.remove(upper);
        (void)waitIdle(model);
        settle();
        walk.note(where, "the card above goes", step.judge([held] { return held.data(); }));
    }
    if (walk.focusOn(area, field())) {
        StillAbove still(walk.window(), area, card());
        Step step(walk.window(), area, [] { return static_cast<QWidget*>(nullptr); }, true);
        model.remove(lower);
        (void)waitIdle(model);
        settle();
        walk.note(where, "the card with the focus goes", step.judge([]() -> QWidget* { return nullptr; }));
        walk.note(where, "the card with the focus goes", still.judge());
    }
    if (area) walk.hiddenAndShown(where, area, view, own);
    model.clear();
    settle();
}

// Rules: a rule above the field deleted.
void FocusWalkTests::rules(Walk& walk) {
    LoadedWindow& w = walk.w;
    // Two rules of the household's own, so there is a row to delete.
    for (const char* pattern : {"CORNER CAFE", "HARBOR HARDWARE", "HILLTOP MARKET"}) {
        Rule rule;
        rule.id = UUID::random();
        rule.name = pattern;
        rule.pattern = pattern;
        QVERIFY(write(*w.runtime, "the rule", [rule](Ledger& ledger) { return ledger.addRule(rule, true, false); }));
    }
    w.runtime->setSection(AppSection::rules);
    settle();
    auto* view = w.screen<RulesView>();
    QVERIFY(view);
    QTRY_VERIFY(!view->ruleRows().isEmpty());
    settle();
    QPointer<QScrollArea> area = pageOf(view);
    QVERIFY(area);
    const QString where = "rules";
    const auto field = [area]() -> QWidget* { return area ? fieldIn(area, area->widget()) : nullptr; };
    QVERIFY(field());
    qInfo("rules: the field is %s", qPrintable(nameOf(field())));
    const Room own = roomOf(area);
    std::vector<Move> moves = walk.routes(where, area, field);
    moves.push_back({"a rule above deleted", [&, area](QStringList& findings) {
                         QWidget* from = field();
                         if (!walk.focusOn(area, from)) return false;
                         std::optional<UUID> above;
                         for (RuleRow* row : view->ruleRows())
                             if (!above && row->isVisible() && yOf(row) < yOf(from)) above = row->rule().id;
                         if (!above) return false;
                         QPointer<QWidget> held = from;
                         Step step(walk.window(), area, [held] { return held.data(); }, false);
                         if (!write(*w.runtime, "the deletion",
                                    [id = *above](Ledger& ledger) { return ledger.deleteRule(id, false); }))
                             findings << "the deletion was not saved";
                         findings << step.judge([held] { return held.data(); });
                         return true;
                     }});
    moves.push_back({"the rule with the focus deleted", [&, area](QStringList& findings) {
                         // A control of the lowest rule's row in view takes the focus, and its rule goes.
                         QWidget* control = nullptr;
                         std::optional<UUID> gone;
                         for (RuleRow* row : view->ruleRows()) {
                             if (!row->isVisible()) continue;
                             for (QWidget* widget : row->findChildren<QWidget*>()) {
                                 if (usable(widget) && isControl(widget) && outerArea(widget) == area) {
                                     control = widget;
                                     gone = row->rule().id;
                                     break;
                                 }
                             }
                         }
                         if (!control || !walk.focusOn(area, control)) return false;
                         // A row kept for the next rule keeps its control, with the focus; a row gone hands it to the
                         // page, which does not scroll.
                         QPointer<QWidget> kept = control;
                         const auto still = [kept]() -> QWidget* { return kept && kept->isVisible() ? kept.data() : nullptr; };
                         QWidget* row = control;
                         while (row && !qobject_cast<RuleRow*>(row)) row = row->parentWidget();
                         StillAbove above(area->window(), area, row);
                         Step step(area->window(), area, still, true);
                         if (!write(*w.runtime, "the deletion",
                                    [id = *gone](Ledger& ledger) { return ledger.deleteRule(id, false); }))
                             findings << "the deletion was not saved";
                         qInfo("rules: the row with the focus %s", still() ? "was kept for another rule" : "went");
                         findings << step.judge(still);
                         findings << above.judge();
                         return true;
                     }});
    walk.run(where, std::move(moves));
    if (area) walk.hiddenAndShown(where, area, view, own);
}

// Settings, each section shown by a click on its tab: another tab clicked with the focus in a field, and a row of
// the household deleted (a member, a category) while the focus is in the section.
void FocusWalkTests::settings(Walk& walk) {
    LoadedWindow& w = walk.w;
    w.runtime->setSection(AppSection::settings);
    settle();
    QWidget* screen = w.window.currentScreen();
    const QStringList tabs = settingsTabs(w);
    QVERIFY(!tabs.isEmpty());
    // An account with no transactions, which can be deleted while a control of its row holds the focus.
    QVERIFY(!w.runtime->ledger().accounts.empty());
    Account spare = w.runtime->ledger().accounts.front();
    spare.id = UUID::random();
    spare.name = "Spare Savings";
    QVERIFY(write(*w.runtime, "the account", [spare](Ledger& ledger) { return ledger.upsertAccount(spare); }));
    const QString spareKey = QString::fromStdString(spare.id.text());
    const auto tabButton = [&w](const QString& name) -> QAbstractButton* {
        for (QAbstractButton* tab : w.window.currentScreen()->findChildren<QAbstractButton*>())
            if (tab->property("tabTitle").toString() == name) return tab;
        return nullptr;
    };
    for (qsizetype index = 0; index < tabs.size(); ++index) {
        const QString name = tabs[index];
        const QString next = tabs[(index + 1) % tabs.size()];
        clickOn(tabButton(name));
        settle();
        QPointer<QScrollArea> area = pageOf(screen);
        QVERIFY(area);
        const QString where = "settings " + name;
        const auto content = [screen]() { return screen->findChild<QWidget*>("settingsContent"); };
        const auto field = [area, content]() -> QWidget* {
            return area && content() ? fieldIn(area, content()) : nullptr;
        };
        if (!field()) {
            qInfo("%s: no control in the section takes the focus; nothing to walk", qPrintable(where));
            continue;
        }
        qInfo("%s: the field is %s", qPrintable(where), qPrintable(nameOf(field())));
        const Room own = roomOf(area);
        std::vector<Move> moves =
            walk.routes(where, area, field, [&, next]() -> QAbstractButton* { return tabButton(next); });
        moves.back().name = "another tab clicked: the section made anew";
        moves.back().route = false;
        // Back on the section walked after the other tab.
        moves.back().run = [&, area, inner = moves.back().run, name](QStringList& findings) {
            const bool ran = inner(findings);
            clickOn(tabButton(name));
            settle();
            return ran;
        };
        const Ledger& ledger = w.runtime->ledger();
        if (name == QLatin1String("Categories") && ledger.categories.size() > 2) {
            moves.push_back({"a category deleted", [&, area](QStringList& findings) {
                                 QWidget* from = field();
                                 if (!walk.focusOn(area, from)) return false;
                                 const Ledger& now = w.runtime->ledger();
                                 std::optional<UUID> gone;
                                 std::optional<UUID> into;
                                 for (const LedgerCategory& category : now.categories) {
                                     if (category.group != CategoryGroup::expense) continue;
                                     if (!into) into = category.id;
                                     else if (!gone) gone = category.id;
                                 }
                                 if (!gone) return false;
                                 QPointer<QWidget> held = from;
                                 Step step(walk.window(), area, [held] { return held.data(); }, false);
                                 if (!write(*w.runtime, "the deletion", [gone = *gone, into](Ledger& l) {
                                         return l.deleteCategory(gone, into);
                                     }))
                                     findings << "the deletion was not saved";
                                 findings << step.judge([held]() -> QWidget* { return held.data(); });
                                 return true;
                             }});
        }
        if (name.startsWith(QLatin1String("Household")) && ledger.people.size() > 1) {
            moves.push_back({"a member deleted", [&, area](QStringList& findings) {
                                 QWidget* from = field();
                                 if (!walk.focusOn(area, from)) return false;
                                 const UUID gone = w.runtime->ledger().people.values().back().id;
                                 QPointer<QWidget> held = from;
                                 // The field may be the member's own: then the focus goes to the page.
                                 Step step(walk.window(), area, [held] { return held.data(); }, false);
                                 if (!write(*w.runtime, "the deletion",
                                            [gone](Ledger& l) { return l.deletePerson(gone); }))
                                     findings << "the deletion was not saved";
                                 findings << step.judge([held]() -> QWidget* { return held.data(); });
                                 return true;
                             }});
        }
        walk.run(where, std::move(moves));
        // Last, the spare account's row goes with the focus on a control of it (the account deleted by a write): the
        // focus goes to the page, never to another account's control, and nothing above the row moves.
        QWidget* control = nullptr;
        if (area && content()) {
            for (QWidget* widget : content()->findChildren<QWidget*>())
                if (!control && usable(widget) && isControl(widget) && keyOf(widget) == spareKey) control = widget;
        }
        if (control && walk.focusOn(area, control)) {
            QWidget* row = control;
            while (row->parentWidget() && FocusHandover::recordOf(row) != spareKey) row = row->parentWidget();
            qInfo("%s: the spare account's %s has the focus", qPrintable(where), qPrintable(nameOf(control)));
            StillAbove still(walk.window(), area, row);
            Step step(walk.window(), area, [] { return static_cast<QWidget*>(nullptr); }, true);
            if (!write(*w.runtime, "the deletion", [id = spare.id](Ledger& l) {
                    return l.deleteAccount(id).value_or(LedgerDelta{});
                }))
                walk.found << where + ": the deletion of the account was not saved";
            settle();
            walk.note(where, "the account with the focus deleted", step.judge([]() -> QWidget* { return nullptr; }));
            walk.note(where, "the account with the focus deleted", still.judge());
        }
        if (area) walk.hiddenAndShown(where, area, screen, own);
    }
}

// The sheets the pages open, each at the size it opens at and at its smallest, each a round of its own.
void FocusWalkTests::theFocusStaysInEverySheet_data() {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("smallest");
    const QList<bool> sizes{false, true};
    for (const bool smallest : std::as_const(sizes)) {
        for (const char* sheet : {"split", "manual transaction", "cash transaction", "rule", "merchant",
                                  "column mapping", "PDF style", "drill-down"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(sheet, smallest ? "smallest" : "as opened")))
                << QString::fromLatin1(sheet) << smallest;
        }
    }
}

// Each sheet made over the window: its parts made anew, and parts removed, while a control in them holds the focus.
// The focus never goes to the main window or out of the sheet, never to a control of another record, and what the
// user works with stays where it is drawn.
void FocusWalkTests::theFocusStaysInEverySheet() {
    QFETCH(QString, sheet);
    QFETCH(bool, smallest);
    AppFixture fixture;
    Ledger ledger = everyScreenLedger(fixture);
    // A merchant with bank texts to forget.
    QVERIFY(!ledger.merchants.empty());
    ledger.merchants.update(ledger.merchants.begin()->id, [](Merchant& merchant) {
        merchant.keys = {"CORNER CAFE 0142", "CORNER CAFE ONLINE", "CORNER CAFE KIOSK", "CORNERCAFE*APP"};
    });
    LoadedWindow w(fixture.runtimeWith(std::move(ledger)), QSize(1240, 820));
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    Walk walk{w, std::mt19937(11), {}};
    QDialog* dialog = nullptr;
    if (sheet == QLatin1String("split")) {
        auto* made = new TransactionSplitSheet(*w.runtime, plainPurchases(w.runtime->ledger(), 1).front(), &w.window);
        for (int i = 0; i < 4; ++i) made->addPart();
        dialog = made;
    } else if (sheet == QLatin1String("manual transaction") || sheet == QLatin1String("cash transaction")) {
        dialog = new ManualTransactionSheet(*w.runtime, sheet.startsWith(QLatin1String("cash")), &w.window);
    } else if (sheet == QLatin1String("rule")) {
        dialog = new RuleEditorSheet(*w.runtime, RuleDraft{UUID::random(), Rule{}, true}, &w.window);
    } else if (sheet == QLatin1String("merchant")) {
        // The merchant with the most bank texts.
        const Merchant* most = nullptr;
        for (const Merchant& merchant : w.runtime->ledger().merchants)
            if (!most || merchant.keys.size() > most->keys.size()) most = &merchant;
        QVERIFY(most && most->keys.size() >= 2);
        dialog = new MerchantEditorSheet(*w.runtime, most->id, &w.window);
    } else if (sheet == QLatin1String("column mapping")) {
        ImportModel& model = ImportModel::of(*w.runtime);
        const QString path = fixture.folder() + "/checking.2024-05.csv";
        writeText(path, "Date,Description,Amount,Debit,Credit\n2024-05-01,Corner cafe,-4.50,4.50,\n"
                        "2024-05-02,Harbor hardware,-12.00,12.00,\n");
        model.add({path});
        QVERIFY(waitIdle(model));
        dialog = new ColumnMappingSheet(*w.runtime, model, model.files().back().id, &w.window);
    } else if (sheet == QLatin1String("PDF style")) {
        dialog = new PDFExportSheet(*w.runtime, [](PDFReportStyle) {}, &w.window);
    } else if (sheet == QLatin1String("drill-down")) {
        dialog = new DrillDownSheet(*w.runtime,
                                    DrillDown::make(QStringLiteral("Groceries"), plainPurchases(w.runtime->ledger(), 6)),
                                    "USD", &w.window);
    }
    QVERIFY(dialog);
    std::unique_ptr<QDialog> owned(dialog);
    dialog->show();
    QVERIFY(QTest::qWaitForWindowActive(dialog));
    if (smallest) {
        dialog->resize(dialog->minimumSize().expandedTo(QSize(1, 1)));
        QVERIFY(QTest::qWaitForWindowActive(dialog));
    }
    settle();
    SheetWalk each{walk, dialog,
                   QStringLiteral("%1 %2x%3").arg(sheet).arg(dialog->width()).arg(dialog->height())};
    walkSheet(each, sheet, fixture);
    if (QTest::currentTestFailed()) return;
    for (const QString& finding : std::as_const(walk.found)) qInfo("%s", qPrintable(finding));
    QVERIFY2(walk.found.isEmpty(), qPrintable(QStringLiteral("%1 findings, the first: %2")
                                                  .arg(walk.found.size())
                                                  .arg(walk.found.isEmpty() ? QString() : walk.found.front())));
}

void FocusWalkTests::walkSheet(SheetWalk& walk, const QString& name, AppFixture&) {
    QDialog* dialog = walk.sheet;
    if (auto* split = qobject_cast<TransactionSplitSheet*>(dialog)) {
        QVERIFY(partRows(split).size() >= 4);
        walk.remake("Add Part pressed", split->addPartButton(), [split] { split->addPartButton()->click(); });
        walk.remake("a part added below the part with the focus", fieldOfPart(partRows(split).value(1)),
                    [split] { split->addPart(); });
        walk.remake("the part above removed", fieldOfPart(partRows(split).value(2)), [split] { split->removePart(1); });
        walk.remake("the part below removed", fieldOfPart(partRows(split).value(1)), [split] { split->removePart(2); });
        {
            QWidget* row = partRows(split).value(1);
            walk.remake("the part with the focus removed", fieldOfPart(row), [split] { split->removePart(1); }, row);
        }
        {
            QWidget* row = partRows(split).value(0);
            QWidget* remove = row ? row->findChild<QWidget*>("removePart") : nullptr;
            walk.remake("\u2296 pressed on the part with the focus", remove,
                        [remove] { static_cast<QAbstractButton*>(remove)->click(); }, row);
        }
        return;
    }
    if (auto* entry = qobject_cast<ManualTransactionSheet*>(dialog)) {
        // Every kind after every other, with the focus first in the date (which stays), then in the lowest field
        // (which may go with the kind).
        const std::vector<ManualEntryKind> kinds{ManualEntryKind::spending,   ManualEntryKind::income,
                                                 ManualEntryKind::gift,       ManualEntryKind::refund,
                                                 ManualEntryKind::withdrawal, ManualEntryKind::deposit};
        for (const ManualEntryKind from : kinds) {
            for (const ManualEntryKind to : kinds) {
                if (from == to) continue;
                entry->setEntryKind(from);
                settle();
                const QString what = QStringLiteral("the kind changed from %1 to %2")
                                         .arg(static_cast<int>(from))
                                         .arg(static_cast<int>(to));
                walk.remake(what + ", the focus in the date", entry->dateField(), [entry, to] { entry->setEntryKind(to); });
                entry->setEntryKind(from);
                settle();
                walk.remake(what + ", the focus in the lowest field", walk.lowestField(),
                            [entry, to] { entry->setEntryKind(to); });
            }
        }
        return;
    }
    if (auto* rule = qobject_cast<RuleEditorSheet*>(dialog)) {
        const auto preview = [rule](const QString& pattern) {
            rule->patternField()->setText(pattern);
            (void)QTest::qWaitFor([rule] { return !rule->previewPending(); }, 5000);
            settle();
        };
        preview(QStringLiteral("MARKET"));
        walk.remake("the preview made anew with the focus in the pattern", rule->patternField(), [rule] {
            QTest::keyClicks(rule->patternField(), QStringLiteral(" A"));
            (void)QTest::qWaitFor([rule] { return !rule->previewPending(); }, 5000);
        });
        preview(QStringLiteral("CAFE"));
        walk.remake("the preview made anew with the focus in the name", rule->nameField(),
                    [&preview] { preview(QStringLiteral("HARDWARE")); });
        QWidget* inPreview = nullptr;
        for (QWidget* widget : rule->previewBox()->findChildren<QWidget*>())
            if (!inPreview && usable(widget) && isControl(widget)) inPreview = widget;
        walk.remake("the preview made anew with the focus in it", inPreview, [&preview] { preview(QStringLiteral("MARKET")); },
                    rule->previewBox());
        for (int index = 0; index < rule->outcomeMenu()->count(); ++index) {
            const int next = (index + 1) % rule->outcomeMenu()->count();
            rule->outcomeMenu()->setCurrentIndex(index);
            settle();
            walk.remake(QStringLiteral("the outcome changed from %1 to %2, the focus in the lowest field").arg(index).arg(next),
                        walk.lowestField(), [rule, next] { rule->outcomeMenu()->setCurrentIndex(next); });
        }
        return;
    }
    if (auto* merchant = qobject_cast<MerchantEditorSheet*>(dialog)) {
        QTRY_VERIFY(merchant->isLoaded());
        settle();
        const auto rows = [merchant] {
            QList<QWidget*> shown;
            for (QWidget* row : merchant->findChildren<QWidget*>(QStringLiteral("bankText")))
                if (row->isVisible()) shown << row;
            std::ranges::sort(shown, {}, [](const QWidget* row) { return yOf(row); });
            return shown;
        };
        const auto forget = [merchant](QWidget* row) {
            if (row) merchant->forgetKey(row->property("bankText").toString().toStdString());
        };
        qInfo("%s: %d bank texts", qPrintable(walk.where), int(rows().size()));
        if (rows().size() >= 2) {
            QWidget* above = rows().front();
            walk.remake("a bank text above forgotten", rows().back()->findChild<QWidget*>("forget"),
                        [forget, above] { forget(above); });
        }
        if (!rows().isEmpty()) {
            QWidget* row = rows().front();
            walk.remake("the bank text with the focus forgotten", row->findChild<QWidget*>("forget"),
                        [forget, row] { forget(row); }, row);
        }
        return;
    }
    if (auto* mapping = qobject_cast<ColumnMappingSheet*>(dialog)) {
        const auto waitPreview = [mapping] {
            (void)QTest::qWaitFor([mapping] { return !mapping->previewPending(); }, 5000);
            settle();
        };
        waitPreview();
        mapping->twoColumnsSwitch()->setChecked(false);
        waitPreview();
        walk.remake("the preview made anew with the focus on a picker", mapping->amountPicker(), [&] {
            QComboBox* picker = mapping->descriptionPicker();
            picker->setCurrentIndex((picker->currentIndex() + 1) % picker->count());
            waitPreview();
        });
        walk.remake("two columns chosen with the focus on the amount's picker", mapping->amountPicker(), [&] {
            mapping->twoColumnsSwitch()->setChecked(true);
            waitPreview();
        });
        walk.remake("one column chosen with the focus on the debit's picker", mapping->debitPicker(), [&] {
            mapping->twoColumnsSwitch()->setChecked(false);
            waitPreview();
        });
        return;
    }
    if (auto* pdf = qobject_cast<PDFExportSheet*>(dialog)) {
        for (const PDFReportStyle style : kAllPDFReportStyles) {
            for (const PDFReportStyle other : kAllPDFReportStyles) {
                if (style == other) continue;
                walk.remake(QStringLiteral("style %1 chosen with the focus on style %2").arg(int(other)).arg(int(style)),
                            pdf->row(style), [pdf, other] { pdf->select(other); });
            }
        }
        return;
    }
    if (qobject_cast<DrillDownSheet*>(dialog)) {
        auto* list = dialog->findChild<QListWidget*>();
        QVERIFY(list);
        LoadedWindow& w = walk.walk.w;
        for (int round = 0; round < 2 && list->count() > 2; ++round) {
            list->setCurrentRow(round == 0 ? list->count() - 1 : 0);
            const QString id = list->item(1)->data(DrillDownSheet::kIDRole).toString();
            const std::optional<UUID> gone = UUID::parse(id.toStdString());
            if (!gone) break;
            walk.remake(round == 0 ? "a transaction above the row chosen deleted" : "the transaction below the row chosen deleted",
                        list, [&w, gone = *gone] {
                            const Date now = w.runtime->now();
                            (void)write(*w.runtime, "the deletion", [gone, now](Ledger& ledger) {
                                return ledger.setVoided(true, {gone}, "Delete", now);
                            });
                        });
        }
        return;
    }
    QFAIL(qPrintable("no walk for " + name));
}

// Each keyed part of a page goes while a control of it holds the focus, a round each: a report tab's row and a
// note "About these numbers", an import of the history (its "Undo Import" pressed from the keyboard, clicked, or the
// import undone by a write), a backup (one made with the focus on another's "Restore…", one removed), a member and a
// category of Settings. Where labels can read alike, another part of the same label stays beside the one that goes.
void FocusWalkTests::aKeyedPartGoesWithTheFocusOnIt_data() {
    QTest::addColumn<QString>("part");
    for (const char* part :
         {"reports Overview: a category's line", "reports Categories: a category",
          "reports Categories: a merchant of an opened category", "reports Merchants: a merchant",
          "reports Income: a source", "reports Recurring: a charge", "reports Budgets: a category's budget field",
          "reports notes: a note answered by a write", "reports notes: a note answered from the keyboard",
          "import history: Undo Import pressed from the keyboard", "import history: Undo Import clicked",
          "import history: an import undone by a write", "backups: a backup made",
          "backups: a backup removed", "settings Household: a member", "settings Categories: a category"})
        QTest::newRow(part) << QString::fromLatin1(part);
}

void FocusWalkTests::aKeyedPartGoesWithTheFocusOnIt() {
    QFETCH(QString, part);
    AppFixture fixture;
    Ledger ledger = everyScreenLedger(fixture);
    if (part.contains(QLatin1String("notes"))) {
        // Two accounts with nothing in the period, each with its note answered by "It's Fine".
        const Account* bank = nullptr;
        for (const Account& account : ledger.accounts)
            if (!bank && account.type != AccountType::cash && !account.isArchived) bank = &account;
        QVERIFY(bank);
        const LocalDate today = LocalDate::today("America/Los_Angeles", fixture.now());
        std::optional<UUID> spendingCategory;
        for (const LedgerCategory& category : ledger.categories)
            if (category.group == CategoryGroup::expense && !spendingCategory) spendingCategory = category.id;
        for (const char* name : {"Old Savings", "Old Checking"}) {
            Account account = *bank;
            account.id = UUID::random();
            account.name = name;
            account.last4.reset();
            account.rarelyUsed = false;
            try {
                (void)ledger.upsertAccount(account);
                (void)ledger.addManualTransaction(account.id, today.addingMonths(-30), -1250, "Corner Cafe",
                                                  TransactionKind::expense, spendingCategory, "", false, fixture.now());
            } catch (const std::exception& error) {
                QFAIL(error.what());
            }
        }
    }
    if (part.startsWith(QLatin1String("import"))) {
        // Three imports of one file at one time: their entries read alike.
        QVERIFY(!ledger.accounts.empty());
        for (char n = 0; n < 3; ++n) {
            ImportBatch batch;
            batch.id = UUID::random();
            batch.fileName = "statement.csv";
            batch.fileHash = std::string(63, 'a') + char('1' + n);
            batch.accountID = ledger.accounts.front().id;
            batch.profileID = "generic";
            batch.importedAt = fixture.now();
            ledger.batches.push_back(batch);
        }
    }
    if (part.contains(QLatin1String("merchant of"))) {
        // Of each merchant's spending in a category in a month, one transaction taken from the merchant and reading
        // as its name: the category lists two merchants of the same name, whatever the period shown.
        std::map<std::tuple<UUID, UUID, std::string>, std::vector<UUID>> groups;
        for (const LedgerTransaction& t : ledger.transactions) {
            if (!t.isActive() || !t.merchantID || !t.categoryID || t.amount >= 0) continue;
            const Merchant* merchant = ledger.merchant(t.merchantID);
            if (!merchant || MerchantText::titleCase(MerchantText::readKey(merchant->name)) != merchant->name) continue;
            groups[{*t.merchantID, *t.categoryID, t.date.monthKey()}].push_back(t.id);
        }
        for (const auto& [group, ids] : groups) {
            if (ids.size() < 2) continue;
            const std::string name = ledger.merchant(std::get<0>(group))->name;
            ledger.transactions.update(ids.front(), [name](LedgerTransaction& t) {
                t.merchantID.reset();
                t.rawDescription = name;
            });
        }
    }
    LoadedWindow w(fixture.runtimeWith(std::move(ledger)), QSize(1000, 680));
    w.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w.window));
    Walk walk{w, std::mt19937(11), {}};
    if (part.startsWith(QLatin1String("reports "))) reportPartGoes(walk, part.mid(8));
    else if (part.startsWith(QLatin1String("import history: "))) importEntryGoes(walk, part.mid(16));
    else if (part.startsWith(QLatin1String("backups: "))) backupGoes(walk, part.mid(9));
    else if (part.startsWith(QLatin1String("settings "))) settingsPartGoes(walk, part.mid(9));
    if (QTest::currentTestFailed()) return;
    for (const QString& finding : std::as_const(walk.found)) qInfo("%s", qPrintable(finding));
    QVERIFY2(walk.found.isEmpty(), qPrintable(QStringLiteral("%1 findings, the first: %2")
                                                  .arg(walk.found.size())
                                                  .arg(walk.found.isEmpty() ? QString() : walk.found.front())));
}

// A row of a report tab goes (the transactions of its line deleted by a write, or its category deleted), or a note
// goes (answered by a write, or by the user from the keyboard).
void FocusWalkTests::reportPartGoes(Walk& walk, const QString& part) {
    LoadedWindow& w = walk.w;
    w.runtime->setSection(AppSection::reports);
    settle();
    auto* view = w.screen<ReportsView>();
    QVERIFY(view);
    QVERIFY(settle(*view));
    const auto settled = [view] {
        (void)settle(*view);
        (void)QTest::qWaitFor([view] { return !view->isBuilding(); }, 10'000);
        settle();
    };
    const QString tab = part.section(QStringLiteral(": "), 0, 0);
    const QString what = part.section(QStringLiteral(": "), 1);
    const QString where = "reports " + tab;
    if (tab != QLatin1String("notes")) {
        auto* strip = view->findChild<QTabBar*>("reportTabs");
        QVERIFY(strip);
        int index = -1;
        for (int i = 0; i < strip->count(); ++i)
            if (strip->tabText(i) == tab) index = i;
        QVERIFY2(index >= 0, qPrintable(tab));
        clickOn(strip, strip->tabRect(index).center());
        settled();
    }
    QPointer<QScrollArea> area = pageOf(view);
    QVERIFY(area);
    const auto page = [view] { return view->page(); };
    const auto remove = [&w, settled](std::vector<UUID> ids, QStringList& findings) {
        ids = distinctInOrder(ids);
        const Date now = w.runtime->now();
        if (ids.empty() || !write(*w.runtime, "the deletion",
                                  [ids, now](Ledger& ledger) { return ledger.setVoided(true, ids, "Delete", now); }))
            findings << "the deletion was not saved";
        settled();
    };
    // The lowest control in view of the tab that acts on a record, of those `wanted`.
    const auto lowestKeyed = [view, area](const std::function<bool(QWidget*)>& wanted = {}) -> QWidget* {
        QWidget* found = nullptr;
        for (QWidget* widget : view->tabContent()->findChildren<QWidget*>()) {
            if (!usable(widget) || !isControl(widget) || !(widget->focusPolicy() & Qt::TabFocus) ||
                keyOf(widget).isEmpty() || !wholeInView(area, widget) || (wanted && !wanted(widget)))
                continue;
            if (!found || yOf(widget) > yOf(found)) found = widget;
        }
        return found;
    };
    const auto categoryIDs = [page](const QString& key) {
        std::vector<UUID> ids;
        const ReportComparison& comparison = page()->bundle->comparison;
        for (const Report* report : {&comparison.current, &comparison.previous})
            for (const CategoryLine& line : report->categories)
                if (QString::fromStdString(line.id) == key)
                    ids.insert(ids.end(), line.transactionIDs.begin(), line.transactionIDs.end());
        return ids;
    };
    if (what == QLatin1String("a category's line") || what == QLatin1String("a category")) {
        // The category's line goes: its transactions, in this period and the one before, deleted.
        // The second line from the top, one standing above it; the page scrolled to show it.
        QList<QWidget*> shown;
        for (QWidget* widget : view->tabContent()->findChildren<QWidget*>())
            if (usable(widget) && isControl(widget) && (widget->focusPolicy() & Qt::TabFocus) &&
                !categoryIDs(keyOf(widget)).empty() && keyOf(widget) != QLatin1String(CategoryLine::kUncategorizedID))
                shown << widget;
        std::ranges::sort(shown, {}, [](const QWidget* widget) { return yOf(widget); });
        QWidget* control = shown.value(1, shown.value(0));
        if (!control) {
            walk.found << where + ": no category's line with a control in view";
            return;
        }
        const QString key = keyOf(control);
        partGoes(walk, where, what, area, control, keyedPartOf(control),
                 [&](QStringList& findings) { remove(categoryIDs(key), findings); });
        return;
    }
    if (what == QLatin1String("a merchant of an opened category")) {
        // The category whose merchants read alike, opened; the upper of the two goes.
        auto* categories = dynamic_cast<CategoriesTabView*>(view->tabContent());
        QVERIFY(categories);
        for (const CategoryLine& line : page()->bundle->comparison.current.categories) {
            for (std::size_t a = 0; a < line.merchants.size(); ++a) {
                for (std::size_t b = a + 1; b < line.merchants.size(); ++b) {
                    if (line.merchants[a].name != line.merchants[b].name) continue;
                    CategoryComparisonRow* row = categories->row(line.id);
                    QVERIFY(row);
                    if (!row->isExpanded()) {
                        clickOn(row->toggle());
                        settled();
                    }
                    const QString name = QString::fromStdString(line.merchants[a].name);
                    QList<QWidget*> alike;
                    for (auto* merchant : row->findChildren<ClickableRow*>())
                        if (merchant != row->toggle() && merchant->isVisible() && merchant->accessibleName() == name)
                            alike << merchant;
                    std::ranges::sort(alike, {}, [](const QWidget* widget) { return yOf(widget); });
                    if (alike.size() != 2) {
                        walk.found << QStringLiteral("%1: %2 merchants named %3 shown").arg(where).arg(alike.size()).arg(name);
                        return;
                    }
                    qInfo("%s: the category %s lists two merchants named %s", qPrintable(where), line.name.c_str(),
                          qPrintable(name));
                    const std::vector<UUID> ids = line.merchants[a].transactionIDs;
                    partGoes(walk, where, what, area, alike.front(), alike.front(),
                             [&](QStringList& findings) { remove(ids, findings); }, row->toggle());
                    return;
                }
            }
        }
        walk.found << where + ": no category lists two merchants of the same name";
        return;
    }
    if (what == QLatin1String("a merchant") || what == QLatin1String("a source") || what == QLatin1String("a charge")) {
        const ReportBundle& bundle = *page()->bundle;
        std::map<QString, std::vector<UUID>> lines;
        if (tab == QLatin1String("Merchants"))
            for (const MerchantLine& line : bundle.comparison.current.topMerchants)
                lines[QString::fromStdString(line.id)] = line.transactionIDs;
        if (tab == QLatin1String("Income"))
            for (const MerchantLine& line : bundle.comparison.current.incomeSources)
                lines[QString::fromStdString(line.id)] = line.transactionIDs;
        if (tab == QLatin1String("Recurring")) {
            for (const RecurringCharge& charge : bundle.recurring) lines[QString::fromStdString(charge.id)] = charge.transactionIDs;
            for (const UnusualCharge& charge : bundle.unusual)
                lines[QString::fromStdString(charge.transactionID.text())] = {charge.transactionID};
        }
        // Not the lowest line of the tab, so that the page keeps its height to stay where it is.
        QWidget* lowest = lowestKeyed([&](QWidget* widget) { return lines.contains(keyOf(widget)); });
        QWidget* control = lowestKeyed([&](QWidget* widget) {
            return lines.contains(keyOf(widget)) && (!lowest || yOf(widget) < yOf(lowest));
        });
        if (!control) control = lowest;
        if (!control) {
            walk.found << where + ": no line with a control in view";
            return;
        }
        const std::vector<UUID> ids = lines[keyOf(control)];
        partGoes(walk, where, what, area, control, keyedPartOf(control),
                 [&](QStringList& findings) { remove(ids, findings); });
        return;
    }
    if (what == QLatin1String("a category's budget field")) {
        // A spending category without a budget, another category renamed to its name, and it deleted.
        auto* budgets = dynamic_cast<BudgetsTabView*>(view->tabContent());
        QVERIFY(budgets);
        const Ledger& ledger = w.runtime->ledger();
        std::vector<LedgerCategory> spending;
        for (const LedgerCategory& category : ledger.categories) {
            if (category.group != CategoryGroup::expense) continue;
            const bool budgeted = std::ranges::any_of(ledger.budgets, [&](const Budget& b) { return b.categoryID == category.id; });
            if (!budgeted) spending.push_back(category);
        }
        QVERIFY(spending.size() >= 3);
        const LedgerCategory gone = spending[1];
        LedgerCategory alike = spending[0];
        alike.name = gone.name;
        QVERIFY(write(*w.runtime, "the name", [alike](Ledger& l) { return l.upsertCategory(alike); }));
        settled();
        BudgetEditorRow* row = budgets->editor(gone.id);
        QVERIFY(row && budgets->editor(alike.id));
        partGoes(walk, where, what, area, row->field(), row, [&](QStringList& findings) {
            if (!write(*w.runtime, "the deletion", [id = gone.id](Ledger& l) { return l.deleteCategory(id, std::nullopt); }))
                findings << "the deletion was not saved";
            settled();
        });
        return;
    }
    // A note "About these numbers" whose answer reads like another's.
    DataNotesView* notes = view->notesView();
    QVERIFY(notes);
    if (!notes->isVisible()) {
        walk.found << where + ": no notes shown";
        return;
    }
    // The upper of two answers that read alike, once the notes are laid out (they come with the page's last part,
    // which a slow build lays out later).
    const auto upperOfAlike = [notes]() -> QAbstractButton* {
        QList<QAbstractButton*> answers;
        for (QAbstractButton* button : notes->findChildren<QAbstractButton*>())
            if (usable(button) && button->parentWidget()->objectName().startsWith(QLatin1String("note:"))) answers << button;
        std::ranges::sort(answers, {}, [](const QWidget* widget) { return yOf(widget); });
        for (QAbstractButton* a : answers)
            for (QAbstractButton* b : answers)
                if (a != b && a->text() == b->text() && yOf(a) < yOf(b)) return a;
        return nullptr;
    };
    QAbstractButton* chosen = nullptr;
    (void)QTest::qWaitFor([&] { return (chosen = upperOfAlike()) != nullptr; }, 10'000);
    settle();
    chosen = upperOfAlike();
    if (!chosen) {
        walk.found << where + ": no two notes answered alike";
        return;
    }
    const QString noteID = chosen->parentWidget()->objectName().mid(5).section('#', 0, 0);
    std::optional<DataNote::Acknowledgement> answer;
    for (const DataNote& note : notes->notes())
        if (QString::fromStdString(note.id) == noteID && note.acknowledgement && !answer) answer = note.acknowledgement;
    QVERIFY(answer);
    QWidget* row = chosen->parentWidget();
    partGoes(walk, where, what, area, chosen, row, [&](QStringList& findings) {
        if (what.contains(QLatin1String("keyboard"))) {
            QTest::keyClick(chosen, Qt::Key_Space);
            settle();
            // Its menu's first answer, from the keyboard.
            if (QWidget* menu = QApplication::activePopupWidget()) {
                QTest::keyClick(menu, Qt::Key_Down);
                QTest::keyClick(menu, Qt::Key_Return);
            }
        } else if (!write(*w.runtime, "the answer", [a = *answer](Ledger& l) { return l.acknowledge({a}); })) {
            findings << "the answer was not saved";
        }
        (void)waitForWorker(*w.runtime);
        settled();
        (void)QTest::qWaitFor([view] { return !view->isBuilding(); }, 10'000);
        settle();
    });
}

// Three imports of one file at one time, the middle one's "Undo Import" with the focus: it goes by the user's press
// from the keyboard or by a click (the confirmation answered), or by an undo written elsewhere.
void FocusWalkTests::importEntryGoes(Walk& walk, const QString& how) {
    LoadedWindow& w = walk.w;
    w.runtime->setSection(AppSection::importFiles);
    settle();
    auto* view = w.screen<ImportView>();
    QVERIFY(view);
    ImportModel& model = ImportModel::of(*w.runtime);
    QList<RecentImportEntry*> alike;
    for (auto* entry : view->history()->findChildren<RecentImportEntry*>())
        if (entry->isVisible() && entry->batch().fileName == "statement.csv") alike << entry;
    std::ranges::sort(alike, {}, [](const QWidget* widget) { return yOf(widget); });
    QCOMPARE(alike.size(), 3);
    QCOMPARE(alike[0]->detail(), alike[1]->detail());
    RecentImportEntry* entry = alike[1];
    const ImportBatch batch = entry->batch();
    QPointer<QScrollArea> area = view;
    partGoes(walk, "import history", how, area, entry->undoButton(), entry, [&](QStringList& findings) {
        if (how.contains(QLatin1String("write"))) {
            if (!write(*w.runtime, "the undo", [id = batch.id](Ledger& l) { return l.undoImport(id); }))
                findings << "the undo was not saved";
        } else {
            QPushButton* undo = entry->undoButton();
            if (how.contains(QLatin1String("keyboard"))) QTest::keyClick(undo, Qt::Key_Space);
            else clickOn(undo);
            if (!QTest::qWaitFor([view] { return view->undoDialog() && view->undoDialog()->isVisible(); }, 5000)) {
                findings << "no confirmation opened";
                return;
            }
            if (!view->batchToUndo() || view->batchToUndo()->id != batch.id) findings << "another import was asked for";
            view->confirmUndo();
            // The window active again as the confirmation closes, as the platform makes it.
            w.window.activateWindow();
            (void)QTest::qWaitForWindowActive(&w.window);
        }
        (void)QTest::qWaitFor([&] { return !model.isUndoing(batch.id) && !w.runtime->isSaving(); }, 20'000);
        (void)waitForWorker(*w.runtime);
        settle();
        const auto left = std::ranges::count_if(w.runtime->ledger().batches,
                                                [](const ImportBatch& b) { return b.fileName == "statement.csv"; });
        if (left != 2) findings << "the import was not undone";
    });
    // The Space on what has the focus asked to undo nothing.
    if (view->undoDialog() && view->undoDialog()->isVisible()) {
        walk.found << "import history: " + how + ": a Space asked to undo an import";
        view->cancelUndo();
    }
}

// Backups of one minute, their dates reading alike: a backup made with the focus on one's "Restore…" keeps it on
// that backup's "Restore…", found by its file, drawn where it was; a backup removed hands it to the list.
void FocusWalkTests::backupGoes(Walk& walk, const QString& how) {
    LoadedWindow& w = walk.w;
    // Backups of this very minute, a moment apart in the order made.
    QVERIFY(backUpWithinOneMinute(*w.runtime, 4));
    QTRY_VERIFY(!w.runtime->isBackingUp());
    w.runtime->setSection(AppSection::settings);
    settle();
    auto* view = w.window.findChild<SettingsView*>();
    QVERIFY(view);
    view->setSettingsTab("Data & Backups");
    settle();
    QPointer<QScrollArea> area = pageOf(view);
    QVERIFY(area);
    const auto rows = [view] {
        QList<QWidget*> shown;
        for (QWidget* row : view->content()->findChildren<QWidget*>("backupRow"))
            if (!row->isHidden()) shown << row;
        std::ranges::sort(shown, {}, [](const QWidget* widget) { return yOf(widget); });
        return shown;
    };
    QVERIFY(rows().size() >= 4);
    QCOMPARE(rows()[1]->accessibleName(), rows()[2]->accessibleName());
    const QString file = rows()[2]->property("backupPath").toString();
    const auto restore = [view, file]() -> QWidget* {
        return FocusHandover::findRecord(view->content(), file, QStringLiteral("restore"));
    };
    const QString where = "backups";
    if (how == QLatin1String("a backup made")) {
        // Made anew, the rows hand the focus to the same backup's "Restore…", drawn where it was.
        QWidget* control = restore();
        QVERIFY(control);
        QVERIFY(walk.focusOn(area, control));
        Step step(walk.window(), area, restore, false);
        w.runtime->backUpNow();
        QVERIFY(waitForWorker(*w.runtime));
        QTRY_VERIFY(!w.runtime->isBackingUp());
        settle();
        walk.note(where, how, step.judge(restore));
        qInfo("backups: a backup made, the focus on %s of %s", qPrintable(nameOf(QApplication::focusWidget())),
              qPrintable(keyOf(QApplication::focusWidget())));
        return;
    }
    // Its file removed, the list is read again at the next write.
    QWidget* control = restore();
    QVERIFY(control);
    partGoes(walk, where, how, area, control, control->parentWidget(), [&](QStringList& findings) {
        std::error_code error;
        std::filesystem::remove(std::filesystem::path(file.toStdString()), error);
        if (error) findings << "the backup's file was not removed";
        const auto toggled = [](LedgerSettings& settings) {
            auto& list = settings.paymentServices;
            if (std::erase(list, PaymentService::venmo) == 0) list.push_back(PaymentService::venmo);
        };
        if (!write(*w.runtime, "the services shown", [toggled](Ledger& l) { return l.updateSettings(toggled); }))
            findings << "the services shown were not saved";
        settle();
        if (restore()) findings << "the backup removed is still listed";
    });
}

// A member, and a category, deleted by a write while a control of theirs holds the focus, another of the same name
// left standing.
void FocusWalkTests::settingsPartGoes(Walk& walk, const QString& part) {
    LoadedWindow& w = walk.w;
    w.runtime->setSection(AppSection::settings);
    settle();
    auto* view = w.window.findChild<SettingsView*>();
    QVERIFY(view);
    const QString tab = part.section(QStringLiteral(": "), 0, 0);
    const QString what = part.section(QStringLiteral(": "), 1);
    QString key;
    std::function<LedgerDelta(Ledger&)> deletion;
    if (tab == QLatin1String("Household")) {
        QVERIFY(!w.runtime->ledger().people.empty());
        Person alike = w.runtime->ledger().people.front();
        Person gone = alike;
        gone.id = UUID::random();
        gone.bankNames.clear();
        QVERIFY(write(*w.runtime, "the member", [gone](Ledger& l) { return l.upsertPerson(gone); }));
        key = QString::fromStdString(gone.id.text());
        deletion = [id = gone.id](Ledger& l) { return l.deletePerson(id); };
    } else {
        const Ledger& ledger = w.runtime->ledger();
        std::vector<LedgerCategory> spending;
        for (const LedgerCategory& category : ledger.categories)
            if (category.group == CategoryGroup::expense) spending.push_back(category);
        QVERIFY(spending.size() >= 4);
        const LedgerCategory gone = spending[2];
        LedgerCategory alike = spending[1];
        alike.name = gone.name;
        QVERIFY(write(*w.runtime, "the name", [alike](Ledger& l) { return l.upsertCategory(alike); }));
        key = QString::fromStdString(gone.id.text());
        deletion = [id = gone.id](Ledger& l) { return l.deleteCategory(id, std::nullopt); };
    }
    view->setSettingsTab(tab == QLatin1String("Household") ? QStringLiteral("Household & Accounts") : tab);
    settle();
    QPointer<QScrollArea> area = pageOf(view);
    QVERIFY(area);
    QWidget* control = controlOf(view->content(), key);
    if (!control) {
        walk.found << "settings " + tab + ": no control of the record " + key;
        return;
    }
    partGoes(walk, "settings " + tab, what, area, control, keyedPartOf(control), [&](QStringList& findings) {
        if (!write(*w.runtime, "the deletion", deletion)) findings << "the deletion was not saved";
        settle();
    });
}

QTEST_MAIN(FocusWalkTests)
#include "FocusWalkTests.moc"
