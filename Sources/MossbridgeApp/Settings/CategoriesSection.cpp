#include "Settings/CategoriesSection.h"

#include <algorithm>
#include <stdexcept>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "Appearance/ElidedLabel.h"
#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Controls/FittingCombo.h"
#include "Shell/FocusHold.h"
#include "Controls/SheetKeys.h"
#include "Controls/SheetSave.h"
#include "Ledger/Ledger.h"
#include "Runtime/LedgerChange.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/TextUtil.h"
#include "Values/UUID.h"

namespace mossbridge {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
std::string trimmed(const QString& text) { return TextUtil::trimSpaces(text.toStdString()); }

}  // namespace

// --- A chip ------------------------------------------------------------------------------------------------

CategoryChip::CategoryChip(LedgerRuntime& runtime, CategoriesSection::DeleteRequest requestDelete, QWidget* parent)
    : QWidget(parent), runtime_(runtime), requestDelete_(std::move(requestDelete)) {
    setObjectName("categoryChip");
    // No minimum of its own: the chip's is what its buttons and a few characters of the name need, and the grid
    // never makes a column narrower than that (a long name is cut with an ellipsis and shown whole in its tooltip).
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    auto* colour = new QToolButton(this);
    colour->setObjectName("colorMenu");
    colour->setAutoRaise(true);
    colour->setPopupMode(QToolButton::InstantPopup);
    dot_ = new CategoryDot(0, colour);
    dot_->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* dotLayout = new QHBoxLayout(colour);
    dotLayout->setContentsMargins(4, 4, 4, 4);
    dotLayout->addWidget(dot_);
    colour->setFixedSize(20, 20);
    colour->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0px; }");
    auto* menu = new QMenu(colour);
    for (int slot = 0; slot < int(Theme::palette().size()); ++slot) {
        QAction* action = menu->addAction(QString("Color %1").arg(slot + 1));
        action->setData(slot);
        connect(action, &QAction::triggered, this, [this, slot] {
            CategoriesSection::save(runtime_, category_.id, "the category color",
                                    [slot](LedgerCategory& edited) { edited.colorIndex = slot; });
        });
    }
    // The swatches are drawn when the menu opens, so they show the skin of that moment.
    connect(menu, &QMenu::aboutToShow, menu, [menu] {
        for (QAction* action : menu->actions()) {
            QPixmap swatch(12, 12);
            swatch.fill(Theme::paletteColor(action->data().toInt()));
            action->setIcon(QIcon(swatch));
        }
    });
    colour->setMenu(menu);
    row->addWidget(colour);

    names_ = new QStackedWidget(this);
    name_ = new ElidedLabel(QString(), 1, names_);
    name_->setObjectName("categoryName");
    field_ = new QLineEdit(names_);
    field_->setObjectName("renameField");
    field_->setPlaceholderText("Name");
    field_->setMinimumWidth(kMinimumFieldWidth);
    names_->addWidget(name_);
    names_->addWidget(field_);
    names_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(names_, 1);

    rename_ = new QPushButton("Rename", this);
    rename_->setObjectName("renameButton");
    rename_->setFlat(true);
    rename_->setFont(Theme::captionFont());
    connect(rename_, &QPushButton::clicked, this, [this] {
        if (isEditing()) {
            rename();
            return;
        }
        field_->setText(qs(category_.name));
        names_->setCurrentIndex(1);
        rename_->setText("Done");
        field_->setFocus();
    });
    connect(field_, &QLineEdit::returnPressed, this, &CategoryChip::rename);
    // As wide as the longer of its two words and the style's margins, and no wider: a push button's own minimum
    // width would take the room the name needs, leaving a cut name beside empty space. One width for both words,
    // so nothing moves when it turns into "Done".
    {
        const QFontMetrics metrics(rename_->font());
        const int words = std::max(metrics.horizontalAdvance(QStringLiteral("Rename")),
                                   metrics.horizontalAdvance(QStringLiteral("Done")));
        QStyle* style = rename_->style();
        const int margins = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, rename_) +
                                 style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, rename_));
        rename_->setFixedWidth(words + margins);
    }
    row->addWidget(rename_);

    auto* trash = new QToolButton(this);
    trash->setObjectName("deleteCategory");
    trash->setAutoRaise(true);
    trash->setText(Theme::symbolText("trash"));
    trash->setFont(Theme::symbolFont(15));
    trash->setToolTip("Delete category");
    // Its symbol and a margin on each side: the rest of the chip is the name's.
    trash->setFixedWidth(QFontMetrics(trash->font()).horizontalAdvance(trash->text()) + 12);
    connect(trash, &QToolButton::clicked, this, [this] {
        if (requestDelete_) requestDelete_(category_);
    });
    row->addWidget(trash);
}

