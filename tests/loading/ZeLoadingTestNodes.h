#pragma once

// Nodes over the generated fixture files, as the DICOMDIR reader would make them.

#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeMemoryBudget.h"
#include "ZeSeriesListCopies.h"

#include <QSet>
#include <QString>

// A fixture of the loading set, or a file given by its absolute path.
inline QString fixture(const QString& name)
{
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return QStringLiteral(ZE_FIXTURES_DIR "/loading/") + name;
}

// A node for a fixture file: UID, SOP class, modality read from the file.
inline ZeDicomDirNode* fixtureNode(const QString& name, int seriesIndex, const QString& type = QStringLiteral("IMAGE"))
{
    auto* node = new ZeDicomDirNode;
    node->setFilePath(fixture(name));
    node->setDirectoryRecordType(type);
    node->setSeriesIndex(qint16(seriesIndex));
    node->setStudyIndex(0);
    ZeDicom dicom(fixture(name));
    try {
        dicom.load();
        node->setReferencedSopInstanceUid(dicom.stringValue("SOPInstanceUID"));
        node->setReferencedSopClassUid(dicom.stringValue("SOPClassUID"));
        node->setModality(dicom.stringValue("Modality"));
        node->setPatientName(dicom.stringValue("PatientName"));
        node->setPatientId(dicom.stringValue("PatientID"));
    } catch (const QString&) {
        node->setReferencedSopInstanceUid(QStringLiteral("9.9.9.") + QString::number(qHash(name)));
    }
    return node;
}

// The worker's way of opening a node's file, without its timers and signals.
inline bool openFixtureNode(ZeDicomDirNode* node)
{
    if (!node->dicom()) {
        const QString path = node->localCopyPath().isEmpty() ? node->filePath() : node->localCopyPath();
        auto* dicom = new ZeDicom(path);
        try {
            dicom->load();
        } catch (const QString&) {
            delete dicom;
            return false;
        }
        dicom->setSourcePath(node->filePath());
        qint64 pixels = 0;
        node->setDicom(dicom);
        node->setMemoryCost(ZeMemoryBudget::memoryCostOf(dicom, &pixels));
        node->setPixelDataSize(pixels);
    }
    return true;
}

// Deletes the lists, their nodes and every DICOM object they hold.
inline void deleteListsAndObjects(QList<QList<ZeDicomDirNode*>*>& lists)
{
    QSet<ZeDicom*> objects;
    for (auto* series : lists) {
        for (ZeDicomDirNode* node : *series) {
            if (node->dicom())
                objects.insert(node->dicom());
        }
    }
    qDeleteAll(objects);
    deleteSeriesLists(lists);
}
