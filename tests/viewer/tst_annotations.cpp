// Template expansion in the cell and for print and export, the annotation
// records of getAnnotations, and the indicators a layout change starts.
#include "ZeFakeHost.h"
#include "ZeViewerTestNodes.h"

#include "ZeAnnotationText.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeProgressIndicatorItem.h"
#include "ZeResources.h"

#include <QGraphicsScene>
#include <QTranslator>
#include <QtTest>

namespace {

// Reads a fixture from the fixtures root, not from the viewer subfolder, and renders it for the
// wanted frame. The frame is set before renderImage is called, and the image comes back with one
// reference taken, which drop gives back.
ZeDicomImage* loadImage(const QString& name, int frame = 0)
{
    auto* dicom = new ZeDicom(QStringLiteral(ZE_FIXTURES_DIR "/") + name);
    dicom->load();
    auto* image = new ZeDicomImage(dicom);
    image->setDirectoryRecordType(QStringLiteral("IMAGE"));
    image->setFrame(frame);
    image->setDisplayImage(image->renderImage(true, false));
    image->addRef();
    return image;
}

// Counterpart of loadImage: releases the reference taken there, then deletes the image. A cell
// that shows the image has to let go of it first through removeItems.
void drop(ZeDicomImage* image)
{
    image->release();
    delete image;
}

// One 600 by 400 cell in a scene of its own, showing a single image for the length of a test. The
// scene owns the cell once addItem has run, so only the image is deleted by hand. Image numbers
// count from 0, so number 2 in a series of 25 reads as 3/25.
struct Shown
{
    QGraphicsScene scene;
    ZeGridItem* cell = nullptr;
    ZeDicomImage* image = nullptr;
    Shown(const QString& file, int frame, int imageNumber, int seriesCount, bool annotations = false)
    {
        image = loadImage(file, frame);
        image->setImageNumber(imageNumber);
        cell = new ZeGridItem(QRectF(0, 0, 600, 400), seriesCount, nullptr, annotations, false, false, false,
                              QColor(Qt::black), QFont(QStringLiteral("DejaVu Sans"), 10), QColor(Qt::white),
                              QPen(Qt::green));
        scene.addItem(cell);
        cell->setImage(image, nullptr, 0, 0, false)->addRef();
    }
    // The body runs before the scene member is destroyed, so the cell still exists here. The cell
    // gives up its items first, then the image is deleted, and the scene deletes the cell last.
    ~Shown()
    {
        cell->removeItems();
        drop(image);
    }
};

// Builds a change record addressed to one frame of one image by SOP instance UID, record type and
// frame number. Values such as the window centre are left for the caller to fill in. The record is
// on the heap and the test deletes it.
tag_CHANGES* change(ZeDicomImage* image, tag_CHANGES::Mode mode, int frame)
{
    auto* c = new tag_CHANGES;
    c->sSOP = image->sopInstanceUid();
    c->sType = image->directoryRecordType();
    c->iFrameNumber = frame;
    c->mode = mode;
    return c;
}

// Returns the first record at this position and line, or null when there is none. The pointer
// leads into the list itself, so with a temporary list it may only be used within the same
// expression.
const tag_Annotation* find(const QList<tag_Annotation>& list, int position, int line)
{
    for (const tag_Annotation& a : list) {
        if (a.position == position && a.line == line)
            return &a;
    }
    return nullptr;
}

} // namespace

class TstAnnotations : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before the first test. The translation test loads its catalogue from a resource
    // path.
    void initTestCase() { ZeResources::init(); }
    void expansion_data();
    void expansion();
    void perFrameValueAndCache();
    void recordsAndTheirColours();
    void windowLineFollowsTheChanges();
    void flipMarksOfThisImageOnly();
    void nullInput();
    void layoutChangeStartsEmptyVisibleCells();
};

