/*
 * Walks the running demo application through its own screens and leaves pictures, PDF reports and
 * JSON records in an output folder. `run` takes the folder from the arguments, removes the results
 * of an earlier run and hands over to `Run`, whose steps go in a fixed order: artwork, the
 * Transactions window at each width, the other sections, then the reports. A step that fails
 * throws, and `run` turns the exception into `failed.txt`, a printed line and `false`.
 * `completed.json` is written last, after every step has passed.
 */
#include "SelfCheck/PackagedAppCheck.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include <QApplication>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocale>
#include <QMainWindow>
#include <QPdfDocument>
#include <QPixmap>
#include <QPointer>
#include <QSaveFile>
#include <QTableView>
#include <QTemporaryFile>
#include <QTimer>

#include "Appearance/AppResources.h"
#include "Appearance/PDFMerchantIcons.h"
#include "MossbridgePDF/PDFPalette.h"
#include "MossbridgePDF/PDFReportContent.h"
#include "MossbridgePDF/ReportPDF.h"
#include "Reports/ReportEngine.h"
#include "Reports/ReportFilter.h"
#include "Runtime/LedgerRuntime.h"
#include "SelfCheck/ArtworkCheck.h"
#include "Shell/LaunchOptions.h"

namespace mossbridge {

namespace {

using PackagedAppCheck::CheckFailed;

const QString kReportText = QStringLiteral("The installed app could not export its fictional merchant report.");
const QString kBordeauxText = QStringLiteral("The PDF report did not take the Bordeaux skin's colours.");

// The visited sections are left again at each width, to see that Transactions still fits on
// return. The captured ones are each pictured once, at the window's first size.
constexpr AppSection kVisitedSections[] = {AppSection::reports, AppSection::review};
constexpr AppSection kCapturedSections[] = {AppSection::reports, AppSection::cash, AppSection::review,
                                            AppSection::importFiles};

QString raw(AppSection section) { return QString::fromLatin1(rawValue(section).data(), qsizetype(rawValue(section).size())); }
// The length is passed along because a `string_view` need not end in a zero byte.
QString raw(PDFReportStyle style) {
    const std::string_view name = PDFReportStyles::rawValue(style);
    return QString::fromLatin1(name.data(), qsizetype(name.size()));
}

void writeFile(const QString& folder, const QString& name, const QByteArray& bytes, bool atomic) {
    const QString path = QDir(folder).filePath(name);
    const QString refusal = QStringLiteral("Mossbridge couldn't write %1 in the output folder.").arg(name);
    // `QSaveFile` writes to a temporary file and puts it under the final name only on `commit`, so
    // someone waiting for the file never reads half of it. Without a commit, nothing appears under
    // that name.
    if (atomic) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw CheckFailed(refusal);
        return;
    }
    QFile file(path);
    // The flush is part of the test because writes are buffered: a full disk may show only when
    // the bytes leave the buffer.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size() || !file.flush())
        throw CheckFailed(refusal);
}

// The main window when it is shown (not a tool tip or a menu that happens to be visible).
QWidget* firstVisibleWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->isVisible() && qobject_cast<QMainWindow*>(widget)) return widget;
    }
    return nullptr;
}

