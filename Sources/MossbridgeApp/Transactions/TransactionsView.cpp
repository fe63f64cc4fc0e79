#include "Transactions/TransactionsView.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include <QBoxLayout>
#include <QComboBox>
#include <QDate>
#include <QEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QStyle>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "Appearance/ElidedLabel.h"
#include "Appearance/FocusFrame.h"
#include "Appearance/SoftShadow.h"
#include "Appearance/Theme.h"
#include "Controls/FittingCombo.h"
#include "Controls/SavingNote.h"
#include "Controls/HouseholdControls.h"
#include "Controls/ReportCurrencyPicker.h"
#include "Controls/SaveDialog.h"
#include "Controls/WrappingFilterLayout.h"
#include "Reports/CSVExport.h"
#include "Reports/PeriodPicker.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/ScreenRegistry.h"
#include "Transactions/ManualTransactionSheet.h"
#include "Transactions/TransactionActions.h"
#include "Transactions/TransactionColumnFit.h"
#include "Transactions/TransactionEdits.h"
#include "Transactions/TransactionSidePanel.h"
#include "Transactions/SymbolButton.h"
#include "Transactions/TransactionTableModel.h"

namespace mossbridge {

MOSSBRIDGE_REGISTER_SCREEN(transactions, [](LedgerRuntime& runtime, QWidget* parent) -> QWidget* {
    return new TransactionsView(runtime, parent);
})

namespace {

constexpr int kSearchMinimumWidth = 240;
constexpr int kSearchMaximumWidth = 360;
constexpr int kDockedPanelWidth = 330;
constexpr int kFloatingPanelWidth = 320;
// How long a build of the rows runs before the footer says the list is updating: a quick one shows nothing.
constexpr int kUpdatingNoteDelayMs = 400;

// The order of ids (that of `UUID`'s own comparison, the order of their bytes), compared as one block of memory.
bool byBytes(const UUID& a, const UUID& b) { return std::memcmp(a.bytes.data(), b.bytes.data(), a.bytes.size()) < 0; }

// The runs of neighbouring rows whose ids `sorted` (ids in their order) holds: the first and last row of each.
std::vector<std::pair<int, int>> selectedRuns(const std::vector<TransactionRow>& rows, const std::vector<UUID>& sorted) {
    std::vector<std::pair<int, int>> runs;
    if (sorted.empty()) return runs;
    const auto selected = [&sorted](const UUID& id) {
        return std::binary_search(sorted.begin(), sorted.end(), id, byBytes);
    };
    const int count = static_cast<int>(rows.size());
    for (int r = 0; r < count;) {
        if (!selected(rows[std::size_t(r)].id)) {
            ++r;
            continue;
        }
        const int top = r;
        while (r + 1 < count && selected(rows[std::size_t(r + 1)].id)) ++r;
        runs.emplace_back(top, r);
        ++r;
    }
    return runs;
}

QColor withAlpha(QColor color, double alpha) {
    color.setAlphaF(float(alpha));
    return color;
}

// A plain area filled with a colour of the skin, read each time it paints so that it follows a change of skin
// or appearance.
class FilledBox : public QWidget {
public:
    FilledBox(std::function<QColor()> color, qreal radius, QWidget* parent)
        : QWidget(parent), color_(std::move(color)), radius_(radius) {}

