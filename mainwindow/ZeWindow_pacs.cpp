// Sending the files of an image, a view, a series or a box to a PACS node: one
// run of the DICOM sender per file, one after the other.
#include "ZeWindow.h"

#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeExportWizard.h"
#include "ZeGridBoxItem.h"
#include "ZePacsNode.h"
#include "ZePacsSettings.h"
#include "ZePlatform.h"
#include "ZeProgressDialog.h"

#include "ZeTempFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// The sender needs the file's path and transfer syntax only; the large
// values stay on disk.
ZeDicom* loadForSending(const QString& path)
{
    // An empty path, a folder or a missing file gives null, and every caller must check for it.
    // exportPacs stops the whole gathering at the first null, so no transfer starts with a file
    // left out.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    auto* dicom = new ZeDicom(path);
    // load() can throw. The half-read object is deleted here, because the caller gets only null
    // and could not free it.
    try {
        dicom->load();
    } catch (...) {
        delete dicom;
        return nullptr;
    }
    return dicom;
}

// The sender's configuration for a file whose syntax no option offers,
// written into the working folder; empty when it cannot be made.
QString writeSenderConfiguration(const QString& sopClass, const QString& syntax)
{
    // An empty text, or a working folder that is unknown or cannot be made, ends in an empty name.
    // exportImageToPacs passes that name on to senderArguments as it is.
    const QByteArray text = ZePacsNode::senderConfiguration(sopClass, syntax);
    const QString folder = ZeTempFolders::folder();
    if (text.isEmpty() || folder.isEmpty() || !QDir().mkpath(folder))
        return QString();
    // QSaveFile writes beside the target and puts the file in place only at commit(), so the
    // sender cannot be given a half-written configuration. The name is fixed, so each run replaces
    // the configuration of the run before. That works because the runs follow one another.
    QSaveFile file(folder + QStringLiteral("/storescu_send.cfg"));
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        return QString();
    return file.fileName();
}

// What the sender printed last: its output is kept only this long.
constexpr int kSenderOutputTail = 4096;

} // namespace

// Both paths start from the application's own folder. The dictionary lies in a "res" folder beside
// it, and exportImageToPacs passes it to the sender through the process environment.
ZeWindow::PacsSender ZeWindow::pacsSender() const
{
    const QString folder = QCoreApplication::applicationDirPath();
    return {ZePlatform::storescuPath(folder), folder + QStringLiteral("/../res/dicom.dic")};
}

// Loads a second, separate ZeDicom from the image's file instead of handing out the one the image
// holds. The caller owns the result, so pacsSendList can delete it without touching the displayed
// image. The source path is preferred, and the file name stands in when it is empty.
ZeDicom* ZeWindow::createPacsFiles(ZeDicomImage* image)
{
    if (!image || image->isNotOnMedium() || !image->dicom())
        return nullptr;
    QString path = image->dicom()->sourcePath();
    if (path.isEmpty())
        path = image->dicom()->fileName();
    return loadForSending(path);
}

// The same for a directory node, which is enough to send images the viewer has not loaded. The
// caller owns the result here too.
ZeDicom* ZeWindow::createPacsFile(ZeDicomDirNode* node)
{
    if (!node || node->missing())
        return nullptr;
    return loadForSending(node->filePath());
}

// Empties only the list of files still to send. The QProcess itself is left as it is, and
// releasePacsProcess() deals with that.
void ZeWindow::resetPacsProcess()
{
    qDeleteAll(pacsSendList);
    pacsSendList.clear();
}

