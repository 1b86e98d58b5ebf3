/*
 * Shared helpers of the DICOM tests: they resolve fixture paths, put a settings file into a
 * temporary folder and open a reader on it, hash a file's content, and free a tree of directory
 * records.
 */
#include "DicomTestSupport.h"

#include "ZeDicomDirNode.h"
#include "ZeSetup.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace DicomTest {

QString fixture(const QString& relative)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/dicomdir/") + relative;
}

ZeSetup* makeSetup(const QTemporaryDir& dir, const QByteArray& iniText)
{
    QDir root(dir.path());
    root.mkpath(QStringLiteral("bin"));
    root.mkpath(QStringLiteral("config"));
    QFile file(root.filePath(QStringLiteral("config/setup.ini")));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(iniText);
    // Closing flushes the text to disk before the reader is constructed; the caller owns the
    // returned object.
    file.close();
    return new ZeSetup(root.filePath(QStringLiteral("bin")));
}

QByteArray fileDigest(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1).toHex();
}

// The lists hold owning raw pointers, so each level is freed before the list that leads to it; the
// caller's tree ends up empty.
void deleteTree(Tree& tree)
{
    for (auto* patient : tree) {
        for (auto* series : *patient) {
            qDeleteAll(*series);
            delete series;
        }
        delete patient;
    }
    tree.clear();
}

} // namespace DicomTest
