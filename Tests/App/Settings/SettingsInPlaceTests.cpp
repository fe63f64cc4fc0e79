// The Settings screen keeps what the user is doing through saves: each tab is put in a state (typed text, open
// details or rename fields, focus, scroll position), a save the screen did not make is written through the
// runtime, and the state must still be there; then a save of the very record shown must show its new values.
// Also: pickers ignore the wheel unless focused, the grids follow the width, and the chosen tab is marked.

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

#include "AppTestSupport.h"
#include "DisclosureCheck.h"
#include "DrawnPlace.h"
#include "LayoutAtRest.h"
#include "Pictures.h"
#include "SettingsTestSupport.h"
#include "Appearance/DisclosureButton.h"
#include "Appearance/ElidedLabel.h"
#include "Appearance/SkinStore.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Intelligence/IntelligenceController.h"
#include "Intelligence/ScriptedModel.h"
#include "Ledger/Ledger.h"
#include "Runtime/LedgerRuntime.h"
#include "Settings/AccountsSection.h"
#include "Settings/CategoriesSection.h"
#include "Settings/PeopleSection.h"
#include "Settings/SettingsView.h"
#include "Shell/MainWindow.h"
#include "Updates/UpdateController.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;
using mossbridge::testing::chooseTab;

namespace {

// A window-sized Settings screen, shown and active so that focus is real.
struct Screen {
    AppFixture fixture;
    std::unique_ptr<LedgerRuntime> runtime;
    std::unique_ptr<SettingsView> view;

    explicit Screen(std::function<void(LedgerRuntime&)> beforeView = {}) {
        runtime = fixture.runtimeWithDemoLedger();
        if (beforeView) beforeView(*runtime);
        view = std::make_unique<SettingsView>(*runtime, nullptr);
        view->resize(1100, 700);
        view->show();
        view->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(view.get()));
    }

    template <typename Edit>
    void save(Edit edit) {
        Ledger copy = runtime->ledger();
        const LedgerDelta delta = edit(copy);
        QVERIFY(mossbridge::testing::saveCopy(*runtime, delta, copy));
        QCoreApplication::processEvents();
    }
};

Account accountAt(const LedgerRuntime& runtime, std::size_t index) { return runtime.ledger().accounts[index]; }

// An account with no transactions, so it can be deleted.
Account newAccount(const std::string& name) {
    Account account;
    account.id = UUID::random();
    account.name = name;
    account.type = AccountType::checking;
    return account;
}

}  // namespace

class SettingsInPlaceTests : public QObject {
    Q_OBJECT

private slots:
    void accountsKeepTypedTextDetailsFocusAndScroll();
    void accountRowShowsTheSavedRecord();
    void peopleKeepTheTypedNameAndTheirCards();
    void categoriesKeepAnOpenRenameField();
    void deleteSheetFollowsTheLedger();
    void intelligenceFollowsTheSwitchAndTheModel();
    void intelligenceLineShowsTheModelsOwnStateWithTheSwitchOff();
    void timeZoneFollowsSavesAndKeepsFocus();
    void wheelOverAnUnfocusedPickerChangesNothing();
    void gridsFollowTheWidth();
    void categoryNamesNeverRunUnderTheirButtons();
    void chosenTabIsFilledWithTheAccent();
    void screenshotsInLightAndDark();
    void accountDetailsIsADisclosureGroup();
    void controlInUseKeepsItsPlace_data();
    void controlInUseKeepsItsPlace();
};