// Each row gives a template line and the text expected from the cell and from print. A line whose
// keywords all come out empty vanishes together with its label, and so does a line without
// keywords. The two results differ only in the window row.
void TstAnnotations::expansion_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("print");
    QTest::newRow("empty accession") << "Acc: @AccessionNumber@" << ""
                                     << "";
    QTest::newRow("literal only") << "Contrast" << ""
                                  << "";
    // One filled keyword is enough to keep the line: the operator is empty here, the patient ID
    // gives P1.
    QTest::newRow("second of two") << "@OperatorsName@@PatientID@" << "P1"
                                   << "P1";
    QTest::newRow("person name") << "@PatientName@" << "DOE JOHN"
                                 << "DOE JOHN";
    QTest::newRow("date") << "@StudyDate@" << "15/03/2024"
                          << "15/03/2024";
    QTest::newRow("time") << "at @ContentTime@" << "at 10:15:30"
                          << "at 10:15:30";
    QTest::newRow("label equal to keyword") << "Modality: @Modality@" << "Modality: CT"
                                            << "Modality: CT";
    // The last @ has no partner and must not be left in the text.
    QTest::newRow("trailing @") << "@ContrastBolusAgent@@" << "IODINE"
                                << "IODINE";
    QTest::newRow("unknown keyword") << "x @NoSuchKeyword@" << ""
                                     << "";
    QTest::newRow("image number") << "@ImageNumber@" << "3/25"
                                  << "3/25";
    QTest::newRow("image size") << "@ImageSize@" << "512 x 512"
                                << "512 x 512";
    // The cell leaves a gap after the label, because the window values are a separate text item
    // there. Print has no such item and writes the numbers into the line.
    QTest::newRow("window") << "WL/WW @WindowsValue@" << "WL/WW "
                            << "WL/WW WL: 40 WW: 400";
}

// Runs the same template through both expansions. Both change the string in place, so it is set
// back to the template between the calls. The arguments 5 and 2 are the position and line that the
// window text must report afterwards.
void TstAnnotations::expansion()
{
    QFETCH(QString, line);
    QFETCH(QString, cell);
    QFETCH(QString, print);
    Shown shown(QStringLiteral("overlay/ct512.dcm"), 0, 2, 25);
    QString text = line;
    shown.cell->expandPlaceholders(text, shown.image, 5, 2, 4);
    QCOMPARE(text, cell);
    text = line;
    ZeGridBoxItem::expandAnnotationPlaceholders(text, shown.image, 25);
    QCOMPARE(text, print);
    if (line.contains(QLatin1String("WindowsValue"))) {
        // The cell places the image's own window text in the line's slot.
        ZeAnnotationText* window = shown.image->windowLevelText();
        QCOMPARE(window->parentItem(), shown.cell);
        QCOMPARE(window->position(), 5);
        QCOMPARE(window->line(), 2);
        QVERIFY(window->toPlainText().startsWith(QLatin1String("WC: 40")));
    }
}

void TstAnnotations::perFrameValueAndCache()
{
    const QString key = QStringLiteral("PerFrameFunctionalGroupsSequence.PlanePositionSequence.ImagePositionPatient");
    Shown shown(QStringLiteral("overlay/mf150.dcm"), 6, 6, 150);
    const QString frame6 = shown.image->dicom()->frameStringValue(key, 6);
    QVERIFY(!frame6.isEmpty());
    // The two frames must differ in this value, or an expansion that read frame 0 would pass
    // unnoticed.
    QVERIFY(frame6 != shown.image->dicom()->frameStringValue(key, 0));
    QString text = QLatin1Char('@') + key + QLatin1Char('@');
    shown.cell->expandPlaceholders(text, shown.image, 0, 1, 0);
    QCOMPARE(text, frame6);
    // Print reads the frame's value as the cell does, also for an image
    // whose cell never filled the cache.
    Shown other(QStringLiteral("overlay/mf150.dcm"), 6, 6, 150);
    text = QLatin1Char('@') + key + QLatin1Char('@');
    ZeGridBoxItem::expandAnnotationPlaceholders(text, other.image, 150);
    QCOMPARE(text, frame6);
    // Printing the value of frame 6 has left nothing in the cache under this key.
    QVERIFY(!other.image->cachedAnnotationValue(key, nullptr));

    // The cell fills the cache, print only reads it.
    Shown ct(QStringLiteral("overlay/ct512.dcm"), 0, 0, 1);
    text = QStringLiteral("@PatientSex@");
    ZeGridBoxItem::expandAnnotationPlaceholders(text, ct.image, 1);
    QVERIFY(!ct.image->cachedAnnotationValue(QStringLiteral("PatientSex"), nullptr));
    text = QStringLiteral("@PatientName@");
    ct.cell->expandPlaceholders(text, ct.image, 0, 1, 0);
    QString cached;
    QVERIFY(ct.image->cachedAnnotationValue(QStringLiteral("PatientName"), &cached));
    QCOMPARE(cached, QStringLiteral("DOE JOHN"));
    // Plants a value that differs from the file's own P1. If the printed text matches it, the
    // value can only have come from the cache.
    ct.image->cacheAnnotationValue(QStringLiteral("PatientID"), QStringLiteral("FROM CACHE"));
    text = QStringLiteral("@PatientID@");
    ZeGridBoxItem::expandAnnotationPlaceholders(text, ct.image, 1);
    QCOMPARE(text, QStringLiteral("FROM CACHE"));
}

