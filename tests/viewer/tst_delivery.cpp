// Delivery of loaded images to a box: placement and references, images shown
// by two boxes, shortage of memory, mammography hanging, the print and export
// collectors and the animated single-cell view.
#include "ZeCoreController.h"
#include "ZeDicom.h"
#include "ZeFakeHost.h"
#include "ZeGridItem.h"
#include "ZeScrollBar.h"
#include "ZeSelectionCell.h"
#include "ZeView.h"
#include "ZeViewerTestNodes.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Counts the entries of one mode in the box's list of changes. The hanging tests read the flips
// this way: the count is a total over the whole list, so a flip recorded twice shows as 2, not as
// 1.
int countChanges(ZeGridBoxItem* box, tag_CHANGES::Mode mode)
{
    int n = 0;
    for (const tag_CHANGES* change : box->listOfChanges())
        n += change->mode == mode ? 1 : 0;
    return n;
}

// Kept at namespace scope because a Qt message handler is a plain function pointer and can carry
// no state of its own. Clear it before installing the handler, or texts of an earlier capture stay
// in.
QStringList capturedWarnings;
// Keeps the text of warnings only. While it is installed the other message types are dropped
// without being printed, so install it for a short stretch and put the previous handler back.
void captureWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        capturedWarnings << text;
}

} // namespace

// Qt Test runs each private slot as a test, and once per row where a slot of the same name ending
// in _data exists. Every test makes its own FakeHost before its boxes, so the boxes, which hold a
// pointer to the host, are destroyed first. Images from deliveredImage start with one reference,
// which dropDelivered settles at the end.
class TstDelivery : public QObject
{
    Q_OBJECT

private slots:
    // Registered before the first test so that signals carrying an image pointer can be queued or
    // recorded with their arguments.
    void initTestCase() { qRegisterMetaType<ZeDicomImage*>(); }

    void filledCellKeepsItsImage();
    void twoBoxesShowOneImage();
    void secondShortageIsFatal();
    void shortageMessage_data();
    void shortageMessage();
    void shortageCell_data();
    void shortageCell();
    void mammographyHanging_data();
    void mammographyHanging();
    void craniofacialHanging_data();
    void craniofacialHanging();
    void collectors();
    void animatedSingleCell();
    void busyWhileCellsWait();
};

// Follows the reference count through one cell: 1 as delivered, 2 once the cell shows the image, 1
// again when the box is gone. The second object of the same element must come out untouched, with
// count 1 and no parent item, because its sender still has to dispose of it.
void TstDelivery::filledCellKeepsItsImage()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, viewerSeries(QStringLiteral("ct"), 2), 1, 2));
    ZeDicomImage* first = deliveredImage(QStringLiteral("ct/IM0001"));
    ZeDicomImage* again = deliveredImage(QStringLiteral("ct/IM0001"));
    box->manageImages({first});
    ZeGridItem* cell = box->getGridItem(first);
    QVERIFY(cell);
    QCOMPARE(cell->dicomImage(), first);
    QCOMPARE(first->refCount(), 2);
    QVERIFY(box->reloadOnResize());
    // A second object of the same element finds the cell filled.
    box->manageImages({again});
    QCOMPARE(cell->dicomImage(), first);
    QCOMPARE(again->refCount(), 1);
    QVERIFY(!again->parentItem());
    // The box goes before the images are dropped: its cell still points at the first one and gives
    // back its reference on the way out.
    box.reset();
    QCOMPARE(first->refCount(), 1);
    dropDelivered({first, again});
}

// An image already placed in box a is not moved to box b, which shows a copy instead. The counts
// tell them apart: the delivered image stands at 2 (delivery and box a), the copy at 1 because box
// b alone holds it.
void TstDelivery::twoBoxesShowOneImage()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> a(shownBox(&host, 0, viewerSeries(QStringLiteral("ct"), 2), 1, 2));
    QScopedPointer<ZeGridBoxItem> b(shownBox(&host, 1, viewerSeries(QStringLiteral("ct"), 2), 1, 2));
    ZeDicomImage* image = deliveredImage(QStringLiteral("ct/IM0001"));
    a->manageImages({image});
    b->manageImages({image});
    QCOMPARE(a->getGridItem(image)->dicomImage(), image);
    // A QPointer turns null when the copy is deleted, which is how the test sees the deletion
    // after resetView without touching freed memory.
    QPointer<ZeDicomImage> copy = b->getGridItem(image)->dicomImage();
    QVERIFY(copy);
    QVERIFY(copy.data() != image);
    QCOMPARE(image->refCount(), 2);
    QCOMPARE(copy->refCount(), 1);
    QCOMPARE(b->currentImage(), copy.data());
    // Each box gives back exactly what it took; the copy goes with box b's page.
    b->resetView(0);
    QVERIFY(!copy);
    QCOMPARE(image->refCount(), 2);
    a->resetView(0);
    QCOMPARE(image->refCount(), 1);
    dropDelivered({image});
}

