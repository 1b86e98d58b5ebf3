// One multi-frame object read from two threads while a third writes to it:
// the per-file lock keeps every result equal to the single-thread value.
// Attributes read by keyword from many threads at once give what DCMTK
// reads by tag.
#include "DicomTestSupport.h"

#include "ZeDicom.h"
#include "ZeDicomTexts.h"
#include "ZePath.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"

#include <QAtomicInt>
#include <QThread>
#include <QtTest>

#include <memory>
#include <vector>

using DicomTest::fixture;

// Compares what several threads read through ZeDicom with reference values taken on one thread
// beforehand. Each test builds those values first, starts threads whose lambdas capture the locals
// by reference, joins them and only then asserts on the outcome. What the threads share is the
// ZeDicom under test, locals that are no longer changed, and atomic counters. They count
// disagreements in mismatches instead of asserting, because a QtTest macro returns only from the
// function it stands in and would not end the test from inside a lambda.
class TestDicomConcurrency : public QObject
{
    Q_OBJECT

private slots:
    // First in this process, so that the threads also meet while the
    // keywords are resolved for the first time.
    void keywordsReadAsTheirTags()
    {
        struct Row
        {
            const char* keyword;
            DcmTagKey tag; // (0,0): no such keyword
        };
        const Row rows[] = {
            {"Rows", DCM_Rows},
            {"Columns", DCM_Columns},
            {"BitsAllocated", DCM_BitsAllocated},
            {"PhotometricInterpretation", DCM_PhotometricInterpretation},
            {"SOPInstanceUID", DCM_SOPInstanceUID},
            {"SeriesInstanceUID", DCM_SeriesInstanceUID},
            {"Modality", DCM_Modality},
            {"PatientName", DCM_PatientName},
            {"StudyDate", DCM_StudyDate},
            {"NumberOfFrames", DCM_NumberOfFrames},
            {"ImageType", DCM_ImageType},
            {"PixelSpacing", DCM_PixelSpacing},
            {"DeviceDescription", DCM_DeviceDescription}, // not in the file
            {"OverlayRows", DCM_OverlayRows},             // a repeating group
            {"NoSuchKeyword", DcmTagKey()},
        };
        const QString path = fixture(QStringLiteral("files/attrs.dcm"));
        // What DCMTK reads by tag, without any keyword.
        DcmFileFormat format;
        QVERIFY(format.loadFile(toDcmtkPath(path).constData()).good());
        QStringList expected;
        QList<bool> present;
        for (const Row& row : rows) {
            const char* value = nullptr;
            Uint32 length = 0;
            // A default-constructed tag skips the lookup, so NoSuchKeyword gets present = false
            // and an empty expected string. The loop itself looks up no keyword by name; that is
            // left to the threads.
            const bool found =
                row.tag != DcmTagKey() && format.getDataset()->findAndGetString(row.tag, value, length).good();
            present << found;
            expected << (found ? dicomText(value, int(length)) : QString());
        }
        // Rows that are not found expect an empty string, so without this floor a fixture with no
        // readable text would let the comparisons match on empty values alone.
        QVERIFY(present.count(true) >= 8); // the binary ones (Rows...) fail both ways

        ZeDicom shared(path);
        shared.load();
        QAtomicInt mismatches(0);
        QAtomicInt ready(0);
        constexpr int Threads = 8;
        auto reader = [&](int offset) {
            // Each thread reads its own object and the shared one.
            ZeDicom own(path);
            own.load();
            ready.ref();
            // Acts as a barrier: both objects are loaded before ready is raised, and no thread
            // reads a keyword until all eight have arrived. Threads must equal the number of
            // threads started, or this loop never ends.
            while (ready.loadAcquire() < Threads)
                QThread::yieldCurrentThread();
            const int count = int(sizeof(rows) / sizeof(rows[0]));
            for (int i = 0; i < 200; ++i) {
                // The offsets run 0, 3, 6 up to 21 over 15 rows, so thread 1 starts at row 3 and
                // thread 5 at 15 % 15 = 0. Threads thus meet on different keywords as well as on
                // the same one, and 200 steps cover the whole table 13 times.
                const int r = (i + offset) % count;
                for (ZeDicom* dicom : {&own, &shared}) {
                    QString error;
                    const QString value = dicom->stringValue(rows[r].keyword, &error);
                    // An error text must come exactly when DCMTK found no string: an error for a
                    // present row counts as a mismatch, and so does an empty error for an absent
                    // one.
                    if (value != expected.at(r) || error.isEmpty() == !present.at(r))
                        mismatches.ref();
                }
            }
        };
        std::vector<std::unique_ptr<QThread>> threads;
        for (int t = 0; t < Threads; ++t)
            threads.emplace_back(QThread::create(reader, t * 3));
        for (auto& thread : threads)
            thread->start();
        // The limit is in milliseconds, so a deadlock fails the test after two minutes per thread
        // instead of blocking it. Joining first also means that no increment is outstanding when
        // the counter is compared.
        for (auto& thread : threads)
            QVERIFY(thread->wait(120000));
        QCOMPARE(mismatches.loadAcquire(), 0);
        // The failures stay failures, and their texts stay DCMTK's.
        QString error;
        QVERIFY(shared.stringValue("NoSuchKeyword", &error).isEmpty());
        DcmTag unknown;
        QCOMPARE(error, dicomText(DcmTag::findTagFromName("NoSuchKeyword", unknown).text()));
    }

