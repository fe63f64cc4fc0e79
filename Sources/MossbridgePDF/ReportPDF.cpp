/*
 * Turns a report into PDF bytes and puts them on disk. Rendering composes all pages first, then
 * draws each page's frame and replays its recorded commands into a cairo surface that appends to a
 * string. Saving never writes into the chosen file: the bytes go to a locked temporary beside it,
 * are flushed, and take the final name by a rename, so a failed write leaves an earlier PDF as it
 * was. The lock also tells other writes which temporaries are still in use, and each save begins
 * by removing those that nobody holds. Failures reach the caller as exceptions carrying a sentence
 * for the user.
 */
#include "MossbridgePDF/ReportPDF.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <random>
#include <variant>

#include <cairo-pdf.h>
#include <cairo.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Ledger/Ledger.h"
#include "MossbridgePDF/PDFKeyFacts.h"
#include "MossbridgePDF/PDFLayout.h"
#include "MossbridgePDF/PDFText.h"
#include "Reports/Insights.h"
#include "Store/DurableFiles.h"
#include "Values/TextUtil.h"

namespace mossbridge {

PDFExportError::PDFExportError() : std::runtime_error("The PDF file couldn't be created at that location.") {}

PDFExportError::PDFExportError(const std::string& sentence) : std::runtime_error(sentence) {}

// The sentence is made from the code and path when the error is built; the code is kept beside it
// for callers that need the cause.
PDFWriteError::PDFWriteError(std::error_code code, const std::filesystem::path& path)
    : PDFExportError(ReportPDF::writeFailureSentence(code, path)), code_(code) {}

namespace {

// Cairo hands over the document in chunks, each valid only during the call, so the bytes are
// copied onto the string that `closure` points to.
cairo_status_t appendToString(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// "2025-03-05T14:04:05Z": the creation date cairo would otherwise take from the clock.
std::string isoUTC(Date date) {
    const auto seconds = static_cast<std::int64_t>(std::floor(date.unixSeconds()));
    std::int64_t days = seconds / 86400;
    std::int64_t rest = seconds % 86400;
    // Division rounds toward zero, so a time before 1970 leaves a negative rest. One second before
    // the epoch gives days 0 and rest -1, which becomes day -1 and 86399, or 23:59:59.
    if (rest < 0) {
        rest += 86400;
        days -= 1;
    }
    const LocalDate day = LocalDate::fromDayNumber(days);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02dT%02d:%02d:%02dZ", day.year, day.month, day.day,
                  static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60), static_cast<int>(rest % 60));
    return buffer;
}

void roundedRectangle(cairo_t* cr, const PDFRect& rect, double radius) {
    // Limits the radius to half the shorter side, as larger corners would run into each other.
    radius = std::max(0.0, std::min(radius, std::min(rect.width, rect.height) / 2));
    if (radius <= 0) {
        cairo_rectangle(cr, rect.x, rect.y, rect.width, rect.height);
        return;
    }
    const double pi = 3.14159265358979323846;
    cairo_new_sub_path(cr);
    cairo_arc(cr, rect.x + rect.width - radius, rect.y + radius, radius, -pi / 2, 0);
    cairo_arc(cr, rect.x + rect.width - radius, rect.y + rect.height - radius, radius, 0, pi / 2);
    cairo_arc(cr, rect.x + radius, rect.y + rect.height - radius, radius, pi / 2, pi);
    cairo_arc(cr, rect.x + radius, rect.y + radius, radius, pi, 3 * pi / 2);
    cairo_close_path(cr);
}

void fillRect(cairo_t* cr, const PDFRect& rect, const PDFColor& color, double radius) {
    cairo_set_source_rgb(cr, color.red, color.green, color.blue);
    // Text drawing leaves a current point behind; clearing the path keeps it out of this shape.
    cairo_new_path(cr);
    roundedRectangle(cr, rect, radius);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
}

// The application's mark: three nested open brackets, drawn in a 1024-unit square.
void drawBrandMark(cairo_t* cr, const PDFColor& color) {
    // One stroke: a line, a curve, an optional straight side, a second curve and a closing line.
    // Where `straight` is false the first curve must end where the second begins, and line2X and
    // line2Y are not read.
    struct Bracket {
        double moveX, moveY, lineX, lineY, control1X, control1Y, curve1X, curve1Y;
        bool straight;
        double line2X, line2Y, control2X, control2Y, curve2X, curve2Y, endX, endY;
    };
    static constexpr Bracket kBrackets[] = {
        {770, 226, 389, 226, 226, 226, 226, 389, true, 226, 635, 226, 798, 389, 798, 770, 798},
        {770, 337, 493, 337, 337, 337, 337, 493, true, 337, 531, 337, 687, 493, 687, 770, 687},
        {770, 448, 531, 448, 448, 448, 448, 512, false, 0, 0, 448, 576, 531, 576, 770, 576},
    };
    cairo_save(cr);
    cairo_translate(cr, 35, 22);
    // The 1024-unit square comes out 30.72 points wide, and the pen of 64 units 1.92 points.
    cairo_scale(cr, 0.03, 0.03);
    cairo_set_source_rgb(cr, color.red, color.green, color.blue);
    cairo_set_line_width(cr, 64);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    // A quadratic curve from the current point through a control point, as cairo's cubic.
    const auto quadTo = [cr](double cx, double cy, double x, double y) {
        double x0, y0;
        cairo_get_current_point(cr, &x0, &y0);
        // Each cubic control point lies two thirds of the way from its end to the quadratic one.
        // From (389, 226) through (226, 226) to (226, 389), they are about (280.3, 226) and (226,
        // 280.3).
        cairo_curve_to(cr, x0 + 2.0 / 3.0 * (cx - x0), y0 + 2.0 / 3.0 * (cy - y0), x + 2.0 / 3.0 * (cx - x),
                       y + 2.0 / 3.0 * (cy - y), x, y);
    };
    for (const Bracket& b : kBrackets) {
        cairo_new_path(cr);
        cairo_move_to(cr, b.moveX, b.moveY);
        cairo_line_to(cr, b.lineX, b.lineY);
        quadTo(b.control1X, b.control1Y, b.curve1X, b.curve1Y);
        if (b.straight) cairo_line_to(cr, b.line2X, b.line2Y);
        quadTo(b.control2X, b.control2Y, b.curve2X, b.curve2Y);
        cairo_line_to(cr, b.endX, b.endY);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// The running frame of one page: white ground, header, caption, footer rule and note, page number.
void drawFrame(cairo_t* cr, PangoTextEngine& text, const PDFLayout& layout, const PDFPage& page, std::size_t index,
               std::size_t count) {
    const Report& report = layout.content().report;
    // The ground has to be painted first, since it covers the whole page; the page's own commands
    // are replayed after this function returns.
    fillRect(cr, PDFRect{0, 0, ReportPDF::kPageWidth, ReportPDF::kPageHeight}, PDFColor{1, 1, 1}, 0);
    PDFColor header = layout.green;
    // This style puts the header on a green band, so its text and mark turn white to stay visible.
    if (layout.style() == PDFReportStyle::everyday) {
        fillRect(cr, PDFRect{0, 0, ReportPDF::kPageWidth, 62}, layout.green, 0);
        header = PDFColor{1, 1, 1};
    }
    text.draw(cr, TextCommand{"Mossbridge", PDFRect{67, 27, 150, 23}, PDFFont::system(15, true), header,
                              PDFAlignment::left, false});
    drawBrandMark(cr, header);
    text.draw(cr, TextCommand{std::string(PDFReportStyles::name(layout.style())) + " · " + page.title,
                              PDFRect{230, 30, 340, 18}, PDFFont::system(8), header, PDFAlignment::right, false});
    text.draw(cr, TextCommand{report.filter.span.label() + " · " + report.filter.currency + "\n" +
                                  ReportPDF::headerScopeLabel(report.scopeLabel),
                              PDFRect{42, 72, 528, 40}, PDFFont::system(8.5), layout.muted, PDFAlignment::left, false});
    fillRect(cr, PDFRect{42, 733, 528, 0.6}, layout.ruleColor, 0);
    text.draw(cr, TextCommand{"Posted only · Transfers excluded · Refunds netted", PDFRect{42, 745, 390, 16},
                              PDFFont::system(7.5), layout.muted, PDFAlignment::left, false});
    text.draw(cr, TextCommand{std::to_string(index + 1) + " / " + std::to_string(count), PDFRect{490, 744, 80, 17},
                              PDFFont::digits(8), layout.muted, PDFAlignment::right, false});
}

// Draws one recorded command. The last branch takes whatever the others do not name, so a new
// command type needs either its own branch here or a matching `draw` in the text engine.
void replay(cairo_t* cr, PangoTextEngine& text, const PDFCommand& command) {
    std::visit(
        [&](const auto& c) {
            using T = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<T, TextCommand>) {
                text.draw(cr, c);
            } else if constexpr (std::is_same_v<T, FillCommand>) {
                fillRect(cr, c.rect, c.color, c.radius);
            } else if constexpr (std::is_same_v<T, ArcCommand>) {
                // With a point left over from earlier drawing, cairo_arc would add a line from it
                // to the start of the arc.
                cairo_new_path(cr);
                cairo_set_source_rgb(cr, c.color.red, c.color.green, c.color.blue);
                cairo_set_line_width(cr, c.lineWidth);
                // Butt caps end the stroke exactly at its angles, so arcs that meet do not
                // overlap.
                cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
                cairo_arc(cr, c.centerX, c.centerY, c.radius, c.startAngle, c.endAngle);
                cairo_stroke(cr);
            } else {
                text.draw(cr, c);
            }
        },
        command);
}

// Releases the context before the surface on every way out, including a throw. Code that destroys
// `cr` earlier must set it to null, or it would be released twice.
struct SurfaceGuard {
    cairo_surface_t* surface;
    cairo_t* cr = nullptr;
    ~SurfaceGuard() {
        if (cr) cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

// Taken around making a temporary and taking its lock, and around removing one left behind: a write of this
// program is never seen between the two.
std::mutex& temporariesMutex() {
    // Made on first use, which the language keeps to one thread at a time, and shared by all
    // callers in the process.
    static std::mutex mutex;
    return mutex;
}

// Opens a new file beside the chosen one under a name not taken yet, and holds its lock until it is closed (a
// file whose lock nobody holds is one its write left behind); -1 with errno set when none can be made.
int createBeside(const std::filesystem::path& path, std::filesystem::path& temporary) {
    // The temporary shares the folder of the final file so that the later rename stays on one file
    // system. For report.pdf the name might be .report.pdf.0a1b2c3d.tmp, a form
    // isWriteTemporaryName must go on recognising.
    std::random_device random;
    const std::lock_guard<std::mutex> making(temporariesMutex());
    for (int attempt = 0; attempt < 16; ++attempt) {
        char suffix[16];
        std::snprintf(suffix, sizeof suffix, "%08x", static_cast<unsigned>(random()));
        temporary = path.parent_path() / ("." + path.filename().string() + "." + suffix + ".tmp");
        // O_EXCL makes the open fail if the name is taken, so another write's temporary is never
        // opened or emptied.
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            // A folder whose files take no locks (some network disks) still gets its PDF.
            while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
            }
            return fd;
        }
        // Only a taken name is worth another try; any other error would come back each time. After
        // 16 taken names errno is still EEXIST for the caller.
        if (errno != EEXIST) return fd;
    }
    return -1;
}

bool isLowerHex(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool endsWithPDF(std::string_view name) {
    // At least one character must stand before the ending, so ".pdf" alone does not count.
    if (name.size() <= 4) return false;
    const std::string_view suffix = name.substr(name.size() - 4);
    return suffix[0] == '.' && (suffix[1] == 'p' || suffix[1] == 'P') && (suffix[2] == 'd' || suffix[2] == 'D') &&
           (suffix[3] == 'f' || suffix[3] == 'F');
}

// The time a temporary's write may take between making its file and taking its lock, in another program; a file
// younger than that is left alone even when nobody holds it.
constexpr std::chrono::seconds kLockingGrace{2};

}  // namespace

namespace ReportPDF {

bool isWriteTemporaryName(std::string_view name) {
    // "." + the PDF's name + "." + eight lower-case hex digits + ".tmp"
    constexpr std::size_t kTail = 1 + 8 + 4;
    // The shortest match has 19 characters: the dot, a name of 5 such as a.pdf, and a tail of 13.
    // Checking the length first keeps the positions below inside the text.
    if (name.size() < 1 + 5 + kTail || name.front() != '.' || !name.ends_with(".tmp")) return false;
    const std::string_view digits = name.substr(name.size() - 12, 8);
    if (name[name.size() - kTail] != '.' || !isLowerHex(digits)) return false;
    return endsWithPDF(name.substr(1, name.size() - 1 - kTail));
}

// Goes through the folder and deletes the temporaries that no write holds, returning how many
// went. Nothing is thrown, so a save can call it first without being stopped by a folder it cannot
// read.
std::size_t removeAbandonedTemporaries(const std::filesystem::path& folder) noexcept {
    std::size_t removed = 0;
    try {
        std::error_code error;
        // A bare file name has an empty parent path, which stands for the current folder.
        std::filesystem::directory_iterator entries(folder.empty() ? std::filesystem::path(".") : folder, error);
        if (error) return 0;
        for (const std::filesystem::directory_entry& entry : entries) {
            const std::string name = entry.path().filename().string();
            if (!isWriteTemporaryName(name)) continue;
            // Held from the open to the unlink, so that a temporary this process has just created
            // is not met before its lock is taken.
            const std::lock_guard<std::mutex> removing(temporariesMutex());
            // A symbolic link is refused, and O_NONBLOCK keeps a pipe under such a name from
            // stalling the open.
            const int fd = ::open(entry.path().c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0) continue;
            // The file as opened and the file now under the name are compared by inode and device,
            // because a write may have renamed its temporary in between. The comparison comes
            // after the lock is won. Any check that fails, the lock included, leaves the file in
            // place.
            struct stat opened {};
            struct stat named {};
            // A plain file, still the one under the name, that no write holds, and not one just made.
            const bool abandoned =
                ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                ::lstat(entry.path().c_str(), &named) == 0 && named.st_ino == opened.st_ino &&
                named.st_dev == opened.st_dev &&
                std::chrono::system_clock::now() - std::chrono::system_clock::from_time_t(opened.st_mtime) >
                    kLockingGrace;
            // The name is removed while the lock is still held; closing the descriptor then
            // releases it.
            if (abandoned && ::unlink(entry.path().c_str()) == 0) ++removed;
            ::close(fd);
        }
    } catch (const std::exception&) {
        // A folder that cannot be read keeps what it holds; the next write tries again.
    }
    return removed;
}

}  // namespace ReportPDF

namespace {

// 0, or the errno of the first write that failed.
int writeAll(int fd, const std::string& bytes) {
    // A write may take only part of the bytes, so the next one continues from the count so far. An
    // interrupted call wrote nothing and is simply repeated.
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

std::string quoted(const std::string& name) { return "\u201C" + name + "\u201D"; }

}  // namespace

namespace ReportPDF {

std::string headerScopeLabel(std::string_view scopeLabel) {
    // Counted in characters, not bytes: 105 stay as they are, while 106 or more become the first
    // 102 and an ellipsis, 103 in all.
    if (TextUtil::characterCount(scopeLabel) < 106) return std::string(scopeLabel);
    return TextUtil::prefixCharacters(scopeLabel, 102) + "\u2026";
}

// Renders the whole document in memory. The layout measures with the same engine that later draws,
// and composing is finished before the first page is drawn because each footer states the number
// of pages.
std::string data(const PDFReportContent& content, PDFReportStyle style, const PDFPalette& palette) {
    PangoTextEngine text;
    PDFLayout layout(content, style, palette, text);
    layout.compose();

    // Declared before the guard and so destroyed after it: if an exception leaves early, releasing
    // the surface can still append to this string.
    std::string bytes;
    SurfaceGuard guard{cairo_pdf_surface_create_for_stream(appendToString, &bytes, kPageWidth, kPageHeight)};
    // A failed creation also returns a surface, with the error in its status.
    if (cairo_surface_status(guard.surface) != CAIRO_STATUS_SUCCESS) throw PDFExportError();
    const Report& report = content.report;
    const std::string title = "Mossbridge · " + report.filter.span.label();
    const std::string subject = report.scopeLabel + " · " + std::string(PDFReportStyles::name(style));
    cairo_pdf_surface_set_metadata(guard.surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    cairo_pdf_surface_set_metadata(guard.surface, CAIRO_PDF_METADATA_CREATOR, "Mossbridge");
    cairo_pdf_surface_set_metadata(guard.surface, CAIRO_PDF_METADATA_SUBJECT, subject.c_str());
    // Taken from the content and not the clock, so that the same content gives the same bytes.
    cairo_pdf_surface_set_metadata(guard.surface, CAIRO_PDF_METADATA_CREATE_DATE,
                                   isoUTC(content.generatedAt).c_str());

    guard.cr = cairo_create(guard.surface);
    const auto& pages = layout.pages();
    for (std::size_t i = 0; i < pages.size(); ++i) {
        // The save and restore around each page keep colours, line settings and transformations
        // from reaching the next one.
        cairo_save(guard.cr);
        drawFrame(guard.cr, text, layout, pages[i], i, pages.size());
        for (const PDFCommand& command : pages[i].commands) replay(guard.cr, text, command);
        cairo_restore(guard.cr);
        cairo_show_page(guard.cr);
    }
    // A cairo context keeps its first error and ignores later drawing, so one check after the loop
    // covers every page.
    if (cairo_status(guard.cr) != CAIRO_STATUS_SUCCESS) throw PDFExportError();
    cairo_destroy(guard.cr);
    // Tells the guard that the context is already gone.
    guard.cr = nullptr;
    // Finishing writes the end of the document into `bytes`, so it must come before the return.
    // Its own errors show only in the status read next.
    cairo_surface_finish(guard.surface);
    if (cairo_surface_status(guard.surface) != CAIRO_STATUS_SUCCESS) throw PDFExportError();
    return bytes;
}

std::string writeFailureSentence(std::error_code code, const std::filesystem::path& path) {
    const std::string name = quoted(path.filename().string());
    std::error_code ignored;
    // Made absolute so that a bare file name can still be reported with the name of the current
    // folder.
    std::filesystem::path parent = std::filesystem::absolute(path, ignored).parent_path();
    if (parent.empty()) parent = path.parent_path();
    // A root folder has no last name, so its whole path is shown.
    const std::string folder = quoted(parent.has_filename() ? parent.filename().string() : parent.string());
    // The cases below are errno values, which mean nothing in another category; those codes go
    // straight to the general message.
    if (code.category() == std::generic_category() || code.category() == std::system_category()) {
        switch (code.value()) {
            case EACCES:
            case EPERM:
                return "You don't have permission to save the file " + name + " in the folder " + folder + ".";
            case EROFS:
                return "The folder " + folder + " is on a read-only disk, so the file " + name +
                       " couldn't be saved there.";
            case ENOSPC:
                return "There isn't enough space on the disk to save the file " + name + ".";
            case EDQUOT:
                return "Your disk quota is used up, so the file " + name + " couldn't be saved.";
            case EFBIG:
                return "The file " + name + " is too large for the disk it is being saved on.";
            case ENOENT:
            case ENOTDIR:
                return "The folder " + folder + " doesn't exist.";
            case EISDIR:
                return "A folder named " + name + " is already in that location.";
            case ENAMETOOLONG:
                return "The name " + name + " is too long.";
            default:
                break;
        }
    }
    std::string reason = code.message();
    // System messages often lack a full stop, which a sentence shown to the user needs.
    if (!reason.empty() && reason.back() != '.') reason += '.';
    return reason;
}

// Saves in a fixed order: create, write, flush, rename, close, flush the folder. `failure` keeps
// the first error, and each later step up to the rename runs only while it is 0.
void writeBytes(const std::string& bytes, const std::filesystem::path& path) {
    // What an earlier write cut short left in the folder goes first.
    removeAbandonedTemporaries(path.parent_path());
    std::filesystem::path temporary;
    const int fd = createBeside(path, temporary);
    // errno is read at once, before another call can change it.
    if (fd < 0) throw PDFWriteError(std::error_code(errno, std::generic_category()), path);
    int failure = writeAll(fd, bytes);
    // Flushed before the rename; otherwise a power loss could leave the final name on a file whose
    // bytes never reached the disk.
    if (failure == 0 && ::fsync(fd) != 0) failure = errno;
    // Renamed while its lock is held, so that nobody takes the finished file for one left behind.
    if (failure == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) failure = errno;
    // Once renamed, the bytes are under their name and on the disk (the flush above): closing only lets the lock go.
    ::close(fd);
    // The final name was never touched on this path, so only the temporary has to go.
    if (failure != 0) {
        durable::removeIfPresent(temporary);
        throw PDFWriteError(std::error_code(failure, std::generic_category()), path);
    }
    try {
        durable::syncFolder(path.parent_path().empty() ? std::filesystem::path(".") : path.parent_path());
    } catch (const std::exception&) {
        // The file is complete under its name; only the folder's flush failed, which a later one repairs.
    }
}

void write(const PDFReportContent& content, PDFReportStyle style, const PDFPalette& palette,
           const std::filesystem::path& path) {
    // The bytes are complete before saving begins, so a rendering error leaves the folder
    // untouched.
    writeBytes(data(content, style, palette), path);
}

// Gathers the content for one report. A summary given by the caller is used as it is, together
// with its `summaryIsAI` flag; without one, the lines are the facts drawn from a comparison.
PDFReportContent contentFor(const Ledger& ledger, const ReportFilter& filter, LocalDate today, Date now,
                            std::optional<std::vector<std::string>> summary, bool summaryIsAI,
                            std::string_view systemZoneID, MerchantIconSource icons) {
    Report report;
    std::vector<std::string> lines;
    if (summary) {
        report = ReportEngine::build(ledger, filter, today);
        lines = std::move(*summary);
    } else {
        ReportComparison comparison = ReportComparison::build(ledger, filter, today);
        // The sentences are made before the report is moved out of the comparison they read.
        lines = PDFKeyFacts::sentences(comparison);
        report = std::move(comparison.current);
        // These lines come from the figures, so the flag is cleared whatever the caller passed.
        summaryIsAI = false;
    }
    const std::vector<RecurringCharge> recurring = Insights::recurring(ledger, filter, today);
    return PDFReportContent::build(report, ledger, std::move(lines), summaryIsAI, recurring, now,
                                   ledger.settings->timeZone(systemZoneID), std::move(icons));
}

}  // namespace ReportPDF

}  // namespace mossbridge
