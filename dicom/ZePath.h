#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// The 8-bit form of a path handed to DCMTK: the file system's own encoding
// (UTF-8 on Linux), so that names such as "é" or "Ж" open as they are.
inline QByteArray toDcmtkPath(const QString& path)
{
    return QFile::encodeName(path);
}
