#pragma once

#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <csignal>
#include <sys/types.h>
#include <sys/wait.h>

// A DICOM server the test starts on the loopback address (its wildcard binds
// are turned into loopback binds by the preloaded ze_loopback_bind) and ends
// by its process id.
class ZeLoopbackServer
{
public:
    static quint16 freePort()
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return probe.serverPort();
    }

    static bool portAnswers(quint16 port)
    {
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        const bool up = socket.waitForConnected(500);
        socket.abort();
        return up;
    }

    ~ZeLoopbackServer() { stop(); }

    // Starts the program and waits until every given port accepts.
    bool start(const QString& program, const QStringList& arguments, const QList<quint16>& ports,
               const QString& workingDir = QString())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZE_LOOPBACK_BIND));
        environment.remove(QStringLiteral("ASAN_OPTIONS"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        if (!workingDir.isEmpty())
            m_process.setWorkingDirectory(workingDir);
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(10000))
            return false;
        QDeadlineTimer deadline(60000);
        for (quint16 port : ports) {
            while (!portAnswers(port)) {
                if (m_process.state() != QProcess::Running || deadline.hasExpired())
                    return false;
                m_process.waitForReadyRead(100);
            }
        }
        return true;
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        const qint64 pid = m_process.processId();
        if (pid > 0)
            ::kill(pid_t(pid), SIGTERM);
        if (!m_process.waitForFinished(20000)) {
            ::kill(pid_t(pid), SIGKILL);
            m_process.waitForFinished(10000);
        }
    }

    QByteArray output() { return m_process.readAll(); }

private:
    QProcess m_process;
};
