/*
 * Builds configuration text for storescp and runs a server process for a test. A test takes a port
 * from freePort(), passes it in the program's arguments and again to start(), which polls it with
 * portAnswers() until a connection succeeds. The process object holds the state shared by start(),
 * stop() and output(), and its destructor ends a server that is still running.
 */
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

// Every transfer syntax the fixtures are written in.
inline QStringList zeAllTransferSyntaxes()
{
    return {"1.2.840.10008.1.2.1",    "1.2.840.10008.1.2",      "1.2.840.10008.1.2.2",
            "1.2.840.10008.1.2.1.99", "1.2.840.10008.1.2.5",    "1.2.840.10008.1.2.4.50",
            "1.2.840.10008.1.2.4.51", "1.2.840.10008.1.2.4.53", "1.2.840.10008.1.2.4.55",
            "1.2.840.10008.1.2.4.57", "1.2.840.10008.1.2.4.70", "1.2.840.10008.1.2.4.80",
            "1.2.840.10008.1.2.4.81", "1.2.840.10008.1.2.4.90", "1.2.840.10008.1.2.4.91"};
}

// A storescp configuration whose profile "AcceptAll" takes each SOP class in
// every one of `syntaxes` (storescp's own +xa leaves some out).
inline QByteArray zeStoreScpConfiguration(const QStringList& sopClasses,
                                          const QStringList& syntaxes = zeAllTransferSyntaxes())
{
    QByteArray text = "[[TransferSyntaxes]]\n[All]\n";
    // Keys are numbered from 1, so the first entry reads "TransferSyntax1 = 1.2.840.10008.1.2.1"
    // with the default list.
    for (int i = 0; i < syntaxes.size(); ++i)
        text += "TransferSyntax" + QByteArray::number(i + 1) + " = " + syntaxes.at(i).toLatin1() + "\n";
    text += "[[PresentationContexts]]\n[Contexts]\n";
    // The doubled backslash writes a single one, giving "PresentationContext1 = <SOP class>\All",
    // where All names the syntax list written above.
    for (int i = 0; i < sopClasses.size(); ++i)
        text += "PresentationContext" + QByteArray::number(i + 1) + " = " + sopClasses.at(i).toLatin1() + "\\All\n";
    text += "[[Profiles]]\n[AcceptAll]\nPresentationContexts = Contexts\n";
    return text;
}

// A DICOM server the test starts on the loopback address (its wildcard binds
// are turned into loopback binds by the preloaded ze_loopback_bind) and ends
// by its process id.
class ZeLoopbackServer
{
public:
    static quint16 freePort()
    {
        QTcpServer probe;
        // Port 0 lets the system choose an unused port; the probe stops listening on return, which
        // leaves the number for the server to bind.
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
        // Replaces any inherited LD_PRELOAD, for the child process only.
        environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(ZE_LOOPBACK_BIND));
        environment.remove(QStringLiteral("ASAN_OPTIONS"));
        m_process.setProcessEnvironment(environment);
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        if (!workingDir.isEmpty())
            m_process.setWorkingDirectory(workingDir);
        m_process.start(program, arguments);
        if (!m_process.waitForStarted(10000))
            return false;
        // One minute is shared by all ports together, not granted to each.
        QDeadlineTimer deadline(60000);
        for (quint16 port : ports) {
            while (!portAnswers(port)) {
                if (m_process.state() != QProcess::Running || deadline.hasExpired())
                    return false;
                // Paces the polling, and lets QProcess notice an exit without an event loop, so
                // state() above stays current. Output read meanwhile is kept for output().
                m_process.waitForReadyRead(100);
            }
        }
        return true;
    }

    // Does nothing when no process runs, so an explicit call before the destructor's is harmless.
    // SIGTERM gets 20 seconds before SIGKILL follows.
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

    // Takes what has arrived since the last call, with standard error merged in.
    QByteArray output() { return m_process.readAll(); }

private:
    QProcess m_process;
};
