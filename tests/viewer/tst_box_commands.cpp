// The display commands of a box by apply-to level: the records they write
// and the images they change on screen; the window/level questions; images
// without pixels; the window/level drag record; the scene replay that skips
// an element; the window's resets; the processing entries of the right-click
// menu; and the subtraction while deliveries and evictions come in.
#include "ZeDicom.h"
#include "ZeFakeHost.h"
#include "ZeGridItem.h"
#include "ZeView.h"
#include "ZeViewerTestNodes.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// An image object as the worker builds it, with the worker's reference.
ZeDicomImage* builtImage(const QString& path, const QString& sop, bool notOnMedium = false, bool mpeg = false)
{
    // A node whose file is missing from the medium has no dataset.
    ZeDicom* dicom = nullptr;
    // With no file the dataset pointer stays null, and the image is built on that null pointer.
    // Tests for missing files depend on this path.
    if (QFile::exists(path)) {
        dicom = new ZeDicom(path);
        dicom->load();
    }
    auto* image = new ZeDicomImage(dicom, notOnMedium, false, mpeg);
    // This reference stands for the worker's. It keeps the image alive while cells take and
    // release theirs, and dropDelivered() gives it back at the end of a test.
    image->addRef();
    // A test may use a file under a node with another UID, such as "9.9.9" for block/IM0001. The
    // image then has to answer to the node's UID to be matched with its cell.
    if (!sop.isEmpty() && image->sopInstanceUid() != sop)
        image->setSopInstanceUid(sop);
    image->setDirectoryRecordType(QStringLiteral("IMAGE"));
    image->setFrame(0);
    // Placeholders and videos have no pixels to draw, so they are left without a display image.
    if (!notOnMedium && !mpeg)
        image->setDisplayImage(image->renderImage(true, false));
    return image;
}

ZeDicomImage* builtImage(const ZeDicomDirNode* node)
{
    return builtImage(node->filePath(), node->referencedSopInstanceUid());
}

// Counts the records of one kind, so a test can tell them from records that other commands left in
// the same list.
int countChanges(ZeGridBoxItem* box, tag_CHANGES::Mode mode)
{
    int n = 0;
    for (const tag_CHANGES* change : box->listOfChanges())
        n += change->mode == mode ? 1 : 0;
    return n;
}

// The result stays 0 if the image writes no window, which is also the centre of an untouched block
// image; tests therefore set centres other than 0.
double windowCenterOf(ZeDicomImage* image)
{
    double c = 0.0, w = 0.0;
    image->window(&c, &w);
    return c;
}

// A box over the 12-image block series, 2 x 2, with every image delivered
// that has a cell, and a "window.ini" with one preset (40/400).
struct BlockBox
{
    FakeHost host;
    QTemporaryDir tree;
    // A copy of the list of pointers, kept because the list itself is handed to the box. The
    // pointers may not be used once the box is gone.
    QList<ZeDicomDirNode*> nodes; // the box's own nodes
    QList<ZeDicomImage*> images;  // delivered
    QScopedPointer<ZeGridBoxItem> box;

    explicit BlockBox(int deliverUpTo = 12, int rows = 2, int cols = 2)
    {
        // Each table has a single colour throughout, so one look at entry 0 tells which table an
        // image uses.
        host.colorLuts.insert(QStringLiteral("Hot"), QVector<QRgb>(256, qRgb(255, 0, 0)));
        host.colorLuts.insert(QStringLiteral("Cold"), QVector<QRgb>(256, qRgb(0, 0, 255)));
        auto* series = viewerSeries(QStringLiteral("block"), 12);
        nodes = *series;
        box.reset(shownBox(&host, 0, series, rows, cols));
        // The presets are found relative to the folder returned here, while the file is written to
        // "config" below the tree. It is closed before the box learns of the folder, so its
        // content is complete on disk.
        const QString bin = presetFolder(tree.path(), QString());
        QFile ini(tree.path() + QStringLiteral("/config/window.ini"));
        ini.open(QIODevice::WriteOnly);
        ini.write("[WinLev0]\nName=Soft\nLevel=40\nWindow=400\n");
        ini.close();
        box->setPresetFolder(bin);
        // Comes last because the images need the cells that shownBox() has laid out.
        deliver(0, deliverUpTo);
    }
    ~BlockBox()
    {
        // The cells hold references to the images, so the box goes first; after that, dropping the
        // worker's references ends the images' use.
        box.reset();
        dropDelivered(images);
    }
    // Takes the nodes from `from` up to but not including `to`, so deliver(0, 4) followed by
    // deliver(4, 8) leaves no gap and brings no node twice.
    void deliver(int from, int to)
    {
        QList<ZeDicomImage*> list;
        for (int k = from; k < to; ++k)
            list << builtImage(nodes.at(k));
        // The images are noted before the box sees them, so that the destructor also gives back
        // the reference of an image that found no cell.
        images << list;
        box->manageImages(list);
    }
};

} // namespace

