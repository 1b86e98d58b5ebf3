// The box's recorded display changes against a long, seeded run of random
// commands over random apply-to levels and current images, with page changes
// and resizes between them. After every command the change list holds at
// most one record per identity and kind, and every image on the scene looks
// exactly like an image built afresh from its file, placed in a cell of the
// same size and replayed: the records alone decide what an image shows.
#include "ZeDicom.h"
#include "ZeFakeHost.h"
#include "ZeGridItem.h"
#include "ZeView.h"
#include "ZeViewerTestNodes.h"

#include <QAction>
#include <QRandomGenerator>
#include <QScrollBar>
#include <QSet>
#include <QtTest>

#include <cmath>

namespace {

// An image object as the worker builds and delivers it.
ZeDicomImage* builtImage(const QString& path, const QString& type)
{
    // The returned image carries no reference taken here. Both callers add one themselves, and
    // call release() before they delete the image.
    auto* dicom = new ZeDicom(path);
    dicom->load();
    auto* image = new ZeDicomImage(dicom);
    image->setDirectoryRecordType(type);
    image->setFrame(0);
    image->setDisplayImage(image->renderImage(true, false));
    return image;
}

double reduced(double angle)
{
    // fmod keeps the sign of its first argument, so -90 stays -90 here and becomes 270 below,
    // while 450 becomes 90. Angles that differ by whole turns then compare as equal.
    double a = std::fmod(angle, 360.0);
    // Adding 360 to a tiny negative remainder can round to 360.0 itself. The comparison of turned
    // and carried angle therefore also accepts a difference of one full turn.
    if (a < 0.0)
        a += 360.0;
    return a;
}

// A colour table that differs from the grey one everywhere.
QVector<QRgb> table(int red, int blue)
{
    // With red set and blue clear, entry 200 is (200, 100, 0). The other way round it is (55, 100,
    // 200), so the two tables can't be mistaken for each other.
    QVector<QRgb> t;
    for (int i = 0; i < 256; ++i)
        t.append(qRgb(red ? i : 255 - i, i / 2, blue ? i : 0));
    return t;
}

} // namespace

class TstReplayInvariant : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot before the test functions, so the pointer type is known to the
    // meta-type system before a box exists.
    void initTestCase() { qRegisterMetaType<ZeDicomImage*>(); }
    void randomCommandsKeepTheRecordsTrue();

private:
    // Fills every empty cell of the box's wish list, as the worker would.
    void deliver(ZeGridBoxItem* box);
    // QVERIFY2 returns only from the function it stands in. After calling either check, the caller
    // has to ask QTest::currentTestFailed() to learn that it failed.
    void checkOneRecordPerKind(ZeGridBoxItem* box, const QString& step);
    void checkSceneMatchesFreshImages(ZeGridBoxItem* box, const QString& step);

    // Must be filled before the first deliver(), which passes over wishes whose UID is missing
    // here.
    QHash<QString, QString> m_files; // SOP instance UID -> file
    // Each image handed to the box, with the one reference taken in deliver(). They are released
    // and deleted at the end of the run, once the box is gone.
    QList<ZeDicomImage*> m_delivered;
};

void TstReplayInvariant::deliver(ZeGridBoxItem* box)
{
    QList<ZeDicomImage*> images;
    // The wishes name images by SOP instance UID and record type. Both go into building the image,
    // so a delivered image can be matched to what was asked for.
    const QList<tag_BUFFER_ELEMENT> wishes = box->getImages();
    for (const tag_BUFFER_ELEMENT& e : wishes) {
        if (!m_files.contains(e.sSOP))
            continue;
        ZeDicomImage* image = builtImage(m_files.value(e.sSOP), e.sType);
        image->addRef(); // the loader's reference
        images.append(image);
    }
    if (images.isEmpty())
        return;
    // The box gets the whole batch in one call. The same pointers are kept afterwards, whatever
    // the box does with them, because the test frees them itself.
    box->manageImages(images);
    m_delivered.append(images);
}

