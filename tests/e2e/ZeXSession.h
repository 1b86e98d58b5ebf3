#pragma once

#include "ZeTestHome.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

// One key of the program's setup file (config/setup.ini) and its value.
struct ZeIniSetting
{
    QByteArray section;
    QByteArray key;
    QByteArray value;
};

// A private X server (Xvfb) with a clean home, settings, cache, temp and runtime
// folder (ZeTestHome::environmentFor), in which
// the test starts the real program and looks at the screen like a user would.
class ZeXSession
{
public:
    ZeXSession();
    ~ZeXSession();

    bool start(int width = 1920, int height = 1080);
    QString display() const { return displayName; }
    QProcessEnvironment environment() const { return env; }

    // Runs a short helper command (xdotool, import) in the session; false on a
    // failure or when it did not finish within the time-out.
    bool run(const QString& program, const QStringList& arguments, int timeoutMs = 30000,
             QByteArray* output = nullptr);

    // The whole screen, or a null image when it could not be taken.
    QImage screenshot();
    // The screen taken every `stepMs` (waited first) until `done` holds for
    // it or `timeoutMs` has passed: the last one taken.
    QImage screenshotUntil(const std::function<bool(const QImage&)>& done, int timeoutMs, int stepMs);

    // Windows whose name matches the regular expression.
    QStringList findWindows(const QString& namePattern);

    // Waits until a visible window matches the name; its id, or empty.
    QString waitForWindow(const QString& namePattern, int timeoutMs);

    // The window's place and size on the screen (null when unknown).
    QRect windowGeometry(const QString& id);

    // A copy of the program's folder (bin/, config/ and res/ of appDir) under
    // the session's home, so that a test can change its setup; the path of
    // the copied executable, or empty on a failure.
    QString copyProgramFolder(const QString& appDir, const QString& name);

    // copyProgramFolder, then the keys set in the copy's config/setup.ini
    // (each key must already be in its section) and the given files written
    // into its config/ folder (name, contents); the path of the copied
    // executable, or empty on a failure.
    QString copyProgramWithSettings(const QString& appDir, const QString& name,
                                    const QList<ZeIniSetting>& settings,
                                    const QList<QPair<QString, QByteArray>>& configFiles = {});

    // Starts the program in the session, in its environment unless another
    // is given, with its output passed on to the test's own unless `channels`
    // says otherwise; false when it did not start.
    bool startProgram(QProcess& process, const QString& executable, const QStringList& arguments,
                      const QProcessEnvironment& environment = QProcessEnvironment(),
                      QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels);

    // Focuses the window and sends the keys to it.
    void pressKeys(const QString& id, const QStringList& keys);

    // Focuses the window and sends the keys until `done` holds: up to
    // `attempts` times, each followed by up to `waitMs` of polling every
    // 250 ms. A window that has just been mapped may lose keys, so tries after
    // the first send `again` instead when it is given (keys that must give the
    // same result from any state).
    bool pressUntil(const QString& id, const QStringList& keys, const std::function<bool()>& done,
                    const QStringList& again = {}, int attempts = 20, int waitMs = 2000);

    // Runs a tool outside the session (a fixture generator, DCMTK, CUPS) to
    // its end; true when it ended normally with code 0 within the time-out.
    // With `output` its standard output is kept there and its errors are not
    // shown; without, its errors go to the test's output.
    static bool runTool(const QString& tool, const QStringList& args,
                        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
                        QByteArray* output = nullptr, int timeoutMs = 120000);

    // Sets key=value in the section of an INI text, line by line, so that the
    // rest of the file (comments, lists) stays as it is; false when the
    // section holds no such key.
    static bool setIniValue(QByteArray& text, const QByteArray& section, const QByteArray& key,
                            const QByteArray& value);

private:
    static bool runProcess(const QString& program, const QStringList& arguments,
                           const QProcessEnvironment& environment, QProcess::ProcessChannelMode channels,
                           QByteArray* output, int timeoutMs);

    QTemporaryDir root;
    QProcess xvfb;
    QString displayName;
    QProcessEnvironment env;
};

// Ends the program when the test ends, whether it passed or not.
struct ZeProgramStopper
{
    QProcess& process;
    ~ZeProgramStopper() { stop(process); }

    // Kills the process if it still runs and waits for its end.
    static void stop(QProcess& process);
};
