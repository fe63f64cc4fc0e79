// Every wrapped text is drawn whole: on every screen and sheet, in the smallest window, the size a new window opens
// at, sizes between and past them and a tall one, each text that wraps is at least as tall as its lines need at the width it is given, and
// nothing around it cuts it off, unless it lies in a scrolling view that brings it into sight. The height a label
// needs is measured here, in its own font, not asked of the label.

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QTextDocument>

#include "AppTestSupport.h"
#include "EveryScreen.h"
#include "ShownWindow.h"
#include "Appearance/ElidedLabel.h"
#include "Appearance/SkinStore.h"
#include "Appearance/WrappingLabel.h"
#include "Review/ModelHooks.h"
#include "Review/ReviewView.h"

using namespace mossbridge;
using namespace mossbridge::testing;

namespace {

// The smallest window, the size a new window opens at, sizes between and past them, and a tall one.
const QList<QSize> kSizes{{1000, 680}, {1120, 760}, {1240, 820}, {1680, 1050}, {1400, 1400}};

bool isMarkup(const QLabel& label) {
    return label.textFormat() == Qt::RichText ||
           (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
}

// Where the text of a label is drawn: its contents less its margin and indent.
QRect textArea(const QLabel& label) {
    const int m = label.margin();
    QRect area = label.contentsRect().adjusted(m, m, -m, -m);
    if (label.indent() > 0) {
        const Qt::Alignment align = label.alignment();
        if (align & Qt::AlignLeft) area.setLeft(area.left() + label.indent());
        if (align & Qt::AlignRight) area.setRight(area.right() - label.indent());
        if (align & Qt::AlignTop) area.setTop(area.top() + label.indent());
        if (align & Qt::AlignBottom) area.setBottom(area.bottom() - label.indent());
    }
    return area;
}

// The height the lines of a wrapping label take at `width`, in its font.
int linesHeight(const QLabel& label, int width) {
    if (isMarkup(label)) {
        QTextDocument document;
        document.setDefaultFont(label.font());
        document.setDocumentMargin(0);
        document.setHtml(label.text());
        document.setTextWidth(width);
        return qCeil(document.size().height());
    }
    return QFontMetrics(label.font())
        .boundingRect(QRect(0, 0, std::max(1, width), 1 << 20), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                      label.text())
        .height();
}

// A label that stops at a number of lines on purpose (and shows its whole text in a tooltip) needs no more.
int mostHeight(const QLabel& label) {
    int lines = 0;
    if (auto* wrapping = qobject_cast<const WrappingLabel*>(&label)) lines = wrapping->maximumLines();
    if (lines <= 0) return 1 << 20;
    const QFontMetrics metrics(label.font());
    return metrics.height() + (lines - 1) * metrics.lineSpacing();
}

// The part of `widget` its ancestors leave in sight, in its own pixels: up to its window, or to the view of the
// first scrolling view above it, whose scrolling brings the rest into sight. A strip that scrolls sideways only
// cuts what is above and below it like any other widget.
QRect leftInSight(const QWidget& widget) {
    QRect shown = widget.rect();
    QPoint at(0, 0);
    const QWidget* child = &widget;
    for (const QWidget* up = widget.parentWidget(); up != nullptr && !child->isWindow();
         child = up, up = up->parentWidget()) {
        if (auto* area = qobject_cast<const QAbstractScrollArea*>(up->parentWidget());
            area && area->viewport() == up && area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) {
            break;
        }
        at += child->pos();
        shown &= QRect(-at, up->size());
    }
    return shown;
}

QString nameOf(const QWidget& widget) {
    QStringList names;
    for (const QWidget* up = &widget; up != nullptr && names.size() < 4; up = up->parentWidget())
        if (!up->objectName().isEmpty()) names << up->objectName();
    return QString::fromLatin1(widget.metaObject()->className()) + " (" + names.join(" < ") + ")";
}

// The wrapped texts under `root` that are drawn shorter than their lines, or cut by what holds them, once the
// layouts asked for have run.
QStringList cutTexts(QWidget& root, const QString& where) {
    for (int turn = 0; turn < 4; ++turn) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
    QStringList cut;
    QList<QWidget*> widgets = root.findChildren<QWidget*>();
    widgets.prepend(&root);
    for (QWidget* widget : widgets) {
        if (!widget->isVisible() || widget->width() <= 0) continue;
        // The text's vertical span in the widget, and what the widget shows.
        int top = 0;
        int needed = 0;
        QString text;
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->wordWrap() && !label->text().isEmpty()) {
            const QRect area = textArea(*label);
            needed = std::min(linesHeight(*label, area.width()), mostHeight(*label));
            const Qt::Alignment align = label->alignment();
            top = (align & Qt::AlignTop)      ? area.top()
                  : (align & Qt::AlignBottom) ? area.bottom() + 1 - needed
                                              : area.top() + (area.height() - needed) / 2;
            text = label->text();
            if (area.height() < needed) {
                cut << QStringLiteral("%1: \"%2\" (%3) is %4 px tall where its lines need %5 at %6 px")
                           .arg(where, text.left(60), nameOf(*widget))
                           .arg(area.height())
                           .arg(needed)
                           .arg(area.width());
                continue;
            }
            top = std::max(top, area.top());
        } else if (auto* elided = qobject_cast<ElidedLabel*>(widget); elided && elided->hasHeightForWidth()) {
            needed = elided->heightForWidth(elided->width());
            text = elided->text();
        } else if (qobject_cast<QLabel*>(widget) == nullptr && widget->layout() == nullptr &&
                   widget->sizePolicy().hasHeightForWidth() && widget->hasHeightForWidth()) {
            // Text a widget wraps and draws itself.
            needed = widget->heightForWidth(widget->width());
            text = QString::fromLatin1(widget->metaObject()->className());
        } else {
            continue;
        }
        if (needed <= 0) continue;
        if (widget->height() < top + needed) {
            cut << QStringLiteral("%1: \"%2\" (%3) is %4 px tall where it needs %5 at %6 px")
                       .arg(where, text.left(60), nameOf(*widget))
                       .arg(widget->height())
                       .arg(top + needed)
                       .arg(widget->width());
            continue;
        }
        const QRect shown = leftInSight(*widget);
        if (shown.width() <= 0) continue;  // out of sight sideways, in a strip that scrolls
        if (shown.top() > top || shown.bottom() < top + needed - 1) {
            cut << QStringLiteral("%1: \"%2\" (%3) shows rows %4 to %5 of the %6 to %7 its lines take")
                       .arg(where, text.left(60), nameOf(*widget))
                       .arg(shown.top())
                       .arg(shown.bottom())
                       .arg(top)
                       .arg(top + needed - 1);
        }
    }
    return cut;
}

}  // namespace

