#pragma once

#include "dicom/ZeReportEntry.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class QRectF;
class QSettings;
class ZeReportFile;
class ZePdfFaces;

typedef struct _HPDF_Doc_Rec* HPDF_Doc;
typedef struct _HPDF_Dict_Rec* HPDF_Page;

// Turns a report into the PDF file shown for it: an encapsulated PDF is
// written out as it is stored, a structured report is laid out on A4 pages by
// the layout file (an INI file, "pdf.ini") with libharu.
class ZePdfCreator : public QObject
{
    Q_OBJECT
public:
    // The layout file is looked up in `extraFolder` (when not empty), the
    // configuration folder and the compiled-in resources.
    ZePdfCreator(const ZeReportEntry& entry, const QString& layoutFile, const QString& extraFolder);
    ~ZePdfCreator() override;

    // Writes the record's pdfPath unless that file exists; always true.
    bool create();
    // The record with `prepared` set once its PDF exists.
    const ZeReportEntry& entry() const { return m_entry; }

    // Fills the patient name, verification texts and content lines of a
    // record that is not prepared from its structured report. On a failure
    // `reason` (when given) says why the file cannot be shown; it stays empty
    // for an encapsulated document, whose file is no structured report.
    static bool readStructuredReport(ZeReportEntry& entry, QString* reason = nullptr);

    static QString standardFontName(const QString& name);
    static QString htmlToText(const QString& text, int longestLine);
    // Each whole "@Name@" of the layout text becomes its value; the "@" left
    // in the layout text are removed, the values are kept as they are.
    QString fillKeywords(const QString& text) const;

    // A document stops growing at this many pages; the rest is cut.
    static constexpr int MaxPages = 1000;

private:
    void layoutPass(int pass);
    double drawTextBox(double left, double top, double width, double height, const QString& text, bool cont,
                       const QString& fontName, double fontSize, const QString& align, int indent);
    // The text in the encoding of the standard font named (WinAnsi).
    double drawEncodedBox(double left, double top, double width, double height, const QByteArray& text, bool cont,
                          const QString& fontName, double fontSize, const QString& align, int indent,
                          bool continuation);
    // A text the standard fonts cannot hold, in the TrueType faces chosen
    // per run, right-to-left runs in reading order; the same boxes, line
    // breaks and continuation pages as drawEncodedBox.
    double drawUnicodeBox(double left, double top, double width, double height, const QString& text, bool cont,
                          double fontSize, const QString& align, int indent, bool continuation);
    // The next page and the section's box on it (Left, Top, Width, Height); false when no page is added.
    bool continuationBox(QRectF* box);
    // One line of such a text with its first baseline at (x, baseline), aligned in `width` points.
    void drawUnicodeLine(double x, double baseline, double width, const QString& line, double fontSize,
                         const QString& align);
    void drawReportBody(double left, double top, double width, double height);
    void drawImage(double left, double top, double width, double height, const QString& imageFile);
    void drawRect(double left, double top, double width, double height, double lineWidth, double dash);
    void writeEmptyPdf();
    bool writeEncapsulated();
    bool nextPage();
    QString keywordValue(const QString& name) const;
    bool ensureFolder() const;

    QSettings* m_layout = nullptr;
    QStringList m_sections;
    ZeReportEntry m_entry;
    HPDF_Doc m_document = nullptr;
    HPDF_Page m_page = nullptr;
    int m_currentPage = 0;
    int m_pageCount = 0;
    std::unique_ptr<ZeReportFile> m_file; // the report's DICOM file, read once
    QString m_section; // the section being laid out
    std::unique_ptr<ZePdfFaces> m_faces; // the document's TrueType faces
};
