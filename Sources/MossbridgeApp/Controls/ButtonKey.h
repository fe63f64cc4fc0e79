#pragma once

// The key that presses a button, whatever the button reads.
//
// A push button's own shortcut (`QAbstractButton::setShortcut`) is not the button's to keep: every change of its
// title replaces it with the title's mnemonic, so a button that once read "Saving…" would no longer answer its key.
// A key bound here is a shortcut of its own beside the button, which no title touches: it presses the button whenever
// a click would (the button shown and enabled in the active window), and does nothing otherwise, exactly as a click.
// Every button with a key binds it here; `SavingButton::setKey` does.

class QAbstractButton;
class QKeySequence;
class QShortcut;

namespace mossbridge::ButtonKey {

// Binds `key` to `button` (replacing a key bound before); an empty key unbinds it. Returns the shortcut, owned by the
// button (null when unbound).
QShortcut* bind(QAbstractButton* button, const QKeySequence& key);
// The key bound to `button` here; empty when none.
QKeySequence of(const QAbstractButton* button);

}  // namespace mossbridge::ButtonKey
