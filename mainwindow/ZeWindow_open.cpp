// Opening a DICOMDIR (found on the medium, given on the command line, or written
// for loose files the user picked) and choosing the patient to view.
#include "ZeWindow.h"

#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomDirWriter.h"
#include "ZeDialogPlacement.h"
#include "ZeButtonGroup.h"
#include "ZeCoreController.h"
#include "ZeGridBoxItem.h"
#include "ZeLoadingProgressBar.h"
#include "ZeSeriesLists.h"
#include "ZePatientDialog.h"
#include "ZeSplashScreen.h"
#include "ZeTempFolders.h"

#include <QAbstractButton>
#include <QAction>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLayout>
#include <QResizeEvent>
#include <QSplitter>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Runs `job` on a thread of its own while this thread's event loop turns, so
// that the window (or the splash) keeps painting and answering; the user's
// input waits until the job is done.
template <typename Job>
void runOffTheGuiThread(Job job)
{
    QEventLoop loop;
    QThread* thread = QThread::create(job);
    QObject::connect(thread, &QThread::finished, &loop, &QEventLoop::quit);
    thread->start();
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    thread->wait();
    delete thread;
}

} // namespace

bool ZeWindow::init(QString path, QString& error, Source source)
{
    updateStep(tr("Reading DICOMDIR") + QStringLiteral("..."));

    if (source == SourceMedium) {
        delete dicomDir;
        ZeDicom* reader = getDicomDir(path, &dicomDirPath);
        if (!reader) {
            error = tr("No DICOMDIR");
            return false;
        }
        dicomDir = reader;
        try {
            PatientList read = reader->readDicomDir(path, &error);
            deletePatients(fullPatientList);
            fullPatientList = read;
        } catch (const QString& message) {
            error = message;
            return false;
        }
        return true;
    }

    if (source == SourceCommandLine) {
        QString reason;
        if (checkDicomDir(path, &reason))
            return true;
        // Where the reader names a cause after its "DICOMDIR is not valid"
        // (a read error of the medium, a file refused before DCMTK reads
        // it), its text, as on the medium road.
        error = reason.contains(QLatin1Char(':')) ? reason : tr("No DICOMDIR or wrong DICOM file");
        return false;
    }

    // Ask the user.
    if (splash)
        splash->hide();
    const QStringList files = askForFiles();
    if (files.isEmpty()) {
        error.clear();
        return false;
    }
    if (files.size() == 1 && checkDicomDir(files.first()))
        return true;

    // The files are copied and checked, and their DICOMDIR written, away from
    // the GUI thread: a slow drive or a file that takes long to inflate does
    // not hold the window.
    QString folder;
    QString writerError;
    QMap<QString, QString> origins;
    QMap<QString, QString> failures;
    bool written = false;
    const QString step = tr("Reading DICOM files") + QStringLiteral("...");
    updateStep(step);
    // On the screen meanwhile: the splash at start, the spinner afterwards.
    if (splash)
        splash->show();
    const bool spinner = isVisible();
    if (spinner)
        showProgressIndicator(-1, step);
    readingLooseFiles = true;
    runOffTheGuiThread([&]() {
        folder = copyFilesToTempFolder(files, nullptr, &origins, &failures);
        written = !folder.isEmpty() && createDicomDir(QDir(folder), writerError);
    });
    readingLooseFiles = false;
    if (spinner)
        stopProgressIndicator();
    if (closeAfterReading) {
        closeAfterReading = false;
        QTimer::singleShot(0, this, [this]() { close(); });
    }
    if (written && checkDicomDir(folder + QStringLiteral("/DICOMDIR"))) {
        looseFilesFolder = folder;
        looseFilesLeftOut = leftOutFiles(files, origins, failures, writerError);
        return true;
    }
    if (!folder.isEmpty())
        removeDirectoryRecursively(folder);
    error = files.size() < 2 ? tr("No DICOMDIR or wrong DICOM file")
                             : tr("Impossible to create DICOMDIR. Wrong DICOM files");
    return false;
}

// Each chosen file that is not in the DICOMDIR, on a line of its own with
// the reason: "<reason> FILE: <name>", named as the user chose it.
QStringList ZeWindow::leftOutFiles(const QStringList& files, const QMap<QString, QString>& origins,
                                   const QMap<QString, QString>& failures, const QString& writerError)
{
    QStringList lines;
    const QString marker = QStringLiteral(" FILE: ");
    for (const QString& file : files) {
        if (failures.contains(file))
            lines << failures.value(file) + marker + QFileInfo(file).fileName();
    }
    for (const QString& line : writerError.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const int at = line.lastIndexOf(marker);
        if (at < 0)
            continue;
        const QString copy = line.mid(at + marker.size());
        lines << line.left(at) + marker + QFileInfo(origins.value(copy, copy)).fileName();
    }
    return lines;
}

