// The rule sheet shares its height between the form, the box of what the rule would do and the buttons, at every
// size from its smallest up: the box gives way before the buttons do and never draws over them, the field typed in
// is always in view, and every field the focus reaches (by Tab, Shift+Tab or a click) comes into view. The box
// coming, changing or going never moves the field typed in: it takes only the room under it, the sheet growing for it. While a field
// is typed in it stays where it is, its message shows with it, and a box that goes or shrinks gives its room to the
// form rather than to a blank band; left, the form ends where its content ends.

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QPointer>
#include <QScrollBar>

#include <QTest>

#include "AppTestSupport.h"
#include "DesktopScreen.h"
#include "Appearance/SkinStore.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "LayoutAtRest.h"
#include "ReviewTestSupport.h"
#include "RoundShare.h"
#include "Rules/MerchantEditorSheet.h"
#include "Rules/RuleEditorSheet.h"
#include "Rules/RulesView.h"
#include "Runtime/LedgerRuntime.h"
#include "SheetFieldFrames.h"
#include "ShownWindow.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::describe;
using mossbridge::testing::rectIn;
using mossbridge::testing::SheetFieldFrames;
using mossbridge::testing::shownPart;
using mossbridge::testing::sizeName;

namespace {

// The screen the sheets open on (see `main`).
constexpr QSize kScreen = mossbridge::testing::kDesktopScreen;

// A bank text that only one transaction of the test household holds.
constexpr const char* kOneMatch = "ZEPHYR TOLL";

// The demo household plus one transaction whose text no other holds.
std::unique_ptr<LedgerRuntime> householdRuntime(const AppFixture& fixture) {
    Ledger ledger = fixture.demoLedger();
    const LocalDate today = LocalDate::today("America/Los_Angeles", fixture.now());
    ledger.transactions.put(testing::plainTransaction(ledger.accounts[0].id, today.addingDays(-3), -425,
                                                      std::string(kOneMatch) + " 0417"));
    return fixture.runtimeWith(ledger);
}

void choose(QComboBox* menu, const QString& text) {
    const int index = menu->findText(text);
    QVERIFY2(index >= 0, qPrintable(text));
    menu->setCurrentIndex(index);
}

bool wholeInView(const QWidget* widget, const QWidget* sheet) {
    return widget->isVisible() && shownPart(widget, sheet) == rectIn(widget, sheet);
}

QString nameOf(const QWidget* widget) {
    if (!widget) return QStringLiteral("nothing");
    const QString name = widget->objectName();
    if (const auto* field = qobject_cast<const QLineEdit*>(widget)) {
        return QStringLiteral("field \"%1\" %2").arg(field->placeholderText(), name);
    }
    if (const auto* button = qobject_cast<const QPushButton*>(widget)) return "button " + button->text();
    if (const auto* menu = qobject_cast<const QComboBox*>(widget)) return "menu on " + menu->currentText();
    return QString::fromLatin1(widget->metaObject()->className()) + " " + name;
}

QScrollArea* formOf(const RuleEditorSheet& sheet) { return sheet.findChild<QScrollArea*>("ruleForm"); }

// The form's fields that take the focus, in the order they are read.
QWidgetList formFields(const RuleEditorSheet& sheet) {
    QWidgetList fields = {sheet.nameField(),     sheet.matchMenu(),    sheet.patternField(), sheet.accountMenu(),
                          sheet.directionMenu(), sheet.minimumField(), sheet.maximumField(), sheet.merchantField(),
                          sheet.outcomeMenu()};
    if (sheet.categoryMenu()->isVisibleTo(&sheet)) fields << sheet.categoryMenu();
    return fields;
}

// What is wrong with the sheet as it stands: parts drawn over one another, a button, the header or the preview's
// summary not wholly in view, the focused field of the form not wholly in view.
QStringList layoutFaults(const RuleEditorSheet& sheet) {
    QStringList faults;
    const QString at = QStringLiteral(" at %1x%2").arg(sheet.width()).arg(sheet.height());
    QWidgetList buttons = {sheet.cancelButton(), sheet.saveButton()};
    if (sheet.deleteButton()) buttons << sheet.deleteButton();
    const auto* header = sheet.findChild<PageHeader*>();
    if (!header || !wholeInView(header, &sheet)) faults << "the header is not in view" + at;
    const QScrollArea* form = formOf(sheet);
    const QRect formShown = shownPart(form->viewport(), &sheet);
    if (header && formShown.intersects(rectIn(header, &sheet))) faults << "the form runs over the header" + at;
    const QRect box = shownPart(sheet.previewBox(), &sheet);
    if (box.intersects(formShown)) {
        faults << QStringLiteral("the preview %1 runs over the form %2").arg(describe(box), describe(formShown)) + at;
    }
    for (const QWidget* button : buttons) {
        const QRect rect = rectIn(button, &sheet);
        if (!wholeInView(button, &sheet)) faults << nameOf(button) + " is not whole in view" + at;
        if (box.intersects(rect)) {
            faults << QStringLiteral("the preview %1 runs over %2 %3")
                              .arg(describe(box), nameOf(button), describe(rect)) +
                          at;
        }
        if (formShown.intersects(rect)) faults << "the form runs over " + nameOf(button) + at;
    }
    if (sheet.previewBox()->isVisible()) {
        if (const auto* summary = sheet.previewBox()->findChild<QLabel*>("previewSummary");
            summary && !wholeInView(summary, &sheet)) {
            faults << QStringLiteral("the preview's summary %1 is not whole in view (the preview shows %2)")
                              .arg(describe(rectIn(summary, &sheet)), describe(box)) +
                          at;
        }
    }
    QWidget* focused = QApplication::focusWidget();
    if (focused && form->widget()->isAncestorOf(focused) && !wholeInView(focused, &sheet)) {
        faults << QStringLiteral("the focused %1 at %2 is not whole in view (the form shows %3)")
                          .arg(nameOf(focused), describe(rectIn(focused, &sheet)), describe(formShown)) +
                      at;
    }
    return faults;
}

// Lets the preview computed for what is typed arrive, and the sheet lay itself out for it.
void settle(const RuleEditorSheet& sheet) {
    QTRY_VERIFY(!sheet.previewPending());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

// Shows `sheet` at `size`, active, with the focus where it opens.
void open(RuleEditorSheet& sheet, QSize size) {
    sheet.resize(size);
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    QVERIFY(QTest::qWaitForWindowActive(&sheet));
    QCOMPARE(sheet.size(), size);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(sheet.nameField()));
}

void resizeTo(RuleEditorSheet& sheet, QSize size) {
    sheet.resize(size);
    QTRY_COMPARE(sheet.size(), size);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents();
}

const QSize kSizes[] = {{560, 460}, {560, 560}, {640, 640}};

// Lays the sheet out for what was just typed, without waiting for the preview.
void layOut() {
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// The height of blank band between the form and the buttons: what the form, the box and the spacing between them
// leave.
int bandOverButtons(const RuleEditorSheet& sheet) {
    const QRect form = shownPart(formOf(sheet)->viewport(), &sheet);
    const int spacing = sheet.layout()->spacing();
    int band = rectIn(sheet.cancelButton(), &sheet).top() - (form.bottom() + 1) - spacing;
    if (sheet.previewBox()->isVisible()) band -= shownPart(sheet.previewBox(), &sheet).height() + spacing;
    return band;
}

// Where the content of `area` ends: the bottom of the lowest widget it shows, and its layout's margin under it.
int contentEnd(const QScrollArea* area) {
    const QWidget* content = area->widget();
    int end = 0;
    for (const QWidget* part : content->findChildren<QWidget*>()) {
        if (part->isVisibleTo(content)) end = std::max(end, part->mapTo(content, QPoint(0, part->height())).y());
    }
    return end + content->layout()->contentsMargins().bottom();
}

// Clicks the sheet at `point` (in the sheet's pixels) as the pointer would: on the widget drawn there.
void clickSheetAt(RuleEditorSheet& sheet, QPoint point) {
    QWidget* target = sheet.childAt(point);
    if (!target) target = &sheet;
    QTest::mouseClick(target, Qt::LeftButton, {}, target->mapFrom(&sheet, point));
    if (auto* menu = qobject_cast<QComboBox*>(QApplication::focusWidget())) menu->hidePopup();
    QCoreApplication::processEvents();
}

}  // namespace

class RuleSheetRoomTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        SkinStore::shared().applyAppearance();
        if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
            QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), kScreen);
        }
    }
    void init() { MOSSBRIDGE_TAKE_ROUND_OR_SKIP(); }
    void typingAPatternLeavesTheFieldAndTheButtonsInView_data();
    void typingAPatternLeavesTheFieldAndTheButtonsInView();
    void everyFieldTheKeyboardReachesComesIntoView_data();
    void everyFieldTheKeyboardReachesComesIntoView();
    void aFieldClickedOrTypedInComesIntoView_data();
    void aFieldClickedOrTypedInComesIntoView();
    void thePartsStayApartAtEverySize_data();
    void thePartsStayApartAtEverySize();
    void aMessageUnderTheFieldTypedInMovesNothing_data();
    void aMessageUnderTheFieldTypedInMovesNothing();
    void theFieldTypedInKeepsItsPlaceAndItsMessageInView_data();
    void theFieldTypedInKeepsItsPlaceAndItsMessageInView();
    void thePreviewComingChangingAndGoingMovesNoField_data();
    void thePreviewComingChangingAndGoingMovesNoField();
    void thePreviewTakesNoFieldsPlaceInTheWindow_data();
    void thePreviewTakesNoFieldsPlaceInTheWindow();
    void theSheetGrowsOnlyByWhatThePreviewAsks_data();
    void theSheetGrowsOnlyByWhatThePreviewAsks();
};

