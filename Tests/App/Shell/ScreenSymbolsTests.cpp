// Every symbol the window and the Import screen name is drawn: the one table of symbol names has a row for it, the
// symbol font holds the row's glyph, and the row's ligature name and code point draw the same glyph (the window
// draws the one, the Import screen and the PDF the other). The Import screen's symbol labels each show theirs.

#include <QFontMetrics>
#include <QLabel>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

#include "AppTestSupport.h"
#include "Appearance/SymbolNames.h"
#include "Appearance/Theme.h"
#include "Import/ImportView.h"
#include "Runtime/LedgerRuntime.h"
#include "Shell/ShellStyle.h"

using namespace mossbridge;
using mossbridge::testing::AppFixture;

namespace {

// The glyphs the font draws for `text` once shaped (a ligature name shapes to one glyph).
QList<quint32> shapedGlyphs(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<quint32> glyphs;
    for (const QGlyphRun& run : layout.glyphRuns()) glyphs += run.glyphIndexes();
    return glyphs;
}

}  // namespace

class ScreenSymbolsTests : public QObject {
    Q_OBJECT

private slots:
    void everyNamedSymbolIsDrawn_data();
    void everyNamedSymbolIsDrawn();
    void everyRowOfTheTableIsOneGlyphOfTheFont();
    void importScreenSymbolsShowTheirGlyphs();
};

void ScreenSymbolsTests::everyNamedSymbolIsDrawn_data() {
    QTest::addColumn<QString>("symbol");
    // The window: the sidebar's sections, its footer and the two message bars.
    for (const char* name : {"square.and.arrow.down", "checklist", "list.bullet.rectangle", "chart.pie", "banknote",
                             "sparkles", "slider.horizontal.3", "gearshape", "lock.shield",
                             "exclamationmark.triangle.fill", "checkmark.circle.fill"}) {
        QTest::newRow(qPrintable(QString("window: ") + name)) << QString(name);
    }
    // The Import screen: the drop zone, the result line, a file card (its model symbol is "sparkles"), a plan's
    // earlier import line, and the account kinds of its lists.
    for (const char* name : {"tray.and.arrow.down", "doc.text", "hand.raised", "xmark.circle.fill",
                             "clock.arrow.circlepath", "building.columns", "creditcard", "wallet.bifold"}) {
        QTest::newRow(qPrintable(QString("Import: ") + name)) << QString(name);
    }
}

void ScreenSymbolsTests::everyNamedSymbolIsDrawn() {
    QFETCH(QString, symbol);
    const std::string name = symbol.toStdString();
    const auto glyph = SymbolNames::glyph(name);
    QVERIFY2(glyph.has_value(), "no row in the symbol table");
    const QFont font = Theme::symbolFont(24);
    QVERIFY(QFontMetrics(font).inFontUcs4(glyph->codePoint));
    const QList<quint32> byCodePoint = shapedGlyphs(Theme::symbolText(name), font);
    const QList<quint32> byLigature = shapedGlyphs(ShellStyle::symbolGlyph(name), font);
    QCOMPARE(byCodePoint.size(), 1);
    QCOMPARE(byLigature, byCodePoint);
    QVERIFY(byCodePoint.front() != 0);
}

// A row whose code point the font lacks draws nothing (or a box) on screen; one whose ligature name is not the
// font's draws the name's letters in the PDF.
void ScreenSymbolsTests::everyRowOfTheTableIsOneGlyphOfTheFont() {
    const QFont font = Theme::symbolFont(24);
    QCOMPARE(QRawFont::fromFont(font).familyName(),
             QString::fromUtf8(SymbolNames::kFontFamily.data(), qsizetype(SymbolNames::kFontFamily.size())));
    QVERIFY(!SymbolNames::all().empty());
    for (const SymbolNames::Glyph& row : SymbolNames::all()) {
        const QString name = QString::fromUtf8(row.symbol.data(), qsizetype(row.symbol.size()));
        QVERIFY2(QFontMetrics(font).inFontUcs4(row.codePoint), qPrintable(name));
        const QList<quint32> byCodePoint = shapedGlyphs(QString::fromUcs4(&row.codePoint, 1), font);
        const QList<quint32> byLigature =
            shapedGlyphs(QString::fromUtf8(row.ligature.data(), qsizetype(row.ligature.size())), font);
        QVERIFY2(byCodePoint.size() == 1 && byCodePoint == byLigature, qPrintable(name));
    }
}

void ScreenSymbolsTests::importScreenSymbolsShowTheirGlyphs() {
    AppFixture fixture;
    auto runtime = fixture.runtimeWithDemoLedger();
    ImportView view(*runtime);
    view.resize(1000, 680);
    view.show();
    int symbols = 0;
    for (QLabel* label : view.findChildren<QLabel*>()) {
        const std::string name = label->accessibleName().toStdString();
        if (!SymbolNames::glyph(name)) continue;
        ++symbols;
        QCOMPARE(label->text(), Theme::symbolText(name));
        QCOMPARE(label->font().family(), Theme::symbolFont(12).family());
    }
    QVERIFY(symbols >= 2);
}

QTEST_MAIN(ScreenSymbolsTests)
#include "ScreenSymbolsTests.moc"