    // A field without a frame inside the box has no edge to ring: the box draws the field's focus ring along its
    // own edge.
    void ringFocusOf(QWidget* field) {
        setFocusProxy(field);
        field->installEventFilter(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(color_());
        painter.drawRoundedRect(QRectF(rect()), radius_, radius_);
        if (focusProxy()) FocusFrame::paint(painter, *this, rect());
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == focusProxy() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) update();
        return QWidget::eventFilter(watched, event);
    }

private:
    std::function<QColor()> color_;
    qreal radius_;
};

// A symbol in the secondary colour; `fallback` where the symbol font has no glyph for it.
QLabel* symbolLabel(std::string_view name, const QString& fallback, QWidget* parent) {
    const QString glyph = Theme::symbolText(name);
    auto* label = new QLabel(glyph.isEmpty() ? fallback : glyph, parent);
    if (!glyph.isEmpty()) label->setFont(Theme::symbolFont(15));
    label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QString defaultChooser(QWidget* parent, QSettings& remembered, const QString& suggested) {
    return SaveDialog::choose(parent, remembered, "Export CSV", suggested, "Comma-separated text (*.csv)", "csv");
}

}  // namespace

TransactionsView::TransactionsView(LedgerRuntime& runtime, QWidget* parent) : QWidget(parent), runtime_(runtime) {
    setObjectName("transactionsView");
    model_ = new TransactionTableModel(this);
    watcher_ = new QFutureWatcher<Built>(this);
    updatingDelay_ = new QTimer(this);
    updatingDelay_->setSingleShot(true);
    updatingDelay_->setInterval(kUpdatingNoteDelayMs);
    connect(updatingDelay_, &QTimer::timeout, this, [this] {
        if (rebuilding()) footerLabel_->setText("Updating the list…");
    });
    chooser_ = [this](const QString& suggested) { return defaultChooser(this, runtime_.defaults(), suggested); };
    buildControls();
    refreshPickers();
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] {
        refreshPickers();
        scheduleRebuild();
    });
    connect(&runtime_, &LedgerRuntime::transactionsFocusChanged, this, &TransactionsView::focusChanged);
    scheduleRebuild();
}

// A build still running is left to finish on its own: it holds its own copies of what it reads (the ledger, the
// query, the search index it shares), so leaving the screen never waits for it.
TransactionsView::~TransactionsView() { watcher_->disconnect(this); }

