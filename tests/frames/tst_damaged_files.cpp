// Damaged DICOM files, each built to break one input path, replayed through
// load, frame access and the display image of the first and the last frame,
// and a DICOMDIR through the DICOMDIR reader over a medium folder. Each ends
// in its message or its placeholder with a reason, within a time bound set
// against an ordinary file in the same run, which only a hang or a runaway
// reaches. Meant to run under AddressSanitizer (label "asan").
//
// Two folders: the collected damaged files beside the source tree (skipped
// when absent) and the ones our own fixture maker writes, one of each kind.
#include "DicomTestSupport.h"
#include "DisplayTestSupport.h"

#include "ZeCodecs.h"
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomDirWriter.h"
#include "ZeDicomImage.h"
#include "ZeFaultyMount.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <zlib.h>

#include <exception>
#include "ZeDamagedFiles.h"
#include "ZeTimeBound.h"

namespace {

// A damaged file may cost this many times an ordinary one (good1.dcm).
const qint64 kBoundFactor = 1000;
const qint64 kBoundFloorMs = 10000;

// The road of one file as far as the time bound measures it: load, and the
// display image of frame 0 as the cache worker builds it.
void loadAndShow(const QString& path)
{
    auto* dicom = new ZeDicom(path);
    QString loadError;
    try {
        dicom->load(&loadError);
    } catch (const QString& error) {
        loadError = error;
    }
    if (!loadError.isEmpty()) {
        delete dicom;
        return;
    }
    QScopedPointer<ZeDicomImage> item(new ZeDicomImage(dicom));
    item->setFrame(0);
    item->setDisplayImage(item->renderImage(true, false));
}

enum Outcome {
    LoadError,   // the load error, naming the file
    DicomDir,    // a DICOMDIR: "DICOMDIR is not valid" from the reader, the load error otherwise
    Placeholder, // loads; the frame shows the undecodable placeholder with a reason
    Shown,       // loads; the frame is shown as an image
};

struct Entry
{
    const char* file;
    Outcome first; // LoadError and DicomDir stand for the whole file
    Outcome last;
    // Text the placeholder's reason contains ("" for any reason).
    const char* reason;
};

// clang-format off
const Entry kCases[] = {
    // Collected files.
    {"dicomdir-recordtype-ff.dcm",          DicomDir,    DicomDir,    ""},
    {"dicomdir-recordtype-mutated.dcm",     DicomDir,    DicomDir,    ""},
    {"image-with-bad-record-type.dcm",      LoadError,   LoadError,   ""},
    {"j2k-jp2-palette-fewer-components.dcm", Placeholder, Placeholder, "JPEG 2000 bitstream"},
    {"jp2-palette-fewer-components.jp2",    LoadError,   LoadError,   ""},
    {"rle-2frame-far-offset.dcm",           Placeholder, Shown,       "RLE header of frame 1 not valid"},
    {"nested-sq-20000.dcm.gz",              LoadError,   LoadError,   ""},
    {"j2k-many-tiles-rows20.dcm",           Placeholder, Placeholder, "JPEG 2000 bitstream"},
    {"j2k-many-tiles.j2k",                  LoadError,   LoadError,   ""},
    {"j2k-huge-attributes.dcm",             Placeholder, Placeholder, "JPEG 2000 bitstream"},
    {"native-frames-overflow.dcm",          Placeholder, Placeholder, "too short"},
    {"photometric-variant-0.dcm",           Shown,       Shown,       ""},
    {"photometric-variant-1.dcm",           Shown,       Shown,       ""},
    {"photometric-variant-2.dcm",           Shown,       Shown,       ""},
    {"jpeg-baseline-rows-double.dcm",       Placeholder, Placeholder, ""},
    {"jpeg-extended-rows-double.dcm",       Placeholder, Placeholder, ""},
    // Damaged entropy-coded data decodes as DCMTK decodes it.
    {"jpeg-baseline-zeroed-scan.dcm",       Shown,       Shown,       ""},
    // Native pixel data longer than announced is shown (padding, trailing bytes).
    {"native-dims-half-of-data.dcm",        Shown,       Shown,       ""},
    {"j2k-truncated-message.dcm",           Placeholder, Placeholder, ""},
    {"j2k-frames-claimed-max.dcm",          Shown,       Placeholder, ""},
    {"deflated-unknown-vr-nest-20000.dcm",  LoadError,   LoadError,   ""},
    {"bad-vr-text-nest-20000.dcm.gz",       LoadError,   LoadError,   ""},

    // Our own fixture maker's, one of each kind.
    {"good1.dcm",                           Shown,       Shown,       ""},
    {"good2.dcm",                           Shown,       Shown,       ""},
    {"badrec.dcm",                          LoadError,   LoadError,   ""},
    {"baddir.dcm",                          DicomDir,    DicomDir,    ""},
    {"nested.dcm",                          LoadError,   LoadError,   ""},
    {"deep63.dcm",                          Shown,       Shown,       ""},
    {"deep65.dcm",                          LoadError,   LoadError,   ""},
    {"rle_far.dcm",                         Shown,       Placeholder, ""},
    {"j2k_palette.dcm",                     Placeholder, Placeholder, ""},
    {"j2k_tiles.dcm",                       Placeholder, Placeholder, ""},
    {"j2k_huge.dcm",                        Placeholder, Placeholder, ""},
    {"j2k_cut.dcm",                         Placeholder, Placeholder, ""},
    {"j2k_frames_max.dcm",                  Shown,       Placeholder, ""},
    {"native_overflow.dcm",                 Placeholder, Placeholder, "too short"},
    {"native_half.dcm",                     Shown,       Shown,       ""},
    {"photometric_lower.dcm",               Shown,       Shown,       ""},
    {"photometric_space.dcm",               Shown,       Shown,       ""},
    {"photometric_twice.dcm",               Shown,       Shown,       ""},
    {"jpeg_rows_double.dcm",                Placeholder, Placeholder, ""},
    {"jpeg_ext_rows_double.dcm",            Placeholder, Placeholder, ""},
    {"deflated_good.dcm",                   Shown,       Shown,       ""},
    {"deflated_nested.dcm",                 LoadError,   LoadError,   ""},
    {"jpip_deflated_nested.dcm",            LoadError,   LoadError,   ""},
    {"sr_nested.dcm",                       LoadError,   LoadError,   ""},
    {"unknownvr_nested.dcm",                LoadError,   LoadError,   ""},
    {"deflated_unknownvr_nested.dcm",       LoadError,   LoadError,   ""},
    {"badvr_nested.dcm",                    LoadError,   LoadError,   ""},
};
// clang-format on

const Entry* entryOf(const QString& file)
{
    for (const Entry& entry : kCases) {
        if (file == QLatin1String(entry.file))
            return &entry;
    }
    return nullptr;
}

// The gunzipped copy of a .gz file in `dir`; empty on failure.
QString gunzip(const QString& path, const QString& dir)
{
    gzFile in = gzopen(QFile::encodeName(path).constData(), "rb");
    if (!in)
        return QString();
    const QString target = dir + QLatin1Char('/') + QFileInfo(path).completeBaseName();
    QFile out(target);
    bool ok = out.open(QIODevice::WriteOnly);
    char buffer[65536];
    int n = 0;
    while (ok && (n = gzread(in, buffer, sizeof buffer)) > 0)
        ok = out.write(buffer, n) == n;
    gzclose(in);
    return ok && n == 0 ? target : QString();
}

} // namespace

