#pragma once

#include <QStringList>

// Roots of the mounted optical media (file systems of type iso9660 or udf),
// each ending in "/", in the order in which the system lists its mounts.
QStringList zeOpticalDriveRoots();

// True for the file-system types that optical media carry.
bool zeIsOpticalFileSystem(const QByteArray& type);
