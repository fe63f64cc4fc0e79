// The focus ring and the kind chooser in every skin, light and dark: the ring stands apart from the page, the
// panels and the accent it may lie on, and the chosen kind is the one segment filled with the accent. The
// Transactions search field, the focused Reports tab and the chosen Settings tab draw the ring from the
// keyboard; a mouse click draws none, and the next Tab brings it back.

#include <cmath>
#include <functional>

#include <QApplication>
#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include "../Reports/ReportsTestSupport.h"
#include "AppTestSupport.h"
#include "Appearance/LedgerStyle.h"
#include "Appearance/SkinStore.h"
#include "Appearance/Theme.h"
#include "AppearanceTestSupport.h"
#include "Controls/KindChooser.h"
#include "Reports/ReportsView.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/SettingsView.h"
#include "Transactions/TransactionsView.h"

using namespace mossbridge;

namespace {

constexpr Skin kSkins[] = {Skin::forest, Skin::sky, Skin::slate, Skin::turquoise, Skin::bordeaux, Skin::wisteria};

bool near(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 8 && std::abs(a.green() - b.green()) <= 8 && std::abs(a.blue() - b.blue()) <= 8;
}

// The colour at the middle of a widget's left edge, just inside it, where a segment's fill shows and no text.
QColor fillOf(QWidget* widget) {
    const QImage image = widget->grab().toImage();
    return image.pixelColor(6, image.height() / 2);
}

// Where the ring of a focused widget lies: the widget that paints it, a point on the middle of its top edge (above
// any text), and its colour there.
struct Ring {
    QWidget* painter = nullptr;
    QPoint at;
    QColor ink;
};

Ring ringOf(QWidget* focused) {
    const QPalette palette = QApplication::palette();
    if (focused->objectName() == QStringLiteral("searchField")) {
        // A field without a frame: its box draws the ring along the box's edge.
        QWidget* box = focused->parentWidget();
        return {box, QPoint(box->width() / 2, 1), palette.color(QPalette::Highlight)};
    }
    if (auto* tabs = qobject_cast<QTabBar*>(focused)) {
        const QRect tab = tabs->tabRect(tabs->currentIndex());
        return {tabs, QPoint(tab.center().x(), tab.top() + 3), palette.color(QPalette::Highlight)};
    }
    if (focused->objectName().startsWith(QStringLiteral("tab:"))) {
        // The chosen Settings tab is filled with the accent: the ring is in the on-accent colour.
        return {focused, QPoint(focused->width() / 2, 4), palette.color(QPalette::HighlightedText)};
    }
    if (AccentButtonStyle::isAccent(focused)) {
        return {focused, QPoint(focused->width() / 2, 3), palette.color(QPalette::HighlightedText)};
    }
    return {};
}

// Whether the ring of `focused` is drawn; `seen` gets the colour found where it would lie.
bool showsRing(QWidget* focused, QColor* seen = nullptr) {
    const Ring ring = ringOf(focused);
    if (!ring.painter) return false;
    const QColor colour = ring.painter->grab().toImage().pixelColor(ring.at);
    if (seen) *seen = colour;
    return near(colour, ring.ink);
}

QString name(const QColor& colour) { return colour.name(); }

// Presses Tab on the focused widget until `reached` holds for the new one; null after `limit` presses.
QWidget* tabTo(QWidget* window, const std::function<bool(QWidget*)>& reached, int limit = 80) {
    for (int i = 0; i < limit; ++i) {
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from ? from : window, Qt::Key_Tab);
        if (QWidget* now = QApplication::focusWidget(); now && reached(now)) return now;
    }
    return nullptr;
}

void activate(QWidget* window) {
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The screens take a new skin's colours on a later turn of the event loop.
    QCoreApplication::processEvents();
}

}  // namespace

class FocusRingTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        settings_ = AppearanceTest::memorySettings(QStringLiteral("focus-ring"));
        AppearanceTest::installStore(*settings_);
    }
    void ringReadsOnPagesAndPanels_data();
    void ringReadsOnPagesAndPanels();
    void chosenKindIsFilledWithTheAccent_data();
    void chosenKindIsFilledWithTheAccent();
    void kindChooserTakesTheKeyboard();
    void fieldsAndTabsShowTheRing_data();
    void fieldsAndTabsShowTheRing();
    void mouseClickDrawsNoRingAndTabDoes_data();
    void mouseClickDrawsNoRingAndTabDoes();
    void cleanupTestCase();

