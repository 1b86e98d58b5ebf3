#pragma once

// The shared collection of damaged DICOM files lives beside the checkout
// (../shared/cases/damaged). A test that replays it calls
// ZE_REQUIRE_DAMAGED_FILES(dir) in its initTestCase: without the folder the
// test fails there, once, with a line that names the missing folder, instead
// of a file error for every case.

#include <QDir>
#include <QString>
#include <QtTest>

namespace ZeDamagedFiles {

// Empty when `dir` holds the collection, else the line the test fails with.
inline QString missing(const QString& dir)
{
    const QDir folder(dir);
    if (folder.exists() && !folder.entryList(QDir::Files).isEmpty())
        return QString();
    return QStringLiteral("the shared damaged DICOM files are missing: no folder %1 "
                          "(place the shared folder beside the checkout as ../shared, "
                          "or configure with -DZE_DAMAGED_DIR=<folder>)")
        .arg(dir);
}

} // namespace ZeDamagedFiles

#define ZE_REQUIRE_DAMAGED_FILES(dir)                                       \
    do {                                                                    \
        const QString zeMissing = ZeDamagedFiles::missing(dir);             \
        if (!zeMissing.isEmpty())                                           \
            QFAIL(qPrintable(zeMissing));                                   \
    } while (false)
