/*
 * Checks the shared widgets and the style that draws them, by measuring their layout and by
 * reading pixels from pictures grabbed of them. The skin is applied once at the start through the
 * store, and the expected colors are mostly asked of the theme at the moment of comparison,
 * because the scroll bar test switches skins as it goes. Widths are computed from the fonts in use
 * instead of being written down, so the checks hold whichever fonts are installed. Tests of labels
 * and rows show the widget first, since layout and elision depend on its real size.
 */
#include <algorithm>
#include <optional>
#include <set>

#include <QApplication>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QToolButton>
#include <QTest>

#include "Appearance/ElidedLabel.h"
#include "Appearance/LedgerStyle.h"
#include "Appearance/MerchantIconArtwork.h"
#include "Appearance/MerchantIconPictures.h"
#include "Appearance/MerchantIconView.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Appearance/WrappingLabel.h"
#include "AppearanceTestSupport.h"
#include "Reports/SymbolRow.h"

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
    void scrollBarsShowTheirHandleAndArrows_data();
    void scrollBarsShowTheirHandleAndArrows();
    void pageKeepsItsColumnAtTheLeftAndAtMost1400();
    void metricTileShrinksItsValueThenCuts();
    void elidedLabelKeepsToItsLines_data();
    void elidedLabelKeepsToItsLines();
    void longTextsLeaveTheAmountBesideThemInView();
    void wrappingLabelKeepsToItsWidthAndLines();
    void symbolStandsOnTheFirstLineOfItsText();
    void merchantIconPicturesAreCachedAndFallBack();
    void merchantIconViewRoundsByAFifth();

private:
    // Kept for the whole run, because the installed store goes on saving to it when the scroll bar
    // rows change the skin.
    std::unique_ptr<QSettings> settings_;
};

// Tests that run before the scroll bar rows see the forest skin in light mode.
void StyledViewsTests::initTestCase() {
    settings_ = AppearanceTest::memorySettings(QStringLiteral("views"));
    AppearanceTest::installStore(*settings_).update({Skin::forest, AppearanceMode::light, true});
}

void StyledViewsTests::moneyTextShowsTheAccentOnlyForGains_data() {
    QTest::addColumn<qint64>("cents");
    QTest::addColumn<bool>("colored");
    QTest::addColumn<bool>("accent");
    QTest::addColumn<QString>("text");
    // One cent is the smallest gain, so with the zero and minus one rows it marks the exact border
    // of the accent: the amount must be above zero and coloring must be on.
    QTest::newRow("one cent, colored") << qint64(1) << true << true << QStringLiteral("$0.01");
    QTest::newRow("zero, colored") << qint64(0) << true << false << QStringLiteral("$0.00");
    // The sign is the true minus character U+2212 and not a hyphen, and it stands before the
    // currency sign.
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
    // The color is read through the label's foreground role, which is the one it paints its text
    // with.
    QCOMPARE(money.palette().color(money.foregroundRole()), accent ? Theme::accent() : Theme::primaryText());
}

void StyledViewsTests::categoryDotsPickPaletteSlots() {
    QCOMPARE(CategoryDot(9).sizeHint(), QSize(9, 9));
    CategoryDot dot(9);
    const QImage nine = dot.grab().toImage();
    // Index 9 wraps round the eight palette entries to slot 1, and pixel (4, 4) is the middle of
    // the 9 by 9 dot.
    QCOMPARE(nine.pixelColor(4, 4).rgb(), Theme::palette()[1].rgb());
    // A negative index has no slot and gives gray, as the theme's own lookup does.
    dot.setColorIndex(-1);
    QCOMPARE(dot.grab().toImage().pixelColor(4, 4).rgb(), Theme::gray().rgb());
}

