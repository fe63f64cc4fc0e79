#include "Controls/ButtonKey.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QShortcut>

namespace mossbridge {

namespace {

const QString kName = QStringLiteral("buttonKey");

QShortcut* boundTo(const QAbstractButton* button) {
    return button ? button->findChild<QShortcut*>(kName, Qt::FindDirectChildrenOnly) : nullptr;
}

}  // namespace

QShortcut* ButtonKey::bind(QAbstractButton* button, const QKeySequence& key) {
    if (!button) return nullptr;
    delete boundTo(button);
    if (key.isEmpty()) return nullptr;
    // A child of the button: Qt offers it only while the button is shown and enabled in the active window, as a
    // click would reach it.
    auto* shortcut = new QShortcut(key, button);
    shortcut->setObjectName(kName);
    shortcut->setContext(Qt::WindowShortcut);
    shortcut->setAutoRepeat(false);
    QObject::connect(shortcut, &QShortcut::activated, button, [button] {
        if (button->isVisible() && button->isEnabled()) button->click();
    });
    // Two controls of the window on one key: neither is pressed, the focus goes to this one, as Qt does for a
    // button's own shortcut.
    QObject::connect(shortcut, &QShortcut::activatedAmbiguously, button, [button] {
        if (button->focusPolicy() != Qt::NoFocus) button->setFocus(Qt::ShortcutFocusReason);
    });
    return shortcut;
}

QKeySequence ButtonKey::of(const QAbstractButton* button) {
    const QShortcut* shortcut = boundTo(button);
    return shortcut ? shortcut->key() : QKeySequence();
}

}  // namespace mossbridge