// Drives the controller through two shortages by handing it an empty, incomplete list twice. The
// first puts both boxes in the low memory state and goes on without an error; the second finds no
// box left to reduce, so the controller reports the error and starts closing.
void TstDelivery::secondShortageIsFatal()
{
    FakeHost host;
    host.mainBoxes = 2;
    ZeCoreController controller(&host);
    QList<ZeGridBoxItem*> boxes{shownBox(&host, 0, plainSeries(QStringLiteral("8.1."), 6), 2, 2),
                                shownBox(&host, 1, plainSeries(QStringLiteral("8.2."), 6), 2, 2)};
    for (ZeGridBoxItem* box : boxes) {
        // Each box is entered twice, in the host's list and with the controller, so both see the
        // same set of boxes.
        host.boxes << box;
        controller.addBoxToControl(box);
    }
    controller.getImagesFromThread({}, false, ZeThread::ListIncomplete);
    QVERIFY(host.low);
    QVERIFY(boxes.at(0)->lowMemory() && boxes.at(1)->lowMemory());
    // Other messages may have been shown by now, so the test looks for the word ERROR and does not
    // demand an empty list.
    QVERIFY(!host.messages.join('\n').contains(QStringLiteral("ERROR")));
    QVERIFY(!controller.isClosing());
    // The shortage comes back although both boxes run on one image.
    controller.getImagesFromThread({}, false, ZeThread::ListIncomplete);
    QCOMPARE(host.messages.filter(QStringLiteral("ERROR")),
             QStringList{QStringLiteral("ERROR: missing memory")});
    QVERIFY(controller.isClosing());
    // These boxes are held by plain pointers and are deleted here, while the controller and host
    // they were registered with still exist.
    qDeleteAll(boxes);
}

// The warning needs both conditions: a grid of more than one cell and a visible window. Each of
// the last two rows takes one of them away and expects silence.
void TstDelivery::shortageMessage_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<bool>("visible");
    QTest::addColumn<bool>("message");
    QTest::newRow("2x2, window shown") << 2 << 2 << true << true;
    QTest::newRow("1x1, window shown") << 1 << 1 << true << false;
    QTest::newRow("2x2, window hidden") << 2 << 2 << false << false;
}

// Shows what a box does on its own when memory runs short, whether or not it may tell the user.
// With 2x2 the current layout becomes 1x1 and the previous one keeps 2x2; with 1x1 both read 1x1.
void TstDelivery::shortageMessage()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(bool, visible);
    QFETCH(bool, message);
    FakeHost host;
    host.visible = visible;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, plainSeries(QStringLiteral("8.3."), 6), rows, cols));
    // Taken before the shortage, because manageLowMemory replaces the current layouts and the old
    // ones are then found only in previousLayouts.
    const QVector<ZeGridLayout> before = box->currentLayouts();
    QVERIFY(box->manageLowMemory());
    const QString text =
        QStringLiteral("WARNING: The memory is not available to view the current series on multigrid");
    // The whole list is compared, so a second message or a different one fails the row as well.
    QCOMPARE(host.messages, message ? QStringList{text} : QStringList());
    // Still images fall back to one cell; the grid is kept for later.
    QVERIFY(box->singleCellView());
    QCOMPARE(box->currentLayouts().first().rows, 1);
    QCOMPARE(box->currentLayouts().first().cols, 1);
    QCOMPARE(box->previousLayouts().first().rows, before.first().rows);
    QCOMPARE(box->previousLayouts().first().cols, before.first().cols);
    // The next layout ends the shortage.
    box->updateLayout(QString(), 0, QString(), false, false);
    QVERIFY(!box->lowMemory());
    QVERIFY(!host.low);
}

// A current value of -1 means that the box has no current element; the first image, number 0, is
// then the one to show.
void TstDelivery::shortageCell_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("shown");
    QTest::newRow("current element") << 5 << 5;
    QTest::newRow("no current element") << -1 << 0;
}

