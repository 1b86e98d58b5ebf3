// The cache worker on its own thread, driven the way the grid boxes drive it:
// chunks of at most 501 elements in series order; after each answer every
// image is let go as a cleared cell does (reference released, image moved
// back to the worker's thread). Prints the time to the first image, the
// throughput, the peak resident size and the answers by stop mode.
// --baseline decodes and renders the same files with DCMTK alone.
//
// usage: bench_cache_worker [--medium DIR] [--series N] [--slices M] [--baseline]
#include "ZeBaseThread.h"
#include "ZeCacheHandler.h"
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeSeriesListCopies.h"
#include "ZeSystemProbe.h"
#include "ZePath.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmimgle/dcmimage.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <map>

namespace {

constexpr int ChunkSize = 501;

struct Options
{
    QString medium;
    int series = 4;
    int slices = 300;
    bool baseline = false;
};

double mib(qint64 bytes)
{
    return double(bytes) / (1024.0 * 1024.0);
}

void printCacheState(const QStringList& files)
{
    qint64 newest = 0;
    for (const QString& f : files)
        newest = qMax(newest, QFileInfo(f).lastModified().toSecsSinceEpoch());
    const qint64 age = QDateTime::currentSecsSinceEpoch() - newest;
    std::printf("files written %lld s ago (%s page cache)\n", static_cast<long long>(age),
                age < 600 ? "probably warm" : "possibly cold");
}

class Driver : public QObject
{
    Q_OBJECT

public:
    QList<tag_BUFFER_ELEMENT> all;
    QList<tag_BUFFER_ELEMENT> pending;
    QThread* workerThread = nullptr;
    QElapsedTimer clock;
    qint64 firstMs = -1;
    qint64 totalMs = -1;
    int delivered = 0;
    int rounds = 0;
    std::map<int, int> modes;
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
        emit requestImagesToThread(pending.mid(0, 1), true);
    }
    void getImagesFromThread(QList<ZeDicomImage*> images, bool, ZeThread::StopMode mode)
    {
        ++modes[int(mode)];
        ++rounds;
        if (firstAlone) {
            firstMs = clock.elapsed();
            firstAlone = false;
        }
        QList<tag_BUFFER_ELEMENT> served;
        for (ZeDicomImage* image : images) {
            if (!image)
                continue;
            served.append(image->element());
            image->release();
            image->moveToThreadLocked(workerThread);
            ++delivered;
        }
        QList<tag_BUFFER_ELEMENT> rest;
        for (const tag_BUFFER_ELEMENT& e : pending) {
            if (!served.contains(e))
                rest.append(e);
        }
        pending = rest;
        if (pending.isEmpty() || rounds > 100000) {
            totalMs = clock.elapsed();
            emit stopCacheHandler();
            return;
        }
        emit requestImagesToThread(pending.mid(0, ChunkSize), true);
    }
};