// Takes ownership of node: each way out either deletes it or has stored it in pacsSettings. All
// the files are gathered and loaded first, and the first run starts only when the list is
// complete. The target is 0 for the shown image, 1 for the images of the current view, 2 for the
// current series and 3 for all series of the box.
void ZeWindow::exportPacs(ZePacsSettings* node, int target)
{
    if (exportWizard)
        exportWizard->close();
    if (!node)
        return;
    // One transfer at a time: the running program works through its own list.
    if (pacsProcess && pacsProcess->state() != QProcess::NotRunning) {
        delete node;
        showMessage(QStringLiteral("WARNING"), tr("A transfer to a PACS node is still running."));
        return;
    }
    // The node's values become the sender's arguments: a value the sender
    // would read as an option, or one it cannot use, stops here.
    const ZePacsNode::Field refused =
        ZePacsNode::check(node->senderAETitle(), node->receiverAETitle(), node->address(), node->port());
    if (refused != ZePacsNode::NoField) {
        delete node;
        showMessage(QStringLiteral("WARNING"), tr("The PACS node is not valid: %1").arg(ZePacsNode::fieldLabel(refused)));
        return;
    }
    ZeGridBoxItem* box = getCurrentBox();
    if (!box) {
        delete node;
        return;
    }
    // The earlier settings are replaced only after the checks above have passed. A refused call
    // therefore leaves the settings of a running transfer alone.
    delete pacsSettings;
    pacsSettings = node;
    const QString label = tr("Sending images to PACS") + QStringLiteral("...");
    resetPacsProcess();

    // A gathering that stops sends nothing.
    auto stopGathering = [this](bool sendingError) {
        // Shared end for the cases below: frees what was gathered so far, then the settings, then
        // closes the dialog. The flag only selects the message, exportPacsError() for true and
        // exportError() for false.
        resetPacsProcess();
        delete pacsSettings;
        pacsSettings = nullptr;
        closeProgressDialog();
        if (sendingError)
            exportPacsError();
        else
            exportError();
    };

    switch (target) {
    case 0: {
        ZeDicom* dicom = createPacsFiles(box->shownImage());
        if (!dicom) {
            stopGathering(true);
            return;
        }
        showProgressDialog(box->boxNumber(), 1, false, label);
        pacsSendList.append(dicom);
        break;
    }
    case 1: {
        // One null image, or one whose file cannot be loaded, stops the gathering, so a view is
        // sent complete or not at all.
        const QList<ZeDicomImage*> images = box->getCurrentViewDicomImages(false);
        showProgressDialog(box->boxNumber(), images.size(), false, label);
        for (ZeDicomImage* image : images) {
            if (!image || !image->dicom()) {
                stopGathering(true);
                return;
            }
            ZeDicom* dicom = createPacsFiles(image);
            if (!dicom) {
                stopGathering(false);
                return;
            }
            pacsSendList.append(dicom);
        }
        break;
    }
    case 2:
    case 3: {
        const ZeGridBoxItem::SeriesLists lists = box->seriesList();
        // Both targets share the loops below. Target 2 puts one list in here, or none when the
        // current series index is out of range, and the empty send list is then reported further
        // down.
        QList<QList<ZeDicomDirNode*>*> series;
        if (target == 2) {
            if (box->currentSeries() >= 0 && box->currentSeries() < lists.size())
                series << lists.at(box->currentSeries());
        } else {
            series = lists;
        }
        // Counts files, not frames, to match the loop that fills the list. A series of 30 single
        // images and a multi-frame series of 100 nodes give 30 + 1 = 31 steps.
        int steps = 0;
        for (const QList<ZeDicomDirNode*>* nodes : series) {
            if (!nodes || nodes->isEmpty())
                continue;
            steps += nodes->first() && nodes->first()->multiFrame() ? 1 : nodes->size();
        }
        showProgressDialog(box->boxNumber(), steps, false, label);
        for (const QList<ZeDicomDirNode*>* nodes : series) {
            if (!nodes)
                continue;
            for (ZeDicomDirNode* dirNode : *nodes) {
                ZeDicom* dicom = dirNode && !dirNode->filePath().isEmpty() ? createPacsFile(dirNode) : nullptr;
                if (!dicom) {
                    stopGathering(false);
                    return;
                }
                pacsSendList.append(dicom);
                // The file of a multi-frame object holds every frame.
                if (dirNode->multiFrame())
                    break;
            }
        }
        break;
    }
    default:
        // No progress dialog is open yet for an unknown target, so only the settings have to be
        // released.
        delete pacsSettings;
        pacsSettings = nullptr;
        return;
    }
    if (pacsSendList.isEmpty()) {
        stopGathering(true);
        return;
    }
    exportImageToPacs();
}

