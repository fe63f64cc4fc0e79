/*
 * Starts the whole application twice: once over settings written beforehand, to see the stored
 * skin reach the store, the application palette and the sidebar, and once with the demo ledger, to
 * draw each skin in light and dark. For the second, gallery() builds a page from the started app's
 * ledger, and a loop changes the shared store, lets events run, grabs window and page, and checks
 * sample colours before saving the joined picture. Both tests must start the app before they use
 * SkinStore::shared().
 */
#include <set>

#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/AppearanceMenu.h"
#include "Appearance/LedgerStyle.h"
#include "Appearance/MerchantIconChoice.h"
#include "Appearance/MerchantIconView.h"
#include "Appearance/SkinStore.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Controls/WrappingFilterLayout.h"
#include "Pictures.h"
#include "Shell/MainWindow.h"
#include "Shell/MossbridgeApp.h"

using namespace mossbridge;

// The appearance in the running application: the skin applied at start, the sidebar's mark and button, and a
// picture of the demo window beside a page of every shared view, in each skin, light and dark. The pictures go to
// $MOSSBRIDGE_SCREENSHOTS when set.
class AppearanceWindowTests : public QObject {
    Q_OBJECT

private slots:
    void startUpAppliesTheStoredSkin();
    void demoWindowInEverySkin();
};

// A page of every shared view, with merchant icons of the demo household.
static QWidget* gallery(LedgerRuntime& runtime) {
    // The page has no parent, so the caller owns it; what is added below is deleted with it
    // through Qt's parent links.
    auto* page = new Page(QStringLiteral("Appearance"), QStringLiteral("Every shared view in the current skin."));
    auto* tiles = new QGroupBox(QStringLiteral("This month"));
    auto* row = new QHBoxLayout(tiles);
    row->addWidget(new MetricTile(QStringLiteral("Income"), QStringLiteral("$8,420.00"), QStringLiteral("Two paychecks"),
                                  "arrow.down.circle", Theme::accent()));
    row->addWidget(new MetricTile(QStringLiteral("Spending"), QStringLiteral("$5,316.72"), std::nullopt, "chart.pie",
                                  Theme::spending()));
    page->contentLayout()->addWidget(tiles);

    auto* merchants = new QGroupBox(QStringLiteral("Merchants"));
    auto* list = new QVBoxLayout(merchants);
    // Serves as both the limit and the dot's index: it grows after a line is built, so the dots
    // get 0 to 5 and the loop stops after the sixth line.
    int shown = 0;
    std::set<std::string> names;
    for (const LedgerTransaction& transaction : runtime.ledger().transactions) {
        const auto facts = MerchantIconChoice::facts(transaction, runtime.ledger());
        // insert() reports false for a name already in the set, so each merchant appears once,
        // with its first transaction in ledger order. A ledger with fewer than six names gives a
        // shorter list.
        if (!names.insert(facts.name).second) continue;
        auto* line = new QHBoxLayout();
        line->addWidget(new MerchantIconView(MerchantIconChoice::descriptor(transaction, runtime.ledger()), 28));
        // The stretch of 1 hands the spare width to the name, which pushes the dot and the amount
        // to the right edge.
        line->addWidget(new QLabel(QString::fromStdString(facts.name)), 1);
        line->addWidget(new CategoryDot(shown));
        line->addWidget(new MoneyText(transaction.amount, QString::fromStdString(transaction.currency), true));
        // The line was made without a parent; adding it to the list passes on its ownership and
        // gives its widgets their parent.
        list->addLayout(line);
        if (++shown == 6) break;
    }
    page->contentLayout()->addWidget(merchants);

    auto* chips = new QGroupBox();
    auto* chipLayout = new WrappingFilterLayout(6);
    // Badges receive the function Theme::accent, not a colour, so they can ask again after the
    // skin changes. The page is built once and then drawn in each skin.
    for (const char* text : {"All people", "Checking", "Credit card", "Needs review", "Dining", "Groceries", "Travel"})
        chipLayout->addWidget(new Badge(QString::fromUtf8(text), &Theme::accent));
    auto* chipColumn = new QVBoxLayout(chips);
    chipColumn->addLayout(chipLayout);
    chipColumn->addWidget(new Caption(QStringLiteral("Filters wrap onto new rows when the window is narrow.")));
    // Added after the chip layout was placed in the column, yet it still lands among the chips,
    // behind "Travel", because the layout decides the place and not the order of these calls.
    chipLayout->addWidget(new Badge(QStringLiteral("Over budget"), &Theme::warning));
    chipColumn->addWidget(new ErrorLabel(QStringLiteral("Mossbridge can't save changes because its data file couldn't be opened.")));
    auto* buttons = new QHBoxLayout();
    auto* import = new QPushButton(QStringLiteral("Import"));
    AccentButtonStyle::apply(import);
    auto* disabled = new QPushButton(QStringLiteral("Export PDF"));
    AccentButtonStyle::apply(disabled, ControlSize::small);
    // Disabled so that the pictures also show the accent style in its inactive state, beside an
    // active and a plain button.
    disabled->setEnabled(false);
    buttons->addWidget(import);
    buttons->addWidget(disabled);
    buttons->addWidget(new QPushButton(QStringLiteral("Cancel")));
    // Takes up the remaining width, so the buttons stay at the left and are not spread over the
    // row.
    buttons->addStretch(1);
    chipColumn->addLayout(buttons);
    page->contentLayout()->addWidget(chips);

    auto* panel = new QGroupBox();
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->addWidget(new AppearancePanel());
    page->contentLayout()->addWidget(panel);
    return page;
}