void SettingsInPlaceTests::accountsKeepTypedTextDetailsFocusAndScroll() {
    Screen s;
    auto* accounts = s.view->findChild<AccountsSection*>();
    auto* people = s.view->findChild<PeopleSection*>();
    QVERIFY(accounts && people);
    const Account first = accountAt(*s.runtime, 0);
    const Account second = accountAt(*s.runtime, 1);
    QPointer<AccountRow> row = accounts->row(first.id);
    QVERIFY(row);
    row->detailsToggle()->click();
    QVERIFY(row->details()->isVisible());
    row->lastFourField()->setFocus();
    QTest::keyClicks(row->lastFourField(), "12");
    row->nameField()->setFocus();
    row->nameField()->selectAll();
    QTest::keyClicks(row->nameField(), "Half typed");
    QTest::keyClicks(people->nameField(), "New pers");
    row->nameField()->setFocus();
    QScrollBar* scroll = s.view->page()->verticalScrollBar();
    QVERIFY(scroll->maximum() > 120);
    scroll->setValue(120);

    // Saves the screen did not make: another account renamed, a transaction noted, a category recoloured.
    s.save([&](Ledger& ledger) {
        Account renamed = second;
        renamed.name = "Renamed Elsewhere";
        return ledger.upsertAccount(renamed);
    });
    s.save([&](Ledger& ledger) { return testing::addNote(ledger, "checked", s.fixture.now()); });
    s.save([&](Ledger& ledger) {
        LedgerCategory category = ledger.categories[0];
        category.colorIndex = 5;
        return ledger.upsertCategory(category);
    });

    QCOMPARE(accounts->row(first.id), row.data());
    QVERIFY(row->details()->isVisible());
    QCOMPARE(row->nameField()->text(), QString("Half typed"));
    QCOMPARE(row->lastFourField()->text(), first.last4 ? QString::fromStdString(*first.last4) + "12" : QString("12"));
    QCOMPARE(people->nameField()->text(), QString("New pers"));
    QTRY_COMPARE(QApplication::focusWidget(), row->nameField());
    QCOMPARE(scroll->value(), 120);
    // A field nobody typed into follows its account.
    QCOMPARE(accounts->row(second.id)->nameField()->text(), QString("Renamed Elsewhere"));
}

void SettingsInPlaceTests::accountRowShowsTheSavedRecord() {
    Screen s;
    auto* accounts = s.view->findChild<AccountsSection*>();
    const Account first = accountAt(*s.runtime, 0);
    QPointer<AccountRow> row = accounts->row(first.id);
    row->detailsToggle()->click();
    QTest::keyClicks(row->nameField(), " (ours)");

    // The row's own record: archived and made a credit card elsewhere.
    s.save([&](Ledger& ledger) {
        Account edited = first;
        edited.isArchived = true;
        edited.type = AccountType::creditCard;
        return ledger.upsertAccount(edited);
    });
    QCOMPARE(accounts->row(first.id), row.data());
    QVERIFY(row->details()->findChild<QCheckBox*>("mark:Archived")->isChecked());
    QCOMPARE(row->typePicker()->currentText(), QString("Credit card"));
    QCOMPARE(row->findChild<QLabel*>("typeSymbol")->property("symbolName").toString(), QString("creditcard"));
    QVERIFY(row->details()->isVisible());
    QCOMPARE(row->nameField()->text(), QString::fromStdString(first.name) + " (ours)");

    // The row's own buttons save what was typed, from the stored record.
    row->details()->findChild<QPushButton*>("saveName")->click();
    QVERIFY(mossbridge::testing::waitForSaves(*s.runtime));
    QCOMPARE(s.runtime->ledger().account(first.id)->name, first.name + " (ours)");
    QVERIFY(s.runtime->ledger().account(first.id)->isArchived);

    // A new account gets a row at the end; removing it takes the row away and leaves the others alone.
    const Account extra = newAccount("Holiday Fund");
    s.save([&](Ledger& ledger) { return ledger.upsertAccount(extra); });
    QPointer<AccountRow> extraRow = accounts->row(extra.id);
    QVERIFY(extraRow);
    QCOMPARE(extraRow->nameField()->text(), QString("Holiday Fund"));
    extraRow->details()->findChild<QPushButton*>("deleteAccount")->click();
    QTRY_VERIFY(!accounts->row(extra.id));
    QCOMPARE(accounts->row(first.id), row.data());
    QVERIFY(row->details()->isVisible());
}