// Checks which image is left when a 2x2 grid of ten falls back to one cell, and that the scroll
// bar agrees with it. The UIDs are the series prefix plus a zero-based number, so image 5 is
// 8.4.5.
void TstDelivery::shortageCell()
{
    QFETCH(int, current);
    QFETCH(int, shown);
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, plainSeries(QStringLiteral("8.4."), 10), 2, 2));
    // No cell under a selection frame.
    delete box->selectionCell().data();
    tag_BUFFER_ELEMENT element;
    // A frame number and index of -1 stand for no element. They stay in place for the row without
    // a current element and are overwritten otherwise.
    element.iFrameNumber = -1;
    element.iIndex = -1;
    if (current >= 0)
        element = {QStringLiteral("8.4.%1").arg(current), 0, current, QStringLiteral("IMAGE"), 1, 0};
    box->setCurrentElement(element);
    // The spy has to exist before the shortage, since it records only what is emitted after its
    // creation. The signal must come once and carry 10: ten images at one per page.
    QSignalSpy pages(box.data(), &ZeGridBoxItem::scrollBarDown);
    QVERIFY(box->manageLowMemory());
    QCOMPARE(pages.count(), 1);
    QCOMPARE(pages.first().first().toInt(), 10);
    QCOMPARE(box->currentElement().sSOP, QStringLiteral("8.4.%1").arg(shown));
    // One bar page per image, the bar on the image shown alone.
    ZeScrollBar* bar = box->scrollBar();
    // The bar counts in pixels: with a view 500 high the step is 500 / 10 = 50, the maximum 9 * 50
    // = 450, and image 5 sits at 250. The lower bound of 1 keeps the step usable when a view under
    // 10 pixels high divides to 0.
    const int step = qMax(1, bar->viewHeight() / 10);
    QCOMPARE(bar->pageStep(), step);
    QCOMPARE(bar->maximum(), 9 * step);
    QCOMPARE(bar->value(), shown * step);
    QVERIFY(bar->isEnabled());
}

// The flip columns hold the number of changes expected in the box's list, the last column whether
// the image is marked as arranged. Arranged does not mean flipped: the image without laterality is
// marked with no flip at all, while with hanging off nothing is marked.
void TstDelivery::mammographyHanging_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("hanging");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<bool>("arranged");
    QTest::newRow("R, P\\F") << "mg/MGR" << true << 1 << 0 << true;
    QTest::newRow("L, A\\FL") << "mg/MGL" << true << 1 << 1 << true;
    QTest::newRow("no laterality") << "mg/MGN" << true << 0 << 0 << true;
    QTest::newRow("hanging off") << "mg/MGL" << false << 0 << 0 << false;
}

// Delivers the same image twice to a single cell, with a reset of the view between. The first row
// must therefore still count one horizontal flip after two deliveries.
void TstDelivery::mammographyHanging()
{
    QFETCH(QString, file);
    QFETCH(bool, hanging);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    QFETCH(bool, arranged);
    FakeHost host;
    host.mg = hanging;
    // A series of one node, made by hand because the row chooses the file.
    auto* series = new QList<ZeDicomDirNode*>{viewerNode(file, 0)};
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, series, 1, 1));
    ZeDicomImage* image = deliveredImage(file);
    QVERIFY(image->isMammography());
    box->manageImages({image});
    QCOMPARE(box->getGridItem(image)->dicomImage(), image);
    QCOMPARE(countChanges(box.data(), tag_CHANGES::HorizontalFlip), horizontal);
    QCOMPARE(countChanges(box.data(), tag_CHANGES::VerticalFlip), vertical);
    QCOMPARE(image->isMammographyArranged(), arranged);
    // Delivered again, an arranged image is not examined again.
    box->resetView(0);
    box->manageImages({image});
    QCOMPARE(countChanges(box.data(), tag_CHANGES::HorizontalFlip), horizontal);
    QCOMPARE(countChanges(box.data(), tag_CHANGES::VerticalFlip), vertical);
    box.reset();
    dropDelivered({image});
}

// The first two rows need both flips, the third is already the right way round. With the left and
// bottom letters missing nothing is flipped, although the right one is still there.
void TstDelivery::craniofacialHanging_data()
{
    QTest::addColumn<bool>("hanging");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");
    QTest::addColumn<QString>("bottom");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::newRow("L | R over A") << true << "L"
                                  << "R"
                                  << "A" << 1 << 1;
    QTest::newRow("P | A over H") << true << "P"
                                  << "A"
                                  << "H" << 1 << 1;
    QTest::newRow("R | L over F") << true << "R"
                                  << "L"
                                  << "F" << 0 << 0;
    QTest::newRow("no letters left") << true << ""
                                     << "R"
                                     << "" << 0 << 0;
    QTest::newRow("hanging off") << false << "L"
                                 << "R"
                                 << "A" << 0 << 0;
}

