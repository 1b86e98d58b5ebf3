#include "ZeXdgMail.h"

#include <QCoreApplication>
#include <QProcess>

ZeXdgMail::ZeXdgMail(const QString& program, QObject* parent) : ZeMailChildren(parent), m_program(program)
{
}

int ZeXdgMail::sendFile(const QString& file)
{
    auto* process = new QProcess;
    process->setProcessChannelMode(QProcess::ForwardedChannels);
    process->start(m_program, {QStringLiteral("--attach"), file});
    if (!process->waitForStarted(30000)) {
        delete process;
        return -1;
    }
    if (!process->waitForFinished(30000)) {
        // The generic road runs the client itself in the foreground: it is
        // showing the message, so it is not killed.
        process->setParent(QCoreApplication::instance());
        QObject::connect(process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), process,
                         &QObject::deleteLater);
        return 0;
    }
    const int result = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    delete process;
    return result;
}
