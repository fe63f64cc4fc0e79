// A button or a switch whose title gives way: judged by the title its style draws, it is whole, and drawn as the
// plain control draws it, wherever the control is as wide as the plain one asks to be; narrower, it ends in "…",
// fits inside the control and the tooltip holds it whole.

#include <memory>

#include <QApplication>
#include <QCheckBox>
#include <QFontMetricsF>
#include <QImage>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

#include "Appearance/SkinStore.h"
#include "Controls/FittingTitle.h"
#include "DrawnTitle.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

// The widest window the tests lay out.
constexpr int kWidestWindow = 2560;

enum class Kind { button, toggle };

// The titles that give way in the application's panes.
const QString kCorrectTitle = QString::fromUtf8("Correct Date, Amount or Description\u2026");
const QString kRememberTitle = QStringLiteral("Remember for similar transactions");

// A fitting control and the plain one with the same title, side by side in one host (the same font and style).
struct Pair {
    QWidget host;
    QAbstractButton* fitting = nullptr;
    QAbstractButton* plain = nullptr;
    Kind kind;

    Pair(Kind made, const QString& title) : kind(made) {
        if (made == Kind::button) {
            fitting = new FittingButton(title, &host);
            plain = new QPushButton(title, &host);
        } else {
            fitting = new FittingSwitch(title, &host);
            plain = new QCheckBox(title, &host);
        }
        host.resize(kWidestWindow + 20, 120);
        host.show();
    }

    // Both controls at `width`, the plain one below the fitting one.
    void setWidth(int width) {
        const int height = plain->sizeHint().height();
        fitting->setGeometry(0, 0, width, height);
        plain->setGeometry(0, height + 10, width, height);
    }

    // Where the style draws the title inside the fitting control.
    QRect titleArea() const {
        QStyleOptionButton option;
        option.initFrom(fitting);
        option.text = fitting->text();
        return fitting->style()->subElementRect(
            kind == Kind::button ? QStyle::SE_PushButtonContents : QStyle::SE_CheckBoxContents, &option, fitting);
    }
};

QString describe(Kind kind, const QString& title, int width, const QString& drawn) {
    return QStringLiteral("%1 \"%2\" %3 wide drew \"%4\"")
        .arg(kind == Kind::button ? QStringLiteral("button") : QStringLiteral("switch"), title)
        .arg(width)
        .arg(drawn);
}

}  // namespace

class FittingTitleTests : public QObject {
    Q_OBJECT

private slots:
    // The application's style and palette, so that controls have the sizes they have on screen.
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void drawnWholeWhereverThereIsRoom_data();
    void drawnWholeWhereverThereIsRoom();
    void cutExactlyWhereTheRoomEnds_data();
    void cutExactlyWhereTheRoomEnds();
};

void FittingTitleTests::drawnWholeWhereverThereIsRoom_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("title");
    QTest::newRow("correct button") << Kind::button << kCorrectTitle;
    QTest::newRow("remember switch") << Kind::toggle << kRememberTitle;
    // Each title in the other control too: the style keeps other room beside it.
    QTest::newRow("correct as a switch") << Kind::toggle << kCorrectTitle;
    QTest::newRow("remember as a button") << Kind::button << kRememberTitle;
}

// Every width from the narrowest the control allows to the widest window.
void FittingTitleTests::drawnWholeWhereverThereIsRoom() {
    QFETCH(Kind, kind);
    QFETCH(QString, title);
    Pair pair(kind, title);
    const int room = pair.plain->sizeHint().width();
    const int narrowest = pair.fitting->minimumSizeHint().width();
    QVERIFY(narrowest < room);
    const QFontMetricsF metrics(pair.fitting->font(), pair.fitting);
    qsizetype kept = 0;
    for (int width = narrowest; width <= kWidestWindow; ++width) {
        pair.setWidth(width);
        const QString drawn = drawnTitle(*pair.fitting);
        const QString where = describe(kind, title, width, drawn);
        QVERIFY2(metrics.horizontalAdvance(drawn) <= pair.titleArea().width(), qPrintable(where + ", clipped"));
        if (width >= room) {
            QVERIFY2(drawn == title, qPrintable(where));
            QVERIFY2(pair.fitting->toolTip().isEmpty(), qPrintable(where));
            // Drawn as the plain control is; the wide end is the same picture over and over.
            if (width <= room + 40) {
                QVERIFY2(pair.fitting->grab().toImage() == pair.plain->grab().toImage(), qPrintable(where));
            }
        } else {
            QVERIFY2(drawn.endsWith(QString::fromUtf8("\u2026")) && drawn.size() > 1, qPrintable(where));
            QVERIFY2(title.startsWith(drawn.chopped(1)) && drawn.size() <= title.size(), qPrintable(where));
            QVERIFY2(pair.fitting->toolTip() == title, qPrintable(where));
        }
        // A wider control never draws less of its title.
        QVERIFY2(drawn.size() >= kept, qPrintable(where));
        kept = drawn.size();
    }
}

void FittingTitleTests::cutExactlyWhereTheRoomEnds_data() {
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QString>("title");
    // Every beginning of the two titles, so that their widths end at many fractions of a pixel.
    for (const QString& title : {kCorrectTitle, kRememberTitle}) {
        for (qsizetype length = 12; length <= title.size(); ++length) {
            const QString part = title.left(length);
            QTest::addRow("button \"%s\"", qPrintable(part)) << Kind::button << part;
            QTest::addRow("switch \"%s\"", qPrintable(part)) << Kind::toggle << part;
        }
    }
}

// Whole at the width the plain control asks for, cut one pixel narrower.
void FittingTitleTests::cutExactlyWhereTheRoomEnds() {
    QFETCH(Kind, kind);
    QFETCH(QString, title);
    Pair pair(kind, title);
    const int room = pair.plain->sizeHint().width();
    pair.setWidth(room);
    QString drawn = drawnTitle(*pair.fitting);
    QVERIFY2(drawn == title, qPrintable(describe(kind, title, room, drawn)));
    QVERIFY(pair.fitting->toolTip().isEmpty());
    pair.setWidth(room - 1);
    drawn = drawnTitle(*pair.fitting);
    QVERIFY2(drawn.endsWith(QString::fromUtf8("\u2026")) && drawn != title,
             qPrintable(describe(kind, title, room - 1, drawn)));
    QCOMPARE(pair.fitting->toolTip(), title);
}

QTEST_MAIN(FittingTitleTests)
#include "FittingTitleTests.moc"