private:
    // The screens the ring is looked for on, each its own window, over the demo household.
    void openScreens();

    std::unique_ptr<QSettings> settings_;
    std::unique_ptr<testing::AppFixture> fixture_;
    std::unique_ptr<LedgerRuntime> runtime_;
    std::unique_ptr<TransactionsView> transactions_;
    std::unique_ptr<ReportsView> reports_;
    std::unique_ptr<SettingsView> settingsScreen_;
    std::unique_ptr<QWidget> form_;
};

void FocusRingTests::openScreens() {
    if (runtime_) return;
    fixture_ = std::make_unique<testing::AppFixture>();
    runtime_ = fixture_->runtimeWithDemoLedger();
    transactions_ = std::make_unique<TransactionsView>(*runtime_);
    transactions_->resize(1100, 700);
    reports_ = std::make_unique<ReportsView>(*runtime_, nullptr);
    QVERIFY(testing::showSettled(*reports_, QSize(1100, 800)));
    settingsScreen_ = std::make_unique<SettingsView>(*runtime_, nullptr);
    settingsScreen_->resize(1100, 800);
    // A small form: a field and a primary "Save".
    form_ = std::make_unique<QWidget>();
    auto* row = new QHBoxLayout(form_.get());
    auto* field = new QLineEdit(form_.get());
    field->setObjectName(QStringLiteral("field"));
    auto* save = new QPushButton(QStringLiteral("Save"), form_.get());
    save->setObjectName(QStringLiteral("save"));
    AccentButtonStyle::apply(save);
    row->addWidget(field);
    row->addWidget(save);
}

void FocusRingTests::cleanupTestCase() {
    form_.reset();
    settingsScreen_.reset();
    reports_.reset();
    transactions_.reset();
    runtime_.reset();
    fixture_.reset();
}

void FocusRingTests::ringReadsOnPagesAndPanels_data() {
    QTest::addColumn<int>("skin");
    QTest::addColumn<bool>("dark");
    for (Skin skin : kSkins) {
        for (bool dark : {false, true}) {
            QTest::newRow(qPrintable(QString::number(int(skin)) + (dark ? " dark" : " light"))) << int(skin) << dark;
        }
    }
}

void FocusRingTests::ringReadsOnPagesAndPanels() {
    // The ring is the accent (the palette's highlight) on pages and panels, and the on-accent colour on the accent.
    QFETCH(int, skin);
    QFETCH(bool, dark);
    const QPalette palette = Theme::qtPalette(Skin(skin), dark);
    const QColor ring = palette.color(QPalette::Highlight);
    for (QPalette::ColorRole ground : {QPalette::Window, QPalette::Base, QPalette::AlternateBase}) {
        QVERIFY2(Theme::contrast(ring, palette.color(ground)) >= 1.8,
                 qPrintable(QString("ring on role %1: %2").arg(int(ground)).arg(Theme::contrast(ring, palette.color(ground)))));
    }
    QVERIFY(Theme::contrast(palette.color(QPalette::HighlightedText), ring) >= 3.0);
}

void FocusRingTests::chosenKindIsFilledWithTheAccent_data() { ringReadsOnPagesAndPanels_data(); }

void FocusRingTests::chosenKindIsFilledWithTheAccent() {
    QFETCH(int, skin);
    QFETCH(bool, dark);
    SkinStore::shared().update({Skin(skin), dark ? AppearanceMode::dark : AppearanceMode::light, false});
    KindChooser chooser;
    chooser.resize(300, 30);
    chooser.button(TransactionKind::income)->setChecked(true);
    chooser.show();
    QVERIFY(QTest::qWaitForWindowExposed(&chooser));
    QVERIFY(near(fillOf(chooser.button(TransactionKind::income)), Theme::accent()));
    for (TransactionKind other : {TransactionKind::expense, TransactionKind::transfer}) {
        const QColor fill = fillOf(chooser.button(other));
        QVERIFY2(!near(fill, Theme::accent()), qPrintable(fill.name()));
        // The chosen one stands apart from the others at a glance.
        QVERIFY2(Theme::contrast(fill, Theme::accent()) >= 1.8, qPrintable(fill.name() + " " + Theme::accent().name()));
    }
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
}

void FocusRingTests::kindChooserTakesTheKeyboard() {
    // Tab reaches the chooser, the arrows move the choice along it, and Return chooses the focused kind.
    KindChooser chooser;
    chooser.button(TransactionKind::expense)->setChecked(true);
    chooser.show();
    chooser.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&chooser));
    chooser.button(TransactionKind::expense)->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(chooser.button(TransactionKind::expense)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
    QCOMPARE(chooser.group()->checkedId(), int(TransactionKind::income));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(chooser.button(TransactionKind::income)));
    chooser.button(TransactionKind::transfer)->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(chooser.button(TransactionKind::transfer)));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(chooser.group()->checkedId(), int(TransactionKind::transfer));
}

