#pragma once

#include <QApplication>
#include <QPointer>
#include <QScopedPointer>

class QLocalServer;
class ZeInstanceLock;

// The application object of the viewer, with a guard that lets only one instance
// run per executable, user and display (the X or Wayland display the instance
// shows its windows on). A later start finds the running one, sends it a short
// text message and ends; the running one brings its activation window to the
// front whenever a message arrives.
//
// The guard is a lock that the kernel holds for the running instance and
// drops when that process ends, however it ends: a start after a killed or
// crashed instance is a first start, whatever files the dead one left.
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

    // When the running instance takes no message (it is ending), waits up to
    // `timeout` ms for it to be gone and then becomes the running instance
    // itself; false when the other one still runs.
    bool takeOverFromEndingInstance(int timeout = 5000);

    void setActivationWindow(QWidget* window, bool activateOnMessage = true);
    // This instance is ending: it takes no more messages, so that a later
    // start waits for it to be gone and runs in its place.
    void stopListening();
    QWidget* activationWindow() const;

    // The identity that the guard derives from an executable path, a user id
    // and a display name (empty where windows go to no display).
    static QString instanceKey(const QString& executablePath, uint userId, const QString& display = QString());
    // The display this process shows its windows on, as instanceKey takes it.
    static QString displayName();

public slots:
    // Un-minimises, raises and activates the activation window.
    void activateWindow();

signals:
    void messageReceived(const QString& message);

private slots:
    void receiveConnection();

private:
    void listen();

    QString key;
    QScopedPointer<ZeInstanceLock> lock;
    QLocalServer* server = nullptr;
    bool otherInstance = false;
    QPointer<QWidget> window;
    bool activateOnMessage = false;
};