// Starts one run, for the first file of the list, and returns at once. The outcome arrives through
// exportImageToPacsFinished() or exportImageToPacsError(). The first of these queues this method
// again while files are left.
void ZeWindow::exportImageToPacs()
{
    // A cancel that falls between two runs finds no process to kill, so it is noticed here before
    // the next one starts.
    if (progressDialog && progressDialog->wasCanceled()) {
        exportPacsError();
        return;
    }
    if (!pacsSettings || pacsSendList.isEmpty())
        return;
    const PacsSender sender = pacsSender();
    // The process object is made once and used again for the following files, so the signals are
    // connected only once. After a failure releasePacsProcess() drops it, and the next transfer
    // makes a new one.
    if (!pacsProcess) {
        pacsProcess = new QProcess(this);
        // Its reason for a failure is the last line it prints, on either channel.
        pacsProcess->setProcessChannelMode(QProcess::MergedChannels);
        connect(pacsProcess.data(), &QProcess::readyReadStandardOutput, this, [this]() {
            if (!pacsProcess)
                return;
            pacsSenderOutput += pacsProcess->readAllStandardOutput();
            // Keeps the end and drops the beginning: with 4000 bytes held and 500 arriving, the
            // last 4096 of the 4500 remain. The line that explains a failure comes last, so it
            // survives.
            if (pacsSenderOutput.size() > kSenderOutputTail)
                pacsSenderOutput = pacsSenderOutput.right(kSenderOutputTail);
        });
        connect(pacsProcess.data(), QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
                &ZeWindow::exportImageToPacsFinished);
        connect(pacsProcess.data(), &QProcess::errorOccurred, this, &ZeWindow::exportImageToPacsError);
    }
    pacsProcess->setProcessEnvironment(ZePacsNode::senderEnvironment(sender.dictionary));
    // The file is not taken off the list yet. The failure paths read its name and syntax from
    // there, and it goes only after a run that ended with exit code 0.
    ZeDicom* dicom = pacsSendList.first();
    QString syntax;
    dicom->readMetaString("TransferSyntaxUID", &syntax);
    // The file is offered in its own syntax: by the sender's option for it,
    // or else through a configuration file that names it.
    QString configuration;
    if (ZePacsNode::proposalOption(syntax).isNull()) {
        QString sopClass;
        // The data set's own SOP class is preferred. The one in the file's meta header is used
        // when the first is absent or blank.
        if (!dicom->readString("SOPClassUID", &sopClass) || sopClass.trimmed().isEmpty())
            dicom->readMetaString("MediaStorageSOPClassUID", &sopClass);
        configuration = writeSenderConfiguration(sopClass, syntax);
    }
    // Cleared before each start, so that a failure is not explained with a line printed for an
    // earlier file.
    pacsSenderOutput.clear();
    pacsProcess->start(sender.program,
                       ZePacsNode::senderArguments(syntax, pacsSettings->senderAETitle(),
                                                   pacsSettings->receiverAETitle(), pacsSettings->address(),
                                                   pacsSettings->port(), dicom->fileName(), configuration));
}

// Adds what the process has not yet handed over to the output collected so far. readAll() takes
// those bytes out of the process and they are not stored in pacsSenderOutput, so a second call for
// the same run may find less.
QString ZeWindow::pacsSenderLastLine(bool* refused) const
{
    QByteArray output = pacsSenderOutput;
    if (pacsProcess)
        output += pacsProcess->readAll();
    return ZePacsNode::failureLine(output, refused);
}

