#pragma once

// Helpers the Review and Rules screen tests share: waiting for the Review screen's lists, answering (or refusing) the confirmation dialog, saves that
// touch nothing a screen shows, the check that labels follow the appearance, saving screenshots, and a demo ledger
// with the extra records the demo household lacks (a stale pending charge, repeated hand filings).

#include <initializer_list>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include "AppTestSupport.h"
#include "Pictures.h"
#include "Appearance/SkinStore.h"
#include "Appearance/Theme.h"
#include "Ledger/Ledger.h"
#include "Review/ReviewView.h"
#include "Runtime/LedgerRuntime.h"

namespace mossbridge::testing {

// Waits until the Review screen shows the lists of the runtime's ledger as it is now (they are built on a worker).
inline bool waitUntilUpToDate(ReviewView& view) {
    if (view.isUpToDate()) return true;
    QSignalSpy upToDate(&view, &ReviewView::upToDate);
    return upToDate.wait(10'000) && view.isUpToDate();
}

// A write that puts the rows in the ledger as one import would, each told as a changed transaction.
inline LedgerEdit rowsImported(std::vector<LedgerTransaction> rows) {
    return LedgerEdit("the import", LedgerEdit::keyedByRecords(), [rows = std::move(rows)](Ledger& ledger) {
        LedgerDelta delta;
        for (const LedgerTransaction& row : rows) {
            ledger.transactions.put(row);
            delta.change(RecordKind::transaction, row.id);
        }
        return delta;
    });
}

// Scrolls the Review page to its end until a card is made for every group listed (cards come a few a turn).
inline bool everyCardMadeAtTheEnd(ReviewView& view, QScrollBar& scroll) {
    return QTest::qWaitFor([&] {
        scroll.setValue(scroll.maximum());
        QCoreApplication::processEvents();
        return view.cards().size() == static_cast<qsizetype>(view.groups().size()) && view.isUpToDate();
    });
}

// Fails the test when a confirmation opens, and closes it, for actions that must ask nothing.
inline void refuseAnyConfirmation(bool* opened) {
    QTimer::singleShot(0, [opened] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            *opened = true;
            box->reject();
        }
    });
}

// Saves that change nothing a list screen shows: a note on a transaction, a category's budget, the stored
// choice of a report. Each is one save through the runtime.
inline QStringList unrelatedSaves() { return {"note", "budget", "settings"}; }
inline bool saveUnrelated(LedgerRuntime& runtime, const QString& which) {
    Ledger copy = runtime.ledger();
    LedgerDelta delta;
    if (which == "note") {
        delta = addNote(copy, "Checked with the receipt", runtime.now());
    } else if (which == "budget") {
        for (const LedgerCategory& category : copy.categories) {
            if (category.group != CategoryGroup::expense) continue;
            delta = copy.setBudget(category.id, 43210);
            break;
        }
    } else {
        delta = copy.updateSettings([](LedgerSettings& settings) { settings.reportCurrency = "EUR"; });
    }
    return saveCopy(runtime, delta, copy);
}

// The colours a screen's text may take, by name, in the appearance in effect.
inline std::vector<std::pair<QString, QColor>> themeInks() {
    return {{"primary", Theme::primaryText()}, {"secondary", Theme::secondaryText()}, {"accent", Theme::accent()},
            {"orange", Theme::orange()},       {"red", Theme::red()},                 {"onAccent", Theme::onAccent()}};
}

// Every label `screen` shows is drawn in a theme colour; after a switch to another skin in dark (and back to light),
// each is drawn in the same colour of the new appearance: nothing keeps a colour from before the switch.
inline void checkLabelsFollowTheAppearance(QWidget& screen) {
    auto visibleLabels = [&screen] {
        QList<QLabel*> labels;
        for (QLabel* label : screen.findChildren<QLabel*>()) {
            if (label->isVisibleTo(&screen) && !label->text().isEmpty()) labels << label;
        }
        return labels;
    };
    auto inkOf = [](const QLabel* label) { return label->palette().color(QPalette::Active, label->foregroundRole()); };
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
    QCoreApplication::processEvents();
    std::map<QLabel*, QStringList> names;
    for (QLabel* label : visibleLabels()) {
        for (const auto& [name, color] : themeInks()) {
            if (inkOf(label) == color) names[label] << name;
        }
        QVERIFY2(!names[label].isEmpty(), qPrintable(label->text() + " " + inkOf(label).name()));
    }
    QVERIFY(!names.empty());
    for (auto [skin, mode] : {std::pair{Skin::bordeaux, AppearanceMode::dark}, std::pair{Skin::sky, AppearanceMode::light}}) {
        SkinStore::shared().update({skin, mode, false});
        QCoreApplication::processEvents();
        const auto inks = themeInks();
        for (const auto& [label, was] : names) {
            bool follows = false;
            for (const auto& [name, color] : inks) follows = follows || (was.contains(name) && inkOf(label) == color);
            QVERIFY2(follows, qPrintable(label->text() + " keeps " + inkOf(label).name() + " (was " + was.join(",") + ")"));
        }
    }
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
}

