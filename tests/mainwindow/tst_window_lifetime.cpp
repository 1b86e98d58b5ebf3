// The main window's settings, its close sequence through the cache worker's
// shutdown, and media whose files the worker cannot load.
#include "ZeCacheHandler.h"
#include "ZeCoreController.h"
#include "ZeFaultyMount.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZePDFWidget.h"
#include "ZePdfInternalViewer.h"
#include "ZeFaultyMount.h"
#include "ZePreview.h"
#include "ZeProgressIndicatorItem.h"
#include "ZeResources.h"
#include "ZeWindowTestKit.h"

#include <QApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <functional>
#include <optional>

#include <sys/stat.h>


namespace {

constexpr qint64 MiB = 1024 * 1024;

// The machine the cache worker asks, the test's own: 4 GiB free and an
// empty working set; with `roomFor`, the working set fills once `worker`
// holds that many images (memory for so many); with `starved`, it is full
// whatever the worker holds; with `scale`, it is the process's own growth
// since `baseline`, `scale` times (a machine with that much less memory).
// No disk space: the medium is not copied.
class TestMachine : public ZeSystemProbe
{
public:
    std::atomic<int> roomFor{0};
    std::atomic<bool> starved{false};
    std::atomic<ZeCacheHandler*> worker{nullptr};
    qint64 baseline = 0;
    int scale = 0;
    qint64 availablePhysicalMemory() override { return 4096 * MiB; }
    qint64 processWorkingSet() override
    {
        ZeCacheHandler* holder = worker;
        if (starved)
            return 4096 * MiB;
        if (roomFor > 0 && holder && holder->heldImages() >= roomFor)
            return 4096 * MiB;
        return scale > 0 ? qMax<qint64>(0, ZeSystemProbe::processWorkingSet() - baseline) * scale : 0;
    }
    qint64 processPeakWorkingSet() override { return 0; }
    qint64 freeDiskSpace(const QString&) override { return 0; }
};

// The message box the user faces (the active modal one, on screen), null
// when none; `mostOpen` is raised to the message boxes open now.
QMessageBox* messageBoxInFront(int& mostOpen)
{
    int open = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        open += qobject_cast<QMessageBox*>(widget) && widget->isVisible() ? 1 : 0;
    mostOpen = qMax(mostOpen, open);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    return box && box->isVisible() ? box : nullptr;
}

// The user at the message boxes: reads each for a while (longer than the
// box's loading timer takes to bring the spinner back), then clicks its OK;
// notes its text, how many boxes were open at once and whether the loading
// spinner was up over one.
class UserAtMessages : public QObject
{
public:
    QStringList texts;
    int mostOpen = 0;
    bool spinnerOver = false;
    std::function<void(QMessageBox*)> onShown; // once a box, when it comes up
    std::function<void(QMessageBox*)> beforePress;
    std::function<void()> afterPress;

    explicit UserAtMessages(ZeWindow* window) : m_window(window)
    {
        connect(&m_timer, &QTimer::timeout, this, &UserAtMessages::look);
        m_timer.start(100);
    }

private:
    void look()
    {
        QMessageBox* box = messageBoxInFront(mostOpen);
        if (!box)
            return;
        if (m_window && m_window->shownProgressIndicator() && m_window->shownProgressIndicator()->isVisible())
            spinnerOver = true;
        if (box != m_reading) {
            m_reading = box;
            m_shown.start();
            if (onShown)
                onShown(box);
        }
        if (m_shown.elapsed() < 1500)
            return;
        m_reading = nullptr;
        texts << box->text();
        if (beforePress)
            beforePress(box);
        QAbstractButton* ok = box->button(QMessageBox::Ok);
        QTest::mouseClick(ok ? ok : box->buttons().value(0), Qt::LeftButton);
        if (afterPress)
            afterPress();
    }

    QPointer<ZeWindow> m_window;
    QTimer m_timer;
    QPointer<QMessageBox> m_reading;
    QElapsedTimer m_shown;
};

// Waits, without taking events (as a window busy on something long), until
// the worker has sent `count` answers since `sent` was zero.
bool answersSent(const std::atomic<int>& sent, int count)
{
    QDeadlineTimer deadline(30000);
    while (sent < count && !deadline.hasExpired())
        QThread::msleep(5);
    return sent >= count;
}

const QString multigridWarning = "The memory is not available to view the current series on multigrid";
const QString closingError = "There is not enough memory to load the images. The application will close.";

// Image `position` (1-based) of a CT series of `count` under <medium>/CT
// replaced by the damaged file `damaged`, made one of the series; the
// DICOMDIR lists every file whatever its transfer syntax.
bool makeSeriesWithDamaged(const QString& medium, int count, const QString& damaged, int position)
{
    const QString study = "1.2.826.0.9.43.2", series = "1.2.826.0.9.43.2.1";
    if (!makeSeries(medium, "CT", count,
                    {"--patient", "DAMAGED^SERIES", "--patient-id", "D1", "--study-uid", study, "--series-uid", series}))
        return false;
    const QString target = medium + QStringLiteral("/CT/IM%1").arg(position, 4, 10, QLatin1Char('0'));
    if (!QFile::remove(target) || !QFile::copy(damaged, target) ||
        !QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner))
        return false;
    return runTool("dcmodify", {"-nb", "-q", "-i", "PatientName=DAMAGED^SERIES", "-i", "PatientID=D1", "-i",
                                "StudyInstanceUID=" + study, "-i", "SeriesInstanceUID=" + series, "-i",
                                "InstanceNumber=" + QString::number(position), "-i", "Modality=CT", target}) &&
           runTool("dcmmkdir", {"-q", "-Nxc", "-Nec", "+I", "+id", medium, "+r", "+D", medium + "/DICOMDIR"});
}

// A picture with both dark and light pixels: a placeholder's text on black, not an empty icon.
bool showsText(const QImage& picture)
{
    bool dark = false, light = false;
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int grey = qGray(image.pixel(x, y));
            dark = dark || grey < 40;
            light = light || grey > 160;
        }
    }
    return dark && light;
}

// The window closed by the user and its worker's thread gone within 30 s.
bool closedWithItsWorker(ScriptedWindow& window)
{
    window.close();
    return QTest::qWaitFor([&window] { return !window.cacheThread(); }, 30000);
}

} // namespace

// Calls `seen` at every event of one type that `watched` receives.
class EventWatch : public QObject
{
public:
    EventWatch(QObject* watched, QEvent::Type type, std::function<void()> seen)
        : type(type), seen(std::move(seen))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == type)
            seen();
        return false;
    }

private:
    QEvent::Type type;
    std::function<void()> seen;
};