// Lets pending layout and resize work finish before anything is measured.
void layOutNow() {
    // Layout requests go first, so that the resizes and repaints they cause are handled by the
    // next call. User input is held back there, so a click can't change the screen just before it
    // is measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Opens PDF bytes; null when they do not open or have no page.
std::unique_ptr<QPdfDocument> openPDF(const std::string& bytes) {
    QTemporaryFile file(QDir::temp().filePath(QStringLiteral("mossbridge-check-XXXXXX.pdf")));
    if (!file.open()) return nullptr;
    file.write(bytes.data(), qint64(bytes.size()));
    // The document reads the file by name, so the bytes must have left this object's buffer first.
    // The temporary file is removed when the function returns.
    file.flush();
    auto document = std::make_unique<QPdfDocument>();
    if (document->load(file.fileName()) != QPdfDocument::Error::None || document->pageCount() < 1) return nullptr;
    return document;
}

// Searches page by page and stops at the first hit; a text broken across two pages is not found.
bool containsText(QPdfDocument& document, const QString& needle) {
    for (int page = 0; page < document.pageCount(); ++page) {
        if (document.getAllText(page).text().contains(needle)) return true;
    }
    return false;
}

// One pass of the check over `runtime_`, which is held by reference and must outlive it. Nothing
// is returned: `go` either comes to its end or throws.
class Run {
public:
    Run(LedgerRuntime& runtime, QString folder) : runtime_(runtime), folder_(std::move(folder)) {}

    void go() {
        // The first picture is taken without choosing a section, so the application must already
        // stand on Transactions, with no error showing.
        if (runtime_.section() != AppSection::transactions || !runtime_.errorMessage().isEmpty())
            throw CheckFailed(ArtworkCheck::catalogSentence());
        const int brands = ArtworkCheck::run(AppResources::directory());

        // A `QPointer` turns null when the window is destroyed, which can happen while `wait` runs
        // the event loop; a plain pointer would be left dangling.
        QPointer<QWidget> window = firstVisibleWindow();
        capture(window, QStringLiteral("transactions.png"), QStringLiteral("The demo Transactions window did not render."),
                QStringLiteral("The demo Transactions window could not be recorded."));

        // Kept so that the window can go back to its first size and place after the width tests,
        // before the other sections are pictured.
        const QRect frame = window->geometry();
        QJsonArray records;
        // Each width adds one record for the resize and one for each visited section, so three
        // with the two sections listed above.
        for (int width : PackagedAppCheck::kWidths) {
            window->resize(width, PackagedAppCheck::kContentHeight);
            wait(window);
            records.append(PackagedAppCheck::checkTransactionViewport(window, width, QStringLiteral("resize")));
            capture(window, QStringLiteral("transactions-%1.png").arg(width),
                    QStringLiteral("The Transactions window did not render after resizing."),
                    QStringLiteral("The resized Transactions window could not be captured."));
            for (AppSection section : kVisitedSections) {
                // Leaving and coming back shows the table again at this width, a different path to
                // the same layout than a resize. The wait in between lets the other section really
                // appear.
                runtime_.setSection(section);
                wait(window);
                runtime_.setSection(AppSection::transactions);
                wait(window);
                records.append(PackagedAppCheck::checkTransactionViewport(
                    window, width, QStringLiteral("return-from-") + raw(section)));
            }
            capture(window, QStringLiteral("transactions-return-%1.png").arg(width),
                    QStringLiteral("Transactions did not render after returning from another section."),
                    QStringLiteral("The returned Transactions window could not be captured."));
        }
        window->setGeometry(frame);
        window->repaint();
        wait(window);

        for (AppSection section : kCapturedSections) {
            runtime_.setSection(section);
            wait(window);
            capture(firstVisibleWindow(), raw(section) + QStringLiteral(".png"),
                    QStringLiteral("A demo screen did not render."), QStringLiteral("A demo screen could not be captured."));
        }
        // `completed.json` names the section shown at the end, so the window is put back on
        // Transactions before the record is made.
        runtime_.setSection(AppSection::transactions);

        writeReports();

        const QJsonObject completed{
            {QStringLiteral("status"), QStringLiteral("passed")},
            {QStringLiteral("brands"), brands},
            {QStringLiteral("section"), raw(runtime_.section())},
            {QStringLiteral("pdfStyles"), int(kAllPDFReportStyles.size())},
            {QStringLiteral("transactionViewportChecks"), int(records.size())},
        };
        // Written before `completed.json`, so whoever waits for that one finds the viewport
        // records already in place.
        writeFile(folder_, QStringLiteral("transaction-viewports.json"), QJsonDocument(records).toJson(QJsonDocument::Compact),
                  true);
        writeFile(folder_, QStringLiteral("completed.json"), QJsonDocument(completed).toJson(QJsonDocument::Compact), true);
    }

private:
    // Lets the window lay out and repaint. The window closing or the application quitting meanwhile cancels
    // the run.
    void wait(const QPointer<QWidget>& window) {
        QElapsedTimer elapsed;
        elapsed.start();
        QEventLoop loop;
        // A coarse timer may fire a little early, and the elapsed time below would then look like
        // a cancelled run; hence the precise type.
        QTimer::singleShot(PackagedAppCheck::kWaitMs, Qt::PreciseTimer, &loop, &QEventLoop::quit);
        loop.exec();
        // Widgets let go of while the wait ran (a section's screen is replaced with deleteLater) are deleted only
        // back at the event loop level they were let go at, which is this one: do it now, or the old screens stay
        // in the window under the new one until the run ends.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // When the application quits, `exec` ends before the timer, which leaves the elapsed time
        // short. The window is tested after the deferred deletions, so one destroyed by them is
        // noticed too.
        if (elapsed.elapsed() < PackagedAppCheck::kWaitMs || !window || !window->isVisible())
            throw CheckFailed(QStringLiteral("The self-check was cancelled before it finished."));
    }

    // `noPicture` is the failure when there is no window or nothing was drawn, `noData` when the
    // picture can't be encoded as PNG. A file that can't be written fails with the sentence of
    // `writeFile`.
    void capture(QWidget* window, const QString& name, const QString& noPicture, const QString& noData) {
        if (!window) throw CheckFailed(noPicture);
        layOutNow();
        // `grab` has the widget paint itself into a picture, so other windows lying over it on the
        // screen don't show.
        const QPixmap picture = window->grab();
        if (picture.isNull()) throw CheckFailed(noPicture);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!picture.save(&buffer, "PNG") || bytes.isEmpty()) throw CheckFailed(noData);
        writeFile(folder_, name, bytes, false);
    }

    void writeReports() {
        BusyCounter building(runtime_.activePDFBuilds);
        const Ledger& ledger = runtime_.ledger();
        const std::string zone = runtime_.timeZoneID();
        // Zone and time are read once and used for both the report's day and the PDF's content, so
        // the two can't fall on different days around midnight.
        const Date now = runtime_.now();
        const LocalDate today = LocalDate::today(zone, now);
        // The last day of the month before: on 15 March, the first of the month less one day is
        // the last of February, and the report covers all of February. In January it goes back to
        // December of the year before.
        const LocalDate end = LocalDate::fromDayNumber(today.firstOfMonth().dayNumber() - 1);
        const ReportFilter filter(DateSpan(end.firstOfMonth(), end), {}, {}, "USD", std::nullopt, false, false,
                                  PeopleMode::assigned);
        const Report report = ReportEngine::build(ledger, filter, today);
        const PDFReportContent content =
            PDFReportContent::build(report, ledger, {}, false, {}, now, zone, PDFMerchantIcons::source());
        const std::optional<PDFPalette> forest = PDFPalette::forSkin("forest");
        const std::optional<PDFPalette> bordeaux = PDFPalette::forSkin("bordeaux");
        // Both palettes are dereferenced below, so a skin name that gives none has to stop the run
        // here.
        if (!forest || !bordeaux) throw CheckFailed(kBordeauxText);

        std::string everyday;
        for (PDFReportStyle style : kAllPDFReportStyles) {
            const std::string bytes = render(content, style, *forest);
            const std::unique_ptr<QPdfDocument> document = openPDF(bytes);
            // Opening alone would accept a report without content, so each style must also hold
            // the name of a demo merchant as text that can be read back.
            if (!document || !containsText(*document, QStringLiteral("Trader Joe's"))) throw CheckFailed(kReportText);
            writeFile(folder_, raw(style) + QStringLiteral(".pdf"), QByteArray::fromStdString(bytes), false);
            // Kept as the first Forest rendering, to be compared with a second one below.
            if (style == PDFReportStyle::everyday) everyday = bytes;
        }

        // The same content and skin must give the same bytes, or a difference below would prove nothing.
        const std::string inBordeaux = render(content, PDFReportStyle::everyday, *bordeaux);
        // Made between the two Bordeaux renderings, so a colour carried over from the previous
        // call would show as a difference between renderings that should be equal.
        const std::string inForest = render(content, PDFReportStyle::everyday, *forest);
        const std::string inBordeauxAgain = render(content, PDFReportStyle::everyday, *bordeaux);
        if (!PackagedAppCheck::skinReachesPDF(everyday, inForest, inBordeaux, inBordeauxAgain) || !openPDF(inBordeaux))
            throw CheckFailed(kBordeauxText);
        writeFile(folder_, QStringLiteral("everyday-bordeaux.pdf"), QByteArray::fromStdString(inBordeaux), false);
    }

    // Turns the PDF library's own error into the check's failure with its text kept; other
    // exceptions pass through to the handlers in `run`.
    static std::string render(const PDFReportContent& content, PDFReportStyle style, const PDFPalette& palette) {
        try {
            return ReportPDF::data(content, style, palette);
        } catch (const PDFExportError& error) {
            throw CheckFailed(QString::fromUtf8(error.what()));
        }
    }

    LedgerRuntime& runtime_;
    QString folder_;
};

}  // namespace

