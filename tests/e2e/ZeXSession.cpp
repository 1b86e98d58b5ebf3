#include "ZeXSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

ZeXSession::ZeXSession() = default;

ZeXSession::~ZeXSession()
{
    if (xvfb.state() != QProcess::NotRunning) {
        xvfb.terminate();
        if (!xvfb.waitForFinished(5000))
            xvfb.kill();
        xvfb.waitForFinished(5000);
    }
}

bool ZeXSession::start(int width, int height)
{
    if (!root.isValid())
        return false;

    // Xvfb picks a free display and writes its number to the given descriptor.
    xvfb.start("Xvfb", {"-displayfd", "1", "-screen", "0", QString("%1x%2x24").arg(width).arg(height),
                        "-nolisten", "tcp", "-noreset"});
    if (!xvfb.waitForStarted(10000))
        return false;
    QElapsedTimer timer;
    timer.start();
    QByteArray number;
    while (!number.contains('\n') && timer.elapsed() < 20000) {
        xvfb.waitForReadyRead(500);
        number += xvfb.readAllStandardOutput();
        if (xvfb.state() == QProcess::NotRunning)
            return false;
    }
    number = number.trimmed();
    if (number.isEmpty())
        return false;
    displayName = ":" + QString::fromLatin1(number);

    env = ZeTestHome::environmentFor(root.path());
    env.insert("DISPLAY", displayName);
    env.insert("QT_QPA_PLATFORM", "xcb");
    env.insert("LANG", "C");
    env.insert("LC_ALL", "C");
    env.remove("XAUTHORITY");
    return true;
}

bool ZeXSession::run(const QString& program, const QStringList& arguments, int timeoutMs, QByteArray* output)
{
    QProcess process;
    process.setProcessEnvironment(env);
    process.start(program, arguments);
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

QImage ZeXSession::screenshot()
{
    const QString file = root.path() + "/tmp/screen.png";
    QFile::remove(file);
    if (!run("import", {"-window", "root", "PNG24:" + file}))
        return QImage();
    return QImage(file);
}

QStringList ZeXSession::findWindows(const QString& namePattern)
{
    QByteArray out;
    if (!run("xdotool", {"search", "--onlyvisible", "--name", namePattern}, 10000, &out))
        return {};
    return QString::fromLatin1(out).split('\n', Qt::SkipEmptyParts);
}