void StyledViewsTests::accentButtonsFollowTheirControlSize() {
    // Five control sizes share three sets of measures: mini equals small, and large equals extra
    // large. Regular differs from large only in its vertical padding, 5 against 7.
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
        // Measured as a single line with mnemonics, as a button measures its own label, or the
        // sizes could differ.
        const QSize text = fm.size(Qt::TextSingleLine | Qt::TextShowMnemonic, QStringLiteral("Import"));
        // The button is its text plus the padding on both sides and nothing more: at regular size
        // that adds 24 to the width and 10 to the height.
        QCOMPARE(button.sizeHint(), QSize(text.width() + 2 * c.horizontal, text.height() + 2 * c.vertical));
    }
    QPushButton button(QStringLiteral("Import"));
    AccentButtonStyle::apply(&button);
    button.resize(button.sizeHint());
    const QImage picture = button.grab().toImage();
    // Row 2 is still padding, since the smallest vertical padding is 3, so the pixel shows the
    // button's fill and not a letter.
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
    // The arrow's width is asked of the style, so the test follows a change of that measure; the
    // check for more than zero keeps the comparison below from passing with no room added.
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
    // Samples every third pixel in both directions, which is enough to hit any patch of accent at
    // least 3 by 3 pixels large.
    for (int x = 0; x < picture.width(); x += 3)
        for (int y = 0; y < picture.height(); y += 3) QVERIFY(picture.pixelColor(x, y).rgb() != Theme::accent().rgb());
}

void StyledViewsTests::groupBoxesAreLedgerPanels() {
    QGroupBox titled(QStringLiteral("Spending"));
    auto* inside = new QVBoxLayout(&titled);
    inside->addWidget(new QLabel(QStringLiteral("content")));
    titled.resize(400, 200);
    // Showing the box polishes it, so the margins are read after the style has been applied.
    titled.show();
    const QMargins margins = titled.contentsMargins();
    const int title = QFontMetrics(Theme::serifFont(21)).height();
    // The top margin holds the usual 20, the height of the title in the 21 pixel serif font, and a
    // gap of 16. Without a title, as in the second box, it stays at 20.
    QCOMPARE(margins, QMargins(20, 20 + title + 16, 20, 20));
    QGroupBox plain;
    plain.resize(200, 100);
    plain.show();
    QCOMPARE(plain.contentsMargins(), QMargins(20, 20, 20, 20));
    // The surface fills the panel; the corners stay outside it.
    const QImage picture = titled.grab().toImage();
    // This point lies inside the margins and to the right of the short word in the label, so it
    // shows bare surface.
    QCOMPARE(picture.pixelColor(200, 150).rgb(), Theme::surface().rgb());
}

// The skin and the orientation travel as integers and are cast back in the test. The forest skin
// gives 12 rows (three lengths, light and dark, two orientations) and each other skin gives 4.
void StyledViewsTests::scrollBarsShowTheirHandleAndArrows_data() {
    QTest::addColumn<int>("skin");
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("length");
    for (const Skin skin : allCases<Skin>()) {
        for (bool dark : {false, true}) {
            for (int orientation : {int(Qt::Vertical), int(Qt::Horizontal)}) {
                // Every length in the forest skin; in the others, the length of a page's bar.
                for (int length : {60, 240, 900}) {
                    if (skin != Skin::forest && length != 240) continue;
                    QTest::addRow("%s, %s, %s, %d long", std::string(rawValue(skin)).c_str(), dark ? "dark" : "light",
                                  orientation == Qt::Vertical ? "vertical" : "horizontal", length)
                        << int(skin) << dark << orientation << length;
                }
            }
        }
    }
}

