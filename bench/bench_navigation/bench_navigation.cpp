// Wheel navigation in the real main window, offscreen, over the first series
// of the cache worker benchmark's medium, in a 1x1, a 2x2 and a 4x4 box: the
// milliseconds from one wheel step over the box's view to the new page
// painted with every image of the page in place, first going down through
// the series on a fresh worker (nothing asked for before: the images are
// built as the steps ask for them, except the rows the box asks for ahead of
// the page) and then back up over the same rows (every image cached), and
// the steps per second over each run of steps. Beside them, the worker's own
// images per second, as bench_cache_worker measures it (run as a program on
// the same series).
//
// Further modes, each in the real window:
//   --presets: series-wide window/level presets on a 4x4 page (the first, the
//     later ones, and the first again once the images let their DCMTK images go).
//   --window-level FILE: a right-button window/level drag over one large image
//     (default the display fixtures' 2000 x 2500 DX) in a 1x1 box: updates per
//     second, next to DCMTK's own output of the same frame (the floor).
//   --start: the start as the program makes it (splash, window, patient), on
//     an X server: the paints of the box's view from the window's map to the
//     final page, and the time to it.
//   --peak-rss PROGRAM: the program itself started on the medium with OpenGL
//     off (the setup's default), on an X server, choosing Qt's GL integration
//     itself: its peak RSS once its resident size has settled, and whether a
//     GL stack was mapped; then the same with Qt's GLX integration forced.
//
// usage: bench_navigation [--medium DIR] [--slices M] [--steps N] [--layouts 1x1,2x2,4x4]
//                         [--presets | --window-level [FILE] | --start | --peak-rss PROGRAM]
#include "ZeCodecs.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeMenu.h"
#include "ZeResources.h"
#include "ZeSetup.h"
#include "ZeSplashScreen.h"
#include "ZeView.h"
#include "ZeWindow.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmimgle/dcmimage.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <cstdio>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

enum class Mode { Steps, Presets, WindowLevel, Start, PeakRss };

struct Options
{
    QString medium;
    int slices = 300;
    int steps = 100;
    QList<QSize> layouts = {QSize(1, 1), QSize(2, 2), QSize(4, 4)}; // columns x rows
    Mode mode = Mode::Steps;
    QString file = QStringLiteral(ZE_BENCH_DX);
    QString program;
};

// The cells of the visible page, and whether each holds its image.
bool pageFilled(ZeGridBoxItem* box)
{
    ZeView* view = box->view();
    if (!view)
        return false;
    const QRectF visible = view->mapToScene(view->viewport()->rect()).boundingRect();
    int cells = 0;
    for (ZeGridItem* cell : box->allGridItems()) {
        const QPointF centre = cell->mapToScene(cell->boundingRect().center());
        if (!visible.contains(centre))
            continue;
        ++cells;
        if (!cell->dicomImage())
            return false;
    }
    return cells > 0;
}

// Counts the paints of the box's view that show a filled page.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(ZeGridBoxItem* box) : box(box) {}
    int filledPaints = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            ++paints;
            if (pageFilled(box))
                ++filledPaints;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    ZeGridBoxItem* box;
};

// Waits until the view paints the page with every image in place; false
// after the guard.
bool waitForPage(ZeGridBoxItem* box, PaintCounter& counter, int guardMs = 60000)
{
    const int before = counter.filledPaints;
    QElapsedTimer guard;
    guard.start();
    while (guard.elapsed() < guardMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (counter.filledPaints > before)
            return true;
    }
    // What the page lacks.
    ZeView* view = box->view();
    const QRectF visible = view->mapToScene(view->viewport()->rect()).boundingRect();
    for (ZeGridItem* cell : box->allGridItems()) {
        const QPointF centre = cell->mapToScene(cell->boundingRect().center());
        if (visible.contains(centre))
            std::fprintf(stderr, "cell %d %s\n", cell->seriesIndex(), cell->dicomImage() ? "shows its image" : "is empty");
    }
    std::fprintf(stderr, "the page from %d was not painted whole\n", box->currentElement().iIndex);
    return false;
}