// The arranged mark follows the setting and not the flips: with hanging on, an image that needed
// no flip is marked too.
void TstDelivery::craniofacialHanging()
{
    QFETCH(bool, hanging);
    QFETCH(QString, left);
    QFETCH(QString, right);
    QFETCH(QString, bottom);
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    FakeHost host;
    host.craniofacial = hanging;
    const QString file = QStringLiteral("cf/CF01");
    auto* series = new QList<ZeDicomDirNode*>{viewerNode(file, 0)};
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, series, 1, 1));
    ZeDicomImage* image = deliveredImage(file);
    // Set before delivery, because the flips are decided when manageImages places the image. The
    // third marker stays empty in every row, so the results rest on the other three.
    image->setOrientationMarkers(left, right, QString(), bottom);
    box->manageImages({image});
    QCOMPARE(box->getGridItem(image)->dicomImage(), image);
    QCOMPARE(countChanges(box.data(), tag_CHANGES::HorizontalFlip), horizontal);
    QCOMPARE(countChanges(box.data(), tag_CHANGES::VerticalFlip), vertical);
    QCOMPARE(image->isCraniofacialArranged(), hanging);
    box.reset();
    dropDelivered({image});
}

// Collects from a series of three whose middle node is a structured report. The study export
// leaves it out and sends 8.5.0 and 8.5.2, while the export of the current series and the print
// send all three.
void TstDelivery::collectors()
{
    FakeHost host;
    auto* series = plainSeries(QStringLiteral("8.5."), 3);
    series->at(1)->setDirectoryRecordType(QStringLiteral("SR DOCUMENT"));
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, series, 1, 3));
    QScopedPointer<ZeGridBoxItem> other(makeBox(&host, 1));
    // The second box shows no series, but it has to be in the host's list: that is how the print
    // flag is seen to reach boxes other than the one that prints.
    host.boxes << box.data() << other.data();
    QSignalSpy exports(box.data(), &ZeGridBoxItem::requestImagesForExport);
    QSignalSpy prints(box.data(), &ZeGridBoxItem::requestImagesForPrint);
    QSignalSpy printFlag(other.data(), &ZeGridBoxItem::isLoadingSeriesForPrint);

    // The whole study goes to the export without its structured reports.
    box->loadingExamsForExport();
    QCOMPARE(exports.count(), 1);
    const auto exam = exports.at(0).first().value<QList<tag_BUFFER_ELEMENT>>();
    QCOMPARE(exam.size(), 2);
    QCOMPARE(exam.at(0).sSOP, QStringLiteral("8.5.0"));
    QCOMPARE(exam.at(1).sSOP, QStringLiteral("8.5.2"));
    QCOMPARE(host.progress.last(), QStringLiteral("0 2 1 Exporting images..."));
    QCOMPARE(box->view()->cursor().shape(), Qt::WaitCursor);

    // The current series goes whole.
    box->loadingImagesForExport();
    // The spy keeps adding up, so the second export is found at index 1.
    QCOMPARE(exports.at(1).first().value<QList<tag_BUFFER_ELEMENT>>().size(), 3);

    // Printing marks every box as loading for print until the answer.
    box->loadingImagesForPrint();
    QCOMPARE(prints.count(), 1);
    QCOMPARE(prints.at(0).first().value<QList<tag_BUFFER_ELEMENT>>().size(), 3);
    QCOMPARE(host.progress.last(), QStringLiteral("0 Loading images to print preview"));
    QVERIFY(box->loadingSeriesForPrint() && other->loadingSeriesForPrint());
    QCOMPARE(printFlag.count(), 1);
    // An empty partial list is enough of an answer to end the print loading. The other box has
    // then signalled twice, once when the flag was set and once when it was cleared.
    box->managePrint({}, false, ZeThread::ListPartial);
    QVERIFY(!box->loadingSeriesForPrint() && !other->loadingSeriesForPrint());
    QCOMPARE(printFlag.count(), 2);
}

