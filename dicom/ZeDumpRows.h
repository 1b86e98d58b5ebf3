#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QtGlobal>

class ZeDicomObject;

// One line of the DICOM dump: the texts of one element, sequence or item.
struct ZeDumpRow
{
    QString group;       // four lower-case hexadecimal digits
    QString element;     // four lower-case hexadecimal digits
    QString tagText;     // "(gggg,eeee)" as DCMTK writes it
    QString description; // the dictionary's name, "Unknown Tag & Data" when unknown
    QString vr;          // DCMTK's name of the VR
    QString value;       // empty when not read
    QString vm;
    QString length;
};

using ZeDumpTag = QPair<quint16, quint16>;

// Every object of the file meta information, then of the dataset, depth
// first in file order. Holds the object's lock while it walks. Values still
// on disk (longer than the load limit) are not loaded and stay empty; so
// does the pixel data.
QList<ZeDumpRow> zeDumpRows(ZeDicomObject* object);

// The rows, in order, whose tag is one of `tags`.
QList<ZeDumpRow> zeDumpRowsWithTags(const QList<ZeDumpRow>& rows, const QList<ZeDumpTag>& tags);

// The tags picked out by the Patient, Study, Physician and Image tabs.
QList<ZeDumpTag> zeDumpPatientTags();
QList<ZeDumpTag> zeDumpStudyTags();
QList<ZeDumpTag> zeDumpPhysicianTags();
QList<ZeDumpTag> zeDumpImageTags();
