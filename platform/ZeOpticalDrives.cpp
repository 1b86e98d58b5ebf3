/*
 * Lists the mount points of ready volumes by file system type, not by device, so a mounted ISO
 * image counts as well as a disc.
 */
#include "ZeOpticalDrives.h"

#include <QStorageInfo>

bool zeIsOpticalFileSystem(const QByteArray& type)
{
    const QByteArray t = type.toLower();
    return t == "iso9660" || t == "udf";
}

QStringList zeOpticalDriveRoots()
{
    QStringList roots;
    const QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    for (const QStorageInfo& volume : volumes) {
        if (!volume.isValid() || !volume.isReady())
            continue;
        if (!zeIsOpticalFileSystem(volume.fileSystemType()))
            continue;
        QString root = volume.rootPath();
        if (!root.endsWith(QLatin1Char('/')))
            root += QLatin1Char('/');
        // Compared with the "/" already added, so a folder mounted twice is listed once.
        if (!roots.contains(root))
            roots.append(root);
    }
    return roots;
}