// Checks the start in order: the store first, then the application palette before a window exists,
// then the window's parts. A last update on the open window shows that the sidebar recolours
// without being rebuilt.
void AppearanceWindowTests::startUpAppliesTheStoredSkin() {
    testing::AppFixture fixture;
    {
        // This runtime exists just to write the settings. It is gone at the closing brace, after
        // sync() has written the values out, so the app has to read them from the fixture's
        // storage.
        auto settings = fixture.runtime();
        settings->defaults().setValue(QString::fromUtf8(SkinPreference::Keys::skin.data()), QStringLiteral("turquoise"));
        settings->defaults().setValue(QString::fromUtf8(SkinPreference::Keys::appearance.data()), QStringLiteral("light"));
        settings->defaults().sync();
    }
    MossbridgeApp app(LaunchOptions::parse({"mossbridge"}), fixture.options());
    QString refusal;
    QVERIFY2(app.start(&refusal), qPrintable(refusal));
    QCOMPARE(SkinStore::shared().preference().skin, Skin::turquoise);
    QVERIFY(!SkinStore::shared().isDark());
    // An ordinary start manages the icon; the demo test below expects the opposite.
    QVERIFY(SkinStore::shared().managesFinderIcon());
    QCOMPARE(QApplication::palette().color(QPalette::Window),
             Theme::color(Skins::palette(Skin::turquoise, false).window));
    MainWindow& window = app.showWindow();
    QVERIFY(window.findChild<AppearanceButton*>() != nullptr);
    QVERIFY(window.findChild<BrandMark*>() != nullptr);
    auto* sidebar = window.findChild<QWidget*>(QStringLiteral("sidebar"));
    QCOMPARE(sidebar->palette().color(QPalette::Window), Theme::color(Skins::palette(Skin::turquoise, false).sidebar));
    // Changes both skin and mode, so colours left over from light turquoise would not match.
    SkinStore::shared().update({Skin::bordeaux, AppearanceMode::dark, true});
    QCOMPARE(sidebar->palette().color(QPalette::Window), Theme::color(Skins::palette(Skin::bordeaux, true).sidebar));
    QCOMPARE(sidebar->palette().color(QPalette::Highlight), Theme::color(Skins::palette(Skin::bordeaux, true).selection));
}

void AppearanceWindowTests::demoWindowInEverySkin() {
    testing::AppFixture fixture;
    MossbridgeApp app(LaunchOptions::parse({"mossbridge", "--demo"}), fixture.options(true));
    QString refusal;
    QVERIFY2(app.start(&refusal), qPrintable(refusal));
    QVERIFY(!SkinStore::shared().managesFinderIcon());
    MainWindow& window = app.showWindow();
    auto* tag = window.findChild<QWidget*>(QStringLiteral("demoTag"));
    QVERIFY(tag != nullptr);
    window.resize(1240, 820);
    // Needs the started app, since the rows come from its ledger. Declared after app, the page is
    // also destroyed before it.
    std::unique_ptr<QWidget> page(gallery(app.runtime()));
    page->resize(820, 1300);
    page->show();

    for (Skin skin : allCases<Skin>()) {
        for (bool dark : {false, true}) {
            SkinStore::shared().update({skin, dark ? AppearanceMode::dark : AppearanceMode::light, true});
            // Lets layout and repaint events posted by the change run before the grabs, which
            // could otherwise catch a half-updated window.
            QApplication::processEvents();
            const QImage left = window.grab().toImage();
            const QImage right = page->grab().toImage();
            // Wide enough for both pictures side by side and as high as the taller: grabs of 1240
            // by 820 and 820 by 1300 give 2060 by 1300.
            QImage both(left.width() + right.width(), std::max(left.height(), right.height()), QImage::Format_RGB32);
            // A new QImage holds uninitialised pixels, and the strip under the shorter picture is
            // never drawn on.
            both.fill(Qt::black);
            QPainter painter(&both);
            painter.drawImage(0, 0, left);
            painter.drawImage(left.width(), 0, right);
            // Ends painting before the image is saved; the painter would otherwise stay active on
            // it until the end of the loop body.
            painter.end();
            // The window's background is the skin's canvas.
            const QColor canvas = Theme::color(Skins::palette(skin, dark).window);
            // The demo tag is drawn in the skin's accent, read as it paints.
            QCOMPARE(qobject_cast<Badge*>(tag)->color(), Theme::color(Skins::palette(skin, dark).accent));
            // Samples a point near the page's bottom right corner, clear of its content: (780,
            // 1280) on an 820 by 1300 grab. rgb() leaves out any transparency of the palette
            // colour.
            QCOMPARE(right.pixelColor(right.width() - 40, right.height() - 20).rgb(), canvas.rgb());
            QVERIFY(testing::savePicture(both, QStringLiteral("appearance-%1-%2")
                                                   .arg(QString::fromLatin1(rawValue(skin).data()),
                                                        dark ? "dark" : "light")));
        }
    }
}

QTEST_MAIN(AppearanceWindowTests)
#include "AppearanceWindowTests.moc"
