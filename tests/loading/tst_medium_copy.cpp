/*
 * Checks how files are copied from a medium into numbered files of a temporary folder, using real
 * files in temporary directories. A test writes sources into the medium directory, points nodes at
 * them and hands them to a ZeMediumCopier, then checks the node's local copy path, the folder
 * listing and the copier's byte count. An empty local copy path is the sign that nothing was
 * copied, because copyToTemp also returns true for a missing source or a failed write.
 * Interruption is steered by two counters, posted and handled, which the tests set by hand instead
 * of running a second thread.
 */
#include "ZeDicomDirNode.h"
#include "ZeMediumCopier.h"

#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// The value i * 7 alone repeats every 256 bytes, so the count of whole 4096-byte blocks is added
// to make neighbouring blocks differ. Byte 0 is 0, while byte 4096 is (28672 + 1) & 0xFF = 1. A
// copy that repeats or swaps two neighbouring blocks therefore fails the comparison.
QByteArray pattern(qint64 size)
{
    // The buffer may start uninitialized because the loop writes every byte of it. The size has to
    // fit an int.
    QByteArray data(int(size), Qt::Uninitialized);
    for (int i = 0; i < data.size(); ++i)
        data[i] = char((i * 7 + i / 4096) & 0xFF);
    return data;
}

// Returns the path so that a call can be nested in nodeFor. A failed write ends the whole run,
// since a missing source would otherwise look like a result of the copier.
QString writeFile(const QString& path, const QByteArray& data)
{
    // The parent is created here, so a test can put files into the target folder before the copier
    // has made it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// A file that cannot be opened gives the same empty array as an empty file, so only a comparison
// with non-empty data proves that the file is there.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The caller owns the node. Nodes share one UID by default; tests that copy several separate files
// into one folder pass a UID of their own for each, and only framesShareOneCopy repeats one on
// purpose.
ZeDicomDirNode* nodeFor(const QString& path, const QString& uid = QStringLiteral("1.2.3"), bool multiFrame = false)
{
    auto* node = new ZeDicomDirNode;
    node->setFilePath(path);
    node->setReferencedSopInstanceUid(uid);
    node->setMultiFrame(multiFrame);
    return node;
}

// 2^40 bytes of free space, so large that the disk rule stays out of the way in tests about
// something else.
constexpr qint64 Plenty = qint64(1) << 40;

} // namespace

// Qt Test runs the private slots as separate tests, diskRule once for each row of diskRule_data.
// Every slot builds its own directories and copier, so no files or counts pass between them. The
// file-size limit in writeFailureLeavesNoTarget belongs to the process, which is why that test has
// to put it back.
class TstMediumCopy : public QObject
{
    Q_OBJECT

private slots:
    void copiesAreExactAndNumbered();
    void postedWorkInterruptsTheCopy();
    void framesShareOneCopy();
    void diskRule_data();
    void diskRule();
    void failuresLeaveNoTarget();
    void writeFailureLeavesNoTarget();
    void numbersGoOnFromTheLastCopy();
    void interruptedCopyIsDoneAgain();
};

// The file name and the copy number are counted apart: with 1 and 2 taken, the first copy is file
// 3 but has copy number 1.
void TstMediumCopy::copiesAreExactAndNumbered()
{
    QTemporaryDir medium;
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/ZELVANO");
    // Names already taken by older files are skipped.
    writeFile(folder + QStringLiteral("/1"), "old");
    writeFile(folder + QStringLiteral("/2"), "old");
    // Two full chunks and a rest of 12345 bytes, so both the repeated full read and the short last
    // one are compared.
    const QByteArray data = pattern(ZeMediumCopier::ChunkSize * 2 + 12345);
    const QString source = writeFile(medium.path() + QStringLiteral("/IM1"), data);

    ZeMediumCopier copier(folder, Plenty);
    QScopedPointer<ZeDicomDirNode> node(nodeFor(source));
    QVERIFY(copier.copyToTemp(node.data()));
    QCOMPARE(node->localCopyPath(), folder + QStringLiteral("/3"));
    QCOMPARE(readAll(node->localCopyPath()), data);
    QCOMPARE(node->copyNumber(), 1);
    QCOMPARE(copier.bytesCopied(), qint64(data.size()));
    // The suffix belongs to the name being looked up: 1.mpeg is free although 1 is taken. Without
    // a suffix 1, 2 and the new 3 exist, which leaves 4.
    QCOMPARE(ZeMediumCopier::freeNumberedName(folder, QStringLiteral(".mpeg")), folder + QStringLiteral("/1.mpeg"));
    QCOMPARE(ZeMediumCopier::freeNumberedName(folder), folder + QStringLiteral("/4"));

    // A node without a file is passed over as done.
    QScopedPointer<ZeDicomDirNode> empty(nodeFor(QString()));
    QVERIFY(copier.copyToTemp(empty.data()));
    QVERIFY(empty->localCopyPath().isEmpty());
}