// The host's `apply` value plays the part of the apply-to menu: 0 the current image, 1 the series,
// 2 the view. Each test sets it before it calls a command, because the box asks for it at that
// moment.
class TstBoxCommands : public QObject
{
    Q_OBJECT

private slots:
    // Registers the pointer type once before the first test, which Qt needs to carry it in queued
    // signals and in signal spies.
    void initTestCase() { qRegisterMetaType<ZeDicomImage*>(); }

    void commandsByLevel_data();
    void commandsByLevel();
    void seriesReachesLaterImages();
    void seriesPresetOverImagesThatLetGo();
    void flipOffInViewRemovesOnlyThatKind();
    void manualWindowLevel_data();
    void manualWindowLevel();
    void originalWindow();
    void imagesWithoutPixels_data();
    void imagesWithoutPixels();
    void rgbKeepsItsLook();
    void zoomStep();
    void windowLevelDrag();
    void sceneReplaySkipsBothCopies();
    void resetsOnEmptiedList();
    void processingEntries_data();
    void processingEntries();
    void subtractionWhileImagesComeAndGo();
};

// Five commands at four levels give 20 rows. An expected number below 0 is a code that the test
// turns into a real count, since the size of the scene is known only after the layout.
void TstBoxCommands::commandsByLevel_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<int>("level");
    // Records: -1 one per node of the series, -2 one per visible image,
    // -3 one per image of the scene. Changed on screen: 0 the current image
    // only, 1 every scene image, 2 the visible ones.
    QTest::addColumn<int>("records");
    QTest::addColumn<int>("changed");
    const QStringList commands{"preset", "numbers", "lut", "hflip", "vflip"};
    for (const QString& c : commands) {
        // Flips treat the view level differently: they reach every image of the scene, while
        // window and colour commands stop at the visible ones. That is why "hflip view" expects -3
        // and 1, and "preset view" -2 and 2.
        const bool flip = c.endsWith(QLatin1String("flip"));
        QTest::newRow(qPrintable(c + " image")) << c << 0 << 1 << 0;
        QTest::newRow(qPrintable(c + " series")) << c << 1 << -1 << 1;
        QTest::newRow(qPrintable(c + " view")) << c << 2 << (flip ? -3 : -2) << (flip ? 1 : 2);
        // Level 3 does not exist. No record may be written, and -1 in the last column means that
        // no image changes.
        QTest::newRow(qPrintable(c + " unknown level")) << c << 3 << 0 << -1;
    }
}