void wheel(ZeGridBoxItem* box, int delta)
{
    QWidget* viewport = box->view()->viewport();
    const QPoint centre = viewport->rect().center();
    QWheelEvent event(QPointF(centre), QPointF(viewport->mapToGlobal(centre)), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &event);
}

// CPU milliseconds of the calling thread so far: the work of a step in the
// GUI thread, less sensitive than the wall time to other work on the machine.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

struct Run
{
    QList<double> ms;
    QList<double> cpuMs; // the GUI thread's
    qint64 totalMs = 0;
    int ahead = 0; // steps whose new row was in place before the step
    int failed = 0;
};

Run steps(ZeGridBoxItem* box, PaintCounter& counter, int count, int delta)
{
    Run run;
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < count; ++i) {
        const int before = box->currentElement().iIndex;
        QElapsedTimer clock;
        clock.start();
        const double cpu = threadCpuMs();
        wheel(box, delta);
        if (box->currentElement().iIndex == before)
            break; // the end of the series
        if (pageFilled(box))
            ++run.ahead;
        if (!waitForPage(box, counter)) {
            ++run.failed;
            break;
        }
        run.ms.append(clock.nsecsElapsed() / 1e6);
        run.cpuMs.append(threadCpuMs() - cpu);
    }
    run.totalMs = total.elapsed();
    return run;
}

double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    return values.at(values.size() / 2);
}

void print(const char* what, const Run& run)
{
    const int n = run.ms.size();
    std::printf("  %s: %d steps, median %.1f ms, best %.1f ms, worst %.1f ms, %.1f steps/s "
                "(%d with the new row already in place); GUI thread CPU a step: median %.2f ms%s\n",
                what, n, median(run.ms), n ? *std::min_element(run.ms.begin(), run.ms.end()) : 0.0,
                n ? *std::max_element(run.ms.begin(), run.ms.end()) : 0.0,
                run.totalMs > 0 ? 1000.0 * n / double(run.totalMs) : 0.0, run.ahead, median(run.cpuMs),
                run.failed ? ", a page never filled" : "");
}