void SettingsInPlaceTests::peopleKeepTheTypedNameAndTheirCards() {
    Screen s;
    auto* people = s.view->findChild<PeopleSection*>();
    const Person first = s.runtime->ledger().people[0];
    const Person second = s.runtime->ledger().people[1];
    QPointer<PersonCard> firstCard = people->card(first.id);
    QPointer<PersonCard> secondCard = people->card(second.id);
    QVERIFY(firstCard && secondCard);
    people->nameField()->setFocus();
    QTest::keyClicks(people->nameField(), "Rob");

    s.save([&](Ledger& ledger) {
        Account edited = ledger.accounts[0];
        edited.rarelyUsed = !edited.rarelyUsed;
        return ledger.upsertAccount(edited);
    });
    QCOMPARE(people->nameField()->text(), QString("Rob"));
    QTRY_COMPARE(QApplication::focusWidget(), people->nameField());
    QVERIFY(people->addButton()->isEnabled());

    // One person renamed and given an allowance elsewhere: that card shows it, the other card is the same one.
    s.save([&](Ledger& ledger) {
        Person edited = first;
        edited.name = "zoë";
        edited.monthlyAllowance = 25'000;
        return ledger.upsertPerson(edited);
    });
    QCOMPARE(people->card(first.id), firstCard.data());
    QCOMPARE(people->card(second.id), secondCard.data());
    QCOMPARE(firstCard->findChild<QLabel*>("name")->text(), QString("zoë"));
    QCOMPARE(firstCard->findChild<QLabel*>("initial")->text(), QString("Z"));
    QCOMPARE(firstCard->findChild<QLabel*>("caption")->text(), QString("$250.00 monthly allowance"));
    QCOMPARE(people->nameField()->text(), QString("Rob"));

    // Adding through the panel empties only its own field and appends a card.
    people->add();
    QTRY_VERIFY(!s.runtime->isSaving());
    QCOMPARE(people->nameField()->text(), QString());
    const Person added = s.runtime->ledger().people.back();
    QCOMPARE(added.name, std::string("Rob"));
    QVERIFY(people->card(added.id));
    QCOMPARE(people->card(first.id), firstCard.data());
}

void SettingsInPlaceTests::categoriesKeepAnOpenRenameField() {
    Screen s;
    chooseTab(*s.view, "Categories");
    auto* section = s.view->findChild<CategoriesSection*>();
    QVERIFY(section);
    const Ledger& ledger = s.runtime->ledger();
    const LedgerCategory target = ledger.categories[0];
    const LedgerCategory other = ledger.categories[1];
    const LedgerCategory doomed = ledger.categories[2];
    QPointer<CategoryChip> chip = section->chip(target.id);
    QVERIFY(chip);
    QTest::keyClicks(section->nameField(), "Pets");
    chip->renameButton()->click();
    QVERIFY(chip->isEditing());
    chip->renameField()->selectAll();
    QTest::keyClicks(chip->renameField(), "Groc");

    // Another category recoloured and a third deleted elsewhere.
    s.save([&](Ledger& edited) {
        LedgerCategory recoloured = other;
        recoloured.colorIndex = 6;
        return edited.upsertCategory(recoloured);
    });
    s.save([&](Ledger& edited) { return edited.deleteCategory(doomed.id, std::nullopt); });
    QCOMPARE(section->chip(target.id), chip.data());
    QVERIFY(chip->isEditing());
    QCOMPARE(chip->renameField()->text(), QString("Groc"));
    QTRY_COMPARE(QApplication::focusWidget(), chip->renameField());
    QCOMPARE(section->nameField()->text(), QString("Pets"));
    QCOMPARE(section->chip(other.id)->findChild<CategoryDot*>()->colorIndex(), 6);
    QVERIFY(!section->chip(doomed.id));

    // The chip's own category recoloured elsewhere: the dot follows, the open field stays.
    s.save([&](Ledger& edited) {
        LedgerCategory recoloured = target;
        recoloured.colorIndex = 3;
        return edited.upsertCategory(recoloured);
    });
    QCOMPARE(chip->findChild<CategoryDot*>()->colorIndex(), 3);
    QVERIFY(chip->isEditing());
    // Done saves the typed name onto the stored record, colour included.
    chip->renameButton()->click();
    QVERIFY(mossbridge::testing::waitForSaves(*s.runtime));
    QCoreApplication::processEvents();
    const LedgerCategory* saved = s.runtime->ledger().category(target.id);
    QVERIFY(saved);
    QCOMPARE(saved->name, std::string("Groc"));
    QCOMPARE(saved->colorIndex, std::int64_t(3));
    QCOMPARE(chip->property("categoryName").toString(), QString("Groc"));
}

