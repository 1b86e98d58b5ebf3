// Changing patient, study or medium: the "Open" and "Open from file" commands,
// taking the viewer down while the loader stops, starting again once its
// thread has ended, and the print jobs that may outlive a patient.
#include "ZeWindow.h"

#include "ZeExportWizard.h"

#include "ZeButtonGroup.h"

#include "ZeCacheHandler.h"
#include "ZeCoreController.h"
#include "ZeDicomDirNode.h"
#include "ZeGridBoxItem.h"
#include "ZeLoadingProgressBar.h"
#include "ZePatientDialog.h"
#include "ZePreviewWidgets.h"
#include "ZeSetup.h"
#include "ZeTempFolders.h"

#include <QAction>
#include <QButtonGroup>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QThread>

#include <sys/stat.h>
#include <unistd.h>

// The hand-over's timing, off unless "zelvano.reopen.info" is enabled.
Q_LOGGING_CATEGORY(reopenLog, "zelvano.reopen", QtWarningMsg)

namespace {
QElapsedTimer takenDown;

// A real directory (not a symbolic link) owned by the user, checked on the
// path itself right before it is wiped.
bool isOwnRealDirectory(const QString& path)
{
    if (path.isEmpty())
        return false;
    struct stat st;
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0)
        return false;
    return S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

// A numbered folder of loose files directly inside the second temporary
// folder, by canonical paths; never the folder itself nor a link to elsewhere.
bool isNumberedLooseFilesFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (info.isSymLink())
        return false;
    const QString canonical = info.canonicalFilePath();
    const QString parent = QFileInfo(ZeTempFolders::tmpFolder()).canonicalFilePath();
    if (canonical.isEmpty() || parent.isEmpty() || canonical == parent)
        return false;
    const QFileInfo resolved(canonical);
    if (resolved.absolutePath() != parent)
        return false;
    const QString name = resolved.fileName();
    if (name.isEmpty())
        return false;
    for (const QChar c : name) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

void wipeFolder(const QString& path)
{
    if (isOwnRealDirectory(path))
        removeDirectoryRecursively(path);
}

// The first temporary folder, empty and private again for the next patient's
// working files.
void renewFirstFolder()
{
    const QString folder = ZeTempFolders::folder();
    if (folder.isEmpty())
        return;
    wipeFolder(folder);
    if (QFileInfo(folder).isSymLink())
        return; // something else took its place: left alone
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool isKeyObjectSeries(const QList<ZeDicomDirNode*>* series)
{
    return series && !series->isEmpty() &&
           series->first()->directoryRecordType() == QLatin1String("KEY OBJECT DOC");
}
} // namespace

void ZeWindow::openStudy()
{
    ZeGridBoxItem* box = getCurrentBox();
    // Refused, like navigation, until the first page of the patient is shown.
    if (!box || patientLoading())
        return;
    stopCine();
    if (!patientDialog)
        createPatientDialog();
    if (!patientDialog)
        return;
    const QVariantList choice = runStudyDialog();
    delete patientDialog.data();
    if (choice.size() != 2)
        return;
    // The box may have gone while the dialog ran.
    box = getCurrentBox();
    if (!box)
        return;
    const int patient = choice.at(0).toInt();
    const int series = choice.at(1).toInt();
    if (patient < 0 || patient >= fullPatientList.size())
        return;
    const bool samePatient = patient == box->patientIndex();

    if (series == -1 && samePatient) {
        if (numberOfMainBoxes() == 1 && gridBoxList.size() > 1) {
            showMessage(QStringLiteral("WARNING"),
                        tr("It's not possible to view all the series on Multibox Modality"));
            return;
        }
        if (layoutModeValue == 1 && gridBoxList.size() > 2 && currentBoxIndex != 0) {
            showMessage(QStringLiteral("WARNING"),
                        tr("It's not possible to view all the series on Study Multibox Modality"));
            return;
        }
    }

    if (!samePatient) {
        if (!checkActivePrintJob())
            return;
        resetAll(false);
        setPatient(patient, -1);
        return;
    }

    const PatientSeries* lists = fullPatientList.at(patient);
    const SeriesList* chosen = series >= 0 && series < lists->size() ? lists->at(series) : nullptr;
    if (layoutModeValue == 1 && chosen) {
        const bool keyObject = isKeyObjectSeries(chosen);
        if (!keyObject && currentBoxIndex == 0) {
            showMessage(QStringLiteral("WARNING"), tr("It's not possible to view Study Images on Key Object Box"));
            return;
        }
        if (keyObject && currentBoxIndex != 0) {
            showMessage(QStringLiteral("WARNING"),
                        tr("It's possible to view Key Object Images only on Key Object Box"));
            return;
        }
    }
    box->setSeriesNumber(series);
    box->checkCurrentSeriesActions(chosen ? *chosen : SeriesList());
    if (numberOfMainBoxes() == 1) {
        for (ZeGridBoxItem* other : gridBoxList) {
            if (other)
                other->refreshSeriesMenu(gridBoxList);
        }
    } else if (layoutModeValue == 1 && currentBoxIndex != 0) {
        for (int i = 1; i < gridBoxList.size(); ++i) {
            if (gridBoxList.at(i))
                gridBoxList.at(i)->refreshSeriesMenu(gridBoxList);
        }
    }
    box->reloadAll(patient, series, false);
}

void ZeWindow::openStudyFromFile()
{
    if (!getCurrentBox() || patientLoading())
        return;
    stopCine();
    if (!checkActivePrintJob())
        return;
    // The new medium is read first: a cancel or bad files leave the viewer as it was.
    QString error;
    if (init(QString(), error, SourceAskUser)) {
        resetAll(true);
        return;
    }
    if (!error.isEmpty())
        showErrorBox(error);
}

void ZeWindow::resetAll(bool openPatientAfterwards)
{
    takenDown.start();
    if (fullScreenOn)
        fullScreen();
    if (coreController)
        coreController->setClosing(true);
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box)
            box->resetBox();
    }
    if (cacheHandler && cacheHandler->thread() != thread())
        postStopToWorker();
    // The list and the Reports dialog of the patient that goes.
    resetReports();
    delete exportWizard.data();
    deletePrintPages();
    // A video of the patient that goes is finished with what it holds.
    finishVideoExport();

    for (const QPointer<ZePreviewWidget>& panel : previewPanels)
        delete panel.data();
    previewPanels.clear();
    for (const QPointer<ZeButtonGroup>& group : previewButtonGroups)
        delete group.data();
    previewButtonGroups.clear();
    for (const QPointer<ZePreviewsBarListMenuAction>& entry : seriesEntries)
        delete entry.data();
    seriesEntries.clear();
    // The empty dock names no study until the next patient's miniatures come.
    if (currentStudyLabel) {
        currentStudyLabel->clear();
        currentStudyLabel->hide();
    }

    // The controller stays connected until the worker has stopped: it must
    // know no box of the old grid any more.
    const QList<ZeGridBoxItem*> boxes = gridBoxList;
    gridBoxList.clear();
    QList<QPointer<ZeGridBoxItem>> alive;
    for (ZeGridBoxItem* box : boxes) {
        if (!box)
            continue;
        if (coreController)
            coreController->removeBoxToControl(box);
        alive.append(box);
    }
    if (mainBox && !alive.contains(mainBox))
        alive.append(mainBox);
    expandedBoxes.clear();
    delete gridWidget.data();
    gridLayout = nullptr;
    // Boxes outside the grid widget (hidden, or held by a splitter of their own).
    for (const QPointer<ZeGridBoxItem>& box : alive)
        delete box.data();
    mainBox = nullptr;
    keyObjectBox = nullptr;
    delete centralSplitter.data();
    rowSplitters.clear();

    setCentralWidget(nullptr);
    resetMenus();
    setStyleFont();

    reopenWithStartPatient = false;
    reopenWithOpenPatient = false;
    previewsDockShown = true;
    keyObjectPanelShown = true;
    reportsDockShown = false;
    expansionDone = false;
    lowMemory = false;
    closing = false;
    showAnnotations = true;
    showRules = true;
    currentActionValue = 20;
    fullScreenOn = false;

    // A changed setup file takes effect here.
    setupReaderForWindow()->reload();
    readSetupSections();
    deriveSelectedMeasureColor();

    if (loadingBar) {
        loadingBar->restart();
        loadingBar->show();
        expansionDone = false;
    }
    setCentralWidget(createCentralWidget());
    if (centralWidget())
        centralWidget()->setMinimumWidth(width() / 2);

    if (openPatientAfterwards)
        reopenWithOpenPatient = true;
    else
        reopenWithStartPatient = true;
}