void TstMediumCopy::postedWorkInterruptsTheCopy()
{
    QTemporaryDir medium;
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/ZELVANO");
    // A large sparse file: only the first chunk is ever read before the copy gives way.
    const QString source = medium.path() + QStringLiteral("/BIG");
    {
        QFile big(source);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(ZeMediumCopier::ChunkSize * 64));
    }
    // One request posted and none handled stands for work that is already waiting when the copy
    // starts.
    QAtomicInt posted(1);
    QAtomicInt handled(0);
    ZeMediumCopier copier(folder, Plenty, &posted, &handled);
    QScopedPointer<ZeDicomDirNode> node(nodeFor(source));

    QVERIFY(!copier.copyToTemp(node.data()));
    QVERIFY(copier.interrupted());
    QVERIFY(node->localCopyPath().isEmpty());
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty()); // the partial target is gone
    QCOMPARE(copier.bytesCopied(), qint64(0));

    // Once the worker took the work, the same file is copied from the start.
    copier.clearInterrupted();
    // Handled now equals posted, 1 and 1, so no work is waiting. Clearing the flag alone would
    // leave the counters apart.
    handled.storeRelease(1);
    const QString small = writeFile(medium.path() + QStringLiteral("/SMALL"), pattern(1000));
    // The node is used again with a small file. The interrupted attempt left its copy path empty,
    // so it still counts as not copied.
    node->setFilePath(small);
    QVERIFY(copier.copyToTemp(node.data()));
    QVERIFY(!copier.interrupted());
    QCOMPARE(readAll(node->localCopyPath()), pattern(1000));
}

// Frames of one multi-frame file are separate nodes with the same path and UID. The first call
// makes file 1 and the next two only take over its path, so 5000 bytes are counted and not 15000.
void TstMediumCopy::framesShareOneCopy()
{
    QTemporaryDir medium;
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/ZELVANO");
    const QString source = writeFile(medium.path() + QStringLiteral("/MF"), pattern(5000));
    ZeMediumCopier copier(folder, Plenty);
    QList<ZeDicomDirNode*> frames;
    for (int k = 0; k < 3; ++k) {
        frames << nodeFor(source, QStringLiteral("1.2.9"), true);
        frames.last()->setImageNumber(quint16(k));
        QVERIFY(copier.copyToTemp(frames.last()));
    }
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"1"});
    for (ZeDicomDirNode* frame : frames)
        QCOMPARE(frame->localCopyPath(), folder + QStringLiteral("/1"));
    QCOMPARE(copier.bytesCopied(), qint64(5000));
    qDeleteAll(frames);
}

// Each row gives the free space and the copies expected from six attempts. For 25,000,000 bytes
// the product is exactly 20,000,000, which does not exceed the threshold. For 31,000,000 the limit
// is 24,800,000: three files take 24,000,000, and a fourth would bring the total to 32,000,000.
void TstMediumCopy::diskRule_data()
{
    QTest::addColumn<qint64>("freeSpace");
    QTest::addColumn<int>("copies");
    // 0.8 x free space must exceed 20,000,000 bytes before anything is copied.
    QTest::newRow("0.8 x free = 20,000,000") << qint64(25000000) << 0;
    QTest::newRow("no free space") << qint64(0) << 0;
    // Files of 8,000,000 bytes: the running total allows three, never a fourth.
    QTest::newRow("room for three") << qint64(31000000) << 3;
}

