#pragma once

#include "ZeDicomImage.h"
#include "ZeLoaderRecords.h"
#include "ZeMediumCopier.h"
#include "ZeSeriesAnalyser.h"

#include <QAtomicInt>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class ZeSetup;

#include <deque>
#include <functional>
#include <memory>

class QTimer;
class ZeDicom;
class ZeDicomDirNode;
class ZeSystemProbe;

// The cache worker's waits; tests shorten them.
struct ZeCacheTimings
{
    int preloadMs = 3000;    // no request for this long: background work
    int loadMs = 4000;       // longest wait for a partial answer
    int passSleepMs = 20;    // sleep of a background pass and between evictions
    int memoryRetryMs = 100; // wait after a memory reading that failed
};

// The background loader. It runs on a ZeBaseThread of its own and turns
// requests (lists of elements) into image objects built from the medium's
// files, within a memory budget, one element per pass of doWork. It answers
// with listIsLoad(images, bFull, stopMode); when idle it copies the medium
// into the first temporary folder and builds images ahead of need.
//
// Ownership: the worker owns the series lists and nodes it is given, and the
// DICOM and image objects it builds until they are delivered. Every series
// list it emits is a new deep copy owned by the one receiver.
class ZeCacheHandler : public QObject
{
    Q_OBJECT

public:
    using Timings = ZeCacheTimings;

    // The setup reader of the DICOM objects the worker opens (their LUT and
    // GENERAL_OPTIONS keys); the process-wide one when not set. Set before
    // the worker starts; it must outlive the worker.
    void setDicomSetup(ZeSetup* setup) { m_dicomSetup = setup; }

    // Takes ownership of `seriesLists` and their nodes (a fresh deep copy).
    // `probe` (not owned; null: the machine's own) answers the memory and
    // disk queries; `tempFolder` empty: ZeTempFolders::folder().
    ZeCacheHandler(QList<QList<ZeDicomDirNode*>*> seriesLists, QObject* parent = nullptr,
                   ZeSystemProbe* probe = nullptr, const Timings& timings = Timings(),
                   const QString& tempFolder = QString());
    ~ZeCacheHandler() override;

    // Values the main window copies in right after construction.
    void setZoomLimit(double limit) { m_zoomLimit = limit; }
    void setTenBitOutput(bool on) { m_tenBitOutput = on; }
    void setApplyPresentationStates(bool on) { m_applyPresentationStates = on; }
    void setLooseFilesFolder(const QString& folder) { m_looseFilesFolder = folder; }
    QString looseFilesFolder() const { return m_looseFilesFolder; }

    // Thread-safe: bumps the count of work posted to the worker, so that a
    // background copy gives way. Whoever posts work to the worker calls it
    // right before posting (count, then emit): the worker's slot counts the
    // work as taken, and a slot that ran before the count would leave the
    // two counts apart.
    void notePendingWork();
    // Work posted and not yet taken by the worker's slots (thread-safe).
    int unhandledWork() const { return m_pendingWork.loadAcquire() - m_handledWork.loadAcquire(); }
    int workTaken() const { return m_handledWork.loadAcquire(); }
    // Test seam: runs inside notePendingWork, before the count is raised.
    void setBeforeCountHook(std::function<void()> hook) { m_beforeCount = std::move(hook); }

    // GUI thread, after the worker's thread has ended: deletes every image
    // that nobody references any more.
    void freeUnreferencedImages();

    // Read-only figures (thread-safe). heldImageBytes: the memory cost of the
    // images the worker holds.
    qint64 memoryBudget() const { return m_budget; }
    qint64 heldImageBytes() const { return m_heldBytes.loadAcquire(); }
    int heldImages() const { return m_heldImages.loadAcquire(); }
    int evictions() const { return m_evictions.loadAcquire(); }
    // Passes of doWork so far, and background passes that went over every
    // node and found nothing more to do (the worker then rests until the
    // next request or timer).
    int passes() const { return m_passes.loadAcquire(); }
    int finishedBackgroundPasses() const { return m_finishedRounds.loadAcquire(); }

public slots:
    void doWork();
    void stopAndFree(QList<tag_BUFFER_ELEMENT> list, qlonglong n);
    void loadCache(QList<tag_BUFFER_ELEMENT> list, bool activeTimer);
    void loadDicomList(QList<tag_BUFFER_ELEMENT> list);
    void timerStop();
    void timerStart(int msec);
    void stopThread();
    void cleanAndClose();
    void setPreLoad(bool bPreLoad);
    void setPreLoad();
    void loadTimeFinished();

signals:
    void closeParentThread();
    void nodeEspanded();
    void espandSeries(QList<QList<ZeDicomDirNode*>*> lists, tag_ESPANSION espansion);
    // The protocol's end of the session. The worker itself never ends it
    // for a file: one that cannot be loaded gets its placeholder.
    void fatalError(QString message);
    void listIsLoad(QList<ZeDicomImage*> images, bool bFull, ZeThread::StopMode stopMode);
    void listOfDicomLoad(QList<QList<ZeDicomDirNode*>*> lists);

private:
    // Requests and answers
    void fillRing(const QList<tag_BUFFER_ELEMENT>& list);
    bool nextElement(tag_BUFFER_ELEMENT* element);
    bool takeRequest();
    void serveRequest();
    ZeDicomDirNode* findNode(const QString& sop, int frame, const QString& type);
    bool isAnswerComplete() const;
    void sendAnswer(bool full, ZeThread::StopMode mode);
    void serveInformationRequest(ZeDicomDirNode* node);
    void loadInformation(ZeDicomDirNode* node);
    void cleanup();
    void armPass();
    void noteWorkTaken();
    void startPreloadTimer();
    void stopPreloadTimer();

