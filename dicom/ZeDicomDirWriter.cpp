/*
 * Builds a DICOMDIR for one folder, offering its files to DCMTK one at a time. A refused file does
 * not stop the run: its reason is collected, and the index is written as long as one file was
 * accepted. Each step runs only while the status is good, and every exit goes through one helper
 * that turns status and collected reasons into the result.
 */
#include "ZeDicomDirWriter.h"

#include "ZeCodecs.h"
#include "ZeDicomNesting.h"
#include "ZeDicomTexts.h"
#include "ZePath.h"

#include <QDir>
#include <QFileInfo>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcddirif.h"
#include "dcmtk/dcmdata/dcerror.h"
#include "dcmtk/dcmjpeg/ddpiimpl.h"

namespace {

// The error names the files left out, one line each, after the condition
// that failed the call (none when it succeeded).
bool finish(const OFCondition& condition, const QStringList& leftOut, QString* error)
{
    // With a good condition and nothing left out the joined text is empty, which replaces whatever
    // *error held.
    if (error) {
        QStringList lines;
        if (condition.bad())
            lines << dicomText(condition.text());
        lines << leftOut;
        *error = lines.join(QLatin1Char('\n'));
    }
    return condition.good();
}

// Adds one file. DCMTK parses it recursively (so a file nesting too deeply
// is refused first) and throws on some damaged values.
OFCondition addFile(DicomDirInterface& dicomDir, const QString& folder, const QString& file)
{
    const OFCondition checked = ZeDicomNesting::checkFile(folder + QLatin1Char('/') + file);
    if (checked.bad())
        return checked;
    const QByteArray name = toDcmtkPath(file);
    const QByteArray directory = toDcmtkPath(folder);
    try {
        return dicomDir.addDicomFile(OFFilename(name.constData()), OFFilename(directory.constData()));
    } catch (const std::exception&) {
        // Turned into a condition, so that one damaged file is left out like a refused one instead
        // of ending the whole run.
        return EC_CorruptedData;
    }
}

} // namespace

bool createDicomDirForFolder(const QString& folder, const QString& dicomDirName, QString* error)
{
    QDir dir(folder);
    const QStringList files = dir.entryList(QDir::Files | QDir::Hidden, QDir::NoSort);
    if (files.isEmpty())
        return finish(EC_IllegalCall, {}, error);

    const QString folderPath = QDir::toNativeSeparators(dir.absolutePath());
    const QString target = QDir::toNativeSeparators(dir.absolutePath() + QLatin1Char('/') + dicomDirName);

    // Counted, so that a cache worker's registration outlives this call.
    ZeCodecScope codecs;

    // Declared before dicomDir, which keeps a pointer to it, so that it is destroyed after it.
    DicomDirImageImplementation imageSupport;
    DicomDirInterface dicomDir;
    dicomDir.enableInventMode(true);
    // Passing false to these three calls leaves DCMTK's checks switched on.
    dicomDir.disableTransferSyntaxCheck(false);
    dicomDir.disableEncodingCheck(false);
    dicomDir.disableResolutionCheck(false);
    dicomDir.addImageSupport(&imageSupport);

    const QByteArray targetPath = toDcmtkPath(target);
    OFCondition status = dicomDir.createNewDicomDir(DicomDirInterface::AP_GeneralPurpose,
                                                    OFFilename(targetPath.constData()), "DCMTK_MEDIA_DEMO");
    if (status.good())
        status = dicomDir.setFilesetDescriptor(nullptr, "ISO_IR 100");
    QStringList leftOut;
    if (status.good()) {
        int accepted = 0;
        for (const QString& file : files) {
            // An index from an earlier run may be in the listing; it must not be added to itself.
            if (file == dicomDirName)
                continue;
            const OFCondition added = addFile(dicomDir, folderPath, file);
            if (added.good())
                ++accepted;
            else
                leftOut << dicomText(added.text()) + QStringLiteral(" FILE: ") + file;
        }
        // With three files of which two are refused, accepted is 1: the DICOMDIR is written and
        // *error gets two lines. With none accepted, the bad status skips the write.
        if (accepted == 0)
            status = EC_IllegalCall;
    }
    if (status.good())
        status = dicomDir.writeDicomDir(EET_ExplicitLength, EGL_withoutGL);
    return finish(status, leftOut, error);
}