Q_DECLARE_METATYPE(Outcome)

class tst_DamagedFiles : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void collected_data();
    void collected();
    void ownFixtures_data();
    void ownFixtures();
    void writerLeavesOutTheDamagedFile();
    void unreadableMedium();

private:
    void addRows(const QString& folder);
    void replay();
    // Frame `frame` through the image object; fails the test on a mismatch.
    void checkFrame(ZeDicom* dicom, int frame, Outcome outcome, const QString& reason);

    QScopedPointer<ZeCodecScope> m_codecs;
    QTemporaryDir m_tmp;
    const QString m_collected = QStringLiteral(ZE_DAMAGED_DIR);
    const QString m_own = QStringLiteral(ZE_FIXTURES_DIR "/damaged");
    qint64 m_boundMs = 0;
};

void tst_DamagedFiles::initTestCase()
{
    ZE_REQUIRE_DAMAGED_FILES(m_collected);
    QVERIFY(m_tmp.isValid());
    m_codecs.reset(new ZeCodecScope);
    const qint64 ordinary = ZeTimeBound::referenceMs([this]() { loadAndShow(m_own + "/good1.dcm"); });
    m_boundMs = ZeTimeBound::bound(ordinary, kBoundFactor, kBoundFloorMs);
    qInfo("good1.dcm takes %lld ms: a damaged file may take %lld ms", ordinary, m_boundMs);
}

