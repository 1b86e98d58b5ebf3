#include "ZeDicomDirWriter.h"

#include "ZeCodecs.h"
#include "ZeDicomTexts.h"
#include "ZePath.h"

#include <QDir>
#include <QFileInfo>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcddirif.h"
#include "dcmtk/dcmjpeg/ddpiimpl.h"

namespace {

bool fail(const OFCondition& condition, QString* error)
{
    if (error)
        *error = dicomText(condition.text());
    return false;
}

} // namespace

bool createDicomDirForFolder(const QString& folder, const QString& dicomDirName, QString* error)
{
    QDir dir(folder);
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    if (files.isEmpty())
        return fail(EC_IllegalCall, error);

    const QString folderPath = QDir::toNativeSeparators(dir.absolutePath());
    const QString target = QDir::toNativeSeparators(dir.absolutePath() + QLatin1Char('/') + dicomDirName);

    // Counted, so that a cache worker's registration outlives this call.
    ZeCodecScope codecs;

    DicomDirImageImplementation imageSupport;
    DicomDirInterface dicomDir;
    dicomDir.enableInventMode(true);
    dicomDir.disableTransferSyntaxCheck(false);
    dicomDir.disableEncodingCheck(false);
    dicomDir.disableResolutionCheck(false);
    dicomDir.addImageSupport(&imageSupport);

    const QByteArray targetPath = toDcmtkPath(target);
    OFCondition status = dicomDir.createNewDicomDir(DicomDirInterface::AP_GeneralPurpose,
                                                    OFFilename(targetPath.constData()), "DCMTK_MEDIA_DEMO");
    if (status.good())
        status = dicomDir.setFilesetDescriptor(nullptr, "ISO_IR 100");
    if (status.good()) {
        const QByteArray directory = toDcmtkPath(folderPath);
        int accepted = 0;
        for (const QString& file : files) {
            if (file == dicomDirName)
                continue;
            const QByteArray name = toDcmtkPath(file);
            if (dicomDir.addDicomFile(OFFilename(name.constData()), OFFilename(directory.constData())).good())
                ++accepted;
        }
        if (accepted == 0)
            status = EC_IllegalCall;
    }
    if (status.good())
        status = dicomDir.writeDicomDir(EET_ExplicitLength, EGL_withoutGL);
    if (status.bad())
        return fail(status, error);
    return true;
}
