// Files that make DCMTK throw or recurse without bound, or that would block
// its read (a FIFO), through the readers that hand files to DCMTK: the file
// object's load, the DICOMDIR reader and the DICOMDIR writer for loose files
// (presentation states: tst_display_operations). Each ends in the error the
// reader gives for any unreadable file, within a bound.
#include "DicomTestSupport.h"

#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomDirWriter.h"
#include "ZeDicomNesting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>
#include "ZeDamagedFiles.h"
#include "ZeDeflatedBomb.h"

#include <sys/stat.h>
#include <zlib.h>

using DicomTest::Tree;

namespace {

const QString InvalidDicomDir = QStringLiteral("DICOMDIR is not valid");

QString damaged(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/damaged/") + name;
}

// The project's shared collection of damaged files, when this machine has it.
QString shared(const QString& name)
{
    return QStringLiteral(ZE_SHARED_DAMAGED_DIR "/") + name;
}

QByteArray le16(quint16 v)
{
    return QByteArray(1, char(v & 0xFF)) + char(v >> 8);
}

QByteArray le32(quint32 v)
{
    return le16(quint16(v)) + le16(quint16(v >> 16));
}

// A DICOMDIR of `count` PATIENT records. Chained: each is the lower level of
// the one before (nested `count` levels). Else one level, linked from the
// last record of the sequence to the first, the opposite of their order.
QByteArray linkedDicomDir(int count, bool chained)
{
    auto element = [](quint16 group, quint16 tag, const char* vr, const QByteArray& value) {
        return le16(group) + le16(tag) + vr + le16(quint16(value.size())) + value;
    };
    const QByteArray syntax = QByteArrayLiteral("1.2.840.10008.1.2.1");
    const QByteArray meta = QByteArray(128, '\0') + "DICM" + element(0x0002, 0x0010, "UI", syntax + '\0');
    auto record = [&](quint32 next, quint32 lower) {
        const QByteArray body = element(0x0004, 0x1400, "UL", le32(next)) + element(0x0004, 0x1410, "US", le16(0xFFFF)) +
                                element(0x0004, 0x1420, "UL", le32(lower)) +
                                element(0x0004, 0x1430, "CS", "PATIENT ");
        return le16(0xFFFE) + le16(0xE000) + le32(quint32(body.size())) + body;
    };
    // One record made, the others its copies with their offsets written in
    // (few allocations: the sanitizer build records each).
    const QByteArray pattern = record(0, 0);
    const int recordSize = pattern.size();
    const int nextAt = 8 + 8;                    // value of (0004,1400) in the record
    const int lowerAt = nextAt + 4 + 8 + 2 + 8; // value of (0004,1420)
    const int headSize = element(0x0004, 0x1130, "CS", "TEST").size() + 2 * 12 + 10 + 12;
    const quint32 start = quint32(meta.size() + headSize);
    auto offset = [&](int i) { return start + quint32(i * recordSize); };
    QByteArray records = pattern.repeated(count);
    auto put = [&](int at, quint32 value) {
        for (int b = 0; b < 4; ++b)
            records[at + b] = char((value >> (8 * b)) & 0xFF);
    };
    for (int i = 0; i < count; ++i) {
        if (chained)
            put(i * recordSize + lowerAt, i + 1 < count ? offset(i + 1) : 0);
        else
            put(i * recordSize + nextAt, i > 0 ? offset(i - 1) : 0);
    }
    const quint32 first = chained ? offset(0) : offset(count - 1);
    const QByteArray head = element(0x0004, 0x1130, "CS", "TEST") + element(0x0004, 0x1200, "UL", le32(first)) +
                            element(0x0004, 0x1202, "UL", le32(first)) + element(0x0004, 0x1212, "US", le16(0)) +
                            le16(0x0004) + le16(0x1220) + "SQ" + QByteArray(2, '\0') + le32(quint32(records.size()));
    return meta + head + records;
}

// 20,000 nested undefined-length sequences behind a meta header.
QByteArray deepFile()
{
    const QByteArray sequence = QByteArray::fromHex("400030a753510000ffffffff");
    const QByteArray item = QByteArray::fromHex("feff00e0ffffffff");
    const QByteArray itemEnd = QByteArray::fromHex("feff0de000000000");
    const QByteArray sequenceEnd = QByteArray::fromHex("feffdde000000000");
    const QByteArray syntax = QByteArrayLiteral("1.2.840.10008.1.2.1\0");
    QByteArray bytes = QByteArray(128, '\0') + "DICM" + QByteArray::fromHex("02001000") + "UI" +
                       char(syntax.size()) + '\0' + syntax + QByteArray::fromHex("08006000") + "CS" +
                       char(2) + '\0' + "CT";
    for (int i = 0; i < 20000; ++i)
        bytes += sequence + item;
    for (int i = 0; i < 20000; ++i)
        bytes += itemEnd + sequenceEnd;
    return bytes;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

bool gunzip(const QString& from, const QString& to)
{
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc"), from});
    if (!gzip.waitForFinished(30000) || gzip.exitStatus() != QProcess::NormalExit || gzip.exitCode() != 0)
        return false;
    return writeFile(to, gzip.readAllStandardOutput());
}

// The thrown text of a load, empty when it loaded.
QString loadError(const QString& path)
{
    ZeDicom dicom(path);
    QString error;
    try {
        dicom.load(&error);
    } catch (const QString& thrown) {
        if (thrown != error)
            return QStringLiteral("error argument differs: ") + error;
        return thrown;
    }
    return QString();
}

QString readDicomDirError(const QString& dicomDir)
{
    ZeDicom reader(dicomDir);
    QString error;
    try {
        Tree tree = reader.readDicomDir(QFileInfo(dicomDir).absolutePath() + QLatin1Char('/'), &error);
        DicomTest::deleteTree(tree);
    } catch (const QString& thrown) {
        return thrown;
    }
    return QString();
}

} // namespace

class TestDamagedReaders : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // A case file; rows of the shared collection are skipped where it is missing.
    QString caseFile(const QString& origin, const QString& name)
    {
        if (origin == QLatin1String("made"))
            return damaged(name);
        if (origin == QLatin1String("deep"))
            return m_dir.filePath(QStringLiteral("deep.dcm"));
        if (origin == QLatin1String("fifo"))
            return m_dir.filePath(QStringLiteral("fifo"));
        if (name.endsWith(QLatin1String(".gz"))) {
            const QString out = m_dir.filePath(QFileInfo(name).completeBaseName());
            if (!QFile::exists(out) && QFile::exists(shared(name)))
                gunzip(shared(name), out);
            return out;
        }
        return shared(name);
    }

private slots:
    void initTestCase()
    {
        ZE_REQUIRE_DAMAGED_FILES(QStringLiteral(ZE_SHARED_DAMAGED_DIR));
        QVERIFY(m_dir.isValid());
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("deep.dcm")), deepFile()));
        // Nobody ever writes to it: an open that blocks would never return.
        QCOMPARE(::mkfifo(QFile::encodeName(m_dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
    }

    void load_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        const QString corrupted = QStringLiteral("Corrupted data");
        const QString tooDeep = QStringLiteral("Sequences nested too deeply");
        QTest::newRow("record type of 0xFF bytes") << "made"
                                                   << "badrec.dcm" << corrupted;
        QTest::newRow("65 levels") << "made"
                                   << "deep65.dcm" << tooDeep;
        QTest::newRow("20,000 levels") << "deep"
                                       << "" << tooDeep;
        QTest::newRow("shared: record type") << "shared"
                                             << "image-with-bad-record-type.dcm" << corrupted;
        QTest::newRow("shared: 20,000 levels") << "shared"
                                               << "nested-sq-20000.dcm.gz" << tooDeep;
        QTest::newRow("deflated, 20,000 levels") << "made"
                                                 << "deflated_nested.dcm" << tooDeep;
        QTest::newRow("JPIP deflated, 20,000 levels") << "made"
                                                      << "jpip_deflated_nested.dcm" << tooDeep;
        // Where a reading of the element headers parts from DCMTK's.
        QTest::newRow("unknown VR, 20,000 levels") << "made"
                                                   << "unknownvr_nested.dcm" << tooDeep;
        QTest::newRow("deflated, unknown VR, 20,000 levels") << "made"
                                                             << "deflated_unknownvr_nested.dcm" << tooDeep;
        QTest::newRow("bad VR text, 20,000 levels") << "made"
                                                    << "badvr_nested.dcm" << tooDeep;
        QTest::newRow("shared: deflated, unknown VR") << "shared"
                                                      << "deflated-unknown-vr-nest-20000.dcm" << tooDeep;
        QTest::newRow("shared: bad VR text") << "shared"
                                             << "bad-vr-text-nest-20000.dcm.gz" << tooDeep;
        QTest::newRow("FIFO") << "fifo"
                              << "" << QStringLiteral("Not a regular file");
        QTest::newRow("folder") << "made"
                                << "" << QStringLiteral("Not a regular file");
    }

    void load()
    {
        QFETCH(QString, origin);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString path = caseFile(origin, name);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        // A blocking open would never come back, an overflow would end the test.
        const QString error = loadError(path);
        QCOMPARE(error, reason + QStringLiteral(" FILE: ") + path);
    }

    // The bound leaves every real object alone, deflated ones too.
    void soundFilesLoad()
    {
        QCOMPARE(loadError(damaged(QStringLiteral("deep63.dcm"))), QString());
        ZeDicom dicom(damaged(QStringLiteral("deflated_good.dcm")));
        QVERIFY(dicom.load());
        QCOMPARE(dicom.modality(), QStringLiteral("OT"));
    }

    void readDicomDir_data()
    {
        QTest::addColumn<QString>("origin");
        QTest::addColumn<QString>("name");
        // What the check refused the file for; none when DCMTK read it and
        // found it damaged.
        QTest::addColumn<QString>("reason");
        const QString tooDeep = QStringLiteral("Sequences nested too deeply");
        QTest::newRow("record type of 0xFF bytes") << "made"
                                                   << "baddir.dcm" << "";
        QTest::newRow("20,000 levels") << "deep"
                                       << "" << tooDeep;
        QTest::newRow("shared: record type") << "shared"
                                             << "dicomdir-recordtype-ff.dcm" << "";
        QTest::newRow("shared: mutated record type") << "shared"
                                                     << "dicomdir-recordtype-mutated.dcm" << "";
        QTest::newRow("shared: 20,000 levels") << "shared"
                                               << "nested-sq-20000.dcm.gz" << tooDeep;
        QTest::newRow("deflated, 20,000 levels") << "made"
                                                 << "deflated_nested.dcm" << tooDeep;
        QTest::newRow("JPIP deflated, 20,000 levels") << "made"
                                                      << "jpip_deflated_nested.dcm" << tooDeep;
        QTest::newRow("unknown VR, 20,000 levels") << "made"
                                                   << "unknownvr_nested.dcm" << tooDeep;
        QTest::newRow("deflated, unknown VR, 20,000 levels") << "made"
                                                             << "deflated_unknownvr_nested.dcm" << tooDeep;
        QTest::newRow("bad VR text, 20,000 levels") << "made"
                                                    << "badvr_nested.dcm" << tooDeep;
        QTest::newRow("shared: deflated, unknown VR") << "shared"
                                                      << "deflated-unknown-vr-nest-20000.dcm" << tooDeep;
        QTest::newRow("shared: bad VR text") << "shared"
                                             << "bad-vr-text-nest-20000.dcm.gz" << tooDeep;
        QTest::newRow("FIFO") << "fifo"
                              << "" << "Not a regular file";
    }

    void readDicomDir()
    {
        QFETCH(QString, origin);
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const QString path = caseFile(origin, name);
        QVERIFY2(QFile::exists(path), qPrintable(path));
        // The reader takes the file as the medium's DICOMDIR.
        QTemporaryDir medium;
        const QString dicomDir = medium.filePath(QStringLiteral("DICOMDIR"));
        if (origin == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(dicomDir).constData(), 0600), 0);
        else
            QVERIFY(QFile::copy(path, dicomDir));
        QCOMPARE(readDicomDirError(dicomDir), reason.isEmpty() ? InvalidDicomDir : InvalidDicomDir + ": " + reason);
    }

    // DCMTK links a DICOMDIR's records recursively along their lower levels
    // (50,000 records chained overflow the GUI thread's stack) and takes each
    // out of the sequence by a search from its start (50,000 linked in the
    // opposite order cost it 15 s): the reader refuses such records before.
    void dicomDirRecordLinks_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("chained");
        QTest::addColumn<QString>("thrown"); // none: a tree was read
        QTest::newRow("chained, 64 levels") << 64 << true << "";
        QTest::newRow("chained, 65 levels") << 65 << true << InvalidDicomDir + ": Directory records nested too deeply";
        // Patients alone, without images: DCMTK reads them, the reader finds nothing to show.
        QTest::newRow("200 in the opposite order") << 200 << false << InvalidDicomDir;
        QTest::newRow("7,000 in the opposite order") << 7000 << false << InvalidDicomDir + ": Damaged element structure";
    }

    void dicomDirRecordLinks()
    {
        QFETCH(int, count);
        QFETCH(bool, chained);
        QFETCH(QString, thrown);
        QTemporaryDir medium;
        const QString dicomDir = medium.filePath(QStringLiteral("DICOMDIR"));
        QVERIFY(writeFile(dicomDir, linkedDicomDir(count, chained)));
        QCOMPARE(readDicomDirError(dicomDir), thrown);
    }

    // A DICOMDIR that inflates far past what a medium's directory can be is
    // refused before DCMTK inflates it (on the GUI thread, while the splash
    // shows); the same value in an image object is bounded by what the
    // image's pixels need: refused without pixels, read with 4096 x 4096.
    void deflatedDicomDirBomb()
    {
        const quint64 zeros = ZeDicomNesting::MaximumInflatedDirectorySize + (1u << 20);
        const QByteArray bomb = zeDeflatedBomb(zeros);
        QTemporaryDir medium;
        const QString dicomDir = medium.filePath(QStringLiteral("DICOMDIR"));
        QVERIFY(writeFile(dicomDir, bomb));
        QCOMPARE(readDicomDirError(dicomDir), InvalidDicomDir + ": Deflated dataset too large");
        QCOMPARE(ZeDicomNesting::checkFile(dicomDir, ZeDicomNesting::Use::Document),
                 OFCondition(ZeDicomNesting::EC_InflatedTooLarge));
        QCOMPARE(ZeDicomNesting::checkFile(dicomDir, ZeDicomNesting::Use::Image),
                 OFCondition(ZeDicomNesting::EC_InflatedTooLarge));
        const QString image = medium.filePath(QStringLiteral("IMAGE"));
        QVERIFY(writeFile(image, zeDeflatedFile(ZeDeflated::imageAttributes(4096, 4096), zeros, QByteArray())));
        QVERIFY(ZeDicomNesting::checkFile(image, ZeDicomNesting::Use::Image).good());

        // A few hundred KB that inflate to more elements than a DICOMDIR of
        // 30,000 files holds (the same empty element over and over, which
        // DCMTK reads one by one).
        QByteArray element = QByteArray::fromHex("11001010") + "SH" + QByteArray(2, '\0');
        const QByteArray many = element.repeated(int(ZeDicomNesting::MaximumInflatedDocumentElements) + 1);
        z_stream stream{};
        QVERIFY(deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) == Z_OK);
        QByteArray packed(int(deflateBound(&stream, uLong(many.size()))), '\0');
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(many.constData()));
        stream.avail_in = uInt(many.size());
        stream.next_out = reinterpret_cast<Bytef*>(packed.data());
        stream.avail_out = uInt(packed.size());
        QCOMPARE(::deflate(&stream, Z_FINISH), Z_STREAM_END);
        packed.resize(packed.size() - int(stream.avail_out));
        deflateEnd(&stream);
        const QByteArray syntax = QByteArrayLiteral("1.2.840.10008.1.2.1.99");
        QVERIFY(writeFile(dicomDir, QByteArray(128, '\0') + "DICM" + QByteArray::fromHex("02001000") + "UI" +
                                        char(syntax.size()) + '\0' + syntax + packed));
        QCOMPARE(readDicomDirError(dicomDir), InvalidDicomDir + ": Deflated dataset too large");
    }

    // Loose files: the damaged ones are left out and named, the good one is listed.
    void writerLeavesDamagedFilesOut()
    {
        QTemporaryDir dir;
        QVERIFY(QFile::copy(DicomTest::fixture(QStringLiteral("writer/1")),
                            dir.filePath(QStringLiteral("GOOD"))));
        QVERIFY(
            QFile::copy(damaged(QStringLiteral("badrec.dcm")), dir.filePath(QStringLiteral("BADREC"))));
        QVERIFY(
            QFile::copy(damaged(QStringLiteral("deep65.dcm")), dir.filePath(QStringLiteral("DEEP65"))));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("DEEP20K")), deepFile()));
        QVERIFY(QFile::copy(damaged(QStringLiteral("deflated_nested.dcm")), dir.filePath(QStringLiteral("DEFL20K"))));
        QVERIFY(QFile::copy(damaged(QStringLiteral("jpip_deflated_nested.dcm")),
                            dir.filePath(QStringLiteral("JPIP20K"))));
        QVERIFY(QFile::copy(damaged(QStringLiteral("deflated_unknownvr_nested.dcm")),
                            dir.filePath(QStringLiteral("ZZ20K"))));
        QVERIFY(QFile::copy(damaged(QStringLiteral("badvr_nested.dcm")), dir.filePath(QStringLiteral("CP20K"))));
        QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("FIFO"))).constData(), 0600), 0);
        QString error;
        QVERIFY2(createDicomDirForFolder(dir.path(), QStringLiteral("DICOMDIR"), &error), qPrintable(error));
        QStringList lines = error.split(QLatin1Char('\n'));
        lines.sort();
        // The FIFO is no file of the folder: it is not even tried.
        QCOMPARE(lines,
                 (QStringList{"Corrupted data FILE: BADREC", "Sequences nested too deeply FILE: CP20K",
                              "Sequences nested too deeply FILE: DEEP20K", "Sequences nested too deeply FILE: DEEP65",
                              "Sequences nested too deeply FILE: DEFL20K", "Sequences nested too deeply FILE: JPIP20K",
                              "Sequences nested too deeply FILE: ZZ20K"}));

        ZeDicom reader(dir.filePath(QStringLiteral("DICOMDIR")));
        Tree tree = reader.readDicomDir(dir.path() + QLatin1Char('/'));
        QStringList files;
        for (const auto* patient : tree)
            for (const auto* series : *patient)
                for (const ZeDicomDirNode* node : *series)
                    files << QFileInfo(node->filePath()).fileName();
        DicomTest::deleteTree(tree);
        QCOMPARE(files, QStringList{"GOOD"});
    }

    // A loose file that would inflate to 200 MiB, a 64 x 64 CT: left out
    // and named, after inflating no more than its pixels' bound.
    void writerLeavesADeflateBombOut()
    {
        QTemporaryDir dir;
        const QByteArray bomb = zeDeflatedFile(ZeDeflated::element(0x0008, 0x0060, "CS", "CT"), 200u << 20,
                                               ZeDeflated::imageAttributes(64, 64), 64 * 64 * 2);
        QVERIFY(writeFile(dir.filePath(QStringLiteral("BOMB")), bomb));
        QString error;
        QVERIFY(!createDicomDirForFolder(dir.path(), QStringLiteral("DICOMDIR"), &error));
        QVERIFY2(error.split(QLatin1Char('\n')).contains(QStringLiteral("Deflated dataset too large FILE: BOMB")),
                 qPrintable(error));
        const quint64 inflated = ZeDicomNesting::lastScanCounts().inflatedBytes;
        QVERIFY2(inflated <= ZeDicomNesting::MaximumInflatedMargin + 64 * 64 * 2 + (128u << 10),
                 qPrintable(QString::number(inflated)));
    }

    // Nothing but damaged files: the writer fails, and still names them.
    void writerWithOnlyDamagedFiles()
    {
        QTemporaryDir dir;
        QVERIFY(
            QFile::copy(damaged(QStringLiteral("badrec.dcm")), dir.filePath(QStringLiteral("BADREC"))));
        QString error;
        QVERIFY(!createDicomDirForFolder(dir.path(), QStringLiteral("DICOMDIR"), &error));
        QCOMPARE(error,
                 QStringLiteral("Illegal call, perhaps wrong parameters\nCorrupted data FILE: BADREC"));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("DICOMDIR"))));
    }
};

QTEST_GUILESS_MAIN(TestDamagedReaders)
#include "tst_damagedreaders.moc"
