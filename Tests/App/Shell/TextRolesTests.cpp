// Every text of every screen and sheet is drawn in one of the theme's role fonts: never in the desktop's face, never
// in a size a screen picked for itself. The texts whose place names a role are drawn in exactly that role.
//
// The whole window is walked as a household sees it (`visitEveryScreen`); Review with nothing to do shows its
// closing line.

#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMap>
#include <QPainter>
#include <QVBoxLayout>
#include <QTest>

#include "AppTestSupport.h"
#include "EveryScreen.h"
#include "ShownWindow.h"
#include "ReviewTestSupport.h"
#include "TextRoles.h"
#include "Appearance/SkinStore.h"
#include "Appearance/Theme.h"
#include "Review/ReviewView.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "Updates/UpdateController.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

using Pick = std::function<bool(const ShownText&)>;

bool inside(const ShownText& text, const QString& objectName) { return text.isIn(objectName); }
Pick named(const QString& objectName) {
    return [objectName](const ShownText& t) { return inside(t, objectName); };
}
Pick namedHolding(const QString& objectName, const QString& part) {
    return [objectName, part](const ShownText& t) { return inside(t, objectName) && t.text.contains(part); };
}
Pick holding(const QString& part) {
    return [part](const ShownText& t) { return t.text.contains(part); };
}
Pick byClass(const char* className) {
    return [className](const ShownText& t) { return t.isInA(className); };
}
bool isAmount(const ShownText& t) { return t.text.contains(QLatin1Char('$')); }

// A text whose place names its role: the screen it is on, how it is found, the role, and whether the place also asks
// for the secondary colour.
struct NamedRole {
    QString screen;
    QString what;
    Pick pick;
    QFont role;
    bool secondary = false;
};

QList<NamedRole> namedRoles() {
    const QFont caption = Theme::captionFont();
    const QFont callout = Theme::calloutFont();
    return {
        // The sidebar.
        {"sidebar", "the application's name", holding("Mossbridge"), Theme::sidebarTitleFont()},
        {"sidebar", "an unselected section row", namedHolding("sectionList", "Transactions"), Theme::sectionRowFont(false)},
        {"sidebar", "the selected section row", namedHolding("review", "Review"), Theme::sectionRowFont(true)},
        {"sidebar", "the Review count",
         [](const ShownText& t) { return inside(t, "review") && !t.text.isEmpty() && t.text.at(0).isDigit(); },
         Theme::withWeight(caption, QFont::Bold)},
        {"sidebar", "\"On this computer\"", holding("On this computer"), callout},
        {"sidebar", "\"Your financial data stays private.\"", holding("Your financial data stays private."), caption,
         true},
        {"sidebar", "the AI status badge", byClass("mossbridge::IntelligenceStatusBadge"), caption, true},
        // Review.
        {"review", "a card's detail line", named("groupDetail"), caption, true},
        {"review (nothing to do)", "the closing line", named("emptyStateLine"), Theme::bodyFont(), true},
        // Rules and its sheets.
        {"rules", "a rule row's summary", named("ruleSummary"), caption},
        {"rules", "a built-in rule's summary", named("builtInSummary"), caption},
        {"rules", "a merchant's detail line", named("merchantDetail"), caption},
        {"rules", "\"Rules never change transactions you set by hand.\"", named("handSetNote"), caption, true},
        {"rule sheet", "the preview's summary line", named("previewSummary"), Theme::withWeight(callout, QFont::Medium)},
        {"rule sheet", "a preview row's date", named("previewDate"), caption},
        {"rule sheet", "a preview row's bank text", named("previewText"), caption},
        {"rule sheet", "a preview row's amount", named("previewAmount"), Theme::withMonospacedDigits(caption)},
        // Reports.
        {"reports Overview", "a figure over the spending bars",
         [](const ShownText& t) { return inside(t, "spendingBars") && isAmount(t); }, Theme::caption2Font(), true},
        {"reports Overview", "a \"Where it went\" amount",
         [](const ShownText& t) { return inside(t, "whereItWent") && isAmount(t); },
         Theme::withMonospacedDigits(Theme::bodyFont())},
        {"reports Categories", "an opened category's merchant name",
         [](const ShownText& t) {
             return inside(t, "categoryMerchants") && !inside(t, "merchantCount") && !inside(t, "merchantAmount") &&
                    !isAmount(t);
         },
         callout},
        {"reports Categories", "an opened category's merchant count", named("merchantCount"), callout, true},
        {"reports Categories", "an opened category's merchant amount", named("merchantAmount"),
         Theme::withMonospacedDigits(callout)},
        {"drill-down", "the title", named("drillDownTitle"), Theme::withWeight(Theme::title2Font(), QFont::DemiBold)},
        {"drill-down", "the summary line", named("drillDownSummary"), Theme::bodyFont(), true},
        // The detail pane of a transaction from a bank file.
        {"transaction detail", "the bank's description", named("bankDescription"), Theme::monospaced(callout)},
        {"transaction detail", "the kept bank line", named("sourceLine"), Theme::monospaced(caption), true},
    };
}

}  // namespace

class TextRolesTests : public QObject {
    Q_OBJECT

private slots:
    // The skin's style and palette, as the application installs them at start-up.
    void initTestCase() { SkinStore::shared().update({Skin::forest, AppearanceMode::light, false}); }
    void applicationFontIsTheBodyRole();
    void textsAWidgetPaintsAreSeenInTheirFont();
    void everyScreenAndSheetShowsRoleFonts();
};

