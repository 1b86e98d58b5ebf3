#pragma once

#include <QApplication>
#include <QPointer>
#include <QScopedPointer>

class QLocalServer;
class QLockFile;

// The application object of the viewer, with a guard that lets only one instance
// run per executable and user. A later start finds the running one, sends it a
// short text message and ends; the running one brings its activation window to the
// front whenever a message arrives.
class ZeSingleApplication : public QApplication
{
    Q_OBJECT

public:
    ZeSingleApplication(int& argc, char** argv);
    ~ZeSingleApplication() override;

    // True when another instance of the same executable runs for the same user.
    bool isRunning() const;

    // Delivers the text to the running instance; false when none took it in time.
    bool sendMessage(const QString& message, int timeout = 5000);

    void setActivationWindow(QWidget* window, bool activateOnMessage = true);
    QWidget* activationWindow() const;

    // The identity that the guard derives from an executable path and a user id.
    static QString instanceKey(const QString& executablePath, uint userId);

public slots:
    // Un-minimises, raises and activates the activation window.
    void activateWindow();

signals:
    void messageReceived(const QString& message);

private slots:
    void receiveConnection();

private:
    QString key;
    QScopedPointer<QLockFile> lock;
    QLocalServer* server = nullptr;
    bool otherInstance = false;
    QPointer<QWidget> window;
    bool activateOnMessage = false;
};