// Gives nothing unless the self-check was asked for and a folder named. A relative folder is made
// absolute at once, so a later change of the current directory can't move the output.
std::optional<QString> PackagedAppCheck::outputFolder(const QStringList& arguments) {
    const LaunchOptions options = LaunchOptions::parse(arguments);
    if (!options.selfCheck || options.checkOutput.isEmpty()) return std::nullopt;
    return QFileInfo(options.checkOutput).absoluteFilePath();
}

// Must name every file that `Run` and `run` write, built from the same widths, sections and
// styles. An output left out here would survive from an earlier run and pass for a new one.
QStringList PackagedAppCheck::resultFileNames() {
    QStringList names{QStringLiteral("transactions.png")};
    for (int width : kWidths) {
        names << QStringLiteral("transactions-%1.png").arg(width) << QStringLiteral("transactions-return-%1.png").arg(width);
    }
    for (AppSection section : kCapturedSections) names << raw(section) + QStringLiteral(".png");
    for (PDFReportStyle style : kAllPDFReportStyles) names << raw(style) + QStringLiteral(".pdf");
    names << QStringLiteral("everyday-bordeaux.pdf") << QStringLiteral("transaction-viewports.json")
          << QStringLiteral("completed.json") << QStringLiteral("failed.txt");
    return names;
}