void ZeWindow::reportLeftOutFiles()
{
    if (looseFilesLeftOut.isEmpty() || !isVisible())
        return;
    const QString text =
        tr("These files were left out:") + QLatin1Char('\n') + looseFilesLeftOut.join(QLatin1Char('\n'));
    looseFilesLeftOut.clear();
    showMessage(QStringLiteral("WARNING"), text);
}

QStringList ZeWindow::askForFiles()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    QFileDialog dialog(this, tr("Select a DICOMDIR or one or more DICOM files to open"), desktop);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    widenColumnsToLabels(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

ZeDicom* ZeWindow::getDicomDir(QString folder, QString* foundPath)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QString name;
    if (QFileInfo(folder + QStringLiteral("DICOMDIR")).isFile())
        name = QStringLiteral("DICOMDIR");
    else if (QFileInfo(folder + QStringLiteral("dicomdir")).isFile())
        name = QStringLiteral("dicomdir");
    else
        return nullptr;

    const QString tempFolder = ZeTempFolders::folder();
    QDir().mkpath(tempFolder);
    if (foundPath)
        *foundPath = folder + name;

    const QString copy = tempFolder + QLatin1Char('/') + name;
    QFile::remove(copy);
    // The copy reads the medium: away from the GUI thread, the splash painting.
    bool copied = false;
    runOffTheGuiThread([&]() { copied = QFile::copy(folder + name, copy); });
    const QString readerPath = copied ? copy : folder + name;
    auto* reader = new ZeDicom();
    reader->setFileName(readerPath);
    return reader;
}

bool ZeWindow::checkDicomDir(const QString& path, QString* reason)
{
    const QFileInfo info(path);
    const QString filePath = info.absoluteFilePath();
    auto* reader = new ZeDicom();
    reader->setFileName(filePath);
    PatientList read;
    try {
        QString error;
        read = reader->readDicomDir(info.absolutePath() + QLatin1Char('/'), &error);
    } catch (const QString& message) {
        delete reader;
        if (reason)
            *reason = message;
        return false;
    }
    delete dicomDir;
    dicomDir = reader;
    dicomDirPath = filePath;
    deletePatients(fullPatientList);
    fullPatientList = read;
    return true;
}

bool ZeWindow::createDicomDir(const QDir& folder, QString& error)
{
    if (!folder.exists())
        return false;
    return createDicomDirForFolder(folder.absolutePath(), QStringLiteral("DICOMDIR"), &error);
}

void ZeWindow::openPatient()
{
    int patient = 0;
    if (fullPatientList.size() < 2) {
        setPatient(0, -1);
    } else {
        delete patientDialog;
        patientDialog = new ZePatientDialog(&fullPatientList, this);
        patientDialog->setAllSeriesEnabled(false);
        const QVariantList choice = runStudyDialog();
        if (choice.size() == 2) {
            patient = choice.at(0).toInt();
            setPatient(patient, choice.at(1).toInt());
        } else {
            setPatient(0, -1);
        }
        delete patientDialog;
    }
    startPatient(patient);
    emit enableSplashScreen();
    // Files of the user's choice that were left out are named once the window is up.
    if (isVisible())
        QTimer::singleShot(0, this, &ZeWindow::reportLeftOutFiles);
}

QVariantList ZeWindow::runPatientDialog(ZePatientDialog* dialog)
{
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->choice();
}

QVariantList ZeWindow::runStudyDialog()
{
    patientDialogRunning = true;
    const QVariantList choice = runPatientDialog(patientDialog);
    patientDialogRunning = false;
    return choice;
}

void ZeWindow::setPatient(int patientIndex, int seriesIndex)
{
    if (patientIndex < 0 || patientIndex >= fullPatientList.size())
        return;
    if (hangingMg == 1)
        arrangeSrSeries(fullPatientList.at(patientIndex));
    // The box gets its own copy; it never shares a node with the patient list.
    PatientSeries copy = clearPatientSeries(*fullPatientList.at(patientIndex));

    ZeGridBoxItem* target = nullptr;
    if (layoutModeValue == 1) {
        initKeyObjectBox(copy, patientIndex, seriesIndex);
        target = gridBoxList.size() >= 2 ? gridBoxList.at(1) : nullptr;
    } else {
        target = getCurrentBox();
    }
    if (target) {
        target->setPatientIndex(patientIndex);
        target->setSeriesNumber(seriesIndex);
        target->setSeriesList(copy, true);
    } else {
        deleteSeries(copy);
    }

    if (patientDialog) {
        patientDialog->setAllSeriesEnabled(true);
        patientDialog->enableOnlyPatient(patientIndex);
    }
}

