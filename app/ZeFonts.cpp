/*
 * Locates font files and registers them with Qt. A lookup by name tries the folder beside the
 * program first, then the paths listed at build time, whereas registration takes whatever font
 * files the given folder holds.
 */
#include "ZeFonts.h"

#include "ZeExecutablePath.h"

#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>

namespace {

// The build's list: full paths on the build host.
QStringList hostFontFiles()
{
#ifdef ZE_HOST_FONT_FILES
    // The list is one text with "|" between the paths; empty parts are dropped.
    return QString::fromUtf8(ZE_HOST_FONT_FILES).split(QLatin1Char('|'), Qt::SkipEmptyParts);
#else
    return {};
#endif
}

} // namespace

QString zeFontFolder()
{
    const QString folder = zeExecutableFolder();
    if (folder.isEmpty())
        return QString();
    // cleanPath() resolves the ".." in the text alone: "/opt/app/bin" gives "/opt/app/res/fonts",
    // whether or not that folder exists.
    return QDir::cleanPath(folder + QStringLiteral("/../res/fonts"));
}

QStringList zeFontFileNames()
{
    QStringList names;
    for (const QString& path : hostFontFiles())
        names << QFileInfo(path).fileName();
    return names;
}

QString zeFontFile(const QString& fileName)
{
    // Accepts a bare file name only, since the name is appended to the folder and compared with
    // the last part of the listed paths.
    if (fileName.isEmpty() || fileName.contains(QLatin1Char('/')))
        return QString();
    const QString folder = zeFontFolder();
    if (!folder.isEmpty()) {
        const QString own = folder + QLatin1Char('/') + fileName;
        if (QFileInfo(own).isFile())
            return own;
    }
    for (const QString& path : hostFontFiles()) {
        if (QFileInfo(path).fileName() == fileName && QFileInfo(path).isFile())
            return path;
    }
    return QString();
}

int zeRegisterApplicationFonts(const QString& folder)
{
    // An empty path would make QDir read the current working directory and register the fonts
    // found there.
    if (folder.isEmpty())
        return 0;
    int registered = 0;
    const QFileInfoList files =
        QDir(folder).entryInfoList({QStringLiteral("*.ttf"), QStringLiteral("*.ttc"), QStringLiteral("*.otf")},
                                   QDir::Files, QDir::Name);
    for (const QFileInfo& file : files) {
        // Qt returns -1 for a font it cannot load; such a file is left out of the count and the
        // loop goes on.
        if (QFontDatabase::addApplicationFont(file.absoluteFilePath()) != -1)
            ++registered;
    }
    return registered;
}
