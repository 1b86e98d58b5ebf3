/*
 * Checks how memory and disk figures are obtained, first from fixed texts and then from the
 * running machine. The static parsers of ZeSystemProbe turn the texts of /proc and of a cgroup
 * into bytes, with -1 for no reading, and availableFromTexts combines them into one figure that
 * does not fall below 0. Live figures change from run to run, so those tests compare against lower
 * bounds or an earlier reading. They need a system with /proc.
 */
#include "ZeSysUtils.h"
#include "ZeSystemProbe.h"

#include <QTemporaryDir>
#include <QtTest>

#include <vector>

namespace {

const QByteArray MemInfoWithAvailable = "MemTotal:       16314084 kB\n"
                                        "MemFree:         1203520 kB\n"
                                        "MemAvailable:    9876543 kB\n"
                                        "Buffers:          345600 kB\n";
// A kernel older than 3.14 has no MemAvailable line.
const QByteArray MemInfoWithoutAvailable = "MemTotal:       16314084 kB\n"
                                           "MemFree:         1203520 kB\n"
                                           "Buffers:          345600 kB\n";
// The three memory fields hold different values, so a lookup that lands on a neighbouring line is
// noticed.
const QByteArray StatusText = "Name:\tzelvano\n"
                              "VmPeak:\t  900000 kB\n"
                              "VmHWM:\t  512000 kB\n"
                              "VmRSS:\t  256000 kB\n"
                              "Threads:\t4\n";

} // namespace

class TstSystemProbe : public QObject
{
    Q_OBJECT

private slots:
    void memoryFromTexts_data();
    void memoryFromTexts();
    void statusFields();
    void cgroupLimit_data();
    void cgroupLimit();
    void realMachine();
    void smallFileReadWhole();
    void freeDiskSpaceOfMissingFolder();
};

// The max and current columns are the cgroup's limit and usage as text, and an empty text stands
// for a file that could not be read. The fallback counts only when meminfo gives no MemAvailable.
void TstSystemProbe::memoryFromTexts_data()
{
    QTest::addColumn<QByteArray>("meminfo");
    QTest::addColumn<QByteArray>("max");
    QTest::addColumn<QByteArray>("current");
    QTest::addColumn<qint64>("fallback");
    QTest::addColumn<qint64>("expected");

    const qint64 avail = 9876543LL * 1024;
    // The fallback of 5 must not show in the result, since MemAvailable is present.
    QTest::newRow("MemAvailable, no cgroup") << MemInfoWithAvailable << QByteArray() << QByteArray() << qint64(5)
                                             << avail;
    // MemFree is in this text too but is not used in place of MemAvailable; the fallback is.
    QTest::newRow("no MemAvailable: sysinfo") << MemInfoWithoutAvailable << QByteArray() << QByteArray()
                                              << qint64(123456789) << qint64(123456789);
    QTest::newRow("nothing readable") << QByteArray() << QByteArray() << QByteArray() << qint64(0) << qint64(0);
    QTest::newRow("cgroup max unlimited") << MemInfoWithAvailable << QByteArray("max\n") << QByteArray("1000\n")
                                          << qint64(0) << avail;
    // What the cgroup leaves is 536870912 - 134217728 = 402653184 bytes, less than the 10113580032
    // of MemAvailable, so the smaller figure wins.
    QTest::newRow("cgroup limit smaller") << MemInfoWithAvailable << QByteArray("536870912\n")
                                          << QByteArray("134217728\n") << qint64(0) << qint64(402653184);
    QTest::newRow("cgroup limit larger") << MemInfoWithAvailable << QByteArray("68719476736\n")
                                         << QByteArray("1024\n") << qint64(0) << avail;
    // 1000 - 5000 would be -4000; the result is held at 0 instead of going negative.
    QTest::newRow("cgroup over its limit") << MemInfoWithAvailable << QByteArray("1000\n") << QByteArray("5000\n")
                                           << qint64(0) << qint64(0);
    // Without the usage the remainder cannot be worked out, so the limit is ignored rather than
    // taken as wholly free.
    QTest::newRow("cgroup current unreadable") << MemInfoWithAvailable << QByteArray("1000\n") << QByteArray()
                                               << qint64(0) << avail;
}

void TstSystemProbe::memoryFromTexts()
{
    QFETCH(QByteArray, meminfo);
    QFETCH(QByteArray, max);
    QFETCH(QByteArray, current);
    QFETCH(qint64, fallback);
    QFETCH(qint64, expected);
    QCOMPARE(ZeSystemProbe::availableFromTexts(meminfo, max, current, fallback), expected);
}