void CategoryChip::showCategory(const LedgerCategory& category) {
    category_ = category;
    setProperty("categoryName", qs(category_.name));
    setProperty("categoryID", qs(category_.id.text()));
    if (dot_->colorIndex() != int(category_.colorIndex)) dot_->setColorIndex(int(category_.colorIndex));
    if (name_->text() != qs(category_.name)) name_->setText(qs(category_.name));
}

bool CategoryChip::isEditing() const { return names_->currentIndex() == 1; }

void CategoryChip::rename() {
    if (!isEditing()) return;
    const std::string typed = trimmed(field_->text());
    // Compared with the name the queue will leave: the chip's own rename still waiting, else the stored name. Back
    // to the stored name while a rename waits is a rename too, written after it.
    const bool waiting = runtime_.hasPendingEdit(this);
    const std::string leaves = waiting ? queuedName_ : category_.name;
    if (typed.empty() || typed == leaves) {
        // The field closes with the outcome of the rename still waiting (see below), or now.
        if (!waiting) endEditing();
        return;
    }
    queuedName_ = typed;
    // The field stays open with the typed name until its write has an outcome, and after a failure.
    CategoriesSection::save(
        runtime_, category_.id, "the category name", [typed](LedgerCategory& edited) { edited.name = typed; }, this,
        [this, text = field_->text()](bool saved) {
            if (saved && isEditing() && field_->text() == text) endEditing();
        });
}

void CategoryChip::endEditing() {
    names_->setCurrentIndex(0);
    rename_->setText("Rename");
}

// --- The section -----------------------------------------------------------------------------------------

void CategoriesSection::save(LedgerRuntime& runtime, const UUID& categoryID, const QString& what,
                             std::function<void(LedgerCategory&)> change, QObject* context,
                             std::function<void(bool saved)> done) {
    LedgerEdit edit(
        what, what + "|category:" + qs(categoryID.text()),
        [categoryID, what, change = std::move(change)](Ledger& ledger) {
            const LedgerCategory* stored = ledger.category(categoryID);
            // Writing the chip's category back would bring a deleted category back.
            if (!stored)
                throw std::runtime_error(("Mossbridge couldn't save " + what + ". ").toStdString() + kGoneError);
            LedgerCategory edited = *stored;
            change(edited);
            return ledger.upsertCategory(std::move(edited));
        });
    runtime.edit(std::move(edit), context, std::move(done));
}

CategoriesSection::CategoriesSection(LedgerRuntime& runtime, DeleteRequest requestDelete, QWidget* parent)
    : QGroupBox("Categories", parent), runtime_(runtime), requestDelete_(std::move(requestDelete)) {
    setObjectName("categoriesSection");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    spending_.group = CategoryGroup::expense;
    income_.group = CategoryGroup::income;
    column->addWidget(categoryList(spending_, "Spending"));
    column->addWidget(categoryList(income_, "Income"));

    auto* addRow = new QHBoxLayout();
    newName_ = new QLineEdit(this);
    newName_->setObjectName("newCategoryName");
    newName_->setPlaceholderText("New category");
    newName_->setMaximumWidth(220);
    auto* newGroup = new FittingCombo(this);
    newGroup->fitToItems(120);
    newGroup_ = newGroup;
    newGroup_->setObjectName("newCategoryGroup");
    newGroup_->setAccessibleName("Group");
    newGroup_->addItem("Spending", int(CategoryGroup::expense));
    newGroup_->addItem("Income", int(CategoryGroup::income));
    add_ = new QPushButton("Add", this);
    add_->setObjectName("addCategory");
    add_->setEnabled(false);
    connect(newName_, &QLineEdit::textChanged, this, &CategoriesSection::showAdding);
    connect(newName_, &QLineEdit::returnPressed, this, &CategoriesSection::add);
    connect(add_, &QPushButton::clicked, this, &CategoriesSection::add);
    addRow->addWidget(newName_);
    addRow->addWidget(newGroup_);
    addRow->addWidget(add_);
    addRow->addStretch(1);
    column->addLayout(addRow);
    showCategories(nullptr);
}

void CategoriesSection::refresh(const LedgerChange& change) {
    if (change.touches(RecordKind::category)) showCategories(&change);
}

