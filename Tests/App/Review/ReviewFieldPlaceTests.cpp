// Review's cards in the main window, the field in use kept where the window draws it: a card saved, and the next
// card's name field clicked and typed in before the save is answered, the saved card leaving above it; then the
// window's error bar coming and going over the page. At the page's top, middle and end, in windows from the smallest
// to a tall one; the field is drawn at its place once the page is laid out and in every frame painted meanwhile.

#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "AppTestSupport.h"
#include "Appearance/SkinStore.h"
#include "DrawnPlace.h"
#include "Review/ReviewGroupCard.h"
#include "Review/ReviewView.h"
#include "Rules/RuleEditorSheet.h"
#include "ReviewTestSupport.h"
#include "Runtime/AppSection.h"
#include "Shell/MainWindow.h"
#include "Shell/MessageBar.h"
#include "ShownWindow.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::drawnAt;
using mossbridge::testing::DrawnPlaces;

namespace {

// The demo household with `extra` more groups waiting, each of its own bank text.
std::unique_ptr<LedgerRuntime> runtimeWithQueue(const AppFixture& fixture, int extra) {
    static const char* const kWords[] = {"ALDER", "BIRCH", "CEDAR", "DOGWOOD", "ELM", "FIR", "GINKGO", "HAZEL"};
    Ledger ledger = fixture.demoLedger();
    const LocalDate today = LocalDate::today("America/Los_Angeles", fixture.now());
    for (int i = 0; i < extra; ++i) {
        const std::string text = std::string(kWords[i % 8]) + " TRADING " + std::to_string(i);
        ledger.transactions.put(
            mossbridge::testing::plainTransaction(ledger.accounts[0].id, today.addingDays(-3), -1000 - 17 * i, text));
    }
    return fixture.runtimeWith(ledger);
}

enum class At { top, middle, end };

// Below this the window's error bar, coming above the page, takes the room a field is drawn in.
constexpr int kClearOfTheTop = 120;

QString where(const QWidget* widget, const QPoint& place) {
    return QStringLiteral("at %1, was at %2").arg(drawnAt(widget).y()).arg(place.y());
}

}  // namespace

class ReviewFieldPlaceTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().applyAppearance(); }
    void theFieldTypedInStaysAsTheCardAboveLeavesAndTheBarComesAndGoes_data();
    void theFieldTypedInStaysAsTheCardAboveLeavesAndTheBarComesAndGoes();
};

void ReviewFieldPlaceTests::theFieldTypedInStaysAsTheCardAboveLeavesAndTheBarComesAndGoes_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("at");
    for (const QSize size : {QSize(1000, 680), QSize(1240, 820), QSize(1400, 1400)}) {
        for (const auto& [name, at] : {std::pair{"top", At::top}, {"middle", At::middle}, {"end", At::end}}) {
            QTest::addRow("%dx%d %s", size.width(), size.height(), name) << size << int(at);
        }
    }
}

void ReviewFieldPlaceTests::theFieldTypedInStaysAsTheCardAboveLeavesAndTheBarComesAndGoes() {
    QFETCH(QSize, size);
    QFETCH(int, at);
    AppFixture fixture;
    mossbridge::testing::ShownWindow w(runtimeWithQueue(fixture, 14), size);
    w.runtime->setSection(AppSection::review);
    auto* view = qobject_cast<ReviewView*>(w.window.currentScreen());
    QVERIFY(view);
    QVERIFY(mossbridge::testing::waitUntilUpToDate(*view));
    auto* area = view->findChild<QScrollArea*>();
    QScrollBar* scroll = area->verticalScrollBar();
    // The cards made as the page comes into view (more as it is scrolled down), the page laid out with them.
    QTRY_VERIFY(view->cards().size() >= 3);
    for (int turn = 0; turn < 6; ++turn) {
        QTest::qWait(60);
        mossbridge::testing::layOut();
        scroll->setValue(At(at) == At::top ? 0 : At(at) == At::end ? scroll->maximum() : scroll->maximum() / 2);
    }
    mossbridge::testing::layOut();

    // The first card whose next card's name field shows whole in the view, from the top of the view down (from the
    // end of the page up, at its end).
    const QList<ReviewGroupCard*> cards = view->cards();
    ReviewGroupCard* card = nullptr;
    QPointer<ReviewGroupCard> next;
    const QWidget* viewport = area->viewport();
    auto wholeInView = [viewport](const QWidget* widget) {
        const int top = widget->mapTo(viewport, QPoint(0, 0)).y();
        return widget->isVisible() && top >= 0 && top + widget->height() <= viewport->height();
    };
    for (qsizetype n = 0; n + 1 < cards.size(); ++n) {
        const qsizetype i = At(at) == At::end ? cards.size() - 2 - n : n;
        if (cards[i]->isPaymentServiceGroup() || !cards[i]->categoryMenu()->isVisible()) continue;
        // Clear of the view's top by more than the error bar's height: the bar coming takes the room above it.
        if (!wholeInView(cards[i + 1]->nameField()) ||
            cards[i + 1]->nameField()->mapTo(viewport, QPoint(0, 0)).y() < kClearOfTheTop) {
            continue;
        }
        card = cards[i];
        next = cards[i + 1];
        break;
    }
    QVERIFY2(card, "a card with the next card's name field in view");
    QComboBox* category = card->categoryMenu();
    QVERIFY(category->count() > 1);
    category->setCurrentIndex(1);
    emit category->activated(1);
    QVERIFY(card->saveButton()->isEnabled());
    QSignalSpy filed(card, &ReviewGroupCard::filed);
    QTest::mouseClick(card->saveButton(), Qt::LeftButton);
    QVERIFY(card->isFiling());
    QLineEdit* field = next->nameField();
    QTest::mouseClick(field, Qt::LeftButton);
    QTRY_VERIFY(field->hasFocus());
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, QStringLiteral("Corner"));
    const QPoint place = drawnAt(field);
    {
        DrawnPlaces frames(field);
        QVERIFY(filed.wait(10'000));
        QVERIFY2(filed.first().first().toBool(), qPrintable(w.runtime->errorMessage()));
        QVERIFY(mossbridge::testing::waitUntilUpToDate(*view));
        QTRY_VERIFY(!view->cards().contains(card));
        mossbridge::testing::layOut();
        QVERIFY(next);
        QVERIFY(field->hasFocus());
        QVERIFY2(drawnAt(field) == place, qPrintable("the card above saved: " + where(field, place)));
        QVERIFY2(frames.allAt(place), qPrintable("the card above saved: " + frames.describe()));
    }
    MessageBar* bar = w.window.messageBars()->errorBar();
    for (const bool comes : {true, false}) {
        DrawnPlaces frames(field);
        w.runtime->setErrorMessage(comes ? QStringLiteral("Mossbridge couldn't save the note: the disk refused the "
                                                          "write. Free some space, then try again.")
                                         : QString());
        QTRY_COMPARE(bar->isVisible(), comes);
        QTest::qWait(50);
        mossbridge::testing::layOut();
        const QString what = comes ? "the bar came: " : "the bar went: ";
        QVERIFY2(drawnAt(field) == place, qPrintable(what + where(field, place)));
        QVERIFY2(frames.allAt(place), qPrintable(what + frames.describe()));
        QVERIFY(field->hasFocus());
    }
    QCOMPARE(field->text().right(6), QStringLiteral("Corner"));
}

QTEST_MAIN(ReviewFieldPlaceTests)
#include "ReviewFieldPlaceTests.moc"