void TstReplayInvariant::checkOneRecordPerKind(ZeGridBoxItem* box, const QString& step)
{
    QSet<QString> seen;
    for (const tag_CHANGES* change : box->listOfChanges()) {
        // These three modes are instructions, not lasting states. All, for example, is what the
        // scene check passes to applyChanges() to ask for a replay.
        QVERIFY2(change->mode != tag_CHANGES::All && change->mode != tag_CHANGES::TemporaryZoom &&
                     change->mode != tag_CHANGES::TemporaryRotate,
                 qPrintable(step + ": a request kind was stored"));
        // The bars keep the fields apart: without them UID 1.2.3 with frame 45 and UID 1.2.34 with
        // frame 5 would start with the same text. Two zoom records for one frame collide, but a
        // zoom and a flip don't.
        const QString key =
            QStringLiteral("%1|%2|%3|%4").arg(change->sSOP).arg(change->iFrameNumber).arg(change->sType).arg(
                int(change->mode));
        QVERIFY2(!seen.contains(key), qPrintable(step + ": two records of one kind for " + key));
        seen.insert(key);
    }
}

// Each visible image gets a twin from builtImage(), placed in a temporary cell with the same
// rectangle and given the box's records. Window, colour table, flips, angle and size are then
// compared. A difference means that a command changed the picture without recording it, or
// recorded something else.
void TstReplayInvariant::checkSceneMatchesFreshImages(ZeGridBoxItem* box, const QString& step)
{
    const QList<ZeDicomImage*> images = box->getCurrentViewDicomImages(true);
    for (ZeDicomImage* shown : images) {
        ZeGridItem* cell = box->getGridItem(shown);
        // An image without a cell, or whose cell now holds another image, has no size on the scene
        // to compare with.
        if (!cell || cell->dicomImage() != shown)
            continue;
        ZeDicomImage* fresh = builtImage(m_files.value(shown->sopInstanceUid()), shown->directoryRecordType());
        fresh->addRef();
        ZeGridItem reference(cell->rect(), 1, box, false, false, false, false, Qt::black,
                             QFont(QStringLiteral("Arial")), Qt::white, QPen(Qt::green));
        // The twin has to be placed in the same natural-size mode as the shown image, or the two
        // would start from different base sizes before the replay.
        const bool natural = shown->isInBufferList(box->naturalSizeList());
        ZeDicomImage* placed = reference.setImage(fresh, nullptr, 0, 0, natural);
        // The comparisons below read fresh directly, so the cell must have taken this very object.
        QVERIFY(placed == fresh);
        // Up to here the twin shows only what its file and the placement gave it, so what the
        // user's commands add can come only from the records.
        box->applyChanges(fresh, tag_CHANGES::All, true);

        const QString what = step + QStringLiteral(" image %1 in a cell of %2x%3")
                                        .arg(shown->sopInstanceUid().section('.', -1))
                                        .arg(cell->rect().width())
                                        .arg(cell->rect().height());
        double c1 = 0, w1 = 0, c2 = 0, w2 = 0;
        shown->window(&c1, &w1);
        fresh->window(&c2, &w2);
        // Window values are compared exactly, unlike angles and sizes, so even a rounding step
        // between command and record shows up.
        QVERIFY2(c1 == c2 && w1 == w2,
                 qPrintable(what + QStringLiteral(": window %1/%2 shown, %3/%4 recorded").arg(c1).arg(w1).arg(c2).arg(w2)));
        QVERIFY2(shown->colorTableIndex() == fresh->colorTableIndex(),
                 qPrintable(what + QStringLiteral(": table %1 shown, %2 recorded")
                                       .arg(shown->colorTableIndex())
                                       .arg(fresh->colorTableIndex())));
        QVERIFY2(shown->horizontalFlip() == fresh->horizontalFlip() &&
                     shown->verticalFlip() == fresh->verticalFlip(),
                 qPrintable(what + ": flips differ"));
        QVERIFY2(std::abs(reduced(shown->rotationAngle()) - reduced(fresh->rotationAngle())) < 1e-6,
                 qPrintable(what + QStringLiteral(": angle %1 shown, %2 recorded")
                                       .arg(shown->rotationAngle())
                                       .arg(fresh->rotationAngle())));
        // The angle carried must be the one the picture was turned by.
        QVERIFY2(std::abs(reduced(shown->rotation()) - reduced(shown->rotationAngle())) < 1e-6 ||
                     std::abs(std::abs(reduced(shown->rotation()) - reduced(shown->rotationAngle())) - 360.0) < 1e-6,
                 qPrintable(what + QStringLiteral(": turned by %1, carries %2")
                                       .arg(shown->rotation())
                                       .arg(shown->rotationAngle())));
        const QSizeF a = shown->displaySize();
        const QSizeF b = fresh->displaySize();
        QString kinds;
        // Collected for the failure message only: the modes recorded for this UID, with the factor
        // for a zoom.
        for (const tag_CHANGES* change : box->listOfChanges()) {
            if (change->sSOP == shown->sopInstanceUid())
                kinds += QStringLiteral(" %1").arg(int(change->mode)) +
                         (change->mode == tag_CHANGES::Zoom ? QStringLiteral("(%1)").arg(change->zoomFactor) : QString());
        }
        // Sizes may differ by up to 1.5 in each direction: 300 against 301 passes, 300 against 302
        // fails.
        QVERIFY2(std::abs(a.width() - b.width()) <= 1.5 && std::abs(a.height() - b.height()) <= 1.5,
                 qPrintable(what + QStringLiteral(" [records%5]: shown at %1x%2, replay gives %3x%4")
                                       .arg(a.width())
                                       .arg(a.height())
                                       .arg(b.width())
                                       .arg(b.height())
                                       .arg(kinds)));
        // The cell is a local object that lives until the end of this pass, longer than the image.
        // It must let go of the image before the image is deleted.
        reference.removeItems();
        fresh->release();
        delete fresh;
    }
}

