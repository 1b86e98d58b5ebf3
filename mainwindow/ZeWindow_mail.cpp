// The mail hand-off of an image export: the folder packed into a numbered zip
// beside it and given to the desktop's mail client.
#include "ZeWindow.h"

#include "ZeMail.h"
#include "ZePlatform.h"

#include <QDir>
#include <QFileInfo>
#include <QMessageBox>

void ZeWindow::mailExportFolder(const QString& folder)
{
    const QString parent = QFileInfo(folder).absolutePath();
    const QString archive = createExportFileName(parent, QStringLiteral("zip"));
    // A folder that cannot be packed ends the hand-off silently; the packer
    // removes what it began.
    if (!ZeMail::packFolder(archive, folder))
        return;
    ZeMail mail;
    if (mail.sendFile(archive) != 0) {
        const QFileInfo info(archive);
        showMailError(info.fileName(), info.absolutePath());
    }
}

void ZeWindow::showMailError(const QString& file, const QString& folder)
{
    const QString text =
        QStringLiteral("%1 %2 %3 %4. ")
            .arg(tr("No mail sent. Try to send it manually using your favorite mail client. Get the attachment file"),
                 file, tr("on"), folder) +
        QLatin1Char('\n') + tr("Press OK to open the directory.");
    if (askOkCancel(tr("Prepare email with attachment"), text))
        ZePlatform::openFolder(folder);
}

bool ZeWindow::askOkCancel(const QString& title, const QString& text)
{
    return QMessageBox::warning(this, title, text, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok) ==
           QMessageBox::Ok;
}