void RuleSheetRoomTests::typingAPatternLeavesTheFieldAndTheButtonsInView_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("regex");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<int>("rows");
    for (QSize size : kSizes) {
        const QString at = sizeName(size);
        QTest::newRow(qPrintable(at + " no match")) << size << false << "QQQX" << 0;
        QTest::newRow(qPrintable(at + " one match")) << size << false << QString(kOneMatch) << 1;
        QTest::newRow(qPrintable(at + " six or more")) << size << false << "A" << int(RuleEditorSheet::kPreviewRows);
        QTest::newRow(qPrintable(at + " invalid pattern")) << size << true << "A(" << 0;
    }
}

// The text is reached by Tab and typed a key at a time; the sheet is checked after every key, once the preview of
// the first key has arrived and once that of the whole text has.
void RuleSheetRoomTests::typingAPatternLeavesTheFieldAndTheButtonsInView() {
    QFETCH(QSize, size);
    QFETCH(bool, regex);
    QFETCH(QString, pattern);
    QFETCH(int, rows);
    AppFixture fixture;
    auto runtime = householdRuntime(fixture);
    RuleEditorSheet sheet(*runtime, RuleDraft{UUID::random(), Rule{}, true});
    choose(sheet.outcomeMenu(), "Transfer");
    if (regex) choose(sheet.matchMenu(), "matches pattern");
    open(sheet, size);
    if (QTest::currentTestFailed()) return;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(sheet.patternField()));

    for (qsizetype i = 0; i < pattern.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), pattern[i].toLatin1());
        QCoreApplication::processEvents();
        if (i == 0) settle(sheet);
        const QStringList faults = layoutFaults(sheet);
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("after \"%1\": ").arg(pattern.left(i + 1)) +
                                              faults.join(QStringLiteral("; "))));
    }
    settle(sheet);
    // The box's last lines come in a turn of the event loop after the preview, and the room fitted to them in the next:
    // the sheet is judged once its layout has come to rest, not after a set number of turns.
    QVERIFY2(mossbridge::testing::layoutAtRest(sheet), "the sheet's layout never came to rest");
    QCOMPARE(sheet.patternField()->text(), pattern);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(sheet.patternField()));
    const QStringList faults = layoutFaults(sheet);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    QCOMPARE(sheet.previewBox()->findChildren<QWidget*>("previewRow").size(), rows);
    if (regex) {
        auto* error = sheet.findChild<ErrorLabel*>("patternError");
        QVERIFY(error && error->isVisible());
        QVERIFY2(wholeInView(error, &sheet), qPrintable(describe(shownPart(error, &sheet))));
    }
    // From 560 x 560 up the box fits whole, its last row included, and nothing but the form scrolls.
    if (size.height() >= 560) {
        QVERIFY2(wholeInView(sheet.previewBox(), &sheet), qPrintable(describe(shownPart(sheet.previewBox(), &sheet))));
        for (const QScrollBar* bar : sheet.findChildren<QScrollBar*>()) {
            QVERIFY2(!bar->isVisible() || formOf(sheet)->isAncestorOf(bar), "a box that fits scrolls");
        }
    }
    mossbridge::testing::screenshot(sheet, "rule-sheet-typed-" + QString(QTest::currentDataTag()).replace(' ', '-'));
}

