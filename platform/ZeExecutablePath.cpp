#include "ZeExecutablePath.h"

#include <QFileInfo>

#include <unistd.h>

#include <vector>

QString zeExecutablePath()
{
    // readlink() does not say how long the target is: grow the buffer until
    // the whole path fits.
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return QString();
        if (static_cast<size_t>(n) < buffer.size())
            return QString::fromLocal8Bit(buffer.data(), static_cast<int>(n));
        if (buffer.size() > (1u << 20))
            return QString();
        buffer.resize(buffer.size() * 2);
    }
}

QString zeExecutableFolder()
{
    const QString path = zeExecutablePath();
    if (path.isEmpty())
        return QString();
    return QFileInfo(path).absolutePath();
}