void TransactionsView::buildControls() {
    listColumn_ = new QWidget(this);
    auto* column = new QVBoxLayout(listColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Filter bar: the search row, then the pickers.
    filterBar_ = new QWidget(listColumn_);
    filterBar_->setObjectName("filterBar");
    auto* barColumn = new QVBoxLayout(filterBar_);
    barColumn->setContentsMargins(16, 10, 16, 10);
    barColumn->setSpacing(8);
    searchRow_ = new QBoxLayout(QBoxLayout::LeftToRight);
    searchRow_->setSpacing(10);
    auto* searchBox = new FilledBox([] { return withAlpha(Theme::secondaryText(), 0.12); }, 7, filterBar_);
    searchBox_ = searchBox;
    searchBox_->setObjectName("searchBox");
    auto* searchLine = new QHBoxLayout(searchBox_);
    searchLine->setContentsMargins(8, 5, 8, 5);
    searchLine->setSpacing(6);
    auto* glass = symbolLabel("magnifyingglass", QString::fromUtf8("\u2315"), searchBox_);
    searchField_ = new QLineEdit(searchBox_);
    searchField_->setObjectName("searchField");
    searchField_->setFrame(false);
    // The rounded fill behind the row shows through the field.
    QPalette clear = searchField_->palette();
    clear.setColor(QPalette::Base, Qt::transparent);
    searchField_->setPalette(clear);
    searchField_->setPlaceholderText("Search merchants, bank text, notes");
    searchBox->ringFocusOf(searchField_);
    clearSearch_ = new QToolButton(searchBox_);
    clearSearch_->setObjectName("clearSearch");
    if (const QString glyph = Theme::symbolText("xmark.circle.fill"); !glyph.isEmpty()) {
        clearSearch_->setText(glyph);
        clearSearch_->setFont(Theme::symbolFont(14));
    } else {
        clearSearch_->setText(QString::fromUtf8("\u2715"));
    }
    clearSearch_->setAutoRaise(true);
    clearSearch_->setToolTip("Clear search");
    clearSearch_->setVisible(false);
    searchLine->addWidget(glass);
    searchLine->addWidget(searchField_, 1);
    searchLine->addWidget(clearSearch_);
    searchBox_->setMinimumWidth(kSearchMinimumWidth);
    searchBox_->setMaximumWidth(kSearchMaximumWidth);
    searchBox_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The entry actions keep their natural width at the trailing edge, in either arrangement of the row.
    entryActions_ = new QWidget(filterBar_);
    entryActions_->setObjectName("entryActions");
    auto* actionsLine = new QHBoxLayout(entryActions_);
    actionsLine->setContentsMargins(0, 0, 0, 0);
    actionsLine->setSpacing(10);
    actionsLine->addStretch(1);
    auto* addButton = new SymbolButton("plus", "Add Transaction…", entryActions_);
    addButton->setObjectName("addTransaction");
    detailsButton_ = new SymbolButton("sidebar.trailing", QString(), entryActions_);
    detailsButton_->setObjectName("detailsButton");
    detailsButton_->setToolTip("Show or hide transaction details");
    actionsLine->addWidget(addButton);
    actionsLine->addWidget(detailsButton_);
    searchRow_->addWidget(searchBox_, 1);
    searchRow_->addWidget(entryActions_, 0);
    barColumn->addLayout(searchRow_);

    // The pickers keep their own widths and wrap onto further lines when the list is narrow.
    auto* pickers = new WrappingFilterLayout(10);
    periodPicker_ = new PeriodPicker(runtime_, runtime_.transactionsFocus() ? PeriodChoice::allTime : PeriodChoice::last3Months,
                                     LocalDate{2026, 1, 1}, LocalDate{2026, 12, 31}, filterBar_);
    peoplePicker_ = new PeopleScopePicker(runtime_, filterBar_);
    currencyPicker_ = new ReportCurrencyPicker(runtime_, filterBar_);
    currencyPicker_->setObjectName("currencyPicker");
    accountPicker_ = new FittingCombo(filterBar_);
    accountPicker_->setObjectName("accountPicker");
    accountPicker_->setFixedWidth(210);
    accountPicker_->setAccessibleName("Account");
    showPicker_ = new FittingCombo(filterBar_);
    showPicker_->setObjectName("showPicker");
    showPicker_->setFixedWidth(210);
    showPicker_->setAccessibleName("Show");
    pickers->addWidget(periodPicker_);
    pickers->addWidget(peoplePicker_);
    pickers->addWidget(currencyPicker_);
    pickers->addWidget(accountPicker_);
    pickers->addWidget(showPicker_);
    barColumn->addLayout(pickers);
    column->addWidget(filterBar_);

    banner_ = new FilledBox([] { return withAlpha(Theme::accent(), 0.08); }, 0, listColumn_);
    banner_->setObjectName("focusBanner");
    auto* bannerLine = new QHBoxLayout(banner_);
    bannerLine->setContentsMargins(16, 8, 16, 8);
    bannerLine->setSpacing(6);
    // One line, cut before "Show All": the title may be a model's summary bullet or a long merchant name.
    bannerLabel_ = new ElidedLabel({}, 1, banner_);
    bannerLabel_->setObjectName("focusBannerText");
    auto* showAllButton = new QPushButton("Show All", banner_);
    showAllButton->setObjectName("showAll");
    if (!Theme::symbolText("line.3.horizontal.decrease.circle").isEmpty()) {
        bannerLine->addWidget(symbolLabel("line.3.horizontal.decrease.circle", QString(), banner_));
    }
    bannerLine->addWidget(bannerLabel_, 1);
    bannerLine->addWidget(showAllButton);
    column->addWidget(banner_);

    table_ = new QTableView(listColumn_);
    table_->setObjectName("transactionsTable");
    table_->setModel(model_);
    table_->setItemDelegateForColumn(TransactionTableModel::merchantColumn, new MerchantCellDelegate(table_));
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setSortingEnabled(false);
    table_->horizontalHeader()->setSectionsClickable(true);
    table_->horizontalHeader()->setSortIndicatorShown(true);
    table_->horizontalHeader()->setSortIndicator(TransactionTableModel::dateColumn, Qt::DescendingOrder);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setDefaultSectionSize(38);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->setWordWrap(false);
    // Scrolled by the pixel, the list can keep its rows under the pointer while the window's error bar comes and
    // goes above it.
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    table_->setTabKeyNavigation(false);  // the arrows move within the table, Tab on to the details
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setTextElideMode(Qt::ElideRight);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->horizontalHeader()->setMinimumSectionSize(40);
    table_->horizontalHeader()->setStretchLastSection(false);
    // The rows are selected whole, so a column is never selected on its own and the header shows no selection. It
    // keeps a selection of its own, always empty: asked on its paint after each change of the table's selection
    // which columns are selected, the table's would be walked row by row, for every row of it.
    table_->horizontalHeader()->setHighlightSections(false);
    table_->horizontalHeader()->setSelectionModel(new QItemSelectionModel(model_, table_->horizontalHeader()));
    table_->viewport()->installEventFilter(this);
    column->addWidget(table_, 1);

    auto* footer = new QWidget(listColumn_);
    auto* footerLine = new QHBoxLayout(footer);
    footerLine->setContentsMargins(16, 8, 16, 8);
    footerLabel_ = new QLabel(footer);
    footerLabel_->setObjectName("footerSummary");
    footerLabel_->setForegroundRole(QPalette::PlaceholderText);
    footerLabel_->setFont(Theme::withMonospacedDigits(Theme::calloutFont()));
    exportButton_ = new QPushButton("Export CSV…", footer);
    exportButton_->setObjectName("exportCSV");
    footerLine->addWidget(footerLabel_);
    footerLine->addWidget(new SavingNote(runtime_, footer));
    footerLine->addStretch(1);
    footerLine->addWidget(exportButton_);
    column->addWidget(footer);

    divider_ = new QFrame(this);
    divider_->setFrameShape(QFrame::VLine);
    divider_->setFrameShadow(QFrame::Plain);
    inspector_ = new TransactionSidePanel(runtime_, this);
    inspector_->setAutoFillBackground(true);

    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clearSearch_->setVisible(!text.isEmpty());
        scheduleRebuild();
    });
    connect(clearSearch_, &QToolButton::clicked, this, [this] { searchField_->clear(); });
    connect(addButton, &QPushButton::clicked, this, &TransactionsView::addTransaction);
    connect(detailsButton_, &QPushButton::clicked, this, &TransactionsView::toggleDetails);
    connect(periodPicker_, &PeriodPicker::changed, this, &TransactionsView::scheduleRebuild);
    connect(peoplePicker_, &PeopleScopePicker::selectionChanged, this, [this] { scheduleRebuild(); });
    connect(accountPicker_, &QComboBox::activated, this, [this](int index) {
        setAccountID(UUID::parse(utf8(accountPicker_->itemData(index).toString())));
    });
    connect(showPicker_, &QComboBox::activated, this, [this](int index) {
        // The picker's own choices by their place, then its categories by their keys.
        const auto fixed = TransactionFilter::fixedItems();
        if (index >= 0 && index < static_cast<int>(fixed.size())) {
            setFilter(fixed[static_cast<std::size_t>(index)]);
        } else if (index > static_cast<int>(fixed.size())) {
            const std::optional<UUID> id = UUID::parse(utf8(showPicker_->itemData(index).toString()));
            if (id) setFilter(TransactionFilter::category(*id));
        }
    });
    connect(showAllButton, &QPushButton::clicked, this, &TransactionsView::showAll);
    connect(table_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        TransactionSort order;
        order.column = TransactionTableModel::sortField(section);
        order.ascending = sort_.column == order.column ? !sort_.ascending : order.column != TransactionColumn::date &&
                                                                               order.column != TransactionColumn::amount;
        setSortOrder(order);
    });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // The rows of the selection's ranges, read once each: asking row by row whether it is selected would go
        // through every range for every row.
        std::vector<UUID> ids;
        const auto& rows = model_->rows();
        for (const QItemSelectionRange& range : table_->selectionModel()->selection()) {
            for (int r = range.top(); r <= range.bottom(); ++r) {
                if (r >= 0 && r < static_cast<int>(rows.size())) ids.push_back(rows[std::size_t(r)].id);
            }
        }
        std::sort(ids.begin(), ids.end(), byBytes);
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        selection_ = std::make_shared<const std::vector<UUID>>(std::move(ids));
        inspector_->setIDs(*selection_);
    });
    connect(table_, &QTableView::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex clicked = table_->indexAt(point);
        std::vector<UUID> ids;
        if (clicked.isValid()) {
            const UUID id = model_->rows()[static_cast<std::size_t>(clicked.row())].id;
            if (std::binary_search(selection_->begin(), selection_->end(), id, byBytes)) {
                ids = *selection_;
            } else {
                ids.push_back(id);
            }
        }
        QMenu menu(this);
        fillContextMenu(menu, ids);
        menu.exec(table_->viewport()->mapToGlobal(point));
    });
    connect(table_, &QTableView::doubleClicked, this, [this](const QModelIndex& index) {
        openDetails({model_->rows()[static_cast<std::size_t>(index.row())].id});
    });
    connect(exportButton_, &QPushButton::clicked, this, &TransactionsView::exportCSV);
    connect(watcher_, &QFutureWatcher<Built>::finished, this, [this] {
        const quint64 generation = watcher_->property("generation").toULongLong();
        // Taken, not copied: the rows are tens of thousands.
        adoptTable(generation, watcher_->future().takeResult());
    });
}