void TstMediumCopy::diskRule()
{
    QFETCH(qint64, freeSpace);
    QFETCH(int, copies);
    QTemporaryDir medium;
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/ZELVANO");
    const QByteArray data(8000000, 'x');
    ZeMediumCopier copier(folder, freeSpace);
    // Asked before the first copy, so the answer has to follow from the free space given to the
    // constructor.
    QCOMPARE(copier.diskAllowed(), copies > 0);
    int made = 0;
    // Six attempts go past the three that fit, so the refusal and the calls after it are covered
    // too.
    for (int i = 0; i < 6; ++i) {
        const QString source = writeFile(medium.path() + QStringLiteral("/F%1").arg(i), data);
        QScopedPointer<ZeDicomDirNode> node(nodeFor(source, QStringLiteral("1.2.%1").arg(i)));
        // The return value alone does not tell whether a copy was made; the path has to be checked
        // as well.
        if (copier.copyToTemp(node.data()) && !node->localCopyPath().isEmpty())
            ++made;
    }
    QCOMPARE(made, copies);
    QCOMPARE(QDir(folder).entryList(QDir::Files).size(), copies);
    QVERIFY(!copier.diskAllowed()); // once refused, copying stays off
    QVERIFY(copier.bytesCopied() <= qint64(0.8 * double(freeSpace)));
}

void TstMediumCopy::failuresLeaveNoTarget()
{
    QTemporaryDir medium;
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/ZELVANO");
    // copyFile is called directly here, so the folder must exist first. Otherwise a missing folder
    // could be the cause of the failures instead of the case under test.
    QDir().mkpath(folder);
    ZeMediumCopier copier(folder, Plenty);
    const QString source = writeFile(medium.path() + QStringLiteral("/IM"), pattern(100));

    QCOMPARE(copier.copyFile(medium.path() + QStringLiteral("/missing"), folder + QStringLiteral("/1")),
             ZeMediumCopier::NotCopied);
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/1")));
    // Source and target are the same file, which has to be refused before the target is opened for
    // writing.
    QCOMPARE(copier.copyFile(source, source), ZeMediumCopier::NotCopied);
    writeFile(folder + QStringLiteral("/2"), "keep");
    // An existing target is refused and keeps its content, so a copy cannot replace a file made by
    // someone else.
    QCOMPARE(copier.copyFile(source, folder + QStringLiteral("/2")), ZeMediumCopier::NotCopied);
    QCOMPARE(readAll(folder + QStringLiteral("/2")), QByteArray("keep"));
    // A directory cannot be read as a file: nothing is left behind.
    QCOMPARE(copier.copyFile(medium.path(), folder + QStringLiteral("/3")), ZeMediumCopier::NotCopied);
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/3")));

    // One level up, the same missing source counts as done: copyToTemp returns true and leaves the
    // path empty, so a caller can go on to the next node.
    QScopedPointer<ZeDicomDirNode> node(nodeFor(medium.path() + QStringLiteral("/missing")));
    QVERIFY(copier.copyToTemp(node.data()));
    QVERIFY(node->localCopyPath().isEmpty());
}

// A short write (here the file-size limit; the same as a full disk) removes
// the target, and the node keeps reading from the medium.
void TstMediumCopy::writeFailureLeavesNoTarget()
{
    QTemporaryDir medium;
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/ZELVANO");
    const QByteArray data = pattern(ZeMediumCopier::ChunkSize + 500000);
    // The source has to be written before the limit is lowered, or writing it would run into the
    // limit itself.
    const QString source = writeFile(medium.path() + QStringLiteral("/IM"), data);
    QDir().mkpath(folder);

    struct rlimit saved {};
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the copier can handle.
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = saved;
    // Only the soft limit drops, to 1 MiB. The hard limit stays, so the process may raise the soft
    // one again without special rights.
    limited.rlim_cur = 1 << 20;
    QCOMPARE(setrlimit(RLIMIT_FSIZE, &limited), 0);

    ZeMediumCopier copier(folder, Plenty);
    QScopedPointer<ZeDicomDirNode> node(nodeFor(source));
    // The result is kept and checked later. A failing QVERIFY returns from the test at once and
    // would leave the limit and the signal setting in force for the tests that follow.
    const bool done = copier.copyToTemp(node.data());

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    QVERIFY(done); // not an interruption
    QVERIFY(node->localCopyPath().isEmpty());
    QVERIFY(QDir(folder).entryList(QDir::Files).isEmpty());
    QCOMPARE(copier.bytesCopied(), qint64(0));
}

