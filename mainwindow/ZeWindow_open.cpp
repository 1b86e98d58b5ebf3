// Opening a DICOMDIR (found on the medium, given on the command line, or written
// for loose files the user picked) and choosing the patient to view.
#include "ZeWindow.h"

#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomDirWriter.h"
#include "ZePatientDialog.h"
#include "ZeSplashScreen.h"
#include "ZeTempFolders.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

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
        if (checkDicomDir(path))
            return true;
        error = tr("No DICOMDIR or wrong DICOM file");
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

    const QString folder = copyFilesToTempFolder(files);
    QString writerError;
    if (!folder.isEmpty() && createDicomDir(QDir(folder), writerError)
        && checkDicomDir(folder + QStringLiteral("/DICOMDIR"))) {
        looseFilesFolder = folder;
        return true;
    }
    if (!folder.isEmpty())
        removeDirectoryRecursively(folder);
    error = files.size() < 2 ? tr("No DICOMDIR or wrong DICOM file")
                             : tr("Impossible to create DICOMDIR. Wrong DICOM files");
    return false;
}

QStringList ZeWindow::askForFiles()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    return QFileDialog::getOpenFileNames(this, tr("Select a DICOMDIR or one or more DICOM files to open"),
                                         desktop, QString(), nullptr, QFileDialog::DontUseNativeDialog);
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
    const QString readerPath = QFile::copy(folder + name, copy) ? copy : folder + name;
    auto* reader = new ZeDicom();
    reader->setFileName(readerPath);
    return reader;
}

bool ZeWindow::checkDicomDir(const QString& path)
{
    const QFileInfo info(path);
    const QString filePath = info.absoluteFilePath();
    auto* reader = new ZeDicom();
    reader->setFileName(filePath);
    PatientList read;
    try {
        QString error;
        read = reader->readDicomDir(info.absolutePath() + QLatin1Char('/'), &error);
    } catch (const QString&) {
        delete reader;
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
        const QVariantList choice = runPatientDialog(patientDialog);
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
}

QVariantList ZeWindow::runPatientDialog(ZePatientDialog* dialog)
{
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->choice();
}

void ZeWindow::setPatient(int patientIndex, int /*seriesIndex*/)
{
    if (patientIndex < 0 || patientIndex >= fullPatientList.size())
        return;
}

void ZeWindow::startPatient(int patientIndex)
{
    currentPatientIndex = patientIndex;
}
