#pragma once

// What the main window tests share: a window whose dialogs are scripted, a
// setup file of the test's own, and media made with the generator and dcmmkdir.

#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeExportWizard.h"
#include "ZeGridBoxItem.h"
#include "ZeSetup.h"
#include "ZeSystemProbe.h"
#include "ZeTestHome.h"
#include "ZePatientDialog.h"
#include "ZeProgressIndicator.h"
#include "ZeView.h"
#include "ZeWindow.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLibraryInfo>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QRect>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <QVariantList>

#include <cstddef>
#include <functional>
#include <memory>
#include <utility>

// The sanitizer's allocator, when the program runs under it (null otherwise:
// the test programs' own code is not instrumented, so this is asked at run time).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

// The machine as the worker's memory guard sees it on a user's machine, in
// the sanitizer build too. There the resident size holds the sanitizer's own
// memory (the shadow of the heap, the quarantine of freed blocks, the
// redzones), which the program does not have; the guard would refuse images
// for it. Under the sanitizer the working set is what the process maps of
// files (its code and libraries, RssFile and RssShmem) and the heap it holds,
// as the sanitizer's allocator counts it; elsewhere it is the machine's own.
class ProgramMemoryProbe : public ZeSystemProbe
{
public:
    static bool sanitized() { return __sanitizer_get_current_allocated_bytes != nullptr; }
    qint64 processWorkingSet() override
    {
        if (!sanitized())
            return ZeSystemProbe::processWorkingSet();
        const QByteArray status = readSmallFile(QStringLiteral("/proc/self/status"));
        return qMax<qint64>(0, parseKilobyteField(status, "RssFile:")) +
               qMax<qint64>(0, parseKilobyteField(status, "RssShmem:")) +
               qint64(__sanitizer_get_current_allocated_bytes());
    }
    qint64 processPeakWorkingSet() override
    {
        return sanitized() ? processWorkingSet() : ZeSystemProbe::processPeakWorkingSet();
    }
};

// The window as the program makes it (its own message boxes and dialogs),
// with the worker asking the test's machine about memory and disk.
class ProbedWindow : public ZeWindow
{
public:
    ProbedWindow(int width, int height, ZeSystemProbe* probe) : ZeWindow(width, height, nullptr), m_probe(probe) {}

protected:
    ZeSystemProbe* loaderProbe() const override { return m_probe; }

private:
    ZeSystemProbe* m_probe;
};

// The window with the user's answers scripted and every message recorded.
//
// The window deletes itself when it closes, which only a window made with
// new survives: one that a test keeps on its stack or in a member would be
// freed by Qt's deferred delete (an error from the loader closes the window
// at any time). Such a window only closes, and its scope deletes it.
class ScriptedWindow : public ZeWindow
{
public:
    ScriptedWindow(int width = 800, int height = 600) : ZeWindow(width, height, nullptr)
    {
        if (!madeWithNew().contains(this))
            setAttribute(Qt::WA_DeleteOnClose, false);
    }

    // Out of line, so that the compiler pairs the window's delete with this
    // new and not with the global one inside it.
    Q_NEVER_INLINE static void* operator new(std::size_t size)
    {
        void* memory = ::operator new(size);
        madeWithNew().insert(memory);
        return memory;
    }
    Q_NEVER_INLINE static void operator delete(void* memory)
    {
        madeWithNew().remove(memory);
        ::operator delete(memory);
    }

    QStringList filesToPick;
    QVariantList dialogAnswer;
    QStringList errorBoxes;
    QStringList messages; // "title: text"
    int dialogRuns = 0;
    int exitQuestions = 0;
    bool exitAnswer = true;
    // Also receives the error texts, for tests that outlive the window.
    QStringList* errorLog = nullptr;
    int* questionLog = nullptr; // counts the exit questions, likewise
    // Set when an error box came up with the loading spinner still on screen.
    bool* spinnerOverErrorBox = nullptr;

    using ZeWindow::checkCurrentBoxNumberFrom;
    using ZeWindow::closeGridBoxFrom;

