#include "Controls/SheetKeys.h"

#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QPushButton>

namespace mossbridge {

namespace {

// One sheet's part of the rule: its default action, read when it first opens, before Qt would pick a default of its
// own (a dialog picks one after its widgets have seen the show), and the buttons kept from taking Return.
class ReturnRule : public QObject {
public:
    explicit ReturnRule(QDialog* sheet) : QObject(sheet), sheet_(sheet) {
        setObjectName(QStringLiteral("returnRule"));
        sheet->installEventFilter(this);
    }

    QPushButton* defaultAction() const { return defaultAction_; }

    // What Return that reached the sheet, or a button of it, does.
    void press() const {
        if (defaultAction_ && defaultAction_->isVisible() && defaultAction_->isEnabled()) defaultAction_->click();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == sheet_ && event->type() == QEvent::Show && !event->spontaneous()) {
            const QList<QPushButton*> buttons = sheet_->findChildren<QPushButton*>();
            if (!defaultAction_) {
                for (QPushButton* button : buttons) {
                    if (button->window() == sheet_ && button->isDefault()) defaultAction_ = button;
                }
            }
            // With no auto-default button left, the dialog picks no default of its own, and no button becomes the
            // default by taking the focus.
            for (QPushButton* button : buttons) {
                if (button->window() == sheet_) button->setAutoDefault(false);
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QDialog* sheet_;
    QPointer<QPushButton> defaultAction_;
};

ReturnRule* ruleOf(const QWidget* window) {
    return window ? window->findChild<ReturnRule*>(QStringLiteral("returnRule"), Qt::FindDirectChildrenOnly) : nullptr;
}

bool isReturn(const QKeyEvent& key) {
    if (key.key() != Qt::Key_Return && key.key() != Qt::Key_Enter) return false;
    return (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// Sees Return on its way to the widgets of sheets under the rule. A key goes first to the focused widget and then
// up through its parents until one takes it: a field that takes Return keeps it; one that leaves it lets it reach
// the sheet, where the rule answers before the dialog's own handling (which would press its default button). A push
// button would take Return for itself; the rule answers there instead.
class ReturnGuard : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        if (!isReturn(*key)) return false;
        auto* widget = static_cast<QWidget*>(watched);
        if (widget != widget->window() && !qobject_cast<QPushButton*>(widget)) return false;
        ReturnRule* rule = ruleOf(widget->window());
        if (!rule) return false;
        // Held down, Return presses once.
        if (!key->isAutoRepeat()) rule->press();
        return true;
    }
};

}  // namespace

void SheetKeys::followReturnRule(QDialog* sheet) {
    if (ruleOf(sheet)) return;
    new ReturnRule(sheet);
    static QPointer<ReturnGuard> guard;
    if (!guard) {
        QCoreApplication* application = QCoreApplication::instance();
        guard = new ReturnGuard(application);
        application->installEventFilter(guard);
    }
}

QPushButton* SheetKeys::defaultAction(const QDialog* sheet) {
    const ReturnRule* rule = ruleOf(sheet);
    return rule ? rule->defaultAction() : nullptr;
}

}  // namespace mossbridge
