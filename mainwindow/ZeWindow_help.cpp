// The user guide, the help and the release notes of the "?" menu.
#include "ZeWindow.h"

#include "ZePdfHelpView.h"
#include "ZeReleaseNoteWidget.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

QString& resourceFolderOverride()
{
    static QString folder;
    return folder;
}

// The user's language, as the interface translation chose it: "it" for
// it_IT. There is no fallback to another language.
QString documentLanguage()
{
    return QLocale().name().section(QLatin1Char('_'), 0, 0);
}

// The search path of `prefix` is set again on every call, so that a changed
// resource folder is followed.
QString documentPath(const char* prefix, const QString& file)
{
    const QString name = QString::fromLatin1(prefix);
    QDir::setSearchPaths(name, {ZeWindow::resourceFolder()});
    return name + QLatin1Char(':') + file;
}

QString guidePath()
{
    return documentPath("guide", QStringLiteral("guide_") + documentLanguage() + QStringLiteral(".pdf"));
}

QString helpPath()
{
    return documentPath("help", QStringLiteral("help.pdf"));
}

} // namespace

QString ZeWindow::resourceFolder()
{
    const QString& folder = resourceFolderOverride();
    return folder.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/../res") : folder;
}

void ZeWindow::setResourceFolder(const QString& folder)
{
    resourceFolderOverride() = folder;
}

QString ZeWindow::releaseNotePath()
{
    return documentPath("release",
                        QStringLiteral("releaseNotes_") + documentLanguage() + QStringLiteral(".txt"));
}

bool ZeWindow::hasGuide() const
{
    return QFileInfo::exists(guidePath());
}

bool ZeWindow::hasHelp() const
{
    return QFileInfo::exists(helpPath());
}

bool ZeWindow::hasReleaseNote() const
{
    return QFileInfo::exists(releaseNotePath());
}

void ZeWindow::showGuide()
{
    const QFileInfo file(guidePath());
    if (!file.exists())
        return;
    if (guideView) {
        guideView->show();
        return;
    }
    guideView = new ZePdfHelpView(file.absoluteFilePath(), this);
}

void ZeWindow::showHelp()
{
    const QFileInfo file(helpPath());
    if (!file.exists())
        return;
    if (helpView) {
        helpView->show();
        return;
    }
    helpView = new ZePdfHelpView(file.absoluteFilePath(), this);
}

void ZeWindow::showReleaseNote()
{
    if (releaseNotesDialog) {
        if (releaseNotesDialog->isHidden())
            releaseNotesDialog->show();
        return;
    }
    releaseNotesDialog = new ZeReleaseNoteWidget(this);
}