void ZeWindow::initKeyObjectBox(PatientSeries& series, int patient, int)
{
    if (keyObjectBox) {
        keyObjectBox->setPatientIndex(patient);
        keyObjectBox->setSeriesNumber(-1);
    }
    PatientSeries keyObjects;
    for (int s = series.size() - 1; s >= 0; --s) {
        SeriesList* list = series.at(s);
        if (!list->isEmpty() && list->first()->directoryRecordType() == QLatin1String("KEY OBJECT DOC"))
            keyObjects.prepend(series.takeAt(s));
    }
    const bool found = !keyObjects.isEmpty();
    if (keyObjectBox)
        keyObjectBox->setSeriesList(keyObjects, true);
    else
        deleteSeries(keyObjects);

    if (!found) {
        keyObjectPanelShown = false;
        if (keyObjectBox) {
            if (keyObjectPanel)
                keyObjectPanel->hide();
            if (buttonKeyObjectTool) {
                buttonKeyObjectTool->hide();
                buttonKeyObjectTool->setEnabled(false);
            }
            if (keyObjectAction) {
                keyObjectAction->setEnabled(false);
                keyObjectAction->setVisible(false);
                keyObjectAction->setChecked(false);
            }
        }
    } else if (!gridBoxList.isEmpty()) {
        keyObjectPanelShown = buttonKeyObject == 1;
        if (keyObjectPanel)
            keyObjectPanel->setVisible(keyObjectPanelShown);
        if (buttonKeyObjectTool) {
            buttonKeyObjectTool->show();
            buttonKeyObjectTool->setEnabled(true);
        }
        if (keyObjectAction) {
            keyObjectAction->setEnabled(true);
            keyObjectAction->setVisible(true);
            keyObjectAction->setChecked(buttonKeyObject == 1);
        }
    }
}

void ZeWindow::orderSeriesByDefault()
{
    auto sortBox = [](ZeGridBoxItem* box) {
        if (!box)
            return;
        PatientSeries lists = box->seriesList();
        sortSeriesNodes(&lists, 0);
        box->setSeriesList(lists, false);
    };
    if (layoutModeValue == 1) {
        sortBox(keyObjectBox);
        sortBox(gridBoxList.value(1));
    } else {
        sortBox(getCurrentBox());
    }
}

void ZeWindow::startPatient(int patientIndex)
{
    if (patientIndex < 0 || patientIndex >= fullPatientList.size())
        return;
    currentPatientIndex = patientIndex;
    getReportFolder(patientIndex);
    updateReportViewer();
    orderSeriesByDefault();
    // The worker's own copy, which it owns from here on.
    const PatientSeries copy = clearPatientSeries(*fullPatientList.at(patientIndex));
    if (statusBarAction)
        statusBarAction->setChecked(true);
    expansionDone = false;
    if (loadingBar)
        loadingBar->show();
    updateLoadingBar(copy);
    createCacheHandler(copy);
    createPreviewsBarListMenuActions();
    layOutUnshown();
    initBoxes();
    createPreviewsToolbox(true);
    if (layoutModeValue == 1) {
        for (ZeGridBoxItem* box : gridBoxList) {
            if (box)
                box->setLoadingFirstTime(true);
        }
    } else if (ZeGridBoxItem* box = getCurrentBox()) {
        box->setLoadingFirstTime(true);
        box->updateBoxIdentity();
    }
    // Until the first images of the patient show, the boxes that got series
    // take neither navigation nor another opening.
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box && !box->seriesList().isEmpty())
            box->setLoadingNewPatient(true);
    }
    if (coreController)
        coreController->fillPreviews(true);
    if (layoutModeValue == 1) {
        currentBoxIndex = 1;
        emit currentBoxChanged();
    }
    if (expert == 1 && userLevel != 1)
        addAdvancedMenu();
    // What the steps above changed in a hidden window (the boxes' bars got
    // their texts) is laid out too, before any image has arrived.
    if (!isVisible()) {
        layOutUnshown();
        for (ZeGridBoxItem* box : qAsConst(gridBoxList)) {
            if (box)
                box->viewResized();
        }
    }
}