// A scroll bar of any length, in every skin, light or dark, paints all of itself, a handle that stands apart from its
// groove at a glance where the value puts it (its fill, or else its whole edge, at least 3:1 against the groove by
// the WCAG ratio), and both arrows.
void StyledViewsTests::scrollBarsShowTheirHandleAndArrows() {
    QFETCH(int, skin);
    QFETCH(bool, dark);
    QFETCH(int, orientation);
    QFETCH(int, length);
    // The skin set here stays in force after the last row, so later tests must ask the theme for
    // colors and not assume the forest skin.
    SkinStore::shared().update({Skin(skin), dark ? AppearanceMode::dark : AppearanceMode::light, true});
    QScrollBar bar(static_cast<Qt::Orientation>(orientation));
    // The bar keeps the thickness it asks for, and only its length comes from the data row.
    const int thickness = orientation == Qt::Vertical ? bar.sizeHint().width() : bar.sizeHint().height();
    bar.resize(orientation == Qt::Vertical ? QSize(thickness, length) : QSize(length, thickness));
    // The page step is smaller than the range, so the handle has room to travel, and the values 0
    // and 100 put it at opposite ends.
    bar.setRange(0, 100);
    bar.setPageStep(40);
    // Fills in the style option by hand, because the scroll bar's own method for that is
    // protected. It reads the bar at each call, so after a change of value it returns the new
    // rectangles.
    const auto sub = [&bar](QStyle::SubControl control) {
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = bar.orientation();
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.pageStep = bar.pageStep();
        option.singleStep = bar.singleStep();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        option.upsideDown = false;
        // A style may tell the direction from this flag as well as from the orientation field, so
        // the two have to agree.
        if (bar.orientation() == Qt::Horizontal) option.state |= QStyle::State_Horizontal;
        return bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, control, &bar);
    };
    // Collects the distinct colors in an area; their number tells a drawn shape from a flat fill.
    const auto colours = [](const QImage& picture, const QRect& area) {
        std::set<QRgb> seen;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) seen.insert(picture.pixel(x, y));
        }
        return seen;
    };
    // Empty until one pass has measured a handle, so the check for movement runs only in the pass
    // after it.
    std::optional<QRect> firstHandle;
    for (int value : {0, 100}) {
        bar.setValue(value);
        // Converted to a format with an alpha channel, so a pixel the style left unpainted can
        // show up as not fully opaque.
        const QImage picture = bar.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(picture.size(), bar.size());
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) QCOMPARE(qAlpha(picture.pixel(x, y)), 255);
        }
        for (QStyle::SubControl arrow : {QStyle::SC_ScrollBarSubLine, QStyle::SC_ScrollBarAddLine}) {
            const QRect area = sub(arrow).intersected(picture.rect());
            QVERIFY(!area.isEmpty());
            // A background and a plain border would account for two colors, so a third is taken as
            // the sign of an arrow.
            QVERIFY2(colours(picture, area).size() > 2, "an arrow is drawn");
        }
        const QRect handle = sub(QStyle::SC_ScrollBarSlider);
        const QRect groove = sub(QStyle::SC_ScrollBarGroove);
        // A short bar may have no handle, or one that fills the groove. There is then no free
        // groove to compare it with, so the pass ends after the checks of paint and arrows.
        if (handle.isEmpty() || handle == groove) continue;  // too short for a handle
        // Where the handle is not, along the groove: the page before or after it.
        const QRect page = value == 0 ? sub(QStyle::SC_ScrollBarAddPage) : sub(QStyle::SC_ScrollBarSubPage);
        // At value 0 the handle stands at the start and the free part lies after it; at 100 it is
        // the other way round. An empty rectangle would make the color sampled from its center
        // meaningless.
        QVERIFY(!page.isEmpty());
        const QColor inHandle = picture.pixelColor(handle.center());
        const QColor inGroove = picture.pixelColor(page.center());
        // The fill, or else the weakest pixel of the handle's edge.
        double edge = 21;
        // The contrast ratio runs from 1 to 21, so the start value of 21 gives way to whatever the
        // edge pixels measure. Keeping the minimum means that one faint pixel spoils the whole
        // edge: the outline has to be strong all the way round.
        for (int x = handle.left(); x <= handle.right(); ++x) {
            for (int y = handle.top(); y <= handle.bottom(); ++y) {
                const bool onEdge = x == handle.left() || x == handle.right() || y == handle.top() || y == handle.bottom();
                if (onEdge) edge = std::min(edge, Theme::contrast(picture.pixelColor(x, y), inGroove));
            }
        }
        const double fill = Theme::contrast(inHandle, inGroove);
        // One of the two is enough: a handle with a fill of 1.8 and an edge of 3.4 passes, while
        // 2.5 and 2.9 fail.
        QVERIFY2(std::max(fill, edge) >= 3.0,
                 qPrintable(QStringLiteral("the handle %1 (fill %2:1, edge %3:1) on the groove %4")
                                .arg(inHandle.name())
                                .arg(fill, 0, 'f', 2)
                                .arg(edge, 0, 'f', 2)
                                .arg(inGroove.name())));
        if (firstHandle) QVERIFY2(handle != *firstHandle, "the handle follows the value");
        firstHandle = handle;
    }
}

