// The video export through the real window on generated cine series, the
// files read back with ffprobe: size, rate, codec, frames, and the file
// finished (or removed) on every road that ends an export.
#include "ZeCineButtons.h"
#include "ZeDicomImage.h"
#include "ZeExportPages.h"
#include "ZeExportWizard.h"
#include "ZeFfprobe.h"
#include "ZeProgressDialog.h"
#include "ZeResources.h"
#include "ZeWindowTestKit.h"

#include <QAction>
#include <QDirIterator>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>

namespace {

QStringList videosIn(const QString& folder)
{
    QStringList out;
    QDirIterator it(folder, {"*.mp4", "*.avi", "*.AVI"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

QAction* exportActionOf(ZeWindow& window)
{
    for (QAction* action : window.findChildren<QAction*>())
        if (action->shortcut() == QKeySequence(QStringLiteral("Ctrl+X")))
            return action;
    return nullptr;
}

bool hasMessageStarting(const QStringList& messages, const QString& start)
{
    for (const QString& m : messages)
        if (m.startsWith(start))
            return true;
    return false;
}

// The frames of a video as ffmpeg decodes them, in order.
QList<QImage> videoFrames(const QString& video, const QString& folder)
{
    QList<QImage> frames;
    if (!runTool(QStringLiteral("ffmpeg"), {"-v", "error", "-i", video, folder + "/frame%03d.png"}))
        return frames;
    for (const QString& name : QDir(folder).entryList({"frame*.png"}, QDir::Files, QDir::Name))
        frames << QImage(folder + "/" + name);
    return frames;
}

} // namespace

class TestWindowVideo : public QObject
{
    Q_OBJECT

    QTemporaryDir work;

    // A medium of one cine object: `frames` frames of rows x cols.
    QString cineMedium(const QString& name, int frames, int rows, int cols, const QStringList& extra = {})
    {
        const QString medium = work.path() + "/" + name;
        QDir().mkpath(medium + "/SE1");
        const bool made = runTool(QStringLiteral(ZE_ZEGEN),
                                  QStringList{"image", "--out", medium + "/SE1/IM0001", "--modality", "XA",
                                              "--frames", QString::number(frames), "--rows", QString::number(rows),
                                              "--cols", QString::number(cols), "--frame-time", "40", "--patient",
                                              "VIDEO^" + name.toUpper(), "--patient-id", name}
                                      + extra)
                          && makeDicomDir(medium);
        return made ? medium : QString();
    }

    // The window on the medium, its box in cine with every frame arrived;
    // the wizard's folder is `exportFolder` when one is given.
    bool open(ScriptedWindow& window, const QString& medium, const QString& exportFolder = QString())
    {
        if (!exportFolder.isEmpty())
            window.exportFolder = exportFolder;
        if (!openOnScreen(window, medium + "/DICOMDIR"))
            return false;
        const auto ready = [&window] {
            ZeGridBoxItem* box = window.getCurrentBox();
            return box && box->currentImage() && box->currentMode() == ZeGridBoxItem::Cine &&
                   box->frameTimeButton() && box->allCineCellsLoaded();
        };
        // A resize of the view still waiting rebuilds the page: the export
        // starts from the page that stays.
        return QTest::qWaitFor(ready, 30000) && waitForSettledPage(window.getCurrentBox()) &&
               QTest::qWaitFor(ready, 30000);
    }

    // Export > the series as a video, as the user chooses it in the wizard.
    static bool exportVideoThroughTheWizard(ScriptedWindow& window)
    {
        exportActionOf(window)->trigger();
        QPointer<ZeExportWizard> wizard = window.exportWizardShown();
        if (!wizard || !wizard->nodePage()->videoButton())
            return false;
        wizard->setField(QStringLiteral("videoNode"), true);
        wizard->next();
        wizard->accept();
        return true;
    }

    // The one video in `folder` once the window has said that the export
    // succeeded; empty, with what came instead as a warning, otherwise.
    static QString exportedVideo(const ScriptedWindow& window, const QString& folder)
    {
        const auto succeeded = [&window] {
            return hasMessageStarting(window.messages, "EXPORT: Succesfull export to");
        };
        if (!QTest::qWaitFor(succeeded, 60000)) {
            qWarning("no success message: %s", qPrintable(window.messages.join('|')));
            return QString();
        }
        const QStringList videos = videosIn(folder);
        if (videos.size() != 1) {
            qWarning("%d videos: %s", int(videos.size()), qPrintable(videos.join('|')));
            return QString();
        }
        return videos.first();
    }

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
    }

    void throughTheWizard_data()
    {
        QTest::addColumn<int>("frames");
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("cols");
        QTest::addColumn<double>("barRate");  // 0: as the object's FrameTime 40 sets it
        QTest::addColumn<QString>("size");
        QTest::addColumn<QString>("rate");

        QTest::newRow("512 x 512, FrameTime 40") << 3 << 512 << 512 << 0.0 << "512x512"
                                                 << "25/1";
        QTest::newRow("510 x 300 rounded down") << 2 << 300 << 510 << 0.0 << "504x296"
                                                << "25/1";
        QTest::newRow("cine bar at 10 fps") << 4 << 64 << 64 << 10.0 << "64x64"
                                            << "10/1";
        QTest::newRow("ten images") << 10 << 64 << 64 << 0.0 << "64x64"
                                    << "25/1";
    }

    void throughTheWizard()
    {
        QFETCH(int, frames);
        QFETCH(int, rows);
        QFETCH(int, cols);
        QFETCH(double, barRate);
        QFETCH(QString, size);
        QFETCH(QString, rate);

        const QString medium = cineMedium(QString("w%1x%2x%3").arg(frames).arg(rows).arg(cols), frames, rows, cols);
        QVERIFY(!medium.isEmpty());
        QTemporaryDir out;
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n", 900, 700);
        QVERIFY(open(window, medium, out.path()));
        ZeGridBoxItem* box = window.getCurrentBox();
        if (barRate > 0)
            box->frameTimeButton()->setFrameRate(barRate);

        QVERIFY(exportVideoThroughTheWizard(window));
        const QString video = exportedVideo(window, out.path());
        QVERIFY(!video.isEmpty());
        QVERIFY(!window.videoEncoderOpen());
        QCOMPARE(QFileInfo(video).fileName(), QStringLiteral("1.mp4"));
        const auto probe = ffprobeVideo(video);
        QCOMPARE(probe.value("codec_name"), QStringLiteral("h264"));
        QCOMPARE(probe.value("width") + "x" + probe.value("height"), size);
        QCOMPARE(probe.value("r_frame_rate"), rate);
        QCOMPARE(probe.value("nb_read_frames"), QString::number(frames));
        QCOMPARE(window.openedFolders.size(), 1);
    }

    // A cine of block frames 64 wide and 48 high, turned +90 degrees at
    // "Apply to Series", exported as a video: a video 48 wide and 64 high
    // whose every frame shows the block top-right, as the cell does.
    void turnedCineGivesTurnedFrames()
    {
        const QString medium = cineMedium("turned", 3, 48, 64, {"--pattern", "block"});
        QVERIFY(!medium.isEmpty());
        QTemporaryDir out;
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\naskBeforeQuit=0\n",
                                            900, 700);
        QVERIFY(open(window, medium, out.path()));
        window.addAdvancedMenu();
        QAction* series = windowCommand(&window, QStringLiteral("Apply to Series"));
        QVERIFY(series);
        series->trigger();
        QCOMPARE(window.applyTo(), 1);
        QAction* plus = windowCommand(&window, QStringLiteral("+90") + QChar(0x00B0));
        QVERIFY(plus);
        plus->trigger();
        ZeGridBoxItem* box = window.getCurrentBox();
        QTRY_VERIFY(box->currentImage() && qFuzzyCompare(box->currentImage()->rotation(), 90.0));

        QVERIFY(exportVideoThroughTheWizard(window));
        const QString video = exportedVideo(window, out.path());
        QVERIFY(!video.isEmpty());
        const auto probe = ffprobeVideo(video);
        QCOMPARE(probe.value("width") + "x" + probe.value("height"), QStringLiteral("48x64"));
        QTemporaryDir decoded;
        const QList<QImage> frames = videoFrames(video, decoded.path());
        QCOMPARE(frames.size(), 3);
        for (const QImage& frame : frames)
            QCOMPARE(brightCorner(frame), 1);
    }

    // The container through the slot itself: "avi" exactly is raw video.
    void containers_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("codec");
        QTest::newRow("avi") << "avi" << "rawvideo";
        QTest::newRow("AVI") << "AVI" << "mpeg4";
        QTest::newRow("mp4") << "mp4" << "h264";
    }