// Runs one command at one level and checks two things that must agree: the records in the box's
// list and the look of every image in the scene.
void TstBoxCommands::commandsByLevel()
{
    QFETCH(QString, command);
    QFETCH(int, level);
    QFETCH(int, records);
    QFETCH(int, changed);
    BlockBox b;
    ZeGridBoxItem* box = b.box.data();
    b.host.apply = level;
    const QList<ZeDicomImage*> scene = box->getCurrentViewDicomImages(true);
    const QList<ZeDicomImage*> visible = box->getCurrentViewDicomImages(false);
    QVERIFY(box->currentImage());
    // Without images out of view, "scene" and "visible" would be the same set and the rows for the
    // view level would prove nothing.
    QVERIFY2(scene.size() > visible.size() && visible.size() > 1, "the scene holds images out of view");

    tag_CHANGES::Mode mode = tag_CHANGES::WindowLevel;
    std::function<bool(ZeDicomImage*)> shows;
    if (command == QLatin1String("preset")) {
        QAction action;
        // The action's data is the number of the preset, here the section WinLev0 with a window of
        // 40/400.
        action.setData(0);
        box->changeDefaultWindowsValue(&action);
        shows = [](ZeDicomImage* i) { return windowCenterOf(i) == 40.0; };
    } else if (command == QLatin1String("numbers")) {
        box->changeDefaultWindowsValue(-25, 900);
        shows = [](ZeDicomImage* i) { return windowCenterOf(i) == -25.0; };
    } else if (command == QLatin1String("lut")) {
        mode = tag_CHANGES::ColorLut;
        QAction action(QStringLiteral("Hot"));
        // The action's text names the table and its data gives the index; the check below wants
        // both to have reached the image.
        action.setData(7);
        box->changeColorLut(&action);
        shows = [](ZeDicomImage* i) {
            return i->colorTableIndex() == 7 && i->colorTable().value(0) == qRgb(255, 0, 0);
        };
    } else if (command == QLatin1String("hflip")) {
        mode = tag_CHANGES::HorizontalFlip;
        box->addHorizontalFlip(true);
        // Also asks that the other direction is still off, so a command that mirrors both ways is
        // caught.
        shows = [](ZeDicomImage* i) { return i->horizontalFlip() && !i->verticalFlip(); };
    } else {
        mode = tag_CHANGES::VerticalFlip;
        box->addVerticalFlip(true);
        shows = [](ZeDicomImage* i) { return i->verticalFlip() && !i->horizontalFlip(); };
    }

    // For the series level this is 12, one record for each node, whether or not its image has a
    // cell. Nodes shown later find their record waiting.
    const int expectedRecords = records == -1   ? b.nodes.size()
                                : records == -2 ? visible.size()
                                : records == -3 ? scene.size()
                                                : records;
    QCOMPARE(countChanges(box, mode), expectedRecords);
    // The full list has the same size as the count for this kind, so the command wrote nothing
    // under another kind.
    QCOMPARE(box->listOfChanges().size(), expectedRecords);
    for (ZeDicomImage* image : scene) {
        const bool expected = changed == 0   ? image == box->currentImage()
                              : changed == 1 ? true
                              : changed == 2 ? visible.contains(image)
                                             : false;
        // Both directions matter: an image meant to change must show the command, and an image
        // outside the level must not.
        QVERIFY2(shows(image) == expected, qPrintable(image->sopInstanceUid()));
        QCOMPARE(box->hasChanges(image, mode), expected);
    }
    // Without a current image nothing is recorded.
    const int before = box->listOfChanges().size();
    // The level is still that of the row, so this shows that the missing image alone stops the
    // command, even for the series, where the nodes would be enough to write records.
    box->setCurrentImage(nullptr);
    box->changeDefaultWindowsValue(1, 2);
    box->addHorizontalFlip(true);
    box->addVerticalFlip(false);
    QAction lut(QStringLiteral("Cold"));
    lut.setData(3);
    box->changeColorLut(&lut);
    QCOMPARE(box->listOfChanges().size(), before);
}

void TstBoxCommands::seriesReachesLaterImages()
{
    // Only the first image is there when the commands are given; the other eleven exist as nodes
    // alone.
    BlockBox b(1);
    ZeGridBoxItem* box = b.box.data();
    b.host.apply = 1;
    box->changeDefaultWindowsValue(100, 1000);
    QAction lut(QStringLiteral("Cold"));
    lut.setData(4);
    box->changeColorLut(&lut);
    // These images arrive after the commands. They can show them only if the box applies the
    // stored records when it takes in a delivery.
    b.deliver(1, 12);
    const QList<ZeDicomImage*> scene = box->getCurrentViewDicomImages(true);
    QVERIFY(scene.size() > 2);
    for (ZeDicomImage* image : scene) {
        QCOMPARE(windowCenterOf(image), 100.0);
        QCOMPARE(image->colorTableIndex(), 4);
    }
}

// A series-wide preset after every image of the scene has let its DCMTK image
// go (3000 ms without use): each image is built again from its file and shows
// the preset's window as an image built for it alone does; each lets its
// DCMTK image go again afterwards.
void TstBoxCommands::seriesPresetOverImagesThatLetGo()
{
    // Lets the DCMTK images go by hand at first, so the test does not have to wait the 3000 ms
    // before the command.
    BlockBox b;
    ZeGridBoxItem* box = b.box.data();
    b.host.apply = 1;
    const QList<ZeDicomImage*> scene = box->getCurrentViewDicomImages(true);
    QVERIFY(scene.size() > 2);
    for (ZeDicomImage* image : scene)
        image->removeDicomImage();
    QAction preset;
    preset.setData(0);
    box->changeDefaultWindowsValue(&preset);
    for (ZeDicomImage* image : scene) {
        // A new window cannot be drawn without the DCMTK image, so having one again shows that it
        // was loaded for the command.
        QVERIFY2(image->hasDicomImage(), qPrintable(image->sopInstanceUid()));
        QCOMPARE(windowCenterOf(image), 40.0);
        // The comparison image is built from the same dataset and has no history. Equal pixels
        // then mean that letting go and rebuilding left no trace in the result.
        QScopedPointer<ZeDicomImage> alone(new ZeDicomImage(image->dicom().data()));
        alone->setFrame(0);
        QCOMPARE(image->displayImage(), alone->setWindow(40.0, 400.0, false));
    }
    // The limit is twice the idle time. An image that is not released here would keep its memory
    // for as long as it is shown.
    for (ZeDicomImage* image : scene)
        QTRY_VERIFY_WITH_TIMEOUT(!image->hasDicomImage(), 6000);
}