class TestWindowLifetime : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium; // one patient: CT 3 + MR 2

    // Opens the medium's DICOMDIR in a fresh shown window and starts the patient.
    ScriptedWindow* openWindow(const QString& dicomDir)
    {
        auto* window = new ScriptedWindow(900, 700);
        if (!openOnScreen(*window, dicomDir, WindowShown::Shown)) {
            delete window;
            return nullptr;
        }
        return window;
    }

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        QVERIFY(makeSeries(medium, "CT", 3, {"--patient", "DOE^JOHN", "--patient-id", "P1"}));
        QVERIFY(
            makeSeries(medium, "MR", 2, {"--modality", "MR", "--patient", "DOE^JOHN", "--patient-id", "P1"}));
        QVERIFY(makeDicomDir(medium));
    }

    void settings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("expert");
        QTest::addColumn<bool>("selectedGray");
        QTest::addColumn<double>("thickness");
        QTest::addColumn<int>("precision");

        QTest::newRow("defaults") << QByteArray() << 0 << 0 << false << 4.0 << 2;
        QTest::newRow("3 without OpenGL")
            << QByteArray("[LAYOUT]\nlayoutMode=3\n") << 2 << 0 << false << 4.0 << 2;
        QTest::newRow("3 with OpenGL")
            << QByteArray("[OPENGL]\nopengl=1\n[LAYOUT]\nlayoutMode=3\n") << 3 << 1 << false << 4.0 << 2;
        QTest::newRow("7") << QByteArray("[LAYOUT]\nlayoutMode=7\n") << 0 << 0 << false << 4.0 << 2;
        QTest::newRow("-1") << QByteArray("[LAYOUT]\nlayoutMode=-1\n") << 0 << 0 << false << 4.0 << 2;
        QTest::newRow("blue measures, bounds")
            << QByteArray(
                   "[LAYOUT]\nlayoutMode=1\nmisureColor=9\ngridThickness=0\n[MEASURE]\nmeasure_precision=5\n")
            << 1 << 0 << true << 4.0 << 2;
        QTest::newRow("invalid colour, precision 4")
            << QByteArray("[LAYOUT]\nmisureColor=42\ngridThickness=6\n[MEASURE]\nmeasure_precision=4\n") << 0
            << 0 << false << 6.0 << 4;
    }

    void settings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, mode);
        QFETCH(int, expert);
        QFETCH(bool, selectedGray);
        QFETCH(double, thickness);
        QFETCH(int, precision);

        QTemporaryDir root;
        TestSetup setup(root.path(), ini);
        ScriptedWindow window;
        QCOMPARE(window.layoutModeSetting(), mode);
        QCOMPARE(window.layoutMode(), mode);
        QCOMPARE(window.expertLevel(), expert);
        QCOMPARE(window.selectedMeasureColor(), selectedGray ? QColor(Qt::gray) : QColor(Qt::blue));
        QCOMPARE(window.measureColor(), selectedGray ? QColor(Qt::blue) : QColor(Qt::green));
        QCOMPARE(window.gridThicknessSetting(), thickness);
        QCOMPARE(window.measurePrecisionSetting(), precision);
        QCOMPARE(window.numberOfMainBoxes(), mode == 1 ? 2 : 1);
        // Every box there is gets the window's values.
        QCOMPARE(window.gridBoxes().size(), mode == 1 ? 2 : 1);
    }

    void closeWithoutWorker()
    {
        // The settings go to the test's private home, never to the user's own.
        const QString file = QSettings(QStringLiteral("Zelvano"), QStringLiteral("Zelvano")).fileName();
        const QString privateConfig = ZeTestHome::privateHome.root() + QStringLiteral("/config/");
        QVERIFY2(file.startsWith(privateConfig), qPrintable(file));
        const QString userConfig = ZeTestHome::privateHome.userConfigFolder();
        const QFileInfo userFile(userConfig + QStringLiteral("/Zelvano/Zelvano.conf"));
        const bool userFileExisted = userFile.exists();
        const QDateTime userFileTime = userFile.lastModified();
        QFile::remove(file);
        auto* window = new ScriptedWindow;
        QPointer<ScriptedWindow> guard(window);
        window->show();
        QVERIFY(window->close());
        QCOMPARE(window->exitQuestions, 1);
        QTRY_VERIFY(guard.isNull()); // it deletes itself
        QSettings settings(QStringLiteral("Zelvano"), QStringLiteral("Zelvano"));
        QVERIFY(!settings.value(QStringLiteral("MainWindow/geometry")).toByteArray().isEmpty());
        QVERIFY(settings.contains(QStringLiteral("MainWindow/screenNumber")));
        QVERIFY(!ZeWindow::lastRunFailed());
        settings.sync();
        QVERIFY(QFile::exists(file));
        QFileInfo after(userFile.filePath());
        QCOMPARE(after.exists(), userFileExisted);
        QCOMPARE(after.lastModified(), userFileTime);
    }

    void declinedExitKeepsWindow()
    {
        ScriptedWindow window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        window.exitAnswer = false;
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
    }

    void closeWithWorker()
    {
        ScriptedWindow* window = openWindow(medium + "/DICOMDIR");
        QVERIFY(window);
        QPointer<ScriptedWindow> guard(window);
        QPointer<ZeCacheHandler> worker = window->worker();
        QPointer<QThread> thread = window->cacheThread();
        QVERIFY(worker && thread);
        QVERIFY(thread->isRunning());
        QVERIFY(worker->thread() == thread.data());
        QVERIFY(window->controller());
        QCOMPARE(window->controller()->registeredBoxes(), window->gridBoxes());
        // The controller counts its requests as the worker's pending work
        // before posting them; everything posted so far has been taken.
        QCOMPARE(window->controller()->worker(), worker.data());
        QTRY_COMPARE_WITH_TIMEOUT(worker->unhandledWork(), 0, 10000);

        int questions = 0;
        window->questionLog = &questions;
        QVERIFY(!window->close()); // refused while the worker stops
        QCOMPARE(questions, 1);
        QVERIFY(window->isClosing());
        QVERIFY(!window->isVisible()); // off the screen meanwhile
        QCOMPARE(window->progressText(), QStringLiteral("Cleaning before closing..."));
        QVERIFY(window->controller()->isClosing());
        for (ZeGridBoxItem* box : window->gridBoxes())
            QVERIFY(box->seriesList().isEmpty());

        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 30000); // closed on threadClosed, deleted
        QCOMPARE(questions, 1);                          // without a second question
        QTRY_VERIFY(thread.isNull());
        QVERIFY(worker.isNull());
        QVERIFY(!ZeWindow::lastRunFailed());
    }

    // On a slow drive the window goes from the screen as soon as the user
    // closes it, while the worker still ends the read it is in; the window
    // is deleted once the worker has ended, without a second question.
    void closeDuringASlowRead()
    {
        ZeFaultyMount slow(medium, {"--delay", "*:1500"});
        QVERIFY2(slow.mounted(), qPrintable(slow.error()));
        ScriptedWindow* window = openWindow(slow.filePath("DICOMDIR"));
        QVERIFY(window);
        QPointer<ScriptedWindow> guard(window);
        QPointer<QThread> thread = window->cacheThread();
        QVERIFY(thread && thread->isRunning());
        int questions = 0;
        window->questionLog = &questions;
        QVERIFY(!window->close());
        QVERIFY(!window->isVisible());
        QVERIFY(!window->shownProgressIndicator() || !window->shownProgressIndicator()->isVisible());
        QVERIFY2(thread && thread->isRunning(), "the worker ended before the window went");
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 60000);
        QCOMPARE(questions, 1);
        QTRY_VERIFY(thread.isNull());
        QVERIFY(!ZeWindow::lastRunFailed());
    }

    // The loader thread has ended but its finish has not reached the window
    // when the window closes: the window takes the thread down itself.
    void closeAfterTheLoaderEnded()
    {
        ScriptedWindow* window = openWindow(medium + "/DICOMDIR");
        QVERIFY(window);
        QPointer<ScriptedWindow> guard(window);
        QPointer<QThread> thread = window->cacheThread();
        QVERIFY(thread && thread->isRunning());
        QTRY_COMPARE_WITH_TIMEOUT(window->worker()->unhandledWork(), 0, 10000);
        window->exitAnswer = true;
        thread->quit();
        QVERIFY(thread->wait(10000));
        QVERIFY(window->close());
        QVERIFY(thread.isNull());
        QTRY_VERIFY(guard.isNull());
    }

    void destroyedWhileLoading()
    {
        // A window destroyed without the close sequence still stops its worker first.
        ScriptedWindow* window = openWindow(medium + "/DICOMDIR");
        QVERIFY(window);
        QPointer<QThread> thread = window->cacheThread();
        QPointer<ZeCacheHandler> worker = window->worker();
        delete window;
        QVERIFY(worker.isNull());
        QVERIFY(thread.isNull() || !thread->isRunning());
    }

    // The start as the program makes it: the patient opened in the hidden
    // window, its images in while the splash shows, then the window shown.
    // Its first paint shows the final page (cells laid out for the size the
    // view has on screen, each with its image), and the page is not laid out
    // again once the window is shown.
    void firstPaintShowsTheFinalPage()
    {
        ScriptedWindow window(1280, 1024);
        QString error;
        QVERIFY(window.init(medium + "/DICOMDIR", error, ZeWindow::SourceCommandLine));
        window.openPatient();
        QPointer<ZeGridBoxItem> box = window.getCurrentBox();
        QVERIFY(box && box->view());
        QTRY_VERIFY_WITH_TIMEOUT(box && !box->getCurrentViewDicomImages(false).isEmpty(), 30000);
        QTest::qWait(200); // the rest of the page and its bar
        QVERIFY(!window.isVisible());
        QList<ZeGridItem*> cells; // as first painted

        struct Paint
        {
            QSize viewport;
            int cells = 0;
            int empty = 0;
        };
        QList<Paint> paints;
        EventWatch watch(box->view()->viewport(), QEvent::Paint, [&]() {
            Paint paint;
            paint.viewport = box->view()->viewport()->size();
            const QRectF shown = box->view()->mapToScene(box->view()->viewport()->rect()).boundingRect();
            for (ZeGridItem* cell : box->allGridItems()) {
                if (!shown.contains(cell->mapToScene(cell->boundingRect().center())))
                    continue;
                ++paint.cells;
                if (!cell->dicomImage())
                    ++paint.empty;
            }
            if (paints.isEmpty())
                cells = box->allGridItems();
            paints.append(paint);
        });
        window.showWindow();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(300); // past the views' resize delay
        QVERIFY(!paints.isEmpty());
        QVERIFY(paints.first().cells > 0);
        QCOMPARE(paints.first().empty, 0);
        QCOMPARE(paints.first().viewport, box->view()->viewport()->size());
        QCOMPARE(box->allGridItems(), cells);
        const ZeGridLayout layout = box->currentLayouts().first();
        const QSize view = box->view()->viewport()->size();
        QCOMPARE(layout.cellWidth, (view.width() - (layout.cols + 1) * box->gridThickness()) / layout.cols);
        QCOMPARE(layout.cellHeight, (view.height() - (layout.rows + 1) * box->gridThickness()) / layout.rows);
    }

    void adjustFromResize()
    {
        // The frame fills the stored screen size, whatever the window's size was.
        ScriptedWindow window(1500, 1200);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        window.resize(1100, 1050);
        window.move(40, 30);
        window.adjustFromResize(0);
        QCOMPARE(window.frameGeometry().size(), QSize(1500, 1200));
        QCOMPARE(window.frameGeometry().topLeft(), QPoint(0, 0));
    }

    void moveWithinTheScreen()
    {
        // Moves restart the 1000 ms wait; on the same screen nothing changes when it ends.
        ScriptedWindow window(1500, 1200);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        auto* timer = window.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(timer);
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
        window.move(20, 10);
        QTRY_VERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        const QRect before = window.geometry();
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
        QCOMPARE(window.geometry(), before);
    }

    void lowMemoryMessage()
    {
        ScriptedWindow window;
        window.setLowMemory(true);
        QVERIFY(window.isLowMemory());
        QCOMPARE(
            window.statusBar()->currentMessage(),
            QStringLiteral("The memory size is not enough to display multiple views. Single image view was "
                           "enabled"));
        window.statusBar()->clearMessage();
        window.setLowMemory(true); // no change, no second message
        QVERIFY(window.statusBar()->currentMessage().isEmpty());
        window.setLowMemory(false);
        QVERIFY(!window.isLowMemory());
    }

    void exportNotCompleteMessage()
    {
        ScriptedWindow window;
        window.exportNotComplete(QStringLiteral("/media/export"), QString());
        window.exportNotComplete(QStringLiteral("/media/export"), QStringLiteral("IM0001"));
        QCOMPARE(window.messages,
                 (QStringList{QStringLiteral("WARNING: Export not complete to /media/export"),
                              QStringLiteral("WARNING: There was an error on saving the image IM0001. to "
                                             "/media/export. ")}));
        // Only the stopped export opens its folder.
        QCOMPARE(window.openedFolders, QStringList{QStringLiteral("/media/export")});
    }

    // A file the worker cannot load costs its own cell, never the session:
    // its placeholder with the reason (the loader's text and the file), in
    // its cell and as its series' miniature; the other images show, no box
    // comes up, and the window closes as ever.
    void badMedium_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::addColumn<QString>("reason"); // "" : the cell shows a picture or a placeholder

        QTest::newRow("every file of the series missing") << "missing" << "FILE: ";
        QTest::newRow("a file replaced by random bytes") << "random" << "FILE: ";
        QTest::newRow("a file cut short in its header") << "header" << "FILE: ";
        QTest::newRow("a file whose pixel data is cut short") << "pixels" << "";
        // Hostile media: each ends in its placeholder, never a hang or a signal.
        QTest::newRow("a file replaced by a FIFO") << "fifo" << "Not a regular file FILE: ";
        QTest::newRow("a file replaced by a deflated file nesting 20,000 levels")
            << "deflated" << "Sequences nested too deeply FILE: ";
        QTest::newRow("a reference that leaves the medium") << "reference" << "Invalid filename FILE: ";
    }

    void badMedium()
    {
        QFETCH(QString, damage);
        QFETCH(QString, reason);

        QTemporaryDir dir;
        const QString bad = dir.path() + "/bad";
        QVERIFY(makeSeries(
            bad, "CT", 3, {"--patient", "BAD^MEDIUM", "--patient-id", "B1", "--rows", "64", "--cols", "64"}));
        QVERIFY(makeDicomDir(bad));
        const QStringList files = QDir(bad + "/CT").entryList(QDir::Files, QDir::Name);
        QCOMPARE(files.size(), 3);
        const QString first = bad + "/CT/" + files.first();
        QFile original(first);
        QVERIFY(original.open(QIODevice::ReadOnly));
        const QByteArray bytes = original.readAll();
        original.close();
        QString name = first; // how the placeholder names the file
        if (damage == "missing") {
            for (const QString& file : files)
                QVERIFY(QFile::remove(bad + "/CT/" + file));
        } else if (damage == "random") {
            QByteArray noise(bytes.size(), '\0');
            quint32 x = 12345;
            for (char& c : noise) {
                x = x * 1103515245u + 12345u;
                c = char(x >> 24);
            }
            writeBytes(first, noise);
        } else if (damage == "header") {
            writeBytes(first, bytes.left(300));
        } else if (damage == "fifo") {
            QVERIFY(QFile::remove(first));
            QCOMPARE(::mkfifo(QFile::encodeName(first).constData(), 0600), 0);
        } else if (damage == "deflated") {
            QVERIFY(QFile::remove(first));
            QVERIFY(QFile::copy(QStringLiteral(ZE_FIXTURES_DIR "/damaged/deflated_nested.dcm"), first));
        } else if (damage == "reference") {
            // The first image's ReferencedFileID becomes one of the same
            // length that climbs out of the medium (the record offsets stay).
            QFile dicomDir(bad + "/DICOMDIR");
            QVERIFY(dicomDir.open(QIODevice::ReadOnly));
            QByteArray index = dicomDir.readAll();
            dicomDir.close();
            const QByteArray id = "CT\\" + files.first().toLatin1();
            const int at = index.indexOf(id);
            QVERIFY(at > 0);
            QByteArray escape = "..\\..\\";
            escape += QByteArray(id.size() - escape.size(), 'x');
            index.replace(at, id.size(), escape);
            writeBytes(bad + "/DICOMDIR", index);
            name = QString::fromLatin1(escape);
        } else {
            writeBytes(first, bytes.left(bytes.size() - 2000));
        }

        QStringList errors;
        ScriptedWindow* window = openWindow(bad + "/DICOMDIR");
        QVERIFY(window);
        window->errorLog = &errors;
        QPointer<ScriptedWindow> guard(window);
        QPointer<ZeGridBoxItem> box = window->getCurrentBox();
        QTRY_VERIFY_WITH_TIMEOUT(box && pageShown(box, 3), 30000);
        const QList<ZeDicomImage*> images = box->getCurrentViewDicomImages(false);
        QVERIFY(!images.isEmpty());
        for (ZeDicomImage* image : images) {
            QVERIFY(!image->displayImage().isNull());
            const bool damaged = image->imageNumber() == 0 || damage == "missing";
            if (!damaged || reason.isEmpty()) {
                QVERIFY(!image->isUndecodable() || damage == "pixels");
                continue;
            }
            // The node keeps no DICOM object; the cell says why and which file.
            QVERIFY(image->isUndecodable() && !image->dicom());
            const QString file = damage == "missing" ? image->unreadableFile() : name;
            QVERIFY2(image->frameError().startsWith(reason.section("FILE: ", 0, 0)) &&
                         image->frameError().endsWith(" FILE: " + file),
                     qPrintable(image->frameError()));
            QCOMPARE(image->unreadableFile(), file);
            QCOMPARE(image->displayImage(), image->undecodablePlaceholder());
            QVERIFY(showsText(image->displayImage()));
        }
        // The series' miniature is its first image: the placeholder's text.
        QList<ZePreview*> previews = window->findChildren<ZePreview*>();
        QCOMPARE(previews.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(previews.first()->iconLoaded(), 10000);
        if (!reason.isEmpty())
            QVERIFY(showsText(previews.first()->icon().pixmap(previews.first()->iconSize()).toImage()));
        QTest::qWait(500); // nothing more comes
        QVERIFY(errors.isEmpty());
        QVERIFY(window->errorBoxes.isEmpty() && window->messages.isEmpty());
        QVERIFY(guard && !guard->isClosing() && !guard->closedOnError());
        guard->close();
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 30000);
    }

    // The first image of a series on a faulty medium (tests/common's file
    // system): its cell and the series' miniature show the placeholder with
    // the medium's reason, the other images show, no box comes up.
    void faultyMediumFirstImage_data()
    {
        QTest::addColumn<QStringList>("faults"); // for CT/IM0001; %1: the first page after its pixel data starts
        QTest::addColumn<bool>("jpeg");
        QTest::addColumn<QString>("reason");
        const QString file = QStringLiteral("CT/IM0001");
        QTest::newRow("EIO in its headers") << QStringList{"--eio", file + ":256"} << false << "Input/output error";
        QTest::newRow("EIO in the pixels of a small JPEG")
            << QStringList{"--eio", file + ":%1"} << true << "Input/output error";
        QTest::newRow("its drive gone") << QStringList{"--gone", file} << false << "Transport endpoint is not connected";
    }

    void faultyMediumFirstImage()
    {
        QFETCH(QStringList, faults);
        QFETCH(bool, jpeg);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        const QString cd = dir.path() + "/cd";
        // The DICOMDIR before the JPEG: dcmmkdir's general profile refuses it.
        QVERIFY(makeSeriesMedium(cd, "CT", 3, {"--patient", "FAULTY^MEDIUM", "--patient-id", "F1", "--rows", "128",
                                               "--cols", "128", "--noise", "200"}));
        const QString first = cd + "/CT/IM0001";
        if (jpeg) {
            QVERIFY(runTool("dcmcjpeg", {"+e1", first, first + ".jpg"}));
            QVERIFY(QFile::remove(first) && QFile::rename(first + ".jpg", first));
            QFile file(first);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray bytes = file.readAll();
            const int pixels = bytes.indexOf(QByteArray("\xe0\x7f\x10\x00", 4));
            const int offset = (pixels / 4096 + 1) * 4096 + 100;
            QVERIFY2(pixels > 0 && offset < bytes.size() - 8, qPrintable(QString::number(bytes.size())));
            faults.replaceInStrings("%1", QString::number(offset));
        }
        ZeFaultyMount medium(cd, faults);
        QVERIFY2(medium.mounted(), qPrintable(medium.error()));
        ScriptedWindow window(900, 700);
        QVERIFY(openOnScreen(window, medium.filePath("DICOMDIR")));
        QPointer<ZeGridBoxItem> box = window.getCurrentBox();
        QTRY_VERIFY_WITH_TIMEOUT(box && pageShown(box, 3), 30000);
        const QString path = medium.filePath("CT/IM0001");
        for (ZeDicomImage* image : box->getCurrentViewDicomImages(false)) {
            if (image->imageNumber() != 0) {
                QVERIFY(!image->isPlaceholder());
                continue;
            }
            QVERIFY(image->isUndecodable());
            QCOMPARE(image->frameError(), reason + " FILE: " + path);
            QCOMPARE(image->displayImage(), image->undecodablePlaceholder());
            QVERIFY(showsText(image->displayImage()));
        }
        QList<ZePreview*> previews = window.findChildren<ZePreview*>();
        QCOMPARE(previews.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(previews.first()->iconLoaded(), 10000);
        QVERIFY(showsText(previews.first()->icon().pixmap(previews.first()->iconSize()).toImage()));
        QVERIFY(window.errorBoxes.isEmpty() && window.messages.isEmpty() && !window.isClosing());
        QVERIFY(closedWithItsWorker(window));
    }

    // One file named by the DICOMDIR is gone: its cell gets the loader's text
    // for it, no box comes up, and the window closes cleanly when the user
    // closes it, also one the test keeps on its stack (made with new, it
    // deletes itself). "after shown": taken away once the first image
    // showed, so the background copy of the medium meets the gap.
    void oneFileMissing_data()
    {
        QTest::addColumn<int>("seriesCount");
        QTest::addColumn<QString>("gone");
        QTest::addColumn<bool>("afterShown");
        QTest::addColumn<bool>("onHeap");

        QTest::newRow("first of one series") << 1 << "SE1/IM0001" << false << false;
        QTest::newRow("third of one series") << 1 << "SE1/IM0003" << false << false;
        QTest::newRow("last of one series") << 1 << "SE1/IM0005" << false << false;
        QTest::newRow("third of the first of two series") << 2 << "SE1/IM0003" << false << false;
        QTest::newRow("last of the second of two series") << 2 << "SE2/IM0003" << false << false;
        QTest::newRow("third, window made with new") << 2 << "SE1/IM0003" << false << true;
        QTest::newRow("third, after shown, during the copy") << 1 << "SE1/IM0003" << true << false;
        QTest::newRow("second series, after shown, during the copy") << 2 << "SE2/IM0002" << true << true;
    }

    void oneFileMissing()
    {
        QFETCH(int, seriesCount);
        QFETCH(QString, gone);
        QFETCH(bool, afterShown);
        QFETCH(bool, onHeap);

        QTemporaryDir dir;
        const QString cd = dir.path() + "/cd";
        const QStringList patient{"--patient", "GAP^MEDIUM", "--patient-id", "G1", "--study-uid", "1.2.826.0.9.31"};
        QVERIFY(makeSeries(cd, "SE1", 5, QStringList{"--modality", "CT", "--series-number", "1"} + patient));
        if (seriesCount > 1)
            QVERIFY(makeSeries(cd, "SE2", 3, QStringList{"--modality", "CT", "--series-number", "2"} + patient));
        QVERIFY(makeDicomDir(cd));
        const QString missing = cd + "/" + gone;
        QVERIFY(QFileInfo::exists(missing));
        if (!afterShown)
            QVERIFY(QFile::remove(missing));

        QStringList errors;
        // On this function's stack, as most window tests keep it, or made with new.
        std::optional<ScriptedWindow> onStack;
        ScriptedWindow* window = nullptr;
        if (onHeap) {
            window = new ScriptedWindow;
        } else {
            onStack.emplace();
            window = &*onStack;
        }
        QPointer<ScriptedWindow> guard(window);
        window->errorLog = &errors;
        QVERIFY(openOnScreen(*window, cd + "/DICOMDIR", WindowShown::Shown));
        QTRY_VERIFY_WITH_TIMEOUT(guard->getCurrentBox() && guard->getCurrentBox()->currentImage(), 30000);
        QPointer<ZeCacheHandler> worker = guard->worker();
        QVERIFY(worker);
        if (afterShown)
            QVERIFY(QFile::remove(missing));
        // The background pass copies the medium node by node and meets the
        // gap (an image built or copied before the file went needs nothing
        // of it): the pass ends, and the window stays.
        QTRY_VERIFY_WITH_TIMEOUT(!worker || worker->finishedBackgroundPasses() > 0, 60000);
        QVERIFY(guard && guard->isVisible() && !guard->isClosing());
        // Paged to in the first series, the missing file has its placeholder
        // with the reason and the file's name.
        QPointer<ZeGridBoxItem> box = guard->getCurrentBox();
        ZeDicomImage* gap = nullptr;
        auto findGap = [&]() {
            for (ZeDicomImage* image : box ? box->getCurrentViewDicomImages(false) : QList<ZeDicomImage*>()) {
                if (image->unreadableFile() == missing)
                    gap = image;
            }
            return gap != nullptr;
        };
        if (gone.startsWith("SE1/")) {
            for (int step = 0; step < 5 && !findGap(); ++step) {
                QTest::keyClick(guard.data(), Qt::Key_PageDown);
                if (QTest::qWaitFor(findGap, 3000))
                    break;
            }
            QVERIFY(gap || afterShown);
            if (gap) {
                QVERIFY2(gap->frameError().endsWith(" FILE: " + missing), qPrintable(gap->frameError()));
                QCOMPARE(gap->displayImage(), gap->undecodablePlaceholder());
            }
        }
        QVERIFY(errors.isEmpty() && guard->errorBoxes.isEmpty());
        guard->close();
        QTRY_VERIFY_WITH_TIMEOUT(!guard || (!guard->isVisible() && !guard->cacheThread()), 30000);
        // Made with new, it deletes itself; on the stack, the owner's end of scope does it.
        if (onHeap) {
            QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 30000);
        } else {
            QTest::qWait(200);
            QVERIFY(guard && !guard->closedOnError());
        }
    }

    // A file whose header claims more pixels than the memory guard lets in,
    // shown as the second image of a page of several cells among good ones:
    // its cell shows its placeholder with the guard's reason, every other
    // cell its picture; a new layout and paging away and back keep it so,
    // with no message and no low-memory state.
    void bombInAPageOfCells_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("columns");
        const QString native = QStringLiteral(ZE_FIXTURES_DIR "/damaged/native_overflow.dcm");
        const QString j2k = QStringLiteral(ZE_FIXTURES_DIR "/damaged/j2k_huge.dcm");
        QTest::newRow("native 65535 x 65535 x 3, 2^31-1 frames, in 2 x 2") << native << 2 << 2;
        QTest::newRow("native 65535 x 65535 x 3, 2^31-1 frames, in 3 x 3") << native << 3 << 3;
        QTest::newRow("JPEG 2000 claiming 65535 x 65535, in 2 x 2") << j2k << 2 << 2;
        QTest::newRow("JPEG 2000 claiming 65535 x 65535, in 3 x 3") << j2k << 3 << 3;
    }

    void bombInAPageOfCells()
    {
        QFETCH(QString, fixture);
        QFETCH(int, rows);
        QFETCH(int, columns);
        QTemporaryDir dir;
        const QString cd = dir.path() + "/cd";
        QVERIFY(makeSeriesWithDamaged(cd, 20, fixture, 2));

        auto* window = new ScriptedWindow(1280, 1024);
        QPointer<ScriptedWindow> guard(window);
        QStringList errors;
        window->errorLog = &errors;
        QVERIFY(openOnScreen(*window, cd + "/DICOMDIR", WindowShown::Active));
        QPointer<ZeGridBoxItem> box = currentBoxShowingGrid(*window, rows, columns);
        QVERIFY(box);

        // The page of `cells` cells: the bomb (image 2) shows its
        // placeholder when `withBomb`, every other cell its own picture.
        auto checkPage = [&](int cells, bool withBomb, const char* when) {
            QTRY_VERIFY2_WITH_TIMEOUT(box && pageShown(box, cells) && waitForSettledPage(box), when, 30000);
            int placeholders = 0;
            for (ZeDicomImage* image : box->getCurrentViewDicomImages(false)) {
                QVERIFY2(!image->displayImage().isNull(), when);
                if (image->imageNumber() != 1) {
                    QVERIFY2(!image->isPlaceholder() && image->dicom(), when);
                    continue;
                }
                ++placeholders;
                QVERIFY2(image->isPlaceholder() && image->isUndecodable(), when);
                QVERIFY2(image->frameError().contains("65535 x 65535 pixels need") &&
                             image->frameError().contains("available for images"),
                         qPrintable(image->frameError()));
                QCOMPARE(image->displayImage(), image->undecodablePlaceholder());
                QVERIFY2(showsText(image->displayImage()), when);
                // Its cell shows it: the text on screen, where the image lies.
                ZeGridItem* cell = box->getGridItem(image);
                QVERIFY2(cell && cell->isVisible(), when);
                const QRect onScreen = box->view()->mapFromScene(image->sceneBoundingRect()).boundingRect() &
                                       box->view()->viewport()->rect();
                QVERIFY2(onScreen.width() > 50 && onScreen.height() > 50, when);
                QVERIFY2(showsText(box->view()->viewport()->grab(onScreen).toImage()), when);
            }
            QCOMPARE(placeholders, withBomb ? 1 : 0);
        };
        checkPage(rows * columns, true, "first page");

        // Another layout, then the first one again.
        const int other = rows == 2 ? 3 : 2;
        window->changeGridOnBox(box, other, other);
        checkPage(other * other, true, "other layout");
        window->changeGridOnBox(box, rows, columns);
        checkPage(rows * columns, true, "layout back");

        // Paged away from the bomb and back to it.
        QApplication::setActiveWindow(window);
        QTRY_COMPARE(QApplication::activeWindow(), window);
        QTest::keyClick(window, Qt::Key_PageDown);
        checkPage(rows * columns, false, "next page");
        QTest::keyClick(window, Qt::Key_PageUp);
        checkPage(rows * columns, true, "back on the first page");

        QTest::qWait(300); // nothing more comes
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join('\n')));
        QVERIFY(window->errorBoxes.isEmpty() && window->messages.isEmpty());
        QVERIFY(guard && !guard->isClosing() && !guard->closedOnError() && !guard->isLowMemory());
        guard->close();
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 30000);
    }

    // The low-memory road as the user meets it, with the real message boxes
    // and an OK clicked on each as it comes up:
    // - memory runs short under a page of four; the user steps on twice
    //   while the window is busy, so two refusals wait. One warning: the
    //   second refusal belongs to the same shortage and is not handled
    //   inside the warning's event loop; the memory comes back once it is
    //   pressed and the box goes on with one image;
    // - a deflate bomb as the medium's report, on a machine with a fifth of
    //   this one's memory, where inflating it would leave no room for the
    //   images: it costs nothing, no message comes, the images show;
    // - a small file whose header claims 65535 x 65535 pixels as image 6 of
    //   8, paged to: its placeholder with the reason, no low-memory message.
    // Never two boxes at once, never the spinner over one.
    void lowMemoryRoad_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("refusals waiting behind the warning") << "waiting";
        QTest::newRow("the closing error with answers waiting behind it") << "fatal";
        QTest::newRow("a deflate bomb as the report") << "bomb";
        QTest::newRow("a lying image paged to") << "lying";
    }

    void lowMemoryRoad()
    {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString cd = dir.path() + "/cd";
        TestMachine machine;
        if (kind == "waiting" || kind == "fatal") {
            QVERIFY(makeSeries(cd, "CT", 12, {"--patient", "LOW^MEMORY", "--patient-id", "L1"}));
            QVERIFY(makeDicomDir(cd));
            machine.roomFor = 6;
        } else if (kind == "bomb") {
            QVERIFY(makeSeries(cd, "CT", 8, {"--patient", "BOMB^REPORT", "--patient-id", "B1"}));
            QVERIFY(QDir().mkpath(cd + "/SR"));
            const QString sr = cd + "/SR/IM000001";
            QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), {"sr", "--out", sr, "--ref", cd + "/CT/IM0001", "--text", "Bomb"}));
            QVERIFY(makeDicomDir(cd));
            // Listed, the report becomes 200 KB that would inflate to 192 MiB.
            QVERIFY(runTool(QStringLiteral(ZE_DAMAGEDFIXTURE), {"bomb", sr, sr + ".bomb", "192"}));
            QVERIFY(QFile::remove(sr) && QFile::rename(sr + ".bomb", sr));
            machine.baseline = ZeSystemProbe().processWorkingSet();
            machine.scale = 5;
        } else {
            QVERIFY(makeSeriesWithDamaged(cd, 8, QStringLiteral(ZE_FIXTURES_DIR "/damaged/j2k_huge.dcm"), 6));
        }

        auto* window = new ScriptedWindow(900, 700);
        QPointer<ScriptedWindow> guard(window);
        window->realMessages = true;
        window->probe = &machine;
        UserAtMessages user(window);
        QVERIFY(openOnScreen(*window, cd + "/DICOMDIR", WindowShown::Active));
        QPointer<ZeGridBoxItem> box = window->getCurrentBox();
        if (kind == "waiting" || kind == "fatal") {
            // Memory for the first page and its margin row (six images);
            // then the medium analysed and the box done with its first
            // loading, so that a step goes.
            QPointer<ZeCacheHandler> worker = window->worker();
            QVERIFY(worker && window->controller());
            machine.worker = worker.data();
            QTRY_VERIFY_WITH_TIMEOUT(box && pageShown(box, 4) && window->isExpansionDone() &&
                                         !box->loadingNewPatient() && !box->isAskingInformationFlag(),
                                     30000);
            QVERIFY(waitForSettledPage(box));
            std::atomic<int> sent{0};
            QObject::connect(
                worker, &ZeCacheHandler::listIsLoad, worker,
                [&sent](QList<ZeDicomImage*>, bool, ZeThread::StopMode) { ++sent; }, Qt::DirectConnection);
            int asked = 0;
            QObject::connect(window->controller(), &ZeCoreController::requestImagesToThread, window,
                             [&asked]() { ++asked; });
            QApplication::setActiveWindow(window);
            QTRY_COMPARE(QApplication::activeWindow(), window);
            // Each step asks for the row that comes into the view's margin.
            for (int step = 1; step <= 2; ++step) {
                const int before = asked;
                QTest::keyClick(window, Qt::Key_PageDown);
                QVERIFY2(asked > before, "the step asked for nothing");
                QVERIFY(answersSent(sent, step));
            }
            if (kind == "fatal") {
                fatalRoad(window, box, machine, user);
                return;
            }
            user.afterPress = [&machine]() { machine.roomFor = 0; };
            QTRY_VERIFY_WITH_TIMEOUT(!user.texts.isEmpty() && box && box->lowMemory() &&
                                         box->getCurrentViewDicomImages(false).size() == 1 &&
                                         !QApplication::activeModalWidget(),
                                     30000);
            QTest::qWait(500); // nothing more comes
            QCOMPARE(user.texts, QStringList{multigridWarning});
            QVERIFY(guard && !guard->isClosing() && guard->isLowMemory());
            QVERIFY(guard->statusBar()->currentMessage().contains("Single image view was enabled"));
        } else if (kind == "bomb") {
            // The report is refused before it inflates: its memory never
            // runs short, and the images show.
            QTRY_VERIFY_WITH_TIMEOUT(box && pageShown(box, 4), 60000);
            QTest::qWait(500);
            QVERIFY(user.texts.isEmpty());
            QVERIFY(guard && !guard->isClosing() && !guard->isLowMemory());
            // The report is listed, and its panel says why it is not shown.
            QCOMPARE(guard->reportEntries().size(), 1);
            if (!guard->reportPanel())
                guard->showReport();
            QVERIFY(guard->reportPanel());
            QCOMPARE(guard->reportPanel()->pdfWidget()->message(),
                     QString("The report IM000001 cannot be shown:\nDeflated dataset too large"));
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(box && pageShown(box, 4), 30000);
            QTest::keyClick(window, Qt::Key_PageDown);
            ZeDicomImage* lying = nullptr;
            QTRY_VERIFY_WITH_TIMEOUT(box && (lying = [&box]() -> ZeDicomImage* {
                                         for (ZeDicomImage* image : box->getCurrentViewDicomImages(false))
                                             if (image->isPlaceholder())
                                                 return image;
                                         return nullptr;
                                     }()),
                                     30000);
            QCOMPARE(lying->imageNumber(), 5);
            QVERIFY2(lying->frameError().contains("65535 x 65535"), qPrintable(lying->frameError()));
            QVERIFY(showsText(lying->displayImage()));
            QCOMPARE(lying->displayImage(), lying->undecodablePlaceholder());
            QTest::qWait(500);
            QVERIFY(user.texts.isEmpty());
            QVERIFY(guard && !guard->isClosing() && !guard->isLowMemory());
        }
        QCOMPARE(user.mostOpen, 1 - int(user.texts.isEmpty()));
        QVERIFY(!user.spinnerOver);
        if (guard) {
            guard->close();
            QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 30000);
        }
    }

    // A damaged image as the first of its series ends in its placeholder
    // with the reason (or in its picture, where DCMTK decodes it), in its
    // cell and as the series' miniature, as it does as the second: the
    // spinner stops, nothing closes the window. (A lying image further on:
    // lowMemoryRoad.) "collected/": a file of the shared damaged collection.
    void damagedImageOfASeries_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("position");
        QTest::addColumn<bool>("placeholder");
        QTest::addColumn<QString>("reason");
        QTest::newRow("JPEG 2000 cut short as image 1") << "j2k_cut.dcm" << 1 << true << "";
        QTest::newRow("JPEG 2000 cut short as image 2") << "j2k_cut.dcm" << 2 << true << "";
        QTest::newRow("65535 x 65535 x 2^31-1 frames as image 1")
            << "native_overflow.dcm" << 1 << true << "MB available";
        QTest::newRow("collected JPEG 2000 cut short as image 1") << "collected/j2k-truncated-message.dcm" << 1
                                                                  << true << "";
        // Zeroed entropy-coded data decodes (to a flat picture), as in dcmj2pnm.
        QTest::newRow("collected JPEG with a zeroed scan as image 1")
            << "collected/jpeg-baseline-zeroed-scan.dcm" << 1 << false << "";
        QTest::newRow("JPEG rows twice the stream's as image 1") << "jpeg_rows_double.dcm" << 1 << true << "";
    }

    void damagedImageOfASeries()
    {
        QFETCH(QString, file);
        QFETCH(int, position);
        QFETCH(bool, placeholder);
        QFETCH(QString, reason);
        const QString path = file.startsWith("collected/")
                                 ? QStringLiteral(ZE_DAMAGED_DIR "/") + file.mid(10)
                                 : QStringLiteral(ZE_FIXTURES_DIR "/damaged/") + file;
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
        QTemporaryDir dir;
        const QString cd = dir.path() + "/cd";
        QVERIFY(makeSeriesWithDamaged(cd, 4, path, position));
        // The memory guard measures the program's memory, not the sanitizer's.
        ProgramMemoryProbe machine;
        ScriptedWindow window(900, 700);
        window.probe = &machine;
        QVERIFY(openOnScreen(window, cd + "/DICOMDIR"));
        QPointer<ZeGridBoxItem> box = window.getCurrentBox();
        QTRY_VERIFY_WITH_TIMEOUT(box && pageShown(box, 4), 30000);
        ZeDicomImage* damaged = nullptr;
        const QList<ZeDicomImage*> images = box->getCurrentViewDicomImages(false);
        QCOMPARE(images.size(), 4);
        for (ZeDicomImage* image : images) {
            QVERIFY(!image->displayImage().isNull());
            QCOMPARE(image->isPlaceholder(), placeholder && image->imageNumber() == position - 1);
            if (image->imageNumber() == position - 1)
                damaged = image;
        }
        QVERIFY(damaged);
        if (placeholder) {
            QCOMPARE(damaged->displayImage(), damaged->undecodablePlaceholder());
            QVERIFY(showsText(damaged->displayImage()));
            QVERIFY2(!damaged->frameError().isEmpty() && damaged->frameError().contains(reason),
                     qPrintable(damaged->frameError()));
        }
        ZeGridItem* cell = box->getGridItem(damaged);
        QVERIFY(cell);
        QTRY_VERIFY_WITH_TIMEOUT(!box->progressTimerActive(), 10000);
        QVERIFY(!cell->progressIndicator() || !cell->progressIndicator()->isVisible());
        // The series' miniature is its first image: a picture either way.
        QList<ZePreview*> previews = window.findChildren<ZePreview*>();
        QCOMPARE(previews.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(previews.first()->iconLoaded(), 10000);
        QVERIFY(showsText(previews.first()->icon().pixmap(previews.first()->iconSize()).toImage()) ||
                position != 1 || !placeholder);
        QVERIFY(window.errorBoxes.isEmpty() && window.messages.isEmpty());
        QVERIFY(!window.isClosing() && !window.isLowMemory());
        QVERIFY(closedWithItsWorker(window));
    }

    // A file whose own SOP Instance UID is not its record's (a medium
    // re-identified or put together by hand), built by the background pass
    // before a box asks for it: paged to, its cell shows it, as it does
    // when a box asked first.
    void recordUidDiffersFromFile()
    {
        QTemporaryDir dir;
        const QString cd = dir.path() + "/cd";
        QVERIFY(makeSeriesMedium(cd, "CT", 8, {"--patient", "OTHER^UID", "--patient-id", "U1"}));
        // The eighth: beyond the first page and the row below it that the box asks for ahead.
        const QString file = cd + "/CT/IM0008";
        QVERIFY(runTool("dcmodify", {"-nb", "-q", "-m", "SOPInstanceUID=1.2.826.0.9.77.1", file}));
        ScriptedWindow window(900, 700);
        QVERIFY(openOnScreen(window, cd + "/DICOMDIR", WindowShown::Active));
        QPointer<ZeGridBoxItem> box = window.getCurrentBox();
        QTRY_VERIFY_WITH_TIMEOUT(box && pageShown(box, 4), 30000);
        QPointer<ZeCacheHandler> worker = window.worker();
        QVERIFY(worker);
        // The background pass has built every image, the eighth among them.
        QTRY_VERIFY_WITH_TIMEOUT(!worker || worker->finishedBackgroundPasses() > 0, 60000);
        QVERIFY(worker && worker->heldImages() == 8);
        QApplication::setActiveWindow(&window);
        QTRY_COMPARE(QApplication::activeWindow(), &window);
        // Page Down a row at a time, as the user does, to the last page.
        ZeDicomImage* eighth = nullptr;
        auto shown = [&box, &eighth]() {
            for (ZeDicomImage* image : box ? box->getCurrentViewDicomImages(false) : QList<ZeDicomImage*>())
                if (image->imageNumber() == 7)
                    eighth = image;
            return eighth != nullptr;
        };
        for (int step = 0; step < 4 && !shown(); ++step) {
            QTest::keyClick(&window, Qt::Key_PageDown);
            if (QTest::qWaitFor(shown, 5000))
                break;
        }
        QVERIFY(eighth && !eighth->isPlaceholder());
        QVERIFY(eighth->dicom() && eighth->dicom()->sourcePath() == file);
        QTRY_VERIFY_WITH_TIMEOUT(!box->progressTimerActive(), 10000);
        ZeGridItem* cell = box->getGridItem(eighth);
        QVERIFY(cell && (!cell->progressIndicator() || !cell->progressIndicator()->isVisible()));
        QVERIFY(closedWithItsWorker(window));
    }

    // An error that ends the program comes while the user's exit question
    // is open: the question goes, the Error box alone is open, and Close on
    // it closes the window. Never two boxes at once.
    void errorWhileTheExitQuestionIsOpen()
    {
        QTemporaryDir dir;
        const QString cd = dir.path() + "/cd";
        QVERIFY(makeSeriesMedium(cd, "CT", 3, {"--patient", "EXIT^QUESTION", "--patient-id", "E1"}));
        auto* window = new ScriptedWindow(900, 700);
        QPointer<ScriptedWindow> guard(window);
        window->realBoxes = true;
        QVERIFY(openOnScreen(*window, cd + "/DICOMDIR", WindowShown::Active));
        QPointer<ZeGridBoxItem> box = window->getCurrentBox();
        QTRY_VERIFY_WITH_TIMEOUT(box && pageShown(box, 3), 30000);
        QPointer<ZeCacheHandler> worker = window->worker();
        QVERIFY(worker);
        const QString question = QStringLiteral("Do you really want to exit?");
        const QString error = QStringLiteral("Input/output error FILE: /medium/IM0001");
        int mostOpen = 0;
        bool sent = false, closedError = false, answeredQuestion = false;
        QTimer user;
        connect(&user, &QTimer::timeout, [&]() {
            QMessageBox* modal = messageBoxInFront(mostOpen);
            if (!modal)
                return;
            if (modal->text() == question && !sent) {
                // The worker's error arrives while the question waits, from
                // the worker's thread.
                sent = true;
                if (worker)
                    QTimer::singleShot(0, worker.data(), [worker, error]() { emit worker->fatalError(error); });
            } else if (modal->text() == error) {
                closedError = true;
                QTest::mouseClick(modal->button(QMessageBox::Close), Qt::LeftButton);
            } else if (modal->text() == question && closedError) {
                // Still open after the error's box: No, as a user would.
                answeredQuestion = true;
                modal->done(QMessageBox::No);
            }
        });
        user.start(50);
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 30000);
        QVERIFY(sent && closedError);
        QVERIFY(!answeredQuestion);
        QCOMPARE(mostOpen, 1);
    }

    void missingMemoryEndsRun()
    {
        // Every box answering false reaches the window; one "ERROR", then the window closes.
        auto* window = new ScriptedWindow;
        QPointer<ScriptedWindow> guard(window);
        QStringList* messages = &window->messages;
        window->showErrorMissingMemory();
        QCOMPARE(*messages,
                 QStringList{"ERROR: There is not enough memory to load the images. The application "
                             "will close."});
        QVERIFY(window->isClosing());
        window->showErrorMissingMemory();
        QCOMPARE(messages->size(), 1);
        QVERIFY(ZeWindow::lastRunFailed());
        QTRY_VERIFY(guard.isNull());
    }

