#pragma once

#include "ZeReportEntry.h"

#include <QString>

#include <memory>

class DcmFileFormat;

// A report's DICOM file as the report pages read it: its attribute texts,
// the document it encapsulates, and the content tree of a structured report.
// The file is read once, with the checks of a document, when it is made.
class ZeReportFile
{
public:
    explicit ZeReportFile(const QString& path);
    ~ZeReportFile();
    ZeReportFile(const ZeReportFile&) = delete;
    ZeReportFile& operator=(const ZeReportFile&) = delete;

    bool isLoaded() const { return m_loaded; }

    // The top-level attribute named by its dictionary keyword, decoded by
    // the file's character set and trimmed; empty when absent or unread.
    QString text(const char* keyword) const;

    // Writes the encapsulated PDF to `path`: up to EncapsulatedDocumentLength
    // when that is given and fits, else the whole value less one NUL that
    // pads it to an even length. False, with no file left, when the file is
    // no encapsulated PDF, holds no document or the write fails.
    bool writeEncapsulatedPdf(const QString& path) const;

    // Fills the patient name, verification texts and content lines of
    // `entry` from the structured report of its source file. On a failure
    // `reason` (when given) says why; it stays empty for an encapsulated
    // document whose file was read but is no structured report.
    static bool readStructuredReport(ZeReportEntry& entry, QString* reason = nullptr);

private:
    std::unique_ptr<DcmFileFormat> m_file;
    bool m_loaded = false;
};
