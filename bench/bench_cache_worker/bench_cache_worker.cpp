// The cache worker on its own thread, driven the way the grid boxes drive it:
// chunks of at most 501 elements in series order; after each answer every
// image is let go as a cleared cell does (reference released, image moved
// back to the worker's thread). Prints the time to the first image, the
// throughput, the peak resident size and the answers by stop mode, next to
// the same files decoded and rendered by DCMTK alone (wall and CPU seconds).
// --baseline: DCMTK alone only.
// --preload: the worker's whole background pass over one series with the
//   real waits, after one request for its first image.
// --keywords: the cost of one attribute read by keyword.
// --copies N: the cost of one background copy as copies accumulate.
//
// usage: bench_cache_worker [--medium DIR] [--series N] [--slices M]
//                           [--baseline | --preload | --keywords | --copies N]
#include "ZeBaseThread.h"
#include "ZeCacheHandler.h"
#include "ZeCodecs.h"
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeMediumCopier.h"
#include "ZeMemoryBudget.h"
#include "ZeSeriesListCopies.h"
#include "ZeSystemProbe.h"
#include "ZePath.h"
#include "ZeProcessors.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcpixel.h"
#include "dcmtk/dcmdata/dcpixseq.h"
#include "dcmtk/dcmdata/dcpxitem.h"
#include "dcmtk/dcmdata/dcxfer.h"
#include "dcmtk/dcmdata/dcrledrg.h"
#include "dcmtk/dcmimgle/dcmimage.h"
#include "dcmtk/dcmjpeg/djdecode.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QThread>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <map>

#include <sys/resource.h>

