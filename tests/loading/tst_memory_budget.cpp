/*
 * Checks the arithmetic that decides whether an image may be held in memory. A reading of
 * available memory gives a budget, a loaded dataset gives a cost, and admission weighs that cost
 * against the budget, the memory in use and the memory still free. The readings come from a fake
 * probe, the datasets from fixture files and from deflated files built during the test. Sizes are
 * byte counts in qint64, so amounts beyond 32 bits stay exact.
 */
#include "ZeDeflatedBomb.h"
#include "ZeDicom.h"
#include "ZeDicomNesting.h"
#include "ZeMemoryBudget.h"
#include "ZeSystemProbe.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// A machine whose memory readings the test chooses; counts the readings.
class FixedProbe : public ZeSystemProbe
{
public:
    explicit FixedProbe(qint64 available) : m_available(available) {}
    qint64 availablePhysicalMemory() override
    {
        // The count shows how often the caller tried again, which its return value does not
        // reveal.
        ++readings;
        return m_available;
    }
    int readings = 0;

private:
    qint64 m_available;
};

} // namespace

class TstMemoryBudget : public QObject
{
    Q_OBJECT

private slots:
    void budget_data();
    void budget();
    void admission_data();
    void admission();
    void costTable_data();
    void costTable();
    void deflatedDatasetCounts();
};

// The budget is three quarters of the available memory: 104,857,600 gives 78,643,200. For 8 GiB
// that would be 6 GiB, so the cap of 838,860,800 applies. A usable reading ends the search after
// one attempt, while 0 counts as a failure and is tried ten times.
void TstMemoryBudget::budget_data()
{
    QTest::addColumn<qint64>("available");
    QTest::addColumn<qint64>("expected");
    QTest::addColumn<int>("readings");
    QTest::newRow("100 MiB") << qint64(104857600) << qint64(78643200) << 1;
    QTest::newRow("capped at 800 MiB") << qint64(8) * 1024 * 1024 * 1024 << qint64(838860800) << 1;
    QTest::newRow("every reading fails") << qint64(0) << qint64(0) << 10;
}

void TstMemoryBudget::budget()
{
    QFETCH(qint64, available);
    QFETCH(qint64, expected);
    QFETCH(int, readings);
    FixedProbe probe(available);
    const qint64 read = ZeMemoryBudget::readAvailableMemory(&probe, ZeMemoryBudget::ReadAttempts, 1);
    QCOMPARE(probe.readings, readings);
    // A failed reading comes back as -1, and budgetFor has to turn that into a budget of 0 rather
    // than a negative one.
    QCOMPARE(read, available > 0 ? available : qint64(-1));
    QCOMPARE(ZeMemoryBudget::budgetFor(read), expected);
}

// Admission needs three things: cost plus working set within the budget, at least 50 MiB free, and
// at least three times the cost free. Each refused row misses just one of them by a single byte;
// 1,000,000 + 78,643,200 - 999,999, for instance, is 78,643,201. The limits themselves are still
// admitted.
void TstMemoryBudget::admission_data()
{
    QTest::addColumn<qint64>("cost");
    QTest::addColumn<qint64>("workingSet");
    QTest::addColumn<qint64>("available");
    QTest::addColumn<bool>("admitted");
    const qint64 budget = 78643200;
    QTest::newRow("fits") << qint64(1000000) << budget - 1000000 << qint64(104857600) << true;
    QTest::newRow("one byte over the budget") << qint64(1000000) << budget - 999999 << qint64(104857600) << false;
    QTest::newRow("less than 50 MiB free") << qint64(1000) << qint64(0) << qint64(52428799) << false;
    QTest::newRow("less than 3 x cost free") << qint64(20000000) << qint64(0) << qint64(59999999) << false;
    QTest::newRow("exactly 3 x cost free") << qint64(20000000) << qint64(0) << qint64(60000000) << true;
}

void TstMemoryBudget::admission()
{
    QFETCH(qint64, cost);
    QFETCH(qint64, workingSet);
    QFETCH(qint64, available);
    QFETCH(bool, admitted);
    QCOMPARE(ZeMemoryBudget::admits(cost, 78643200, workingSet, available), admitted);
}

