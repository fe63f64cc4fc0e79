#include <QApplication>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTest>

#include "Appearance/LedgerStyle.h"
#include "Appearance/MerchantIconArtwork.h"
#include "Appearance/MerchantIconPictures.h"
#include "Appearance/MerchantIconView.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "AppearanceTestSupport.h"

using namespace mossbridge;
using Tone = MerchantIconDescriptor::Tone;

// The shared views, the ledger style and the merchant icon pictures, in a skin applied as the application does.
class StyledViewsTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void moneyTextShowsTheAccentOnlyForGains_data();
    void moneyTextShowsTheAccentOnlyForGains();
    void categoryDotsPickPaletteSlots();
    void accentButtonsFollowTheirControlSize();
    void disabledAccentButtonShowsNoAccent();
    void menuToolButtonsLeaveRoomForTheArrow();
    void groupBoxesAreLedgerPanels();
    void pageKeepsItsColumnAtTheLeftAndAtMost1400();
    void metricTileShrinksItsValueThenCuts();
    void merchantIconPicturesAreCachedAndFallBack();
    void merchantIconViewRoundsByAFifth();

private:
    std::unique_ptr<QSettings> settings_;
};

void StyledViewsTests::initTestCase() {
    settings_ = AppearanceTest::memorySettings(QStringLiteral("views"));
    AppearanceTest::installStore(*settings_).update({Skin::forest, AppearanceMode::light, true});
}

void StyledViewsTests::moneyTextShowsTheAccentOnlyForGains_data() {
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<bool>("colored");
    QTest::addColumn<bool>("accent");
    QTest::addColumn<QString>("text");
    QTest::newRow("one cent, colored") << qint64(1) << true << true << QStringLiteral("$0.01");
    QTest::newRow("zero, colored") << qint64(0) << true << false << QStringLiteral("$0.00");
    QTest::newRow("minus one cent, colored") << qint64(-1) << true << false << QStringLiteral("\u2212$0.01");
    QTest::newRow("gain, not colored") << qint64(123456) << false << false << QStringLiteral("$1,234.56");
}

void StyledViewsTests::moneyTextShowsTheAccentOnlyForGains() {
    QFETCH(qint64, cents);
    QFETCH(bool, colored);
    QFETCH(bool, accent);
    QFETCH(QString, text);
    MoneyText money(cents, QStringLiteral("USD"), colored);
    QCOMPARE(money.text(), text);
    QCOMPARE(money.showsAccent(), accent);
    QCOMPARE(money.palette().color(money.foregroundRole()), accent ? Theme::accent() : Theme::primaryText());
}

void StyledViewsTests::categoryDotsPickPaletteSlots() {
    QCOMPARE(CategoryDot(9).sizeHint(), QSize(9, 9));
    CategoryDot dot(9);
    const QImage nine = dot.grab().toImage();
    QCOMPARE(nine.pixelColor(4, 4).rgb(), Theme::palette()[1].rgb());
    dot.setColorIndex(-1);
    QCOMPARE(dot.grab().toImage().pixelColor(4, 4).rgb(), Theme::gray().rgb());
}

void StyledViewsTests::accentButtonsFollowTheirControlSize() {
    const struct {
        ControlSize size;
        int font, horizontal, vertical;
        qreal radius;
    } kCases[] = {
        {ControlSize::mini, 11, 8, 3, 5}, {ControlSize::small, 11, 8, 3, 5}, {ControlSize::regular, 13, 12, 5, 7},
        {ControlSize::large, 13, 12, 7, 7}, {ControlSize::extraLarge, 13, 12, 7, 7},
    };
    for (const auto& c : kCases) {
        const auto metrics = AccentButtonStyle::metrics(c.size);
        QCOMPARE(metrics.fontPixelSize, c.font);
        QCOMPARE(metrics.horizontalPadding, c.horizontal);
        QCOMPARE(metrics.verticalPadding, c.vertical);
        QCOMPARE(metrics.cornerRadius, c.radius);
        QPushButton button(QStringLiteral("Import"));
        AccentButtonStyle::apply(&button, c.size);
        const QFontMetrics fm(button.font());
        QCOMPARE(button.font().pixelSize(), c.font);
        const QSize text = fm.size(Qt::TextSingleLine | Qt::TextShowMnemonic, QStringLiteral("Import"));
        QCOMPARE(button.sizeHint(), QSize(text.width() + 2 * c.horizontal, text.height() + 2 * c.vertical));
    }
    QPushButton button(QStringLiteral("Import"));
    AccentButtonStyle::apply(&button);
    button.resize(button.sizeHint());
    const QImage picture = button.grab().toImage();
    QCOMPARE(picture.pixelColor(picture.width() / 2, 2).rgb(), Theme::accent().rgb());
}

void StyledViewsTests::menuToolButtonsLeaveRoomForTheArrow() {
    // A button that opens a menu on a click gets the arrow's width on top of its text; other tool buttons do not.
    const QString text = QStringLiteral("May need an import");
    QToolButton plain;
    plain.setText(text);
    QToolButton withMenu;
    withMenu.setText(text);
    QMenu menu;
    menu.addAction(QStringLiteral("Used Only Occasionally"));
    withMenu.setMenu(&menu);
    withMenu.setPopupMode(QToolButton::InstantPopup);
    const int arrow = withMenu.style()->pixelMetric(QStyle::PM_MenuButtonIndicator, nullptr, &withMenu);
    QVERIFY(arrow > 0);
    QCOMPARE(withMenu.sizeHint().width(), plain.sizeHint().width() + arrow);
    QVERIFY(plain.sizeHint().width() >= QFontMetrics(plain.font()).horizontalAdvance(text));
}