    // With realMessages the window's own message box comes up (a modal box
    // with its event loop, for the user to press); recorded either way.
    bool realMessages = false;
    void showMessage(const QString& title, const QString& text) override
    {
        messages << title + ": " + text;
        if (realMessages)
            ZeWindow::showMessage(title, text);
    }
    // The machine the cache worker asks about memory and disk (null: this one).
    ZeSystemProbe* probe = nullptr;
    // The seam questions: recorded and answered as the test sets.
    QStringList questions;
    bool yes = true;
    bool windowLevelAccepted = true;
    int typedLevel = 0;
    int typedWidth = 0;
    // Answers taken in order before `yes` is used.
    QList<bool> yesAnswers;
    bool askYesNo(const QString& title, const QString& text) override
    {
        questions << title + ": " + text;
        return yesAnswers.isEmpty() ? yes : yesAnswers.takeFirst();
    }
    // The number question: "title: label" recorded; the typed values in order,
    // a cancel once they are used up.
    QStringList numberQuestions;
    QList<double> typedNumbers;
    bool askNumber(const QString& title, const QString& label, double* value, double, double, int) override
    {
        numberQuestions << title + ": " + label;
        if (typedNumbers.isEmpty())
            return false;
        *value = typedNumbers.takeFirst();
        return true;
    }
    // The menu seam: each menu recorded with its screen position, never run.
    QList<QPair<QPointer<QMenu>, QPoint>> menusRun;
    void execMenu(QMenu* menu, const QPoint& screenPos) override { menusRun.append({menu, screenPos}); }
    bool askWindowLevel(int* level, int* width) override
    {
        if (!windowLevelAccepted)
            return false;
        *level = typedLevel;
        *width = typedWidth;
        return true;
    }

    // The running-print-job and full-screen questions, and the frame the
    // window manager would add.
    int printJobQuestions = 0;
    bool printJobAnswer = true;
    int fullScreenQuestions = 0;
    bool fullScreenAnswer = true;
    QMargins frameMarginsStandIn;
    QMargins windowFrameMargins() const override { return frameMarginsStandIn; }

    // Export: the folder answered in the wizard (empty: cancelled) and how
    // often it was asked, the clock of the folder names (invalid: the real
    // one), the folders opened in the file browser, and the picture writer,
    // which fails for the numbers of `failingWrites` (1 = the first picture
    // written) and for every picture when `failAllWrites` is set.
    QString exportFolder;
    int exportFolderQuestions = 0;
    QDateTime exportNow;
    QStringList openedFolders;
    QList<int> failingWrites;
    bool failAllWrites = false;
    int writesTried = 0;
    QStringList writtenPictures;
    // Runs inside each picture write, as events a progress dialog lets through would.
    std::function<void()> duringWrite;