void ZeWindow::threadClosed()
{
    if (QThread* ended = qobject_cast<QThread*>(sender()))
        ended->deleteLater();
    if (cacheHandler)
        cacheHandler->freeUnreferencedImages();

    if ((reopenWithStartPatient || reopenWithOpenPatient) && !closing) {
        if (takenDown.isValid())
            qCInfo(reopenLog, "viewer taken down to loader thread ended: %lld ms", takenDown.elapsed());
        const QString oldLooseFiles = cacheHandler ? cacheHandler->looseFilesFolder() : QString();
        delete cacheHandler.data();
        renewFirstFolder();
        if (reopenWithOpenPatient && isNumberedLooseFilesFolder(oldLooseFiles))
            wipeFolder(oldLooseFiles);
        if (reopenWithStartPatient) {
            reopenWithStartPatient = false;
            ZeGridBoxItem* box = gridBoxList.value(numberOfMainBoxes() - 1);
            startPatient(box ? box->patientIndex() : 0);
        }
        if (reopenWithOpenPatient) {
            reopenWithOpenPatient = false;
            openPatient();
        }
        return;
    }
    stopProgressIndicator();
    if (!destroying)
        close();
}

// ---- Print jobs ---------------------------------------------------------------

void ZeWindow::addPrintJob(QThread* job)
{
    if (!job)
        return;
    printThreads.append(job);
    runningPrintJobs.append(job);
}