    void containers()
    {
        QFETCH(QString, format);
        QFETCH(QString, codec);
        static const QString medium = cineMedium("containers", 5, 64, 64);
        QVERIFY(!medium.isEmpty());
        QTemporaryDir out;
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n", 900, 700);
        QVERIFY(open(window, medium));
        window.exportVideo(out.path(), format, false, false);
        const QString video = exportedVideo(window, out.path());
        QVERIFY(!video.isEmpty());
        QVERIFY(video.endsWith("1." + format));
        const auto probe = ffprobeVideo(video);
        QCOMPARE(probe.value("codec_name"), codec);
        QCOMPARE(probe.value("nb_read_frames"), QStringLiteral("5"));
    }

    // A still series (no cine bar, so no frame-time button): the rate from
    // FrameTime when it is a whole number of milliseconds, else 100; every
    // frame at the first image's size rounded down to multiples of 8.
    void stillSeries_data()
    {
        QTest::addColumn<QString>("frameTime");
        QTest::addColumn<QStringList>("sizes");  // rows x cols of each image
        QTest::addColumn<QString>("size");       // width x height of the video
        QTest::addColumn<QString>("rate");
        QTest::newRow("FrameTime 40") << "40" << QStringList{"64x64", "64x64"} << "64x64"
                                      << "25/1";
        QTest::newRow("FrameTime 33.3") << "33.3" << QStringList{"64x64", "64x64"} << "64x64"
                                        << "100/1";
        QTest::newRow("mixed sizes") << "40" << QStringList{"36x70", "64x64", "20x100"} << "64x32"
                                     << "25/1";
    }

