#include "ZeReportReader.h"

#include "ZePdfCreator.h"
#include "ZePdfInternalViewer.h"
#include "ZeTempFolders.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>
#include <QWaitCondition>

struct ZeReportReader::State
{
    QMutex deliveryMutex; // a result is posted only while the reader lives
    std::atomic<bool> cancelled{false};
};

namespace {

// Reads of the same report (two panels one after the other, the old one's
// read still running) write the same temporary file: one at a time.
class PathLock
{
public:
    explicit PathLock(const QString& path)
        : m_path(path)
    {
        QMutexLocker lock(&mutex());
        while (busy().contains(m_path))
            released().wait(&mutex());
        busy().insert(m_path);
    }
    ~PathLock()
    {
        QMutexLocker lock(&mutex());
        busy().remove(m_path);
        released().wakeAll();
    }
    PathLock(const PathLock&) = delete;
    PathLock& operator=(const PathLock&) = delete;

private:
    static QMutex& mutex()
    {
        static QMutex m;
        return m;
    }
    static QSet<QString>& busy()
    {
        static QSet<QString> set;
        return set;
    }
    static QWaitCondition& released()
    {
        static QWaitCondition c;
        return c;
    }
    QString m_path;
};

// The local copy of a report folder's PDF: one name per file of the medium.
QString copyPathOf(const QString& source)
{
    const QByteArray digest = QCryptographicHash::hash(source.toUtf8(), QCryptographicHash::Sha1).toHex();
    return ZeTempFolders::folder() + QStringLiteral("/report_") + QString::fromLatin1(digest.left(12)) +
           QLatin1Char('_') + QFileInfo(source).fileName();
}

} // namespace

ZeReportReader::ZeReportReader(const QString& layoutFolder, QObject* parent)
    : QObject(parent)
    , m_state(std::make_shared<State>())
    , m_layoutFolder(layoutFolder)
{
}

ZeReportReader::~ZeReportReader()
{
    State* state = m_state.get();
    if (!state)
        return;
    QMutexLocker lock(&state->deliveryMutex);
    state->cancelled.store(true);
}

void ZeReportReader::readNow(ZeReportEntry& entry, const QString& layoutFolder, const std::atomic<bool>* cancelled)
{
    if (!entry.problem.isEmpty() || !entry.shownFile.isEmpty())
        return;
    if (!entry.pdfFile) {
        PathLock lock(entry.pdfPath);
        if (!entry.prepared)
            delete zePrepareReport(entry, layoutFolder);
        if (entry.problem.isEmpty())
            entry.shownFile = zeReportFile(entry);
        return;
    }
    const QString copy = copyPathOf(entry.sourcePath);
    PathLock lock(copy);
    const QString reason = copyFileInBlocks(entry.sourcePath, copy, cancelled);
    if (reason.isEmpty())
        entry.shownFile = copy;
    else
        entry.problem = ZePdfInternalViewer::tr("The report %1 cannot be shown:\n%2")
                            .arg(QFileInfo(entry.sourcePath).fileName(), reason);
    entry.prepared = true;
}

bool ZeReportReader::read(const ZeReportEntry& entry)
{
    if (m_reading.contains(entry.sourcePath))
        return false;
    m_reading.insert(entry.sourcePath);
    const std::shared_ptr<State> state = m_state;
    const QString layoutFolder = m_layoutFolder;
    QThreadPool::globalInstance()->start([this, state, entry, layoutFolder]() {
        ZeReportEntry result = entry;
        if (!state->cancelled)
            readNow(result, layoutFolder, &state->cancelled);
        // The reader lives while it is not cancelled (its destructor cancels
        // under this lock), so posting to it under the lock is safe.
        QMutexLocker lock(&state->deliveryMutex);
        if (state->cancelled)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, result]() {
                m_reading.remove(result.sourcePath);
                emit reportRead(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}