    // The print dialog seam: counted and answered; an accepted printer
    // writes a PDF to printFile (its "%1" replaced by the dialog's number).
    int printDialogs = 0;
    bool printAccept = true;
    QString printFile;
    QStringList printedFiles;

protected:
    ZeSystemProbe* loaderProbe() const override { return probe; }
    QString askForExportFolder(QWidget*) override
    {
        ++exportFolderQuestions;
        return exportFolder;
    }
    QDateTime exportClock() const override { return exportNow.isValid() ? exportNow : ZeWindow::exportClock(); }
    void openExportFolder(const QString& folder) override { openedFolders << folder; }
    bool writeExportImage(const QImage& picture, const QString& file, const QByteArray& format, int quality) override
    {
        ++writesTried;
        if (duringWrite)
            duringWrite();
        if (failAllWrites || failingWrites.contains(writesTried))
            return false;
        const bool written = ZeWindow::writeExportImage(picture, file, format, quality);
        if (written)
            writtenPictures << file;
        return written;
    }
    bool runPrintDialog(QPrinter* printer) override
    {
        ++printDialogs;
        if (printAccept && !printFile.isEmpty()) {
            const QString file = printFile.contains(QLatin1String("%1")) ? printFile.arg(printDialogs) : printFile;
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(file);
            printedFiles << file;
        }
        return printAccept;
    }
    bool confirmStopPrintJob() override
    {
        ++printJobQuestions;
        return printJobAnswer;
    }
    bool confirmFullScreen() override
    {
        ++fullScreenQuestions;
        return fullScreenAnswer;
    }
    // The PACS sender the window runs (empty: the window's own program and
    // dictionary); the Ok/Cancel question is recorded in `questions` and
    // answered as askYesNo is.
public:
    QString pacsProgram;
    QString pacsDictionary;

protected:
    PacsSender pacsSender() const override
    {
        PacsSender sender = ZeWindow::pacsSender();
        if (!pacsProgram.isEmpty())
            sender.program = pacsProgram;
        if (!pacsDictionary.isEmpty())
            sender.dictionary = pacsDictionary;
        return sender;
    }
    bool askOkCancel(const QString& title, const QString& text) override { return askYesNo(title, text); }
    QStringList askForFiles() override { return filesToPick; }
public:
    // The window's own exit question and Error box (modal), not the record.
    bool realBoxes = false;

protected:
    void showErrorBox(const QString& text) override
    {
        if (realBoxes) {
            errorBoxes << text;
            ZeWindow::showErrorBox(text);
            return;
        }
        errorBoxes << text;
        if (errorLog)
            *errorLog << text;
        if (spinnerOverErrorBox && shownProgressIndicator() && shownProgressIndicator()->isVisible())
            *spinnerOverErrorBox = true;
    }
    bool confirmExit() override
    {
        if (realBoxes) {
            ++exitQuestions;
            return ZeWindow::confirmExit();
        }
        ++exitQuestions;
        if (questionLog)
            ++*questionLog;
        return exitAnswer;
    }
    QVariantList runPatientDialog(ZePatientDialog*) override
    {
        ++dialogRuns;
        return dialogAnswer;
    }

private:
    // The windows of the test made with new (GUI thread only).
    static QSet<void*>& madeWithNew()
    {
        static QSet<void*> windows;
        return windows;
    }
};

inline bool runTool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A series of `count` images of the generator under <medium>/<folder>.
inline bool makeSeries(const QString& medium, const QString& folder, int count,
                       const QStringList& options = {})
{
    QStringList args{
        "series", "--out-dir", medium + "/" + folder, "--count", QString::number(count), "--rows", "16",
        "--cols", "16"};
    return runTool(QStringLiteral(ZE_ZEGEN), args + options);
}

inline bool makeDicomDir(const QString& medium)
{
    return runTool("dcmmkdir", {"+id", medium, "+r", "+D", medium + "/DICOMDIR"});
}

