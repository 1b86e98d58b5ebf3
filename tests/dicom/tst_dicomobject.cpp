// The reference count and the DICOM file object: loading, its failures and
// the modality LUT setting.
#include "DicomTestSupport.h"

#include "ZeDicom.h"
#include "ZeReferenceCounting.h"
#include "ZeSetup.h"

#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <type_traits>
#include <unistd.h>

using DicomTest::fixture;

namespace {
// Gives the tests a concrete type over the base. It declares nothing, so the traits checked below
// show what it inherits: a base that can't be copied makes this class uncopyable too.
class Counted : public ZeReferenceCounting
{
};
} // namespace

class TestDicomObject : public QObject
{
    Q_OBJECT

private slots:
    void referenceCount()
    {
        static_assert(!std::is_copy_constructible_v<Counted>, "a counted object must not be copied");
        static_assert(!std::is_copy_assignable_v<Counted>, "a counted object must not be assigned");
        Counted counted;
        QCOMPARE(counted.refCount(), 0);
        counted.addRef();
        counted.addRef();
        QCOMPARE(counted.refCount(), 2);
        // release() answers whether references remain: true when going from 2 to 1, false when
        // reaching 0. The object lives on the stack, so reaching 0 must not delete it.
        QVERIFY(counted.release());
        QCOMPARE(counted.refCount(), 1);
        QVERIFY(!counted.release());
        QCOMPARE(counted.refCount(), 0);
    }

    // A failed load reports twice with the same text: in the error argument and as a thrown
    // QString. No dataset may be left behind.
    void loadMissingPath()
    {
        const QString path = QStringLiteral("/nonexistent/dir/IM1");
        ZeDicom dicom(path);
        QString error;
        QString thrown;
        try {
            dicom.load(&error);
            QFAIL("load of a missing file did not throw");
        } catch (const QString& text) {
            thrown = text;
        }
        QVERIFY2(thrown.endsWith(QStringLiteral(" FILE: ") + path), qPrintable(thrown));
        // " FILE: " is 7 characters long, so a longer text proves that a reason stands before it.
        QVERIFY(thrown.size() > path.size() + 7);
        QCOMPARE(error, thrown);
        QVERIFY(!dicom.dataset());
    }

    void loadWithoutModality()
    {
        ZeDicom dicom(fixture(QStringLiteral("files/nomodality.dcm")));
        QString error;
        QString thrown;
        try {
            dicom.load(&error);
            QFAIL("a file without Modality loaded");
        } catch (const QString& text) {
            thrown = text;
        }
        QVERIFY(!thrown.isEmpty());
        // The path suffix belongs to files that could not be read. This one fails because Modality
        // is missing, and its text carries no suffix.
        QVERIFY2(!thrown.contains(QStringLiteral(" FILE: ")), qPrintable(thrown));
        QCOMPARE(error, thrown);
    }

    void loadNonLatinPaths_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("e acute") << QStringLiteral("files/\u00e9.dcm");
        QTest::newRow("cyrillic") << QStringLiteral("files/\u0416.dcm");
        QTest::newRow("ascii") << QStringLiteral("files/attrs.dcm");
    }

    void loadNonLatinPaths()
    {
        QFETCH(QString, name);
        ZeDicom dicom(fixture(name));
        QString error;
        try {
            QVERIFY(dicom.load(&error));
        } catch (const QString& text) {
            QFAIL(qPrintable(text));
        }
        QVERIFY(error.isEmpty());
        QCOMPARE(dicom.modality(), QStringLiteral("CT"));
        QVERIFY(dicom.dataset());
        QVERIFY(dicom.metaInfo());
        QVERIFY(dicom.fileFormat());
    }

    // A name on disk that is not valid UTF-8 has no exact QString form: the
    // load fails with the ordinary text instead of crashing.
    void loadUndecodableName()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The bytes FF and FE never occur in UTF-8, so no decoding can give this name back
        // exactly.
        const QByteArray raw = QFile::encodeName(dir.path()) + "/bad\xff\xfe.dcm";
        QFile source(fixture(QStringLiteral("files/attrs.dcm")));
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray bytes = source.readAll();
        // Created through the POSIX call because QFile takes its name as a QString, which can't
        // carry these bytes. The content is a loadable file, so only the name can make the load
        // fail.
        const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
        QVERIFY(fd >= 0);
        // Only remembered here and checked after close and unlink, since a failing QVERIFY returns
        // at once and would skip both.
        const bool written = ::write(fd, bytes.constData(), size_t(bytes.size())) == ssize_t(bytes.size());
        ::close(fd);

        // The decoded path no longer names the file on disk, so the load ends like that of a
        // missing file, suffix included.
        const QString path = QFile::decodeName(raw);
        ZeDicom dicom(path);
        QString error;
        QString thrown;
        try {
            dicom.load(&error);
        } catch (const QString& text) {
            thrown = text;
        }
        ::unlink(raw.constData());
        QVERIFY(written);
        QVERIFY2(thrown.endsWith(QStringLiteral(" FILE: ") + path), qPrintable(thrown));
        QCOMPARE(error, thrown);
    }

    // The modality LUT is used unless the setting is 0: a missing key counts as on, and so does 2.
    void modalityLutSetting_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("expected");
        QTest::newRow("absent") << QByteArray("[LUT]\nother=3\n") << true;
        QTest::newRow("0") << QByteArray("[LUT]\nmodalityLUT=0\n") << false;
        QTest::newRow("2") << QByteArray("[LUT]\nmodalityLUT=2\n") << true;
    }

    void modalityLutSetting()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, expected);
        QTemporaryDir dir;
        QScopedPointer<ZeSetup> setup(DicomTest::makeSetup(dir, ini));
        // Declared after setup and therefore destroyed before it, even when the compare below
        // returns early.
        ZeDicom dicom;
        dicom.setSetup(setup.data());
        QCOMPARE(dicom.useModalityLut(), expected);
        dicom.setSetup(nullptr);
    }
};

QTEST_GUILESS_MAIN(TestDicomObject)
#include "tst_dicomobject.moc"