void SettingsInPlaceTests::deleteSheetFollowsTheLedger() {
    Screen s;
    chooseTab(*s.view, "Categories");
    const Ledger& ledger = s.runtime->ledger();
    LedgerCategory target;
    std::vector<LedgerCategory> sameGroup;
    for (const LedgerCategory& category : ledger.categories) {
        if (category.group == CategoryGroup::expense) sameGroup.push_back(category);
    }
    target = sameGroup[0];
    s.view->requestCategoryDeletion(target);
    auto* sheet = qobject_cast<DeleteCategorySheet*>(s.view->deleteSheet());
    QVERIFY(sheet);
    QComboBox* picker = sheet->replacementPicker();
    const int choices = picker->count();
    picker->setCurrentIndex(picker->findData(QString::fromStdString(sameGroup[2].id.text())));
    s.save([&](Ledger& edited) {
        LedgerCategory added;
        added.id = UUID::random();
        added.name = "Garden";
        added.group = CategoryGroup::expense;
        return edited.upsertCategory(added);
    });
    QCOMPARE(picker->count(), choices + 1);
    QCOMPARE(picker->currentText(), QString::fromStdString(sameGroup[2].name));
    // The chosen replacement deleted elsewhere: back to "Needs review".
    s.save([&](Ledger& edited) { return edited.deleteCategory(sameGroup[2].id, std::nullopt); });
    QCOMPARE(picker->currentText(), QString("Needs review"));
    // The category itself deleted elsewhere: the sheet closes and nothing is pending.
    s.save([&](Ledger& edited) { return edited.deleteCategory(target.id, std::nullopt); });
    QTRY_VERIFY(!s.view->deleteSheet());
    QVERIFY(!s.view->categoryToDelete());
}

void SettingsInPlaceTests::intelligenceFollowsTheSwitchAndTheModel() {
    auto model = std::make_shared<ScriptedModel>(ModelStatus{ModelAvailability::modelNotReady, {}});
    Screen s([&](LedgerRuntime& runtime) { new IntelligenceController(runtime, ModelGateway(model)); });
    chooseTab(*s.view, "Intelligence");
    QWidget* tab = s.view->content();
    auto* tidy = tab->findChild<QPushButton*>("tidyNow");
    auto* line = tab->findChild<QLabel*>("availabilityText");
    auto* enabled = tab->findChild<QCheckBox*>("aiEnabled");
    auto* autoFile = tab->findChild<QComboBox*>("aiAutoFile");
    QVERIFY(tidy && line && enabled && autoFile);
    QVERIFY(!tidy->isEnabled());
    QVERIFY(!line->text().startsWith("Ready."));

    // The model becomes ready while the tab is shown.
    model->setStatus({ModelAvailability::available, {}});
    QTRY_VERIFY(line->text().startsWith("Ready."));
    QTRY_VERIFY(tidy->isEnabled());

    // Off and on again: the button and the dependent group follow the switch, the line keeps telling whether
    // the model itself can be used.
    enabled->click();
    QVERIFY(!tidy->isEnabled());
    QVERIFY(line->text().startsWith("Ready."));
    QVERIFY(!tab->findChild<QWidget*>("aiDependent")->isEnabled());
    enabled->click();
    QTRY_VERIFY(tidy->isEnabled());
    QVERIFY(line->text().startsWith("Ready."));

    // A save keeps the tab's controls and the focus.
    autoFile->setFocus();
    QPointer<QCheckBox> kept = enabled;
    s.save([&](Ledger& ledger) { return testing::addNote(ledger, "seen", s.fixture.now()); });
    QVERIFY(kept);
    QTRY_COMPARE(QApplication::focusWidget(), autoFile);
}

// With the main switch off the line still says whether the model itself can be used (asking the backend
// nothing), and follows it in place; the switch only holds back the dependent settings and the button.
void SettingsInPlaceTests::intelligenceLineShowsTheModelsOwnStateWithTheSwitchOff() {
    auto model = std::make_shared<ScriptedModel>(ModelStatus{ModelAvailability::modelNotReady, {}});
    Screen s([&](LedgerRuntime& runtime) {
        runtime.defaults().setValue(IntelligenceController::kEnabledKey, false);
        new IntelligenceController(runtime, ModelGateway(model));
    });
    chooseTab(*s.view, "Intelligence");
    QWidget* tab = s.view->content();
    QPointer<QLabel> line = tab->findChild<QLabel*>("availabilityText");
    QPointer<QLabel> symbol = tab->findChild<QLabel*>("availabilitySymbol");
    auto* tidy = tab->findChild<QPushButton*>("tidyNow");
    QVERIFY(line && symbol && tidy);
    QVERIFY(!tab->findChild<QCheckBox*>("aiEnabled")->isChecked());
    QVERIFY(!tab->findChild<QWidget*>("aiDependent")->isEnabled());
    QCOMPARE(line->text(),
             QString("On-Device AI is still getting ready (the model may be downloading). Try again later."));
    QCOMPARE(symbol->text(), Theme::symbolText("sparkles.slash"));
    QVERIFY(!tidy->isEnabled());

    model->setStatus({ModelAvailability::available, {}});
    QTRY_COMPARE(line->text(), QString("Ready. It runs on this computer only, using an on-device model."));
    QVERIFY(line && symbol);  // the same labels, updated in place
    QCOMPARE(symbol->text(), Theme::symbolText("sparkles"));
    QVERIFY(!tidy->isEnabled());

    // No model server named: the line says what turns the model on.
    AppFixture fixture;
    auto plain = fixture.runtimeWithDemoLedger();
    plain->defaults().setValue(IntelligenceController::kEnabledKey, false);
    new IntelligenceController(*plain, ModelGateway(std::make_shared<UnavailableModel>()));
    SettingsView view(*plain, nullptr);
    chooseTab(view, "Intelligence");
    QCOMPARE(view.content()->findChild<QLabel*>("availabilityText")->text(), QString(testing::kNoModelServer));
}

