#include "ZePrivateFolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

bool zeIsPrivateFolder(const QString& path)
{
    struct stat st;
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &st) != 0)
        return false;
    if (!S_ISDIR(st.st_mode))
        return false; // also refuses symbolic links: lstat does not follow them
    if (st.st_uid != ::getuid())
        return false;
    return (st.st_mode & 077) == 0;
}

QString zePrivateFolder(const QString& base, const QString& name, QString* error)
{
    const QString baseDir = QDir(base).absolutePath();
    const QString stem = name + QLatin1Char('-') + QString::number(::getuid());
    const QString path = baseDir + QLatin1Char('/') + stem;
    const QByteArray native = QFile::encodeName(path);

    if (::mkdir(native.constData(), 0700) == 0 || errno == EEXIST) {
        if (zeIsPrivateFolder(path))
            return path;
    }

    // The usual name is taken by something we must not trust (another user's
    // folder, a link, a file, loose permissions): make a unique one.
    QByteArray pattern = QFile::encodeName(baseDir + QLatin1Char('/') + stem + QLatin1String("-XXXXXX"));
    if (::mkdtemp(pattern.data()) != nullptr) {
        const QString fresh = QFile::decodeName(pattern);
        if (zeIsPrivateFolder(fresh))
            return fresh;
    }
    if (error)
        *error = QStringLiteral("Cannot create a private folder in %1: %2")
                     .arg(baseDir, QString::fromLocal8Bit(std::strerror(errno)));
    return QString();
}
