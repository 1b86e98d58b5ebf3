// The DICOMDIR reader over a small medium: the input is the medium's DICOMDIR,
// beside two image files of its own.
#include "ZeFuzzSupport.h"

#include "ZeDicom.h"
#include "ZeDicomDirNode.h"

#include <QDir>
#include <QFile>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initialise();
    const QString medium = fuzz::scratch() + QStringLiteral("/medium");
    // writeInput() creates no folders, so the medium folder has to exist before the first DICOMDIR
    // is written into it.
    QDir().mkpath(medium + QStringLiteral("/CT"));
    QFile::copy(QStringLiteral(ZE_FIXTURES_DIR "/damaged/good1.dcm"), medium + QStringLiteral("/CT/IM1"));
    QFile::copy(QStringLiteral(ZE_FIXTURES_DIR "/damaged/good2.dcm"), medium + QStringLiteral("/CT/IM2"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString medium = fuzz::scratch() + QStringLiteral("/medium/");
    const QString path = fuzz::writeInput(QStringLiteral("medium/DICOMDIR"), data, size);
    fuzz::requireBoundedNesting(path, ZeDicomNesting::Use::Directory);
    ZeDicom dir(path);
    QList<QList<QList<ZeDicomDirNode*>*>*> tree;
    try {
        // If this throws, the tree stays empty and the clean-up loop below has nothing to do,
        // while reports() and presentationReferences() are still called on the reader.
        tree = dir.readDicomDir(medium);
    } catch (const QString&) {
    }
    dir.reports();
    dir.presentationReferences();
    // The tree belongs to the caller: patients hold series, series hold nodes. qDeleteAll() frees
    // the nodes but not the list that holds them, so each list is deleted after its contents.
    for (auto* patient : tree) {
        for (auto* series : *patient) {
            qDeleteAll(*series);
            delete series;
        }
        delete patient;
    }
    return 0;
}
