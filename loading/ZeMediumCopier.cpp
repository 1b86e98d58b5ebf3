/*
 * Copies the files of nodes one at a time to numbered names and charges each completed copy
 * against a share of the free space. copyToTemp applies the rules and picks the name, then
 * copyFile moves the bytes and answers with one of three results. Only an interrupted copy becomes
 * false there; a failed one returns true and leaves the node without a new local path. The byte
 * total, the next number, the shared copies and the unreadable sources carry over from call to
 * call.
 */
#include "ZeMediumCopier.h"

#include "ZeDicomDirNode.h"
#include "ZeRegularFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr int MaxNumberedNames = 1000000;

} // namespace

// m_diskAllowed is worked out from m_freeSpace, so it must stay declared after it. With 24,000,000
// bytes free the usable part is 19,200,000, below MinimumRoom, and nothing is ever copied.
ZeMediumCopier::ZeMediumCopier(const QString& folder, qint64 freeSpace, const QAtomicInt* pendingWork,
                               const QAtomicInt* handledWork)
    : m_folder(folder), m_freeSpace(qMax<qint64>(0, freeSpace)),
      m_diskAllowed(UsableFraction * double(m_freeSpace) > double(MinimumRoom)), m_pendingWork(pendingWork),
      m_handledWork(handledWork)
{
}

bool ZeMediumCopier::workPending() const
{
    if (!m_pendingWork)
        return false;
    // The handled count is read before the pending one, so work posted between the two reads is
    // still noticed.
    const int handled = m_handledWork ? m_handledWork->loadAcquire() : 0;
    return m_pendingWork->loadAcquire() > handled;
}

QString ZeMediumCopier::freeNumberedName(const QString& folder, const QString& suffix)
{
    int next = 1;
    return freeNumberedNameFrom(folder, &next, suffix);
}

QString ZeMediumCopier::freeNumberedNameFrom(const QString& folder, int* next, const QString& suffix)
{
    const QString prefix = folder + QLatin1Char('/');
    for (int n = qMax(1, *next); n <= MaxNumberedNames; ++n) {
        const QString name = prefix + QString::number(n) + suffix;
        // exists() follows links and is false for a dangling one, so the link itself is tested
        // too. *next stays at the name given, not one past it, so a number whose copy failed is
        // offered again.
        const QFileInfo info(name);
        if (!info.exists() && !info.isSymLink()) {
            *next = n;
            return name;
        }
    }
    return QString();
}

bool ZeMediumCopier::copyToTemp(ZeDicomDirNode* node)
{
    if (!node || !m_diskAllowed)
        return false;
    const QString source = node->filePath();
    if (source.isEmpty())
        return true;

    // Frames of one multi-frame object share the copy of the first one.
    if (node->multiFrame()) {
        const QString shared = m_copyMap.value(node->referencedSopInstanceUid());
        if (!shared.isEmpty()) {
            ++m_copyCounter;
            node->setCopyNumber(m_copyCounter);
            node->setLocalCopyPath(shared);
            return true;
        }
    }
    if (m_failedSources.contains(source))
        return true;

    const qint64 size = QFileInfo(source).size();
    // One file over the limit ends copying for smaller ones as well: with 100,000,000 bytes free
    // and 70,000,000 copied, a file of 15,000,000 would pass 80,000,000.
    if (double(m_bytesCopied + size) > UsableFraction * double(m_freeSpace)) {
        m_diskAllowed = false; // for good: the copies would fill the disk
        return false;
    }
    if (!QDir().mkpath(m_folder))
        return true; // nothing can be copied now; the node keeps loading from the medium
    // Copies only ever add names: the search goes on from the last name given.
    const QString target = freeNumberedNameFrom(m_folder, &m_nextNumber);
    if (target.isEmpty())
        return true;

    ++m_copyCounter;
    node->setCopyNumber(m_copyCounter);
    const CopyResult result = copyFile(source, target);
    if (result == Completed) {
        m_bytesCopied += size;
        node->setLocalCopyPath(target);
        if (node->multiFrame())
            m_copyMap.insert(node->referencedSopInstanceUid(), target);
    }
    return result != Interrupted;
}

ZeMediumCopier::CopyResult ZeMediumCopier::copyFile(const QString& source, const QString& target)
{
    if (source == target || QFileInfo(target).exists() || QFileInfo(target).isSymLink())
        return NotCopied;
    // Only a regular file is copied: a FIFO in its place would block the read.
    const ZeRegularFile regular(source);
    // The descriptor stays with `regular`, which is declared first and so outlives `in`; hence
    // DontCloseHandle.
    QFile in;
    if (!regular.isOpen() || !in.open(regular.descriptor(), QIODevice::ReadOnly, QFileDevice::DontCloseHandle)) {
        m_failedSources.insert(source);
        return NotCopied;
    }
    QFile out(target);
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return NotCopied;

    auto discard = [&]() {
        in.close();
        out.close();
        QFile::remove(target);
    };

    if (!m_buffer)
        m_buffer.reset(new char[static_cast<size_t>(ChunkSize)]);
    char* buffer = m_buffer.get();
    qint64 total = 0;
    while (!in.atEnd()) {
        const qint64 got = in.read(buffer, ChunkSize);
        if (got < 0) {
            m_failedSources.insert(source);
            discard();
            return NotCopied;
        }
        if (got == 0)
            break;
        qint64 written = 0;
        // write() may take fewer bytes than offered, so the rest of the chunk is offered again.
        while (written < got) {
            const qint64 n = out.write(buffer + written, got - written);
            if (n <= 0) {
                discard();
                return NotCopied;
            }
            written += n;
        }
        total += got;
        // This is tested after the last chunk too, so even a fully written file is dropped when
        // work is waiting.
        if (workPending()) {
            discard();
            m_interrupted = true;
            return Interrupted;
        }
    }
    const bool flushed = out.flush();
    const qint64 sourceSize = in.size();
    in.close();
    out.close();
    // Buffered data can fail as late as the flush, and the source can change size while it is
    // read, so the count and both sizes must agree.
    if (!flushed || out.error() != QFileDevice::NoError || total != sourceSize ||
        QFileInfo(target).size() != sourceSize) {
        QFile::remove(target);
        return NotCopied;
    }
    return Completed;
}