private:
    // The rest of the "fatal" row: the memory runs out altogether once the
    // warning is pressed, so that the next image the user pages to cannot
    // be built while the box already runs on one image. The closing error
    // comes up; while the user reads it, an answer of the worker arrives (the
    // images of the first page asked for again) and waits behind it, none handled
    // inside its event loop. OK closes the window cleanly.
    void fatalRoad(ScriptedWindow* window, QPointer<ZeGridBoxItem> box, TestMachine& machine, UserAtMessages& user)
    {
        QPointer<ScriptedWindow> guard(window);
        QPointer<ZeCoreController> controller = window->controller();
        QPointer<ZeCacheHandler> worker = window->worker();
        QList<tag_BUFFER_ELEMENT> shown;
        for (ZeDicomImage* image : box->getCurrentViewDicomImages(false)) {
            tag_BUFFER_ELEMENT element;
            element.sSOP = image->sopInstanceUid();
            element.iFrameNumber = image->frameNumber();
            element.sType = image->directoryRecordType();
            shown.append(element);
        }
        QVERIFY(!shown.isEmpty());
        bool asked = false;
        int waitingAtPress = -1;
        user.afterPress = [&machine]() { machine.starved = true; };
        user.onShown = [&](QMessageBox* shownBox) {
            if (shownBox->text() != closingError || !controller || !worker)
                return;
            asked = true;
            worker->notePendingWork();
            emit controller->requestImagesToThread(shown, false);
        };
        user.beforePress = [&](QMessageBox* pressed) {
            if (pressed->text() == closingError && controller)
                waitingAtPress = controller->waitingAnswers();
        };
        QTRY_VERIFY_WITH_TIMEOUT(user.texts.size() == 1 && box && box->lowMemory() && !QApplication::activeModalWidget(),
                                 30000);
        QCOMPARE(user.texts, QStringList{multigridWarning});
        QVERIFY(guard && !guard->isClosing());
        // One image a step now, and no room for the next.
        QApplication::setActiveWindow(window);
        QTRY_COMPARE(QApplication::activeWindow(), window);
        // The user steps on, one image at a time, past the images already
        // built; the first that needs room ends the run.
        auto errorUp = [&user]() {
            auto* modal = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            return user.texts.size() > 1 || (modal && modal->text() == closingError);
        };
        for (int step = 0; step < 8 && !errorUp(); ++step) {
            ZeDicomImage* current = box ? box->getCurrentViewDicomImages(false).value(0) : nullptr;
            const int before = current ? current->imageNumber() : -1;
            QTest::keyClick(window, Qt::Key_PageDown);
            QTRY_VERIFY_WITH_TIMEOUT(errorUp() || (box && box->getCurrentViewDicomImages(false).value(0) &&
                                                   box->getCurrentViewDicomImages(false).value(0)->imageNumber() !=
                                                       before),
                                     30000);
        }
        QTRY_VERIFY_WITH_TIMEOUT(user.texts.size() == 2, 30000);
        QCOMPARE(user.texts, (QStringList{multigridWarning, closingError}));
        // The answer came while the box was up, and waited: none is handled
        // inside its event loop.
        QVERIFY(asked);
        QVERIFY2(waitingAtPress >= 1, qPrintable(QString::number(waitingAtPress)));
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), 30000);
        QVERIFY(ZeWindow::lastRunFailed());
        QCOMPARE(user.mostOpen, 1);
        QVERIFY(!user.spinnerOver);
    }
};

QTEST_MAIN(TestWindowLifetime)
#include "tst_window_lifetime.moc"
