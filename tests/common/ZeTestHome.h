#pragma once

// Tests that start the program or make a main window never touch the user's
// own settings, caches, sockets or temporary files. Including this header
// points HOME, XDG_CONFIG_HOME, XDG_CACHE_HOME, XDG_RUNTIME_DIR and TMPDIR at
// folders of one private temporary folder, before main() runs (so before the
// QApplication exists and before Qt reads any of them); the folder is removed
// when the test ends. Programs the test starts inherit the same environment,
// and environmentFor() gives a child a private set of its own.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

namespace ZeTestHome {

inline const char* const Variables[] = {"HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR",
                                        "TMPDIR"};

// The five folders below root (made here; the runtime folder private to the user).
inline QProcessEnvironment environmentFor(const QString& root,
                                          QProcessEnvironment env = QProcessEnvironment::systemEnvironment())
{
    const QStringList subs = {"home", "config", "cache", "run", "tmp"};
    for (int i = 0; i < subs.size(); ++i) {
        const QString path = root + QLatin1Char('/') + subs.at(i);
        QDir().mkpath(path);
        env.insert(QString::fromLatin1(Variables[i]), path);
    }
    QFile::setPermissions(root + QStringLiteral("/run"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return env;
}

class PrivateHome
{
public:
    PrivateHome()
    {
        for (const char* name : Variables)
            m_inherited.insert(QString::fromLatin1(name), QString::fromLocal8Bit(qgetenv(name)));
        if (!m_root.isValid())
            qFatal("no private temporary folder for the test's home");
        const QProcessEnvironment env = environmentFor(m_root.path(), QProcessEnvironment());
        for (const char* name : Variables)
            qputenv(name, QFile::encodeName(env.value(QString::fromLatin1(name))));
    }

    QString root() const { return m_root.path(); }
    // The value the test was started with (empty when unset).
    QString inherited(const char* name) const { return m_inherited.value(QString::fromLatin1(name)); }
    // Where the user's own settings live.
    QString userConfigFolder() const
    {
        const QString config = inherited("XDG_CONFIG_HOME");
        return config.isEmpty() ? inherited("HOME") + QStringLiteral("/.config") : config;
    }

private:
    QTemporaryDir m_root{QDir::tempPath() + QStringLiteral("/ze-test-home-XXXXXX")};
    QProcessEnvironment m_inherited;
};

inline PrivateHome privateHome;

} // namespace ZeTestHome