namespace {

constexpr int ChunkSize = 501;

// What the command line asked for. The defaults give 4 series of 300 slices, 1200 images, through
// the worker.
struct Options
{
    QString medium;
    int series = 4;
    int slices = 300;
    bool baseline = false;
    bool preload = false;
    bool keywords = false;
    // 0 means that the copy mode was not asked for. main raises a given number to at least 200,
    // which runCopies relies on.
    int copies = 0;
};

double mib(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

// CPU seconds of the process so far (user + system, all threads).
double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Result of one timed pass: images that came through, wall milliseconds and CPU seconds. A pass
// that could not run leaves all three at 0, so the printing code tests a value before it divides
// by it.
struct Baseline
{
    int done = 0;
    qint64 ms = 0;
    double cpu = 0;
};

// Loads, decodes and renders every file once with DCMTK alone, in one thread:
// through the program's registered decoders, or (plain) through DCMTK's own
// JPEG and RLE registrations alone, as a program using DCMTK as it comes would.
Baseline decodeWithDcmtk(const QStringList& files, bool plain = false)
{
    Baseline result;
    if (plain) {
        DcmRLEDecoderRegistration::registerCodecs();
        DJDecoderRegistration::registerCodecs(EDC_photometricInterpretation, EUC_default, EPC_default,
                                              OFFalse);
    } else {
        // Paired with release() below. Both kinds of registration happen before the clock starts,
        // so their cost is not measured, and both are undone before returning, so that runPreload
        // can call this twice with different decoders.
        ZeCodecs::acquire(); // DCMTK's JPEG and RLE decoders and the JPEG 2000 one
    }
    QElapsedTimer clock;
    const double cpu = cpuSeconds();
    clock.start();
    for (const QString& file : files) {
        DcmFileFormat format;
        // A file that does not load or decode is passed over without being counted, so callers
        // compare done with the number of files to see whether the whole set was measured.
        if (format.loadFile(toDcmtkPath(file).constData()).bad())
            continue;
        DicomImage image(&format, format.getDataset()->getOriginalXfer());
        if (image.getStatus() != EIS_Normal)
            continue;
        // The window spans the smallest to the largest pixel value, so no file needs a window of
        // its own. Asking for 8-bit output then makes DCMTK really render, which the timing is
        // meant to include.
        image.setMinMaxWindow();
        if (image.getOutputData(8))
            ++result.done;
    }
    result.ms = clock.elapsed();
    result.cpu = cpuSeconds() - cpu;
    if (plain) {
        DJDecoderRegistration::cleanup();
        DcmRLEDecoderRegistration::cleanup();
    } else {
        ZeCodecs::release();
    }
    return result;
}

// CPU seconds of the finished children (user + system).
double childCpuSeconds()
{
    // RUSAGE_CHILDREN covers only children that have ended and been waited for. A reading taken
    // while opj_decompress still runs would miss it.
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// OpenJPEG alone: the files' JPEG 2000 code-streams (one frame each) decoded by
// opj_decompress in one process, on as many threads as the program's codec
// uses in a background pass (the processors this process may run on). done
// is 0 when the files hold no JPEG 2000.
Baseline decodeWithOpenJpeg(const QStringList& files)
{
    Baseline result;
    QTemporaryDir dir;
    int streams = 0;
    for (const QString& file : files) {
        DcmFileFormat format;
        if (format.loadFile(toDcmtkPath(file).constData()).bad())
            continue;
        DcmDataset* data = format.getDataset();
        const E_TransferSyntax syntax = data->getOriginalXfer();
        // One file in another syntax ends the whole comparison with done still 0, even when
        // earlier files were already extracted: a time for part of the files could not be set
        // beside the other figures.
        if (syntax != EXS_JPEG2000LosslessOnly && syntax != EXS_JPEG2000)
            return result;
        DcmElement* element = nullptr;
        DcmPixelSequence* sequence = nullptr;
        DcmPixelItem* item = nullptr;
        Uint8* bytes = nullptr;
        // Item 0 of an encapsulated pixel sequence is the offset table, so the code-stream is
        // taken from item 1. Only that item is read, which is enough for one frame stored in one
        // fragment.
        if (data->findAndGetElement(DCM_PixelData, element).bad() || !element ||
            static_cast<DcmPixelData*>(element)->getEncapsulatedRepresentation(syntax, nullptr, sequence).bad() ||
            !sequence || sequence->getItem(item, 1).bad() || !item || item->getUint8Array(bytes).bad() || !bytes)
            continue;
        // The files are numbered by the streams written so far, not by the input, so skipped files
        // leave no gap: f00000.j2k, f00001.j2k and so on. Each is closed at the end of its loop
        // pass, before the decoder starts.
        QFile out(dir.filePath(QStringLiteral("f%1.j2k").arg(streams, 5, 10, QLatin1Char('0'))));
        if (!out.open(QIODevice::WriteOnly))
            continue;
        out.write(reinterpret_cast<const char*>(bytes), qint64(item->getLength()));
        ++streams;
    }
    if (streams == 0)
        return result;
    const QString outDir = dir.filePath(QStringLiteral("out"));
    QDir().mkpath(outDir);
    QProcess opj;
    opj.setWorkingDirectory(outDir);
    // The children's total runs over the life of the process, so only the difference between this
    // reading and the one after the wait belongs to this decoder.
    const double cpu = childCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    opj.start(QStringLiteral("opj_decompress"),
              {"-ImgDir", dir.path(), "-OutFor", "RAWL", "-quiet", "-threads",
               QString::number(zeUsableProcessors())});
    // Waits up to ten minutes. A program that is not installed, runs too long or returns an error
    // leaves done at 0, and runPreload then prints no OpenJPEG line.
    if (!opj.waitForFinished(600000) || opj.exitCode() != 0) {
        std::fprintf(stderr, "opj_decompress failed: %s\n", opj.readAllStandardError().constData());
        return result;
    }
    result.ms = clock.elapsed();
    result.cpu = childCpuSeconds() - cpu;
    result.done = streams;
    return result;
}

// Guesses from the newest modification time whether the files may still be in memory: written less
// than 600 s ago counts as probably warm. It does not ask the system, so the text is only a hint
// for reading the timings.
void printCacheState(const QStringList& files)
{
    qint64 newest = 0;
    for (const QString& f : files)
        newest = qMax(newest, QFileInfo(f).lastModified().toSecsSinceEpoch());
    const qint64 age = QDateTime::currentSecsSinceEpoch() - newest;
    std::printf("files written %lld s ago (%s page cache)\n", static_cast<long long>(age),
                age < 600 ? "probably warm" : "possibly cold");
}

// Plays the part of the program's controller towards the worker. begin() asks for one image; each
// answer removes what came from pending and asks for the next chunk, until nothing is left and
// stop() is posted. With 1200 elements and complete answers the requests hold 1, 501, 501 and 197.
// It stays on the main thread while the worker runs on its own, so the two meet only through
// signals and the counter in notePendingWork().
class Driver : public QObject
{
    Q_OBJECT

public:
    QList<tag_BUFFER_ELEMENT> all;
    QList<tag_BUFFER_ELEMENT> pending;
    QThread* workerThread = nullptr;
    ZeCacheHandler* worker = nullptr;
    bool firstOnly = false; // one request for the first image, then nothing more
    // Time of the latest answer on clock, -1 before the first one. The poll in runPreload waits
    // for it to leave -1.
    qint64 lastAnswerMs = -1;
    QElapsedTimer clock;
    qint64 firstMs = -1;
    qint64 totalMs = -1;
    int delivered = 0;
    int rounds = 0;
    // Number of answers for each stop mode, keyed by the mode's integer value.
    std::map<int, int> modes;
    // True until the first answer has come, so that firstMs is set once.
    bool firstAlone = true;

signals:
    void requestImagesToThread(QList<tag_BUFFER_ELEMENT> list, bool activeTimer);
    void stopCacheHandler();
    void startCacheHandler();

public slots:
    void begin()
    {
        pending = all;
        clock.start();
        // The first image is asked for alone, so its time does not include the rest of a chunk.
        post(pending.mid(0, 1));
    }
    void getImagesFromThread(QList<ZeDicomImage*> images, bool, ZeThread::StopMode mode)
    {
        ++modes[int(mode)];
        ++rounds;
        lastAnswerMs = clock.elapsed();
        if (firstAlone) {
            firstMs = clock.elapsed();
            firstAlone = false;
        }
        // Elements whose image arrived. A null entry adds nothing here, so its element stays in
        // pending and is asked for again.
        QList<tag_BUFFER_ELEMENT> served;
        for (ZeDicomImage* image : images) {
            if (!image)
                continue;
            // Read before deliveryDone(), since the image is handed to the worker's thread there
            // and should not be touched from this one afterwards.
            served.append(image->element());
            // As the controller ends a delivery: the image goes back to the
            // worker, which nobody here holds it for.
            image->deliveryDone(workerThread);
            ++delivered;
        }
        // Filtering keeps the order of what is left, so the next chunk goes on in series order,
        // with elements that did not come at its front.
        QList<tag_BUFFER_ELEMENT> rest;
        for (const tag_BUFFER_ELEMENT& e : pending) {
            if (!served.contains(e))
                rest.append(e);
        }
        pending = rest;
        // The times are already noted. In this mode the poll in runPreload decides when to stop,
        // so no further request goes out.
        if (firstOnly)
            return;
        // The limit on rounds ends a run in which some element is never delivered. pending is then
        // not empty, and runWorker returns 1.
        if (pending.isEmpty() || rounds > 100000) {
            totalMs = clock.elapsed();
            stop();
            return;
        }
        post(pending.mid(0, ChunkSize));
    }

public:
    // Counted as the worker's pending work before it is posted, as the
    // program's controller does.
    void post(const QList<tag_BUFFER_ELEMENT>& list)
    {
        worker->notePendingWork();
        emit requestImagesToThread(list, true);
    }
    // Begins the shutdown: the worker's closeParentThread ends its thread's event loop, and the
    // thread's finished signal then quits the application loop in which the run function waits.
    void stop()
    {
        worker->notePendingWork();
        emit stopCacheHandler();
    }
};

// Times the delivery of every image on request. It returns 0 only when nothing stayed pending, so
// an incomplete run can be told from a slow one by the exit code.
int runWorker(const Options& options, const ZeSeriesLists& lists, const QStringList& files)
{
    // DCMTK alone first: it also leaves the files in the page cache for the worker.
    const Baseline alone = decodeWithDcmtk(files);
    ZeSystemProbe probe;
    // Taken after the DCMTK pass, so that pass does not count as CPU time of the worker.
    const double cpuBefore = cpuSeconds();
    QTemporaryDir temp;
    Driver driver;
    // The series are joined into one flat list, one after another, so a chunk may hold the end of
    // one series and the start of the next.
    for (auto* series : lists) {
        for (ZeDicomDirNode* node : *series) {
            tag_BUFFER_ELEMENT e;
            e.sSOP = node->referencedSopInstanceUid();
            e.sType = node->directoryRecordType();
            driver.all.append(e);
        }
    }
    auto* thread = new ZeBaseThread;
    // The worker gets a clone of the tree. The original lists stay with main, which deletes them
    // after the run.
    auto* worker = new ZeCacheHandler(cloneSeriesListsUnloaded(lists), nullptr, &probe, ZeCacheTimings(),
                                      temp.path() + QStringLiteral("/ZELVANO"));
    driver.workerThread = thread;
    driver.worker = worker;
    QObject::connect(&driver, &Driver::startCacheHandler, worker, &ZeCacheHandler::doWork);
    QObject::connect(&driver, &Driver::requestImagesToThread, worker, &ZeCacheHandler::loadCache);
    QObject::connect(&driver, &Driver::stopCacheHandler, worker, &ZeCacheHandler::stopThread);
    QObject::connect(worker, &ZeCacheHandler::listIsLoad, &driver, &Driver::getImagesFromThread);
    // The copy sent with this signal has to be deleted by its receiver. Nothing here shows an
    // expanded series, so it is dropped at once, inside the emit, on the thread that emits.
    QObject::connect(worker, &ZeCacheHandler::espandSeries, worker,
                     [](ZeSeriesLists copy, tag_ESPANSION) { deleteSeriesLists(copy); }, Qt::DirectConnection);
    QObject::connect(worker, &ZeCacheHandler::fatalError, [](QString message) {
        std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
    });
    QObject::connect(worker, &ZeCacheHandler::closeParentThread, thread, &QThread::quit);
    QObject::connect(thread, &QThread::finished, qApp, &QCoreApplication::quit);
    // The connections above without an explicit type choose direct or queued delivery when a
    // signal is emitted, so making them before this move still gives queued calls into the
    // worker's thread.
    worker->moveToThread(thread);
    thread->start();
    // Zero timers fire once exec() is running, so the quit at the end of the run cannot come
    // before there is a loop to end.
    QTimer::singleShot(0, &driver, &Driver::begin);
    QTimer::singleShot(0, &driver, [&driver]() { emit driver.startCacheHandler(); });
    qApp->exec();
    // finished is emitted just before the thread really ends. Waiting here makes it right to read
    // the worker's counters and delete both objects from this thread.
    thread->wait();
    const double cpu = cpuSeconds() - cpuBefore;

    // Counts each image as 512 x 512 pixels of 2 bytes, half a MiB: 1200 images make 600 MiB. The
    // cast comes first because in int arithmetic 4096 images would already overflow.
    const qint64 raw = qint64(driver.all.size()) * 512 * 512 * 2;
    const qint64 peak = probe.processPeakWorkingSet();
    std::printf("cache worker: %d images of %d series x %d slices\n", driver.all.size(), options.series,
                options.slices);
    printCacheState(files);
    std::printf("first image delivered: %lld ms\n", static_cast<long long>(driver.firstMs));
    // totalMs stays -1 when the run ended before the last answer; the rate then prints as 0.
    std::printf("all images delivered: %lld ms, %.1f images/s\n", static_cast<long long>(driver.totalMs),
                driver.totalMs > 0 ? 1000.0 * driver.delivered / double(driver.totalMs) : 0.0);
    std::printf("peak RSS: %.1f MiB, %.2f x the raw pixel size (%.1f MiB)\n", mib(peak),
                raw > 0 ? double(peak) / double(raw) : 0.0, mib(raw));
    std::printf("budget: %.1f MiB, evictions: %d\n", mib(worker->memoryBudget()), worker->evictions());
    // Reading a mode that never occurred inserts it with 0, so all four counts can be printed
    // without a test. The labels follow the integer values 0 to 3.
    std::printf("answers: complete %d, incomplete %d, partial %d, mismatch %d\n", driver.modes[0], driver.modes[1],
                driver.modes[2], driver.modes[3]);
    std::printf("CPU: %.2f s\n", cpu);
    std::printf("DCMTK alone, same files: %d images in %lld ms, CPU %.2f s\n", alone.done,
                static_cast<long long>(alone.ms), alone.cpu);
    std::printf("ratio to DCMTK alone: wall %.2f x, CPU %.2f x\n",
                alone.ms > 0 ? double(driver.totalMs) / double(alone.ms) : 0.0, alone.cpu > 0 ? cpu / alone.cpu : 0.0);
    worker->freeUnreferencedImages();
    delete worker;
    delete thread;
    return driver.pending.isEmpty() ? 0 : 1;
}

int runBaseline(const QStringList& files)
{
    ZeSystemProbe probe;
    printCacheState(files);
    const Baseline alone = decodeWithDcmtk(files);
    std::printf("DCMTK alone: %d images in %lld ms, %.1f images/s, CPU %.2f s\n", alone.done,
                static_cast<long long>(alone.ms), alone.ms > 0 ? 1000.0 * alone.done / double(alone.ms) : 0.0,
                alone.cpu);
    std::printf("peak RSS: %.1f MiB\n", mib(probe.processPeakWorkingSet()));
    // One file that DCMTK could not decode is enough for exit code 1.
    return alone.done == files.size() ? 0 : 1;
}

// The worker with the program's own waits over one series: one request for
// the first image (what the program asks first), then nothing; the time from
// that answer until every file is copied and every image built.
int runPreload(const ZeSeriesLists& lists, const QStringList& files)
{
    // Both DCMTK passes run before the worker exists, so they do not compete with it for
    // processors or add to its CPU time.
    const Baseline alone = decodeWithDcmtk(files);
    const Baseline plain = decodeWithDcmtk(files, true);
    // Sum of the memory costs of the loaded files. The poll below takes the pass as built once the
    // worker holds this many bytes. A file that does not load is left out, or the sum could never
    // be reached.
    qint64 costs = 0;
    for (const QString& file : files) {
        ZeDicom dicom(file);
        try {
            dicom.load();
        } catch (const QString&) {
            continue;
        }
        costs += ZeMemoryBudget::memoryCostOf(&dicom);
    }
    ZeSystemProbe probe;
    QTemporaryDir temp;
    const QString folder = temp.path() + QStringLiteral("/ZELVANO");
    Driver driver;
    driver.firstOnly = true;
    for (auto* series : lists) {
        for (ZeDicomDirNode* node : *series) {
            tag_BUFFER_ELEMENT e;
            e.sSOP = node->referencedSopInstanceUid();
            e.sType = node->directoryRecordType();
            driver.all.append(e);
        }
    }
    const ZeCacheTimings timings; // the program's: 3000 ms preload timer, 20 ms a pass
    auto* thread = new ZeBaseThread;
    auto* worker = new ZeCacheHandler(cloneSeriesListsUnloaded(lists), nullptr, &probe, timings, folder);
    driver.workerThread = thread;
    driver.worker = worker;
    QObject::connect(&driver, &Driver::startCacheHandler, worker, &ZeCacheHandler::doWork);
    QObject::connect(&driver, &Driver::requestImagesToThread, worker, &ZeCacheHandler::loadCache);
    QObject::connect(&driver, &Driver::stopCacheHandler, worker, &ZeCacheHandler::stopThread);
    QObject::connect(worker, &ZeCacheHandler::listIsLoad, &driver, &Driver::getImagesFromThread);
    QObject::connect(worker, &ZeCacheHandler::espandSeries, worker,
                     [](ZeSeriesLists copy, tag_ESPANSION) { deleteSeriesLists(copy); }, Qt::DirectConnection);
    QObject::connect(worker, &ZeCacheHandler::closeParentThread, thread, &QThread::quit);
    QObject::connect(thread, &QThread::finished, qApp, &QCoreApplication::quit);
    worker->moveToThread(thread);
    thread->start();

    const int n = files.size();
    // 0 stands for not yet read. The poll sets it on its first tick after the answer, so the CPU
    // count begins up to about one poll interval later than the wall time.
    double cpuAtAnswer = 0;
    qint64 doneMs = -1;
    double cpuDone = 0;
    constexpr qint64 GiveUpMs = 300000;
    QTimer poll;
    poll.setInterval(20); // cheap: the folder is listed only once the images are built
    // Watches the pass from outside, since no signal used here tells that it is complete. The
    // lambda holds references to locals of this function, which stay alive because exec() below
    // returns only after the worker's thread has ended.
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        if (driver.lastAnswerMs < 0)
            return;
        if (cpuAtAnswer == 0)
            cpuAtAnswer = cpuSeconds();
        const bool built = worker->heldImageBytes() >= costs;
        const bool copied = built && QDir(folder).entryList(QDir::Files).size() >= n;
        // Ends on success or 300 s after the last answer. In the second case doneMs keeps its -1,
        // which gives the NOT FINISHED line and return value 1.
        if ((copied && built) || driver.clock.elapsed() - driver.lastAnswerMs > GiveUpMs) {
            poll.stop();
            if (copied && built) {
                doneMs = driver.clock.elapsed();
                cpuDone = cpuSeconds();
            }
            driver.stop();
        }
    });
    poll.start();
    // The worker is not started idle: the request comes first, as after the splash.
    QTimer::singleShot(0, &driver, &Driver::begin);
    qApp->exec();
    thread->wait();

    const qint64 peak = probe.processPeakWorkingSet();
    // The time the pass spends waiting by design: the preload timer once and one sleep for each
    // image. For 300 images that is 3000 + 20 x 300 = 9000 ms.
    const double waitsMs = timings.preloadMs + double(timings.passSleepMs) * n;
    std::printf("background pass: %d images of one series\n", n);
    printCacheState(files);
    std::printf("first image delivered: %lld ms after its request\n", static_cast<long long>(driver.lastAnswerMs));
    if (doneMs < 0) {
        std::printf("NOT FINISHED: not every file copied and image built %lld s after the last answer\n",
                    static_cast<long long>(GiveUpMs / 1000));
    } else {
        const double wall = double(doneMs - driver.lastAnswerMs);
        const double cpu = cpuDone - cpuAtAnswer;
        // The waits and one plain decoding, plus a tenth. With 9000 ms of waits and 2000 ms for
        // DCMTK the goal is 12100 ms.
        const double goal = 1.1 * (waitsMs + double(alone.ms));
        std::printf("after the last answer, all copied and built: %.0f ms\n", wall);
        std::printf("  the waits of the loop: preload timer %d ms + %d passes x %d ms = %.0f ms\n",
                    timings.preloadMs, n, timings.passSleepMs, waitsMs);
        std::printf("  DCMTK alone, same files: %lld ms, CPU %.2f s\n", static_cast<long long>(alone.ms), alone.cpu);
        // Run only now, after the worker's thread has ended and its CPU time has been read, so the
        // two do not disturb each other.
        const Baseline opj = decodeWithOpenJpeg(files);
        if (opj.done > 0)
            std::printf("  OpenJPEG alone (opj_decompress, %d code-streams, one process): %lld ms, CPU %.2f s\n",
                        opj.done, static_cast<long long>(opj.ms), opj.cpu);
        std::printf("  wall: %.2f x (waits + DCMTK) [goal 1.10: %.0f ms]\n", wall / (waitsMs + double(alone.ms)),
                    goal);
        std::printf("  wall: %.2f x the waits alone\n", wall / waitsMs);
        std::printf("  CPU: %.2f s, %.2f x DCMTK alone [goal 1.30]\n", cpu, alone.cpu > 0 ? cpu / alone.cpu : 0.0);
        // The CPU ratio makes sense only when plain DCMTK decoded every file. With fewer it did
        // less work, and the ratio would make the worker look too costly.
        if (plain.done == n)
            std::printf(
                "  plain DCMTK (its own JPEG and RLE decoders only), same files: %lld ms, CPU %.2f s; "
                "CPU %.2f x plain DCMTK\n",
                static_cast<long long>(plain.ms), plain.cpu, plain.cpu > 0 ? cpu / plain.cpu : 0.0);
        else
            std::printf(
                "  plain DCMTK (its own JPEG and RLE decoders only): %d of %d files decoded, no floor\n",
                plain.done, n);
    }
    std::printf("peak RSS (VmHWM): %.1f MiB\n", mib(peak));
    worker->freeUnreferencedImages();
    delete worker;
    delete thread;
    return doneMs < 0 ? 1 : 0;
}

// One attribute read by keyword through the file object, against DCMTK's
// own search by name and its read by tag.
int runKeywords(const QStringList& files)
{
    static const char* const keywords[] = {
        "Rows", "Columns", "BitsAllocated", "BitsStored", "HighBit", "PixelRepresentation",
        "PhotometricInterpretation", "SamplesPerPixel", "NumberOfFrames", "FrameTime", "WindowCenter",
        "WindowWidth", "RescaleSlope", "RescaleIntercept", "SOPInstanceUID", "SOPClassUID", "Modality",
        "SeriesTime", "AcquisitionTime", "ContentTime", "SliceLocation", "ImageType", "SeriesDescription",
        "PixelSpacing", "ImagerPixelSpacing", "ImagePositionPatient", "ImageOrientationPatient", "PatientName",
        "PatientID", "StudyDate", "Laterality"};
    // Taken from the array, so a keyword can be added or removed without touching the divisions
    // below.
    constexpr int Count = int(sizeof(keywords) / sizeof(keywords[0]));
    ZeDicom dicom(files.first());
    try {
        dicom.load();
    } catch (const QString& message) {
        std::fprintf(stderr, "%s\n", qPrintable(message));
        return 2;
    }
    constexpr int Rounds = 2000;
    QElapsedTimer clock;
    clock.start();
    int found = 0;
    for (int r = 0; r < Rounds; ++r) {
        for (const char* keyword : keywords) {
            QString value;
            // Counts hits over all rounds; divided by Rounds when printed, it gives how many of
            // the keywords the file holds.
            found += dicom.readString(keyword, &value) ? 1 : 0;
        }
    }
    // Nanoseconds to microseconds, then by the number of reads: 2000 rounds of 31 keywords are
    // 62000 reads, so 62 ms in total would be 1 us a read.
    const double byName = double(clock.nsecsElapsed()) / 1000.0 / (double(Rounds) * Count);
    clock.restart();
    // Only 20 rounds here, 620 searches, and the division below uses the same 20. Changing one
    // means changing the other.
    for (int r = 0; r < 20; ++r) {
        for (const char* keyword : keywords) {
            DcmTag tag;
            DcmTag::findTagFromName(keyword, tag);
        }
    }
    const double search = double(clock.nsecsElapsed()) / 1000.0 / (20.0 * Count);
    DcmFileFormat format;
    // Loaded before the clock is restarted, so the figure holds only the reads by tag.
    format.loadFile(toDcmtkPath(files.first()).constData());
    clock.restart();
    for (int r = 0; r < Rounds; ++r) {
        OFString value;
        format.getDataset()->findAndGetOFString(DCM_SliceLocation, value);
    }
    const double byTag = double(clock.nsecsElapsed()) / 1000.0 / double(Rounds);
    std::printf("attribute read by keyword (ZeDicom::readString, %d keywords, %d found): %.2f us a read\n", Count,
                found / Rounds, byName);
    std::printf("DCMTK's dictionary search by name alone: %.2f us; read by tag: %.3f us\n", search, byTag);
    return 0;
}

// Background copies of the medium's files one after another, the way the
// worker makes them; the mean cost of one copy at the start and at the end.
int runCopies(const QStringList& files, int copies)
{
    QTemporaryDir temp;
    // The shift is made in qint64 because 1 << 40 does not fit an int.
    ZeMediumCopier copier(temp.path() + QStringLiteral("/ZELVANO"), qint64(1) << 40);
    constexpr int Window = 100;
    QList<double> costs;
    QElapsedTimer clock;
    for (int k = 0; k < copies; ++k) {
        ZeDicomDirNode node;
        // The files are used in turn when more copies are asked for than there are files, while
        // the UID is the running number. With 300 files, k = 300 copies file 0 again under UID
        // 300, so no two nodes share a UID.
        node.setFilePath(files.at(k % files.size()));
        node.setReferencedSopInstanceUid(QString::number(k));
        // Started anew for each copy, so setting up the node is not timed.
        clock.start();
        // A copy counts only when the node also knows its local path. The first failure ends the
        // run, since a gap would shift the windows averaged below.
        if (!copier.copyToTemp(&node) || node.localCopyPath().isEmpty()) {
            std::fprintf(stderr, "copy %d failed\n", k + 1);
            return 1;
        }
        costs.append(double(clock.nsecsElapsed()) / 1000.0);
    }
    // Mean of the Window costs beginning at index from. With at least 200 copies the first and
    // last hundred both exist and do not overlap: for 200 they are 0-99 and 100-199. A growing
    // cost per copy shows as a difference between them.
    auto mean = [&](int from) {
        double sum = 0;
        for (int k = from; k < from + Window; ++k)
            sum += costs.at(k);
        return sum / Window;
    };
    std::printf("background copies: %d of %.0f KiB files\n", copies, double(QFileInfo(files.first()).size()) / 1024);
    std::printf("  copies 1-%d: %.0f us a copy; copies %d-%d: %.0f us a copy\n", Window, mean(0),
                copies - Window + 1, copies, mean(copies - Window));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Has to come before the application object, which chooses its platform plugin when
    // constructed. A platform already set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        // An option that takes a value matches only when another argument follows. As the last
        // argument it falls through to the usage text.
        if (args.at(i) == QLatin1String("--medium") && i + 1 < args.size())
            options.medium = args.at(++i);
        else if (args.at(i) == QLatin1String("--series") && i + 1 < args.size())
            options.series = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--slices") && i + 1 < args.size())
            options.slices = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--baseline"))
            options.baseline = true;
        else if (args.at(i) == QLatin1String("--preload"))
            options.preload = true;
        else if (args.at(i) == QLatin1String("--keywords"))
            options.keywords = true;
        else if (args.at(i) == QLatin1String("--copies") && i + 1 < args.size())
            options.copies = qMax(200, args.at(++i).toInt());
        else {
            // Exit code 2 stands for a run that could not begin, 1 for one that began and did not
            // complete.
            std::fprintf(stderr, "usage: bench_cache_worker [--medium DIR] [--series N] [--slices M] "
                                 "[--baseline | --preload | --keywords | --copies N]\n");
            return 2;
        }
    }
    // The small medium is chosen only when both numbers are small: 1 series of 20 slices uses it,
    // 2 series of 20 slices do not.
    if (options.medium.isEmpty())
        options.medium = options.series <= 1 && options.slices <= 20 ? QStringLiteral(ZE_BENCH_SMOKE_MEDIUM)
                                                                      : QStringLiteral(ZE_BENCH_MEDIUM);
    const QString dicomDir = options.medium + QStringLiteral("/DICOMDIR");
    if (!QFileInfo::exists(dicomDir)) {
        std::fprintf(stderr, "no medium at %s: build bench_cache_worker_medium (or _smoke_medium) first\n",
                     qPrintable(options.medium));
        return 2;
    }