// The cost is the pixel data plus extra bytes per pixel that depend on the kind of image. With
// 4096 pixels, 16-bit grey costs 3 bytes each, 12,288 in all, of which 8,192 are pixel data;
// lossless JPEG costs 4 bytes and RGB 6. The largest row comes to 10,800,000,000.
void TstMemoryBudget::costTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<qint64>("cost");
    QTest::addColumn<qint64>("pixelBytes");
    const qint64 px = 64 * 64;
    QTest::newRow("MONOCHROME2 16-bit") << "ct/IM0001" << px * 2 + px << px * 2;
    QTest::newRow("JPEG lossless") << "cost/jpegll" << px * 4 << px * 2;
    QTest::newRow("RGB") << "cost/rgb" << px * 6 << px * 3;
    // Grey as DCMTK reads it, whatever the case of the text.
    QTest::newRow("monochrome2 in lower case") << "cost/monolower" << px * 2 + px << px * 2;
    // One-bit pixels are counted as a whole byte each, 4,096 bytes of pixel data and a cost of
    // 8,192.
    QTest::newRow("BitsAllocated 1") << "cost/bits1" << px * 2 << px;
    // 60000 x 60000 x 2 bytes: beyond 32 bits, still a positive cost.
    QTest::newRow("60000 x 60000") << "cost/huge" << qint64(60000) * 60000 * 3 << qint64(60000) * 60000 * 2;
}

void TstMemoryBudget::costTable()
{
    QFETCH(QString, name);
    QFETCH(qint64, cost);
    QFETCH(qint64, pixelBytes);
    ZeDicom dicom(QStringLiteral(ZE_FIXTURES_DIR "/loading/") + name);
    QVERIFY(dicom.load());
    qint64 pixels = 0;
    QCOMPARE(ZeMemoryBudget::memoryCostOf(&dicom, &pixels), cost);
    QCOMPARE(pixels, pixelBytes);
    // Without a dataset nothing is counted.
    QCOMPARE(ZeMemoryBudget::memoryCostOf(nullptr), qint64(0));
}

// A deflated image is held inflated: its cost counts the inflated dataset
// beside the pixels. One that would inflate past what its pixels can need
// (with a margin) is refused after inflating no more than that.
void TstMemoryBudget::deflatedDatasetCounts()
{
    QTemporaryDir dir;
    // Gives an empty name when the write fails, so that the caller's check stops the test before
    // it loads a broken file.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? file.fileName() : QString();
    };
    const QByteArray ct = ZeDeflated::element(0x0008, 0x0060, "CS", "CT");
    const qint64 px = 64 * 64;
    const QString sound =
        write(QStringLiteral("sound"), zeDeflatedFile(ct, 32u << 20, ZeDeflated::imageAttributes(64, 64), quint64(px) * 2));
    QVERIFY(!sound.isEmpty());
    ZeDicom dicom(sound);
    QVERIFY(dicom.load());
    qint64 pixels = 0;
    const qint64 cost = ZeMemoryBudget::memoryCostOf(&dicom, &pixels);
    QCOMPARE(pixels, px * 2);
    // The lower bound is 12,288 + 33,554,432. The 1,024 bytes above it leave room for the small
    // elements, but not for the 8,192 pixel bytes to be counted a second time.
    QVERIFY2(cost >= px * 3 + (32 << 20) && cost <= px * 3 + (32 << 20) + 1024, qPrintable(QString::number(cost)));

    const QString bomb =
        write(QStringLiteral("bomb"), zeDeflatedFile(ct, 200u << 20, ZeDeflated::imageAttributes(64, 64), quint64(px) * 2));
    QVERIFY(!bomb.isEmpty());
    ZeDicom refused(bomb);
    QString error;
    // The failure is reported twice, by the thrown QString and through the error argument; the
    // text is read from the latter.
    QVERIFY_EXCEPTION_THROWN(refused.load(&error), QString);
    QCOMPARE(error, QStringLiteral("Deflated dataset too large FILE: ") + bomb);
    // The object can still be asked for its inflated size after the throw. The bound shows that
    // inflating stopped near the margin, give or take 128 KiB, instead of running through all 200
    // MiB.
    QVERIFY(quint64(refused.inflatedSize()) <= ZeDicomNesting::MaximumInflatedMargin + (128u << 10));
}

QTEST_GUILESS_MAIN(TstMemoryBudget)
#include "tst_memory_budget.moc"