void RuleSheetRoomTests::everyFieldTheKeyboardReachesComesIntoView_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("backward");
    QTest::addColumn<QString>("pattern");
    for (QSize size : kSizes) {
        for (bool backward : {false, true}) {
            const QString at = sizeName(size) + (backward ? " Shift+Tab" : " Tab");
            QTest::newRow(qPrintable(at + " nothing typed")) << size << backward << QString();
            QTest::newRow(qPrintable(at + " six rows")) << size << backward << "A";
        }
    }
}

// Round the whole Tab chain and past its end, with "Add Rule" unavailable (no category chosen): each field comes
// into view as it takes the focus, the ones the chain wraps to included, and a letter typed there lands in view.
void RuleSheetRoomTests::everyFieldTheKeyboardReachesComesIntoView() {
    QFETCH(QSize, size);
    QFETCH(bool, backward);
    QFETCH(QString, pattern);
    AppFixture fixture;
    auto runtime = householdRuntime(fixture);
    RuleEditorSheet sheet(*runtime, RuleDraft{UUID::random(), Rule{}, true});
    open(sheet, size);
    if (QTest::currentTestFailed()) return;
    if (!pattern.isEmpty()) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClicks(QApplication::focusWidget(), pattern);
        settle(sheet);
        QCOMPARE(sheet.previewBox()->findChildren<QWidget*>("previewRow").size(),
                 static_cast<qsizetype>(RuleEditorSheet::kPreviewRows));
    }
    QVERIFY(!sheet.saveButton()->isEnabled());
    const QWidgetList fields = formFields(sheet);
    QWidgetList reached;
    const Qt::Key key = backward ? Qt::Key_Backtab : Qt::Key_Tab;
    // Twice round, so that the chain wraps from either end at least once whatever field it starts on.
    for (int i = 0; i < 2 * (fields.size() + 2); ++i) {
        QWidget* from = QApplication::focusWidget();
        QTest::keyClick(from, key);
        QCoreApplication::processEvents();
        QWidget* focused = QApplication::focusWidget();
        QVERIFY2(focused && focused != from, qPrintable(nameOf(from)));
        reached << focused;
        const QStringList faults = layoutFaults(sheet);
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("from %1: ").arg(nameOf(from)) +
                                              faults.join(QStringLiteral("; "))));
    }
    for (QWidget* field : fields) QVERIFY2(reached.contains(field), qPrintable(nameOf(field)));
    QVERIFY(reached.contains(sheet.cancelButton()));

    // From Cancel the chain wraps onto the name, or back onto the category: a letter typed then lands in view.
    while (QApplication::focusWidget() != sheet.cancelButton()) QTest::keyClick(QApplication::focusWidget(), key);
    QTest::keyClick(sheet.cancelButton(), key);
    QCOMPARE(QApplication::focusWidget(), backward ? static_cast<QWidget*>(sheet.categoryMenu()) : sheet.nameField());
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target, 'k');
    QCoreApplication::processEvents();
    QVERIFY2(wholeInView(target, &sheet), qPrintable(nameOf(target)));
    if (auto* field = qobject_cast<QLineEdit*>(target)) QVERIFY(field->text().endsWith('k'));
}

void RuleSheetRoomTests::aFieldClickedOrTypedInComesIntoView_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("atTop");
    for (QSize size : kSizes) {
        QTest::newRow(qPrintable(sizeName(size) + " cut at the bottom")) << size << false;
        QTest::newRow(qPrintable(sizeName(size) + " cut at the top")) << size << true;
    }
}