void CategoriesSection::showCategories(const LedgerChange* change) {
    const Ledger& ledger = runtime_.ledger();
    for (List* list : {&spending_, &income_}) {
        std::vector<const LedgerCategory*> shown;
        QStringList ids;
        for (const LedgerCategory& category : ledger.categories) {
            if (category.group != list->group) continue;
            shown.push_back(&category);
            ids << qs(category.id.text());
        }
        std::size_t index = 0;
        list->chips->sync(
            ids, [this](const QString&) { return new CategoryChip(runtime_, requestDelete_, this); },
            [&](const QString&, CategoryChip* chip) {
                const LedgerCategory& category = *shown[index++];
                if (!change || change->isEverything() || chip->category().id != category.id ||
                    change->touches(RecordKind::category, category.id)) {
                    chip->showCategory(category);
                }
            });
    }
}

CategoryChip* CategoriesSection::chip(const UUID& categoryID) const {
    const QString id = qs(categoryID.text());
    if (CategoryChip* found = spending_.chips->row(id)) return found;
    return income_.chips->row(id);
}

AdaptiveGridLayout* CategoriesSection::grid(CategoryGroup group) const {
    return group == CategoryGroup::income ? income_.grid : spending_.grid;
}

QWidget* CategoriesSection::categoryList(List& list, const QString& title) {
    auto* box = new QWidget(this);
    box->setObjectName(list.group == CategoryGroup::income ? "incomeList" : "spendingList");
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* heading = new QLabel(title, box);
    heading->setFont(Theme::withWeight(Theme::calloutFont(), QFont::Medium));
    column->addWidget(heading);
    list.grid = new AdaptiveGridLayout(kMinimumChipWidth, 8, 6);
    list.chips = std::make_unique<KeyedCells<CategoryChip>>(list.grid);
    column->addLayout(list.grid);
    return box;
}

void CategoriesSection::add() {
    const std::string name = trimmed(newName_->text());
    if (name.empty()) return;
    if (runtime_.ledger().categoryNamed(name)) return;
    // One press, one category: the same name pressed again while its add waits adds nothing more ("Add" is held).
    const QString key = newCategoryKey(newName_->text());
    if (adding_.contains(key)) return;
    adding_.insert(key);
    LedgerEdit edit("the new category", key,
                    [name, group = CategoryGroup(newGroup_->currentData().toInt())](Ledger& ledger) {
                        if (ledger.categoryNamed(name)) return LedgerDelta();
                        std::int64_t colorIndex = 0;
                        for (const LedgerCategory& category : ledger.categories)
                            colorIndex += category.group == group ? 1 : 0;
                        LedgerCategory category;
                        category.id = UUID::random();
                        category.name = name;
                        category.group = group;
                        category.colorIndex = colorIndex;
                        return ledger.upsertCategory(std::move(category));
                    });
    // The change is the name asked for, not the press: a failed add of a name goes from the message bar once an
    // add of that name is saved.
    // The name and colour are checked and counted again in the write's turn: a category of that name added
    // meanwhile (the same name sent twice) is not added again, and nothing is written.
    edit.quietWhenUnchanged = true;
    // The typed name stays until the write has an outcome; it goes only once saved, and only while the field
    // still holds what was added.
    runtime_.edit(std::move(edit), this, [this, key, typed = newName_->text()](bool saved) {
        adding_.erase(key);
        if (saved && newName_->text() == typed) newName_->clear();
        showAdding();
        // With the field emptied "Add" has nothing to add: a focus it held goes where the next name is typed.
        FocusHold::handTo(add_, newName_);
    });
    showAdding();
}

void CategoriesSection::showAdding() {
    // Unavailable for a blank name and for a name whose add waits; it keeps a focus it had beside itself.
    const std::string name = trimmed(newName_->text());
    FocusHold::setEnabled(add_, !name.empty() && !adding_.contains(newCategoryKey(newName_->text())));
}

QString CategoriesSection::newCategoryKey(const QString& typed) {
    return QStringLiteral("new category:") + qs(trimmed(typed)).toCaseFolded();
}

// --- The deletion sheet --------------------------------------------------------------------------------------

std::size_t DeleteCategorySheet::useCount(const Ledger& ledger, const UUID& categoryID) {
    std::size_t count = 0;
    for (const LedgerTransaction& transaction : ledger.transactions) {
        if (transaction.categoryID == categoryID) ++count;
    }
    return count;
}

