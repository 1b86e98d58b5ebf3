/*
 * Hands folders to the desktop through QDesktopServices and picks the storescu program; the system
 * path is returned without checking that it exists.
 */
#include "ZePlatform.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

void ZePlatform::openFolder(const QString& path)
{
    QDesktopServices::openUrl(QUrl::fromLocalFile(path));
}

QString ZePlatform::storescuPath(const QString& applicationFolder)
{
    const QFileInfo local(applicationFolder + QStringLiteral("/storescu"));
    if (local.isFile() && local.isExecutable())
        return local.filePath();
    return QStringLiteral("/usr/bin/storescu");
}