// With the six-row preview, in a sheet made its size again by the user after it grew for the box, the form scrolls
// at every size: each field, shown only by a sliver at the form's edge,
// comes whole into view when clicked there; scrolled out of view by the user, a field typed in comes back into view.
void RuleSheetRoomTests::aFieldClickedOrTypedInComesIntoView() {
    QFETCH(QSize, size);
    QFETCH(bool, atTop);
    AppFixture fixture;
    auto runtime = householdRuntime(fixture);
    RuleEditorSheet sheet(*runtime, RuleDraft{UUID::random(), Rule{}, true});
    choose(sheet.outcomeMenu(), "Spending");
    open(sheet, size);
    if (QTest::currentTestFailed()) return;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "A");
    settle(sheet);
    // The sheet grew for the box rather than take the form's room; made its size again by the user, the form
    // gives the box its room and scrolls.
    resizeTo(sheet, size);
    QScrollArea* form = formOf(sheet);
    QScrollBar* bar = form->verticalScrollBar();
    QVERIFY2(bar->maximum() > 0, "the form does not scroll");

    constexpr int kSliver = 6;
    int clicked = 0;
    for (QWidget* field : formFields(sheet)) {
        // Another field takes the focus first, away from this one.
        QWidget* elsewhere =
            field == sheet.nameField() ? sheet.cancelButton() : static_cast<QWidget*>(sheet.nameField());
        elsewhere->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        // Scrolled so that only a sliver of the field shows at the form's edge, in the view as the focus left it.
        const QRect rect(field->mapTo(form->widget(), QPoint(0, 0)), field->size());
        const int value = atTop ? rect.bottom() + 1 - kSliver : rect.top() + kSliver - form->viewport()->height();
        if (value < bar->minimum() || value > bar->maximum()) continue;
        bar->setValue(value);
        QCoreApplication::processEvents();
        QCOMPARE(bar->value(), value);
        QCOMPARE(shownPart(field, &sheet).height(), kSliver);
        const QPoint point(field->width() / 2, atTop ? field->height() - kSliver / 2 : kSliver / 2);
        QTest::mouseClick(field, Qt::LeftButton, {}, point);
        QCoreApplication::processEvents();
        if (auto* menu = qobject_cast<QComboBox*>(field)) menu->hidePopup();
        QCoreApplication::processEvents();
        QTRY_COMPARE(QApplication::focusWidget(), field);
        QVERIFY2(wholeInView(field, &sheet), qPrintable(nameOf(field) + " " + describe(shownPart(field, &sheet))));
        const QStringList faults = layoutFaults(sheet);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        ++clicked;
    }
    QVERIFY(clicked >= 3);

    // The form scrolled away from the field typed in, as the wheel would: the next key brings it back.
    for (QLineEdit* field : {sheet.nameField(), sheet.patternField(), sheet.minimumField(), sheet.merchantField()}) {
        field->setFocus(Qt::OtherFocusReason);
        QCoreApplication::processEvents();
        const QRect rect(field->mapTo(form->widget(), QPoint(0, 0)), field->size());
        bar->setValue(rect.bottom() + 1 > bar->maximum() / 2 ? 0 : bar->maximum());
        QCoreApplication::processEvents();
        if (wholeInView(field, &sheet)) continue;
        QTest::keyClick(field, '7');
        QCoreApplication::processEvents();
        QVERIFY(field->text().endsWith('7'));
        QVERIFY2(wholeInView(field, &sheet), qPrintable(nameOf(field)));
    }
}

void RuleSheetRoomTests::thePartsStayApartAtEverySize_data() {
    QTest::addColumn<bool>("lastField");
    QTest::newRow("typing the text") << false;
    QTest::newRow("on the category") << true;
}

// Every height from the smallest to well past the one the sheet opens at, and widths up to the widest window's, with
// the preview at its tallest: the box gives way, the buttons and the focused field stay whole in view.
void RuleSheetRoomTests::thePartsStayApartAtEverySize() {
    QFETCH(bool, lastField);
    AppFixture fixture;
    auto runtime = householdRuntime(fixture);
    RuleEditorSheet sheet(*runtime, RuleDraft{UUID::random(), Rule{}, true});
    choose(sheet.outcomeMenu(), "Spending");
    open(sheet, {640, 640});
    if (QTest::currentTestFailed()) return;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClicks(QApplication::focusWidget(), "A");
    settle(sheet);
    QCOMPARE(sheet.previewBox()->findChildren<QWidget*>("previewRow").size(),
             static_cast<qsizetype>(RuleEditorSheet::kPreviewRows));
    if (lastField) {
        while (QApplication::focusWidget() != sheet.categoryMenu()) {
            QWidget* from = QApplication::focusWidget();
            QTest::keyClick(from, Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != from);
        }
    }
    QWidget* focused = QApplication::focusWidget();
    // Every height at the narrowest, the opening and the widest window's widths; every fourth width at a few heights.
    QList<QSize> sizes;
    for (int width : {560, 640, 1000}) {
        for (int height = 460; height <= 760; ++height) sizes << QSize(width, height);
    }
    for (int height : {460, 500, 560, 640}) {
        for (int width = 560; width <= 1000; width += 4) sizes << QSize(width, height);
    }
    // Taller, until the box has its whole height under the field in use, which it never takes from the field.
    for (int height = 780; height <= 1000; height += 20) sizes << QSize(1000, height);
    int tallestBox = 0;
    for (QSize size : sizes) {
        resizeTo(sheet, size);
        const QStringList faults = layoutFaults(sheet);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
        QCOMPARE(QApplication::focusWidget(), focused);
        tallestBox = std::max(tallestBox, shownPart(sheet.previewBox(), &sheet).height());
    }
    QCOMPARE(tallestBox, sheet.previewBox()->height());
}

void RuleSheetRoomTests::aMessageUnderTheFieldTypedInMovesNothing_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QString>("field");
    for (QSize size : kSizes) {
        for (const char* field : {"pattern", "minimum", "maximum"}) {
            QTest::newRow(qPrintable(sizeName(size) + " " + field)) << size << QString::fromLatin1(field);
        }
    }
}