void PackagedAppCheck::clearResults(const QString& folder) {
    const QDir dir(folder);
    for (const QString& name : resultFileNames()) {
        const QFileInfo info(dir.filePath(name));
        // A folder or anything else that is not a plain file under one of these names is not ours to remove.
        if (!info.isFile() && !info.isSymLink()) continue;
        if (!QFile::remove(info.filePath()))
            throw CheckFailed(QStringLiteral("Mossbridge couldn't remove the earlier %1 from the output folder.").arg(name));
    }
}

// Searches depth first for a table with five columns, the mark by which it is told from other
// tables. The first match wins.
QTableView* PackagedAppCheck::transactionTable(QWidget* root) {
    if (!root) return nullptr;
    if (auto* table = qobject_cast<QTableView*>(root); table && table->horizontalHeader()->count() == 5) return table;
    for (QObject* child : root->children()) {
        auto* widget = qobject_cast<QWidget*>(child);
        // Hidden branches are skipped so that a screen put out of sight doesn't answer for the one
        // shown. Children that are windows of their own, such as dialogs, are not part of the
        // page.
        if (!widget || widget->isHidden() || widget->isWindow()) continue;
        if (QTableView* found = transactionTable(widget)) return found;
    }
    return nullptr;
}

// Equal pairs show that rendering is repeatable, and only then does the last comparison show that
// the skin made the difference. A, A, B, B passes; A, A, A, A fails because the skin changed
// nothing; A, C, B, B fails because Forest didn't repeat.
bool PackagedAppCheck::skinReachesPDF(const std::string& standard, const std::string& standardAgain,
                                      const std::string& bordeaux, const std::string& bordeauxAgain) {
    return standard == standardAgain && bordeaux == bordeauxAgain && bordeaux != standard;
}