// Answers the next confirmation the code under test opens: `accept` presses the button that goes ahead.
inline void answerNextConfirmation(bool accept, QString* text = nullptr) {
    QTimer::singleShot(0, [accept, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        if (text) *text = box->text();
        for (QAbstractButton* button : box->buttons()) {
            const bool goes = box->buttonRole(button) == QMessageBox::DestructiveRole;
            if (goes == accept) {
                button->click();
                return;
            }
        }
    });
}

// A text of a screen and the theme's role its place names (with the design or digits it asks for), and whether it is
// in the secondary colour.
struct RoleText {
    const char* name;  // the label's object name
    QFont role;
    bool secondary;
};

// Every label named `text.name` under `root` is shown in the role's family list, size and weight (so neither the
// desktop's face nor a size of its own), in the secondary colour when asked. Labels hidden under `root` are checked
// too: a row out of view still has its font.
inline void checkRoleFonts(QWidget& root, std::initializer_list<RoleText> texts) {
    for (const RoleText& text : texts) {
        const QList<QLabel*> labels = root.findChildren<QLabel*>(text.name);
        QVERIFY2(!labels.isEmpty(), text.name);
        for (QLabel* label : labels) {
            const QFont font = label->font();
            const QString what = QStringLiteral("%1 \"%2\": %3 %4px weight %5")
                                     .arg(text.name, label->text(), font.families().join(QLatin1Char('/')))
                                     .arg(font.pixelSize())
                                     .arg(font.weight());
            QVERIFY2(font.families() == text.role.families(), qPrintable(what));
            QVERIFY2(font.pixelSize() == text.role.pixelSize(), qPrintable(what));
            QVERIFY2(font.weight() == text.role.weight(), qPrintable(what));
            QVERIFY2((label->foregroundRole() == QPalette::PlaceholderText) == text.secondary, qPrintable(what));
        }
    }
}

// Saves a picture of the widget when pictures are asked for (Pictures.h).
inline void screenshot(QWidget& widget, const QString& name) { savePicture(widget, name); }

inline LedgerTransaction plainTransaction(const UUID& accountID, LocalDate date, Cents amount, std::string text,
                                          std::string currency = "USD") {
    std::string fingerprint = date.iso() + "|" + std::to_string(amount) + "|" + text;
    return LedgerTransaction(UUID::random(), accountID, std::nullopt, 0, date, std::nullopt, amount,
                             std::move(currency), std::move(text), std::nullopt, std::nullopt, std::nullopt,
                             TransactionStatus::posted, std::move(fingerprint), 1);
}

// The demo household plus a pending charge 20 days old on its first account and three hand filings of
// "MAPLE DELI" under the first spending category, which nothing files so.
inline Ledger demoWithExtras(const Ledger& demo, LocalDate today) {
    Ledger ledger = demo;
    const Account& account = ledger.accounts[0];
    LedgerTransaction pending = plainTransaction(account.id, today.addingDays(-20), -1899, "CORNER KIOSK PENDING");
    pending.status = TransactionStatus::pending;
    ledger.transactions.put(pending);
    std::optional<UUID> dining;
    for (const LedgerCategory& category : ledger.categories) {
        if (category.group == CategoryGroup::expense) {
            dining = category.id;
            break;
        }
    }
    for (int i = 0; i < 3; ++i) {
        LedgerTransaction t = plainTransaction(account.id, today.addingDays(-30 - i * 7), -1250 - i,
                                               "MAPLE DELI 00" + std::to_string(40 + i));
        t.kind = TransactionKind::expense;
        t.categoryID = dining;
        t.method = MatchMethod::manual;
        t.review = ReviewState::confirmed;
        ledger.transactions.put(t);
    }
    return ledger;
}

// A runtime over the demo household with the extras above, as of the fixture's today.
inline std::unique_ptr<LedgerRuntime> runtimeWithExtras(const AppFixture& fixture) {
    return fixture.runtimeWith(
        demoWithExtras(fixture.demoLedger(), LocalDate::today("America/Los_Angeles", fixture.now())));
}

}  // namespace mossbridge::testing