bool ZeWindow::checkActivePrintJob()
{
    if (printThreads.isEmpty())
        return true;
    bool running = false;
    for (const QPointer<QThread>& job : printThreads) {
        if (job && job->isRunning())
            running = true;
    }
    if (running && !confirmStopPrintJob())
        return false;
    // The jobs go on to their end; the window no longer answers for them.
    printThreads.clear();
    return true;
}

bool ZeWindow::confirmStopPrintJob()
{
    QMessageBox box(QMessageBox::Question, QString(),
                    tr("There is a running print job. The closure can stop this job. Continue?"));
    QPushButton* yes = box.addButton(tr("Yes"), QMessageBox::YesRole);
    box.addButton(tr("No"), QMessageBox::NoRole);
    const int size = ZeSetup::screenFontSize(screenNumber);
    if (size > 0) {
        QFont font = box.font();
        font.setPixelSize(size);
        box.setFont(font);
    }
    box.exec();
    return box.clickedButton() == yes;
}

void ZeWindow::deletePrintPageThread()
{
    auto* job = qobject_cast<QThread*>(sender());
    if (!job)
        return;
    printThreads.removeAll(QPointer<QThread>(job));
    runningPrintJobs.removeAll(QPointer<QThread>(job));
    runningPrintJobs.removeAll(QPointer<QThread>());
    job->deleteLater();
    if (closeAfterPrintJobs && runningPrintJobs.isEmpty()) {
        stopProgressIndicator();
        close();
    }
}

// Whether a job the window started still runs (the close waits for them).
bool ZeWindow::printJobsRunning() const
{
    for (const QPointer<QThread>& job : runningPrintJobs) {
        if (job && !job->isFinished())
            return true;
    }
    return false;
}