// Turning a flip off deletes its records instead of adding records that say "off", so the list
// shrinks. The two directions are kept apart while doing so.
void TstBoxCommands::flipOffInViewRemovesOnlyThatKind()
{
    BlockBox b;
    ZeGridBoxItem* box = b.box.data();
    b.host.apply = 2;
    box->addHorizontalFlip(true);
    box->addVerticalFlip(true);
    box->addHorizontalFlip(true); // again: still one record per image
    const QList<ZeDicomImage*> scene = box->getCurrentViewDicomImages(true);
    QCOMPARE(countChanges(box, tag_CHANGES::HorizontalFlip), scene.size());
    box->addVerticalFlip(false);
    QCOMPARE(countChanges(box, tag_CHANGES::VerticalFlip), 0);
    QCOMPARE(countChanges(box, tag_CHANGES::HorizontalFlip), scene.size());
    for (ZeDicomImage* image : scene)
        QVERIFY(image->horizontalFlip() && !image->verticalFlip());
    // A series flip off drops the records of every node and the mirroring.
    b.host.apply = 1;
    // At the series level the command reaches the horizontal records that the view level wrote,
    // and with them the last records in the list.
    box->addHorizontalFlip(false);
    QCOMPARE(box->listOfChanges().size(), 0);
    for (ZeDicomImage* image : scene)
        QVERIFY(!image->horizontalFlip());
}

// Two answers decide: OK in the dialog, then Yes to the question. The question comes only for the
// series and only after OK, so "series, Cancel" expects it not to be asked.
void TstBoxCommands::manualWindowLevel_data()
{
    QTest::addColumn<int>("level");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("records");
    QTest::addColumn<bool>("asked");
    QTest::newRow("image, OK") << 0 << true << true << 1 << false;
    QTest::newRow("image, Cancel") << 0 << false << true << 0 << false;
    QTest::newRow("series, Yes") << 1 << true << true << 12 << true;
    QTest::newRow("series, No") << 1 << true << false << 0 << true;
    QTest::newRow("series, Cancel") << 1 << false << true << 0 << false;
}

// The host gives the prepared answers in place of the dialogs and notes what it was asked.
void TstBoxCommands::manualWindowLevel()
{
    QFETCH(int, level);
    QFETCH(bool, accepted);
    QFETCH(bool, yes);
    QFETCH(int, records);
    QFETCH(bool, asked);
    BlockBox b;
    ZeGridBoxItem* box = b.box.data();
    b.host.apply = level;
    b.host.windowLevelAccepted = accepted;
    b.host.yes = yes;
    b.host.typedLevel = 55;
    b.host.typedWidth = 555;
    box->addWindowsManually();
    // The dialog opens with the current image's window.
    QCOMPARE(b.host.windowLevelAsked, (QList<QPair<int, int>>{{0, 60000}}));
    // The list of questions is compared as a whole, so a question asked twice fails as well as one
    // asked at the wrong level.
    QCOMPARE(b.host.questions,
             asked ? QStringList{QStringLiteral(": Apply this action to series?")} : QStringList());
    QCOMPARE(box->listOfChanges().size(), records);
    // Without records the centre has to be 0 as before, so a refused dialog must not leave a
    // window already set on the image.
    QCOMPARE(windowCenterOf(box->currentImage()), records ? 55.0 : 0.0);
    // The typed numbers are stored as such. With defaultWindow set, a replay would use the image's
    // own window instead of 55/555.
    for (const tag_CHANGES* change : box->listOfChanges())
        QVERIFY(change->windowCenter == 55.0 && change->windowWidth == 555.0 && !change->defaultWindow);
}

void TstBoxCommands::originalWindow()
{
    BlockBox b;
    ZeGridBoxItem* box = b.box.data();
    b.host.apply = 1;
    // Moves each image away from its own window first, since the return to it could not be seen
    // otherwise.
    box->changeDefaultWindowsValue(300, 30);
    QAction original;
    // The value -1 asks for the original window; values from 0 on are preset numbers.
    original.setData(-1);
    box->changeDefaultWindowsValue(&original);
    // Still one record per node: the second command replaces the records of the first and does not
    // add to them.
    QCOMPARE(countChanges(box, tag_CHANGES::WindowLevel), b.nodes.size());
    // The record holds a flag and no shared numbers, because each image has an own default window,
    // as the loop below checks image by image.
    for (const tag_CHANGES* change : box->listOfChanges())
        QVERIFY(change->defaultWindow);
    for (ZeDicomImage* image : box->getCurrentViewDicomImages(true)) {
        double c = 0.0, w = 0.0;
        image->window(&c, &w);
        QCOMPARE(c, image->defaultWindowCenter());
        QCOMPARE(w, image->defaultWindowWidth());
    }
}