// A field typed in at the form's lower edge: the key that brings its message leaves the field where it is, under
// the pointer, whether the message has a line kept for it (the pattern's) or comes under the field (the bounds').
void RuleSheetRoomTests::aMessageUnderTheFieldTypedInMovesNothing() {
    QFETCH(QSize, size);
    QFETCH(QString, field);
    AppFixture fixture;
    auto runtime = householdRuntime(fixture);
    RuleEditorSheet sheet(*runtime, RuleDraft{UUID::random(), Rule{}, true});
    choose(sheet.outcomeMenu(), "Spending");
    if (field == "pattern") choose(sheet.matchMenu(), "matches pattern");
    open(sheet, size);
    if (QTest::currentTestFailed()) return;
    // The box at its tallest first, so that its room is settled.
    sheet.patternField()->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(sheet.patternField(), "A");
    settle(sheet);
    QLineEdit* typedIn = field == "pattern"   ? sheet.patternField()
                         : field == "minimum" ? sheet.minimumField()
                                              : sheet.maximumField();
    typedIn->setFocus(Qt::OtherFocusReason);
    settle(sheet);
    QScrollArea* form = formOf(sheet);
    QScrollBar* bar = form->verticalScrollBar();
    const QRect rect(typedIn->mapTo(form->widget(), QPoint(0, 0)), typedIn->size());
    bar->setValue(std::clamp(rect.bottom() + 1 - form->viewport()->height(), bar->minimum(), bar->maximum()));
    QCoreApplication::processEvents();
    QVERIFY2(wholeInView(typedIn, &sheet), qPrintable(describe(shownPart(typedIn, &sheet))));
    const QRect before = rectIn(typedIn, &sheet);

    QTest::keyClick(typedIn, field == "pattern" ? '(' : 'x');
    settle(sheet);
    bool messageShown = false;
    for (const ErrorLabel* message : sheet.findChildren<ErrorLabel*>()) messageShown |= message->isVisible();
    QVERIFY(messageShown);
    QCOMPARE(rectIn(typedIn, &sheet), before);
    const QStringList faults = layoutFaults(sheet);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
}

void RuleSheetRoomTests::theFieldTypedInKeepsItsPlaceAndItsMessageInView_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    // Heights in bands, each a row of its own.
    const QList<std::pair<int, int>> bands = {{460, 519}, {520, 579}, {580, 640}};
    for (int width : {560, 600}) {
        for (auto [lowest, highest] : bands) {
            const QString at = QStringLiteral("%1 wide, %2-%3 high, ").arg(width).arg(lowest).arg(highest);
            QTest::newRow(qPrintable(at + "abc at least")) << width << "minimum" << "abc" << lowest << highest;
            QTest::newRow(qPrintable(at + "abc at most")) << width << "maximum" << "abc" << lowest << highest;
            QTest::newRow(qPrintable(at + "invalid pattern")) << width << "pattern" << "(" << lowest << highest;
            QTest::newRow(qPrintable(at + "six rows")) << width << "pattern" << "A" << lowest << highest;
        }
    }
}

// At heights from the smallest to the one the sheet opens at (see the loop). The text "A" (six rows in the box) typed first
// unless the six rows are what is typed; then the field is reached by Tab and typed in a key at a time: an amount
// that can't be read (the box goes), a pattern that isn't valid (the box keeps its summary), or the text that brings
// the six rows. After every key: the field is where it was drawn before the first, the message about it is whole in
// view, and no band taller than one line stands between the form and the buttons. Left, the form scrolled up and to
// its end ends where its content ends.
void RuleSheetRoomTests::theFieldTypedInKeepsItsPlaceAndItsMessageInView() {
    QFETCH(int, width);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    AppFixture fixture;
    auto runtime = householdRuntime(fixture);
    const int line = QFontMetrics(Theme::bodyFont()).lineSpacing();
    const bool regex = typed == "(";
    // Every eighth height on the narrow sheet and every thirtieth on the wider one, each band's ends included: every
    // height made the program run for minutes, and the layout changes only where a line comes or goes.
    std::vector<int> heights;
    for (int height = lowest; height < highest; height += width == 560 ? 8 : 30) heights.push_back(height);
    heights.push_back(highest);
    for (const int height : heights) {
        const QString at = QStringLiteral("at %1x%2").arg(width).arg(height);
        RuleEditorSheet sheet(*runtime, RuleDraft{UUID::random(), Rule{}, true});
        choose(sheet.outcomeMenu(), "Transfer");
        if (regex) choose(sheet.matchMenu(), "matches pattern");
        open(sheet, {width, height});
        if (QTest::currentTestFailed()) return;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(sheet.patternField()));
        if (typed != "A") {
            QTest::keyClick(sheet.patternField(), 'A');
            settle(sheet);
            QCOMPARE(sheet.previewBox()->findChildren<QWidget*>("previewRow").size(),
                     static_cast<qsizetype>(RuleEditorSheet::kPreviewRows));
        }
        QLineEdit* typedIn = field == "pattern" ? sheet.patternField()
                             : field == "minimum" ? sheet.minimumField()
                                                  : sheet.maximumField();
        while (QApplication::focusWidget() != typedIn) {
            QWidget* from = QApplication::focusWidget();
            QTest::keyClick(from, Qt::Key_Tab);
            QVERIFY(QApplication::focusWidget() != from);
        }
        layOut();
        const QRect before = rectIn(typedIn, &sheet);
        QWidget* message = field == "pattern" ? sheet.findChild<ErrorLabel*>("patternError")
                           : field == "minimum" ? sheet.minimumError()
                                                : sheet.maximumError();
        auto check = [&](const QString& when) {
            const QString where = at + ", " + when;
            // The box's first showing takes its room under the field typed in, never the field's own; the form's
            // scroll bar coming with it may take the field's width from the right.
            const QRect now = rectIn(typedIn, &sheet);
            QVERIFY2(now == before || (typed == "A" && now.topLeft() == before.topLeft() &&
                                       now.height() == before.height()),
                     qPrintable(where + ": the field moved from " + describe(before) + " to " +
                                describe(rectIn(typedIn, &sheet))));
            if (typed != "A") {
                QVERIFY2(message->isVisible(), qPrintable(where));
                QVERIFY2(wholeInView(message, &sheet),
                         qPrintable(where + ": the message shows " + describe(shownPart(message, &sheet)) + " of " +
                                    describe(rectIn(message, &sheet))));
            }
            const int band = bandOverButtons(sheet);
            QVERIFY2(band <= line, qPrintable(where + QStringLiteral(": a band of %1 px over the buttons").arg(band)));
            const QStringList faults = layoutFaults(sheet);
            QVERIFY2(faults.isEmpty(), qPrintable(where + ": " + faults.join(QStringLiteral("; "))));
        };
        for (qsizetype i = 0; i < typed.size(); ++i) {
            QTest::keyClick(typedIn, typed[i].toLatin1());
            layOut();
            check(QStringLiteral("after \"%1\"").arg(typed.left(i + 1)));
            if (QTest::currentTestFailed()) return;
        }
        settle(sheet);
        check(QStringLiteral("with the preview of \"%1\"").arg(typed));
        if (QTest::currentTestFailed()) return;
        QCOMPARE(sheet.saveButton()->isEnabled(), typed == "A");

        // Left, the form gives back the room it kept once scrolled up through it.
        QTest::keyClick(typedIn, Qt::Key_Tab);
        layOut();
        QScrollBar* bar = formOf(sheet)->verticalScrollBar();
        bar->setValue(0);
        layOut();
        bar->setValue(bar->maximum());
        layOut();
        if (bar->maximum() > 0) {
            QVERIFY2(contentEnd(formOf(sheet)) == bar->value() + formOf(sheet)->viewport()->height(),
                     qPrintable(at + QStringLiteral(": the form ends at %1, scrolled to %2 + %3")
                                         .arg(contentEnd(formOf(sheet)))
                                         .arg(bar->value())
                                         .arg(formOf(sheet)->viewport()->height())));
        }
    }
}