void FocusRingTests::fieldsAndTabsShowTheRing_data() {
    QTest::addColumn<int>("skin");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<QString>("control");
    for (Skin skin : kSkins) {
        for (bool dark : {false, true}) {
            for (const char* control : {"search field", "Reports tab", "Settings tab"}) {
                QTest::newRow(qPrintable(QString::number(int(skin)) + (dark ? " dark " : " light ") + control))
                    << int(skin) << dark << QString::fromLatin1(control);
            }
        }
    }
}

void FocusRingTests::fieldsAndTabsShowTheRing() {
    // Focused from the keyboard, each draws the ring a button draws, in the colour that reads on what lies under
    // it; without the focus, nothing of that colour is there.
    QFETCH(int, skin);
    QFETCH(bool, dark);
    QFETCH(QString, control);
    openScreens();
    SkinStore::shared().update({Skin(skin), dark ? AppearanceMode::dark : AppearanceMode::light, false});
    QWidget* target = control == QLatin1String("search field") ? transactions_->findChild<QWidget*>("searchField")
                      : control == QLatin1String("Reports tab")
                          ? static_cast<QWidget*>(reports_->findChild<QTabBar*>("reportTabs"))
                          : settingsScreen_->findChild<QWidget*>("tab:" + settingsScreen_->settingsTab());
    QVERIFY(target);
    activate(target->window());
    target->window()->setAttribute(Qt::WA_KeyboardFocusChange);
    target->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(target->hasFocus());
    QColor seen;
    QVERIFY2(showsRing(target, &seen), qPrintable(name(seen) + " where the ring should be " + name(ringOf(target).ink)));
    target->clearFocus();
    QVERIFY2(!showsRing(target, &seen), qPrintable(name(seen) + " without the focus"));
    SkinStore::shared().update({Skin::forest, AppearanceMode::light, false});
}

void FocusRingTests::mouseClickDrawsNoRingAndTabDoes_data() {
    QTest::addColumn<QString>("control");
    QTest::newRow("Settings tab") << QStringLiteral("Settings tab");
    QTest::newRow("primary button") << QStringLiteral("primary button");
    QTest::newRow("search field") << QStringLiteral("search field");
}

void FocusRingTests::mouseClickDrawsNoRingAndTabDoes() {
    // Tab draws the ring; a click, here on the control itself, draws none (the control has the focus all the
    // same); the next Tab and Shift+Tab come back to it with the ring.
    QFETCH(QString, control);
    openScreens();
    QWidget* window = control == QLatin1String("Settings tab")     ? static_cast<QWidget*>(settingsScreen_.get())
                      : control == QLatin1String("primary button") ? form_.get()
                                                                   : static_cast<QWidget*>(transactions_.get());
    activate(window);
    if (QWidget* focused = QApplication::focusWidget()) focused->clearFocus();
    std::function<bool(QWidget*)> reached;
    if (control == QLatin1String("Settings tab")) {
        reached = [](QWidget* widget) { return widget->objectName().startsWith(QStringLiteral("tab:")); };
    } else {
        const QString wanted = control == QLatin1String("primary button") ? QStringLiteral("save") : QStringLiteral("searchField");
        reached = [wanted](QWidget* widget) { return widget->objectName() == wanted; };
    }
    QWidget* tabbed = tabTo(window, reached);
    QVERIFY(tabbed);
    QColor seen;
    QVERIFY2(showsRing(tabbed, &seen), qPrintable("after Tab: " + name(seen)));

    // The click: on another tab of the Settings strip (which it chooses), on the control itself otherwise.
    QWidget* clicked = tabbed;
    if (control == QLatin1String("Settings tab")) {
        const QString other = settingsScreen_->settingsTab() == QLatin1String("Categories") ? "General" : "Categories";
        clicked = settingsScreen_->findChild<QWidget*>("tab:" + other);
    }
    QTest::mouseClick(clicked, Qt::LeftButton, {}, clicked->rect().center());
    QTRY_COMPARE(QApplication::focusWidget(), clicked);
    QCoreApplication::processEvents();  // a new Settings tab shows its content
    QVERIFY2(!showsRing(clicked, &seen), qPrintable("after a click: " + name(seen)));
    if (clicked != tabbed) QVERIFY(!showsRing(tabbed));

    QTest::keyClick(clicked, Qt::Key_Tab);
    QTRY_VERIFY(QApplication::focusWidget() != clicked);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTRY_COMPARE(QApplication::focusWidget(), clicked);
    QVERIFY2(showsRing(clicked, &seen), qPrintable("after Shift+Tab: " + name(seen)));
}

QTEST_MAIN(FocusRingTests)
#include "FocusRingTests.moc"