void SettingsInPlaceTests::timeZoneFollowsSavesAndKeepsFocus() {
    Screen s;
    chooseTab(*s.view, "General");
    auto* picker = s.view->content()->findChild<QComboBox*>("timeZonePicker");
    QVERIFY(picker);
    picker->setFocus();
    s.save([](Ledger& ledger) {
        return ledger.updateSettings([](LedgerSettings& settings) { settings.timeZoneID = "Europe/Berlin"; });
    });
    QCOMPARE(picker->currentData().toString(), QString("Europe/Berlin"));
    QTRY_COMPARE(QApplication::focusWidget(), picker);
    QCOMPARE(s.view->content()->findChild<QComboBox*>("timeZonePicker"), picker);
}

void SettingsInPlaceTests::wheelOverAnUnfocusedPickerChangesNothing() {
    Screen s;
    auto* accounts = s.view->findChild<AccountsSection*>();
    AccountRow* row = accounts->row(accountAt(*s.runtime, 0).id);
    QComboBox* typePicker = row->typePicker();
    QComboBox* cardPicker = nullptr;
    for (AccountRow* candidate : accounts->findChildren<AccountRow*>()) {
        if (auto* found = candidate->findChild<QComboBox*>("cardAssignment")) cardPicker = found;
    }
    QVERIFY(cardPicker);
    s.view->page()->setFocus();
    for (QComboBox* picker : {typePicker, cardPicker}) {
        QTRY_VERIFY(!picker->hasFocus());
        const int before = picker->currentIndex();
        const int revision = s.runtime->revision();
        const QPoint centre = picker->rect().center();
        for (int delta : {-120, 120, -120}) {
            QWheelEvent wheel(centre, picker->mapToGlobal(centre), QPoint(), QPoint(0, delta), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(picker, &wheel);
        }
        QCoreApplication::processEvents();
        QCOMPARE(picker->currentIndex(), before);
        QCOMPARE(s.runtime->revision(), revision);
    }
    chooseTab(*s.view, "General");
    auto* zones = s.view->content()->findChild<QComboBox*>("timeZonePicker");
    const std::string zone = s.runtime->ledger().settings->timeZoneID;
    const QPoint centre = zones->rect().center();
    QWheelEvent wheel(centre, zones->mapToGlobal(centre), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(zones, &wheel);
    QCoreApplication::processEvents();
    QCOMPARE(s.runtime->ledger().settings->timeZoneID, zone);
}

void SettingsInPlaceTests::gridsFollowTheWidth() {
    Screen s;
    auto* people = s.view->findChild<PeopleSection*>();
    QVERIFY(people->grid()->count() >= 2);
    QCOMPARE(people->grid()->columnsFor(219), 1);
    QCOMPARE(people->grid()->columnsFor(220), 1);
    QCOMPARE(people->grid()->columnsFor(2 * 220 + 10), 2);
    QCOMPARE(people->grid()->columnsFor(2 * 220 + 9), 1);

    auto columnsShown = [](AdaptiveGridLayout* grid) {
        // Cells on the first row: those at the first cell's height.
        int columns = 0;
        const int top = grid->itemAt(0)->geometry().top();
        for (int i = 0; i < grid->count(); ++i) columns += grid->itemAt(i)->geometry().top() == top ? 1 : 0;
        return columns;
    };
    s.view->resize(560, 700);
    QVERIFY(mossbridge::testing::layoutAtRest(*s.view));
    const int narrowPeople = columnsShown(people->grid());
    QCOMPARE(narrowPeople, std::min(people->grid()->count(), people->grid()->columnCount()));
    QVERIFY(people->grid()->itemAt(0)->geometry().width() >= PeopleSection::kMinimumCardWidth);
    s.view->resize(1400, 700);
    QVERIFY(mossbridge::testing::layoutAtRest(*s.view));
    QVERIFY(columnsShown(people->grid()) > narrowPeople);
    QCOMPARE(columnsShown(people->grid()), std::min(people->grid()->count(), people->grid()->columnCount()));

    chooseTab(*s.view, "Categories");
    auto* categories = s.view->findChild<CategoriesSection*>();
    AdaptiveGridLayout* spending = categories->grid(CategoryGroup::expense);
    QVERIFY(mossbridge::testing::layoutAtRest(*s.view));
    const int wide = columnsShown(spending);
    QCOMPARE(wide, std::min(spending->count(), spending->columnCount()));
    QVERIFY(wide >= 4);
    for (int i = 0; i < spending->count(); ++i) {
        QVERIFY(spending->itemAt(i)->geometry().width() >= CategoriesSection::kMinimumChipWidth);
    }
    s.view->resize(620, 700);
    QVERIFY(mossbridge::testing::layoutAtRest(*s.view));
    const int narrow = columnsShown(spending);
    QVERIFY(narrow < wide);
    QVERIFY(narrow >= 1);
    // Every chip is still there and laid out below the others, not squeezed.
    QVERIFY(spending->itemAt(spending->count() - 1)->geometry().bottom() <=
            spending->parentWidget()->height());
}

// At every window width from 1000 to 1920, light and dark, no category chip's name overlaps its buttons: the name
// is cut with an ellipsis (and shown whole in its tooltip) or the lists take fewer columns. The name takes the room
// up to its buttons and is cut only where that room ends, never beside empty space.
void SettingsInPlaceTests::categoryNamesNeverRunUnderTheirButtons() {
    mossbridge::testing::inLightAndDark([](mossbridge::testing::SettingsWindow& shown, const QString& appearance) {
        chooseTab(*shown.view, "Categories");
        // The long names of the starter categories are among the chips.
        QStringList names;
        for (CategoryChip* chip : shown.view->findChildren<CategoryChip*>()) names << chip->nameLabel()->text();
        QVERIFY(names.contains("Refunds & Settlements"));
        QVERIFY(names.contains("Interest & Rewards"));
        for (const int width : {1000, 1200, 1280, 1366, 1440, 1520, 1600, 1640, 1680, 1760, 1840, 1920}) {
            shown.window.resize(width, 900);
            QVERIFY(mossbridge::testing::layoutAtRest(shown.window));
            const QString at = QString::number(width) + " wide: ";
            for (CategoryChip* chip : shown.view->findChildren<CategoryChip*>()) {
                ElidedLabel* name = chip->nameLabel();
                const QString what = at + name->text();
                QVERIFY2(chip->isVisible(), qPrintable(what));
                QVERIFY2(chip->width() >= chip->minimumSizeHint().width(), qPrintable(what));
                const QRect nameRect(name->mapTo(chip, QPoint(0, 0)), name->size());
                for (QWidget* button : {static_cast<QWidget*>(chip->renameButton()),
                                        static_cast<QWidget*>(chip->findChild<QToolButton*>("deleteCategory")),
                                        static_cast<QWidget*>(chip->findChild<QToolButton*>("colorMenu"))}) {
                    QVERIFY2(!nameRect.intersects(button->geometry()), qPrintable(what + " / " + button->objectName()));
                    QVERIFY2(chip->rect().contains(button->geometry()), qPrintable(what + " / " + button->objectName()));
                }
                // What is drawn fits the name's place; a cut name is whole in its tooltip.
                const QString drawn = name->shownLines().join(QString());
                QVERIFY2(name->fontMetrics().horizontalAdvance(drawn) <= name->contentsRect().width(), qPrintable(what));
                if (name->isElided()) QCOMPARE(name->toolTip(), name->text());
                // The name's place runs up to its buttons (the chip's spacing between), and the "Rename" button is
                // no wider than its word and the style's margins: a name is cut only where the chip's room ends.
                const QRect rename = chip->renameButton()->geometry();
                QVERIFY2(rename.left() - (nameRect.right() + 1) <= 8, qPrintable(what));
                QVERIFY2(rename.width() <= chip->renameButton()->fontMetrics().horizontalAdvance("Rename") + 24,
                         qPrintable(what));
                const int room = rename.left() - 6 - nameRect.left();
                if (name->fontMetrics().horizontalAdvance(name->text()) < room) {
                    QVERIFY2(!name->isElided(), qPrintable(what));
                    QCOMPARE(drawn, name->text());
                }
            }
            if (width == 1000 || width == 1280 || width == 1600 || width == 1680 || width == 1920) {
                shown.view->page()->verticalScrollBar()->setValue(0);
                QVERIFY(testing::savePicture(shown.window.grab(), "categories-" + QString::number(width) + appearance,
                                             "settings"));
            }
        }
    });
}

void SettingsInPlaceTests::chosenTabIsFilledWithTheAccent() {
    Screen s;
    auto accentShare = [](QWidget* button) {
        const QImage image = button->grab().toImage();
        const QColor accent = Theme::accent();
        int matching = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                matching += std::abs(pixel.red() - accent.red()) + std::abs(pixel.green() - accent.green()) +
                                    std::abs(pixel.blue() - accent.blue()) < 24
                                ? 1
                                : 0;
            }
        }
        return double(matching) / double(image.width() * image.height());
    };
    for (const QString& title : SettingsView::tabTitles()) {
        chooseTab(*s.view, title);
        for (QAbstractButton* tab : s.view->findChildren<QAbstractButton*>()) {
            const QString tabTitle = tab->property("tabTitle").toString();
            if (tabTitle.isEmpty()) continue;
            const double share = accentShare(tab);
            if (tabTitle == title) {
                QVERIFY2(share > 0.4, qPrintable(tabTitle));
                QCOMPARE(tab->text(), QString(tabTitle).replace("&", "&&"));
            } else {
                QVERIFY2(share < 0.05, qPrintable(tabTitle));
            }
        }
    }
}

