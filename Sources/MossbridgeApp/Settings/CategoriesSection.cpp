#include "Settings/CategoriesSection.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Ledger/Ledger.h"
#include "Runtime/LedgerRuntime.h"
#include "Values/TextUtil.h"
#include "Values/UUID.h"

namespace mossbridge {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }
std::string trimmed(const QString& text) { return TextUtil::trimSpaces(text.toStdString()); }

// One category: colour menu, name (or rename field), "Rename"/"Done", delete.
QWidget* categoryChip(LedgerRuntime& runtime, const LedgerCategory& category,
                      const CategoriesSection::DeleteRequest& requestDelete, QWidget* parent) {
    auto* chip = new QWidget(parent);
    chip->setObjectName("categoryChip");
    chip->setProperty("categoryName", qs(category.name));
    chip->setMinimumWidth(230);
    auto* row = new QHBoxLayout(chip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);

    auto* colour = new QToolButton(chip);
    colour->setObjectName("colorMenu");
    colour->setAutoRaise(true);
    colour->setPopupMode(QToolButton::InstantPopup);
    auto* dot = new CategoryDot(int(category.colorIndex), colour);
    dot->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* dotLayout = new QHBoxLayout(colour);
    dotLayout->setContentsMargins(4, 4, 4, 4);
    dotLayout->addWidget(dot);
    colour->setFixedSize(20, 20);
    colour->setStyleSheet("QToolButton::menu-indicator { image: none; width: 0px; }");
    auto* menu = new QMenu(colour);
    for (int slot = 0; slot < int(Theme::palette().size()); ++slot) {
        QPixmap swatch(12, 12);
        swatch.fill(Theme::paletteColor(slot));
        QAction* action = menu->addAction(QIcon(swatch), QString("Color %1").arg(slot + 1));
        QObject::connect(action, &QAction::triggered, chip, [&runtime, category, slot] {
            LedgerCategory edited = category;
            edited.colorIndex = slot;
            CategoriesSection::save(runtime, edited);
        });
    }
    colour->setMenu(menu);
    row->addWidget(colour);

    auto* names = new QStackedWidget(chip);
    auto* name = new QLabel(qs(category.name), names);
    auto* field = new QLineEdit(names);
    field->setObjectName("renameField");
    field->setPlaceholderText("Name");
    field->setFixedWidth(140);
    names->addWidget(name);
    names->addWidget(field);
    names->setMinimumWidth(150);
    names->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(names);
    row->addStretch(1);

    auto* rename = new QPushButton("Rename", chip);
    rename->setObjectName("renameButton");
    rename->setFlat(true);
    rename->setFont(Theme::interfaceFont(11));
    auto finishRename = [&runtime, category, names, rename, field] {
        if (names->currentIndex() == 0) return;
        names->setCurrentIndex(0);
        rename->setText("Rename");
        const std::string typed = trimmed(field->text());
        if (typed.empty() || typed == category.name) return;
        LedgerCategory edited = category;
        edited.name = typed;
        CategoriesSection::save(runtime, edited);
    };
    QObject::connect(rename, &QPushButton::clicked, chip, [names, rename, field, category, finishRename] {
        if (names->currentIndex() == 0) {
            field->setText(qs(category.name));
            names->setCurrentIndex(1);
            rename->setText("Done");
            field->setFocus();
        } else {
            finishRename();
        }
    });
    QObject::connect(field, &QLineEdit::returnPressed, chip, finishRename);
    row->addWidget(rename);

    auto* trash = new QToolButton(chip);
    trash->setObjectName("deleteCategory");
    trash->setAutoRaise(true);
    trash->setText(Theme::symbolText("trash"));
    trash->setFont(Theme::symbolFont(15));
    trash->setToolTip("Delete category");
    QObject::connect(trash, &QToolButton::clicked, chip, [requestDelete, category] {
        if (requestDelete) requestDelete(category);
    });
    row->addWidget(trash);
    return chip;
}

}  // namespace

void CategoriesSection::save(LedgerRuntime& runtime, const LedgerCategory& edited) {
    Ledger copy = runtime.ledger();
    LedgerDelta delta = copy.upsertCategory(edited);
    runtime.save(delta, copy);
}

