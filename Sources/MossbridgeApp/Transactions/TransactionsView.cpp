#include "Transactions/TransactionsView.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSaveFile>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "Reports/CSVExport.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/ScreenRegistry.h"
#include "Transactions/HouseholdControls.h"
#include "Transactions/ManualTransactionSheet.h"
#include "Transactions/TransactionActions.h"
#include "Transactions/TransactionEdits.h"
#include "Transactions/TransactionSidePanel.h"
#include "Transactions/TransactionTableModel.h"

namespace mossbridge {

MOSSBRIDGE_REGISTER_SCREEN(transactions, [](LedgerRuntime& runtime, QWidget* parent) -> QWidget* {
    return new TransactionsView(runtime, parent);
})

namespace {

QString defaultChooser(QWidget* parent, const QString& suggested) {
    QFileDialog dialog(parent);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectFile(suggested);
    dialog.setNameFilter("Comma-separated text (*.csv)");
    dialog.setOption(QFileDialog::ShowDirsOnly, false);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

}  // namespace

TransactionsView::TransactionsView(LedgerRuntime& runtime, QWidget* parent) : QWidget(parent), runtime_(runtime) {
    setObjectName("transactionsView");
    model_ = new TransactionTableModel(this);
    watcher_ = new QFutureWatcher<TransactionTable>(this);
    chooser_ = [this](const QString& suggested) { return defaultChooser(this, suggested); };
    buildControls();
    if (runtime_.transactionsFocus()) period_ = PeriodChoice::allTime;
    refreshPickers();
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, [this] {
        refreshPickers();
        scheduleRebuild();
    });
    connect(&runtime_, &LedgerRuntime::transactionsFocusChanged, this, &TransactionsView::focusChanged);
    scheduleRebuild();
}

TransactionsView::~TransactionsView() {
    watcher_->disconnect(this);
    watcher_->waitForFinished();
}

void TransactionsView::buildControls() {
    listColumn_ = new QWidget(this);
    auto* column = new QVBoxLayout(listColumn_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Filter bar: the search row, then the pickers.
    auto* bar = new QWidget(listColumn_);
    auto* barColumn = new QVBoxLayout(bar);
    barColumn->setContentsMargins(16, 10, 16, 10);
    barColumn->setSpacing(8);
    auto* searchRow = new QHBoxLayout;
    searchRow->setSpacing(10);
    auto* searchBox = new QFrame(bar);
    searchBox->setObjectName("searchBox");
    searchBox->setStyleSheet("#searchBox { background: rgba(128,128,128,0.12); border-radius: 7px; }");
    auto* searchLine = new QHBoxLayout(searchBox);
    searchLine->setContentsMargins(8, 5, 8, 5);
    searchLine->setSpacing(6);
    auto* glass = new QLabel(QString::fromUtf8("\u2315"), searchBox);
    glass->setForegroundRole(QPalette::PlaceholderText);
    searchField_ = new QLineEdit(searchBox);
    searchField_->setObjectName("searchField");
    searchField_->setFrame(false);
    searchField_->setPlaceholderText("Search merchants, bank text, notes");
    clearSearch_ = new QToolButton(searchBox);
    clearSearch_->setObjectName("clearSearch");
    clearSearch_->setText(QString::fromUtf8("\u2715"));
    clearSearch_->setAutoRaise(true);
    clearSearch_->setToolTip("Clear search");
    clearSearch_->setVisible(false);
    searchLine->addWidget(glass);
    searchLine->addWidget(searchField_, 1);
    searchLine->addWidget(clearSearch_);
    searchBox->setMinimumWidth(240);
    searchBox->setMaximumWidth(360);
    searchRow->addWidget(searchBox, 1);
    searchRow->addStretch(0);
    auto* addButton = new QPushButton("+  Add Transaction…", bar);
    addButton->setObjectName("addTransaction");
    detailsButton_ = new QPushButton(bar);
    detailsButton_->setObjectName("detailsButton");
    detailsButton_->setToolTip("Show or hide transaction details");
    searchRow->addWidget(addButton);
    searchRow->addWidget(detailsButton_);
    barColumn->addLayout(searchRow);

    auto* pickers = new QHBoxLayout;
    pickers->setSpacing(10);
    periodPicker_ = new QComboBox(bar);
    periodPicker_->setObjectName("periodPicker");
    periodPicker_->setFixedWidth(190);
    periodPicker_->setAccessibleName("Period");
    for (PeriodChoice choice : kAllPeriodChoices) periodPicker_->addItem(qt(label(choice)), qt(rawValue(choice)));
    customRow_ = new QWidget(bar);
    auto* customLine = new QHBoxLayout(customRow_);
    customLine->setContentsMargins(0, 0, 0, 0);
    customFrom_ = new QLineEdit(customRow_);
    customFrom_->setAccessibleName("From");
    customFrom_->setFixedWidth(100);
    customTo_ = new QLineEdit(customRow_);
    customTo_->setAccessibleName("To");
    customTo_->setFixedWidth(100);
    customLine->addWidget(customFrom_);
    customLine->addWidget(new QLabel("to", customRow_));
    customLine->addWidget(customTo_);
    peoplePicker_ = new PeopleScopePicker(runtime_, bar);
    currencyPicker_ = new QComboBox(bar);
    currencyPicker_->setObjectName("currencyPicker");
    currencyPicker_->setFixedWidth(110);
    currencyPicker_->setToolTip("Currencies are reported separately; amounts are not converted.");
    accountPicker_ = new QComboBox(bar);
    accountPicker_->setObjectName("accountPicker");
    accountPicker_->setFixedWidth(210);
    accountPicker_->setAccessibleName("Account");
    showPicker_ = new QComboBox(bar);
    showPicker_->setObjectName("showPicker");
    showPicker_->setFixedWidth(210);
    showPicker_->setAccessibleName("Show");
    pickers->addWidget(periodPicker_);
    pickers->addWidget(customRow_);
    pickers->addWidget(peoplePicker_);
    pickers->addWidget(currencyPicker_);
    pickers->addWidget(accountPicker_);
    pickers->addWidget(showPicker_);
    pickers->addStretch(1);
    barColumn->addLayout(pickers);
    column->addWidget(bar);

    banner_ = new QFrame(listColumn_);
    banner_->setObjectName("focusBanner");
    banner_->setStyleSheet("#focusBanner { background: rgba(46,125,50,0.08); }");
    auto* bannerLine = new QHBoxLayout(banner_);
    bannerLine->setContentsMargins(16, 8, 16, 8);
    bannerLabel_ = new QLabel(banner_);
    auto* showAllButton = new QPushButton("Show All", banner_);
    showAllButton->setObjectName("showAll");
    bannerLine->addWidget(bannerLabel_);
    bannerLine->addStretch(1);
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
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    column->addWidget(table_, 1);

    auto* footer = new QWidget(listColumn_);
    auto* footerLine = new QHBoxLayout(footer);
    footerLine->setContentsMargins(16, 8, 16, 8);
    footerLabel_ = new QLabel(footer);
    footerLabel_->setObjectName("footerSummary");
    footerLabel_->setForegroundRole(QPalette::PlaceholderText);
    exportButton_ = new QPushButton("Export CSV…", footer);
    exportButton_->setObjectName("exportCSV");
    footerLine->addWidget(footerLabel_);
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
    connect(periodPicker_, &QComboBox::activated, this, [this](int index) {
        if (auto choice = periodChoiceFromRawValue(utf8(periodPicker_->itemData(index).toString()))) setPeriod(*choice);
    });
    auto customEdited = [this] {
        auto from = LocalDate::fromISO(utf8(customFrom_->text()));
        auto to = LocalDate::fromISO(utf8(customTo_->text()));
        if (from && to) setCustomSpan(*from, *to);
    };
    connect(customFrom_, &QLineEdit::editingFinished, this, customEdited);
    connect(customTo_, &QLineEdit::editingFinished, this, customEdited);
    connect(peoplePicker_, &PeopleScopePicker::selectionChanged, this, [this] { scheduleRebuild(); });
    connect(currencyPicker_, &QComboBox::activated, this, [this](int index) {
        const std::string code = utf8(currencyPicker_->itemText(index));
        if (code == runtime_.ledger().settings->reportCurrency) return;
        TransactionEdits::apply(runtime_, [&](Ledger& ledger) {
            return ledger.updateSettings([&](LedgerSettings& settings) { settings.reportCurrency = code; });
        });
        refreshPickers();
    });
    connect(accountPicker_, &QComboBox::activated, this, [this](int index) {
        setAccountID(UUID::parse(utf8(accountPicker_->itemData(index).toString())));
    });
    connect(showPicker_, &QComboBox::activated, this, [this](int index) {
        const int position = showPicker_->itemData(index).toInt();
        const auto fixed = TransactionFilter::fixedItems();
        if (position >= 0 && position < static_cast<int>(fixed.size())) {
            setFilter(fixed[static_cast<std::size_t>(position)]);
        } else if (auto id = UUID::parse(utf8(showPicker_->itemData(index, Qt::UserRole + 1).toString()))) {
            setFilter(TransactionFilter::category(*id));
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
        std::set<UUID> ids;
        for (const QModelIndex& index : table_->selectionModel()->selectedRows()) {
            ids.insert(model_->rows()[static_cast<std::size_t>(index.row())].id);
        }
        selection_ = std::move(ids);
        inspector_->setIDs({selection_.begin(), selection_.end()});
    });
    connect(table_, &QTableView::customContextMenuRequested, this, [this](const QPoint& point) {
        const QModelIndex clicked = table_->indexAt(point);
        std::vector<UUID> ids;
        if (clicked.isValid()) {
            const UUID id = model_->rows()[static_cast<std::size_t>(clicked.row())].id;
            if (selection_.contains(id)) {
                ids.assign(selection_.begin(), selection_.end());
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
    connect(watcher_, &QFutureWatcher<TransactionTable>::finished, this, [this] {
        const quint64 generation = watcher_->property("generation").toULongLong();
        adoptTable(generation, watcher_->result());
    });
}

void TransactionsView::refreshPickers() {
    const Ledger& ledger = runtime_.ledger();
    periodPicker_->setCurrentIndex(periodPicker_->findData(qt(rawValue(period_))));
    customRow_->setVisible(period_ == PeriodChoice::custom);
    customFrom_->setText(qt(customStart_.iso()));
    customTo_->setText(qt(customEnd_.iso()));
    const DateSpan span = mossbridge::span(period_, runtime_.today(), TransactionRows::earliestDate(ledger),
                                           customStart_, customEnd_);
    periodPicker_->setToolTip(qt(DateText::medium(span.start) + " to " + DateText::medium(span.end)));

    std::set<std::string> codes{ledger.settings->reportCurrency};
    for (const Account& account : ledger.accounts) codes.insert(account.currency);
    currencyPicker_->clear();
    for (const std::string& code : codes) currencyPicker_->addItem(qt(code));
    currencyPicker_->setCurrentText(qt(ledger.settings->reportCurrency));
    currencyPicker_->setVisible(codes.size() >= 2);

    accountPicker_->clear();
    accountPicker_->addItem("All accounts", QString());
    for (const Account& account : ledger.accounts) accountPicker_->addItem(qt(account.name), qt(account.id.text()));
    accountPicker_->setCurrentIndex(accountID_ ? std::max(0, accountPicker_->findData(qt(accountID_->text()))) : 0);

    showPicker_->clear();
    const auto fixed = TransactionFilter::fixedItems();
    for (std::size_t i = 0; i < fixed.size(); ++i) showPicker_->addItem(qt(fixed[i].label(ledger)), static_cast<int>(i));
    showPicker_->insertSeparator(showPicker_->count());
    for (const LedgerCategory& category : ledger.categories) {
        showPicker_->addItem(qt(category.name), -1);
        showPicker_->setItemData(showPicker_->count() - 1, qt(category.id.text()), Qt::UserRole + 1);
    }
    int current = 0;
    for (int i = 0; i < showPicker_->count(); ++i) {
        const int position = showPicker_->itemData(i).toInt();
        if (position >= 0 && position < static_cast<int>(fixed.size()) && fixed[static_cast<std::size_t>(position)] == filter_ &&
            !showPicker_->itemData(i).isNull()) {
            current = i;
        }
        if (filter_.which == TransactionFilter::Case::category &&
            showPicker_->itemData(i, Qt::UserRole + 1).toString() == qt(filter_.categoryID.text())) {
            current = i;
        }
    }
    showPicker_->setCurrentIndex(current);

    const auto& focus = runtime_.transactionsFocus();
    banner_->setVisible(focus.has_value());
    bannerLabel_->setText(focusBannerText());
    detailsButton_->setText(QString::fromUtf8("\u25E8  ") +
                            ((docked() ? showDetails_ : showFloatingDetails_) ? "Hide Details" : "Show Details"));
}

QString TransactionsView::focusBannerText() const {
    const auto& focus = runtime_.transactionsFocus();
    if (!focus) return {};
    return "Showing " + QString::number(focus->ids.size()) + " transactions: " + focus->title;
}

void TransactionsView::scheduleRebuild() {
    const quint64 generation = ++generation_;
    if (watcher_->isRunning()) {
        pending_ = true;
        return;
    }
    pending_ = false;
    TransactionQuery query;
    const Ledger& ledger = runtime_.ledger();
    query.span = mossbridge::span(period_, runtime_.today(), TransactionRows::earliestDate(ledger), customStart_,
                                  customEnd_);
    if (const auto& focus = runtime_.transactionsFocus()) query.focus = focus->ids;
    query.accountID = accountID_;
    query.people = peoplePicker_->selection();
    query.filter = filter_;
    query.search = utf8(searchField_->text());
    const TransactionSort order = sort_;
    watcher_->setProperty("generation", generation);
    watcher_->setFuture(QtConcurrent::run([copy = Ledger(ledger), query, order, index = searchIndex_]() mutable {
        TransactionTable table = TransactionRows::build(std::move(copy), query, index.get());
        TransactionRows::sort(table.rows, order);
        return table;
    }));
}

void TransactionsView::adoptTable(quint64 generation, TransactionTable table) {
    if (pending_ || generation != generation_) {
        scheduleRebuild();
        return;
    }
    adopted_ = generation;
    const std::set<UUID> keep = selection_;
    {
        // The reset clears the table's selection for a moment; the details panel must not see that, or it would
        // drop the detail (and what was typed in it) only to make it again.
        const QSignalBlocker quiet(table_->selectionModel());
        model_->setTable(std::move(table));
        select(keep);
    }
    table_->viewport()->update();
    updateFooter();
    emit rowsRebuilt();
}

bool TransactionsView::rebuilding() const { return adopted_ != generation_; }

void TransactionsView::select(const std::set<UUID>& ids) {
    QItemSelection wanted;
    const auto& rows = model_->rows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!ids.contains(rows[i].id)) continue;
        const int r = static_cast<int>(i);
        wanted.select(model_->index(r, 0), model_->index(r, TransactionTableModel::columnCount_ - 1));
    }
    table_->selectionModel()->select(wanted, QItemSelectionModel::ClearAndSelect);
    // Ids no longer listed stay selected for the details panel, as the table's selection set would keep them.
    selection_ = ids;
    inspector_->setIDs({selection_.begin(), selection_.end()});
}

void TransactionsView::updateFooter() {
    footerLabel_->setText(footerText());
    exportButton_->setEnabled(!model_->rows().empty());
}

QString TransactionsView::footerText() const {
    return qt(TransactionRows::footerSummary(model_->rows(), runtime_.ledger().settings->reportCurrency));
}

const std::vector<TransactionRow>& TransactionsView::rows() const { return model_->rows(); }

QString TransactionsView::search() const { return searchField_->text(); }
void TransactionsView::setSearch(const QString& text) { searchField_->setText(text); }

void TransactionsView::setPeriod(PeriodChoice period) {
    period_ = period;
    refreshPickers();
    scheduleRebuild();
}

void TransactionsView::setCustomSpan(LocalDate start, LocalDate end) {
    customStart_ = start;
    customEnd_ = end;
    refreshPickers();
    scheduleRebuild();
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
        period_ = PeriodChoice::allTime;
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
    const QString path = chooser_ ? chooser_("Mossbridge transactions.csv") : QString();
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

void TransactionsView::layoutDetails() {
    const int w = width();
    const int h = height();
    const bool isDocked = docked();
    const bool dockedPanel = isDocked && showDetails_;
    const bool floatingPanel = !isDocked && showFloatingDetails_;
    const int listWidth = std::max(0, dockedPanel ? w - 331 : w);
    listColumn_->setGeometry(0, 0, listWidth, h);
    const TransactionTableColumns widths(listWidth);
    const double columns[] = {widths.date, widths.merchant, widths.category, widths.account, widths.amount};
    for (int c = 0; c < TransactionTableModel::columnCount_; ++c) {
        table_->setColumnWidth(c, static_cast<int>(columns[c]));
    }
    divider_->setVisible(dockedPanel || floatingPanel);
    inspector_->setVisible(dockedPanel || floatingPanel);
    if (dockedPanel) {
        inspector_->setGraphicsEffect(nullptr);
        divider_->setGeometry(listWidth, 0, 1, h);
        inspector_->setGeometry(listWidth + 1, 0, 330, h);
    } else if (floatingPanel) {
        auto* shadow = new QGraphicsDropShadowEffect;
        shadow->setColor(QColor(0, 0, 0, 46));
        shadow->setBlurRadius(10);
        shadow->setOffset(-2, 0);
        inspector_->setGraphicsEffect(shadow);
        divider_->setGeometry(w - 321, 0, 1, h);
        inspector_->setGeometry(w - 320, 0, 320, h);
        divider_->raise();
        inspector_->raise();
    }
    detailsButton_->setText(QString::fromUtf8("\u25E8  ") +
                            ((isDocked ? showDetails_ : showFloatingDetails_) ? "Hide Details" : "Show Details"));
}

}  // namespace mossbridge