// Decides on the end of one run. A crash or a non-zero exit code ends the whole transfer, and the
// files still waiting are not tried. Exit code 0 removes the file and goes on with the next, or
// reports success after the last.
void ZeWindow::exportImageToPacsFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (exitStatus != QProcess::NormalExit) {
        failPacsTransfer(tr("The sender stopped before it ended."));
        return;
    }
    if (exitCode != 0) {
        bool refused = false;
        const QString line = pacsSenderLastLine(&refused);
        QString reason = line.isEmpty()
                             ? tr("The sender ended with exit code %1.").arg(exitCode)
                             : tr("The sender ended with exit code %1: %2").arg(QString::number(exitCode), line);
        // The receiver takes no context in the file's syntax: said in words first.
        if (refused && !pacsSendList.isEmpty()) {
            QString syntax;
            pacsSendList.first()->readMetaString("TransferSyntaxUID", &syntax);
            if (!syntax.trimmed().isEmpty())
                reason = tr("The receiver does not accept %1.").arg(ZeDicom::transferSyntaxName(syntax)) +
                         QLatin1Char('\n') + reason;
        }
        failPacsTransfer(reason);
        return;
    }
    // The sent file is freed before imageExported is emitted, so the list then holds just the
    // files still to go.
    if (!pacsSendList.isEmpty())
        delete pacsSendList.takeFirst();
    emit imageExported();
    if (!pacsSendList.isEmpty()) {
        // The next run starts once the process has left its finished signal.
        QMetaObject::invokeMethod(this, &ZeWindow::exportImageToPacs, Qt::QueuedConnection);
        return;
    }
    delete pacsSettings;
    pacsSettings = nullptr;
    exportPacsSuccess();
}

void ZeWindow::exportImageToPacsError(QProcess::ProcessError error)
{
    // A killed or crashed run also sends finished afterwards: the process is
    // disconnected here, so the failure is reported once.
    QString reason;
    // A program that could not start has printed nothing, so the text comes from the process
    // object. For the other errors the last printed line is the better reason.
    if (error == QProcess::FailedToStart) {
        reason = tr("The sender could not be started: %1").arg(pacsProcess ? pacsProcess->errorString() : QString());
    } else {
        const QString line = pacsSenderLastLine();
        reason = line.isEmpty() ? tr("The sender stopped before it ended.")
                                : tr("The sender stopped before it ended: %1").arg(line);
    }
    failPacsTransfer(reason);
}

// The common end of a failed transfer, from either signal handler. The file name must be copied
// first, because resetPacsProcess() deletes the object it is read from.
void ZeWindow::failPacsTransfer(const QString& reason)
{
    const QString file = pacsSendList.isEmpty() ? QString() : pacsSendList.first()->fileName();
    resetPacsProcess();
    delete pacsSettings;
    pacsSettings = nullptr;
    QString detail;
    if (!file.isEmpty())
        detail = tr("File: %1").arg(QDir::toNativeSeparators(file));
    if (!reason.isEmpty())
        detail += (detail.isEmpty() ? QString() : QStringLiteral("\n")) + reason;
    // The process is let go before the message is shown, so none of its signals can report the
    // same failure again.
    releasePacsProcess();
    pacsSenderOutput.clear();
    exportPacsError(detail);
    closeProgressDialog();
}

// The member is cleared and the signals are cut before kill(), since a killed process still emits
// errorOccurred and finished. deleteLater() is needed because this can run inside a signal of that
// same process, where a direct delete would destroy the sender.
void ZeWindow::releasePacsProcess()
{
    if (!pacsProcess)
        return;
    QProcess* process = pacsProcess.data();
    pacsProcess = nullptr;
    disconnect(process, nullptr, this, nullptr);
    if (process->state() != QProcess::NotRunning)
        process->kill();
    process->deleteLater();
}

void ZeWindow::progressCanceled()
{
    // Only kills the program. The crash that QProcess then reports leads through
    // exportImageToPacsError() to failPacsTransfer(), which frees the list and the settings and
    // closes the dialog.
    if (pacsProcess && pacsProcess->state() != QProcess::NotRunning)
        pacsProcess->kill();
}

void ZeWindow::closeProgressDialog()
{
    if (progressDialog)
        progressDialog->close();
}

void ZeWindow::exportPacsSuccess()
{
    showMessage(QStringLiteral("EXPORT"), tr("Succesfull export to PACS"));
    closeProgressDialog();
}

void ZeWindow::exportPacsError(const QString& detail)
{
    QString text = tr("There was an error on sending the image. The image was not sending to receiver.");
    if (!detail.isEmpty())
        text += QStringLiteral("\n") + detail;
    showMessage(QStringLiteral("WARNING"), text);
}