void TstSystemProbe::statusFields()
{
    // The field name includes its colon, and the value is converted from kB: 256000 * 1024 =
    // 262144000 bytes.
    QCOMPARE(ZeSystemProbe::parseKilobyteField(StatusText, "VmRSS:"), qint64(256000) * 1024);
    QCOMPARE(ZeSystemProbe::parseKilobyteField(StatusText, "VmHWM:"), qint64(512000) * 1024);
    // A status text without the line, or a malformed value: no reading.
    QCOMPARE(ZeSystemProbe::parseKilobyteField("Name:\tx\nVmHWM:\t 1 kB\n", "VmRSS:"), qint64(-1));
    // The answer is -1 and not 0, so that a caller can tell a missing reading from a real zero.
    QCOMPARE(ZeSystemProbe::parseKilobyteField("VmRSS:\t abc kB\n", "VmRSS:"), qint64(-1));
    QCOMPARE(ZeSystemProbe::parseKilobyteField(QByteArray(), "VmRSS:"), qint64(-1));
}

// No limit and an unusable text share the result -1, so callers treat both as unlimited.
void TstSystemProbe::cgroupLimit_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("max") << QByteArray("max\n") << qint64(-1);
    // One more than a 32-bit signed integer can hold, which shows that the limit is parsed in 64
    // bits.
    QTest::newRow("number") << QByteArray("2147483648\n") << qint64(2147483648LL);
    QTest::newRow("empty") << QByteArray() << qint64(-1);
    // A number followed by other characters is refused as a whole, not cut down to 12.
    QTest::newRow("garbage") << QByteArray("12x\n") << qint64(-1);
    QTest::newRow("negative") << QByteArray("-5\n") << qint64(-1);
}

void TstSystemProbe::cgroupLimit()
{
    QFETCH(QByteArray, text);
    QFETCH(qint64, expected);
    QCOMPARE(ZeSystemProbe::parseCgroupLimit(text), expected);
}

// The machine this runs on answers every query with a plausible figure.
void TstSystemProbe::realMachine()
{
    ZeSystemProbe probe;
    QVERIFY(probe.availablePhysicalMemory() > 0);
    // The baseline has to be read before the block below is allocated.
    const qint64 rss = probe.processWorkingSet();
    QVERIFY(rss > 0);
    QVERIFY(probe.processPeakWorkingSet() >= rss);
    // The same probe reads its files again: 64 MiB touched show in the next reading.
    {
        std::vector<char> block(64 << 20);
        // One write in each 4096 bytes is enough to make a page of that size resident; memory
        // merely reserved would not count in the working set.
        for (size_t i = 0; i < block.size(); i += 4096)
            block[i] = char(i);
        // The check asks for 48 of the 64 MiB, which leaves 16 MiB for pages the process gives
        // back in the meantime.
        QVERIFY2(probe.processWorkingSet() >= rss + (48 << 20), qPrintable(QString::number(probe.processWorkingSet())));
        QVERIFY(probe.processPeakWorkingSet() >= rss + (48 << 20));
        // Using the block after the readings keeps it alive until they are done.
        QVERIFY(block[4096] == char(4096));
    }
    QTemporaryDir dir;
    QVERIFY(probe.freeDiskSpace(dir.path()) > 0);

    ZeSysUtils utils;
    QVERIFY(utils.freeDiskSpace() > 0);
    QVERIFY(utils.availablePhysicalMemory() > 0);
}

// A file of several pages is read whole, one of /proc (size 0 by stat) too;
// a missing file gives nothing.
void TstSystemProbe::smallFileReadWhole()
{
    QTemporaryDir dir;
    QByteArray text;
    // The loop ends on the size of the text, not on i. At least 10000 bytes is more than two pages
    // of 4096, so a single short read would not return it all.
    for (int i = 0; text.size() < 10000; ++i)
        text += "Line" + QByteArray::number(i) + ":\t" + QByteArray::number(i * 7) + " kB\n";
    QFile file(dir.filePath(QStringLiteral("status")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(text), qint64(text.size()));
    // Closing writes out the buffered data, which readSmallFile needs because it opens the file by
    // name.
    file.close();
    QCOMPARE(ZeSystemProbe::readSmallFile(file.fileName()), text);
    QVERIFY(ZeSystemProbe::readSmallFile(QStringLiteral("/proc/self/status")).contains("VmRSS:"));
    QVERIFY(ZeSystemProbe::readSmallFile(dir.filePath(QStringLiteral("missing"))).isEmpty());
}

// A folder that is not made yet is measured on the volume that will hold it;
// an empty path or an impossible one gives 0.
void TstSystemProbe::freeDiskSpaceOfMissingFolder()
{
    ZeSystemProbe probe;
    QTemporaryDir dir;
    // None of the three folders exists, so the figure has to come from the nearest parent that
    // does, the temporary folder.
    QVERIFY(probe.freeDiskSpace(dir.path() + QStringLiteral("/not/yet/made")) > 0);
    QCOMPARE(probe.freeDiskSpace(QString()), qint64(0));
}

QTEST_GUILESS_MAIN(TstSystemProbe)
#include "tst_system_probe.moc"