void TextRolesTests::applicationFontIsTheBodyRole() {
    // The application object this program made has the body role, as the window's has: a text that sets no font
    // of its own is drawn in it.
    QVERIFY2(inRole(QApplication::font(), Theme::bodyFont()), qPrintable(describe(QApplication::font())));
    QLabel plain(QStringLiteral("Plain text"));
    plain.show();
    QVERIFY(QTest::qWaitForWindowExposed(&plain));
    const QList<ShownText> texts = shownTexts(plain);
    QCOMPARE(texts.size(), 1);
    QVERIFY2(inRole(texts.front().font, Theme::bodyFont()), qPrintable(describe(texts.front())));
    QCOMPARE(roleOf(texts.front().font), QStringLiteral("body"));
}

void TextRolesTests::textsAWidgetPaintsAreSeenInTheirFont() {
    // A widget that paints a figure in a size of its own, beside a label in the desktop's face and a symbol.
    class Figure : public QWidget {
    public:
        using QWidget::QWidget;

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            QFont font = Theme::captionFont();
            font.setPixelSize(16);
            painter.setFont(font);
            painter.drawText(rect(), QStringLiteral("$1,235"));
        }
    };
    QWidget root;
    auto* layout = new QVBoxLayout(&root);
    auto* figure = new Figure(&root);
    figure->setMinimumSize(80, 20);
    auto* desktop = new QLabel(QStringLiteral("Desktop face"), &root);
    desktop->setFont(QFont(QStringLiteral("Noto Sans"), 9));
    auto* symbol = new QLabel(Theme::symbolText("checkmark.circle.fill"), &root);
    symbol->setFont(Theme::symbolFont(16));
    auto* caption = new QLabel(QStringLiteral("In its role"), &root);
    caption->setFont(Theme::captionFont());
    for (QWidget* part : {static_cast<QWidget*>(figure), static_cast<QWidget*>(desktop), static_cast<QWidget*>(symbol),
                          static_cast<QWidget*>(caption)})
        layout->addWidget(part);
    root.show();
    QVERIFY(QTest::qWaitForWindowExposed(&root));

    const QList<ShownText> texts = shownTexts(root);
    QCOMPARE(texts.size(), 3);
    const QStringList off = offRoleTexts(texts);
    QCOMPARE(off.size(), 2);
    QVERIFY2(off.filter(QStringLiteral("$1,235")).size() == 1, qPrintable(off.join('\n')));
    QVERIFY2(off.filter(QStringLiteral("Desktop face")).size() == 1, qPrintable(off.join('\n')));
    QCOMPARE(roleOf(textsHolding(texts, QStringLiteral("In its role")).value(0).font), QStringLiteral("caption"));
}

void TextRolesTests::everyScreenAndSheetShowsRoleFonts() {
    AppFixture fixture;
    // The smallest window, where texts that fit their place are at their tightest.
    LoadedWindow w(fixture.runtimeWith(everyScreenLedger(fixture)), QSize(1000, 680));
    QMap<QString, QList<ShownText>> screens;
    visitEveryScreen(fixture, w, [&](const QString& name, QWidget& shown) { screens[name] = shownTexts(shown); });
    if (QTest::currentTestFailed()) return;

    // Review with nothing to do.
    AppFixture bareFixture;
    LoadedWindow bare(bareFixture.runtime(), QSize(1000, 680));
    bare.runtime->setSection(AppSection::review);
    QCoreApplication::processEvents();
    auto* caughtUp = bare.screen<ReviewView>();
    QVERIFY(caughtUp);
    QVERIFY(QTest::qWaitFor([caughtUp] { return caughtUp->isUpToDate(); }, 10'000));
    screens["review (nothing to do)"] = shownTexts(*caughtUp);

    if (qEnvironmentVariableIsSet("TEXT_ROLES_DUMP")) {
        for (auto it = screens.cbegin(); it != screens.cend(); ++it)
            for (const ShownText& text : it.value()) qInfo().noquote() << it.key() << describe(text);
    }
    QStringList failures;
    for (auto it = screens.cbegin(); it != screens.cend(); ++it) {
        for (const QString& line : offRoleTexts(it.value())) failures << it.key() + ": " + line;
    }
    for (const NamedRole& named : namedRoles()) {
        QList<ShownText> found;
        for (const ShownText& text : screens.value(named.screen))
            if (named.pick(text)) found << text;
        if (found.isEmpty()) failures << named.screen + ": " + named.what + ": not shown";
        for (const ShownText& text : found) {
            if (!inRole(text.font, named.role))
                failures << named.screen + ": " + named.what + " should be " + roleOf(named.role) + ": " + describe(text);
            else if (named.secondary && !isSecondary(text))
                failures << named.screen + ": " + named.what + " should be in the secondary colour: " + describe(text);
        }
    }
    failures.removeDuplicates();
    for (const QString& failure : failures) qWarning().noquote() << failure;
    QVERIFY2(failures.isEmpty(), qPrintable(QString::number(failures.size()) + " texts are not in their role (above)"));
}

QTEST_MAIN(TextRolesTests)
#include "TextRolesTests.moc"