// Every height from the smallest sheet up, at three widths, in bands of a hundred points.
void RuleSheetRoomTests::thePreviewComingChangingAndGoingMovesNoField_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("lowest");
    QTest::addColumn<int>("highest");
    for (const int width : {560, 640, 1000}) {
        for (int lowest = 460; lowest <= 760; lowest += 100) {
            const int highest = std::min(lowest + 80, 760);
            QTest::addRow("%d wide, %d-%d high", width, lowest, highest) << width << lowest << highest;
        }
    }
}

// At every height from the smallest sheet up, at three widths: the Text field reached by Tab, where it is drawn in the
// sheet before the first key is where it stays while the box comes (its title, then its rows), changes with every
// letter typed and goes as the text is erased; the box never stands where the field was.
void RuleSheetRoomTests::thePreviewComingChangingAndGoingMovesNoField() {
    QFETCH(int, width);
    QFETCH(int, lowest);
    QFETCH(int, highest);
    AppFixture fixture;
    auto runtime = householdRuntime(fixture);
    const QString typed = QStringLiteral("ZEPHYR T");
    for (int height = lowest; height <= highest; height += 20) {
        const QString at = QStringLiteral("at %1x%2").arg(width).arg(height);
        RuleEditorSheet sheet(*runtime, RuleDraft{UUID::random(), Rule{}, true});
        choose(sheet.outcomeMenu(), "Transfer");
        open(sheet, {width, height});
        if (QTest::currentTestFailed()) return;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QLineEdit* field = sheet.patternField();
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(field));
        layOut();
        const QRect before = rectIn(field, &sheet);
        auto check = [&](const QString& when) {
            const QString where = at + ", " + when;
            // Its top and left edges and its height: the form's scroll bar coming takes its width from the right.
            const QRect now = rectIn(field, &sheet);
            QVERIFY2(now.topLeft() == before.topLeft() && now.height() == before.height(),
                     qPrintable(where + ": the field moved from " + describe(before) + " to " +
                                describe(rectIn(field, &sheet))));
            const QRect box = shownPart(sheet.previewBox(), &sheet);
            QVERIFY2(!box.intersects(before),
                     qPrintable(where + ": the preview " + describe(box) + " stands where the field was " +
                                describe(before)));
            const QStringList faults = layoutFaults(sheet);
            QVERIFY2(faults.isEmpty(), qPrintable(where + ": " + faults.join(QStringLiteral("; "))));
        };
        // The first letter: the box comes with its title, then its six rows.
        QTest::keyClick(field, 'A');
        layOut();
        check(QStringLiteral("after \"A\""));
        if (QTest::currentTestFailed()) return;
        settle(sheet);
        QCOMPARE(sheet.previewBox()->findChildren<QWidget*>("previewRow").size(),
                 static_cast<qsizetype>(RuleEditorSheet::kPreviewRows));
        check(QStringLiteral("with the preview of \"A\""));
        if (QTest::currentTestFailed()) return;
        // Another text letter by letter, down to one row, then erased letter by letter until the box goes.
        QTest::keyClick(field, Qt::Key_Backspace);
        for (const QChar letter : typed) {
            QTest::keyClick(field, letter.toLatin1());
            layOut();
            check(QStringLiteral("after \"%1\"").arg(field->text()));
            if (QTest::currentTestFailed()) return;
        }
        settle(sheet);
        QCOMPARE(sheet.previewBox()->findChildren<QWidget*>("previewRow").size(), 1);
        check(QStringLiteral("with the preview of \"%1\"").arg(typed));
        if (QTest::currentTestFailed()) return;
        while (!field->text().isEmpty()) {
            QTest::keyClick(field, Qt::Key_Backspace);
            layOut();
            check(QStringLiteral("erased to \"%1\"").arg(field->text()));
            if (QTest::currentTestFailed()) return;
            if (field->text().size() == 3) {
                settle(sheet);
                check(QStringLiteral("with the preview of \"%1\"").arg(field->text()));
                if (QTest::currentTestFailed()) return;
            }
        }
        settle(sheet);
        QVERIFY(!sheet.previewBox()->isVisible());
        check(QStringLiteral("with the text erased"));
        if (QTest::currentTestFailed()) return;
    }
}