void tst_DamagedFiles::cleanupTestCase()
{
    m_codecs.reset();
}

void tst_DamagedFiles::addRows(const QString& folder)
{
    QTest::addColumn<QString>("path");
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    for (const QString& file : files) {
        if (file.endsWith(QLatin1String(".md")) || file.endsWith(QLatin1String(".txt")))
            continue;
        QTest::newRow(qPrintable(file)) << QDir(folder).filePath(file);
    }
}

void tst_DamagedFiles::collected_data()
{
    addRows(m_collected);
}

void tst_DamagedFiles::collected()
{
    replay();
}

void tst_DamagedFiles::ownFixtures_data()
{
    addRows(m_own);
}

void tst_DamagedFiles::ownFixtures()
{
    QVERIFY2(QDir(m_own).exists(), qPrintable(m_own));
    replay();
}

void tst_DamagedFiles::checkFrame(ZeDicom* dicom, int frame, Outcome outcome, const QString& reason)
{
    dicom->addRef(); // the item's release must leave the object to the caller
    {
        QScopedPointer<ZeDicomImage> item(new ZeDicomImage(dicom));
        item->setFrame(frame);
        item->setDisplayImage(item->renderImage(true, false));
        const QImage shown = item->displayImage();
        QVERIFY2(!shown.isNull(), qPrintable(QStringLiteral("frame %1: empty cell").arg(frame)));
        const QString error = dicom->lastFrameError();
        if (outcome == Shown) {
            QVERIFY2(item->hasDicomImage(), qPrintable(QStringLiteral("frame %1 refused: %2").arg(frame).arg(error)));
            QVERIFY(shown != item->undecodablePlaceholder());
        } else {
            QVERIFY2(!item->hasDicomImage(), qPrintable(QStringLiteral("frame %1 shown").arg(frame)));
            QVERIFY2(!error.isEmpty(), qPrintable(QStringLiteral("frame %1: no reason").arg(frame)));
            QVERIFY2(error.contains(reason), qPrintable(error));
            QCOMPARE(shown, item->undecodablePlaceholder());
        }
        qInfo("frame %d: %s", frame, outcome == Shown ? "shown" : qPrintable("placeholder: " + error));
    }
    dicom->release();
}