int runWorker(const Options& options, const ZeSeriesLists& lists, const QStringList& files)
{
    ZeSystemProbe probe;
    QTemporaryDir temp;
    Driver driver;
    for (auto* series : lists) {
        for (ZeDicomDirNode* node : *series) {
            tag_BUFFER_ELEMENT e;
            e.sSOP = node->referencedSopInstanceUid();
            e.sType = node->directoryRecordType();
            driver.all.append(e);
        }
    }
    auto* thread = new ZeBaseThread;
    auto* worker = new ZeCacheHandler(cloneSeriesListsUnloaded(lists), nullptr, &probe, ZeCacheTimings(),
                                      temp.path() + QStringLiteral("/ZELVANO"));
    driver.workerThread = thread;
    QObject::connect(&driver, &Driver::startCacheHandler, worker, &ZeCacheHandler::doWork);
    QObject::connect(&driver, &Driver::requestImagesToThread, worker, &ZeCacheHandler::loadCache);
    QObject::connect(&driver, &Driver::requestImagesToThread, worker, &ZeCacheHandler::notePendingWork,
                     Qt::DirectConnection);
    QObject::connect(&driver, &Driver::stopCacheHandler, worker, &ZeCacheHandler::stopThread);
    QObject::connect(&driver, &Driver::stopCacheHandler, worker, &ZeCacheHandler::notePendingWork,
                     Qt::DirectConnection);
    QObject::connect(worker, &ZeCacheHandler::listIsLoad, &driver, &Driver::getImagesFromThread);
    QObject::connect(worker, &ZeCacheHandler::espandSeries, worker,
                     [](ZeSeriesLists copy, tag_ESPANSION) { deleteSeriesLists(copy); }, Qt::DirectConnection);
    QObject::connect(worker, &ZeCacheHandler::fatalError, [](QString message) {
        std::fprintf(stderr, "fatal: %s\n", qPrintable(message));
    });
    QObject::connect(worker, &ZeCacheHandler::closeParentThread, thread, &QThread::quit);
    QObject::connect(thread, &QThread::finished, qApp, &QCoreApplication::quit);
    worker->moveToThread(thread);
    thread->start();
    QTimer::singleShot(0, &driver, &Driver::begin);
    QTimer::singleShot(0, &driver, [&driver]() { emit driver.startCacheHandler(); });
    qApp->exec();
    thread->wait();

    const qint64 raw = qint64(driver.all.size()) * 512 * 512 * 2;
    const qint64 peak = probe.processPeakWorkingSet();
    std::printf("cache worker: %d images of %d series x %d slices\n", driver.all.size(), options.series,
                options.slices);
    printCacheState(files);
    std::printf("first image delivered: %lld ms\n", static_cast<long long>(driver.firstMs));
    std::printf("all images delivered: %lld ms, %.1f images/s\n", static_cast<long long>(driver.totalMs),
                driver.totalMs > 0 ? 1000.0 * driver.delivered / double(driver.totalMs) : 0.0);
    std::printf("peak RSS: %.1f MiB, %.2f x the raw pixel size (%.1f MiB)\n", mib(peak),
                raw > 0 ? double(peak) / double(raw) : 0.0, mib(raw));
    std::printf("budget: %.1f MiB, evictions: %d\n", mib(worker->memoryBudget()), worker->evictions());
    std::printf("answers: complete %d, incomplete %d, partial %d, mismatch %d\n", driver.modes[0], driver.modes[1],
                driver.modes[2], driver.modes[3]);
    worker->freeUnreferencedImages();
    delete worker;
    delete thread;
    return driver.pending.isEmpty() ? 0 : 1;
}

int runBaseline(const QStringList& files)
{
    ZeSystemProbe probe;
    printCacheState(files);
    QElapsedTimer clock;
    clock.start();
    int done = 0;
    for (const QString& file : files) {
        DcmFileFormat format;
        if (format.loadFile(toDcmtkPath(file).constData()).bad())
            continue;
        DicomImage image(&format, format.getDataset()->getOriginalXfer());
        if (image.getStatus() != EIS_Normal)
            continue;
        image.setMinMaxWindow();
        if (image.getOutputData(8))
            ++done;
    }
    const qint64 ms = clock.elapsed();
    std::printf("DCMTK alone: %d images in %lld ms, %.1f images/s\n", done, static_cast<long long>(ms),
                ms > 0 ? 1000.0 * done / double(ms) : 0.0);
    std::printf("peak RSS: %.1f MiB\n", mib(probe.processPeakWorkingSet()));
    return done == files.size() ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Options options;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--medium") && i + 1 < args.size())
            options.medium = args.at(++i);
        else if (args.at(i) == QLatin1String("--series") && i + 1 < args.size())
            options.series = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--slices") && i + 1 < args.size())
            options.slices = args.at(++i).toInt();
        else if (args.at(i) == QLatin1String("--baseline"))
            options.baseline = true;
        else {
            std::fprintf(stderr, "usage: bench_cache_worker [--medium DIR] [--series N] [--slices M] [--baseline]\n");
            return 2;
        }
    }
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
    delete patients.first();
    QStringList files;
    for (auto* series : lists) {
        for (ZeDicomDirNode* node : *series)
            files << node->filePath();
    }
    const int result = options.baseline ? runBaseline(files) : runWorker(options, lists, files);
    deleteSeriesLists(lists);
    return result;
}

#include "bench_cache_worker.moc"
