/*
 * Prints a job to a PDF file and reads it back as a page count, pixels, text or word boxes. The
 * readers work on a finished file, so printing comes first. They all go through one process
 * runner, whose empty result on failure becomes -1, a null image, empty text or an empty box.
 */
#pragma once

// The PDF tools (pdfinfo, pdftoppm, pdftotext) that read what a job printed.

#include "PrintRecords.h"
#include "ZePrintPainter.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QTemporaryDir>

#include <functional>

// A PDF of A4 pages without margins at `dpi` device pixels an inch.
inline bool printToPdf(const ZePrintJobData& data, const QString& path, int dpi)
{
    QPdfWriter writer(path);
    writer.setResolution(dpi);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    return paintPrintJob(data, &writer);
}

// Blocks until the program ends. A failed start, a run over 60 seconds and a non-zero exit code
// all give an empty string, the same as a tool that printed nothing.
inline QString runTool(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

inline int pdfPages(const QString& path)
{
    const QString info = runTool(QStringLiteral("pdfinfo"), {path});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// Page `page` (from 1) as a picture of `dpi` pixels an inch.
inline QImage pdfPage(const QString& path, int page, int dpi)
{
    QTemporaryDir dir;
    const QString prefix = dir.filePath(QStringLiteral("page"));
    // With -singlefile the output is named prefix.png, without a page number, so the name read
    // below is known. The result is ignored because a failed run leaves no file and the image is
    // then null.
    runTool(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QString::number(dpi),
                                         QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                         QString::number(page), QStringLiteral("-singlefile"), path, prefix});
    return QImage(prefix + QStringLiteral(".png")).convertToFormat(QImage::Format_RGB32);
}

// Page 0 reads the whole document.
inline QString pdfText(const QString& path, int page = 0)
{
    QStringList arguments;
    if (page > 0)
        arguments << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    arguments << path << QStringLiteral("-");
    return runTool(QStringLiteral("pdftotext"), arguments);
}

// The box of `word` on `page` in pixels of `dpi` (empty when absent).
inline QRectF pdfWordBox(const QString& path, int page, const QString& word, int dpi)
{
    const QString html = runTool(QStringLiteral("pdftotext"),
                                 {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                  QStringLiteral("-l"), QString::number(page), path, QStringLiteral("-")});
    const QRegularExpression re(QStringLiteral(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"));
    auto it = re.globalMatch(html);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        // The whole word must match, so text containing a space is not found; the first match on
        // the page wins.
        if (m.captured(5) != word)
            continue;
        // The boxes are in points, 72 to the inch: at 100 dpi, 36 points become 50 pixels.
        const double k = dpi / 72.0;
        return QRectF(QPointF(m.captured(1).toDouble() * k, m.captured(2).toDouble() * k),
                      QPointF(m.captured(3).toDouble() * k, m.captured(4).toDouble() * k));
    }
    return QRectF();
}