QString PackagedAppCheck::formatDouble(double value) {
    // The shortest form that reads back as the same number. A whole number then gets ".0": 940
    // becomes "940.0", while 812.5 and 1e+20 stay as they are, as do infinity and NaN.
    QString text = QString::number(value, 'g', QLocale::FloatingPointShortest);
    if (std::isfinite(value) && !text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

// Returns the measurements as a record when all columns fit in the visible width, and throws
// otherwise, so a record in the list always stands for a passed check.
QJsonObject PackagedAppCheck::checkTransactionViewport(QWidget* window, int width, const QString& path) {
    if (!window) throw CheckFailed(QStringLiteral("The Transactions page is missing."));
    layOutNow();
    QTableView* table = transactionTable(window);
    // A table without rows is refused as well, since an empty page would fit at any width and
    // prove nothing.
    if (!table || !table->model() || table->model()->rowCount() < 1)
        throw CheckFailed(QStringLiteral("The Transactions native table is missing after %1 at width %2.").arg(path).arg(width));
    const QHeaderView* header = table->horizontalHeader();
    // The visible part of the table and the columns' edges, all in the table's content coordinates.
    const double visibleMinX = header->offset();
    const double visibleMaxX = visibleMinX + table->viewport()->width();
    const double firstMinX = header->sectionPosition(0);
    const double amountMaxX = header->sectionPosition(4) + header->sectionSize(4);
    // Allows 2 pixels at each edge. With offset 0 and a viewport of 900, a last column ending at
    // 902 passes and one at 903 fails. Scrolled by 40, the first column at 0 lies left of 38 and
    // fails. A viewport without width is refused first.
    if (visibleMaxX - visibleMinX > 0 && firstMinX >= visibleMinX - 2 && amountMaxX <= visibleMaxX + 2) {
        return QJsonObject{{QStringLiteral("windowWidth"), width},
                           {QStringLiteral("path"), path},
                           {QStringLiteral("visibleMinX"), visibleMinX},
                           {QStringLiteral("visibleMaxX"), visibleMaxX},
                           {QStringLiteral("amountMaxX"), amountMaxX}};
    }
    throw CheckFailed(QStringLiteral("Transactions requires horizontal scrolling after %1 at width %2: visible %3...%4, "
                                     "Amount ends at %5.")
                          .arg(path)
                          .arg(width)
                          .arg(formatDouble(visibleMinX), formatDouble(visibleMaxX), formatDouble(amountMaxX)));
}

std::optional<bool> PackagedAppCheck::run(LedgerRuntime& runtime) { return run(runtime, QCoreApplication::arguments()); }

// Three answers: none when no check was asked for or the ledger isn't the demo, true when it
// passed, false when it failed. A caller must tell none from false.
std::optional<bool> PackagedAppCheck::run(LedgerRuntime& runtime, const QStringList& arguments) {
    const std::optional<QString> folder = outputFolder(arguments);
    // Decided before the folder is made or cleared, so with a ledger that isn't the demo nothing
    // on disk is touched.
    if (!folder || !runtime.isDemo()) return std::nullopt;
    // `mkpath` also succeeds when the folder already exists. On failure there is nowhere to put
    // `failed.txt`, so the reason goes to the error stream alone.
    if (!QDir().mkpath(*folder)) {
        std::fprintf(stderr, "Self-check: can't create the folder %s\n", folder->toLocal8Bit().constData());
        return false;
    }
    QString failure;
    try {
        // Inside the `try`, so an earlier result that can't be removed is reported like any other
        // failure, and no screen is checked.
        clearResults(*folder);
        Run(runtime, *folder).go();
    } catch (const CheckFailed& error) {
        failure = error.text();
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    } catch (...) {
        failure = QStringLiteral("The self-check stopped on an unexpected error.");
    }
    if (failure.isEmpty()) {
        std::fprintf(stdout, "Self-check passed: %s\n", folder->toLocal8Bit().constData());
    } else {
        QFile file(QDir(*folder).filePath(QStringLiteral("failed.txt")));
        // If this file can't be opened either, the reason still reaches the output line below and
        // the result is still false.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) file.write(failure.toUtf8());
        std::fprintf(stdout, "Self-check failed: %s\n", failure.toLocal8Bit().constData());
    }
    // Output sent to a file or pipe is buffered; the flush puts the line out now, however the
    // program ends afterwards.
    std::fflush(stdout);
    return failure.isEmpty();
}

}  // namespace mossbridge