void TransactionsView::refreshPickers() {
    const Ledger& ledger = runtime_.ledger();
    const auto fixed = TransactionFilter::fixedItems();
    // A save that named, added or removed no account or category leaves the pickers' items as they are: filling
    // them again works out every item's shortened text, which the window would wait for after each save.
    QStringList items;
    for (const Account& account : ledger.accounts) items << qt(account.id.text()) << qt(account.name);
    items << QString();
    for (const auto& item : fixed) items << qt(item.label(ledger));
    items << QString();
    for (const LedgerCategory& category : ledger.categories) items << qt(category.id.text()) << qt(category.name);
    if (items != pickerItems_ || accountPicker_->count() == 0) {
        pickerItems_ = std::move(items);
        // The accounts' rows keep their places as names change and accounts come and go: an open list stays open.
        if (accountPicker_->count() == 0) accountPicker_->addItem("All accounts", QString());
        std::vector<FittingCombo::Named> accounts;
        for (const Account& account : ledger.accounts) accounts.push_back({qt(account.name), qt(account.id.text())});
        static_cast<FittingCombo*>(accountPicker_)->syncItems(1, accounts);

        // So do the categories of "Show", after its own choices and their separator, each row by its category's key.
        const int ownRows = static_cast<int>(fixed.size()) + 1;
        if (showPicker_->count() == 0) {
            for (std::size_t i = 0; i < fixed.size(); ++i)
                showPicker_->addItem(qt(fixed[i].label(ledger)), static_cast<int>(i));
            showPicker_->insertSeparator(showPicker_->count());
        }
        const QSignalBlocker quiet(showPicker_);
        for (int i = 0; i < static_cast<int>(fixed.size()); ++i) {
            const QString label = qt(fixed[static_cast<std::size_t>(i)].label(ledger));
            if (showPicker_->itemText(i) != label) showPicker_->setItemText(i, label);
        }
        std::vector<FittingCombo::Named> categories;
        for (const LedgerCategory& category : ledger.categories)
            categories.push_back({qt(category.name), qt(category.id.text())});
        static_cast<FittingCombo*>(showPicker_)->syncItems(ownRows, categories);
    }
    // An account or category filtered by that was deleted meanwhile filters no more: the list and its picker read as
    // a screen opened now ("All accounts", all transactions), rather than the picker say so while the list stays empty.
    if (accountID_ && !ledger.account(accountID_)) accountID_.reset();
    if (filter_.which == TransactionFilter::Case::category && !ledger.category(filter_.categoryID)) filter_ = TransactionFilter{};
    accountPicker_->setCurrentIndex(accountID_ ? std::max(0, accountPicker_->findData(qt(accountID_->text()))) : 0);
    int current = 0;
    if (filter_.which == TransactionFilter::Case::category) {
        current = std::max(0, showPicker_->findData(qt(filter_.categoryID.text())));
    } else {
        for (std::size_t i = 0; i < fixed.size(); ++i) {
            if (fixed[i] == filter_) current = static_cast<int>(i);
        }
    }
    if (showPicker_->currentIndex() != current) showPicker_->setCurrentIndex(current);

    const auto& focus = runtime_.transactionsFocus();
    banner_->setVisible(focus.has_value());
    bannerLabel_->setText(focusBannerText());
    detailsButton_->setText((docked() ? showDetails_ : showFloatingDetails_) ? "Hide Details" : "Show Details");
}