// Opens the third image of a full 2x2 grid alone, with the animation, and checks that it keeps its
// count of 2 across the move. A count of 3 would be a reference never given back, a count of 1 a
// cell showing an image it does not hold.
void TstDelivery::animatedSingleCell()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, viewerSeries(QStringLiteral("ct"), 4), 2, 2));
    QList<ZeDicomImage*> images;
    for (int k = 1; k <= 4; ++k)
        images << deliveredImage(QStringLiteral("ct/IM000%1").arg(k));
    box->manageImages(images);
    ZeDicomImage* third = images.at(2);
    ZeGridItem* cell = box->getGridItem(third);
    QCOMPARE(cell->dicomImage(), third);

    capturedWarnings.clear();
    // Qt reports an animation of a property that its target does not have only as a warning, and
    // the run goes on. Capturing the warnings turns that into a failed test.
    const QtMessageHandler previous = qInstallMessageHandler(captureWarnings);
    box->setSingleGridWithAnimation(cell);
    // Runs the event loop for long enough to let the animation end and the new layout take over; a
    // plain sleep would stop both.
    QTest::qWait(700);
    // Restored before the check, because a failing QVERIFY2 returns at once and would leave the
    // capturing handler installed for the next tests.
    qInstallMessageHandler(previous);
    QVERIFY2(capturedWarnings.filter(QStringLiteral("property")).isEmpty(),
             qPrintable(capturedWarnings.join('\n')));

    // The image moved into the single cell with the reference it had.
    QCOMPARE(box->currentLayouts().first().rows, 1);
    QCOMPARE(box->currentElement().sSOP, third->sopInstanceUid());
    // Looked up again, because the earlier cell belonged to the 2x2 page.
    ZeGridItem* single = box->getGridItem(third);
    QVERIFY(single);
    QCOMPARE(single->dicomImage(), third);
    QCOMPARE(third->refCount(), 2);
    QCOMPARE(box->currentImage(), third);
    // The other images went back with the old page.
    QCOMPARE(images.at(0)->refCount(), 1);
    box.reset();
    for (ZeDicomImage* image : images)
        QCOMPARE(image->refCount(), 1);
    dropDelivered(images);
}


// While cells of the view wait for their images the box asks the window for
// its busy indicator every second, and says it is loading images (the
// window holds the image commands, the box the mouse); the delivery that
// fills them, or an answer that fills nothing, ends it.
void TstDelivery::busyWhileCellsWait()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, viewerSeries(QStringLiteral("ct"), 2), 1, 2));
    QSignalSpy loading(box.data(), &ZeGridBoxItem::isLoadingImages);
    QVERIFY(!box->progressTimerActive());
    // The signal is emitted by hand to start the wait; neither image has been delivered yet, so
    // both cells are empty.
    emit box->layoutChanged();
    QVERIFY(box->progressTimerActive());
    QVERIFY(host.progress.isEmpty()); // nothing within the first second
    QVERIFY(loading.isEmpty());
    const QString busy = QStringLiteral("0 Loading images...");
    // The timer fires after one second, and the limit of 2.5 seconds leaves room for a slow
    // machine.
    QTRY_VERIFY_WITH_TIMEOUT(host.progress.contains(busy), 2500);
    QCOMPARE(loading.count(), 1);
    QCOMPARE(loading.at(0), (QVariantList{true, 0}));

    ZeDicomImage* first = deliveredImage(QStringLiteral("ct/IM0001"));
    ZeDicomImage* second = deliveredImage(QStringLiteral("ct/IM0002"));
    box->manageImages({first});
    QVERIFY(box->progressTimerActive()); // the second cell still waits
    // Filling one of two cells changes nothing for the window: the signal is sent at the start and
    // at the end of the wait, not for each image.
    QCOMPARE(loading.count(), 1);
    box->manageImages({second});
    QVERIFY(!box->progressTimerActive());
    QCOMPARE(loading.count(), 2);
    QCOMPARE(loading.at(1), (QVariantList{false, 0}));
    host.progress.clear();
    // Longer than the timer's one second, so a timer left running would have reported by now. The
    // list was cleared just before, which makes any entry a new one.
    QTest::qWait(1300);
    QVERIFY(host.progress.isEmpty());
    // A page whose images are all there starts nothing.
    emit box->layoutChanged();
    QVERIFY(!box->progressTimerActive());

    // An answer that places nothing ends the wait too.
    QScopedPointer<ZeGridBoxItem> waiting(shownBox(&host, 1, viewerSeries(QStringLiteral("ct"), 2), 1, 2));
    // The other layout signal starts the wait as well.
    emit waiting->currentLayoutChanged();
    QVERIFY(waiting->progressTimerActive());
    waiting->manageImages({});
    QVERIFY(!waiting->progressTimerActive());
    // So does a reset of the box.
    emit waiting->layoutChanged();
    QVERIFY(waiting->progressTimerActive());
    waiting->resetBox();
    QVERIFY(!waiting->progressTimerActive());

    // Both boxes go before the images are dropped, as the cells of the first still hold them.
    box.reset();
    waiting.reset();
    dropDelivered({first, second});
}

// Creates the QApplication that the boxes and their views need. The moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TstDelivery)
#include "tst_delivery.moc"