void StyledViewsTests::pageKeepsItsColumnAtTheLeftAndAtMost1400() {
    Page page(QStringLiteral("Reports"), QStringLiteral("What came in and went out."));
    page.contentLayout()->addWidget(new QLabel(QStringLiteral("short")));
    page.resize(1800, 600);
    page.show();
    // Lets pending layout events run, so that the positions read below belong to the new size.
    QApplication::processEvents();
    QCOMPARE(page.column()->x(), 0);
    // At 1800 the page is wider than the column's limit, so the column stops there and stays at
    // the left edge instead of being centered.
    QCOMPARE(page.column()->width(), Page::kMaximumWidth);
    QCOMPARE(page.header()->x(), Page::kPadding);
    QCOMPARE(page.header()->titleLabel()->font().pixelSize(), 38);
    QCOMPARE(page.header()->subtitleLabel()->font().pixelSize(), 15);
    // Below the limit the column shrinks with the page, still starting at the left edge.
    page.resize(900, 600);
    QApplication::processEvents();
    QVERIFY(page.column()->width() < 900);
    QCOMPARE(page.column()->x(), 0);
    QCOMPARE(page.viewport()->palette().color(QPalette::Window), Theme::canvas());
}

void StyledViewsTests::metricTileShrinksItsValueThenCuts() {
    // Without a detail text the tile creates no label for it, so callers have to expect a null
    // pointer.
    MetricTile plain(QStringLiteral("Spending"), QStringLiteral("$4,210"), std::nullopt, "chart.pie", Qt::red);
    QVERIFY(plain.detailLabel() == nullptr);
    MetricTile tile(QStringLiteral("Spending"), QStringLiteral("$1,234,567,890.12"), QStringLiteral("After refunds"),
                    "chart.pie", Qt::red);
    QVERIFY(tile.detailLabel() != nullptr);
    ShrinkingLabel* value = tile.valueLabel();
    value->resize(2000, 50);
    QCOMPARE(value->fittedPixelSize(), 36);
    value->resize(120, 50);
    // The text shrinks to no less than 60 percent of its full size: 36 * 0.6 is 21.6, rounded up
    // to 22. At a width of 120 even that is too wide, so the size stays at the floor.
    QCOMPARE(value->fittedPixelSize(), int(std::ceil(36 * 0.6)));
    // Between the two, the largest size whose text fits; a new text is fitted again at the same width.
    auto advanceAt = [value](int size) {
        QFont font = value->font();
        font.setPixelSize(size);
        return QFontMetrics(font).horizontalAdvance(value->text());
    };
    // The label gets exactly the width its text needs at 29 pixels, so 29 must fit. A larger size
    // is allowed too, as long as it fits and the next one up would not, or it is already the full
    // 36.
    value->resize(advanceAt(29), 50);
    QVERIFY(value->fittedPixelSize() >= 29);
    QVERIFY(advanceAt(value->fittedPixelSize()) <= value->width());
    QVERIFY(value->fittedPixelSize() == 36 || advanceAt(value->fittedPixelSize() + 1) > value->width());
    // No resize follows, so the return to full size shows that setting a text starts the fitting
    // again by itself.
    value->setText(QStringLiteral("$4"));
    QCOMPARE(value->fittedPixelSize(), 36);
}