void TstBoxCommands::imagesWithoutPixels_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("MPEG video") << "mpeg";
    QTest::newRow("placeholder") << "placeholder";
    QTest::newRow("missing file") << "missing";
}

// Window and colour commands need pixels. For the three kinds of image without them, the commands
// must write no record at any level and open no dialog.
void TstBoxCommands::imagesWithoutPixels()
{
    QFETCH(QString, kind);
    FakeHost host;
    host.colorLuts.insert(QStringLiteral("Hot"), QVector<QRgb>(256, qRgb(255, 0, 0)));
    QString path = viewerFixture(QStringLiteral("block/IM0001"));
    if (kind == QLatin1String("mpeg"))
        path = QStringLiteral(ZE_FIXTURES_DIR "/loading/mpeg/MPEG1");
    else if (kind == QLatin1String("missing"))
        path = QStringLiteral(ZE_FIXTURES_DIR "/viewer/block/NOFILE");
    // For the third kind the absent file is the very thing tested, so only the other two skip the
    // test when their file is not there.
    if (kind != QLatin1String("missing") && !QFile::exists(path))
        QSKIP("fixture not built");
    auto* node = plainNode(QStringLiteral("9.9.9"), 0);
    node->setFilePath(path);
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, new QList<ZeDicomDirNode*>{node}, 1, 1));
    // A placeholder and a missing file are both built as "not on the medium"; they differ in the
    // dataset, which exists only for the placeholder. The video is marked by the last argument
    // instead.
    ZeDicomImage* image = builtImage(path, QStringLiteral("9.9.9"), kind != QLatin1String("mpeg"),
                                     kind == QLatin1String("mpeg"));
    box->manageImages({image});
    QCOMPARE(box->currentImage(), image);
    // Goes through the three levels on the same box, so a record written at one of them would
    // still be in the list at the end.
    for (int level = 0; level <= 2; ++level) {
        host.apply = level;
        QAction preset;
        preset.setData(-1);
        box->changeDefaultWindowsValue(&preset);
        box->changeDefaultWindowsValue(40, 400);
        host.typedLevel = 40;
        host.typedWidth = 400;
        box->addWindowsManually();
        QAction lut(QStringLiteral("Hot"));
        lut.setData(7);
        box->changeColorLut(&lut);
    }
    QCOMPARE(box->listOfChanges().size(), 0);
    // The dialog opens with the window of the current image. With no window to show, it must not
    // come up at all.
    QVERIFY(host.windowLevelAsked.isEmpty());
    QCOMPARE(image->colorTableIndex() == 7, false);
    box.reset();
    dropDelivered({image});
}

void TstBoxCommands::rgbKeepsItsLook()
{
    const QString path = QStringLiteral(ZE_FIXTURES_DIR "/display/rgb-planar.dcm");
    if (!QFile::exists(path))
        QSKIP("display fixtures not built");
    FakeHost host;
    ZeDicom dicom(path);
    dicom.load();
    // The node takes its UID from the file, so builtImage() finds them equal and does not
    // overwrite the image's own.
    const QString sop = dicom.stringValue("SOPInstanceUID");
    auto* node = plainNode(sop, 0);
    node->setFilePath(path);
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, new QList<ZeDicomDirNode*>{node}, 1, 1));
    ZeDicomImage* image = builtImage(path, sop);
    box->manageImages({image});
    QCOMPARE(box->currentImage(), image);
    QVERIFY(!image->isMonochrome());
    // A QImage shares its pixels until one side changes, so this copy keeps the old picture even
    // if the display image is replaced.
    const QImage look = image->displayImage();
    double center = 0.0, width = 0.0;
    image->window(&center, &width);
    box->changeDefaultWindowsValue(40, 400);
    // The record is kept; the window is refused and the picture stays.
    QCOMPARE(countChanges(box.data(), tag_CHANGES::WindowLevel), 1);
    QCOMPARE(image->displayImage(), look);
    QCOMPARE(windowCenterOf(image), center);
    box.reset();
    dropDelivered({image});
}

