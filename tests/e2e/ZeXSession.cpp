/*
 * Runs a private Xvfb server and drives the programs shown on it from outside, through child
 * processes. start() comes first: it learns the display number and builds the environment that the
 * later calls hand to xdotool, import and the tested program. The helper commands all pass through
 * runProcess(), which blocks until the command ends or its time-out expires. The waiting methods
 * poll instead, letting Qt's events run between two looks. Copies of the program go under the
 * session's HOME, so their settings can be changed without touching the original folder.
 */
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
    // Xvfb removes its lock file and socket when it ends on a terminate, which a kill would leave
    // behind, so the kill is only the fallback after five seconds. The last wait returns at once
    // when the server has already gone.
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
    // The digits may arrive in pieces, so reading goes on until the newline: for display 12, a
    // first read could hold just "1". A server that ends meanwhile fails the start without using
    // up the 20 seconds.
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

    // The display number is needed first, so the environment is complete only from here on. Until
    // then env is empty, and the methods that rely on it have no DISPLAY or HOME to work with.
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
    return runProcess(program, arguments, env, QProcess::SeparateChannels, output, timeoutMs);
}

QImage ZeXSession::screenshot()
{
    const QString file = root.path() + "/tmp/screen.png";
    // Without this, a failed import could leave the previous picture to be taken for a new one.
    QFile::remove(file);
    if (!run("import", {"-window", "root", "PNG24:" + file}))
        return QImage();
    return QImage(file);
}

QImage ZeXSession::screenshotUntil(const std::function<bool(const QImage&)>& done, int timeoutMs, int stepMs)
{
    QElapsedTimer waiting;
    waiting.start();
    QImage screen;
    // At least one picture is taken, even with a time-out of 0. done also receives the null image
    // of a failed screenshot and has to cope with it.
    do {
        QTest::qWait(stepMs);
        screen = screenshot();
    } while (!done(screen) && waiting.elapsed() < timeoutMs);
    return screen;
}

QStringList ZeXSession::findWindows(const QString& namePattern)
{
    QByteArray out;
    // A failed search and one without a match both give an empty list, so callers cannot tell them
    // apart.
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
    // The output has one NAME=value pair per line, such as WIDTH=800. Other names are passed over,
    // and if none of the four turns up the zeros make a null rectangle.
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
        // Takes the files directly in the folder; subfolders are not entered.
        QDirIterator files(from, QDir::Files);
        while (files.hasNext()) {
            const QString file = files.next();
            const QString copy = target + QLatin1Char('/') + folder + QLatin1Char('/') + files.fileName();
            // QFile::copy does not overwrite, so a second copy under the same name in one session
            // fails here.
            if (!QFile::copy(file, copy))
                return QString();
            QFile::setPermissions(copy, QFileInfo(file).permissions());
        }
    }
    const QString program = target + QStringLiteral("/bin/zelvano");
    return QFileInfo(program).isExecutable() ? program : QString();
}

QString ZeXSession::copyProgramWithSettings(const QString& appDir, const QString& name,
                                            const QList<ZeIniSetting>& settings,
                                            const QList<QPair<QString, QByteArray>>& configFiles)
{
    const QString executable = copyProgramFolder(appDir, name);
    if (executable.isEmpty())
        return QString();
    // Drops the last two parts of the path: /h/app/bin/zelvano becomes /h/app, then
    // /h/app/config/.
    const QString config = executable.section('/', 0, -3) + QStringLiteral("/config/");
    QFile setup(config + QStringLiteral("setup.ini"));
    if (!setup.open(QIODevice::ReadOnly))
        return QString();
    QByteArray text = setup.readAll();
    setup.close();
    // The changes are made in memory first; a missing key returns before setup.ini is opened for
    // writing.
    for (const ZeIniSetting& setting : settings)
        if (!setIniValue(text, setting.section, setting.key, setting.value))
            return QString();
    if (!setup.open(QIODevice::WriteOnly | QIODevice::Truncate) || setup.write(text) != text.size())
        return QString();
    setup.close();
    for (const auto& file : configFiles) {
        QFile out(config + file.first);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            out.write(file.second) != file.second.size())
            return QString();
    }
    return executable;
}

bool ZeXSession::startProgram(QProcess& process, const QString& executable, const QStringList& arguments,
                              const QProcessEnvironment& environment, QProcess::ProcessChannelMode channels)
{
    process.setProcessEnvironment(environment.isEmpty() ? env : environment);
    process.setProcessChannelMode(channels);
    process.start(executable, arguments);
    return process.waitForStarted();
}

void ZeXSession::pressKeys(const QString& id, const QStringList& keys)
{
    run("xdotool", {"windowfocus", "--sync", id}, 5000);
    QStringList command{"key"};
    if (keys.size() > 1)
        command += QStringList{"--delay", "100"};
    run("xdotool", command + QStringList{"--window", id} + keys, 5000);
    // A key whose press closed its window (Return in a dialog) has its release
    // sent to a window that is gone: the X server would keep it down and
    // repeat it into whatever window comes next. Released for sure here.
    run("xdotool", QStringList{"keyup"} + keys, 5000);
}

bool ZeXSession::pressUntil(const QString& id, const QStringList& keys, const std::function<bool()>& done,
                            const QStringList& again, int attempts, int waitMs)
{
    // done is first asked after a send, never before it. With the defaults each try polls 2000 /
    // 250 = 8 times, so 20 tries wait at least 40 seconds before giving up.
    for (int attempt = 0; attempt < attempts; ++attempt) {
        pressKeys(id, attempt == 0 || again.isEmpty() ? keys : again);
        for (int waited = 0; waited < waitMs; waited += 250) {
            QTest::qWait(250);
            if (done())
                return true;
        }
    }
    return false;
}

bool ZeXSession::runTool(const QString& tool, const QStringList& args, const QProcessEnvironment& environment,
                         QByteArray* output, int timeoutMs)
{
    return runProcess(tool, args, environment,
                      output ? QProcess::SeparateChannels : QProcess::ForwardedErrorChannel, output,
                      timeoutMs);
}

bool ZeXSession::runProcess(const QString& program, const QStringList& arguments,
                            const QProcessEnvironment& environment, QProcess::ProcessChannelMode channels,
                            QByteArray* output, int timeoutMs)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(channels);
    process.start(program, arguments);
    // Also reached when the program could not be started. output is then left as the caller passed
    // it, whereas a command that ends with an error code still fills it.
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        process.waitForFinished(2000);
        return false;
    }
    if (output)
        *output = process.readAllStandardOutput();
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

bool ZeXSession::setIniValue(QByteArray& text, const QByteArray& section, const QByteArray& key,
                             const QByteArray& value)
{
    QList<QByteArray> lines = text.split('\n');
    bool inSection = false;
    // The reference lets the assignment below change the list itself, which is then joined back
    // into the text.
    for (QByteArray& line : lines) {
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith('[')) {
            inSection = trimmed == '[' + section + ']';
            continue;
        }
        // The key must be followed directly by "=": for the key cols, "cols=2" matches but "cols
        // =2" and "maxcols=2" do not. The first match in the section is replaced, and its
        // indentation goes with it.
        if (inSection && trimmed.startsWith(key + '=')) {
            line = key + '=' + value;
            text = lines.join('\n');
            return true;
        }
    }
    return false;
}

void ZeProgramStopper::stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    // A killed process reports a crash exit, so exit codes must be checked before this. Output it
    // had already written can still be read afterwards.
    process.kill();
    process.waitForFinished(10000);
}