// The lines column is an exact count when there is a limit. With a maximum of 0, which means no
// limit, it is only a lower bound, since the real count varies with the font.
void StyledViewsTests::elidedLabelKeepsToItsLines_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maximumLines");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");
    const QString sentence = QStringLiteral("Spending on groceries rose by a fifth compared with January, mostly at ")
                                 .repeated(4);
    QTest::newRow("short text, whole") << QStringLiteral("Groceries") << 1 << 1 << false;
    QTest::newRow("long text on one line") << sentence << 1 << 1 << true;
    QTest::newRow("long text on two lines") << sentence << 2 << 2 << true;
    // 400 digits without a space offer no place to wrap, so the label has to break inside the word
    // and still cut at the second line.
    QTest::newRow("one word wider than the line breaks inside it") << QString(400, QLatin1Char('7')) << 2 << 2 << true;
    QTest::newRow("line breaks read as spaces on one line") << QStringLiteral("Keep\nthe receipt") << 1 << 1 << false;
    QTest::newRow("line breaks start lines when there are several") << QStringLiteral("Keep\nthe\nreceipt") << 3 << 3
                                                                     << false;
    QTest::newRow("no limit: as many lines as it takes, nothing cut") << sentence << 0 << 7 << false;
}

void StyledViewsTests::elidedLabelKeepsToItsLines() {
    QFETCH(QString, text);
    QFETCH(int, maximumLines);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    ElidedLabel label(text, maximumLines);
    label.setFont(Theme::interfaceFont(13));
    label.resize(240, 200);
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    const QStringList shown = label.shownLines();
    if (maximumLines == 0) {
        QVERIFY(shown.size() >= lines);
        // Spaces are taken out on both sides, because those at a line's end may be dropped in
        // wrapping; the other characters must all be there in order.
        QCOMPARE(shown.join(QString()).remove(' '), QString(text).remove(' '));
    } else {
        QCOMPARE(shown.size(), lines);
    }
    QCOMPARE(label.isElided(), cut);
    // The whole text appears as a tooltip only when something was cut, and text() returns it uncut
    // in both cases.
    QCOMPARE(label.toolTip(), cut ? text : QString());
    QCOMPARE(label.text(), text);
    const QFontMetrics metrics(label.font());
    for (const QString& line : shown) {
        QVERIFY2(metrics.horizontalAdvance(line) <= 240, qPrintable(line));
        QVERIFY(!line.contains('\n'));
    }
    // A cut text ends in the single ellipsis character U+2026, which has to fit within the 240
    // pixels as well.
    if (cut) QVERIFY(shown.last().endsWith(QChar(0x2026)));
    // The first line takes the font's height and each further one a line spacing, so three lines
    // need at least the height plus two spacings.
    QCOMPARE(label.heightForWidth(240) >= metrics.height() + (shown.size() - 1) * metrics.lineSpacing(), true);
    // Once the text fits, the tooltip goes.
    label.setText(QStringLiteral("Rent"));
    QVERIFY(!label.isElided());
    QVERIFY(label.toolTip().isEmpty());
}

void StyledViewsTests::longTextsLeaveTheAmountBesideThemInView() {
    // A description of 300 characters beside an amount, in a row 400 wide: the row asks for no more than the
    // amount and a few characters, and the amount is drawn whole.
    QWidget row;
    auto* layout = new QHBoxLayout(&row);
    auto* description = new ElidedLabel(QString(300, QLatin1Char('x')), 1, &row);
    auto* wrapping = new WrappingLabel(QString(300, QLatin1Char('y')), &row);
    auto* amount = new MoneyText(-125000, QStringLiteral("USD"), true, &row);
    layout->addWidget(description, 1);
    layout->addWidget(wrapping, 1);
    layout->addWidget(amount);
    // Checked before the row is resized: a minimum above 400 would keep it from shrinking to that
    // width and push the amount out of view.
    QVERIFY(row.minimumSizeHint().width() < 400);
    row.resize(400, 60);
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    // Both right edges are in the row's coordinates, as the amount is a direct child of it.
    QVERIFY(amount->geometry().right() <= row.rect().right());
    // The two labels share the stretch while the amount has none, so they give up width and the
    // amount keeps what it asks for.
    QVERIFY(amount->width() >= amount->sizeHint().width());
    QVERIFY(description->isElided());
    QVERIFY(wrapping->isClipped());
    QCOMPARE(wrapping->toolTip(), wrapping->text());
}

