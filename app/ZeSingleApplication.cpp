/*
 * Lets one process per key hold a lock and listen on a local socket, both named after that key.
 * The constructor derives the key and tries the lock: the holder listens at once, while a later
 * process only sets otherInstance and can then send a message or wait to take over. Received texts
 * are emitted as messageReceived, which may be connected to activateWindow(). The lock alone
 * decides who runs; the socket only carries messages, so it is opened after the lock is held.
 */
#include "ZeSingleApplication.h"

#include "ZeInstanceLock.h"
#include "ZeTempFolders.h"

#include <QCryptographicHash>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>
#include <QWidget>

#include <unistd.h>

namespace {

// Resolving the link gives the real file, so starts through different symbolic links yield the
// same key. The path is empty when the file cannot be resolved, and Qt's own path is used instead.
QString executablePath()
{
    const QFileInfo self(QStringLiteral("/proc/self/exe"));
    const QString target = self.canonicalFilePath();
    return target.isEmpty() ? QCoreApplication::applicationFilePath() : target;
}

QString lockFolder()
{
    // The runtime folder is private to the user; the temp folder is the fallback.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty() || !QDir(folder).exists())
        folder = QDir::tempPath();
    return folder;
}

} // namespace

QString ZeSingleApplication::instanceKey(const QString& path, uint userId, const QString& display)
{
    // The zero bytes keep the parts apart: without them path "/a1" with user 0 and path "/a" with
    // user 10 would give the same seed. An empty display adds nothing, not even a separator.
    QByteArray seed = path.toUtf8() + '\0' + QByteArray::number(userId);
    if (!display.isEmpty())
        seed += '\0' + display.toUtf8();
    const QByteArray hash = QCryptographicHash::hash(seed, QCryptographicHash::Sha1).toHex().left(16);
    return QStringLiteral("zelvano-") + QString::fromLatin1(hash);
}

QString ZeSingleApplication::displayName()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb")) {
        // ":0" and ":0.0" are one display: the screen number goes.
        QString display = QString::fromLocal8Bit(qgetenv("DISPLAY"));
        const int colon = display.lastIndexOf(QLatin1Char(':'));
        // The search starts after the last colon, so dots in a host name stay: "my.host:0.1"
        // becomes "my.host:0". A name without a colon is left whole.
        const int dot = display.indexOf(QLatin1Char('.'), colon + 1);
        if (colon >= 0 && dot > colon)
            display.truncate(dot);
        return display;
    }
    if (platform.startsWith(QLatin1String("wayland"))) {
        const QString display = QString::fromLocal8Bit(qgetenv("WAYLAND_DISPLAY"));
        // An unset variable means the default socket name that Wayland clients use, so both
        // spellings give one key.
        return display.isEmpty() ? QStringLiteral("wayland-0") : display;
    }
    return QString();
}

// The base class must be constructed first, because displayName() asks for the platform name. The
// lock is tried without waiting; on failure the server stays null, which is why the other methods
// test it.
ZeSingleApplication::ZeSingleApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    key = instanceKey(executablePath(), uint(::getuid()), displayName());
    // An instance of another medium or display runs beside this one: each
    // works in folders of its own.
    ZeTempFolders::setInstanceName(key);
    lock.reset(new ZeInstanceLock(lockFolder() + QLatin1Char('/') + key + QStringLiteral(".lock")));
    if (!lock->tryLock(0)) {
        otherInstance = true;
        return;
    }
    listen();
}

void ZeSingleApplication::listen()
{
    // We hold the lock, so any socket of that name is a leftover of an
    // instance that ended without closing it.
    QLocalServer::removeServer(key);
    server = new QLocalServer(this);
    // Limits access to the socket to the user who runs this process.
    server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(server, &QLocalServer::newConnection, this, &ZeSingleApplication::receiveConnection);
    server->listen(key);
}

// Getting the lock changes the role of this process: from then on isRunning() and sendMessage()
// return false, and it receives messages itself.
bool ZeSingleApplication::takeOverFromEndingInstance(int timeout)
{
    if (!otherInstance)
        return true;
    if (!lock->tryLock(timeout))
        return false;
    otherInstance = false;
    listen();
    return true;
}

ZeSingleApplication::~ZeSingleApplication()
{
    // Closes the socket while the lock member still exists. Left to the deletion of child objects,
    // this would happen after the lock object is gone, when a successor may already be using the
    // same socket name.
    if (server)
        server->close();
}

bool ZeSingleApplication::isRunning() const
{
    return otherInstance;
}

// True means that the bytes were written, not that the receiver has acted on them. The timeout
// applies to each wait separately, so a call can last longer than one timeout.
bool ZeSingleApplication::sendMessage(const QString& message, int timeout)
{
    if (!otherInstance)
        return false;
    QLocalSocket socket;
    socket.connectToServer(key);
    if (!socket.waitForConnected(timeout))
        return false;
    QByteArray block;
    QDataStream out(&block, QIODevice::WriteOnly);
    out << message;
    socket.write(block);
    const bool written = socket.waitForBytesWritten(timeout);
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeout);
    return written;
}

void ZeSingleApplication::setActivationWindow(QWidget* w, bool activate)
{
    window = w;
    // An earlier connection is removed first; otherwise a second call would activate the window
    // twice per message.
    if (activateOnMessage)
        disconnect(this, &ZeSingleApplication::messageReceived, this, &ZeSingleApplication::activateWindow);
    activateOnMessage = activate;
    if (activateOnMessage)
        connect(this, &ZeSingleApplication::messageReceived, this, &ZeSingleApplication::activateWindow);
}

// The lock stays held, so a later start still sees a running instance, fails to deliver its
// message and can wait in takeOverFromEndingInstance().
void ZeSingleApplication::stopListening()
{
    if (server)
        server->close();
}

QWidget* ZeSingleApplication::activationWindow() const
{
    return window;
}

void ZeSingleApplication::activateWindow()
{
    // The pointer becomes null by itself when the window is deleted.
    if (!window)
        return;
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->raise();
    window->activateWindow();
}

void ZeSingleApplication::receiveConnection()
{
    while (QLocalSocket* socket = server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket]() {
            QDataStream in(socket);
            // A message may arrive in pieces. An incomplete read is rolled back, and the next
            // readyRead starts again from the first byte.
            in.startTransaction();
            QString message;
            in >> message;
            if (!in.commitTransaction())
                return; // wait for the rest of the message
            // A message is at most a short command; anything else is dropped.
            if (message.size() <= 1024)
                emit messageReceived(message);
        });
    }
}