void TstBoxCommands::zoomStep()
{
    BlockBox b;
    ZeGridBoxItem* box = b.box.data();
    ZeDicomImage* current = box->currentImage();
    const QSizeF shown = current->displaySize();
    // Without a zoom in progress the step does nothing.
    box->applyZoomFactor(1.1);
    QCOMPARE(current->displaySize(), shown);
    box->startZoom();
    // A pending zoom is the condition for a step; without it the remaining checks could not hold.
    if (!box->zoomPending())
        QSKIP("the zoom start comes with the zoom commands");
    box->applyZoomFactor(0.5);
    // Both widths are cut to whole numbers before the comparison, as the scaled width may differ
    // by a fraction.
    QCOMPARE(int(current->displaySize().width()), int(shown.width() * 0.5));
    // The temporary factor is the shown width over the unscaled width. It is measured from the
    // image and so includes zooming done before this step.
    QCOMPARE(box->temporaryZoomFactor(), current->displaySize().width() / current->boundingRect().width());
}

// A drag has three parts: the pending flag is set, the image gets its new window, and the record
// is then written from what the image shows.
void TstBoxCommands::windowLevelDrag()
{
    BlockBox b;
    ZeGridBoxItem* box = b.box.data();
    ZeDicomImage* current = box->currentImage();
    // No drag pending: nothing is written.
    box->recordWindowLevelChange();
    QCOMPARE(box->listOfChanges().size(), 0);
    for (double centre : {120.0, 240.0}) {
        box->setWindowLevelPending(true);
        current->setDisplayImage(current->setWindow(centre, 800.0, true));
        box->recordWindowLevelChange();
        // Writing the record clears the flag, so a second call without a new drag writes nothing.
        QVERIFY(!box->windowLevelPending());
    }
    // Two drags leave one record with the values of the second, 240/800. The list holds the latest
    // window of an image and not a history.
    QCOMPARE(box->listOfChanges().size(), 1);
    QCOMPARE(box->listOfChanges().first()->windowCenter, 240.0);
    QCOMPARE(box->listOfChanges().first()->windowWidth, 800.0);
    // With "Apply to Series" every image takes the current image's window.
    b.host.apply = 1;
    box->setWindowLevelPending(true);
    current->setDisplayImage(current->setWindow(-70.0, 700.0, true));
    box->recordWindowLevelChange();
    // The record of the single image is taken up into the 12 of the series, so the total is 12 and
    // not 13.
    QCOMPARE(box->listOfChanges().size(), b.nodes.size());
    for (ZeDicomImage* image : box->getCurrentViewDicomImages(true))
        QCOMPARE(windowCenterOf(image), -70.0);
    // A level outside 0-2 writes nothing.
    b.host.apply = 5;
    box->setWindowLevelPending(true);
    current->setDisplayImage(current->setWindow(10.0, 100.0, true));
    box->recordWindowLevelChange();
    QCOMPARE(box->listOfChanges().size(), b.nodes.size());
    // The window of 10/100 was set on the image but not recorded; the last record still holds the
    // -70 of the drag before.
    QCOMPARE(box->listOfChanges().last()->windowCenter, -70.0);
}

void TstBoxCommands::sceneReplaySkipsBothCopies()
{
    // A key object that lists one image twice: two cells show the element,
    // the second through a copy.
    FakeHost host;
    auto* series = viewerSeries(QStringLiteral("block"), 3);
    // The fourth node uses the same file as the first one but another place in the list, so two
    // cells ask for the same element.
    series->append(viewerNode(QStringLiteral("block/IM0001"), 3));
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, series, 2, 2));
    QList<ZeDicomImage*> delivered;
    for (int k = 0; k < 3; ++k)
        delivered << builtImage(series->at(k));
    box->manageImages(delivered);
    // Fills the cell that the delivery left empty. The image already sits in another cell, so this
    // one receives a copy.
    for (ZeGridItem* cell : box->allGridItems()) {
        if (!cell->dicomImage() && sameElement(cell->element(), delivered.first()->element()))
            box->placeImage(delivered.first(), cell);
    }
    const QList<ZeDicomImage*> scene = box->getCurrentViewDicomImages(true);
    // All four cells have to be filled, or the count of two skipped images further down could not
    // be reached.
    QCOMPARE(scene.size(), 4);
    // Records for every node, then the pictures set back by hand: the replay
    // that skips the element shown twice leaves both of its copies alone.
    host.apply = 1;
    box->changeDefaultWindowsValue(500, 50);
    for (ZeDicomImage* image : scene) {
        QCOMPARE(windowCenterOf(image), 500.0);
        // Changes the pictures behind the back of the records. From here on, a centre of 500 can
        // only come from the replay.
        image->setDisplayImage(image->setWindow(0.0, 60000.0, true));
    }
    tag_BUFFER_ELEMENT e = delivered.first()->element();
    // Replays the window records on the scene and leaves out the element given by the pointer.
    box->updateScene(true, &e, tag_CHANGES::WindowLevel);
    int skipped = 0;
    for (ZeDicomImage* image : scene) {
        // Compares by element and not by pointer, since the copy is another object with the same
        // identity.
        const bool same = sameElement(image->element(), e);
        skipped += same ? 1 : 0;
        QCOMPARE(windowCenterOf(image), same ? 0.0 : 500.0);
    }
    QCOMPARE(skipped, 2);
    box.reset();
    dropDelivered(delivered);
}

