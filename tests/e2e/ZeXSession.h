#pragma once

#include "ZeTestHome.h"

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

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

private:
    QTemporaryDir root;
    QProcess xvfb;
    QString displayName;
    QProcessEnvironment env;
};