// The setup of the benchmark's own: the simple layout, and the chosen grid
// as the first grid of every modality.
std::unique_ptr<ZeSetup> writeSetup(const QString& root, int rows, int cols)
{
    QDir().mkpath(root + "/bin");
    QDir().mkpath(root + "/config");
    QFile setup(root + "/config/setup.ini");
    if (!setup.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    setup.write("[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n");
    setup.close();
    QFile grid(root + "/config/grid.ini");
    if (!grid.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return nullptr;
    grid.write(QStringLiteral("[DEFAULT]\nrows=%1\ncols=%2\n\n[CT]\nrows=%1\ncols=%2\n\n[DX]\nrows=%1\ncols=%2\n")
                   .arg(rows)
                   .arg(cols)
                   .toLatin1());
    grid.close();
    return std::make_unique<ZeSetup>(root + "/bin");
}

int runLayout(const Options& options, const QString& root, int rows, int cols)
{
    std::unique_ptr<ZeSetup> setup = writeSetup(root, rows, cols);
    if (!setup)
        return 1;
    ZeWindow::setSetupReader(setup.get());
    int result = 0;
    {
        ZeWindow window(1600, 1000, nullptr);
        if (!window.checkDicomDir(options.medium + "/DICOMDIR")) {
            std::fprintf(stderr, "the medium could not be read\n");
            ZeWindow::setSetupReader(nullptr);
            return 1;
        }
        window.show();
        QElapsedTimer opened;
        opened.start();
        window.openPatient();
        ZeGridBoxItem* box = window.getCurrentBox();
        if (!box || !box->view()) {
            std::fprintf(stderr, "no box\n");
            ZeWindow::setSetupReader(nullptr);
            return 1;
        }
        box->setPresetFolder(root + "/bin");
        window.changeGridOnBox(rows, cols, box);
        PaintCounter counter(box);
        box->view()->viewport()->installEventFilter(&counter);
        if (!waitForPage(box, counter)) {
            std::fprintf(stderr, "the first page was never painted\n");
            result = 1;
        } else {
            std::printf("%dx%d box, %d slices: first page painted %lld ms after the patient was opened\n", rows,
                        cols, int(box->seriesList().value(0) ? box->seriesList().value(0)->size() : 0),
                        static_cast<long long>(opened.elapsed()));
            const Run down = steps(box, counter, options.steps, -120);
            print("down, fresh worker", down);
            const Run up = steps(box, counter, down.ms.size(), 120);
            print("back up, every image cached", up);
            result = down.failed || up.failed ? 1 : 0;
        }
        window.hide();
    }
    ZeWindow::setSetupReader(nullptr);
    return result;
}

// A window on the medium with the given grid, its first page painted.
struct OpenWindow
{
    std::unique_ptr<ZeSetup> setup;
    std::unique_ptr<ZeWindow> window;
    ZeGridBoxItem* box = nullptr;
    std::unique_ptr<PaintCounter> counter;

    ~OpenWindow()
    {
        if (window)
            window->hide();
        counter.reset();
        window.reset();
        ZeWindow::setSetupReader(nullptr);
    }
};

bool openWindow(OpenWindow& open, const QString& medium, const QString& root, int rows, int cols)
{
    open.setup = writeSetup(root, rows, cols);
    if (!open.setup)
        return false;
    ZeWindow::setSetupReader(open.setup.get());
    open.window = std::make_unique<ZeWindow>(1600, 1000, nullptr);
    if (!open.window->checkDicomDir(medium + "/DICOMDIR")) {
        std::fprintf(stderr, "the medium could not be read\n");
        return false;
    }
    open.window->show();
    open.window->openPatient();
    open.box = open.window->getCurrentBox();
    if (!open.box || !open.box->view()) {
        std::fprintf(stderr, "no box\n");
        return false;
    }
    open.box->setPresetFolder(root + "/bin");
    open.window->changeGridOnBox(rows, cols, open.box);
    open.counter = std::make_unique<PaintCounter>(open.box);
    open.box->view()->viewport()->installEventFilter(open.counter.get());
    if (!waitForPage(open.box, *open.counter)) {
        std::fprintf(stderr, "the first page was never painted\n");
        return false;
    }
    return true;
}

// Runs the event loop until the box's view has painted once more.
bool waitForPaint(PaintCounter& counter, int guardMs = 30000)
{
    const int before = counter.paints;
    QElapsedTimer guard;
    guard.start();
    while (counter.paints == before && guard.elapsed() < guardMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return counter.paints > before;
}

// Series-wide presets on a 4x4 page: the milliseconds from the menu entry to
// the page painted in the new window.
int runPresets(const Options& options, const QString& root)
{
    OpenWindow open;
    if (!openWindow(open, options.medium, root, 4, 4))
        return 1;
    // Let the worker finish what the page asked for ahead.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 1500)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QAction series;
    series.setData(1);
    open.window->changeApplyTo(&series);
    QList<QAction*> presets;
    if (ZeMenu* menu = open.box->defaultWindowsMenu().data()) {
        for (QAction* action : menu->actions()) {
            if (action->data().isValid() && action->data().toInt() >= 0 && !action->isSeparator())
                presets.append(action);
        }
    }
    if (presets.size() < 2) {
        std::fprintf(stderr, "fewer than two presets in the menu\n");
        return 1;
    }
    const auto apply = [&](QAction* action) {
        QElapsedTimer clock;
        clock.start();
        action->trigger();
        if (!waitForPaint(*open.counter))
            return -1.0;
        return clock.nsecsElapsed() / 1e6;
    };
    QList<double> later;
    const double first = apply(presets.at(0));
    for (int i = 1; i <= 2 * presets.size(); ++i)
        later.append(apply(presets.at(i % presets.size())));
    // Four seconds without a change: every image lets its DCMTK image go.
    settle.restart();
    while (settle.elapsed() < 4000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const double afterPause = apply(presets.at(1));
    std::printf("4x4 page, series-wide presets (%d in the menu): first %.1f ms, later median %.1f ms "
                "(best %.1f, worst %.1f over %d), first after 4 s idle %.1f ms\n",
                int(presets.size()), first, median(later), *std::min_element(later.begin(), later.end()),
                *std::max_element(later.begin(), later.end()), int(later.size()), afterPause);
    return first < 0 || afterPause < 0 ? 1 : 0;
}

// A medium of one file (copied) with its DICOMDIR.
bool makeSingleFileMedium(const QString& file, const QString& folder)
{
    QDir().mkpath(folder + "/SE1");
    QFile::remove(folder + "/SE1/IM1");
    if (!QFile::copy(file, folder + "/SE1/IM1"))
        return false;
    QProcess make;
    make.setWorkingDirectory(folder);
    make.start(QStringLiteral("dcmmkdir"), {"-q", "+r", "+D", "DICOMDIR", "SE1"});
    return make.waitForFinished(60000) && make.exitStatus() == QProcess::NormalExit && make.exitCode() == 0;
}

// DCMTK alone: milliseconds of one 8-bit window and output of the file's
// first frame, the floor of a window/level update.
double dcmtkWindowFloor(const QString& file, int repeat)
{
    DicomImage image(file.toLocal8Bit().constData(), CIF_UsePartialAccessToPixelData, 0, 1);
    if (image.getStatus() != EIS_Normal)
        return -1.0;
    double center = 0, width = 0;
    image.getWindow(center, width);
    if (width < 1)
        width = 400;
    std::vector<uchar> out(image.getOutputDataSize(8));
    QList<double> ms;
    for (int i = 0; i < repeat; ++i) {
        QElapsedTimer clock;
        clock.start();
        image.setWindow(center + i % 20, width + 2 * (i % 20));
        image.getOutputData(out.data(), out.size(), 8);
        ms.append(clock.nsecsElapsed() / 1e6);
    }
    return median(ms);
}

// A right-button window/level drag over one large image in a 1x1 box: each
// move windows the image and the view paints it.
int runWindowLevel(const Options& options, const QString& root)
{
    if (!QFileInfo::exists(options.file)) {
        std::fprintf(stderr, "%s is missing (build fixtures_display)\n", qPrintable(options.file));
        return 2;
    }
    const QString medium = root + "/dx-medium";
    if (!makeSingleFileMedium(options.file, medium)) {
        std::fprintf(stderr, "the one-file medium could not be made\n");
        return 1;
    }
    OpenWindow open;
    if (!openWindow(open, medium, root + "/wl", 1, 1))
        return 1;
    ZeDicomImage* image = open.box->currentImage();
    QWidget* viewport = open.box->view()->viewport();
    if (!image) {
        std::fprintf(stderr, "no current image\n");
        return 1;
    }
    const QPoint centre = viewport->rect().center();
    const long previewsBefore = ZeDicomImage::windowPreviews();
    QTest::mousePress(viewport, Qt::RightButton, Qt::NoModifier, centre);
    const auto move = [&](const QPoint& to) {
        QMouseEvent event(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::RightButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    };
    move(centre + QPoint(12, 12)); // past the drag threshold
    waitForPaint(*open.counter);
    const int count = qMax(20, options.steps);
    QList<double> ms;
    QElapsedTimer total;
    total.start();
    for (int i = 1; i <= count; ++i) {
        QElapsedTimer clock;
        clock.start();
        move(centre + QPoint(12 + (i % 2 ? 3 : -3), 12 + (i % 2 ? 2 : -2)));
        if (!waitForPaint(*open.counter))
            break;
        ms.append(clock.nsecsElapsed() / 1e6);
    }
    const qint64 elapsed = total.elapsed();
    const long previews = ZeDicomImage::windowPreviews() - previewsBefore;
    QTest::mouseRelease(viewport, Qt::RightButton, Qt::NoModifier, centre);
    const double floor = dcmtkWindowFloor(options.file, count);
    std::printf("window/level drag, %.0f x %.0f in a %d x %d view (%s): %d updates, %.1f updates/s, median %.2f ms "
                "(best %.2f, worst %.2f); DCMTK alone, window and 8-bit output of the frame: %.2f ms "
                "(%.1f/s); %ld steps painted from the reduced copy\n",
                image->pixelColumns(), image->pixelRows(), viewport->width(), viewport->height(),
                qPrintable(QGuiApplication::platformName()), int(ms.size()),
                elapsed > 0 ? 1000.0 * ms.size() / elapsed : 0.0, median(ms),
                ms.isEmpty() ? 0.0 : *std::min_element(ms.begin(), ms.end()),
                ms.isEmpty() ? 0.0 : *std::max_element(ms.begin(), ms.end()), floor,
                floor > 0 ? 1000.0 / floor : 0.0, previews);
    return ms.size() == count ? 0 : 1;
}

// What the box's view showed at one paint.
struct PaintRecord
{
    double ms = 0; // since the window's map
    QSize viewport;
    QSize region; // the bounds of what the paint covered
    QSize cell;   // the first visible cell's size
    int cells = 0;
    int filled = 0;
    bool operator==(const PaintRecord& o) const
    {
        return viewport == o.viewport && cell == o.cell && cells == o.cells && filled == o.filled;
    }
};

// Watches the start: the window's map and every paint of the current box's view.
class StartWatch : public QObject
{
public:
    QPointer<ZeWindow> window;
    QElapsedTimer clock;
    bool mapped = false;
    QList<PaintRecord> paints;
    int windowPaintsBeforeMap = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!window)
            return false;
        if (!mapped && event->type() == QEvent::Expose && watched == window->windowHandle() &&
            window->windowHandle()->isExposed()) {
            mapped = true;
            clock.start();
        }
        if (event->type() == QEvent::Paint) {
            ZeGridBoxItem* box = window->getCurrentBox();
            if (box && box->view() && watched == box->view()->viewport()) {
                if (!mapped) {
                    ++windowPaintsBeforeMap;
                } else {
                    PaintRecord record;
                    record.ms = clock.nsecsElapsed() / 1e6;
                    record.viewport = box->view()->viewport()->size();
                    record.region = static_cast<QPaintEvent*>(event)->region().boundingRect().size();
                    const QRectF visible =
                        box->view()->mapToScene(box->view()->viewport()->rect()).boundingRect();
                    for (ZeGridItem* cell : box->allGridItems()) {
                        if (!visible.contains(cell->mapToScene(cell->boundingRect().center())))
                            continue;
                        if (++record.cells == 1)
                            record.cell = cell->boundingRect().size().toSize();
                        if (cell->dicomImage())
                            ++record.filled;
                    }
                    paints.append(record);
                }
            }
        }
        return false;
    }
};

// The start as the program makes it: splash, window, the patient opened, the
// window shown when the splash closes. Counts the paints of the box's view
// from the window's map until its final page (what it shows once the start has
// settled, every cell filled), and the time to that paint.
int runStart(const Options& options)
{
    StartWatch watch;
    qApp->installEventFilter(&watch);
    QElapsedTimer sinceSplash;
    sinceSplash.start();
    QPointer<ZeSplashScreen> splash = new ZeSplashScreen(1280, 1024);
    QCoreApplication::processEvents();
    auto* window = new ZeWindow(1280, 1024, splash.data());
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    watch.window = window;
    QObject::connect(window, SIGNAL(enableSplashScreen()), splash.data(), SIGNAL(closeSplashScreen()));
    QObject::connect(splash.data(), SIGNAL(closed()), window, SLOT(showWindow()));
    QCoreApplication::processEvents();
    QString error;
    if (!window->init(options.medium + "/DICOMDIR", error, ZeWindow::SourceCommandLine)) {
        std::fprintf(stderr, "the medium could not be opened: %s\n", qPrintable(error));
        return 1;
    }
    window->openPatient();
    QElapsedTimer guard;
    guard.start();
    while (!watch.mapped && guard.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 mappedAt = sinceSplash.elapsed();
    // The start settles: two seconds after the map, nothing more is laid out.
    while (watch.mapped && watch.clock.elapsed() < 2000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    qApp->removeEventFilter(&watch);
    int result = 0;
    if (!watch.mapped || watch.paints.isEmpty()) {
        std::fprintf(stderr, "the window was never mapped or its box never painted\n");
        result = 1;
    } else {
        const PaintRecord last = watch.paints.last();
        int at = -1;
        for (int i = 0; i < watch.paints.size(); ++i) {
            if (watch.paints.at(i) == last) {
                at = i;
                break;
            }
        }
        std::printf("start: window mapped %lld ms after the splash appeared; %d paint(s) of the box's view up to "
                    "its final page (%d cells, %d filled, view %d x %d), %.0f ms after the map; %d paint(s) in "
                    "the first two seconds\n",
                    static_cast<long long>(mappedAt), at + 1, last.cells, last.filled, last.viewport.width(),
                    last.viewport.height(), watch.paints.at(at).ms, int(watch.paints.size()));
        for (int i = 0; i < watch.paints.size(); ++i) {
            const PaintRecord& p = watch.paints.at(i);
            std::printf("  paint %d at %.0f ms: view %d x %d, %d cells of %d x %d, %d filled, region %d x %d%s\n",
                        i + 1, p.ms, p.viewport.width(), p.viewport.height(), p.cells, p.cell.width(),
                        p.cell.height(), p.filled, p.region.width(), p.region.height(),
                        i == at ? " (the final page)" : "");
        }
        if (last.filled != last.cells || last.cells == 0)
            result = 1;
    }
    window->hide();
    delete window;
    return result;
}

// Whether QT_XCB_GL_INTEGRATION came from the bench's caller (and not from
// the bench itself, which sets it for its own window).
bool glIntegrationGiven = false;

// The program started on the medium with the setup's defaults (OpenGL off):
// its peak RSS once its resident size has settled, and whether a GL driver
// was mapped. The program is left to choose Qt's GL integration itself, from
// its setup; then it runs again with Qt's GLX integration forced, as it ran
// before it chose, for the figure beside it.
struct PeakRssFigure
{
    QString hwm, rss;
    QStringList gl;
    int seconds = 0;
};

bool measurePeakRss(const Options& options, const QString& integration, PeakRssFigure& figure)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.remove(QStringLiteral("QT_XCB_GL_INTEGRATION"));
    if (!integration.isEmpty())
        environment.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), integration);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(options.program, {options.medium + "/DICOMDIR"});
    if (!program.waitForStarted(10000)) {
        std::fprintf(stderr, "%s did not start\n", qPrintable(options.program));
        return false;
    }
    const QString status = QStringLiteral("/proc/%1/status").arg(program.processId());
    const QString maps = QStringLiteral("/proc/%1/maps").arg(program.processId());
    // The splash (2 s), the first page, then the worker's background pass,
    // which builds images ahead until the medium is done or the budget is
    // full: the figure is taken once the resident size has not grown for
    // three seconds (at most 60 s after the start).
    QString hwm, rss;
    qint64 last = -1;
    int still = 0, seconds = 0;
    for (; seconds < 60 && still < 3; ++seconds) {
        QThread::msleep(1000);
        QFile file(status);
        if (!file.open(QIODevice::ReadOnly))
            break;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (line.startsWith("VmHWM:"))
                hwm = QString::fromLatin1(line.mid(6).simplified());
            if (line.startsWith("VmRSS:"))
                rss = QString::fromLatin1(line.mid(6).simplified());
        }
        const qint64 now = rss.section(QLatin1Char(' '), 0, 0).toLongLong();
        still = now == last ? still + 1 : 0;
        last = now;
    }
    QFile mapped(maps);
    if (mapped.open(QIODevice::ReadOnly)) {
        const QByteArray text = mapped.readAll();
        for (const char* name : {"swrast_dri", "libGLX_mesa", "libLLVM"}) {
            if (text.contains(name))
                figure.gl << QString::fromLatin1(name);
        }
    }
    program.kill();
    program.waitForFinished(10000);
    if (hwm.isEmpty()) {
        std::fprintf(stderr, "no status of the program (did it end?)\n");
        return false;
    }
    figure.hwm = hwm;
    figure.rss = rss;
    figure.seconds = seconds;
    return true;
}

int runPeakRss(const Options& options)
{
    if (glIntegrationGiven) {
        std::fprintf(stderr,
                     "QT_XCB_GL_INTEGRATION is set: unset it, the program chooses it from its setup\n");
        return 2;
    }
    PeakRssFigure own, glx;
    if (!measurePeakRss(options, QString(), own) || !measurePeakRss(options, QStringLiteral("xcb_glx"), glx))
        return 1;
    const auto print = [](const char* what, const PeakRssFigure& f) {
        std::printf("%s, %d s after start (resident size settled): peak RSS %s (RSS %s), GL stack %s\n", what,
                    f.seconds, qPrintable(f.hwm), qPrintable(f.rss),
                    f.gl.isEmpty() ? "not mapped" : qPrintable(f.gl.join(", ")));
    };
    print("program on the medium, opengl off in its setup, GL integration its own choice", own);
    print("the same with Qt's GLX integration forced (QT_XCB_GL_INTEGRATION=xcb_glx)", glx);
    return own.gl.isEmpty() ? 0 : 1;
}

// The worker's images per second on the same series, as bench_cache_worker
// prints it.
QString workerFigure(const Options& options)
{
    const QString program = QStringLiteral(ZE_BENCH_CACHE_WORKER);
    if (!QFileInfo(program).isExecutable())
        return QStringLiteral("bench_cache_worker not built");
    QProcess worker;
    worker.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    worker.start(program, {"--medium", options.medium, "--series", "1", "--slices", QString::number(options.slices)});
    if (!worker.waitForFinished(600000))
        return QStringLiteral("bench_cache_worker did not finish");
    const QString out = QString::fromLocal8Bit(worker.readAllStandardOutput());
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral("all images delivered: .*")).match(out);
    return m.hasMatch() ? m.captured(0) : QStringLiteral("no figure from bench_cache_worker");
}