    void readersAndWriter()
    {
        ZeDicom dicom(fixture(QStringLiteral("files/enhanced.dcm")));
        dicom.load();
        const QString keyword =
            QStringLiteral("PerFrameFunctionalGroupsSequence.PixelMeasuresSequence.PixelSpacing");
        QStringList expected;
        for (int frame = 0; frame < 4; ++frame)
            expected << dicom.frameStringValue(keyword, frame);
        // Pins one reference value to a literal, so that four empty strings could not pass as the
        // expected result.
        QCOMPARE(expected.at(2), QStringLiteral("0.3\\0.3"));
        const QString rows = dicom.stringValue("Rows");

        QAtomicInt mismatches(0);
        QAtomicInt done(0);
        auto reader = [&](int offset) {
            for (int i = 0; i < 500; ++i) {
                const int frame = (i + offset) % 4;
                QString error;
                if (dicom.frameStringValue(keyword, frame, &error) != expected.at(frame) || !error.isEmpty())
                    mismatches.ref();
                float spacing = 0;
                // The Rows read and its comparison run only when readFloat returns false;
                // otherwise the && skips them.
                if (!dicom.readFloat("SliceThickness", &spacing) && dicom.stringValue("Rows") != rows)
                    mismatches.ref();
            }
            done.ref();
        };
        auto writer = [&]() {
            int i = 0;
            // Writing goes on until both readers have raised done, so it overlaps all their reads,
            // and for at least 500 rounds even if they finish early. The 2 must match the number
            // of reader threads.
            while (done.loadAcquire() < 2 || i < 500) {
                if (!dicom.setStringValue("PatientComments", QString::number(i++)))
                    mismatches.ref();
            }
        };
        std::unique_ptr<QThread> a(QThread::create(reader, 0));
        std::unique_ptr<QThread> b(QThread::create(reader, 1));
        std::unique_ptr<QThread> c(QThread::create(writer));
        a->start();
        b->start();
        c->start();
        QVERIFY(a->wait(120000));
        QVERIFY(b->wait(120000));
        QVERIFY(c->wait(120000));
        QCOMPARE(mismatches.loadAcquire(), 0);
        // After at least 500 writes the last value is 499 or higher, so an empty string would mean
        // that the writes were lost.
        QVERIFY(!dicom.stringValue("PatientComments").isEmpty());
    }
};

// Runs on QCoreApplication, without a display. QtTest calls the slots in the order of their
// declaration, which keeps the keyword test first.
QTEST_GUILESS_MAIN(TestDicomConcurrency)
#include "tst_dicomconcurrency.moc"