QString TransactionsView::focusBannerText() const {
    const auto& focus = runtime_.transactionsFocus();
    if (!focus) return {};
    return "Showing " + QString::number(focus->ids.size()) + " transactions: " + focus->title;
}

void TransactionsView::scheduleRebuild() {
    const quint64 generation = ++generation_;
    if (!updatingDelay_->isActive()) updatingDelay_->start();
    if (watcher_->isRunning()) {
        pending_ = true;
        return;
    }
    pending_ = false;
    TransactionQuery query;
    const Ledger& ledger = runtime_.ledger();
    query.span = mossbridge::span(periodPicker_->choice(), runtime_.today(), runtime_.firstTransactionDate(),
                                  periodPicker_->customStart(), periodPicker_->customEnd());
    if (const auto& focus = runtime_.transactionsFocus()) query.focus = focus->ids;
    query.accountID = accountID_;
    query.people = peoplePicker_->selection();
    query.filter = filter_;
    query.search = utf8(searchField_->text());
    const TransactionSort order = sort_;
    watcher_->setProperty("generation", generation);
    watcher_->setFuture(QtConcurrent::run(
        [copy = Ledger(ledger), query, order, index = searchIndex_, selection = selection_]() mutable {
            Built built;
            built.table = TransactionRows::build(std::move(copy), query, index.get());
            TransactionRows::sort(built.table.rows, order);
            built.runs = selectedRuns(built.table.rows, *selection);
            built.widest = TransactionRows::widestAmount(built.table.rows);
            built.footer =
                qt(TransactionRows::footerSummary(built.table.rows, built.table.ledger.settings->reportCurrency));
            built.selection = std::move(selection);
            return built;
        }));
}