void StyledViewsTests::wrappingLabelKeepsToItsWidthAndLines() {
    WrappingLabel label(QStringLiteral("DEBIT,02/12/2026,\"ORIG CO NAME:GUSTO ORIG ID:9138864001 DESC DATE:260212\""));
    label.setFont(Theme::captionFont());
    label.show();
    QVERIFY(QTest::qWaitForWindowExposed(&label));
    const QFontMetrics metrics(label.font());
    // Its minimum is a few characters, never its longest word.
    QVERIFY(label.minimumSizeHint().width() < metrics.horizontalAdvance(QStringLiteral("DEBIT,02/12/2026,\"ORIG")));
    label.resize(200, label.heightForWidth(200));
    // Without a limit the height grows until the whole text is in view, so nothing is clipped and
    // no tooltip is needed.
    QVERIFY(label.heightForWidth(200) > metrics.height());
    QVERIFY(!label.isClipped());
    QVERIFY(label.toolTip().isEmpty());
    // With a limit of two lines it is never taller than two, and shows the whole text on hover.
    label.setMaximumLines(2);
    // Three line spacings are the first height that could hold a third line, so staying below them
    // means two lines at most.
    QVERIFY(label.heightForWidth(200) < 3 * metrics.lineSpacing());
    QVERIFY(label.maximumHeight() < 3 * metrics.lineSpacing());
    label.resize(200, label.heightForWidth(200));
    QVERIFY(label.isClipped());
    QCOMPARE(label.toolTip(), label.text());
    // Its height follows a text set through QLabel, and a new font, at a width it has measured before.
    label.setMaximumLines(0);
    // Kept as the reference for the last comparison, which returns to this text and font.
    const int twoHundred = label.heightForWidth(200);
    // QLabel::setText is not virtual, so the call through the base class skips any setText of the
    // derived label. The height has to be measured anew even then.
    static_cast<QLabel&>(label).setText(QStringLiteral("DEBIT"));
    QVERIFY(label.heightForWidth(200) < twoHundred);
    // Five letters, a space and then 54 letters in one run: wide enough at 200 pixels to need
    // several lines, and with a word that has to be broken.
    static_cast<QLabel&>(label).setText(QString(60, QLatin1Char('w')).replace(5, 1, QLatin1Char(' ')));
    const int wide = label.heightForWidth(200);
    QVERIFY(wide > metrics.height());
    QFont larger = label.font();
    // QFont::pixelSize is -1 for a font set in points, so the real size is taken from QFontInfo
    // before it is doubled.
    larger.setPixelSize(QFontInfo(larger).pixelSize() * 2);
    label.setFont(larger);
    QVERIFY(label.heightForWidth(200) > wide);
    label.setFont(Theme::captionFont());
    label.setText(QStringLiteral("DEBIT,02/12/2026,\"ORIG CO NAME:GUSTO ORIG ID:9138864001 DESC DATE:260212\""));
    // Text and font are back to the start, so any other height would be a measurement left over
    // from the steps between.
    QCOMPARE(label.heightForWidth(200), twoHundred);
    // A tooltip of the caller's own stays.
    label.setToolTip(QStringLiteral("From the bank"));
    label.resize(600, 60);
    QCOMPARE(label.toolTip(), QStringLiteral("From the bank"));
}