void tst_DamagedFiles::replay()
{
    QFETCH(QString, path);
    const QString name = QFileInfo(path).fileName();
    const Entry* entry = entryOf(name);
    QVERIFY2(entry, qPrintable(name + " has no expected outcome"));

    QString file = path;
    if (name.endsWith(QLatin1String(".gz"))) {
        file = gunzip(path, m_tmp.path());
        QVERIFY2(!file.isEmpty(), "cannot gunzip");
    }

    QElapsedTimer timer;
    timer.start();
    QString loadError;
    QScopedPointer<ZeDicom> dicom(new ZeDicom(file));
    try {
        dicom->load(&loadError);
    } catch (const QString& error) {
        loadError = error;
    } catch (const std::exception& e) {
        QFAIL(qPrintable(QStringLiteral("load threw %1").arg(e.what())));
    }
    qInfo("load: %s", loadError.isEmpty() ? "good" : qPrintable(loadError));

    if (entry->first == LoadError || entry->first == DicomDir) {
        QVERIFY2(!loadError.isEmpty(), "loaded");
        QVERIFY2(loadError.contains(QFileInfo(file).fileName()), qPrintable(loadError));
    }
    if (entry->first == DicomDir) {
        // The reader over a medium folder of its own, the file as its DICOMDIR.
        QTemporaryDir medium;
        QVERIFY(medium.isValid());
        QVERIFY(QFile::copy(file, medium.filePath("DICOMDIR")));
        ZeDicom dir(medium.filePath("DICOMDIR"));
        QString error;
        QString thrown;
        DicomTest::Tree tree;
        try {
            tree = dir.readDicomDir(medium.path() + QLatin1Char('/'), &error);
        } catch (const QString& text) {
            thrown = text;
        } catch (const std::exception& e) {
            QFAIL(qPrintable(QStringLiteral("reader threw %1").arg(e.what())));
        }
        DicomTest::deleteTree(tree);
        qInfo("DICOMDIR: %s", qPrintable(thrown));
        QCOMPARE(thrown, QStringLiteral("DICOMDIR is not valid"));
    }
    if (entry->first == Shown || entry->first == Placeholder) {
        QVERIFY2(loadError.isEmpty(), qPrintable(loadError));
        const int frames = qMax(1, dicom->numberOfFrames());
        checkFrame(dicom.data(), 0, entry->first, QString::fromLatin1(entry->reason));
        if (frames > 1)
            checkFrame(dicom.data(), frames - 1, entry->last, QString::fromLatin1(entry->reason));
    }
    QVERIFY2(timer.elapsed() < m_boundMs, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
}

// The writer of loose files skips the damaged file, writes the DICOMDIR of
// the good ones and names the one it left out.
void tst_DamagedFiles::writerLeavesOutTheDamagedFile()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QVERIFY(QFile::copy(m_own + "/badrec.dcm", folder.filePath("BADREC")));
    QVERIFY(QFile::copy(m_own + "/good1.dcm", folder.filePath("GOOD1")));
    QVERIFY(QFile::copy(m_own + "/good2.dcm", folder.filePath("GOOD2")));
    QString error;
    QVERIFY2(createDicomDirForFolder(folder.path(), "DICOMDIR", &error), qPrintable(error));
    QVERIFY2(error.contains("BADREC"), qPrintable(error));

    ZeDicom dir(folder.filePath("DICOMDIR"));
    DicomTest::Tree tree = dir.readDicomDir(folder.path() + QLatin1Char('/'));
    QStringList files;
    for (auto* patient : tree)
        for (auto* series : *patient)
            for (ZeDicomDirNode* node : *series)
                files << QFileInfo(node->filePath()).fileName();
    DicomTest::deleteTree(tree);
    files.sort();
    QCOMPARE(files, QStringList({"GOOD1", "GOOD2"}));
}