class WholeTextTests : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { SkinStore::shared().update({Skin::forest, AppearanceMode::light, false}); }
    void cleanup() { ModelHooks::install({}); }
    void everyWrappedTextIsWhole_data();
    void everyWrappedTextIsWhole();
    void reviewModelBarIsWholeInEverySentence_data();
    void reviewModelBarIsWholeInEverySentence();
};

void WholeTextTests::everyWrappedTextIsWhole_data() {
    QTest::addColumn<QSize>("size");
    for (const QSize size : kSizes)
        QTest::addRow("%dx%d", size.width(), size.height()) << size;
}

void WholeTextTests::everyWrappedTextIsWhole() {
    QFETCH(QSize, size);
    AppFixture fixture;
    LoadedWindow w(fixture.runtimeWith(everyScreenLedger(fixture)), size);
    QStringList cut;
    QStringList seen;
    visitEveryScreen(fixture, w, [&](const QString& name, QWidget& shown) {
        seen << name;
        cut << cutTexts(shown, name);
    });
    if (QTest::currentTestFailed()) return;
    cut.removeDuplicates();
    for (const QString& line : cut) qWarning().noquote() << line;
    QVERIFY2(cut.isEmpty(), qPrintable(QString::number(cut.size()) + " texts are cut (above)"));
    QCOMPARE(w.window.size(), size);
    // The walk reached Review with its model bar and a member's sheet.
    QVERIFY2(seen.contains("review") && seen.contains("member sheet"), qPrintable(seen.join(", ")));
}

void WholeTextTests::reviewModelBarIsWholeInEverySentence_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("autoFile");
    for (const QSize size : kSizes) {
        for (const bool available : {false, true}) {
            for (const bool autoFile : {false, true}) {
                QTest::addRow("%dx%d %s %s", size.width(), size.height(), available ? "available" : "no server",
                              autoFile ? "files" : "suggests")
                    << size << available << autoFile;
            }
        }
    }
}

void WholeTextTests::reviewModelBarIsWholeInEverySentence() {
    // The bar's caption beside its button, in each sentence it can say, whichever of them is longest.
    QFETCH(QSize, size);
    QFETCH(bool, available);
    QFETCH(bool, autoFile);
    if (available) {
        ModelHooks::install({[](LedgerRuntime&) { return std::optional<QString>(); }, {}, {}, {}, {}});
    }
    AppFixture fixture;
    LoadedWindow w(fixture.runtimeWith(everyScreenLedger(fixture)), size);
    w.runtime->defaults().setValue(ModelHooks::kAutoFileKey, autoFile);
    w.runtime->setSection(AppSection::review);
    auto* review = w.screen<ReviewView>();
    QVERIFY(review);
    QVERIFY(QTest::qWaitFor([review] { return review->isUpToDate(); }, 10'000));
    emit ModelHooks::notifier().changed();
    QCoreApplication::processEvents();
    auto* caption = review->findChild<QLabel*>("modelCaption");
    QVERIFY(caption && caption->isVisible());
    if (!available) QCOMPARE(caption->text(), QString(kNoModelServer));
    if (available && autoFile) QVERIFY(caption->text().startsWith("On-Device AI can file these"));
    // The caption takes two lines or more at the smallest width: the case the bar's row must make room for.
    if (size.width() == 1000) QVERIFY(linesHeight(*caption, textArea(*caption).width()) > caption->fontMetrics().height());
    const QStringList cut = cutTexts(*review->findChild<QWidget*>("modelBar"), "review");
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join('\n')));
}

QTEST_MAIN(WholeTextTests)
#include "WholeTextTests.moc"
