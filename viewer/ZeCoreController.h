#pragma once

#include "ZeBufferElement.h"
#include "ZeLoaderRecords.h"

#include <QList>
#include <QObject>
#include <QPointer>

class ZeBoxHost;
class ZeCacheHandler;
class ZeDicomDirNode;
class ZeDicomImage;
class ZeGridBoxItem;

// Stands in the GUI thread between the previews and grid boxes on one side
// and the cache worker on the other: it merges what they need into one
// bounded request, routes every answer to the export queue, the print queue
// or the previews and boxes, and then asks again for what is still missing.
class ZeCoreController : public QObject
{
    Q_OBJECT

public:
    // Most elements a merged display request grows to before the bound stops
    // it (the bound is tested before each append, so one more fits).
    static constexpr int RequestBound = 500;

    explicit ZeCoreController(ZeBoxHost* window, QObject* parent = nullptr);
    // Ends the deliveries of the answers still waiting.
    ~ZeCoreController() override;

    void setClosing(bool closing);
    bool isClosing() const { return closing; }
    void addBoxToControl(ZeGridBoxItem* box);
    void removeBoxToControl(ZeGridBoxItem* box);
    QList<ZeGridBoxItem*> registeredBoxes() const;
    QList<tag_BUFFER_ELEMENT> exportQueue() const { return m_exportQueue; }
    QList<tag_BUFFER_ELEMENT> printQueue() const { return m_printQueue; }
    ZeGridBoxItem* requestBox() const { return m_requestBox; }
    // The worker the requests go to (not owned; may be null): every request
    // is counted as its pending work before it is posted, so that a
    // background copy gives way to it.
    void setWorker(ZeCacheHandler* worker);
    ZeCacheHandler* worker() const;
    // Answers that came while another was handled and wait for their turn.
    int waitingAnswers() const { return m_waitingAnswers.size(); }

signals:
    void requestImagesToThread(QList<tag_BUFFER_ELEMENT> list, bool activeTimer);
    void askDicomInformation(QList<tag_BUFFER_ELEMENT> list);

public slots:
    void fillPreviews(bool firstTime);
    void fillPreviews() { fillPreviews(false); }
    void boxLayoutChanged();
    void boxFirstLayoutChanged();
    void boxCurrentLayoutChanged();
    void getImagesFromThread(QList<ZeDicomImage*> images, bool bFull, ZeThread::StopMode stopMode);
    void seriesEspanded(QList<QList<ZeDicomDirNode*>*> lists, tag_ESPANSION espansion);
    void listOfDicomLoad(QList<QList<ZeDicomDirNode*>*> lists);
    void receiveRequestForDicomInformation(QList<tag_BUFFER_ELEMENT> list);
    void requestImagesToThreadForPrint(QList<tag_BUFFER_ELEMENT> list);
    void requestImagesToThreadForExport(QList<tag_BUFFER_ELEMENT> list);
    void stopExport();

private:
    void requestLayoutImages();
    QList<tag_BUFFER_ELEMENT> windowPreviews(bool firstTime);
    QList<tag_BUFFER_ELEMENT> collectMissingLocalizers();
    QList<tag_BUFFER_ELEMENT> collectBoxImages();
    bool routeExport(const QList<ZeDicomImage*>& images, bool bFull, ZeThread::StopMode stopMode);
    bool routePrint(const QList<ZeDicomImage*>& images, bool bFull, ZeThread::StopMode stopMode);
    void endExportAsStopped();
    // One answer of the worker; false when the controller was deleted meanwhile.
    bool handleAnswer(QList<ZeDicomImage*> images, bool bFull, ZeThread::StopMode stopMode);
    // False when the controller was deleted meanwhile.
    bool handleLowMemory();
    // Ends the delivery of each image of an answer (its reference and its
    // count on the way), after which an image nobody here holds goes back to
    // the worker's thread.
    void releaseImages(const QList<ZeDicomImage*>& images);
    static void endDeliveries(const QList<ZeDicomImage*>& images, QThread* worker);
    void connectBox(ZeGridBoxItem* box);
    ZeGridBoxItem* senderBox() const;
    bool isRegistered(ZeGridBoxItem* box) const;
    void postImageRequest(const QList<tag_BUFFER_ELEMENT>& list, bool activeTimer);
    void postInformationRequest(const QList<tag_BUFFER_ELEMENT>& list);

    ZeBoxHost* window;
    QList<QPointer<ZeGridBoxItem>> boxes;
    QPointer<ZeGridBoxItem> m_requestBox;
    QList<tag_BUFFER_ELEMENT> m_exportQueue;
    QList<tag_BUFFER_ELEMENT> m_printQueue;
    bool closing = false;
    bool exportStopped = false;
    QPointer<ZeCacheHandler> m_worker;

    // Answers that came while one was being handled (from the event loop of
    // a message box it showed), handled afterwards in their order; whether
    // each came during a low-memory report, which it then belongs to.
    struct WaitingAnswer
    {
        QList<ZeDicomImage*> images;
        bool full = false;
        ZeThread::StopMode mode = ZeThread::ListComplete;
        bool duringLowMemoryReport = false;
    };
    QList<WaitingAnswer> m_waitingAnswers;
    bool m_handlingAnswer = false;
    bool m_lowMemoryReport = false;
};