// The offscreen platform's note at every window shown says nothing here.
QtMessageHandler standardMessages = nullptr;

void quietMessages(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.contains(QLatin1String("propagateSizeHints")))
        return;
    if (standardMessages)
        standardMessages(type, context, message);
}

} // namespace

int main(int argc, char** argv)
{
    standardMessages = qInstallMessageHandler(quietMessages);
    bool onX = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        onX = onX || a == "--start" || a == "--peak-rss" || a == "--window-level";
    }
    if (onX && qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsSet("ZE_UNDER_XVFB")) {
        qputenv("ZE_UNDER_XVFB", "1");
        std::vector<char*> args;
        static char xvfbRun[] = "xvfb-run", auto_[] = "-a", server[] = "-s", screen[] = "-screen 0 1280x1024x24";
        args.insert(args.end(), {xvfbRun, auto_, server, screen});
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp(xvfbRun, args.data());
        std::fprintf(stderr, "no X display and no xvfb-run\n");
        return 2;
    }
    glIntegrationGiven = qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION");
    if (onX) {
        qputenv("QT_QPA_PLATFORM", "xcb");
        // As the program does with OpenGL off in its setup.
        if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
            qputenv("QT_XCB_GL_INTEGRATION", "none");
    } else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    if (qEnvironmentVariableIsEmpty("DCMDICTPATH"))
        qputenv("DCMDICTPATH", "/usr/share/libdcmtk17/dicom.dic");
    QApplication app(argc, argv);
    ZeResources::init();
    Options options;
    const QStringList args = app.arguments();
    const auto usage = [] {
        std::fprintf(stderr, "usage: bench_navigation [--medium DIR] [--slices M] [--steps N] [--layouts 1x1,2x2,4x4]\n"
                             "                        [--presets | --window-level [FILE] | --start | --peak-rss PROGRAM]\n");
        return 2;
    };
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args.at(i);
        if (a == QLatin1String("--medium") && i + 1 < args.size()) {
            options.medium = args.at(++i);
        } else if (a == QLatin1String("--slices") && i + 1 < args.size()) {
            options.slices = args.at(++i).toInt();
        } else if (a == QLatin1String("--steps") && i + 1 < args.size()) {
            options.steps = qMax(1, args.at(++i).toInt());
        } else if (a == QLatin1String("--layouts") && i + 1 < args.size()) {
            options.layouts.clear();
            for (const QString& layout : args.at(++i).split(QLatin1Char(','))) {
                const QStringList parts = layout.split(QLatin1Char('x'));
                if (parts.size() != 2 || parts.at(0).toInt() < 1 || parts.at(1).toInt() < 1)
                    return usage();
                options.layouts.append(QSize(parts.at(0).toInt(), parts.at(1).toInt()));
            }
        } else if (a == QLatin1String("--presets")) {
            options.mode = Mode::Presets;
        } else if (a == QLatin1String("--window-level")) {
            options.mode = Mode::WindowLevel;
            if (i + 1 < args.size() && !args.at(i + 1).startsWith(QLatin1String("--")))
                options.file = args.at(++i);
        } else if (a == QLatin1String("--start")) {
            options.mode = Mode::Start;
        } else if (a == QLatin1String("--peak-rss") && i + 1 < args.size()) {
            options.mode = Mode::PeakRss;
            options.program = args.at(++i);
        } else {
            return usage();
        }
    }
    QTemporaryDir root;
    if (!root.isValid())
        return 2;
    if (options.mode == Mode::WindowLevel) {
        ZeCodecScope codecs;
        return runWindowLevel(options, root.path());
    }
    if (options.medium.isEmpty())
        options.medium = options.slices <= 20 ? QStringLiteral(ZE_BENCH_SMOKE_MEDIUM) : QStringLiteral(ZE_BENCH_MEDIUM);
    if (!QFileInfo::exists(options.medium + "/DICOMDIR")) {
        std::fprintf(stderr, "no medium at %s: build bench_cache_worker_medium (or _smoke_medium) first\n",
                     qPrintable(options.medium));
        return 2;
    }
    switch (options.mode) {
    case Mode::Presets:
        return runPresets(options, root.path() + "/presets");
    case Mode::Start: {
        // The program's own setup reader: the compiled-in defaults.
        ZeSetup setup(root.path() + "/bin");
        ZeWindow::setSetupReader(&setup);
        const int result = runStart(options);
        ZeWindow::setSetupReader(nullptr);
        return result;
    }
    case Mode::PeakRss:
        return runPeakRss(options);
    default:
        break;
    }
    int result = 0;
    for (const QSize& layout : qAsConst(options.layouts))
        result |= runLayout(options, root.path() + QStringLiteral("/%1x%2").arg(layout.width()).arg(layout.height()),
                            layout.height(), layout.width());
    std::printf("cache worker alone (bench_cache_worker --series 1 --slices %d): %s\n", options.slices,
                qPrintable(workerFigure(options)));
    return result;
}
