#pragma once

// The Reports screen: the period, people and tab the user chose, the report built for them, and its exports.
//
// What the screen keeps true:
//  - It never blocks on a report. Each change of a control or of the ledger asks for the page of the new filter;
//    the page (the bundle and the few extra reports the tabs show) is built on a worker thread over a copy of the
//    ledger, with "today" taken once for the whole build, and the last page stays on screen until the new one
//    arrives. Only the newest request is shown; a build that is overtaken is dropped when it finishes.
//  - Pages are cached by ledger revision and filter, so going back to a period or a person already seen (before
//    any save) shows it at once, and nothing is ever built while painting.
//  - A save that touches nothing the report reads (rules, the undo log, bank layouts, settings it does not show)
//    builds nothing: the page on screen stands for the new revision too.
//  - A new page updates the tab on screen in place: every tab keeps its rows by the id of their line and changes
//    only the rows whose figures changed, so the Categories tab keeps its open categories, the Budgets tab its
//    typed amounts and focus, and every tab its scroll position. Only a change of tab makes a tab anew.
//  - The GUI thread's part of a new page is comparing and setting figures: the page comes from the worker
//    without a copy, and texts, notes and charts that did not change are not touched. It is shown in steps, so
//    that the window is drawn and answers in between: the header and the top of the tab (the Overview's tiles,
//    chart and categories) first, then, a moment later, the Overview's cards, then the notes. The screen counts as
//    building until the last step is done, and `pageShown` follows it; a newer page met meanwhile starts again.
//  - The screen reads the runtime's ledger and never changes it; budgets, the goal, the services shown and the
//    report currency are saved through the runtime like every other edit.
//  - Its state (period, custom dates, people, tab) lives only as long as the screen: a new visit starts again
//    from last month for the whole household on the Overview tab.

#include <deque>
#include <memory>
#include <optional>

#include <QFutureWatcher>
#include <QPointer>
#include <QWidget>

#include "Records/SettingsModel.h"
#include "Reports/ReportExports.h"
#include "Reports/ReportTabs.h"

class QComboBox;
class QLabel;
class QScrollArea;
class QTabBar;
class QTimer;
class QToolButton;
class QVBoxLayout;

namespace mossbridge {

class DataNotesView;
class DrillDownSheet;
class PDFExportSheet;
class PeriodPicker;
class PeopleScopePicker;
class ReportCurrencyPicker;
class WrappingLabel;

class ReportsView : public QWidget {
    Q_OBJECT

public:
    ReportsView(LedgerRuntime& runtime, QWidget* parent);
    ~ReportsView() override;

    // --- Controls (what the widgets set; tests drive them here or through the widgets) ---
    PeriodPicker* periodPicker() const { return period_; }
    // The people scope in force; the picker's "Apply" sets it, tests may set it here.
    void setPeople(const PeopleSelection& people);
    const PeopleSelection& people() const { return people_; }
    PeopleScopePicker* peoplePicker() const { return peoplePicker_; }
    void setTab(ReportTab tab);
    ReportTab tab() const { return tab_; }

    // The filter of the controls as they are now, with today in the ledger's time zone.
    ReportFilter currentFilter() const;
    // The page on screen (null before the first one arrives) and whether a newer one is being built.
    std::shared_ptr<const ReportPage> page() const { return shown_; }
    bool isBuilding() const { return watcher_ != nullptr || finishing_; }
    int buildsStarted() const { return buildsStarted_; }
    // Saves that changed nothing the page shows, so no page was built for them.
    int skippedChanges() const { return skippedChanges_; }
    ReportCurrencyPicker* currencyPicker() const { return currency_; }
    QWidget* tabContent() const { return content_; }
    QLabel* subtitleLabel() const { return subtitle_; }
    DataNotesView* notesView() const { return notes_; }
    // The notice of accounts not imported yet for the period (hidden when there are none) and its text.
    QWidget* missingImportsNotice() const { return missingNotice_; }
    WrappingLabel* missingImportsText() const { return missing_; }

    // --- Sheets and exports ---
    void showDrillDown(const DrillDown& drillDown);
    DrillDownSheet* drillDownSheet() const;
    PDFExportSheet* pdfSheet() const;
    void setFileChooser(ChooseFile choose) { choose_ = std::move(choose); }
    void preparePDF();
    void exportSummaryCSV();
    void exportTransactionsCSV();

signals:
    // A new page is on screen.
    void pageShown();

private:
    struct Request {
        int revision = 0;
        ReportFilter filter;
        LocalDate today;
    };

    // What the content area shows: one of the tabs, or the note that budgets need the whole household.
    enum class ContentKind { overview, categories, merchants, trends, income, budgets, recurring, householdBudgets };

    void buildControls(QVBoxLayout* column);
    void ledgerChanged();
    ReportContext context();
    ContentKind wantedKind() const;
    void updateContent();
    void request();
    void startBuild(const Request& request);
    void buildFinished();
    void showPage(std::shared_ptr<const ReportPage> page);
    // The later steps of showing a page: the Overview's cards, then the notes.
    void finishPage();
    void rebuildContent();
    std::shared_ptr<const ReportPage> cached(int revision, const ReportFilter& filter) const;

protected:
    void changeEvent(QEvent* event) override;

private:

    LedgerRuntime& runtime_;
    PeopleSelection people_;
    ReportTab tab_ = ReportTab::overview;
    ChooseFile choose_;

    QLabel* subtitle_ = nullptr;
    PeriodPicker* period_ = nullptr;
    PeopleScopePicker* peoplePicker_ = nullptr;
    ReportCurrencyPicker* currency_ = nullptr;
    ContentKind contentKind_ = ContentKind::overview;
    LedgerSettings shownSettings_;
    int skippedChanges_ = 0;
    QTabBar* tabs_ = nullptr;
    QWidget* missingNotice_ = nullptr;
    WrappingLabel* missing_ = nullptr;
    QLabel* busy_ = nullptr;
    QTimer* busyDelay_ = nullptr;
    QTimer* finishDelay_ = nullptr;
    bool finishing_ = false;
    bool cardsShown_ = false;
    QVBoxLayout* contentHolder_ = nullptr;
    QWidget* content_ = nullptr;
    DataNotesView* notes_ = nullptr;

    std::optional<Request> wanted_;
    std::unique_ptr<QFutureWatcher<std::shared_ptr<const ReportPage>>> watcher_;
    Request building_;
    std::deque<std::pair<std::pair<int, ReportFilter>, std::shared_ptr<const ReportPage>>> cache_;
    std::shared_ptr<const ReportPage> shown_;
    int buildsStarted_ = 0;
    QPointer<DrillDownSheet> drillSheet_;
    QPointer<PDFExportSheet> pdfSheet_;
};

}  // namespace mossbridge