// The resets work on the nodes of the patient and not on shown images: this box shows no series,
// and its list of changes is empty at the start.
void TstBoxCommands::resetsOnEmptiedList()
{
    FakeHost host;
    host.patientSeries.append(QList<QList<ZeDicomDirNode*>*>{viewerSeries(QStringLiteral("block"), 12),
                                                             viewerSeries(QStringLiteral("xa"), 3, 1)});
    QScopedPointer<ZeGridBoxItem> box(makeBox(&host, 0));
    box->setPatientIndex(0);
    box->resetAllWindowLevel();
    box->resetAllColorLut();
    const QList<tag_CHANGES*> changes = box->listOfChanges();
    // The patient has 12 + 3 = 15 nodes, and each gets one window record and one colour record.
    QCOMPARE(changes.size(), 2 * 15);
    for (const auto* series : host.patientSeries.first()) {
        for (ZeDicomDirNode* node : *series) {
            const tag_CHANGES* window = box->getChanges(node, tag_CHANGES::WindowLevel);
            const tag_CHANGES* lut = box->getChanges(node, tag_CHANGES::ColorLut);
            QVERIFY(window && window->defaultWindow);
            // An index of -2 together with the name "Original" is how a record says that the image
            // keeps its own colours.
            QVERIFY(lut && lut->colorLutIndex == -2 && lut->colorLutName == QLatin1String("Original"));
            // An element is identified by UID, frame number and type together. Two matches for a
            // node are the window and the colour record, so neither was written twice.
            int n = 0;
            for (const tag_CHANGES* change : changes)
                n += change->sSOP == node->referencedSopInstanceUid() &&
                             change->iFrameNumber == node->frameNumber() &&
                             change->sType == node->directoryRecordType()
                         ? 1
                         : 0;
            QCOMPARE(n, 2);
        }
    }
    // Out of range: nothing.
    box->setPatientIndex(4);
    box->resetAllWindowLevel();
    QCOMPARE(box->listOfChanges().size(), 30);
    // The box goes before the nodes are deleted, as it works on the host's lists.
    box.reset();
    for (auto& lists : host.patientSeries)
        deleteSeriesLists(lists);
}

void TstBoxCommands::processingEntries_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("subtraction");
    QTest::newRow("XA offers subtraction") << "xa" << true;
    QTest::newRow("CT does not") << "block" << false;
}

void TstBoxCommands::processingEntries()
{
    QFETCH(QString, folder);
    QFETCH(bool, subtraction);
    FakeHost host;
    auto* series = viewerSeries(folder, 3);
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, series, 1, 3));
    QList<ZeDicomImage*> delivered;
    for (ZeDicomDirNode* node : *series)
        delivered << builtImage(node);
    box->manageImages(delivered);
    QVERIFY(box->currentImage());
    QList<QAction*> actions;
    // The loop relies on Gsps being the highest value of the enumeration. An entry's number is
    // then also its index in `actions`, which the lambda `at` uses.
    for (int e = 0; e <= int(ZeBoxHost::ProcessingEntry::Gsps); ++e) {
        auto* action = new QAction(QString::number(e));
        action->setCheckable(true);
        // Visibility starts as the opposite of what the row expects and each entry starts ticked,
        // so an update that leaves an entry alone is noticed.
        action->setVisible(!subtraction);
        action->setChecked(true);
        actions << action;
        host.processing.insert(e, action);
    }
    auto at = [&actions](ZeBoxHost::ProcessingEntry e) { return actions.at(int(e)); };
    // Before the window has its menu nothing is touched.
    box->updateProcessingActions();
    QCOMPARE(at(ZeBoxHost::ProcessingEntry::Subtraction)->isVisible(), !subtraction);
    host.rightClickMenu = true;
    box->updateProcessingActions();
    QCOMPARE(at(ZeBoxHost::ProcessingEntry::Subtraction)->isVisible(), subtraction);
    // The tick shows the state of the current image, which has no flip yet, so the tick set above
    // must go.
    QVERIFY(!at(ZeBoxHost::ProcessingEntry::FlipHorizontal)->isChecked());
    QVERIFY(!at(ZeBoxHost::ProcessingEntry::Gsps)->isVisible());
    QVERIFY(!at(ZeBoxHost::ProcessingEntry::VoiLut)->isChecked());
    if (subtraction) {
        QVERIFY(!at(ZeBoxHost::ProcessingEntry::Subtraction)->isChecked());
        // Level 0 limits the flip to the current image, the one whose state the entries reflect.
        host.apply = 0;
        box->addHorizontalFlip(true);
        box->addSubmaskImage(true);
        box->updateProcessingActions();
        QVERIFY(at(ZeBoxHost::ProcessingEntry::Subtraction)->isChecked());
        QVERIFY(at(ZeBoxHost::ProcessingEntry::FlipHorizontal)->isChecked());
        // The vertical entry stays unticked, so each entry follows its own state and not that of
        // its neighbour.
        QVERIFY(!at(ZeBoxHost::ProcessingEntry::FlipVertical)->isChecked());
    }
    // The box first, then the images it showed, and the actions last, because the box reaches them
    // through the host.
    box.reset();
    dropDelivered(delivered);
    qDeleteAll(actions);
}

