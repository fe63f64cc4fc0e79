// The save panel's names: the kind's suffix is added only when the name lacks it.

#include <QTest>

#include "Appearance/SaveDialog.h"

using namespace mossbridge;

class SaveDialogTests : public QObject {
    Q_OBJECT

private slots:
    void suffixIsAddedOnlyWhenMissing_data();
    void suffixIsAddedOnlyWhenMissing();
};

// Each row gives the path from the panel, the suffix of the kind and the path expected back.
void SaveDialogTests::suffixIsAddedOnlyWhenMissing_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("saved");
    QTest::newRow("bare-name") << "/home/a/export" << "csv" << "/home/a/export.csv";
    QTest::newRow("already-there") << "/home/a/export.csv" << "csv" << "/home/a/export.csv";
    // The suffix is matched without regard to case, and the name keeps its own spelling.
    QTest::newRow("other-case") << "/home/a/Export.CSV" << "csv" << "/home/a/Export.CSV";
    // The dot in the folder's name does not count as a suffix.
    QTest::newRow("dotted-folder") << "/home/a.b/export" << "pdf" << "/home/a.b/export.pdf";
    QTest::newRow("other-kind") << "/home/a/report.pdf" << "csv" << "/home/a/report.pdf.csv";
    // A name equal to the suffix but without a dot still gets one.
    QTest::newRow("suffix-inside-name") << "/home/a/csv" << "csv" << "/home/a/csv.csv";
    // An empty path stays empty, so a cancelled panel never turns into ".csv".
    QTest::newRow("cancelled") << "" << "csv" << "";
}

void SaveDialogTests::suffixIsAddedOnlyWhenMissing() {
    QFETCH(QString, path);
    QFETCH(QString, suffix);
    QFETCH(QString, saved);
    QCOMPARE(SaveDialog::withSuffix(path, suffix), saved);
}

QTEST_MAIN(SaveDialogTests)
#include "SaveDialogTests.moc"