// Runs the tests without a GUI. The moc output is included because the Q_OBJECT class is declared
// in a source file; slots may still be defined below, since moc needs only the declaration.
QTEST_GUILESS_MAIN(TstMediumCopy)
#include "tst_medium_copy.moc"

void TstMediumCopy::numbersGoOnFromTheLastCopy()
{
    QTemporaryDir medium;
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/ZELVANO");
    ZeMediumCopier copier(folder, Plenty);
    QList<ZeDicomDirNode*> nodes;
    // The size depends on k, so file 300 holds 400 bytes and files cannot be mistaken for each
    // other. The node joins the list before the copy runs, and the list frees it at the end.
    auto copyOne = [&](int k) {
        const QString source = writeFile(medium.path() + QStringLiteral("/IM%1").arg(k), pattern(100 + k));
        nodes.append(nodeFor(source, QStringLiteral("1.2.%1").arg(k)));
        return copier.copyToTemp(nodes.last());
    };
    for (int k = 1; k <= 300; ++k)
        QVERIFY(copyOne(k));
    for (int k = 1; k <= 300; ++k) {
        QCOMPARE(nodes.at(k - 1)->localCopyPath(), folder + QLatin1Char('/') + QString::number(k));
        QCOMPARE(nodes.at(k - 1)->copyNumber(), k);
    }
    QCOMPARE(readAll(folder + QStringLiteral("/300")), pattern(400));

    // Names taken outside the program are skipped; a name freed below the
    // last copy is not taken again.
    writeFile(folder + QStringLiteral("/301"), "other");
    writeFile(folder + QStringLiteral("/302"), "other");
    QVERIFY(QFile::remove(folder + QStringLiteral("/7")));
    // The last copy was 300, and 301 and 302 are taken, so 303 follows. Number 7 is free again but
    // lies below the last copy; a search from 1 would have picked it.
    QVERIFY(copyOne(301));
    QCOMPARE(nodes.last()->localCopyPath(), folder + QStringLiteral("/303"));
    QVERIFY(copyOne(302));
    QCOMPARE(nodes.last()->localCopyPath(), folder + QStringLiteral("/304"));
    QCOMPARE(readAll(folder + QStringLiteral("/301")), QByteArray("other"));
    QVERIFY(!QFileInfo::exists(folder + QStringLiteral("/7")));
    qDeleteAll(nodes);
}

void TstMediumCopy::interruptedCopyIsDoneAgain()
{
    QTemporaryDir medium;
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/ZELVANO");
    const QByteArray data = pattern(ZeMediumCopier::ChunkSize * 3 + 17);
    const QString source = writeFile(medium.path() + QStringLiteral("/IM"), data);
    QAtomicInt posted(0);
    QAtomicInt handled(0);
    ZeMediumCopier copier(folder, Plenty, &posted, &handled);
    QScopedPointer<ZeDicomDirNode> first(nodeFor(writeFile(medium.path() + QStringLiteral("/FIRST"), "first")));
    // Both counters are 0, so this copy runs through and takes the name 1.
    QVERIFY(copier.copyToTemp(first.data()));

    // A request is posted while the copy runs: the copy stops after its
    // first chunk and its target is deleted.
    posted.ref();
    QScopedPointer<ZeDicomDirNode> node(nodeFor(source, QStringLiteral("1.2.4")));
    QVERIFY(!copier.copyToTemp(node.data()));
    QVERIFY(copier.interrupted());
    QVERIFY(node->localCopyPath().isEmpty());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("1")});

    // The worker took the request: the same file is copied again, whole,
    // under the name the interrupted copy had.
    handled.ref();
    copier.clearInterrupted();
    QVERIFY(copier.copyToTemp(node.data()));
    QCOMPARE(node->localCopyPath(), folder + QStringLiteral("/2"));
    QCOMPARE(readAll(node->localCopyPath()), data);
    // The 5 bytes are the text of the first file. The interrupted attempt adds nothing to the
    // count.
    QCOMPARE(copier.bytesCopied(), qint64(data.size() + 5));
}