void RuleSheetRoomTests::thePreviewTakesNoFieldsPlaceInTheWindow_data() {
    QTest::addColumn<QSize>("window");
    // The sheet as it opens over the window (empty), or made that size by the user before typing.
    QTest::addColumn<QSize>("sheetSize");
    const QSize opened;
    for (QSize window : {QSize(1000, 680), QSize(1240, 820)}) {
        QTest::newRow(qPrintable(sizeName(window) + ", the sheet as it opens")) << window << opened;
        for (QSize sheet : {QSize(560, 460), QSize(560, 560), QSize(600, 640), window}) {
            QTest::newRow(qPrintable(sizeName(window) + ", the sheet at " + sizeName(sheet))) << window << sheet;
        }
    }
}

// The rule sheet opened from "New Rule…" in the main window, at the size it opens at or one the user gave it: the
// Text field is clicked and typed in, and the box comes with its six rows, changes with a longer text and goes as
// the text is erased. At every frame the sheet paints, every field of the form is where it was drawn before the
// first key, with all that showed of it still showing; and a click where Merchant was drawn, while the box shows,
// lands in Merchant: what is typed next goes there, not into Text.
void RuleSheetRoomTests::thePreviewTakesNoFieldsPlaceInTheWindow() {
    QFETCH(QSize, window);
    QFETCH(QSize, sheetSize);
    AppFixture fixture;
    mossbridge::testing::ShownWindow shown(householdRuntime(fixture), window);
    if (QTest::currentTestFailed()) return;
    shown.runtime->setSection(AppSection::rules);
    layOut();
    auto* view = shown.window.findChild<RulesView*>();
    QVERIFY(view);
    QPushButton* newRule = nullptr;
    for (QPushButton* button : view->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("New Rule\u2026")) newRule = button;
    }
    QVERIFY(newRule);
    QTest::mouseClick(newRule, Qt::LeftButton);
    QTRY_VERIFY(view->ruleEditor() && view->ruleEditor()->isVisible());
    RuleEditorSheet& sheet = *view->ruleEditor();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(sheet.nameField()));
    if (sheetSize.isValid()) resizeTo(sheet, sheetSize);
    layOut();
    const QSize before = sheet.size();
    QLineEdit* text = sheet.patternField();
    QLineEdit* merchant = sheet.merchantField();
    const QWidgetList fields = formFields(sheet);
    SheetFieldFrames frames(sheet, fields, nameOf, /*hiddenFieldsCount=*/false);
    const QRect merchantShown = frames.shownAtFirst(merchant);
    auto check = [&](const QString& when) {
        frames.check();
        QVERIFY2(frames.firstFault().isEmpty(),
                 qPrintable(QStringLiteral("%1 (the sheet was %2, now %3): %4; the largest move %5 px, the most of a "
                                           "field hidden %6 px")
                                .arg(when, sizeName(before), sizeName(sheet.size()), frames.firstFault())
                                .arg(frames.largestMove())
                                .arg(frames.mostHidden())));
        const QStringList faults = layoutFaults(sheet);
        QVERIFY2(faults.isEmpty(), qPrintable(when + ": " + faults.join(QStringLiteral("; "))));
    };

    // The Text field clicked, then "A": the box comes, with its six rows.
    clickSheetAt(sheet, frames.place(text).center());
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(text));
    QTest::keyClick(text, 'A');
    layOut();
    check(QStringLiteral("after \"A\""));
    if (QTest::currentTestFailed()) return;
    settle(sheet);
    QCOMPARE(sheet.previewBox()->findChildren<QWidget*>("previewRow").size(),
             static_cast<qsizetype>(RuleEditorSheet::kPreviewRows));
    check(QStringLiteral("with the preview of \"A\""));
    if (QTest::currentTestFailed()) return;

    // Where Merchant was drawn, while the box shows: the click reaches Merchant, and so do the keys after it.
    if (!merchantShown.isEmpty()) {
        clickSheetAt(sheet, merchantShown.center());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(merchant));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("SCOOTER"));
        layOut();
        QCOMPARE(merchant->text(), QStringLiteral("SCOOTER"));
        QCOMPARE(text->text(), QStringLiteral("A"));
        check(QStringLiteral("with \"SCOOTER\" typed where Merchant was"));
        if (QTest::currentTestFailed()) return;
        clickSheetAt(sheet, frames.place(text).center());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(text));
    }

    // A longer text, a letter at a time, then erased until the box goes.
    for (const QChar letter : QStringLiteral("ZEPHYR")) {
        QTest::keyClick(text, letter.toLatin1());
        layOut();
        check(QStringLiteral("after \"%1\"").arg(text->text()));
        if (QTest::currentTestFailed()) return;
    }
    settle(sheet);
    check(QStringLiteral("with the preview of \"%1\"").arg(text->text()));
    if (QTest::currentTestFailed()) return;
    text->end(false);
    while (!text->text().isEmpty()) {
        QTest::keyClick(text, Qt::Key_Backspace);
        layOut();
        check(QStringLiteral("erased to \"%1\"").arg(text->text()));
        if (QTest::currentTestFailed()) return;
    }
    settle(sheet);
    QVERIFY(!sheet.previewBox()->isVisible());
    check(QStringLiteral("with the text erased"));
    if (QTest::currentTestFailed()) return;
    // Gone, the box leaves Merchant where a click finds it.
    if (!merchantShown.isEmpty()) {
        clickSheetAt(sheet, merchantShown.center());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(merchant));
    }
    qInfo("%s: the sheet %s then %s, %d frames; largest field move %d px, most of a field hidden %d px",
          QTest::currentDataTag(), qPrintable(sizeName(before)), qPrintable(sizeName(sheet.size())), frames.frames(),
          frames.largestMove(), frames.mostHidden());
}

