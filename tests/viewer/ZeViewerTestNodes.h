#pragma once

// Nodes over the generated viewer fixtures, as the DICOMDIR reader makes them.

#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"

#include <QDir>
#include <QFile>
#include <QString>

inline QString viewerFixture(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/viewer/") + name;
}

inline ZeDicomDirNode* viewerNode(const QString& name, int position, int seriesIndex = 0)
{
    auto* node = new ZeDicomDirNode;
    node->setFilePath(viewerFixture(name));
    node->setDirectoryRecordType(QStringLiteral("IMAGE"));
    node->setSeriesIndex(qint16(seriesIndex));
    node->setStudyIndex(0);
    node->setOriginalNumber(position);
    ZeDicom dicom(viewerFixture(name));
    dicom.load();
    node->setReferencedSopInstanceUid(dicom.stringValue("SOPInstanceUID"));
    node->setReferencedSopClassUid(dicom.stringValue("SOPClassUID"));
    node->setModality(dicom.stringValue("Modality"));
    node->setStudyInstanceUid(dicom.stringValue("StudyInstanceUID"));
    return node;
}

// An image object as the worker delivers it: built from the file at `path`,
// rendered and referenced by the loader.
inline ZeDicomImage* deliveredImageFile(const QString& path)
{
    auto* dicom = new ZeDicom(path);
    dicom->load();
    auto* image = new ZeDicomImage(dicom);
    image->setDirectoryRecordType(QStringLiteral("IMAGE"));
    image->setFrame(0);
    image->setDisplayImage(image->renderImage(true, false));
    image->takeWorkerReference(); // the loader's own, as its node holds the image
    return image;
}

// The same over a file of the viewer fixtures.
inline ZeDicomImage* deliveredImage(const QString& name)
{
    return deliveredImageFile(viewerFixture(name));
}

// Gives back the loader's references and deletes the images.
inline void dropDelivered(const QList<ZeDicomImage*>& images)
{
    for (ZeDicomImage* image : images) {
        image->release();
        delete image;
    }
}

// One series over the files <folder>/IM0001.. of the fixtures.
inline QList<ZeDicomDirNode*>* viewerSeries(const QString& folder, int count, int seriesIndex = 0)
{
    auto* series = new QList<ZeDicomDirNode*>;
    for (int k = 1; k <= count; ++k)
        series->append(viewerNode(QStringLiteral("%1/IM%2").arg(folder).arg(k, 4, 10, QLatin1Char('0')),
                                  k - 1, seriesIndex));
    return series;
}

// Nodes without files, for the tests that need no pixels.
inline ZeDicomDirNode* plainNode(const QString& uid, int position,
                                 const QString& modality = QStringLiteral("CT"))
{
    auto* node = new ZeDicomDirNode;
    node->setDirectoryRecordType(QStringLiteral("IMAGE"));
    node->setReferencedSopInstanceUid(uid);
    node->setOriginalNumber(position);
    node->setModality(modality);
    return node;
}

inline QList<ZeDicomDirNode*>* plainSeries(const QString& prefix, int count,
                                           const QString& modality = QStringLiteral("CT"))
{
    auto* series = new QList<ZeDicomDirNode*>;
    for (int k = 0; k < count; ++k)
        series->append(plainNode(prefix + QString::number(k), k, modality));
    return series;
}

// A program folder whose "../config/grid.ini" holds `text`; returns the bin folder.
inline QString presetFolder(const QString& root, const QString& gridIni)
{
    QDir(root).mkpath(QStringLiteral("bin"));
    QDir(root).mkpath(QStringLiteral("config"));
    if (!gridIni.isNull()) {
        QFile file(root + QStringLiteral("/config/grid.ini"));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(gridIni.toUtf8());
    }
    return root + QStringLiteral("/bin");
}