void SettingsInPlaceTests::screenshotsInLightAndDark() {
    mossbridge::testing::inLightAndDark([](mossbridge::testing::SettingsWindow& shown, const QString& appearance) {
        SettingsView* view = shown.view;
        for (const QString& title : SettingsView::tabTitles()) {
            chooseTab(*view, title);
            if (title == "Household & Accounts") {
                auto* accounts = view->findChild<AccountsSection*>();
                accounts->findChildren<AccountRow*>().first()->detailsToggle()->click();
            }
            QTest::qWait(30);
            view->page()->verticalScrollBar()->setValue(0);
            QString name = title;
            name.replace(QRegularExpression("[^A-Za-z]+"), "-");
            QVERIFY(testing::savePicture(shown.window.grab(), name + appearance, "settings"));
        }
    });
}

// An account's "Account details" is a disclosure group in the caption font: its chevron is drawn closed and turns
// as the details open, nothing else of the title changes (an open group never looks pressed), and the whole title
// shows.
void SettingsInPlaceTests::accountDetailsIsADisclosureGroup() {
    Screen s;
    auto* accounts = s.view->findChild<AccountsSection*>();
    QVERIFY(accounts);
    AccountRow* row = accounts->row(accountAt(*s.runtime, 0).id);
    QVERIFY(row);
    DisclosureButton* toggle = row->detailsToggle();
    QTRY_VERIFY(toggle->isVisible());
    QCOMPARE(toggle->text(), QStringLiteral("Account details"));
    QCOMPARE(QFontInfo(toggle->font()).pixelSize(), QFontInfo(Theme::captionFont()).pixelSize());
    QVERIFY(!toggle->isChecked());
    QCOMPARE(toggle->chevronName(), std::string_view("chevron.right"));
    QVERIFY(!row->details()->isVisible());
    mossbridge::testing::openDisclosureTurningOnlyTheChevron(toggle);
    if (QTest::currentTestFailed()) return;
    QVERIFY(row->details()->isVisible());

    QTest::keyClick(toggle, Qt::Key_Space);
    QVERIFY(!toggle->isChecked());
    QVERIFY(!row->details()->isVisible());
}

