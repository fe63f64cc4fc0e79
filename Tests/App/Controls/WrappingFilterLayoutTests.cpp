/*
 * Checks a layout that fills rows from the left and starts a new row when the next item and its
 * spacing would pass the width. The row breaking, the total size and the placements are tried
 * first as static functions on plain sizes, with no widgets. The last test then puts real widgets
 * in the layout and expects the same arithmetic from its height for width, geometry and size
 * hints.
 */
#include <QLabel>
#include <QTest>
#include <QWidget>

#include "Controls/WrappingFilterLayout.h"

using namespace mossbridge;
using Layout = WrappingFilterLayout;

class WrappingFilterLayoutTests : public QObject {
    Q_OBJECT

private slots:
    void rowsBreakAtTheWidth_data();
    void rowsBreakAtTheWidth();
    void sizeThatFits();
    void placesRowsLeftAlignedAndCentredVertically();
    void widgetLayoutGivesHeightForWidth();
};

using Indexes = QList<QList<int>>;

// Keeps only each item's position in the input list, so a skipped item shows as a gap, as in {0,
// 2}.
static Indexes indexes(const std::vector<Layout::Row>& rows) {
    Indexes result;
    for (const auto& row : rows) {
        QList<int> one;
        for (const auto& item : row) one << item.index;
        result << one;
    }
    return result;
}

void WrappingFilterLayoutTests::rowsBreakAtTheWidth_data() {
    QTest::addColumn<QList<QSize>>("sizes");
    QTest::addColumn<int>("width");  // -1: no width
    QTest::addColumn<Indexes>("expected");
    const QList<QSize> three{{40, 20}, {30, 20}, {50, 20}};
    QTest::newRow("no views") << QList<QSize>{} << 100 << Indexes{};
    QTest::newRow("no width keeps one row") << three << -1 << Indexes{{0, 1, 2}};
    // The width is 78 and the first two items fill it exactly, so the limit itself still fits; the
    // third would need 136.
    QTest::newRow("exact fit of two with spacing") << three << 40 + 8 + 30 << Indexes{{0, 1}, {2}};
    // At 77 the second item moves down, and the third cannot join it, as 30 + 8 + 50 is 88.
    QTest::newRow("one point less moves the second") << three << 40 + 8 + 30 - 1 << Indexes{{0}, {1}, {2}};
    QTest::newRow("wider than the width stands alone") << QList<QSize>{{10, 10}, {200, 10}, {10, 10}} << 100
                                                       << Indexes{{0}, {1}, {2}};
    // 40 + 8 + 30 is just 78, so the row holds only if the empty item adds no spacing either; one
    // more gap would make 86.
    QTest::newRow("zero width takes no place") << QList<QSize>{{40, 20}, {0, 20}, {30, 20}} << 78 << Indexes{{0, 2}};
    QTest::newRow("zero height takes no place") << QList<QSize>{{40, 20}, {25, 0}, {30, 20}} << 78 << Indexes{{0, 2}};
}

void WrappingFilterLayoutTests::rowsBreakAtTheWidth() {
    QFETCH(QList<QSize>, sizes);
    QFETCH(int, width);
    QFETCH(Indexes, expected);
    const std::vector<QSize> list(sizes.begin(), sizes.end());
    QCOMPARE(indexes(Layout::rows(list, 8, width < 0 ? std::nullopt : std::optional<int>(width))), expected);
}

void WrappingFilterLayoutTests::sizeThatFits() {
    // With no items the proposed width is kept and the height is 0.
    QCOMPARE(Layout::sizeThatFits({}, 8, 300), QSize(300, 0));
    QCOMPARE(Layout::sizeThatFits({}, 8, std::nullopt), QSize(0, 0));
    const std::vector<QSize> sizes{{40, 20}, {30, 28}, {50, 10}};
    // One row without a width: its width is the items plus spacing, its height the tallest.
    QCOMPARE(Layout::sizeThatFits(sizes, 8, std::nullopt), QSize(40 + 30 + 50 + 16, 28));
    // Two rows at 80: (40, 30) then (50); heights 28 + 8 + 10; the width stays the proposed one.
    QCOMPARE(Layout::sizeThatFits(sizes, 8, 80), QSize(80, 46));
    // A view wider than the width keeps the proposed width.
    QCOMPARE(Layout::sizeThatFits({{200, 10}}, 8, 100), QSize(100, 10));
}

void WrappingFilterLayoutTests::placesRowsLeftAlignedAndCentredVertically() {
    // At spacing 6 the first two items take 20 + 6 + 30 = 56 of the 60, so the third starts a
    // second row. The rectangle's corner (10, 5) shifts every result.
    const auto placed = Layout::placements({{20, 20}, {30, 28}, {50, 10}}, 6, QRect(10, 5, 60, 500));
    QCOMPARE(placed.size(), std::size_t(3));
    QCOMPARE(placed[0], std::make_pair(0, QRect(10, 5 + 4, 20, 20)));  // 4 lower than the 28-tall neighbour
    QCOMPARE(placed[1], std::make_pair(1, QRect(36, 5, 30, 28)));
    QCOMPARE(placed[2], std::make_pair(2, QRect(10, 5 + 28 + 6, 50, 10)));
}

void WrappingFilterLayoutTests::widgetLayoutGivesHeightForWidth() {
    QWidget host;
    auto* layout = new WrappingFilterLayout(6, &host);
    QList<QWidget*> chips;
    for (int i = 0; i < 5; ++i) {
        auto* chip = new QWidget(&host);
        chip->setFixedSize(50, 20);
        layout->addWidget(chip);
        chips << chip;
    }
    // Hidden after it was added, the label must take neither width nor spacing, or the heights and
    // hints below would change.
    auto* hidden = new QLabel(QStringLiteral("hidden"), &host);
    layout->addWidget(hidden);
    hidden->hide();
    QVERIFY(layout->hasHeightForWidth());
    QCOMPARE(layout->heightForWidth(50 * 5 + 6 * 4), 20);
    // Two chips fill 106 exactly, so five make three rows: 60 of chips and 12 of spacing.
    QCOMPARE(layout->heightForWidth(50 * 2 + 6), 20 * 3 + 6 * 2);
    host.resize(170, 100);
    // Three chips take 162 of the 170 and a fourth would need 218, so chip 3 opens the second row
    // at y 26.
    layout->setGeometry(QRect(0, 0, 170, 100));
    QCOMPARE(chips[2]->geometry(), QRect(112, 0, 50, 20));
    QCOMPARE(chips[3]->geometry(), QRect(0, 26, 50, 20));
    QCOMPARE(layout->sizeHint(), QSize(50 * 5 + 6 * 4, 20));
    // The least width is that of one chip, which lets the host narrow until each chip has its own
    // row.
    QCOMPARE(layout->minimumSize(), QSize(50, 20));
}

QTEST_MAIN(WrappingFilterLayoutTests)
#include "WrappingFilterLayoutTests.moc"