void TstReplayInvariant::randomCommandsKeepTheRecordsTrue()
{
    // Declared before the box, which is given its address, so it outlives the box.
    FakeHost host;
    host.colorLuts.insert(QStringLiteral("Hot"), table(1, 0));
    host.colorLuts.insert(QStringLiteral("Cool"), table(0, 1));
    QList<ZeDicomDirNode*>* series = viewerSeries(QStringLiteral("block"), 12);
    for (int k = 1; k <= 12; ++k) {
        const ZeDicomDirNode* node = series->at(k - 1);
        // The node at position k - 1 is paired with the file numbered k, padded to four digits: k
        // = 7 gives block/IM0007. The series has to be in file order for a UID to find its own
        // pixels.
        m_files.insert(node->referencedSopInstanceUid(),
                       viewerFixture(QStringLiteral("block/IM%1").arg(k, 4, 10, QLatin1Char('0'))));
    }
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, series, 2, 2));
    deliver(box.data());
    // With nothing on the scene, the loop in the scene check would have no image to compare and
    // the run would pass without testing anything.
    QVERIFY(!box->getCurrentViewDicomImages(true).isEmpty());

    QAction original(QStringLiteral("Original"));
    original.setData(-2);
    QAction inverse(QStringLiteral("B/W Inverse"));
    inverse.setData(-1);
    QAction hot(QStringLiteral("Hot"));
    hot.setData(0);
    QAction cool(QStringLiteral("Cool"));
    cool.setData(1);
    // The texts Hot and Cool match the names registered with the host. The array size must agree
    // with the bound used where a table is drawn.
    QAction* tables[] = {&original, &inverse, &hot, &cool};
    QAction ownWindow(QStringLiteral("Original WW/WL"));
    ownWindow.setData(-1);

    // All random choices come from this one generator. Adding, removing or reordering a draw
    // changes the steps after it, so a failure reported with this seed repeats only with the same
    // code.
    const quint32 seed = 20261216;
    QRandomGenerator random(seed);
    for (int step = 0; step < 300; ++step) {
        // 0 stands for the image, 1 for the series and 2 for the view, as the fit and 1:1 commands
        // below show.
        host.apply = int(random.bounded(3));
        // A page change or a resize now and then.
        const int between = int(random.bounded(10));
        if (between == 0) {
            const ZeDicomDirNode* node = series->at(int(random.bounded(12)));
            box->updateLayout(node->referencedSopInstanceUid(), node->frameNumber(), node->directoryRecordType(),
                              true, false);
            deliver(box.data());
        } else if (between == 1) {
            box->resize(300 + int(random.bounded(300)), 240 + int(random.bounded(240)));
            // Lets the event loop handle what the resize has queued before the scene is laid out
            // explicitly and the cells are filled again.
            QTest::qWait(80);
            box->resizeScene();
            deliver(box.data());
        }
        // Checked before the command runs, so that an error caused by the page change or resize
        // isn't blamed on the command.
        if (between <= 1) {
            checkSceneMatchesFreshImages(box.data(), QStringLiteral("before step %1 (%2)").arg(step).arg(
                                                         between == 0 ? "page change" : "resize"));
            // Leaves the loop instead of returning, so the clean-up at the end still runs.
            if (QTest::currentTestFailed())
                break;
        }
        // The user makes current an image on screen (a click, the navigation).
        const QList<ZeDicomImage*> visible = box->getCurrentViewDicomImages(false);
        // bounded() needs a limit above zero, so an empty view keeps its current image.
        if (!visible.isEmpty())
            box->setCurrentImage(visible.at(int(random.bounded(visible.size()))));

        const int command = int(random.bounded(15));
        QString name;
        switch (command) {
        case 0: {
            // The level lies in -20000..19999 and the width in 1000..60999, so the width is never
            // zero or negative.
            const int level = int(random.bounded(-20000, 20000));
            const int width = 1000 + int(random.bounded(60000));
            box->changeDefaultWindowsValue(level, width);
            name = QStringLiteral("window %1/%2").arg(level).arg(width);
            break;
        }
        case 1:
            box->changeDefaultWindowsValue(&ownWindow);
            name = QStringLiteral("original window");
            break;
        case 2: {
            QAction* chosen = tables[random.bounded(4)];
            box->changeColorLut(chosen);
            name = QStringLiteral("table ") + chosen->text();
            break;
        }
        case 3: {
            // Off is drawn as often as on, so switching off a flip that isn't set is covered too.
            const bool on = random.bounded(2) == 1;
            box->addHorizontalFlip(on);
            name = QStringLiteral("horizontal flip %1").arg(on);
            break;
        }
        case 4: {
            const bool on = random.bounded(2) == 1;
            box->addVerticalFlip(on);
            name = QStringLiteral("vertical flip %1").arg(on);
            break;
        }
        case 5:
            box->rotatePlusNinety();
            name = QStringLiteral("+90");
            break;
        case 6:
            box->rotateMinusNinety();
            name = QStringLiteral("-90");
            break;
        case 7:
            box->rotateReset();
            name = QStringLiteral("rotation reset");
            break;
        case 8:
            box->zoomIn();
            name = QStringLiteral("zoom in");
            break;
        case 9:
            box->zoomOut();
            name = QStringLiteral("zoom out");
            break;
        case 10:
            // Fit and 1:1 have one method for each level, so the test picks the method that agrees
            // with host.apply.
            if (host.apply == 0)
                box->zoomAdaptionToImage();
            else if (host.apply == 1)
                box->zoomAdaptionToSeries();
            else
                box->zoomAdaptionToView();
            name = QStringLiteral("fit");
            break;
        case 11:
            if (host.apply == 0)
                box->zoomNormalToImage();
            else if (host.apply == 1)
                box->zoomNormalToSeries();
            else
                box->zoomNormalToView();
            name = QStringLiteral("1:1");
            break;
        case 12:
            box->moveReset();
            name = QStringLiteral("pan reset");
            break;
        case 13: {
            // Gives 0.1 to 1.05 in steps of 0.05. The flag in the next call is true for the series
            // level only.
            const double spacing = 0.1 + random.bounded(20) * 0.05;
            box->addPixelSpacingToList(host.apply == 1, spacing);
            name = QStringLiteral("calibration %1").arg(spacing);
            break;
        }
        // Command 14: two opposite zooms in one step, with no check or delivery between them, so
        // only the state after the pair is compared.
        default:
            box->zoomIn();
            box->zoomOut();
            name = QStringLiteral("zoom in and out");
            break;
        }
        // Fit, 1:1 and calibration empty cells for the next delivery.
        deliver(box.data());
        const QString where = QStringLiteral("step %1 (%2, level %3, seed %4%5)")
                                  .arg(step)
                                  .arg(name)
                                  .arg(host.apply)
                                  .arg(seed)
                                  .arg(between == 0 ? ", after a page change" : between == 1 ? ", after a resize" : "");
        // Runs before the scene check, because a duplicate record would make the replay itself
        // ambiguous.
        checkOneRecordPerKind(box.data(), where);
        if (QTest::currentTestFailed())
            break;
        checkSceneMatchesFreshImages(box.data(), where);
        if (QTest::currentTestFailed())
            break;
    }
    // The box goes first, while the host and the images it points to still exist. Only then are
    // the images released and deleted.
    box.reset();
    for (ZeDicomImage* image : qAsConst(m_delivered)) {
        image->release();
        delete image;
    }
    m_delivered.clear();
}

QTEST_MAIN(TstReplayInvariant)
#include "tst_replay_invariant.moc"