    // Loading, budget and eviction
    void processNode(ZeDicomDirNode* node, const QString& sop, int frame);
    // Why the node's image, which the budget refuses, comes from a damaged
    // file (see loadImage); empty when the refusal is the memory's.
    QString damageOf(ZeDicomDirNode* node);
    void dropRefusedDicom(ZeDicomDirNode* node);
    void loadImage(ZeDicomDirNode* node, QString sop, int frame);
    // The image of a node whose file could not be read: its placeholder.
    void loadUnreadable(ZeDicomDirNode* node, const QString& sop, int frame);
    // What every built image gets: the record's UID, numbers, load number,
    // the report of an expansion, its place in the answer.
    void setImageIdentity(ZeDicomImage* image, ZeDicomDirNode* node, const QString& sop);
    void finishImage(ZeDicomDirNode* node, ZeDicomImage* image, const QString& sop, int frame);
    bool openDicom(ZeDicomDirNode* node);
    bool isMemoryAvailable(qint64 cost);
    qint64 readAvailableMemory();
    bool freeMemory();
    bool isInRequest(ZeDicomDirNode* node) const;
    bool isInAnswer(ZeDicomDirNode* node) const;
    bool extractVideo(ZeDicomDirNode* node);
    void reportExpansion();
    void deleteImage(ZeDicomDirNode* node);

    // Background work
    void preloadStep();
    ZeDicomDirNode* nextPreloadNode();
    bool copyToTemp(ZeDicomDirNode* node);

    Timings m_timings;
    ZeSystemProbe* m_probe;
    ZeSetup* m_dicomSetup = nullptr;
    QTimer* m_preloadTimer = nullptr;
    QTimer* m_loadTimer = nullptr;
    bool m_busy = false;
    bool m_bFull = true;
    bool m_preload = true;
    QString m_tempFolder;
    int m_preloadSeries = 0;
    int m_currentFrame = 0;
    int m_loadCounter = 0;
    int m_preloadNode = 0;
    QList<ZeDicomImage*> m_answer;
    QList<tag_BUFFER_ELEMENT> m_request;
    QList<QList<ZeDicomDirNode*>*> m_seriesLists;
    QString m_currentSop;
    bool m_stop = false;
    QString m_currentType;
    std::deque<tag_BUFFER_ELEMENT> m_queue; // elements not served yet
    QPointer<QObject> m_requester;
    QPointer<QObject> m_stopper; // the sender of the stop, when nothing was ever requested
    QThread* returnThread() const;
    bool m_informationPending = false;
    bool m_answerDue = false;   // a request was taken and is not answered yet
    bool m_passArmed = false;
    bool m_cleanedUp = false;
    tag_ESPANSION m_espansion;
    double m_zoomLimit = 2.5;
    qint64 m_budget = 0;
    bool m_tenBitOutput = false;
    bool m_applyPresentationStates = false;
    QString m_looseFilesFolder;
    bool m_refusedForMemory = false; // the current answer holds a null entry
    bool m_mismatch = false;         // an element of the current request matched no node
    bool m_gaveWay = false;          // the last processNode stopped for a copy that gave way
    QSet<ZeDicomDirNode*> m_passedOver; // done with in the current background pass
    int m_expansionsReported = 0;       // an expansion deletes nodes: the pass forgets its addresses
    // Nodes whose file could not be loaded, with the reason (the error and
    // the file): not tried again in the background.
    QHash<ZeDicomDirNode*, QString> m_unreadable;

    std::function<void()> m_beforeCount;
    QAtomicInt m_pendingWork{0};
    QAtomicInt m_handledWork{0};
    QAtomicInteger<qint64> m_heldBytes{0};
    QAtomicInt m_heldImages{0};
    QAtomicInt m_evictions{0};
    QAtomicInt m_passes{0};
    QAtomicInt m_finishedRounds{0};
    std::unique_ptr<ZeMediumCopier> m_copier;
    std::unique_ptr<ZeSeriesAnalyser> m_analyser;
};
