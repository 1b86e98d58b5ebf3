#pragma once

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtGlobal>

// A private desktop for the mail hand-off: HOME and the XDG folders in a
// temporary folder, the desktop variables unset so that xdg-email takes its
// generic road, and optionally a recording mail client registered for mailto.
// The recorder writes its arguments, one a line, to recordFile().
class ZeMailDesktop
{
public:
    ZeMailDesktop()
    {
        const QString root = m_root.path();
        for (const char* sub : {"home", "config", "data/applications", "cache", "bin"})
            QDir().mkpath(root + "/" + sub);
        qputenv("HOME", QFile::encodeName(root + "/home"));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(root + "/config"));
        qputenv("XDG_DATA_HOME", QFile::encodeName(root + "/data"));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(root + "/cache"));
        qputenv("XDG_DATA_DIRS", QFile::encodeName(root + "/data"));
        qputenv("XDG_CONFIG_DIRS", QFile::encodeName(root + "/config"));
        // No browser either: a missing client must end in a failure.
        qputenv("BROWSER", QFile::encodeName(root + "/bin/no-browser"));
        for (const char* name : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                 "KDE_SESSION_VERSION", "GNOME_DESKTOP_SESSION_ID", "MATE_DESKTOP_SESSION_ID",
                                 "WAYLAND_DISPLAY"})
            qunsetenv(name);
        // xdg-open asks the scheme handlers only when a display is named; the
        // tests draw offscreen and never connect to it.
        qputenv("DISPLAY", ":9999");
        qputenv("ZE_MAIL_RECORD", QFile::encodeName(recordFile()));
    }

    QString recordFile() const { return m_root.path() + "/mail-record.txt"; }

    // Registers the recorder as the mailto handler.
    bool installRecorder()
    {
        const QString script = m_root.path() + "/bin/mail-recorder";
        QFile s(script);
        if (!s.open(QIODevice::WriteOnly))
            return false;
        s.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$ZE_MAIL_RECORD\"\n");
        s.close();
        s.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile desktop(m_root.path() + "/data/applications/ze-mail-recorder.desktop");
        if (!desktop.open(QIODevice::WriteOnly))
            return false;
        desktop.write("[Desktop Entry]\nType=Application\nName=Mail recorder\nExec=" + QFile::encodeName(script)
                      + " %u\nMimeType=x-scheme-handler/mailto;\n");
        desktop.close();
        return QProcess::execute(QStringLiteral("xdg-mime"),
                                 {"default", "ze-mail-recorder.desktop", "x-scheme-handler/mailto"})
               == 0;
    }

    QStringList recorded() const
    {
        QFile f(recordFile());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
    }

private:
    QTemporaryDir m_root;
};
