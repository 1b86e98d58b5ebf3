// One multi-frame object read from two threads while a third writes to it:
// the per-file lock keeps every result equal to the single-thread value.
#include "DicomTestSupport.h"

#include "ZeDicom.h"

#include <QAtomicInt>
#include <QThread>
#include <QtTest>

#include <memory>

using DicomTest::fixture;

class TestDicomConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void readersAndWriter()
    {
        ZeDicom dicom(fixture(QStringLiteral("files/enhanced.dcm")));
        dicom.load();
        const QString keyword =
            QStringLiteral("PerFrameFunctionalGroupsSequence.PixelMeasuresSequence.PixelSpacing");
        QStringList expected;
        for (int frame = 0; frame < 4; ++frame)
            expected << dicom.frameStringValue(keyword, frame);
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
                if (!dicom.readFloat("SliceThickness", &spacing) && dicom.stringValue("Rows") != rows)
                    mismatches.ref();
            }
            done.ref();
        };
        auto writer = [&]() {
            int i = 0;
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
        QVERIFY(!dicom.stringValue("PatientComments").isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDicomConcurrency)
#include "tst_dicomconcurrency.moc"
