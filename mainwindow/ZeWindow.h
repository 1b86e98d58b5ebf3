#pragma once

#include <QDir>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QVariantList>

#include "ZeDialogs.h"

class QCloseEvent;
class ZeDicom;
class ZeDicomDirNode;
class ZePatientDialog;
class ZeSplashScreen;

// The application's single main window. It opens the DICOMDIR of the medium (or
// of loose files the user picks), keeps the patient tree read from it, and shows
// the chosen patient's series.
class ZeWindow : public QMainWindow, public ZeDialogs
{
    Q_OBJECT

public:
    // Where the DICOMDIR comes from: a folder found by the medium search, a path
    // given on the command line, or the user's choice in a file dialog.
    enum Source { SourceMedium = 0, SourceCommandLine = 1, SourceAskUser = 2 };

    using SeriesList = QList<ZeDicomDirNode*>;
    using PatientSeries = QList<SeriesList*>;
    using PatientList = QList<PatientSeries*>;

    ZeWindow(int width, int height, ZeSplashScreen* splash);
    ~ZeWindow() override;

    // Reads the DICOMDIR of the source; false with the error text set (left empty
    // when the user cancelled the file dialog).
    bool init(QString path, QString& error, Source source);

    // Finds "DICOMDIR" (else "dicomdir") in the folder, copies it into the first
    // temporary folder and prepares a reader on the copy (on the original when the
    // copy failed). Null when the folder holds none.
    ZeDicom* getDicomDir(QString folder, QString* dicomDirPath);

    // Reads the DICOMDIR file at path into the patient list; on failure the
    // window keeps what it had.
    bool checkDicomDir(const QString& path);

    // Writes a DICOMDIR for the loose DICOM files of the folder; false (with the
    // writer's text in error) when the folder does not exist or holds no DICOM file.
    bool createDicomDir(const QDir& folder, QString& error);

    // Chooses the patient and starts viewing it; emits enableSplashScreen() when done.
    void openPatient();

    // A copy of the list of patients of the DICOMDIR (the window keeps ownership).
    PatientList patients() const { return fullPatientList; }
    QString dicomDirFilePath() const { return dicomDirPath; }
    QString looseFilesFolderPath() const { return looseFilesFolder; }
    int currentPatient() const { return currentPatientIndex; }
    // True once a fatal error has closed (or is closing) the window.
    bool closedOnError() const { return closingOnError; }
    // True when a fatal error has closed a main window of this process.
    static bool lastRunFailed();

    // What the shared widgets and dialogs read from the main window.
    int windowScreenNumber() const override { return screenNumber; }
    bool layoutIsOpenGL() const override { return false; }
    int currentBoxNumber() const override { return -1; }

signals:
    void enableSplashScreen();

public slots:
    void showWindow();
    void handleError(QString error);

protected:
    void closeEvent(QCloseEvent* event) override;

    // Seams for the user's answers: the files picked in the open dialog and the
    // fatal error box. Tests override them; the program shows real dialogs.
    virtual QStringList askForFiles();
    virtual void showErrorBox(const QString& text);
    // Runs the study-selection dialog; [patient, series] when accepted, else empty.
    virtual QVariantList runPatientDialog(ZePatientDialog* dialog);

private:
    void setPatient(int patientIndex, int seriesIndex);
    void startPatient(int patientIndex);
    void writeSettings();
    void updateStep(const QString& text);
    static void deletePatients(PatientList& list);

    PatientList fullPatientList;
    QPointer<ZeDicom> dicomDir;
    QString dicomDirPath;
    QString looseFilesFolder;
    QPointer<ZeSplashScreen> splash;
    QPointer<ZePatientDialog> patientDialog;
    int currentPatientIndex = -1;
    int windowWidth = 0;
    int windowHeight = 0;
    int screenNumber = 0;
    bool closing = false;
    bool closingOnError = false;
};
