#pragma once

// A folder mounted through a small FUSE file system (ze_faultyfs.py beside
// this header) whose files fail as a damaged medium does: reads past an
// offset end in EIO, a file claims more bytes than it holds, a file is
// listed but gone (ENOTCONN, as on a drive that vanished), or reads are
// slow ("--delay NAME:MS", "*" for every file). The mount
// lasts as long as the object.
//
// Needs /dev/fuse and the Debian packages fuse3 and python3-fusepy
// (tools/install-deps.sh); error() says what is missing when it did not mount.

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

class ZeFaultyMount
{
public:
    // Serves `source`; `faults` are the script's options ("--eio", "NAME:OFFSET",
    // "--lie", "NAME:EXTRA", "--gone", "NAME", "--delay", "NAME:MS").
    ZeFaultyMount(const QString& source, const QStringList& faults)
    {
        if (!QFileInfo::exists(QStringLiteral("/dev/fuse"))) {
            m_error = QStringLiteral("no /dev/fuse: FUSE is not available");
            return;
        }
        m_point = m_dir.filePath(QStringLiteral("medium"));
        QDir().mkpath(m_point);
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.start(QStringLiteral("/usr/bin/python3"),
                        QStringList{QStringLiteral(ZE_SOURCE_DIR "/tests/common/ze_faultyfs.py"), source, m_point} + faults);
        if (!m_process.waitForStarted(10000)) {
            m_error = QStringLiteral("/usr/bin/python3 did not start");
            return;
        }
        QElapsedTimer guard;
        guard.start();
        while (!m_process.readAllStandardOutput().contains("mounted") && guard.elapsed() < 20000) {
            if (m_process.state() != QProcess::Running) {
                m_error = QStringLiteral("the FUSE file system ended: ") +
                          QString::fromLocal8Bit(m_process.readAllStandardError()) +
                          QStringLiteral(" (packages fuse3 and python3-fusepy)");
                return;
            }
            m_process.waitForReadyRead(200);
        }
        m_mounted = QFileInfo(m_point).exists() && m_process.state() == QProcess::Running &&
                    guard.elapsed() < 20000;
        if (!m_mounted)
            m_error = QStringLiteral("the FUSE file system did not mount");
    }

    ~ZeFaultyMount()
    {
        if (!m_mounted && m_process.state() == QProcess::NotRunning)
            return;
        for (const char* tool : {"fusermount3", "fusermount"}) {
            const QString path = QStandardPaths::findExecutable(QString::fromLatin1(tool));
            if (!path.isEmpty() && QProcess::execute(path, {QStringLiteral("-u"), m_point}) == 0)
                break;
        }
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    ZeFaultyMount(const ZeFaultyMount&) = delete;
    ZeFaultyMount& operator=(const ZeFaultyMount&) = delete;

    // The whole drive goes away while mounted, as a USB or network medium
    // pulled out: the file system's process ends, and every access to the
    // folder fails with ENOTCONN until the object unmounts it.
    void vanish()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(5000);
    }

    bool mounted() const { return m_mounted; }
    QString error() const { return m_error; }
    // The mounted folder: the source's files, with their faults.
    QString path() const { return m_point; }
    QString filePath(const QString& name) const { return m_point + QLatin1Char('/') + name; }

private:
    QTemporaryDir m_dir;
    QString m_point;
    QProcess m_process;
    bool m_mounted = false;
    QString m_error;
};
