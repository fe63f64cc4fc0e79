/*
 * Draws widgets into a paint device that paints nothing and records each text with its font,
 * colour and place, then says which of the theme's fonts each text uses. shownTexts() gives each
 * widget it draws a TextDevice of its own, whose TextKeeper engine collects what the records are
 * made from. Fonts are compared as key() strings; roles() maps those strings to role names for
 * roleOf(), on which describe() and offRoleTexts() rest. The filters and checks at the end read
 * only the finished records, so they still work when the widgets have gone.
 */
#include "TextRoles.h"

#include <climits>
#include <utility>

#include <QApplication>
#include <QFontInfo>
#include <QHash>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPalette>
#include <QTransform>

#include "Appearance/SymbolNames.h"
#include "Appearance/Theme.h"

namespace mossbridge::testing {

namespace {

// A paint engine that draws nothing and keeps every text it is asked to draw, with its font and pen.
class TextKeeper final : public QPaintEngine {
public:
    // With all features claimed, QPainter leaves transforms to the engine instead of emulating
    // them, which is why updateState() has to follow the transform.
    TextKeeper() : QPaintEngine(QPaintEngine::AllFeatures) {}

    struct Kept {
        QString text;
        QFont font;
        QColor color;
        QRectF drawn;
        bool clipCut = false;
    };
    // Grows in drawing order and isn't emptied by begin(), so a device used for two widgets would
    // mix their texts.
    QList<Kept> kept;