void TransactionsView::adoptTable(quint64 generation, Built built) {
    if (pending_ || generation != generation_) {
        scheduleRebuild();
        return;
    }
    adopted_ = generation;
    {
        // The reset clears the table's selection for a moment; the details panel must not see that, or it would
        // drop the detail (and what was typed in it) only to make it again. The ids stay as they were, so the
        // panel is not asked again.
        const QSignalBlocker quiet(table_->selectionModel());
        const QItemSelection before = table_->selectionModel()->selection();
        const QModelIndex current = table_->currentIndex();
        const std::optional<UUID> currentID =
            current.isValid() ? std::optional<UUID>(model_->rows()[std::size_t(current.row())].id) : std::nullopt;
        const bool reset = model_->setTable(std::move(built.table), std::move(built.widest));
        footer_ = std::move(built.footer);
        if (built.selection == selection_) {
            selectRuns(built.runs);
        } else {
            selectRows(*selection_);  // chosen since the build began
        }
        // The row the arrow keys are on stays with its transaction wherever the reset put it, the page left as it is.
        if (reset && currentID) {
            const auto& rows = model_->rows();
            const auto found =
                std::find_if(rows.begin(), rows.end(), [&](const TransactionRow& row) { return row.id == *currentID; });
            if (found != rows.end()) {
                const int row = static_cast<int>(found - rows.begin());
                table_->selectionModel()->setCurrentIndex(model_->index(row, current.column()),
                                                          QItemSelectionModel::NoUpdate);
            }
        }
        // Rows taken in place paint themselves; the whole table paints again after a reset or a selection the
        // table was not told of.
        if (reset || table_->selectionModel()->selection() != before) table_->viewport()->update();
    }
    fitColumns();  // the widest amount may have changed
    updateFooter();
    emit rowsRebuilt();
}

bool TransactionsView::rebuilding() const { return adopted_ != generation_; }

void TransactionsView::select(const std::set<UUID>& ids) {
    // A set's order is the order of the ids' bytes.
    std::vector<UUID> sorted(ids.begin(), ids.end());
    selectRows(sorted);
    // Ids no longer listed stay selected for the details panel, as the table's selection set would keep them.
    selection_ = std::make_shared<const std::vector<UUID>>(std::move(sorted));
    inspector_->setIDs(*selection_);
}

