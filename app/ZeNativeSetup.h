#pragma once

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVariant>

class QSettings;

// Reader of "setup_win.ini", the start-up settings file. It has no
// compiled-in copy: only a file in the configuration folder counts. Usable
// before the application object exists.
class ZeNativeSetup : public QObject
{
    Q_OBJECT

public:
    // The process-wide reader; its first call finds the executable's folder
    // from the operating system. Never deleted.
    static ZeNativeSetup* instance();

    explicit ZeNativeSetup(const QString& executableFolder, QObject* parent = nullptr);
    ~ZeNativeSetup() override;

    // Every key of "ENVIRONMENT_SETTINGS" with its value, in ascending key
    // order; empty when the file or the section is missing.
    QMap<QString, QVariant> environmentSettings();

    QString fileName() const;

private:
    QSettings* m_settings = nullptr;
    QMutex m_mutex;
};
