#pragma once

#include <QList>
#include <QSharedPointer>
#include <QString>
#include <QStringList>

// One line of a structured report's content tree, as the report code lays it out.
struct ZeReportContentLine
{
    int valueType = 0;
    int relationship = 0;
    QString label;    // "Container" for a container node
    QString value;    // for a container, the concept name's meaning
    QString position; // the node's position, such as "1.2.3"
    QString conceptCode;
    int level = 0; // depth of the node, 1 for the root container
    int flags = 0;
};

// One report of the opened medium. The DICOMDIR reader fills the identity
// members; the report code fills and reads the working ones.
struct ZeReportEntry
{
    QString sourcePath;    // the report's DICOM file (or the PDF of a report folder)
    QString pdfPath;       // the PDF form written into the temporary folder
    bool prepared = false; // the PDF to show exists; nothing left to convert
    QSharedPointer<QList<ZeReportContentLine>> contentLines; // shared by copies
    QStringList verificationDateTimes;
    QString patientName;
    QString patientId;
    // What the record says the report is: its content date and title, or its
    // series description; empty when it says neither.
    QString description;
    bool pdfFile = false;      // a PDF file found in a report folder
    bool encapsulated = false; // the record was an "ENCAP DOC"
    // Why the report cannot be shown (its file cannot be read), in the
    // user's words; empty when it can.
    QString problem;
    // The local file the view loads (the PDF form, or the copy of a report
    // folder's PDF in the temporary folder); empty until it has been read.
    QString shownFile;
};