// A window that was never shown keeps its widgets at their default sizes until
// it is: its boxes would lay their cells out for those sizes, and again, with
// their images asked for anew, once it shows. Its layouts run now at the
// window's own size, outermost first, and each widget gets the resize event
// that it would get when shown (splitters and scroll areas place their
// children there), so that the boxes lay out for the size they will have.
void ZeWindow::layOutUnshown()
{
    if (isVisible())
        return;
    // Outermost first; every layout forgets the sizes it was given before
    // (a text set since changes a bar's height) before any runs again. A
    // resize can change what a widget asks for (a button elides its text to
    // its width): the passes go on until no size changes.
    for (int pass = 0; pass < 4; ++pass) {
        QList<QWidget*> widgets{this};
        for (int i = 0; i < widgets.size(); ++i) {
            QWidget* widget = widgets.at(i);
            widget->ensurePolished();
            widget->updateGeometry(); // its parent's layout asks its size again
            if (QLayout* layout = widget->layout())
                layout->invalidate();
            for (QObject* child : widget->children()) {
                auto* inner = qobject_cast<QWidget*>(child);
                if (inner && !inner->isWindow() && !inner->isHidden())
                    widgets.append(inner);
            }
        }
        bool resized = false;
        for (QWidget* widget : qAsConst(widgets)) {
            if (QLayout* layout = widget->layout())
                layout->activate();
            // A splitter hides its first handle when first shown.
            if (auto* splitter = qobject_cast<QSplitter*>(widget))
                splitter->refresh();
            if (widget->testAttribute(Qt::WA_PendingResizeEvent)) {
                widget->setAttribute(Qt::WA_PendingResizeEvent, false);
                QResizeEvent event(widget->size(), QSize());
                QCoreApplication::sendEvent(widget, &event);
                resized = true;
            }
        }
        if (!resized)
            break;
    }
}

void ZeWindow::initBox(ZeGridBoxItem* box)
{
    if (!box || box->seriesList().isEmpty())
        return;
    box->initLayout();
    const SeriesList* first = box->seriesList().first();
    if (!first->isEmpty()) {
        const ZeDicomDirNode* node = first->first();
        box->updateLayout(node->referencedSopInstanceUid(), node->frameNumber(), node->directoryRecordType(),
                          false, false);
    }
    box->resetView(1);
}

void ZeWindow::initBoxes()
{
    if (layoutModeValue == 1) {
        initBox(keyObjectBox);
        initBox(gridBoxList.value(1));
    } else {
        initBox(gridBoxList.value(0));
    }
}

ZePatientDialog* ZeWindow::studyDialog() const
{
    return patientDialog;
}

void ZeWindow::createPatientDialog()
{
    delete patientDialog.data();
    if (!fullPatientList.isEmpty())
        patientDialog = new ZePatientDialog(&fullPatientList, this);
    updatePatientDialog();
}

void ZeWindow::updatePatientDialogFromSeriesChanged()
{
    ZeGridBoxItem* box = getCurrentBox();
    if (!box || box->patientIndex() < 0 || !patientDialog || !patientDialog->treeWidget)
        return;
    QTreeWidget* tree = patientDialog->treeWidget;
    const int patient = box->patientIndex();
    if (tree->topLevelItemCount() <= patient)
        return;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        tree->topLevelItem(i)->setExpanded(true);
    QTreeWidgetItem* row = tree->topLevelItem(patient);
    if (ZeButtonGroup* group = getButtonGroup(box->boxNumber())) {
        const int count = qMin(group->buttons().size(), row->childCount());
        for (int j = 0; j < count; ++j) {
            QAbstractButton* button = group->button(j);
            QTreeWidgetItem* item = row->child(j);
            if (!button || !item)
                continue;
            item->setSelected(button->isChecked());
            item->setDisabled(!button->isEnabled());
        }
    }
    patientDialog->updateWindowTitle();
}

void ZeWindow::updatePatientDialog()
{
    if (!patientDialog)
        return;
    if (fullPatientList.size() >= 2 && !gridBoxList.isEmpty() && gridBoxList.first())
        patientDialog->lockToPatient(gridBoxList.first()->patientIndex());
    patientDialog->clearSelection();
    for (ZeGridBoxItem* box : gridBoxList) {
        if (box && box->seriesNumber() >= -1)
            patientDialog->itemSelection(box->patientIndex(), box->seriesNumber());
    }
}