void StyledViewsTests::symbolStandsOnTheFirstLineOfItsText() {
    // A bullet before two lines of text and a button taller than a line: the bullet and the first line share
    // their middle with the button, whatever the text's length.
    QWidget row;
    row.resize(300, 200);
    auto* bullet = new QLabel(QStringLiteral("\u2022"), &row);
    auto* symbol = new QLabel(Theme::symbolText("info.circle"), &row);
    symbol->setFont(Theme::symbolFont(14));
    auto* text = new WrappingLabel(QStringLiteral("Spending rose by a fifth compared with January, mostly at the market"),
                                   &row);
    auto* button = new QPushButton(QStringLiteral("Show"), &row);
    // Taller than a line of text, so lining up the tops would leave the first line above the
    // button's middle.
    button->setMinimumHeight(36);
    auto* column = new QVBoxLayout(&row);
    column->addLayout(symbolRow(bullet, text, button, 8));
    auto* second = new WrappingLabel(QStringLiteral("One line"), &row);
    // A row may do without a button at its end; null leaves that place out.
    column->addLayout(symbolRow(symbol, second, nullptr, 8));
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    const QFontMetrics metrics(text->font());
    QVERIFY(text->height() > metrics.height());  // it wraps
    // Middles are brought into the row's coordinates, since the widgets are compared with each
    // other.
    const auto middle = [&row](QWidget* widget) { return widget->mapTo(&row, widget->rect().center()).y(); };
    // The middle of the first line lies half a line's height below the top of the text's contents.
    // The middle of the whole label would move down with each line it wraps to.
    const int firstLine = text->mapTo(&row, QPoint(0, 0)).y() + text->contentsRect().top() + metrics.height() / 2;
    // One pixel of difference is allowed, because halving odd heights rounds.
    QVERIFY2(std::abs(middle(bullet) - firstLine) <= 1, qPrintable(QString::number(middle(bullet) - firstLine)));
    QVERIFY(std::abs(middle(button) - firstLine) <= 1);
    const int secondLine = second->mapTo(&row, QPoint(0, 0)).y() + QFontMetrics(second->font()).height() / 2;
    QVERIFY(std::abs(middle(symbol) - secondLine) <= 1);
}

void StyledViewsTests::merchantIconPicturesAreCachedAndFallBack() {
    // Starts with an empty cache, so the first picture is drawn in this test.
    MerchantIconPictures::clearCache();
    const MerchantIconDescriptor initials{std::nullopt, std::nullopt, "JS", Tone::neutral};
    const QImage first = MerchantIconPictures::image(initials);
    QCOMPARE(first.deviceIndependentSize(), QSizeF(96, 96));
    // An equal cache key means that both images share the same data, so the second call returned
    // the stored picture and did not draw it again.
    QCOMPARE(MerchantIconPictures::image(initials).cacheKey(), first.cacheKey());
    MerchantIconDescriptor sage = initials;
    sage.tone = Tone::sage;
    // The tone has to be part of what the cache goes by, or the sage icon would come back in the
    // neutral color.
    QVERIFY(MerchantIconPictures::image(sage).cacheKey() != first.cacheKey());

    // A logo without a picture shows the tinted square, not an empty one; so does "?".
    const QColor tint = Theme::color(MerchantIconArtwork::tint(Tone::forest));
    // The second descriptor carries a symbol that can be drawn, and the square behind it must
    // still have the tint of its tone.
    for (const MerchantIconDescriptor& d : {MerchantIconDescriptor{"zelle", std::nullopt, "Z", Tone::forest},
                                            MerchantIconDescriptor{"zelle", "house.fill", "Z", Tone::forest},
                                            MerchantIconDescriptor{std::nullopt, std::nullopt, "?", Tone::forest}}) {
        const QImage picture = MerchantIconPictures::image(d);
        // The point is in real pixels: the icon measures 96 logical units, so column 96 exists
        // only because the picture holds more than one pixel per unit. Row 20 is near the top,
        // where the tint should show.
        QCOMPARE(picture.pixelColor(96, 20).rgb(), tint.rgb());
        int toned = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) toned += picture.pixelColor(x, y).rgb() != tint.rgb() ? 1 : 0;
        // Counts the pixels that differ from the tint; more than 200 of them means that something
        // is drawn on the square.
        QVERIFY(toned > 200);
    }
    QVERIFY(MerchantIconPictures::canDrawSymbol("house.fill"));
    QVERIFY(!MerchantIconPictures::canDrawSymbol("no.such.symbol"));
}

void StyledViewsTests::merchantIconViewRoundsByAFifth() {
    // The radius follows from the size alone, so an empty descriptor will do: 20 / 5 is 4 and 44 /
    // 5 is 8.8, with the fraction kept.
    QCOMPARE(MerchantIconView({}, 20).cornerRadius(), 4.0);
    QCOMPARE(MerchantIconView({}, 44).cornerRadius(), 8.8);
}

QTEST_MAIN(StyledViewsTests)
#include "StyledViewsTests.moc"