// A medium of one series: the series of makeSeries and the DICOMDIR of <medium>.
inline bool makeSeriesMedium(const QString& medium, const QString& folder, int count,
                             const QStringList& options = {})
{
    return makeSeries(medium, folder, count, options) && makeDicomDir(medium);
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A setup file of the test's own: <root>/bin is the executable folder, so
// <root>/config/setup.ini is read first. Windows made while it lives read it.
class TestSetup
{
public:
    TestSetup(const QString& root, const QByteArray& ini)
    {
        QDir().mkpath(root + "/bin");
        QDir().mkpath(root + "/config");
        QFile f(root + "/config/setup.ini");
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(ini);
        f.close();
        setup.reset(new ZeSetup(root + "/bin"));
        ZeWindow::setSetupReader(setup.get());
    }
    ~TestSetup() { ZeWindow::setSetupReader(nullptr); }

private:
    std::unique_ptr<ZeSetup> setup;
};

// The setup file `ini` in a temporary folder of its own.
class OwnSetup
{
public:
    explicit OwnSetup(const QByteArray& ini) : setup(root.path(), ini) {}

private:
    QTemporaryDir root;
    TestSetup setup;
};

// A window (ScriptedWindow or a test's own kind) that reads the setup `ini`
// of its own: its folder and setup are made before the window and go after
// it. On the stack only: the window does not start the object, so
// ScriptedWindow would not know one made with new (which deletes itself
// when it closes).
template <class Window>
class WithOwnSetup : private OwnSetup, public Window
{
public:
    template <class... Args>
    explicit WithOwnSetup(const QByteArray& ini, Args&&... args) : OwnSetup(ini), Window(std::forward<Args>(args)...)
    {
    }
    static void* operator new(std::size_t) = delete;
};

// ---- Opening the medium in a window on the screen ----------------------------------

// How far openOnScreen waits for the shown window: not at all, until it is
// exposed, or until it is active (for tests whose keys must reach it).
enum class WindowShown { Shown, Exposed, Active };

// The DICOMDIR opened as the command line opens it, the window shown and
// waited for, and the patient started. False, with the reason as a warning,
// when a step failed.
inline bool openOnScreen(ZeWindow& window, const QString& dicomDir, WindowShown wait = WindowShown::Exposed)
{
    QString error;
    if (!window.init(dicomDir, error, ZeWindow::SourceCommandLine)) {
        qWarning("init failed: %s", qPrintable(error));
        return false;
    }
    window.show();
    if (wait == WindowShown::Exposed && !QTest::qWaitForWindowExposed(&window)) {
        qWarning("the window was never exposed");
        return false;
    }
    if (wait == WindowShown::Active) {
        QApplication::setActiveWindow(&window);
        window.activateWindow();
        if (!QTest::qWaitForWindowActive(&window)) {
            qWarning("the window never became active");
            return false;
        }
    }
    window.openPatient();
    return true;
}

// The box has its current image, and the visible page an image in each of its `cells` cells.
inline bool pageShown(ZeGridBoxItem* box, int cells)
{
    return box->currentImage() && box->getCurrentViewDicomImages(false).size() == cells;
}

// The current box, once its image came, made a grid of rows x columns cells
// and waited for until its page shows an image in every cell; null when
// either does not come within 30 s.
inline ZeGridBoxItem* currentBoxShowingGrid(ZeWindow& window, int rows, int columns)
{
    QPointer<ZeGridBoxItem> box = window.getCurrentBox();
    if (!box || !QTest::qWaitFor([&box]() { return !box || box->currentImage(); }, 30000) || !box)
        return nullptr;
    window.changeGridOnBox(box, rows, columns);
    if (!QTest::qWaitFor([&box, rows, columns]() { return !box || pageShown(box, rows * columns); }, 30000) || !box)
        return nullptr;
    return box;
}

// The window's command (not a submenu) whose text is the translation of
// `source` in the window's catalogue (a source without one, such as the
// turn commands "+90°" and "-90°", as it stands).
inline QAction* windowCommand(const QObject* window, const QString& source)
{
    const QString text = QCoreApplication::translate("ZeWindow", source.toUtf8().constData());
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text && !action->menu())
            return action;
    }
    return nullptr;
}

// The box once its page has settled: no view resize is waiting (a resize,
// from the window's layout or a tool bar shown, builds the page again and
// the cells stay empty until the worker answers), and the current image is
// shown with its file read. Whatever a test takes from the page before
// (the current image, its measure items) may be gone afterwards.
inline bool pageSettled(ZeGridBoxItem* box)
{
    return box->view() && !box->view()->resizePending() && box->currentImage() && box->currentImage()->dicom();
}

// Waits up to 30 s for the settled page of `box`, after the layout requests
// and resizes already posted (a tool bar just shown) have been taken.
inline bool waitForSettledPage(ZeGridBoxItem* box)
{
    QPointer<ZeGridBoxItem> guarded = box;
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    return QTest::qWaitFor([&guarded]() { return !guarded || pageSettled(guarded); }, 30000) && guarded;
}

// The DICOMDIR opened in the window on the screen (waited for as `wait`
// says) and the current box once its page has settled; null when either
// did not come.
inline ZeGridBoxItem* openSettled(ZeWindow& window, const QString& dicomDir,
                                  WindowShown wait = WindowShown::Exposed)
{
    if (!openOnScreen(window, dicomDir, wait))
        return nullptr;
    ZeGridBoxItem* box = window.getCurrentBox();
    return box && waitForSettledPage(box) ? box : nullptr;
}

// ---- Languages and shown texts --------------------------------------------------