void TstAnnotations::recordsAndTheirColours()
{
    // The cell overlay gives the letters the annotation colour, white.
    Shown shown(QStringLiteral("overlay/ct512.dcm"), 0, 2, 25, true);
    const QFont font(QStringLiteral("DejaVu Sans"), 9);
    const QList<tag_Annotation> list = ZeGridBoxItem::getAnnotations(shown.image, 25, font, Qt::white, {});
    QVERIFY(!list.isEmpty());
    // Template lines first, position by position, each with its template.
    QCOMPARE(list.first().templateText, QStringLiteral("@PatientName@"));
    QCOMPARE(list.first().text, QStringLiteral("DOE JOHN"));
    QVERIFY(list.first().firstText.isEmpty());
    QCOMPARE(list.first().font, font);
    QCOMPARE(find(list, 0, 5)->text, QString()); // "Acc: " of an empty accession
    // The image number 2 set above counts from 0, hence 3 of the 25 passed in.
    QCOMPARE(find(list, 7, 2)->text, QStringLiteral("3/25"));
    QCOMPARE(find(list, 7, 1)->text, QStringLiteral("WL: 40 WW: 400"));
    int letters = 0;
    for (const tag_Annotation& a : list) {
        // The side letters have no template and stand at positions 3 and 4, which tells them apart
        // from the template lines.
        const bool sideLetter = a.templateText.isEmpty() && (a.position == 3 || a.position == 4);
        letters += sideLetter ? 1 : 0;
        // White was asked for, yet the template lines must come out black and the side letters
        // dark grey.
        QCOMPARE(a.color, sideLetter ? QColor(Qt::darkGray) : QColor(Qt::black));
    }
    // An axial slice has its left and right letters.
    QCOMPARE(letters, 2);
    // Another colour stays.
    for (const tag_Annotation& a : ZeGridBoxItem::getAnnotations(shown.image, 25, font, Qt::green, {}))
        if (!a.templateText.isEmpty())
            QCOMPARE(a.color, QColor(Qt::green));
}

void TstAnnotations::windowLineFollowsTheChanges()
{
    Shown shown(QStringLiteral("overlay/ct512.dcm"), 0, 0, 1);
    ZeDicomImage* image = shown.image;
    QList<tag_CHANGES*> changes;
    // Captures the list by reference, so each call sees the records added since the last one. The
    // text is copied out before the temporary list goes away.
    auto windowLine = [&]() {
        return find(ZeGridBoxItem::getAnnotations(image, 1, QFont(), Qt::white, changes), 7, 1)->text;
    };
    QCOMPARE(windowLine(), QStringLiteral("WL: 40 WW: 400"));
    tag_CHANGES* recorded = change(image, tag_CHANGES::WindowLevel, 0);
    recorded->windowCenter = 60;
    recorded->windowWidth = 1500.5;
    changes << recorded;
    QCOMPARE(windowLine(), QStringLiteral("WL: 60 WW: 1500.5"));
    // A change of another frame of the object does not count.
    tag_CHANGES* otherFrame = change(image, tag_CHANGES::WindowLevel, 3);
    otherFrame->windowCenter = -500;
    otherFrame->windowWidth = 2;
    // Added last, so it would win over the 60/1500.5 record if the frame number were ignored.
    changes << otherFrame;
    QCOMPARE(windowLine(), QStringLiteral("WL: 60 WW: 1500.5"));
    tag_CHANGES* reset = change(image, tag_CHANGES::WindowLevel, 0);
    reset->defaultWindow = true;
    // The later record for the same frame takes over from the earlier one, and the text returns to
    // the 40/400 of the file.
    changes << reset;
    QCOMPARE(windowLine(), QStringLiteral("WL: 40 WW: 400"));
    qDeleteAll(changes);
}