// A medium whose reads fail where a disc is scratched (EIO), and a file that
// claims more bytes than it holds, served through a real file system: each
// is an unreadable file with the system's reason and its name, in every
// reader; the medium's sound files read as ever.
void tst_DamagedFiles::unreadableMedium()
{
    QTemporaryDir source;
    QVERIFY(source.isValid());
    // 512 x 512 pixels: DCMTK reads them when the frame is made, not at the load.
    const QString image = QStringLiteral(ZE_FIXTURES_DIR "/frames/mono8_512.dcm");
    for (const char* name : {"GOOD", "HEAD", "PIXELS", "LIAR", "LIAR2"})
        QVERIFY(QFile::copy(image, source.filePath(name)));
    // A small JPEG (4.5 KB, its pixel data from byte 1,612): the read of its
    // headers reaches its pixels.
    const QString jpeg = QStringLiteral(ZE_FIXTURES_DIR "/frames/jpeg_baseline.dcm");
    for (const char* name : {"JPEG", "GONE", "LATE"})
        QVERIFY(QFile::copy(jpeg, source.filePath(name)));
    QVERIFY(QFile::copy(QStringLiteral(ZE_FIXTURES_DIR "/dicomdir/std/DICOMDIR"), source.filePath("DICOMDIR")));
    const qint64 size = QFileInfo(image).size();
    // HEAD fails within its element headers, PIXELS and JPEG only in their
    // pixel data (the second page of JPEG); GONE is listed on a drive that is gone.
    ZeFaultyMount medium(source.path(), {"--eio", "HEAD:256", "--eio", QStringLiteral("PIXELS:%1").arg(size - 256),
                                         "--eio", "JPEG:4100", "--eio", "DICOMDIR:1024", "--lie", "LIAR:100000",
                                         "--lie", "LIAR2:100000", "--gone", "GONE"});
    QVERIFY2(medium.mounted(), qPrintable(medium.error()));

    auto loadError = [](const QString& path) {
        QString error;
        ZeDicom dicom(path);
        try {
            dicom.load(&error);
        } catch (const QString& thrown) {
            return thrown;
        }
        return QString();
    };
    QCOMPARE(loadError(medium.filePath("GOOD")), QString());
    QCOMPARE(loadError(medium.filePath("HEAD")), "Input/output error FILE: " + medium.filePath("HEAD"));
    QCOMPARE(loadError(medium.filePath("LIAR")), "File shrank while being read FILE: " + medium.filePath("LIAR"));
    QCOMPARE(loadError(medium.filePath("GONE")),
             "Transport endpoint is not connected FILE: " + medium.filePath("GONE"));

    // Headers read, pixels not, also where the file is so small that every
    // read of it reaches its pixels: the frame's placeholder says why.
    QScopedPointer<ZeDicom> small(new ZeDicom(medium.filePath("JPEG")));
    QVERIFY(small->load());
    QCOMPARE(small->uint16Value("Rows"), quint16(128));
    checkFrame(small.data(), 0, Placeholder, "Input/output error FILE: " + medium.filePath("JPEG"));

    // The headers read, the pixels do not: the placeholder says why.
    QScopedPointer<ZeDicom> pixels(new ZeDicom(medium.filePath("PIXELS")));
    QVERIFY(pixels->load());
    checkFrame(pixels.data(), 0, Placeholder, QStringLiteral("Input/output error"));

    ZeDicom dir(medium.filePath("DICOMDIR"));
    QString thrown;
    try {
        DicomTest::Tree tree = dir.readDicomDir(medium.path() + QLatin1Char('/'));
        DicomTest::deleteTree(tree);
    } catch (const QString& text) {
        thrown = text;
    }
    QCOMPARE(thrown, QStringLiteral("DICOMDIR is not valid: Input/output error"));

    // Loose files: the writer leaves the unreadable ones out and names them.
    // (Once read to its real end, a file that lied has its true size: the
    // writer is given one not read yet.)
    QTemporaryDir loose;
    QVERIFY(loose.isValid());
    for (const char* name : {"GOOD", "HEAD", "LIAR2"})
        QVERIFY(QFile::link(medium.filePath(name), loose.filePath(name)));
    QString error;
    QVERIFY2(createDicomDirForFolder(loose.path(), "DICOMDIR", &error), qPrintable(error));
    QStringList lines = error.split(QLatin1Char('\n'));
    lines.sort();
    QCOMPARE(lines, (QStringList{"File shrank while being read FILE: LIAR2", "Input/output error FILE: HEAD"}));

    // The whole drive goes after a file was loaded: its frame names the
    // vanished drive, not damaged data.
    QScopedPointer<ZeDicom> late(new ZeDicom(medium.filePath("LATE")));
    QScopedPointer<ZeDicom> large(new ZeDicom(medium.filePath("GOOD")));
    QVERIFY(late->load() && large->load());
    medium.vanish();
    checkFrame(large.data(), 0, Placeholder, "Transport endpoint is not connected FILE: " + medium.filePath("GOOD"));
    QCOMPARE(loadError(medium.filePath("GOOD")),
             "Transport endpoint is not connected FILE: " + medium.filePath("GOOD"));
}

QTEST_MAIN(tst_DamagedFiles)
#include "tst_damaged_files.moc"
