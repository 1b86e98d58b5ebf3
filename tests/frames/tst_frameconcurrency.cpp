// Two threads build and render different frames of one multi-frame object at
// once; every render equals the single-thread one.
#include "FramesTestSupport.h"

#include "ZeCodecs.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"

#include <QAtomicInt>
#include <QScopedPointer>
#include <QThread>
#include <QtTest>

using namespace frames;

namespace {

// Checks that concurrent rendering from one shared ZeDicom gives stable pixels. The test renders
// two frames alone as references, then hands each to a Renderer thread that repeats its own frame
// and counts differences. Both go through this helper, which makes a new ZeDicomImage per call, so
// the threads share the ZeDicom but no item. The deep copy lets the result outlive the item.
QImage render(ZeDicom* dicom, int frame)
{
    ZeDicomImage item(dicom);
    item.setFrame(frame);
    QImage image = item.renderImage(true, false).copy();
    item.removeDicomImage();
    return image;
}

class Renderer : public QThread
{
public:
    Renderer(ZeDicom* dicom, int frame, const QImage& expected, int rounds)
        : m_dicom(dicom), m_frame(frame), m_expected(expected), m_rounds(rounds)
    {
    }
    // Plain int without a lock: read it only after wait() has returned true.
    int mismatches() const { return m_mismatches; }

protected:
    void run() override
    {
        for (int i = 0; i < m_rounds; ++i) {
            if (render(m_dicom, m_frame) != m_expected)
                ++m_mismatches;
        }
    }

private:
    // Not owned; the caller keeps it alive until the thread ends.
    ZeDicom* m_dicom;
    int m_frame;
    QImage m_expected;
    int m_rounds;
    int m_mismatches = 0;
};

} // namespace

class tst_FrameConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { codecs = new ZeCodecScope; }
    void cleanupTestCase() { delete codecs; }
    void twoThreadsTwoFrames_data();
    void twoThreadsTwoFrames();

private:
    ZeCodecScope* codecs = nullptr;
};

void tst_FrameConcurrency::twoThreadsTwoFrames_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("uncompressed") << "mf_raw.dcm";
    QTest::newRow("JPEG 2000") << "mf_j2k.dcm";
}

void tst_FrameConcurrency::twoThreadsTwoFrames()
{
    QFETCH(QString, file);
    ZeDicom* dicom = load(file);
    dicom->addRef(); // the test's own reference keeps the file between the items
    const QImage first = render(dicom, 1);
    const QImage second = render(dicom, 3);
    QVERIFY(!first.isNull() && !second.isNull());
    // If the frames were equal, a thread receiving the other's frame would go unnoticed.
    QVERIFY(first != second);

    Renderer a(dicom, 1, first, 200);
    Renderer b(dicom, 3, second, 200);
    a.start();
    b.start();
    QVERIFY(a.wait(240000));
    QVERIFY(b.wait(240000));
    QCOMPARE(a.mismatches(), 0);
    QCOMPARE(b.mismatches(), 0);
    // The items have dropped their references, so this one is the last and the test deletes the
    // file itself.
    QVERIFY(!dicom->release());
    delete dicom;
}

QTEST_MAIN(tst_FrameConcurrency)
#include "tst_frameconcurrency.moc"