void TstAnnotations::flipMarksOfThisImageOnly()
{
    QTranslator german;
    QVERIFY(german.load(QStringLiteral(":/resources/zeDICOM_de")));
    Shown shown(QStringLiteral("overlay/ct512.dcm"), 0, 0, 1);
    Shown other(QStringLiteral("overlay/ct512.dcm"), 0, 1, 1);
    // Both images come from the same file and would share one SOP instance UID. The new UID makes
    // the change record belong to the other image alone.
    other.image->setSopInstanceUid(QStringLiteral("1.2.3.4"));
    QList<tag_CHANGES*> changes{change(other.image, tag_CHANGES::HorizontalFlip, 0)};
    shown.image->setHorizontalFlip(true);
    QVERIFY(shown.image->horizontalFlipItem());
    // The image is flipped and has its flip item, but the only record names another image, so
    // there is no mark. Adding a record for this image below brings it out.
    QVERIFY(!find(ZeGridBoxItem::getAnnotations(shown.image, 1, QFont(), Qt::white, changes), 7, 4));
    changes << change(shown.image, tag_CHANGES::HorizontalFlip, 0);
    QCOMPARE(find(ZeGridBoxItem::getAnnotations(shown.image, 1, QFont(), Qt::white, changes), 7, 4)->text,
             QStringLiteral("HF"));
    qDeleteAll(changes);

    // The mark's text is the catalogue's.
    QCoreApplication::installTranslator(&german);
    // A new image is loaded and flipped with the translator already installed, and its mark must
    // then read FO instead of HF.
    Shown translated(QStringLiteral("overlay/ct512.dcm"), 0, 0, 1);
    translated.image->setHorizontalFlip(true);
    QList<tag_CHANGES*> flips{change(translated.image, tag_CHANGES::HorizontalFlip, 0)};
    QCOMPARE(find(ZeGridBoxItem::getAnnotations(translated.image, 1, QFont(), Qt::white, flips), 7, 4)->text,
             QStringLiteral("FO"));
    // Taken out again so that the next test, which expects VF, sees untranslated texts.
    QCoreApplication::removeTranslator(&german);
    qDeleteAll(flips);
}

void TstAnnotations::nullInput()
{
    QVERIFY(ZeGridBoxItem::getAnnotations(nullptr, 3, QFont(), Qt::white, {}).isEmpty());
    Shown shown(QStringLiteral("overlay/ct512.dcm"), 0, 0, 1);
    tag_CHANGES* flip = change(shown.image, tag_CHANGES::VerticalFlip, 0);
    shown.image->setVerticalFlip(true);
    // Null entries on both sides of the real record: they must be skipped without ending the
    // search.
    const QList<tag_CHANGES*> changes{nullptr, flip, nullptr};
    QCOMPARE(find(ZeGridBoxItem::getAnnotations(shown.image, 1, QFont(), Qt::white, changes), 7, 5)->text,
             QStringLiteral("VF"));
    delete flip;
}

void TstAnnotations::layoutChangeStartsEmptyVisibleCells()
{
    FakeHost host;
    QScopedPointer<ZeGridBoxItem> box(shownBox(&host, 0, plainSeries(QStringLiteral("9.30."), 12), 2, 2));
    const QList<ZeGridItem*> visible = box->getCurrentViewGridItems(ZeGridBoxItem::Still, true);
    QVERIFY(visible.size() >= 4);
    // Some cells must lie out of view, or the loop below could not show that they get no
    // indicator.
    QVERIFY(visible.size() < box->allGridItems().size());
    // One visible cell already shows its image.
    ZeDicomImage* image = loadImage(QStringLiteral("overlay/ct-narrow.dcm"));
    ZeGridItem* filled = visible.first();
    filled->setImage(image, nullptr, 0, 0, false)->addRef();
    box->layoutIsChanged();
    for (ZeGridItem* cell : box->allGridItems()) {
        // Only a cell that is in view and still without an image may wait. The filled cell and the
        // cells out of view must have no indicator at all.
        const bool waits = visible.contains(cell) && cell != filled;
        QCOMPARE(cell->progressIndicator() != nullptr, waits);
        if (waits)
            QVERIFY(cell->progressIndicator()->isWaiting() && cell->progressIndicator()->isVisible());
    }
    // As in Shown, the cell lets go of the image before it is deleted. The box is destroyed only
    // after that, at the end of the scope.
    filled->removeItems();
    drop(image);
}

// Supplies main with the application object that fonts and graphics items need. The moc file is
// included below because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(TstAnnotations)
#include "tst_annotations.moc"