std::set<UUID> TransactionsView::selection() const { return {selection_->begin(), selection_->end()}; }

void TransactionsView::selectRows(const std::vector<UUID>& sorted) { selectRuns(selectedRuns(model_->rows(), sorted)); }

void TransactionsView::selectRuns(const std::vector<std::pair<int, int>>& runs) {
    // One range for each run of neighbouring rows: the table, its header and the selection model walk the ranges
    // (as persistent indexes) on every paint and every question, so a selection of thousands of rows in a few runs
    // costs what a few rows do.
    QItemSelection wanted;
    const int last = TransactionTableModel::columnCount_ - 1;
    for (const auto& [top, bottom] : runs) wanted.append(QItemSelectionRange(model_->index(top, 0), model_->index(bottom, last)));
    table_->selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
}

void TransactionsView::updateFooter() {
    updatingDelay_->stop();
    footerLabel_->setText(footerText());
    exportButton_->setEnabled(!model_->rows().empty());
}

QString TransactionsView::footerText() const { return footer_; }

const std::vector<TransactionRow>& TransactionsView::rows() const { return model_->rows(); }

QString TransactionsView::search() const { return searchField_->text(); }
void TransactionsView::setSearch(const QString& text) { searchField_->setText(text); }

PeriodChoice TransactionsView::period() const { return periodPicker_->choice(); }

// The picker tells the screen of each change (`PeriodPicker::changed`), which builds the rows again.
void TransactionsView::setPeriod(PeriodChoice period) { periodPicker_->setChoice(period); }

void TransactionsView::setCustomSpan(LocalDate start, LocalDate end) {
    periodPicker_->pickStart(QDate(start.year, start.month, start.day));
    periodPicker_->pickEnd(QDate(end.year, end.month, end.day));
}

const PeopleSelection& TransactionsView::people() const { return peoplePicker_->selection(); }

void TransactionsView::setPeople(const PeopleSelection& selection) {
    peoplePicker_->setSelection(selection);
    scheduleRebuild();
}

void TransactionsView::setAccountID(std::optional<UUID> id) {
    accountID_ = id;
    refreshPickers();
    scheduleRebuild();
}

void TransactionsView::setFilter(const TransactionFilter& filter) {
    filter_ = filter;
    refreshPickers();
    scheduleRebuild();
}

void TransactionsView::setSortOrder(TransactionSort order) {
    sort_ = order;
    int column = TransactionTableModel::dateColumn;
    for (int c = 0; c < TransactionTableModel::columnCount_; ++c) {
        if (TransactionTableModel::sortField(c) == order.column) column = c;
    }
    table_->horizontalHeader()->setSortIndicator(column, order.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    scheduleRebuild();
}

void TransactionsView::focusChanged() {
    if (runtime_.transactionsFocus()) {
        const QSignalBlocker quiet(periodPicker_);  // one build for both changes, below
        periodPicker_->setChoice(PeriodChoice::allTime);
        filter_ = TransactionFilter{};
    }
    refreshPickers();
    scheduleRebuild();
}

void TransactionsView::showAll() { runtime_.setTransactionsFocus(std::nullopt); }

void TransactionsView::fillContextMenu(QMenu& menu, const std::vector<UUID>& ids) {
    TransactionActions::fill(menu, runtime_, ids);
}

void TransactionsView::openDetails(const std::set<UUID>& ids) {
    select(ids);
    showDetails_ = true;
    showFloatingDetails_ = true;
    layoutDetails();
}

void TransactionsView::toggleDetails() {
    if (docked()) {
        showDetails_ = !showDetails_;
    } else {
        showFloatingDetails_ = !showFloatingDetails_;
    }
    layoutDetails();
}

bool TransactionsView::inspectorVisible() const { return inspector_->isVisible(); }

void TransactionsView::addTransaction() {
    auto* sheet = new ManualTransactionSheet(runtime_, false, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
}

void TransactionsView::exportCSV() {
    std::vector<UUID> ids;
    ids.reserve(model_->rows().size());
    for (const TransactionRow& row : model_->rows()) ids.push_back(row.id);
    const std::string text = CSVExport::transactions(ids, runtime_.ledger());
    // A name typed without a suffix still makes a CSV file.
    const QString path = SaveDialog::withSuffix(chooser_ ? chooser_("Mossbridge transactions.csv") : QString(), "csv");
    if (path.isEmpty()) return;
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) &&
        file.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size()) && file.commit()) {
        runtime_.setStatusMessage("Saved " + QFileInfo(path).fileName() + ".");
    } else {
        runtime_.setErrorMessage("Couldn't save the file: " + file.errorString());
    }
}

void TransactionsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutDetails();
}

bool TransactionsView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_->viewport() && event->type() == QEvent::Resize) {
        fitColumns();
        // The bar may have changed its height (a wrap, the custom dates, the banner): the floating panel follows.
        if (!docked() && showFloatingDetails_) layoutDetails();
    }
    return QWidget::eventFilter(watched, event);
}

bool TransactionsView::searchRowStacked() const { return searchRow_->direction() == QBoxLayout::TopToBottom; }

void TransactionsView::arrangeSearchRow(int listWidth) {
    const QMargins margins = filterBar_->layout()->contentsMargins();
    const int inner = listWidth - margins.left() - margins.right();
    const bool oneRow = inner >= kSearchMinimumWidth + searchRow_->spacing() + entryActions_->sizeHint().width();
    const auto direction = oneRow ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (searchRow_->direction() == direction) return;
    searchRow_->setDirection(direction);
    searchRow_->setSpacing(oneRow ? 10 : 8);
    // Side by side the field grows to 360 at most; stacked it takes the whole width.
    searchBox_->setMaximumWidth(oneRow ? kSearchMaximumWidth : QWIDGETSIZE_MAX);
}

void TransactionsView::fitColumns() {
    // The viewport's resize (a scroll bar coming or going included) fits the columns again.
    const TransactionColumnFit::Widths widths = TransactionColumnFit::fit(
        TransactionTableColumns(listColumn_->width()), TransactionColumnFit::floors(*table_), table_->viewport()->width());
    for (int c = 0; c < TransactionTableModel::columnCount_; ++c) {
        if (table_->columnWidth(c) != widths[std::size_t(c)]) table_->setColumnWidth(c, widths[std::size_t(c)]);
    }
}

void TransactionsView::layoutDetails() {
    const int w = width();
    const int h = height();
    const bool isDocked = docked();
    const bool dockedPanel = isDocked && showDetails_;
    const bool floatingPanel = !isDocked && showFloatingDetails_;
    const int listWidth = std::max(0, dockedPanel ? w - kDockedPanelWidth - 1 : w);
    arrangeSearchRow(listWidth);
    listColumn_->setGeometry(0, 0, listWidth, h);
    fitColumns();
    divider_->setVisible(dockedPanel || floatingPanel);
    inspector_->setVisible(dockedPanel || floatingPanel);
    if (dockedPanel) {
        inspector_->setGraphicsEffect(nullptr);
        divider_->setGeometry(listWidth, 0, 1, h);
        inspector_->setGeometry(listWidth + 1, 0, kDockedPanelWidth, h);
    } else if (floatingPanel) {
        if (!inspector_->graphicsEffect()) {
            inspector_->setGraphicsEffect(new SoftShadow(QColor(0, 0, 0, 46), 10, QPointF(-2, 0), 0));
        }
        // The panel floats over the table only: the filter bar and the banner stay whole above it, or the
        // button that hides the panel (at the bar's trailing edge) would be under it, with no way to close it.
        const int top = std::min(h, filterBar_->heightForWidth(listWidth) +
                                        (banner_->isVisibleTo(listColumn_) ? banner_->sizeHint().height() : 0));
        divider_->setGeometry(w - kFloatingPanelWidth - 1, top, 1, h - top);
        inspector_->setGeometry(w - kFloatingPanelWidth, top, kFloatingPanelWidth, h - top);
        divider_->raise();
        inspector_->raise();
    }
    detailsButton_->setText((isDocked ? showDetails_ : showFloatingDetails_) ? "Hide Details" : "Show Details");
}

}  // namespace mossbridge