void SettingsInPlaceTests::controlInUseKeepsItsPlace_data() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("change");
    const QString household = QStringLiteral("Household & Accounts");
    QTest::newRow("people: added with Return") << household << "add by Return";
    QTest::newRow("people: added with Add Person") << household << "add by button";
    QTest::newRow("people: added elsewhere") << household << "add elsewhere";
    QTest::newRow("people: removed elsewhere") << household << "remove elsewhere";
    QTest::newRow("categories: added with Return") << "Categories" << "add by Return";
    QTest::newRow("categories: added with Add") << "Categories" << "add by button";
}

// Cards and chips come and go above the add row (the user's own adds, and saves made elsewhere) while its field or
// its button has the focus, the page scrolled to its end: the control stays where the window draws it after each
// change and in every frame painted meanwhile.
void SettingsInPlaceTests::controlInUseKeepsItsPlace() {
    QFETCH(QString, tab);
    QFETCH(QString, change);
    Screen s;
    chooseTab(*s.view, tab);
    const bool people = tab != QLatin1String("Categories");
    auto* peopleSection = s.view->findChild<PeopleSection*>();
    auto* categories = s.view->findChild<CategoriesSection*>();
    QVERIFY(people ? peopleSection != nullptr : categories != nullptr);
    QLineEdit* field = people ? peopleSection->nameField() : categories->nameField();
    QPushButton* button = people ? peopleSection->addButton() : categories->addButton();
    constexpr int kRounds = 6;
    auto nameOf = [](int round) { return QString("Added %1").arg(QChar('A' + round)).toStdString(); };
    std::vector<UUID> ids;
    for (int round = 0; round < kRounds; ++round) ids.push_back(UUID::random());
    auto record = [&](Ledger& ledger, int round) {
        if (people) {
            Person person;
            person.id = ids[std::size_t(round)];
            person.name = nameOf(round);
            return ledger.upsertPerson(person);
        }
        LedgerCategory category;
        category.id = ids[std::size_t(round)];
        category.name = nameOf(round);
        return ledger.upsertCategory(category);
    };
    if (change == QLatin1String("remove elsewhere")) {
        for (int round = 0; round < kRounds; ++round) s.save([&](Ledger& ledger) { return record(ledger, round); });
    }
    Page* page = s.view->page();
    mossbridge::testing::layOut();
    page->verticalScrollBar()->setValue(page->verticalScrollBar()->maximum());
    mossbridge::testing::layOut();
    QWidget* control = change == QLatin1String("add by button") ? static_cast<QWidget*>(button) : field;
    QVERIFY(mossbridge::testing::layoutAtRest(*page));
    page->ensureWidgetVisible(control);
    QVERIFY(mossbridge::testing::layoutAtRest(*page));
    QVERIFY(control->mapTo(page->viewport(), QPoint()).y() >= 0);
    const QPoint place = mossbridge::testing::drawnAt(control);
    const int inPageBefore = control->mapTo(page->widget(), QPoint()).y();
    bool rowsMoved = false;

    for (int round = 0; round < kRounds; ++round) {
        const std::string name = nameOf(round);
        if (change.startsWith("add by")) field->setText(QString::fromStdString(name));
        control->setFocus(Qt::MouseFocusReason);
        QTRY_VERIFY(control->hasFocus());
        QCOMPARE(mossbridge::testing::drawnAt(control), place);
        mossbridge::testing::DrawnPlaces frames(control);
        if (change == QLatin1String("add by Return")) {
            QTest::keyClick(field, Qt::Key_Return);
        } else if (change == QLatin1String("add by button")) {
            QTest::mouseClick(button, Qt::LeftButton);
        } else if (change == QLatin1String("add elsewhere")) {
            s.save([&](Ledger& ledger) { return record(ledger, round); });
        } else {
            s.save([&](Ledger& ledger) {
                return people ? ledger.deletePerson(ids[std::size_t(round)])
                              : ledger.deleteCategory(ids[std::size_t(round)], std::nullopt);
            });
        }
        QTRY_VERIFY(!s.runtime->isSaving() && field->text().isEmpty());
        mossbridge::testing::layOut();
        QVERIFY(s.runtime->errorMessage().isEmpty());
        rowsMoved = rowsMoved || control->mapTo(page->widget(), QPoint()).y() != inPageBefore;
        const QString what = change + " " + QString::fromStdString(name);
        QVERIFY2(mossbridge::testing::drawnAt(control) == place,
                 qPrintable(QString("%1: at %2, was at %3").arg(what).arg(mossbridge::testing::drawnAt(control).y()).arg(place.y())));
        QVERIFY2(frames.allAt(place), qPrintable(what + ": " + frames.describe()));
    }
    // Rows did come or go above the control.
    QVERIFY(rowsMoved);
    // At its end the page shows nothing below its last box but its padding and the box's margin.
}

QTEST_MAIN(SettingsInPlaceTests)
#include "SettingsInPlaceTests.moc"
