#pragma once

// Checks that the names a user typed show as written: every text under `root` that reads "&" as a mnemonic (a
// button, a box title, a label with a buddy, an action) holds none that is not doubled, and no text shown as written
// (a label, a menu item, a field) holds a doubled one. After a failed check the caller returns at once
// (`if (QTest::currentTestFailed()) return;`).

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QTest>
#include <QWidget>

namespace mossbridge::testing {

inline void checkNamesShowAsWritten(QWidget* root) {
    const auto mnemonicFree = [](const QString& text) {
        return !QString(text).remove(QStringLiteral("&&")).contains('&');
    };
    for (QAbstractButton* button : root->findChildren<QAbstractButton*>()) {
        QVERIFY2(mnemonicFree(button->text()), qPrintable(button->text()));
    }
    for (QGroupBox* box : root->findChildren<QGroupBox*>()) {
        QVERIFY2(mnemonicFree(box->title()), qPrintable(box->title()));
    }
    for (QAction* action : root->findChildren<QAction*>()) {
        QVERIFY2(mnemonicFree(action->text()), qPrintable(action->text()));
    }
    for (QLabel* label : root->findChildren<QLabel*>()) {
        if (label->buddy()) {
            QVERIFY2(mnemonicFree(label->text()), qPrintable(label->text()));
        } else {
            QVERIFY2(!label->text().contains(QStringLiteral("&&")), qPrintable(label->text()));
        }
    }
    for (QComboBox* menu : root->findChildren<QComboBox*>()) {
        for (int i = 0; i < menu->count(); ++i) {
            QVERIFY2(!menu->itemText(i).contains(QStringLiteral("&&")), qPrintable(menu->itemText(i)));
        }
    }
    for (QLineEdit* field : root->findChildren<QLineEdit*>()) {
        QVERIFY2(!field->text().contains(QStringLiteral("&&")), qPrintable(field->text()));
    }
}

}  // namespace mossbridge::testing
