// A button that opens its menu on a click draws its arrow on its text's line: the arrow's middle is the middle of the
// text's capitals, within a pixel, at every size of text the theme has, on every screen that has such a button (the
// Reports screen's "Services" and "Export", the users of a card on Settings).
// Both are measured in what the button draws: the arrow is what a menu adds to the button's picture, the capitals
// what a line of them adds to it.

#include <optional>

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include "AppTestSupport.h"
#include "LayoutAtRest.h"
#include "Appearance/SkinStore.h"
#include "Appearance/Theme.h"
#include "Runtime/AppSection.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/MainWindow.h"
#include "ShownWindow.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using Window = mossbridge::testing::ShownWindow;

namespace {

QImage picture(QToolButton* button) { return button->grab().toImage().convertToFormat(QImage::Format_RGB32); }

// The rows, in the button's pixels, where `with` differs from `without`: their middle, or none when they are alike.
std::optional<double> middleOfChange(const QImage& with, const QImage& without) {
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < with.height() && y < without.height(); ++y) {
        for (int x = 0; x < with.width() && x < without.width(); ++x) {
            if (with.pixel(x, y) == without.pixel(x, y)) continue;
            if (top < 0) top = y;
            bottom = y;
            break;
        }
    }
    if (top < 0) return std::nullopt;
    const double ratio = with.devicePixelRatio();
    return (top + bottom + 1) / 2.0 / ratio;
}

// Where the arrow and the text's capitals are drawn, as middles of rows; the button is drawn as it was after.
struct Middles {
    std::optional<double> arrow;
    std::optional<double> capitals;
};

Middles measure(QToolButton* button) {
    QPointer<QMenu> menu = button->menu();
    const QString text = button->text();
    const QImage drawn = picture(button);
    button->setMenu(nullptr);
    const QImage withoutMenu = picture(button);
    button->setMenu(menu);
    button->setText(QStringLiteral("HHHH"));
    const QImage capitals = picture(button);
    button->setText(QString());
    const QImage withoutText = picture(button);
    button->setText(text);
    return {middleOfChange(drawn, withoutMenu), middleOfChange(capitals, withoutText)};
}

// The buttons of the window that draw a menu's arrow of the style's: a click opens the menu, and the arrow is not
// hidden by a style sheet of the button's own.
QList<QToolButton*> menuButtons(const QWidget& window) {
    QList<QToolButton*> found;
    for (QToolButton* button : window.findChildren<QToolButton*>()) {
        if (!button->isVisible() || !button->menu() || button->popupMode() == QToolButton::MenuButtonPopup ||
            !button->styleSheet().isEmpty())
            continue;
        found << button;
    }
    return found;
}

QString named(const QToolButton* button) {
    return button->text().isEmpty() ? button->objectName() : QStringLiteral("\"%1\"").arg(button->text());
}

}  // namespace

class MenuArrowTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void theArrowSitsOnTheTextsLine_data();
    void theArrowSitsOnTheTextsLine();
};

void MenuArrowTests::theArrowSitsOnTheTextsLine_data() {
    QTest::addColumn<int>("section");
    QTest::addColumn<QStringList>("expected");  // object names of buttons the screen must show
    QTest::newRow("Reports") << int(AppSection::reports)
                             << QStringList{QStringLiteral("exportMenu"), QStringLiteral("paymentServicesPicker")};
    QTest::newRow("Settings") << int(AppSection::settings) << QStringList{};  // a card's users, where it has any
}

void MenuArrowTests::theArrowSitsOnTheTextsLine() {
    QFETCH(int, section);
    QFETCH(QStringList, expected);
    AppFixture fixture;
    Window w(fixture.runtimeWithDemoLedger(), QSize(1240, 820));
    w.runtime->setSection(static_cast<AppSection>(section));
    QVERIFY(mossbridge::testing::layoutAtRest(w.window));
    const QList<QToolButton*> buttons = menuButtons(w.window);
    for (const QString& name : expected) {
        QVERIFY2(std::any_of(buttons.cbegin(), buttons.cend(),
                             [&](const QToolButton* button) { return button->objectName() == name; }),
                 qPrintable(name + " shows"));
    }
    const struct {
        const char* role;
        QFont font;
    } kRoles[] = {{"caption", Theme::captionFont()},     {"subheadline", Theme::subheadlineFont()},
                  {"callout", Theme::calloutFont()},     {"body", Theme::bodyFont()},
                  {"title 3", Theme::title3Font()},      {"title 2", Theme::title2Font()},
                  {"title", Theme::titleFont()}};
    int judged = 0;
    for (QToolButton* button : buttons) {
        const QFont own = button->font();
        for (const auto& role : kRoles) {
            button->setFont(role.font);
            // The button as tall as the role's text asks; its width as laid out, with room for its text.
            button->resize(std::max(button->width(), button->sizeHint().width()), button->sizeHint().height());
            const Middles middles = measure(button);
            const QString where = QStringLiteral("%1 in the %2 role").arg(named(button), role.role);
            QVERIFY2(middles.arrow, qPrintable(where + ": no arrow drawn"));
            QVERIFY2(middles.capitals, qPrintable(where + ": no text drawn"));
            QVERIFY2(std::abs(*middles.arrow - *middles.capitals) <= 1.0,
                     qPrintable(QStringLiteral("%1: the arrow's middle at %2, the text's at %3 (%4 px tall)")
                                    .arg(where)
                                    .arg(*middles.arrow)
                                    .arg(*middles.capitals)
                                    .arg(button->height())));
            ++judged;
        }
        button->setFont(own);
    }
    QVERIFY2(judged > 0, "the screen shows a button that opens its menu on a click");
}

QTEST_MAIN(MenuArrowTests)
#include "MenuArrowTests.moc"
