#pragma once

#include <QAtomicInt>
#include <QMap>
#include <QSet>
#include <QString>
#include <QtGlobal>

#include <memory>

class ZeDicomDirNode;

// The cache worker's background copy of the medium into the first temporary
// folder: one node's file at a time, named 1, 2, 3 ... there, while the disk
// rule allows it. Frames of one multi-frame object share one copy. A copy
// gives way to work posted to the worker after every 4 MiB chunk and is then
// deleted, so no half-written copy is ever used.
class ZeMediumCopier
{
public:
    enum CopyResult { Completed, NotCopied, Interrupted };

    static constexpr qint64 ChunkSize = 4194304;      // 4 MiB
    static constexpr qint64 MinimumRoom = 20000000;   // 0.8 x free space must exceed this
    static constexpr double UsableFraction = 0.8;     // of the free space measured at start

    // `freeSpace`: free bytes measured once, on the volume of `folder`.
    // `pendingWork`: bumped for every piece of work posted to the worker
    // (not owned; may be null); `handledWork`: what the worker took of it.
    ZeMediumCopier(const QString& folder, qint64 freeSpace, const QAtomicInt* pendingWork = nullptr,
                   const QAtomicInt* handledWork = nullptr);

    // Copies the node's file when the rules allow it and sets the node's
    // local copy path. False when copying is refused for lack of disk space
    // or the copy gave way to posted work (then interrupted() is set).
    bool copyToTemp(ZeDicomDirNode* node);
    // Copies source to target, which must not exist: completed only when
    // every byte was read and written and the sizes agree; any failure or
    // interruption removes the target.
    CopyResult copyFile(const QString& source, const QString& target);

    // The first of folder/1, folder/2, ... (with `suffix`) that is not taken.
    static QString freeNumberedName(const QString& folder, const QString& suffix = QString());
    // The first free folder/n from `*next` on; *next becomes that n (empty
    // and *next unchanged when none is free).
    static QString freeNumberedNameFrom(const QString& folder, int* next, const QString& suffix = QString());

    bool diskAllowed() const { return m_diskAllowed; }
    qint64 bytesCopied() const { return m_bytesCopied; }
    int copyCounter() const { return m_copyCounter; }
    bool interrupted() const { return m_interrupted; }
    void clearInterrupted() { m_interrupted = false; }
    QString folder() const { return m_folder; }

private:
    bool workPending() const;

    QString m_folder;
    qint64 m_freeSpace;
    qint64 m_bytesCopied = 0; // running total of completed copies, never reset
    int m_copyCounter = 0;
    bool m_diskAllowed;
    bool m_interrupted = false;
    QMap<QString, QString> m_copyMap; // SOP Instance UID -> copy, for frames of one object
    QSet<QString> m_failedSources;    // files that could not be read: not tried again
    int m_nextNumber = 1;             // names below it are taken: the search goes on from here
    std::unique_ptr<char[]> m_buffer; // one chunk buffer for the copier's lifetime
    const QAtomicInt* m_pendingWork;
    const QAtomicInt* m_handledWork;
};
