// A structured report turned into PDF pages: the input is the report's file,
// read for its content lines, then laid out by the compiled-in page layout.
#include "ZeFuzzSupport.h"

#include "ZePdfCreator.h"
#include "ZeReportEntry.h"

#include <QFile>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    ZeReportEntry entry;
    entry.sourcePath = fuzz::writeInput(QStringLiteral("report.dcm"), data, size);
    fuzz::requireBoundedNesting(entry.sourcePath, ZeDicomNesting::Use::Document);
    entry.pdfPath = fuzz::scratch() + QStringLiteral("/report.pdf");
    QFile::remove(entry.pdfPath); // a PDF already there is never written again
    ZePdfCreator::readStructuredReport(entry);
    ZePdfCreator creator(entry, QStringLiteral("pdf.ini"), QString());
    creator.create();
    return 0;
}