DeleteCategorySheet::DeleteCategorySheet(LedgerRuntime& runtime, LedgerCategory category, QWidget* parent)
    : QDialog(parent), runtime_(runtime), category_(std::move(category)) {
    setObjectName("deleteCategorySheet");
    SheetKeys::followReturnRule(this);
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* title = new QLabel(QString("Delete “%1”?").arg(qs(category_.name)), this);
    title->setFont(Theme::withWeight(Theme::title2Font(), QFont::DemiBold));
    column->addWidget(title);
    countLine_ = new QLabel(this);
    countLine_->setObjectName("useCount");
    countLine_->setForegroundRole(QPalette::PlaceholderText);
    countLine_->setWordWrap(true);
    column->addWidget(countLine_);
    auto* pickerRow = new QHBoxLayout();
    pickerRow->addWidget(new QLabel("Move them to", this));
    replacement_ = new FittingCombo(this);
    replacement_->setObjectName("replacement");
    pickerRow->addWidget(replacement_, 1);
    column->addLayout(pickerRow);
    column->addWidget(new Caption(kCaption, this));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("cancelDelete");
    confirm_ = new SavingButton("Delete", this);
    confirm_->setObjectName("confirmDelete");
    confirm_->setAutoDefault(false);
    saving_ = new SheetSave(runtime_, this);
    saving_->setButtons(confirm_, cancel);
    // The choice the deletion was asked with is the one written: it is locked until the outcome.
    connect(saving_, &SheetSave::changed, this,
            [this] { FocusHold::setEnabled(replacement_, !saving_->isPending()); });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(confirm_, &QPushButton::clicked, this, &DeleteCategorySheet::deleteCategory);
    buttons->addWidget(cancel);
    buttons->addWidget(confirm_);
    column->addLayout(buttons);
    showCounts();
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] {
        if (runtime_.lastChange().touchesAny({RecordKind::category, RecordKind::transaction})) showCounts();
    });
}

void DeleteCategorySheet::showCounts() {
    const Ledger& ledger = runtime_.ledger();
    // The category went elsewhere (another window, an undo, a restore): there is nothing left to delete.
    if (!ledger.category(category_.id)) {
        reject();
        return;
    }
    const std::size_t count = useCount(ledger, category_.id);
    countLine_->setText(count == 0 ? QStringLiteral("No transactions use this category.")
                                   : QString("%1 transactions use it. Choose where they go.").arg(count));
    const QString chosen = replacement_->currentData().toString();
    QStringList names{QStringLiteral("Needs review")};
    QStringList ids{QString()};
    for (const LedgerCategory& other : ledger.categories) {
        if (other.group == category_.group && other.id != category_.id) {
            names << qs(other.name);
            ids << qs(other.id.text());
        }
    }
    bool same = replacement_->count() == names.size();
    for (int i = 0; same && i < names.size(); ++i) {
        same = replacement_->itemText(i) == names[i] && replacement_->itemData(i).toString() == ids[i];
    }
    if (same) return;
    replacement_->clear();
    for (int i = 0; i < names.size(); ++i) replacement_->addItem(names[i], ids[i]);
    replacement_->setCurrentIndex(std::max(0, int(ids.indexOf(chosen))));
}

void DeleteCategorySheet::deleteCategory() {
    if (saving_->isPending()) return;
    std::optional<UUID> replacement;
    if (const QString chosen = replacement_->currentData().toString(); !chosen.isEmpty()) {
        replacement = UUID::parse(chosen.toStdString());
    }
    // Every transaction, rule and merchant of the category moves: the write runs away from the window. The sheet
    // reads "Saving…" until the outcome and closes once the category is gone; after a failure it stays, and the
    // runtime's error text names the deletion (also when the sheet was closed meanwhile).
    LedgerEdit edit(
        "the category deletion", "category deletion|category:" + qs(category_.id.text()),
        [id = category_.id, replacement](Ledger& ledger) { return ledger.deleteCategory(id, replacement); });
    // Named by the category it deletes: a deletion that failed and is pressed again takes its failure away when it
    // goes through, however many transactions it moved.
    edit.away = true;
    saving_->save([this, &edit](std::function<void(bool)> finished) { runtime_.edit(std::move(edit), this, std::move(finished)); },
                  [this](bool saved) {
                      if (saved) accept();
                  });
}

bool DeleteCategorySheet::isSaving() const { return saving_->isPending(); }

void DeleteCategorySheet::reject() {
    // While the deletion is being written it can't be taken back: the sheet stays to show its outcome. One still
    // waiting its turn is taken back. A category gone from the ledger leaves nothing to delete, so the sheet goes.
    if (runtime_.ledger().category(category_.id) && !saving_->takeBack()) return;
    QDialog::reject();
}

}  // namespace mossbridge
