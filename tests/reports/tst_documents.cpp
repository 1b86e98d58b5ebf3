// The documents the build makes for the medium's resource folder: every PDF
// shows its pages in the PDF view, and its text holds the headings of its
// language; the guides state what the DICOM export does not do.
#include "ZeNativePDFWidget.h"
#include "ZePDFWidget.h"

#include <QApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

// Checks each PDF twice by independent means: the application's own view must open it and report a
// sensible first page, then the external pdftotext program must find the expected headings in it.
// One data function lists the files with their headings, and one test body runs once per row. The
// rows share nothing, and the first failed check ends its row while the others still run.
class TstDocuments : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs this with the test by the _data suffix; renaming one without the other leaves
    // the test without its rows.
    void pdfShowsItsHeadings_data();
    void pdfShowsItsHeadings();
};

void TstDocuments::pdfShowsItsHeadings_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("English guide") << "guide_en.pdf"
                                   << QStringList{"Zelvano User Guide",
                                                  "Opening a medium or loose files",
                                                  "Mouse tools and measurements",
                                                  "Printing and zones",
                                                  "PACS",
                                                  "Reports and their links",
                                                  "The DICOM dump",
                                                  "The configuration files",
                                                  "It is not a de-identification"};
    // The accented letters here rely on QString reading narrow literals as UTF-8, so the source
    // must stay in that encoding.
    QTest::newRow("Italian guide") << "guide_it.pdf"
                                   << QStringList{
                                          "Guida utente di Zelvano",      "Aprire un supporto o file sparsi",
                                          "Strumenti del mouse e misure", "Stampa e zone",
                                          "Referti e collegamenti",       "Il dump DICOM",
                                          "I file di configurazione",     "Non è una de-identificazione"};
    QTest::newRow("German guide")
        << "guide_de.pdf"
        << QStringList{"Zelvano Benutzerhandbuch",       "Einen Datenträger oder einzelne Dateien öffnen",
                       "Mauswerkzeuge und Messungen",    "Drucken und Zonen",
                       "Befunde und ihre Verknüpfungen", "Der DICOM-Dump",
                       "Die Konfigurationsdateien",      "Er ist keine De-Identifizierung"};
    QTest::newRow("help") << "help.pdf" << QStringList{"Keys", "Mouse gestures", "Ctrl+Shift+N", "Ctrl+I"};
}

void TstDocuments::pdfShowsItsHeadings()
{
    QFETCH(QString, file);
    QFETCH(QStringList, texts);
    const QString path = QStringLiteral(ZE_APP_DIR "/res/") + file;
    QVERIFY2(QFileInfo::exists(path), qPrintable(path));

    ZePDFWidget view;
    view.resize(600, 800);
    view.loadFile(path);
    // The cast is unchecked: it holds only while the renderer is a ZeNativeWidget.
    const ZeNativePDFWidget* pages = static_cast<ZeNativeWidget*>(view.renderer())->view();
    QVERIFY(pages->pageCount() > 0);
    // Pages count from 1, and the first must be upright: a landscape or square page fails.
    QVERIFY(pages->pageSize(1).width() > 0 && pages->pageSize(1).height() > pages->pageSize(1).width());

    QProcess pdftotext;
    pdftotext.start(QStringLiteral("pdftotext"),
                    {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // False also when pdftotext cannot be started, so the test needs it on the search path.
    QVERIFY(pdftotext.waitForFinished(60000));
    QCOMPARE(pdftotext.exitCode(), 0);
    // Ligatures become their letters, and a word broken at its hyphen is whole again.
    const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput())
                             .normalized(QString::NormalizationForm_KC)
                             .replace(QStringLiteral("-\n"), QStringLiteral("-"))
                             .simplified();
    // The text now has single spaces for line breaks, so a heading wrapped over two lines still
    // matches. Headings get the same normalization as the text, or composed and compatibility
    // characters could differ. Order and position are not checked.
    for (const QString& heading : texts)
        QVERIFY2(text.contains(heading.normalized(QString::NormalizationForm_KC)),
                 qPrintable(file + ": " + heading));
}

QTEST_MAIN(TstDocuments)
#include "tst_documents.moc"