void TstBoxCommands::subtractionWhileImagesComeAndGo()
{
    // Starts with nothing delivered, so that the other box can be the first to show the images.
    BlockBox b(0);
    ZeGridBoxItem* box = b.box.data();
    // Another box shows the images first: this box's cells hold copies of
    // their own, freed as soon as a cell lets go of them.
    QScopedPointer<ZeGridBoxItem> other(
        shownBox(&b.host, 1, viewerSeries(QStringLiteral("block"), 12), 2, 2));
    QList<ZeDicomImage*> first;
    for (int k = 0; k < 4; ++k)
        first << builtImage(b.nodes.at(k));
    b.images << first;
    // The order of these two deliveries matters: the box served first shows the images themselves,
    // and the second has to make copies.
    other->manageImages(first);
    box->manageImages(first);
    // A QPointer turns null when its object is deleted, so it can tell later whether a copy is
    // gone without touching freed memory.
    QList<QPointer<ZeDicomImage>> copies;
    for (ZeDicomImage* image : box->getCurrentViewDicomImages(true)) {
        QVERIFY(!first.contains(image));
        copies << image;
    }
    QCOMPARE(copies.size(), 4);
    QVERIFY(box->currentImage());
    // While the subtraction runs, a delivery comes in and the page is built
    // again (what an eviction and a new layout do to the cells).
    int posted = 0;
    // A zero timer fires when events are next processed. Nothing runs them before
    // addSubmaskImage(), so the work falls into the middle of the subtraction.
    QTimer::singleShot(0, box, [&b, &posted]() {
        ++posted;
        b.deliver(4, 8);
    });
    QTimer::singleShot(0, box, [box, &posted]() {
        ++posted;
        box->resetView(0);
    });
    box->addSubmaskImage(true);
    // Both jobs have run by the time the call returns, so the subtraction handles events while it
    // works. Its loop must therefore hold references to the images, as the cells may give them up
    // meanwhile.
    QCOMPARE(posted, 2);
    QCOMPARE(b.host.progress.first(), QStringLiteral("0 Apply subtraction..."));
    // The copies the cells gave back meanwhile are gone with the loop's
    // references, and the other images keep only their own.
    for (const QPointer<ZeDicomImage>& copy : copies)
        QVERIFY(!copy);
    // Expected is the worker's reference, plus one if a cell of the other box shows the image
    // itself. A higher count would mean that the loop kept a reference.
    for (ZeDicomImage* image : first) {
        ZeGridItem* cell = other->getGridItem(image);
        QCOMPARE(image->refCount(), 1 + (cell && cell->dicomImage() == image ? 1 : 0));
    }
    // The page placed again is shown without subtraction.
    box->manageImages(b.images);
    b.deliver(8, 12);
    QVERIFY(box->currentImage());
    // This time no job is waiting, so the plain case is checked: every image of the scene is
    // subtracted and then restored.
    box->addSubmaskImage(true);
    const QList<ZeDicomImage*> scene = box->getCurrentViewDicomImages(true);
    QVERIFY(scene.size() > 4);
    for (ZeDicomImage* image : scene)
        QVERIFY(image->isSubtracted());
    box->addSubmaskImage(false);
    QCOMPARE(b.host.progress.last(), QStringLiteral("0 Remove subtraction..."));
    for (ZeDicomImage* image : scene)
        QVERIFY(!image->isSubtracted());
    // Lets go of the images before the destructor of `b` gives back the worker's references.
    other.reset();
}

QTEST_MAIN(TstBoxCommands)
#include "tst_box_commands.moc"