CategoriesSection::CategoriesSection(LedgerRuntime& runtime, DeleteRequest requestDelete, QWidget* parent)
    : QGroupBox("Categories", parent), runtime_(runtime), requestDelete_(std::move(requestDelete)) {
    setObjectName("categoriesSection");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    column->addWidget(categoryList(CategoryGroup::expense, "Spending"));
    column->addWidget(categoryList(CategoryGroup::income, "Income"));

    auto* addRow = new QHBoxLayout();
    newName_ = new QLineEdit(this);
    newName_->setObjectName("newCategoryName");
    newName_->setPlaceholderText("New category");
    newName_->setMaximumWidth(220);
    newGroup_ = new QComboBox(this);
    newGroup_->setObjectName("newCategoryGroup");
    newGroup_->setAccessibleName("Group");
    newGroup_->setFixedWidth(120);
    newGroup_->addItem("Spending", int(CategoryGroup::expense));
    newGroup_->addItem("Income", int(CategoryGroup::income));
    add_ = new QPushButton("Add", this);
    add_->setObjectName("addCategory");
    add_->setEnabled(false);
    connect(newName_, &QLineEdit::textChanged, this,
            [this](const QString& text) { add_->setEnabled(!trimmed(text).empty()); });
    connect(newName_, &QLineEdit::returnPressed, this, &CategoriesSection::add);
    connect(add_, &QPushButton::clicked, this, &CategoriesSection::add);
    addRow->addWidget(newName_);
    addRow->addWidget(newGroup_);
    addRow->addWidget(add_);
    addRow->addStretch(1);
    column->addLayout(addRow);
}

QWidget* CategoriesSection::categoryList(CategoryGroup group, const QString& title) {
    auto* list = new QWidget(this);
    auto* column = new QVBoxLayout(list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    auto* heading = new QLabel(title, list);
    heading->setFont(Theme::interfaceFont(12, QFont::Medium));
    column->addWidget(heading);
    auto* grid = new QGridLayout();
    grid->setVerticalSpacing(6);
    grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    constexpr int kColumns = 3;
    int index = 0;
    for (const LedgerCategory& category : runtime_.ledger().categories) {
        if (category.group != group) continue;
        grid->addWidget(categoryChip(runtime_, category, requestDelete_, list), index / kColumns, index % kColumns);
        ++index;
    }
    column->addLayout(grid);
    return list;
}

void CategoriesSection::add() {
    const std::string name = trimmed(newName_->text());
    if (name.empty()) return;
    const Ledger& ledger = runtime_.ledger();
    if (ledger.categoryNamed(name)) return;
    const auto group = CategoryGroup(newGroup_->currentData().toInt());
    std::int64_t colorIndex = 0;
    for (const LedgerCategory& category : ledger.categories) colorIndex += category.group == group ? 1 : 0;
    LedgerCategory category;
    category.id = UUID::random();
    category.name = name;
    category.group = group;
    category.colorIndex = colorIndex;
    Ledger copy = ledger;
    LedgerDelta delta = copy.upsertCategory(category);
    newName_->clear();
    runtime_.save(delta, copy);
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
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedWidth(440);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    auto* title = new QLabel(QString("Delete “%1”?").arg(qs(category_.name)), this);
    title->setFont(Theme::interfaceFont(17, QFont::DemiBold));
    column->addWidget(title);
    const Ledger& ledger = runtime_.ledger();
    const std::size_t count = useCount(ledger, category_.id);
    auto* countLine = new QLabel(count == 0 ? QStringLiteral("No transactions use this category.")
                                            : QString("%1 transactions use it. Choose where they go.").arg(count),
                                 this);
    countLine->setObjectName("useCount");
    countLine->setForegroundRole(QPalette::PlaceholderText);
    countLine->setWordWrap(true);
    column->addWidget(countLine);
    auto* pickerRow = new QHBoxLayout();
    pickerRow->addWidget(new QLabel("Move them to", this));
    replacement_ = new QComboBox(this);
    replacement_->setObjectName("replacement");
    replacement_->addItem("Needs review", QString());
    for (const LedgerCategory& other : ledger.categories) {
        if (other.group == category_.group && other.id != category_.id) {
            replacement_->addItem(qs(other.name), qs(other.id.text()));
        }
    }
    pickerRow->addWidget(replacement_, 1);
    column->addLayout(pickerRow);
    column->addWidget(new Caption(kCaption, this));
    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setObjectName("cancelDelete");
    auto* remove = new QPushButton("Delete", this);
    remove->setObjectName("confirmDelete");
    remove->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(remove, &QPushButton::clicked, this, &DeleteCategorySheet::deleteCategory);
    buttons->addWidget(cancel);
    buttons->addWidget(remove);
    column->addLayout(buttons);
}

void DeleteCategorySheet::deleteCategory() {
    std::optional<UUID> replacement;
    if (const QString chosen = replacement_->currentData().toString(); !chosen.isEmpty()) {
        replacement = UUID::parse(chosen.toStdString());
    }
    Ledger copy = runtime_.ledger();
    LedgerDelta delta = copy.deleteCategory(category_.id, replacement);
    runtime_.save(delta, copy);
    accept();
}

}  // namespace mossbridge