void StyledViewsTests::disabledAccentButtonShowsNoAccent() {
    QPushButton button(QStringLiteral("Import"));
    AccentButtonStyle::apply(&button);
    button.setEnabled(false);
    button.resize(button.sizeHint());
    const QImage picture = button.grab().toImage();
    for (int x = 0; x < picture.width(); x += 3)
        for (int y = 0; y < picture.height(); y += 3) QVERIFY(picture.pixelColor(x, y).rgb() != Theme::accent().rgb());
}

void StyledViewsTests::groupBoxesAreLedgerPanels() {
    QGroupBox titled(QStringLiteral("Spending"));
    auto* inside = new QVBoxLayout(&titled);
    inside->addWidget(new QLabel(QStringLiteral("content")));
    titled.resize(400, 200);
    titled.show();
    const QMargins margins = titled.contentsMargins();
    const int title = QFontMetrics(Theme::serifFont(21)).height();
    QCOMPARE(margins, QMargins(20, 20 + title + 16, 20, 20));
    QGroupBox plain;
    plain.resize(200, 100);
    plain.show();
    QCOMPARE(plain.contentsMargins(), QMargins(20, 20, 20, 20));
    // The surface fills the panel; the corners stay outside it.
    const QImage picture = titled.grab().toImage();
    QCOMPARE(picture.pixelColor(200, 150).rgb(), Theme::surface().rgb());
}

void StyledViewsTests::pageKeepsItsColumnAtTheLeftAndAtMost1400() {
    Page page(QStringLiteral("Reports"), QStringLiteral("What came in and went out."));
    page.contentLayout()->addWidget(new QLabel(QStringLiteral("short")));
    page.resize(1800, 600);
    page.show();
    QApplication::processEvents();
    QCOMPARE(page.column()->x(), 0);
    QCOMPARE(page.column()->width(), Page::kMaximumWidth);
    QCOMPARE(page.header()->x(), Page::kPadding);
    QCOMPARE(page.header()->titleLabel()->font().pixelSize(), 38);
    QCOMPARE(page.header()->subtitleLabel()->font().pixelSize(), 15);
    page.resize(900, 600);
    QApplication::processEvents();
    QVERIFY(page.column()->width() < 900);
    QCOMPARE(page.column()->x(), 0);
    QCOMPARE(page.viewport()->palette().color(QPalette::Window), Theme::canvas());
}

void StyledViewsTests::metricTileShrinksItsValueThenCuts() {
    MetricTile plain(QStringLiteral("Spending"), QStringLiteral("$4,210"), std::nullopt, "chart.pie", Qt::red);
    QVERIFY(plain.detailLabel() == nullptr);
    MetricTile tile(QStringLiteral("Spending"), QStringLiteral("$1,234,567,890.12"), QStringLiteral("After refunds"),
                    "chart.pie", Qt::red);
    QVERIFY(tile.detailLabel() != nullptr);
    ShrinkingLabel* value = tile.valueLabel();
    value->resize(2000, 50);
    QCOMPARE(value->fittedPixelSize(), 36);
    value->resize(120, 50);
    QCOMPARE(value->fittedPixelSize(), int(std::ceil(36 * 0.6)));
}

void StyledViewsTests::merchantIconPicturesAreCachedAndFallBack() {
    MerchantIconPictures::clearCache();
    const MerchantIconDescriptor initials{std::nullopt, std::nullopt, "JS", Tone::neutral};
    const QImage first = MerchantIconPictures::image(initials);
    QCOMPARE(first.deviceIndependentSize(), QSizeF(96, 96));
    QCOMPARE(MerchantIconPictures::image(initials).cacheKey(), first.cacheKey());
    MerchantIconDescriptor sage = initials;
    sage.tone = Tone::sage;
    QVERIFY(MerchantIconPictures::image(sage).cacheKey() != first.cacheKey());

    // A logo without a picture shows the tinted square, not an empty one; so does "?".
    const QColor tint = Theme::color(MerchantIconArtwork::tint(Tone::forest));
    for (const MerchantIconDescriptor& d : {MerchantIconDescriptor{"zelle", std::nullopt, "Z", Tone::forest},
                                            MerchantIconDescriptor{"zelle", "house.fill", "Z", Tone::forest},
                                            MerchantIconDescriptor{std::nullopt, std::nullopt, "?", Tone::forest}}) {
        const QImage picture = MerchantIconPictures::image(d);
        QCOMPARE(picture.pixelColor(96, 20).rgb(), tint.rgb());
        int toned = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) toned += picture.pixelColor(x, y).rgb() != tint.rgb() ? 1 : 0;
        QVERIFY(toned > 200);
    }
    QVERIFY(MerchantIconPictures::canDrawSymbol("house.fill"));
    QVERIFY(!MerchantIconPictures::canDrawSymbol("no.such.symbol"));
}

void StyledViewsTests::merchantIconViewRoundsByAFifth() {
    QCOMPARE(MerchantIconView({}, 20).cornerRadius(), 4.0);
    QCOMPARE(MerchantIconView({}, 44).cornerRadius(), 8.8);
}

QTEST_MAIN(StyledViewsTests)
#include "StyledViewsTests.moc"