    void stillSeries()
    {
        QFETCH(QString, frameTime);
        QFETCH(QStringList, sizes);
        QFETCH(QString, size);
        QFETCH(QString, rate);
        const QString medium = work.path() + "/still-" + QString::number(qHash(frameTime + sizes.join(',')));
        QDir().mkpath(medium + "/SE1");
        for (int i = 0; i < sizes.size(); ++i) {
            const QStringList rc = sizes.at(i).split('x');
            QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                            {"image", "--out", medium + QString("/SE1/IM%1").arg(i + 1), "--modality", "US", "--rows",
                             rc.at(0), "--cols", rc.at(1), "--series-uid", "1.2.826.0.9.25.7", "--study-uid",
                             "1.2.826.0.9.25.8", "--instance", QString::number(i + 1), "--patient", "STILL^VIDEO",
                             "--patient-id", "S1", "--set", "FrameTime=" + frameTime}));
        }
        QVERIFY(makeDicomDir(medium));
        QTemporaryDir out;
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n", 900, 700);
        QVERIFY(openOnScreen(window, medium + "/DICOMDIR"));
        QTRY_VERIFY_WITH_TIMEOUT(window.getCurrentBox() && window.getCurrentBox()->currentImage(), 30000);
        QVERIFY(waitForSettledPage(window.getCurrentBox()));
        // A box that never showed a cine loop has no cine bar: the rate comes
        // from the image's FrameTime.
        QCOMPARE(window.getCurrentBox()->currentMode(), ZeGridBoxItem::Still);
        QVERIFY(!window.getCurrentBox()->frameTimeButton());
        window.exportVideo(out.path(), QStringLiteral("mp4"), false, false);
        const QString video = exportedVideo(window, out.path());
        QVERIFY(!video.isEmpty());
        const auto probe = ffprobeVideo(video);
        QCOMPARE(probe.value("width") + "x" + probe.value("height"), size);
        QCOMPARE(probe.value("r_frame_rate"), rate);
        QCOMPARE(probe.value("nb_read_frames"), QString::number(sizes.size()));
    }

    // A cine in a syntax the viewer cannot decode, exported as a video
    // through the wizard: no frame is the picture of the error text, so no
    // video is written, and the error names every frame with its reason.
    void undecodableCine()
    {
        const QString medium = cineMedium("lscine", 3, 64, 64);
        QVERIFY(!medium.isEmpty());
        const QString file = medium + "/SE1/IM0001";
        QVERIFY(runTool("dcmcjpls", {file, file + ".ls"}));
        QVERIFY(QFile::remove(file) && QFile::rename(file + ".ls", file));
        QVERIFY(QFile::remove(medium + "/DICOMDIR"));
        QVERIFY(runTool("dcmmkdir", {"+id", medium, "+r", "-Nxc", "+D", medium + "/DICOMDIR"}));
        QTemporaryDir out;
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n", 900, 700);
        QVERIFY(open(window, medium, out.path()));
        QVERIFY(window.getCurrentBox()->currentImage()->isUndecodable());

        QVERIFY(exportVideoThroughTheWizard(window));
        QTRY_VERIFY_WITH_TIMEOUT(!window.messages.isEmpty(), 60000);
        QStringList frames;
        for (int n = 1; n <= 3; ++n)
            frames << QDir::toNativeSeparators(file) +
                          QString(" frame %1: File Compression not supported: JPEG-LS lossless").arg(n);
        QCOMPARE(window.messages, QStringList{"WARNING: There was an error on saving the image. The image was not "
                                              "save it.\nImages not exported:\n" +
                                              frames.join('\n')});
        QVERIFY(videosIn(out.path()).isEmpty());
        QVERIFY(!window.videoEncoderOpen());
        QVERIFY(window.openedFolders.isEmpty());
    }

    // Pictures under 8 pixels make no video: every frame fails, the error.
    void tooSmall()
    {
        const QString medium = cineMedium("tiny", 3, 6, 6);
        QVERIFY(!medium.isEmpty());
        QTemporaryDir out;
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n", 900, 700);
        // The export starts from the page that stays after the view's resizes.
        QVERIFY(open(window, medium));
        window.exportVideo(out.path(), QStringLiteral("mp4"), false, false);
        QTRY_VERIFY_WITH_TIMEOUT(!window.messages.isEmpty(), 60000);
        QCOMPARE(window.messages,
                 QStringList{"WARNING: There was an error on saving the image. The image was not save it."});
        QVERIFY(videosIn(out.path()).isEmpty());
        QVERIFY(!window.videoEncoderOpen());
    }

    // Every road that ends an export without exportDone leaves a finished
    // file, or none when no frame was written.
    void endedInTheMiddle_data()
    {
        QTest::addColumn<QString>("road");
        QTest::addColumn<int>("stopAfter");
        QTest::newRow("aborted after 3") << "abort" << 3;
        QTest::newRow("aborted before the first") << "abort" << 0;
        QTest::newRow("patient change") << "patient" << 3;
        QTest::newRow("no memory for the list") << "memory" << 3;
        QTest::newRow("window closed") << "close" << 3;
    }

    void endedInTheMiddle()
    {
        QFETCH(QString, road);
        QFETCH(int, stopAfter);
        static const QString medium = cineMedium("ended", 10, 64, 64);
        QVERIFY(!medium.isEmpty());
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        QTemporaryDir out;
        auto* window = new ScriptedWindow(900, 700);
        QVERIFY(open(*window, medium));
        ZeGridBoxItem* box = window->getCurrentBox();
        int exported = 0;
        bool stopped = false;
        auto stop = [&] {
            if (stopped)
                return;
            stopped = true;
            if (road == "abort") {
                QVERIFY(window->shownProgressDialog());
                QPushButton* abort = window->shownProgressDialog()->findChild<QPushButton*>();
                QVERIFY(abort);
                abort->click();
            } else if (road == "memory") {
                box->manageExport({}, false, ZeThread::ListIncomplete);
            } else if (road == "patient") {
                QTimer::singleShot(0, window, [window] { window->resetAll(false); });
            } else if (road == "close") {
                QTimer::singleShot(0, window, [&window] {
                    delete window;
                    window = nullptr;
                });
            }
        };
        connect(window, &ZeWindow::imageExported, this, [&] {
            if (++exported == stopAfter)
                stop();
        });
        window->exportVideo(out.path(), QStringLiteral("mp4"), false, false);
        if (stopAfter == 0)
            stop();
        QTRY_VERIFY_WITH_TIMEOUT(!window || !window->videoEncoderOpen(), 60000);
        QTRY_VERIFY_WITH_TIMEOUT(!window || (exported >= stopAfter && !window->videoEncoderOpen()), 60000);
        const QStringList videos = videosIn(out.path());
        if (stopAfter == 0) {
            QVERIFY(videos.isEmpty());
        } else {
            // The refusal is called here on the box alone, while the test's
            // controller goes on delivering: later frames open a second file.
            if (road != "memory")
                QCOMPARE(videos.size(), 1);
            QString first;
            for (const QString& video : videos)
                if (video.endsWith("/1.mp4"))
                    first = video;
            QVERIFY(!first.isEmpty());
            const auto probe = ffprobeVideo(first);
            QCOMPARE(probe.value("codec_name"), QStringLiteral("h264"));
            const int frames = probe.value("nb_read_frames").toInt();
            if (road == "abort" || road == "memory")
                QCOMPARE(frames, stopAfter);
            else
                QVERIFY2(frames >= stopAfter, qPrintable(probe.value("nb_read_frames")));
        }
        if (road == "abort")
            QVERIFY(hasMessageStarting(window->messages, "WARNING: Export not complete to"));
        delete window;
    }
};

QTEST_MAIN(TestWindowVideo)
#include "tst_window_video.moc"
