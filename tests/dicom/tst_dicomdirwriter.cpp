// The DICOMDIR writer for loose files and its counted decoder registration.
#include "DicomTestSupport.h"

#include "ZeCodecs.h"
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomDirWriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dccodec.h"
#include "dcmtk/dcmdata/dcerror.h"

#include <algorithm>
#include <unistd.h>

using DicomTest::fixture;
using DicomTest::Tree;

namespace {

// Asks DCMTK's process-wide codec list whether baseline JPEG can be decoded to explicit little
// endian. The answer turns true only while a matching decoder is registered, so it checks the real
// registration independently of the ZeCodecs::users() count.
bool jpegDecoderRegistered()
{
    return DcmCodecList::canChangeCoding(EXS_JPEGProcess1, EXS_LittleEndianExplicit);
}

void copyInputs(const QTemporaryDir& dir, const QStringList& names)
{
    for (const QString& name : names)
        QFile::copy(fixture(QStringLiteral("writer/") + name), dir.filePath(name));
}

// Flattens patient, series and image levels into one sorted list, so a comparison does not depend
// on the order in which the tree holds them. The nodes stay in the tree, which the caller still
// has to delete.
QStringList filePaths(const Tree& tree)
{
    QStringList paths;
    for (const auto* patient : tree)
        for (const auto* series : *patient)
            for (const ZeDicomDirNode* node : *series)
                paths << node->filePath();
    paths.sort();
    return paths;
}

} // namespace

// Each test works in its own temporary folder, but the decoder count is shared by the whole
// process. Every scope opened here must therefore be closed again: codecCount() expects to start
// at 0, and heldDecodersStayRegistered() expects exactly 1 with its own scope open.
class TestDicomDirWriter : public QObject
{
    Q_OBJECT

    Tree readBack(const QTemporaryDir& dir)
    {
        ZeDicom dicom(dir.filePath(QStringLiteral("DICOMDIR")));
        // QTemporaryDir::path() has no trailing slash. The tree outlives the local reader, so the
        // caller frees it with DicomTest::deleteTree().
        return dicom.readDicomDir(dir.path() + QLatin1Char('/'));
    }

private slots:
    void twoImagesAndAText()
    {
        QTemporaryDir dir;
        copyInputs(dir, {"1", "2", "3"});
        QString error;
        QVERIFY2(createDicomDirForFolder(dir.path(), QStringLiteral("DICOMDIR"), &error), qPrintable(error));
        Tree tree = readBack(dir);
        // Three files went in and two come back: file 3 is left out without failing the run.
        QCOMPARE(filePaths(tree), (QStringList{dir.filePath("1"), dir.filePath("2")}));
        // One patient, one study, two series.
        QCOMPARE(tree.size(), 1);
        QCOMPARE(tree.first()->size(), 2);
        QList<int> seriesIndexes;
        for (const auto* series : *tree.first()) {
            seriesIndexes << series->first()->seriesIndex();
            QCOMPARE(series->first()->studyIndex(), 1);
        }
        // Series order in the tree is not part of the expectation, only that the indexes are 0 and
        // 1.
        std::sort(seriesIndexes.begin(), seriesIndexes.end());
        QCOMPARE(seriesIndexes, (QList<int>{0, 1}));
        DicomTest::deleteTree(tree);
        QCOMPARE(ZeCodecs::users(), 0);
        QVERIFY(!jpegDecoderRegistered());
    }

    void onlyTextFiles()
    {
        QTemporaryDir dir;
        copyInputs(dir, {"TEXT1", "TEXT2"});
        QString error;
        QVERIFY(!createDicomDirForFolder(dir.path(), QStringLiteral("DICOMDIR"), &error));
        // The failing condition, then each file left out.
        QStringList lines = error.split(QLatin1Char('\n'));
        // Taking the condition off first leaves one line per rejected file. Those are sorted
        // before the names are compared, so the order of reporting does not matter.
        QCOMPARE(lines.takeFirst(), QString::fromLatin1(OFCondition(EC_IllegalCall).text()));
        QCOMPARE(lines.size(), 2);
        lines.sort();
        QVERIFY2(lines.at(0).endsWith(QStringLiteral(" FILE: TEXT1")), qPrintable(error));
        QVERIFY2(lines.at(1).endsWith(QStringLiteral(" FILE: TEXT2")), qPrintable(error));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("DICOMDIR"))));
    }

    void emptyFolderLeavesDecodersAlone()
    {
        QTemporaryDir dir;
        QDir(dir.path()).mkdir(QStringLiteral("subfolder")); // folders do not count
        const bool before = jpegDecoderRegistered();
        const int users = ZeCodecs::users();
        QString error;
        QVERIFY(!createDicomDirForFolder(dir.path(), QStringLiteral("DICOMDIR"), &error));
        // With no file to leave out, the error is the condition text alone, with no further lines.
        QCOMPARE(error, QString::fromLatin1(OFCondition(EC_IllegalCall).text()));
        QCOMPARE(ZeCodecs::users(), users);
        QCOMPARE(jpegDecoderRegistered(), before);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("DICOMDIR"))));
    }

    void jpeg2000Accepted()
    {
        QTemporaryDir dir;
        copyInputs(dir, {"4"});
        QString error;
        QVERIFY2(createDicomDirForFolder(dir.path(), QStringLiteral("DICOMDIR"), &error), qPrintable(error));
        Tree tree = readBack(dir);
        QCOMPARE(filePaths(tree), QStringList{dir.filePath("4")});
        DicomTest::deleteTree(tree);
    }

    // A run while someone else (the cache worker) holds the decoders leaves them registered.
    void heldDecodersStayRegistered()
    {
        ZeCodecScope held;
        QCOMPARE(ZeCodecs::users(), 1);
        QVERIFY(jpegDecoderRegistered());
        QTemporaryDir dir;
        copyInputs(dir, {"1"});
        QVERIFY(createDicomDirForFolder(dir.path(), QStringLiteral("DICOMDIR")));
        QCOMPARE(ZeCodecs::users(), 1);
        QVERIFY(jpegDecoderRegistered());
    }

    void codecCount()
    {
        QCOMPARE(ZeCodecs::users(), 0);
        // If the count fell to -1 here, the two scopes below would bring it only to 1 instead of
        // 2.
        ZeCodecs::release(); // an unbalanced release does not go below zero
        QCOMPARE(ZeCodecs::users(), 0);
        {
            ZeCodecScope first;
            ZeCodecScope second;
            QCOMPARE(ZeCodecs::users(), 2);
            QVERIFY(jpegDecoderRegistered());
        }
        QCOMPARE(ZeCodecs::users(), 0);
        QVERIFY(!jpegDecoderRegistered());
    }

    void unwritableFolder()
    {
        if (::geteuid() == 0)
            QSKIP("running as root: permissions do not stop writing");
        QTemporaryDir dir;
        copyInputs(dir, {"1"});
        // Read and execute stay set, so the input can still be listed and opened; only creating
        // files in the folder is denied.
        QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        QString error;
        const bool written = createDicomDirForFolder(dir.path(), QStringLiteral("DICOMDIR"), &error);
        // Restored before the checks, because a failing QVERIFY returns at once and QTemporaryDir
        // needs write permission to remove the folder's contents.
        QFile::setPermissions(dir.path(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDicomDirWriter)
#include "tst_dicomdirwriter.moc"