// Our catalogue and, unless withQt is false, Qt's own for a language ("en":
// none), installed while the object lives.
class Catalogues
{
public:
    explicit Catalogues(const QString& language, bool withQt = true)
    {
        if (language == QLatin1String("en"))
            return;
        loaded = ours.load(QStringLiteral(":/resources/zeDICOM_") + language);
        QCoreApplication::installTranslator(&ours);
        if (withQt) {
            loaded = qt.load(QLibraryInfo::location(QLibraryInfo::TranslationsPath) +
                             QStringLiteral("/qtbase_") + language + QStringLiteral(".qm")) &&
                     loaded;
            QCoreApplication::installTranslator(&qt);
        }
    }
    ~Catalogues()
    {
        QCoreApplication::removeTranslator(&qt);
        QCoreApplication::removeTranslator(&ours);
    }
    bool loaded = true;

private:
    QTranslator ours;
    QTranslator qt;
};

// What Qt shows for a button or action text: "&&" is one "&", a single "&"
// marks the next character and is not shown.
inline QString shownText(const QString& text)
{
    QString shown;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&')) {
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('&'))
                shown += QLatin1Char('&');
            ++i;
            if (i < text.size() && text.at(i) != QLatin1Char('&'))
                shown += text.at(i);
            continue;
        }
        shown += text.at(i);
    }
    return shown;
}

// ---- Reading block pictures -------------------------------------------------------

// The grey around a point of a picture (3 x 3 pixels); -1 outside it.
inline int greyAt(const QImage& image, QPoint p)
{
    int sum = 0, n = 0;
    for (int y = p.y() - 1; y <= p.y() + 1; ++y)
        for (int x = p.x() - 1; x <= p.x() + 1; ++x)
            if (image.rect().contains(x, y)) {
                sum += qGray(image.pixel(x, y));
                ++n;
            }
    return n ? sum / n : -1;
}

// The probes of a block picture's corners inside `area`, at 1/8 and 7/8 of
// its sides (never on the generator's bar code): top-left, top-right,
// bottom-left, bottom-right.
inline QList<QPoint> cornerProbes(const QRect& area)
{
    QList<QPoint> probes;
    for (double fy : {0.125, 0.875})
        for (double fx : {0.125, 0.875})
            probes << QPoint(area.left() + int(fx * area.width()), area.top() + int(fy * area.height()));
    return probes;
}

// Which corner of the block picture inside `area` (the whole picture when
// none is given) holds the generator's bright block: 0 top-left, 1
// top-right, 2 bottom-left, 3 bottom-right; -1 unless one alone.
inline int brightCorner(const QImage& image, QRect area = QRect())
{
    if (area.isNull())
        area = image.rect();
    int found = -1;
    const QList<QPoint> probes = cornerProbes(area);
    for (int i = 0; i < probes.size(); ++i) {
        if (greyAt(image, probes.at(i)) > 128) {
            if (found != -1)
                return -1;
            found = i;
        }
    }
    return found;
}

// ---- Exporting the current image -------------------------------------------------------

// Export from the menu (Ctrl+X; with the advanced menu in the bar as well it
// names two entries, the first is taken), IMAGE in `format` ("bmp", "jpg",
// "tiff"), with or without the annotations, through the wizard's pages as a
// user answers them. False, with the reason as a warning, when no wizard came.
inline bool exportCurrentImage(ZeWindow& window, const QString& format, bool annotations)
{
    QAction* exportAction = nullptr;
    for (QAction* a : window.findChildren<QAction*>()) {
        if (a->shortcut() == QKeySequence(QStringLiteral("Ctrl+X")) && !exportAction)
            exportAction = a;
    }
    if (!exportAction) {
        qWarning("no Export command");
        return false;
    }
    exportAction->trigger();
    QPointer<ZeExportWizard> wizard = window.exportWizardShown();
    if (!wizard) {
        qWarning("Export opened no wizard");
        return false;
    }
    wizard->setField(QStringLiteral("imageTarget"), true);
    wizard->setField(format, true);
    wizard->setField(QStringLiteral("annotations"), annotations);
    wizard->next();
    wizard->accept();
    return true;
}