void RuleSheetRoomTests::theSheetGrowsOnlyByWhatThePreviewAsks_data() {
    QTest::addColumn<QSize>("sheetSize");
    QTest::addColumn<QString>("typed");
    for (const QSize size : {QSize(560, 460), QSize(640, 640)}) {
        QTest::newRow(qPrintable(sizeName(size) + ", six rows then one")) << size << QStringLiteral("AZEPHYR");
        QTest::newRow(qPrintable(sizeName(size) + ", one row throughout")) << size << QString(kOneMatch);
    }
}

// The rule sheet opened from "New Rule…" in the main window, at its least size or its usual one, the Text field typed
// a key at a time, each key's preview let in: at every key the sheet is no taller than it was by more than the box
// (with the spacing over it) grew, so it grows by exactly what the box asks and no more; the box shows whole; and
// once it is whole, a key that leaves it as tall leaves Cancel and Add Rule where they were drawn.
void RuleSheetRoomTests::theSheetGrowsOnlyByWhatThePreviewAsks() {
    QFETCH(QSize, sheetSize);
    QFETCH(QString, typed);
    AppFixture fixture;
    mossbridge::testing::ShownWindow shown(householdRuntime(fixture), QSize(1000, 680));
    if (QTest::currentTestFailed()) return;
    shown.runtime->setSection(AppSection::rules);
    layOut();
    auto* view = shown.window.findChild<RulesView*>();
    QVERIFY(view);
    QPushButton* newRule = nullptr;
    for (QPushButton* button : view->findChildren<QPushButton*>()) {
        if (button->text() == QStringLiteral("New Rule\u2026")) newRule = button;
    }
    QVERIFY(newRule);
    QTest::mouseClick(newRule, Qt::LeftButton);
    QTRY_VERIFY(view->ruleEditor() && view->ruleEditor()->isVisible());
    RuleEditorSheet& sheet = *view->ruleEditor();
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(sheet.nameField()));
    resizeTo(sheet, sheetSize);
    layOut();
    QLineEdit* text = sheet.patternField();
    text->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(text));
    const int spacing = sheet.layout()->spacing();
    // The room the box takes under the form: its height and the spacing over it, none while it does not show.
    const auto boxRoom = [&] {
        return sheet.previewBox()->isVisible() ? shownPart(sheet.previewBox(), &sheet).height() + spacing : 0;
    };
    int height = sheet.height();
    int room = boxRoom();
    QRect cancel = rectIn(sheet.cancelButton(), &sheet);
    QRect save = rectIn(sheet.saveButton(), &sheet);
    QStringList heights{QString::number(height)};
    for (const QChar key : typed) {
        QTest::keyClick(text, key.toLatin1());
        settle(sheet);
        QVERIFY2(mossbridge::testing::layoutAtRest(sheet), "the sheet's layout never came to rest");
        const QString where = QStringLiteral("after \"%1\" (the sheet %2 px tall at each key)")
                                  .arg(text->text(), (heights << QString::number(sheet.height())).join(" \u2192 "));
        QVERIFY2(wholeInView(sheet.previewBox(), &sheet),
                 qPrintable(where + ": the box shows " + describe(shownPart(sheet.previewBox(), &sheet))));
        const int grown = sheet.height() - height;
        const int asked = std::max(0, boxRoom() - room);
        QVERIFY2(grown <= asked, qPrintable(where + QStringLiteral(": the sheet grew %1 px where the box asked %2 px")
                                                       .arg(grown)
                                                       .arg(asked)));
        if (boxRoom() == room && room > 0) {
            QVERIFY2(rectIn(sheet.cancelButton(), &sheet) == cancel && rectIn(sheet.saveButton(), &sheet) == save,
                     qPrintable(where + ": the box stayed " + QString::number(room) +
                                " px and the buttons moved from " + describe(cancel) + " to " +
                                describe(rectIn(sheet.cancelButton(), &sheet))));
        }
        const QStringList faults = layoutFaults(sheet);
        QVERIFY2(faults.isEmpty(), qPrintable(where + ": " + faults.join(QStringLiteral("; "))));
        height = sheet.height();
        room = boxRoom();
        cancel = rectIn(sheet.cancelButton(), &sheet);
        save = rectIn(sheet.saveButton(), &sheet);
    }
    qInfo("%s: the sheet %s px tall at each key", QTest::currentDataTag(), qPrintable(heights.join(" \u2192 ")));
}

// The sheets open on a desktop's screen, where a sheet has room to grow under the window it opens over, rather than
// on the offscreen platform's own 800 x 600, smaller than the windows they open over.
int main(int argc, char** argv) {
    mossbridge::testing::useDesktopScreen();
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    RuleSheetRoomTests tests;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&tests, argc, argv);
}
#include "RuleSheetRoomTests.moc"
