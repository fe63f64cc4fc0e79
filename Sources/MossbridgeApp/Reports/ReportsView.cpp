#include "Reports/ReportsView.h"

#include <utility>

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScrollArea>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "Appearance/StyledViews.h"
#include "Appearance/Theme.h"
#include "Appearance/WrappingLabel.h"
#include "Controls/HouseholdControls.h"
#include "Controls/LayOutBeforePaint.h"
#include "Controls/ReportCurrencyPicker.h"
#include "Controls/TabOrder.h"
#include "Controls/WrappingFilterLayout.h"
#include "Intelligence/IntelligenceController.h"
#include "Ledger/Ledger.h"
#include "Reports/BudgetsTab.h"
#include "Reports/DataNotesView.h"
#include "Reports/DrillDownSheet.h"
#include "Reports/PDFExportSheet.h"
#include "Reports/PaymentServicesView.h"
#include "Reports/PeriodPicker.h"
#include "Reports/SummaryCard.h"
#include "Reports/SymbolLabel.h"
#include "Reports/SymbolRow.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/FocusHandover.h"
#include "Shell/ScreenRegistry.h"

namespace mossbridge {

namespace {

constexpr std::size_t kCachedPages = 8;
// How long a build runs before the screen says it is updating.
constexpr int kBusyNoteDelayMs = 400;
// How long after the top of a new page the rest of it is shown: time for the window to lay out and draw the top.
constexpr int kFinishDelayMs = 8;

}  // namespace

ReportsView::ReportsView(LedgerRuntime& runtime, QWidget* parent)
    : QWidget(parent), runtime_(runtime), choose_(ReportExports::saveDialog(this, runtime.defaults())) {
    setObjectName(QStringLiteral("reportsView"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("reportsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll);
    auto* page = new QWidget(scroll);
    page->setObjectName(QStringLiteral("reportsPage"));
    page->setMaximumWidth(1500);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(32, 32, 32, 32);
    column->setSpacing(24);
    scroll->setWidget(page);

    auto* header = new QHBoxLayout;
    header->setSpacing(12);
    auto* titles = new PageHeader(QStringLiteral("Reports"), QString(), page);
    subtitle_ = titles->subtitleLabel();
    subtitle_->setObjectName(QStringLiteral("reportsSubtitle"));
    header->addWidget(titles, 1);
    if (runtime_.isDemo()) {
        auto* badge = new Badge(QStringLiteral("Demo data"), &Theme::accent, page);
        badge->setObjectName(QStringLiteral("demoBadge"));
        header->addWidget(badge, 0, Qt::AlignTop);
    }
    column->addLayout(header);
    buildControls(column);

    // The accounts not imported yet: the symbol on the first line of the text, both secondary, in the callout size.
    missingNotice_ = new QWidget(page);
    missingNotice_->setObjectName(QStringLiteral("missingImportsNotice"));
    auto* tray = new QLabel(Theme::symbolText("tray.and.arrow.down"), missingNotice_);
    tray->setObjectName(QStringLiteral("missingImportsSymbol"));
    tray->setFont(Theme::symbolFont(symbolSizeFor(Theme::calloutFont())));
    tray->setForegroundRole(QPalette::PlaceholderText);
    missing_ = new WrappingLabel(QString(), missingNotice_);
    missing_->setObjectName(QStringLiteral("missingImports"));
    missing_->setTextFormat(Qt::PlainText);
    missing_->setFont(Theme::calloutFont());
    missing_->setForegroundRole(QPalette::PlaceholderText);
    missingNotice_->setLayout(symbolRow(tray, missing_, nullptr, 6));
    // As tall as its lines at its width: the room left below the page belongs to the page's end (its stretch),
    // not to the notice.
    missingNotice_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    missingNotice_->hide();
    column->addWidget(missingNotice_);
    busy_ = new QLabel(QStringLiteral("Updating the report\u2026"), page);
    busy_->setForegroundRole(QPalette::PlaceholderText);
    busy_->hide();
    column->addWidget(busy_);
    // The note shows only for a build that takes a while: a quick one would move the whole page down and back
    // up, and have every panel below it drawn again, for nothing.
    busyDelay_ = new QTimer(this);
    busyDelay_->setSingleShot(true);
    busyDelay_->setInterval(kBusyNoteDelayMs);
    connect(busyDelay_, &QTimer::timeout, this, [this] { busy_->setVisible(wanted_.has_value()); });
    finishDelay_ = new QTimer(this);
    finishDelay_->setSingleShot(true);
    finishDelay_->setInterval(kFinishDelayMs);
    connect(finishDelay_, &QTimer::timeout, this, &ReportsView::finishPage);
    contentHolder_ = new QVBoxLayout;
    contentHolder_->setSpacing(24);
    column->addLayout(contentHolder_);
    notes_ = new DataNotesView(runtime_, {}, page);
    notes_->setObjectName(QStringLiteral("reportNotes"));
    // As tall as its notes at its width: the room left below belongs to the page's end.
    notes_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    column->addWidget(notes_);
    column->addStretch(1);  // all the room the page has left, so that no panel above grows beyond its need

    shownSettings_ = *runtime_.ledger().settings;
    // Direct, so that each save is judged by its own change: a queued slot would read the change of a later one.
    // Nothing here deletes a widget at once, so a save started from the page's own field may run it.
    connect(&runtime_, &LedgerRuntime::ledgerChanged, this, &ReportsView::ledgerChanged);
    request();
}

// A build still running is left to finish on its own: it owns copies of everything it reads, so leaving the
// screen never waits for it.
ReportsView::~ReportsView() {
    if (watcher_) {
        watcher_->disconnect(this);
        --runtime_.activeReportBuilds;
    }
}

void ReportsView::buildControls(QVBoxLayout* column) {
    auto* controls = new QWidget(this);
    controls->setObjectName(QStringLiteral("reportControls"));
    auto* row = new QHBoxLayout(controls);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    // The pickers keep their own widths and wrap onto further lines when the window is narrow; "Export" stays at
    // the end of the first line.
    auto* pickers = new WrappingFilterLayout(10);
    const LocalDate today = runtime_.today();
    const DateSpan custom = defaultCustomDates(today);
    period_ = new PeriodPicker(runtime_, PeriodChoice::lastMonth, custom.start, custom.end, controls);
    connect(period_, &PeriodPicker::changed, this, &ReportsView::request);
    pickers->addWidget(period_);

    peoplePicker_ = new PeopleScopePicker(runtime_, controls);
    peoplePicker_->setSelection(people_);
    connect(peoplePicker_, &PeopleScopePicker::selectionChanged, this, &ReportsView::setPeople);
    pickers->addWidget(peoplePicker_);

    pickers->addWidget(new PaymentServicesPicker(runtime_, controls));

    currency_ = new ReportCurrencyPicker(runtime_, controls);
    currency_->setObjectName(QStringLiteral("reportCurrency"));
    pickers->addWidget(currency_);
    row->addLayout(pickers, 1);

    auto* exportButton = new QToolButton(controls);
    exportButton->setObjectName(QStringLiteral("exportMenu"));
    exportButton->setText(QStringLiteral("Export"));
    exportButton->setIcon(symbolIcon("square.and.arrow.up"));
    exportButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    exportButton->setPopupMode(QToolButton::InstantPopup);
    exportButton->setFixedWidth(110);
    auto* menu = new QMenu(exportButton);
    menu->addAction(QStringLiteral("Report as PDF\u2026"), this, &ReportsView::preparePDF);
    menu->addAction(QStringLiteral("Report summary as CSV\u2026"), this, &ReportsView::exportSummaryCSV);
    menu->addAction(QStringLiteral("Transactions in this report as CSV\u2026"), this,
                    &ReportsView::exportTransactionsCSV);
    exportButton->setMenu(menu);
    row->addWidget(exportButton, 0, Qt::AlignTop);
    column->addWidget(controls);

    tabs_ = new QTabBar(this);
    tabs_->setObjectName(QStringLiteral("reportTabs"));
    tabs_->setExpanding(false);
    for (auto tab : kAllReportTabs) tabs_->addTab(title(tab));
    connect(tabs_, &QTabBar::currentChanged, this, [this](int index) {
        if (index >= 0) setTab(kAllReportTabs[static_cast<std::size_t>(index)]);
    });
    column->addWidget(tabs_, 0, Qt::AlignLeft);
}

void ReportsView::ledgerChanged() {
    LedgerSettings before = shownSettings_;
    shownSettings_ = *runtime_.ledger().settings;
    if (reportReads(runtime_.lastChange(), before, shownSettings_)) {
        request();
        return;
    }
    // Nothing on the page changed: it stands for the new revision too, and only the summary, whose model text
    // belongs to one revision, looks again.
    if (shown_ && !watcher_ && !wanted_) {
        const ReportFilter filter = shown_->bundle->filter;
        cache_.emplace_back(std::make_pair(runtime_.revision(), filter), shown_);
        while (cache_.size() > kCachedPages) cache_.pop_front();
    } else {
        request();
        return;
    }
    ++skippedChanges_;
    if (content_ != nullptr) {
        for (auto* card : content_->findChildren<SummaryCard*>()) card->refresh();
    }
}

void ReportsView::setPeople(const PeopleSelection& people) {
    if (people == people_) return;
    people_ = people;
    if (peoplePicker_->selection() != people) peoplePicker_->setSelection(people);
    request();
}

void ReportsView::setTab(ReportTab tab) {
    if (tab == tab_) return;
    tab_ = tab;
    {
        const QSignalBlocker block(tabs_);
        for (std::size_t i = 0; i < kAllReportTabs.size(); ++i) {
            if (kAllReportTabs[i] == tab) tabs_->setCurrentIndex(static_cast<int>(i));
        }
    }
    updateContent();
}

ReportFilter ReportsView::currentFilter() const {
    return reportFilter(runtime_, period_->choice(), period_->customStart(), period_->customEnd(), people_,
                        runtime_.today());
}

std::shared_ptr<const ReportPage> ReportsView::cached(int revision, const ReportFilter& filter) const {
    for (const auto& [key, page] : cache_) {
        if (key.first == revision && key.second == filter) return page;
    }
    return nullptr;
}

void ReportsView::request() {
    const LocalDate today = runtime_.today();
    Request wanted{runtime_.revision(),
                   reportFilter(runtime_, period_->choice(), period_->customStart(), period_->customEnd(),
                                people_, today),
                   today};
    if (auto page = cached(wanted.revision, wanted.filter)) {
        wanted_.reset();
        showPage(std::move(page));
        return;
    }
    wanted_ = wanted;
    if (busy_->isHidden() && !busyDelay_->isActive()) busyDelay_->start();
    if (!watcher_) startBuild(wanted);
}

void ReportsView::startBuild(const Request& request) {
    building_ = request;
    ++buildsStarted_;
    ++runtime_.activeReportBuilds;
    watcher_ = std::make_unique<QFutureWatcher<std::shared_ptr<const ReportPage>>>();
    connect(watcher_.get(), &QFutureWatcher<std::shared_ptr<const ReportPage>>::finished, this,
            &ReportsView::buildFinished);
    // The worker owns copies of everything it reads, and hands the page over without a copy.
    watcher_->setFuture(QtConcurrent::run([ledger = runtime_.ledger(), filter = request.filter, today = request.today] {
        return std::make_shared<const ReportPage>(ReportPage::build(ledger, filter, today));
    }));
}

void ReportsView::buildFinished() {
    --runtime_.activeReportBuilds;
    auto page = watcher_->result();
    watcher_.reset();
    cache_.emplace_back(std::make_pair(building_.revision, building_.filter), page);
    while (cache_.size() > kCachedPages) cache_.pop_front();
    if (!wanted_) return;
    if (wanted_->revision == building_.revision && wanted_->filter == building_.filter) {
        wanted_.reset();
        showPage(std::move(page));
        return;
    }
    startBuild(*wanted_);
}

void ReportsView::showPage(std::shared_ptr<const ReportPage> page) {
    if (!wanted_) {
        busyDelay_->stop();
        busy_->hide();
    }
    shown_ = std::move(page);
    const auto& report = shown_->bundle->comparison.current;
    const QString subtitle = reportSubtitle(report);
    if (subtitle_->text() != subtitle) subtitle_->setText(subtitle);
    if (shown_->missing) {
        const QString missing = qs(shown_->missing->message());
        if (missing_->text() != missing) missing_->setText(missing);
        missingNotice_->show();
    } else {
        missingNotice_->hide();
    }
    // The rest follows once the window has drawn the top; a newer page before then is finished instead.
    finishing_ = true;
    cardsShown_ = false;
    updateContent();
    finishDelay_->start();
}

void ReportsView::finishPage() {
    if (!shown_ || !finishing_) return;
    // The Overview's cards, then, after another drawing, the notes below them.
    if (!cardsShown_) {
        cardsShown_ = true;
        if (auto* overview = dynamic_cast<OverviewTabView*>(content_); overview != nullptr) {
            overview->showCards(context(), *shown_);
            finishDelay_->start();
            return;
        }
    }
    const auto& report = shown_->bundle->comparison.current;
    if (notes_->notes() != report.notes) notes_->setNotes(report.notes);
    finishing_ = false;
    emit pageShown();
}

ReportContext ReportsView::context() {
    ReportContext context;
    context.runtime = &runtime_;
    context.bundle = shown_->bundle;
    context.colors = ReportColors::from(palette());
    context.today = runtime_.today();
    QPointer<ReportsView> self(this);
    context.drill = [self](const DrillDown& drillDown) {
        if (self) self->showDrillDown(drillDown);
    };
    return context;
}

ReportsView::ContentKind ReportsView::wantedKind() const {
    if (tab_ == ReportTab::budgets && !shown_->bundle->filter.wholeHousehold) return ContentKind::householdBudgets;
    return static_cast<ContentKind>(static_cast<int>(tab_));
}

void ReportsView::updateContent() {
    if (!shown_) return;
    // The tab on screen takes the new figures in place; only another tab is made anew.
    if (content_ != nullptr && contentKind_ == wantedKind()) {
        // While a page is being shown in two steps, the Overview's cards wait for the second.
        if (auto* overview = dynamic_cast<OverviewTabView*>(content_); overview != nullptr && finishing_) {
            overview->showFigures(context(), *shown_);
            layOutBeforePaint(this);
            return;
        }
        if (auto* tab = dynamic_cast<ReportTabView*>(content_)) {
            tab->showPage(context(), *shown_);
            layOutBeforePaint(this);
            return;
        }
        if (auto* budgets = dynamic_cast<BudgetsTabView*>(content_)) {
            budgets->update(context());
            layOutBeforePaint(this);
            return;
        }
        if (contentKind_ == ContentKind::householdBudgets) return;  // a notice that holds no figures
    }
    rebuildContent();
}

void ReportsView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // Charts and bars are drawn in the report colours of the palette: a new appearance colours them again.
    if (event->type() == QEvent::PaletteChange && shown_ && content_ != nullptr) updateContent();
}

void ReportsView::rebuildContent() {
    if (!shown_) return;
    // A focus in the tab that goes waits on the tab bar, the control that chose the new tab: the page stays.
    if (content_ != nullptr) FocusHandover::remove(std::exchange(content_, nullptr), tabs_);
    const ReportContext context = this->context();
    auto* holder = contentHolder_->parentWidget();
    contentKind_ = wantedKind();
    switch (tab_) {
        case ReportTab::overview: content_ = new OverviewTabView(context, *shown_, holder); break;
        case ReportTab::categories: content_ = new CategoriesTabView(context, holder); break;
        case ReportTab::merchants: content_ = new MerchantsTabView(context, holder); break;
        case ReportTab::trends: content_ = new TrendsTabView(context, *shown_, holder); break;
        case ReportTab::income: content_ = new IncomeTabView(context, holder); break;
        case ReportTab::budgets:
            if (shown_->bundle->filter.wholeHousehold) {
                content_ = makeBudgetsTab(context, holder);
            } else {
                QVBoxLayout* layout = nullptr;
                content_ = panel(QStringLiteral("Household category budgets"), holder, &layout);
                content_->setObjectName(QStringLiteral("householdBudgetsNotice"));
                auto* text = new QLabel(QStringLiteral("Choose Whole household to compare family category budgets "
                                                       "with the family's spending. Personal allowances appear in the "
                                                       "Overview for each person."),
                                        content_);
                text->setWordWrap(true);
                text->setForegroundRole(QPalette::PlaceholderText);
                layout->addWidget(text);
            }
            break;
        case ReportTab::recurring: content_ = new RecurringTabView(context, holder); break;
    }
    // The tab takes the height it needs for its width; the page's own stretch below the notes takes the rest.
    // Not a maximum: that would be the height at the width the tab prefers, where the Overview's charts stand
    // side by side, and would cut them short once they stack.
    content_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    contentHolder_->addWidget(content_);
    // Made after the notes below it, the tab would come last in the Tab chain: Tab goes from the tabs into it.
    TabOrder::placeAfter(tabs_, content_);
}

DrillDownSheet* ReportsView::drillDownSheet() const { return drillSheet_.data(); }

PDFExportSheet* ReportsView::pdfSheet() const { return pdfSheet_.data(); }

void ReportsView::showDrillDown(const DrillDown& drillDown) {
    if (drillSheet_) drillSheet_->close();
    const QString currency = shown_ ? qs(shown_->bundle->filter.currency) : QStringLiteral("USD");
    auto* sheet = new DrillDownSheet(runtime_, drillDown, currency, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    drillSheet_ = sheet;
    sheet->open();
}

void ReportsView::preparePDF() {
    if (!shown_) return;
    const auto source =
        std::make_shared<const ReportExports::PDFSource>(ReportExports::preparePDF(runtime_, shown_->bundle));
    LedgerRuntime* runtime = &runtime_;
    ChooseFile choose = choose_;
    auto* sheet = new PDFExportSheet(runtime_,
                                     [runtime, source, choose](PDFReportStyle style) {
                                         ReportExports::exportPDF(*runtime, source, style, choose);
                                     },
                                     this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    pdfSheet_ = sheet;
    sheet->open();
}

void ReportsView::exportSummaryCSV() {
    if (shown_) ReportExports::exportSummaryCSV(runtime_, *shown_->bundle, choose_);
}

void ReportsView::exportTransactionsCSV() {
    if (shown_) ReportExports::exportTransactionsCSV(runtime_, *shown_->bundle, choose_);
}

}  // namespace mossbridge

MOSSBRIDGE_REGISTER_SCREEN(reports, [](mossbridge::LedgerRuntime& runtime, QWidget* parent) -> QWidget* {
    return new mossbridge::ReportsView(runtime, parent);
})
