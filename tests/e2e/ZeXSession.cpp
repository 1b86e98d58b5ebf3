#include "ZeXSession.h"

#include <QDir>
#include <QElapsedTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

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

QString ZeXSession::waitForWindow(const QString& namePattern, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        const QStringList ids = findWindows(namePattern);
        if (!ids.isEmpty())
            return ids.first();
        QTest::qWait(250);
    }
    return QString();
}

QRect ZeXSession::windowGeometry(const QString& id)
{
    QByteArray out;
    if (!run("xdotool", {"getwindowgeometry", "--shell", id}, 10000, &out))
        return QRect();
    int x = 0, y = 0, w = 0, h = 0;
    for (const QByteArray& line : out.split('\n')) {
        const QList<QByteArray> kv = line.split('=');
        if (kv.size() != 2)
            continue;
        const int v = kv[1].toInt();
        if (kv[0] == "X")
            x = v;
        else if (kv[0] == "Y")
            y = v;
        else if (kv[0] == "WIDTH")
            w = v;
        else if (kv[0] == "HEIGHT")
            h = v;
    }
    return QRect(x, y, w, h);
}

QString ZeXSession::copyProgramFolder(const QString& appDir, const QString& name)
{
    const QString target = env.value("HOME") + QLatin1Char('/') + name;
    for (const QString& folder : {QStringLiteral("bin"), QStringLiteral("config"), QStringLiteral("res")}) {
        const QString from = appDir + QLatin1Char('/') + folder;
        if (!QDir().mkpath(target + QLatin1Char('/') + folder))
            return QString();
        QDirIterator files(from, QDir::Files);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString copy = target + QLatin1Char('/') + folder + QLatin1Char('/') + files.fileName();
            if (!QFile::copy(file, copy))
                return QString();
            QFile::setPermissions(copy, QFileInfo(file).permissions());
        }
    }
    const QString program = target + QStringLiteral("/bin/zelvano");
    return QFileInfo(program).isExecutable() ? program : QString();
}
