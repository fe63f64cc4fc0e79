#pragma once

// The installed application's self-check: "Mossbridge --check-package --check-output <folder>".
//
// The launch opens the demo workspace on Transactions; a second after the window shows, `run` drives that one
// window by itself: it checks the artwork the application ships (ArtworkCheck.h), records the window at three
// widths and after visits to other sections, measures the transactions table at each step (it must fit without
// horizontal scrolling), records the other screens, and renders last month's report as PDF in every style and in
// the bordeaux skin. Every result is a file in the output folder; "completed.json" or "failed.txt" is written
// last, and the process keeps running either way.
//
// What it keeps true:
//  1. It never changes the ledger, the data files or the settings; what it changes of the window (the section and
//     the size) stays as it was left.
//  2. Before anything else it removes the files of `resultFileNames()` from the output folder (and nothing else),
//     so a folder used again never mixes an earlier run's "failed.txt" or pictures with this run's.
//  3. The first failure ends the run with its sentence in "failed.txt"; files already written stay.
//  4. The PDF step proves the skin reaches the PDF: the report renders byte for byte the same twice in one skin,
//     and differently in the bordeaux skin. (Without the first half, output that varied with the clock would
//     pass the second half even with the skin ignored.)
//
// Everything runs on the GUI thread; each wait lets the event loop lay out and repaint for 0.4 seconds.

#include <optional>
#include <stdexcept>
#include <string>

#include <QJsonObject>
#include <QString>
#include <QStringList>

class QTableView;
class QWidget;

namespace mossbridge {

class LedgerRuntime;

namespace PackagedAppCheck {

inline constexpr int kWidths[] = {1000, 1160, 1680};
inline constexpr int kContentHeight = 820;
inline constexpr int kWaitMs = 400;

// A failed step: its sentence is what "failed.txt" holds.
class CheckFailed : public std::runtime_error {
public:
    explicit CheckFailed(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

// Runs the whole check when the arguments ask for it (see `outputFolder`) and the runtime is the demo
// workspace, and says whether it passed; otherwise returns absent at once and writes nothing. Never throws.
std::optional<bool> run(LedgerRuntime& runtime);
// As `run`, with the arguments given (the program's name first).
std::optional<bool> run(LedgerRuntime& runtime, const QStringList& arguments);

// The folder after the first "--check-output", as an absolute path, when the arguments also hold
// "--check-package"; absent otherwise (or when "--check-output" is last).
std::optional<QString> outputFolder(const QStringList& arguments);

// Every name the check may write, "failed.txt" included.
QStringList resultFileNames();
// Removes those files from `folder` (plain files only; nothing else is touched). Throws CheckFailed.
void clearResults(const QString& folder);

// The first five-column table view in `root`, depth first, never looking inside a hidden widget.
QTableView* transactionTable(QWidget* root);
// Measures the transactions table in `window`: the record {"windowWidth", "path", "visibleMinX", "visibleMaxX",
// "amountMaxX"}, or CheckFailed when the table is missing, has no rows or needs horizontal scrolling.
QJsonObject checkTransactionViewport(QWidget* window, int width, const QString& path);
// Whether renders of one report prove the skin reaches the PDF: each skin's two renders are the same bytes, and
// the bordeaux render differs from the standard one.
bool skinReachesPDF(const std::string& standard, const std::string& standardAgain, const std::string& bordeaux,
                    const std::string& bordeauxAgain);
// A double as "0.0", "1012.5": the shortest form that reads back the same, always with a fractional part.
QString formatDouble(double value);

}  // namespace PackagedAppCheck

}  // namespace mossbridge