    ZeSeriesLists lists;
    QList<QList<QList<ZeDicomDirNode*>*>*> patients;
    {
        // The reader lives only in this block. The lists and nodes it returned are freed by the
        // code below.
        ZeDicom reader(dicomDir);
        try {
            patients = reader.readDicomDir(options.medium + QLatin1Char('/'));
        } catch (const QString& message) {
            std::fprintf(stderr, "%s\n", qPrintable(message));
            return 2;
        }
    }
    if (patients.isEmpty())
        return 2;
    // The first series and slices asked for; the rest of the tree is dropped.
    for (int s = 0; s < patients.first()->size(); ++s) {
        // A series that is wanted moves into lists and loses slices from its end, so the first
        // ones stay in order. Any other series is freed here with its nodes.
        QList<ZeDicomDirNode*>* series = patients.first()->at(s);
        if (s < options.series) {
            while (series->size() > options.slices)
                delete series->takeLast();
            lists.append(series);
        } else {
            qDeleteAll(*series);
            delete series;
        }
    }
    for (int p = 1; p < patients.size(); ++p) {
        deleteSeriesLists(*patients.at(p));
        delete patients.at(p);
    }
    // Frees only the outer list. Its series are by now either in lists or deleted, so going deeper
    // would free nodes still in use.
    delete patients.first();
    QStringList files;
    for (auto* series : lists) {
        for (ZeDicomDirNode* node : *series)
            files << node->filePath();
    }
    int result = 0;
    // The first mode that applies wins in this order, whatever the order on the command line.
    // Without a mode the full delivery run is made.
    if (options.baseline)
        result = runBaseline(files);
    else if (options.preload)
        result = runPreload(lists, files);
    else if (options.keywords)
        result = runKeywords(files);
    else if (options.copies > 0)
        result = runCopies(files, options.copies);
    else
        result = runWorker(options, lists, files);
    // The run functions only borrow the nodes, so they are freed here, once, after whichever mode
    // ran.
    deleteSeriesLists(lists);
    return result;
}

#include "bench_cache_worker.moc"