    // QPainter won't paint on an engine whose begin() returns false, and then no text would be
    // kept.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    // The painter reports only what changed, so the last pen and transform are held for every text
    // drawn until the next change.
    void updateState(const QPaintEngineState& changed) override {
        if (changed.state() & QPaintEngine::DirtyPen) pen_ = changed.pen();
        if (changed.state() & QPaintEngine::DirtyTransform) transform_ = changed.transform();
    }
    void drawTextItem(const QPointF& at, const QTextItem& item) override {
        // Where the text runs, in the painter's coordinates, and whether the painter's clip takes any of it away
        // across its run.
        const QRectF run(at.x(), at.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        // Only the left and right edges count, with half a pixel of slack for rounding: under a
        // clip ending at 80, a run ending at 80.4 is whole and one ending at 81 is cut. Both
        // rectangles are in the painter's coordinates, so they are compared before the transform
        // is applied.
        bool cut = false;
        if (QPainter* drawing = painter(); drawing != nullptr && drawing->hasClipping()) {
            const QRectF clip = drawing->clipBoundingRect();
            cut = run.left() < clip.left() - 0.5 || run.right() > clip.right() + 0.5;
        }
        // Mapping the run gives device pixels, which are the widget's own because shownTexts()
        // renders it at the device's origin.
        kept.append({item.text(), item.font(), pen_.color(), transform_.mapRect(run), cut});
    }
    // Everything that isn't text is dropped at the first call; the base class would turn some
    // shapes into others, rectangles into paths say, before they came to nothing.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    Type type() const override { return QPaintEngine::User; }

private:
    QPen pen_;
    QTransform transform_;
};

// A large, plain device at 96 dots per inch behind the keeper.
class TextDevice final : public QPaintDevice {
public:
    // QPaintDevice declares this const yet returns an engine that can be changed, hence the
    // mutable keeper.
    QPaintEngine* paintEngine() const override { return &keeper; }
    mutable TextKeeper keeper;

protected:
    int metric(PaintDeviceMetric metric) const override {
        constexpr int kSide = 20000;
        switch (metric) {
            case PdmWidth:
            case PdmHeight: return kSide;
            case PdmWidthMM:
            // The size in millimetres has to agree with the resolution below: 20000 px at 96 per
            // inch is 20000 × 25.4 / 96, which comes out here as 5291.
            case PdmHeightMM: return kSide * 254 / 960;
            case PdmNumColors: return INT_MAX;
            case PdmDepth: return 32;
            case PdmDpiX:
            case PdmDpiY:
            case PdmPhysicalDpiX:
            case PdmPhysicalDpiY: return 96;
            // A ratio of 1 keeps one painter unit to one pixel, so the kept rectangles need no
            // scaling back; the next case says the same 1 in Qt's scaled integer form.
            case PdmDevicePixelRatio: return 1;
            case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }
};

// Looks at the families asked for and at the one resolved, so a symbol is known whether its font
// names the symbol family or reaches it by substitution. A font that merely lists the family as a
// fallback counts too.
bool isSymbol(const QFont& font) {
    const QString symbols = QString::fromLatin1(SymbolNames::kFontFamily.data(), qsizetype(SymbolNames::kFontFamily.size()));
    return font.families().contains(symbols) || font.family() == symbols || QFontInfo(font).family() == symbols;
}

// Walks up to root, root included, and puts each name in front, so the path reads from the outside
// in: a QLabel named amount in a frame named card gives "QLabel in card/amount". Unnamed widgets
// and Qt's own qt_ names add nothing.
QString where(const QWidget* widget, const QWidget* root) {
    QStringList names;
    for (const QWidget* up = widget; up != nullptr; up = up->parentWidget()) {
        if (!up->objectName().isEmpty() && !up->objectName().startsWith(QLatin1String("qt_")))
            names.prepend(up->objectName());
        if (up == root) break;
    }
    return QString::fromLatin1(widget->metaObject()->className()) +
           (names.isEmpty() ? QString() : QStringLiteral(" in ") + names.join('/'));
}

// Empty for the normal weight, so that describe() leaves it unsaid; a weight outside the four is
// given by number, as in "weight 300".
QString weightName(int weight) {
    switch (weight) {
        case QFont::Normal: return {};
        case QFont::Medium: return QStringLiteral("medium");
        case QFont::DemiBold: return QStringLiteral("semibold");
        case QFont::Bold: return QStringLiteral("bold");
    }
    return QStringLiteral("weight %1").arg(weight);
}

// The face a font is drawn in, its size and weight: what makes two fonts look the same.
QString key(const QFont& font) {
    // QFontInfo gives the face found on this machine, so two fonts asking for different families
    // share a key when both resolve to the same one. pixelSize() is -1 for a font sized in points,
    // which therefore can't match one sized in pixels.
    return QStringLiteral("%1|%2|%3|%4")
        .arg(QFontInfo(font).family())
        .arg(font.pixelSize())
        .arg(font.weight())
        .arg(font.italic() ? 1 : 0);
}

// Every role font by its key, with the names it goes by.
const QHash<QString, QString>& roles() {
    // Built on the first call and kept for the whole run, so the theme's fonts must be ready by
    // then; a later change to them isn't picked up.
    static const QHash<QString, QString> all = [] {
        const std::pair<const char*, QFont> bases[] = {
            {"body", Theme::bodyFont()},
            {"callout", Theme::calloutFont()},
            {"caption", Theme::captionFont()},
            {"subheadline", Theme::subheadlineFont()},
            {"caption 2", Theme::caption2Font()},
            {"headline", Theme::headlineFont()},
            {"title 3", Theme::title3Font()},
            {"title 2", Theme::title2Font()},
            {"title", Theme::titleFont()},
            {"page title", Theme::pageTitleFont()},
            {"figure", Theme::figureFont()},
            {"goal figure", Theme::goalFigureFont()},
            {"sheet title", Theme::sheetTitleFont()},
            {"initial", Theme::initialFont()},
            {"sidebar title", Theme::sidebarTitleFont()},
            {"panel title", Theme::panelTitleFont()},
            {"section row", Theme::sectionRowFont(false)},
            {"activity figure", Theme::activityFigureFont()},
            {"miniature", Theme::miniatureFont()},
        };
        QHash<QString, QString> found;
        // Each role under its own name first, so a font two roles share is called by the plainer one ("body", not
        // "headline, regular").
        for (const auto& [name, base] : bases) {
            // A new key starts with an empty name, and roles that look the same are joined: if
            // body and section row share a key, the entry reads "body = section row".
            QString& names = found[key(base)];
            names += (names.isEmpty() ? QString() : QStringLiteral(" = ")) + QString::fromLatin1(name);
        }
        for (const auto& [name, base] : bases) {
            const std::pair<const char*, QFont> designs[] = {
                {"", base},
                {"serif", Theme::serif(base)},
                {"monospaced", Theme::monospaced(base)},
                {"monospaced digits", Theme::withMonospacedDigits(base)},
                {"serif, monospaced digits", Theme::withMonospacedDigits(Theme::serif(base))},
            };
            for (const auto& [design, font] : designs) {
                // The role's own weight leads because it need not be one of the four that follow;
                // when it is, the repeat has the same key and is skipped.
                for (const QFont::Weight weight : {QFont::Weight(base.weight()), QFont::Normal, QFont::Medium,
                                                   QFont::DemiBold, QFont::Bold}) {
                    QFont role = font;
                    role.setWeight(weight);
                    // The first to take a key keeps it, so plain roles win over variants, and
                    // earlier roles' variants over later ones'.
                    if (found.contains(key(role))) continue;
                    QStringList words{QString::fromLatin1(name)};
                    if (*design != '\0') words << QString::fromLatin1(design);
                    // weightName() has no word for the normal weight, so a heavier role drawn at
                    // it is called regular here, as in "title 2, serif, regular".
                    if (weight != base.weight()) words << (weight == QFont::Normal ? QStringLiteral("regular") : weightName(weight));
                    found.insert(key(role), words.join(QStringLiteral(", ")));
                }
            }
        }
        return found;
    }();
    return all;
}

}  // namespace

QList<ShownText> shownTexts(QWidget& root) {
    QList<QWidget*> widgets{&root};
    widgets += root.findChildren<QWidget*>();
    QList<ShownText> texts;
    for (QWidget* widget : widgets) {
        // Windows under root, such as dialogs, are left out and need a call of their own; root is
        // exempt because it may be a window itself.
        if (widget != &root && (widget->isWindow() || !widget->isVisibleTo(&root))) continue;
        if (!widget->isVisible() || widget->width() <= 0 || widget->height() <= 0) continue;
        TextDevice device;
        // The flags leave out DrawChildren, so a widget draws only its own texts and a child's
        // aren't counted again for its parent.
        widget->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
        for (const TextKeeper::Kept& kept : device.keeper.kept) {
            if (kept.text.trimmed().isEmpty() || isSymbol(kept.font)) continue;
            // A shrinking label draws its role smaller when its place is narrow, as its place allows: its role is its
            // own font.
            const QFont font = widget->inherits("mossbridge::ShrinkingLabel") ? widget->font() : kept.font;
            // The values follow the order of ShownText's fields, so a field added there must be
            // matched here; the three empty ones are names, classes and secondary, filled below.
            ShownText shown{kept.text, font, kept.color, widget, where(widget, &root), {}, {}, {}, kept.drawn,
                            kept.clipCut};
            // Unlike where(), this goes on past root to the topmost parent and keeps qt_ names, so
            // isIn() can match a widget above root. Base classes are listed too, so
            // isInA("QAbstractButton") holds for a QPushButton.
            for (const QWidget* up = widget; up != nullptr; up = up->parentWidget()) {
                if (!up->objectName().isEmpty()) shown.names << up->objectName();
                for (const QMetaObject* type = up->metaObject(); type != nullptr; type = type->superClass())
                    shown.classes << QString::fromLatin1(type->className());
            }
            shown.secondary = widget->palette().color(QPalette::PlaceholderText);
            texts.append(shown);
        }
    }
    return texts;
}

QList<ShownText> textsIn(const QList<ShownText>& texts, const QString& objectName) {
    QList<ShownText> found;
    for (const ShownText& text : texts)
        if (text.isIn(objectName)) found.append(text);
    return found;
}

// Case counts, and an empty part matches every text.
QList<ShownText> textsHolding(const QList<ShownText>& texts, const QString& part) {
    QList<ShownText> found;
    for (const ShownText& text : texts)
        if (text.text.contains(part)) found.append(text);
    return found;
}

// A key that isn't in the table gives an empty string, which the callers read as no role.
QString roleOf(const QFont& font) { return roles().value(key(font)); }

bool inRole(const QFont& shown, const QFont& role) { return key(shown) == key(role); }

QString describe(const QFont& font) {
    QStringList words{QFontInfo(font).family()};
    words.last() += font.pixelSize() > 0 ? QStringLiteral(" %1 px").arg(font.pixelSize())
                                         : QStringLiteral(" %1 pt").arg(font.pointSizeF());
    if (!weightName(font.weight()).isEmpty()) words << weightName(font.weight());
    if (font.italic()) words << QStringLiteral("italic");
    return words.join(QStringLiteral(", "));
}

QString describe(const ShownText& text) {
    const QString role = roleOf(text.font);
    // The four values go into one arg() call, so a "%1" inside the drawn text isn't taken for a
    // placeholder.
    return QStringLiteral("\"%1\" in %2 (%3) — %4")
        .arg(text.text.left(60), describe(text.font), role.isEmpty() ? QStringLiteral("no role") : role, text.where);
}

bool isSecondary(const ShownText& text) {
    const QColor secondary[] = {Theme::secondaryText(), QApplication::palette().color(QPalette::PlaceholderText),
                                text.secondary};
    // An invalid colour reads as black through rgb(), so without the isValid() check black text
    // could pass as secondary. rgb() leaves out alpha, so only red, green and blue are compared.
    for (const QColor& colour : secondary)
        if (colour.isValid() && colour.rgb() == text.color.rgb()) return true;
    return false;
}

QStringList offRoleTexts(const QList<ShownText>& texts) {
    QStringList lines;
    for (const ShownText& text : texts)
        if (roleOf(text.font).isEmpty()) lines << describe(text);
    // Texts with the same first 60 characters, font and place give equal lines, as repeated cells
    // of a table may, and are listed once.
    lines.removeDuplicates();
    return lines;
}

}  // namespace mossbridge::testing
