// The series information rows and panel, the series description button and
// the previews widgets, with screen sizes from the screen-size source.
#include "FrameTestWindow.h"
#include "ZeCineButtons.h"
#include "ZeGridButton.h"
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZePreview.h"
#include "ZePreviewWidgets.h"
#include "ZePreviewsBarListMenuAction.h"
#include "ZeResources.h"
#include "ZeScreenFont.h"
#include "ZeSeriesDescriptionButton.h"
#include "ZeSeriesInformation.h"
#include "ZeSetup.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTranslator>
#include <QtTest>

#include <memory>

namespace {

using SeriesLists = QList<QList<ZeDicomDirNode*>*>;

// The installed source ignores the index it is called with, so the same size is reported whichever
// screen is asked for. It stays in force until cleanup() replaces it with an empty one.
void setScreenSize(QSize size)
{
    // The size is captured by value because the source is called long after this function has
    // returned.
    ZeScreenFont::setScreenSizeSource([size](int) { return size; });
}

// ZE_FIXTURES_DIR has to be defined as a string literal by the build, as it is joined to the path
// at compile time. Names are passed without an extension.
QString fixture(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/widgets/info/") + name;
}

// One series of `count` nodes with the directory fields the rows read.
QList<ZeDicomDirNode*>* describedSeries(int count, const QString& patientName)
{
    // The caller owns both the list and its nodes; the tests hand them to deleteLists().
    auto* series = new QList<ZeDicomDirNode*>;
    for (int k = 0; k < count; ++k) {
        auto* node = new ZeDicomDirNode;
        node->setPatientId(QStringLiteral("W1"));
        node->setPatientName(patientName);
        node->setPatientSex(QStringLiteral("F"));
        node->setPatientBirthDate(QStringLiteral("01/02/1970"));
        // This number is what the "Series Number" row shows; it has nothing to do with the
        // position of the series in the outer list.
        node->setSeriesIndex(3);
        node->setModality(QStringLiteral("CT"));
        node->setSeriesTime(QTime(10, 15, 30));
        node->setStudyInstanceUid(QStringLiteral("1.2.3"));
        node->setAccessionNumber(QStringLiteral("ACC7"));
        node->setStudyDescription(QStringLiteral("Head"));
        node->setStudyDateTime(QStringLiteral("05/03/2019 10:15:30"));
        series->append(node);
    }
    return series;
}

// Frees the nodes, then the inner lists that held them. The outer list belongs to the caller and
// is just emptied.
void deleteLists(SeriesLists* lists)
{
    for (QList<ZeDicomDirNode*>* series : qAsConst(*lists)) {
        // qDeleteAll dereferences the list, so a null entry has to be skipped here, while the
        // delete below accepts null.
        if (series)
            qDeleteAll(*series);
        delete series;
    }
    // Leaves no dangling pointers behind in the caller's list.
    lists->clear();
}

// The returned pointer owns the image wrapper. The result of load() is not looked at here, so a
// test that depends on the file's content has to notice a failure through the rows it gets.
std::unique_ptr<ZeDicomImage> imageOf(const QString& name)
{
    auto* dicom = new ZeDicom(fixture(name));
    dicom->load();
    return std::unique_ptr<ZeDicomImage>(new ZeDicomImage(dicom));
}

// Order and duplicates are kept, so comparing the result with an expected list checks the sequence
// of the rows as well as their presence.
QStringList names(const ZeInformationRows& rows)
{
    QStringList result;
    for (const auto& row : rows)
        result.append(row.first);
    return result;
}

// Finds the row with the given name, skipping `occurrence` earlier ones. The fallback text differs
// from an empty string, so a test can tell a missing row from a row with an empty value.
QString valueOf(const ZeInformationRows& rows, const QString& name, int occurrence = 0)
{
    for (const auto& row : rows) {
        // The counter goes down just on a matching name, because && stops at the first false part.
        // For "Id" with occurrence 1, the patient's Id compares 1 with 0 and leaves 0, then the
        // study's Id matches and gives "1.2.3".
        if (row.first == name && occurrence-- == 0)
            return row.second;
    }
    return QStringLiteral("<no row>");
}

} // namespace

// QtTest runs the private slots as tests, feeding a slot such as rows() once per row of its
// rows_data() partner. The helpers above build the directory lists and images; the tests pass them
// to seriesInformationRows() or drive the widgets directly. The screen-size source is state shared
// by the whole process, so it is reset between tests. QVERIFY and QCOMPARE return from the slot on
// failure, which makes the order of checks and clean-up matter.
class TstInformation : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this after each test function and data row, even when a check failed and
    // returned early, so a large-screen size can't leak into the next test.
    void cleanup() { ZeScreenFont::setScreenSizeSource({}); }

    // The setup's large-screen sizes read the same source as the font rule.
    void setupSizesFollowTheSource()
    {
        setScreenSize(QSize(2560, 1600));
        QCOMPARE(ZeSetup::screenFontSize(0), 20);
        QCOMPARE(ZeSetup::screenMenuWidth(0), 150);
        setScreenSize(QSize(1920, 1080));
        // Here -1 means that no large-screen size applies and the default is to be kept.
        QCOMPARE(ZeSetup::screenFontSize(0), -1);
        QCOMPARE(ZeSetup::screenMenuWidth(0), -1);
    }

    // The seriesRows column lists just the names between the "SERIES" and "STUDY" headings; rows()
    // adds the fixed patient and study names around them.
    void rows_data()
    {
        QTest::addColumn<QString>("image");   // empty: no image
        QTest::addColumn<QStringList>("seriesRows");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("seriesDate");
        const QString uid = QStringLiteral("Series Instance UID");
        // Without an image the description, series date and instance UID rows are absent; what
        // remains comes from the directory nodes.
        QTest::newRow("no image") << QString()
                                  << QStringList{"Series Number", "Modality", "Series time", "Number of images"}
                                  << QString() << QStringLiteral("<no row>");
        QTest::newRow("plain") << QStringLiteral("PLAIN")
                               << QStringList{"Description", "Series Number", "Modality", "Series Date",
                                              "Series time", uid, "Number of images"}
                               << QStringLiteral("CT axial") << QStringLiteral("05/03/2019");
        // A missing description keeps its row and shows a fallback text, unlike a missing series
        // date, which drops the row in the next case.
        QTest::newRow("no description") << QStringLiteral("NODESC")
                                        << QStringList{"Description", "Series Number", "Modality", "Series Date",
                                                       "Series time", uid, "Number of images"}
                                        << QStringLiteral("No name") << QStringLiteral("05/03/2019");
        QTest::newRow("no series date") << QStringLiteral("NODATE")
                                        << QStringList{"Description", "Series Number", "Modality", "Series time",
                                                       uid, "Number of images"}
                                        << QStringLiteral("CT axial") << QStringLiteral("<no row>");
        // The tags are expected back unchanged: the rows carry raw text, and it is up to the
        // widget to show it as plain text.
        QTest::newRow("markup") << QStringLiteral("MARKUP")
                                << QStringList{"Description", "Series Number", "Modality", "Series Date",
                                               "Series time", uid, "Number of images"}
                                << QStringLiteral("<b>x</b>") << QStringLiteral("05/03/2019");
    }

    void rows()
    {
        QFETCH(QString, image);
        QFETCH(QStringList, seriesRows);
        QFETCH(QString, description);
        QFETCH(QString, seriesDate);
        // The two series differ in patient name and length, so reading the wrong list would show
        // up as "OTHER^ONE" or as 1 image instead of 4.
        SeriesLists lists{describedSeries(1, QStringLiteral("OTHER^ONE")), describedSeries(4, QStringLiteral("DOE JANE"))};
        std::unique_ptr<ZeDicomImage> item = image.isEmpty() ? nullptr : imageOf(image);
        // An image without its DICOM object would also yield rows, with "No name" as description,
        // so that case is ruled out before comparing.
        if (item)
            QVERIFY(item->dicom());
        const ZeInformationRows rows = seriesInformationRows(lists, 1, item.get());
        const QStringList expected = QStringList{"PATIENT", "Id", "Name", "Sex", "BirthDate", "SERIES"} + seriesRows +
                                     QStringList{"STUDY", "Id", "Accession Number", "Description", "Study Date"};
        QCOMPARE(names(rows), expected);
        // The value "_title_" marks a row as a section heading. The first two headings have fixed
        // positions, 0 and 5, as four patient rows lie between them.
        QCOMPARE(rows.at(0).second, QStringLiteral("_title_"));
        QCOMPARE(rows.at(5).second, QStringLiteral("_title_"));
        // This heading is looked up by name because its position depends on the series rows: 10
        // without an image, 13 for the plain one.
        QCOMPARE(valueOf(rows, "STUDY"), QStringLiteral("_title_"));
        QCOMPARE(valueOf(rows, "Name"), QStringLiteral("DOE JANE"));
        QCOMPARE(valueOf(rows, "Id"), QStringLiteral("W1"));
        QCOMPARE(valueOf(rows, "Id", 1), QStringLiteral("1.2.3"));
        QCOMPARE(valueOf(rows, "Series Number"), QStringLiteral("3"));
        QCOMPARE(valueOf(rows, "Series time"), QStringLiteral("10:15:30"));
        QCOMPARE(valueOf(rows, "Number of images"), QStringLiteral("4"));
        QCOMPARE(valueOf(rows, "Study Date"), QStringLiteral("05/03/2019 10:15:30"));
        // With an image the description comes right after the heading at 5. Without one, the first
        // "Description" row is the study's, so the check would compare the wrong value.
        if (item)
            QCOMPARE(rows.at(6), qMakePair(QStringLiteral("Description"), description));
        QCOMPARE(valueOf(rows, "Series Date"), seriesDate);
        if (item)
            QCOMPARE(valueOf(rows, "Series Instance UID"), QStringLiteral("1.2.826.0.1.3680043.2.1143.9.2.1"));
        deleteLists(&lists);
    }

    // Missing directory fields give empty values, never a missing row; an
    // image whose DICOM object is gone gives "No name" and no file rows.
    void rowsOfSparseData()
    {
        SeriesLists lists{new QList<ZeDicomDirNode*>{new ZeDicomDirNode}};
        std::unique_ptr<ZeDicomImage> item = imageOf(QStringLiteral("PLAIN"));
        // Destroys the DICOM object behind the image's back. The image's pointer turns null
        // instead of dangling, which the next check confirms, and the image itself is still passed
        // on.
        delete item->dicom().data();
        QVERIFY(!item->dicom());
        const ZeInformationRows rows = seriesInformationRows(lists, 0, item.get());
        // Six rows up to the "SERIES" heading, five for the series (description, number, modality,
        // time, image count) and five for the study make 16.
        QCOMPARE(rows.size(), 16);
        // Comparing with an empty string also proves that the row exists, since valueOf() gives
        // "<no row>" for a missing one.
        QCOMPARE(valueOf(rows, "Name"), QString());
        QCOMPARE(valueOf(rows, "Series time"), QString());
        QCOMPARE(valueOf(rows, "Description"), QStringLiteral("No name"));
        QCOMPARE(valueOf(rows, "Series Date"), QStringLiteral("<no row>"));
        deleteLists(&lists);
    }

    void noRows_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("emptySeries");
        QTest::newRow("index -1") << -1 << false;
        // The test builds two series, so 2 is the first index out of range.
        QTest::newRow("index past the end") << 2 << false;
        QTest::newRow("empty series") << 1 << true;
    }

    void noRows()
    {
        QFETCH(int, index);
        QFETCH(bool, emptySeries);
        // The empty case is a valid list with no nodes, so the index passes a range check but
        // there is no first node to read fields from.
        SeriesLists lists{describedSeries(2, QStringLiteral("A")),
                          emptySeries ? new QList<ZeDicomDirNode*> : describedSeries(1, QStringLiteral("B"))};
        QVERIFY(seriesInformationRows(lists, index).isEmpty());
        // Index 0 is out of range too when there are no series at all.
        QVERIFY(seriesInformationRows(SeriesLists(), 0).isEmpty());
        deleteLists(&lists);
    }

    // Values 20-point bold and titles 23-point bold on a large screen, the
    // default sizes elsewhere; DICOM text is shown with its markup.
    void panelFonts_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<int>("valuePoints");   // -1: the default size
        QTest::newRow("2560x1600") << QSize(2560, 1600) << 20;
        QTest::newRow("1920x1080") << QSize(1920, 1080) << -1;
    }

    void panelFonts()
    {
        QFETCH(QSize, screen);
        QFETCH(int, valuePoints);
        setScreenSize(screen);
        FrameTestWindow window;
        // A heading becomes one label and an ordinary row two, name and value, so these three rows
        // give 1 + 2 + 2 = 5 labels.
        const ZeInformationRows rows{{"SERIES", "_title_"}, {"Description", "<b>x</b>"}, {"Modality", "CT"}};
        ZeInformationMenu menu(&window, rows, nullptr, nullptr, nullptr);
        QVERIFY(!menu.isVisible());
        // Shown, so that the style sheet has been applied to the labels.
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        // The indexes below rely on findChildren returning the labels in the order in which they
        // were added to the panel.
        const QList<QLabel*> labels = menu.widget()->findChildren<QLabel*>();
        QCOMPARE(labels.size(), 5);
        // Off a large screen the expected size comes from the application's default font, so the
        // test doesn't depend on the machine's settings.
        const int base = valuePoints > 0 ? valuePoints : QFont().pointSize();
        QLabel* title = labels.at(0);
        QCOMPARE(title->text(), QStringLiteral("SERIES"));
        // Headings are three points larger than the values: 23 on the large screen, where the
        // values have 20.
        QCOMPARE(title->font().pointSize(), base + 3);
        QCOMPARE(title->font().weight(), int(QFont::Bold));
        QCOMPARE(labels.at(1)->text(), QStringLiteral("Description : "));
        QCOMPARE(labels.at(1)->font().pointSize(), base);
        QCOMPARE(labels.at(1)->font().weight(), int(QFont::Normal));
        QLabel* markup = labels.at(2);
        QCOMPARE(markup->font().pointSize(), base);
        QCOMPARE(markup->font().weight(), int(QFont::Bold));
        QCOMPARE(markup->textFormat(), Qt::PlainText);
        QCOMPARE(markup->text(), QStringLiteral("<b>x</b>"));
        // Shown as text, the tags take their room.
        QVERIFY(markup->sizeHint().width() >= QFontMetrics(markup->font()).horizontalAdvance(QStringLiteral("<b>x</b>")));
        for (QLabel* label : labels)
            QCOMPARE(label->textFormat(), Qt::PlainText);
        // The sheet is compared character by character, so the spaces around this piece count. It
        // is left out entirely at the default size.
        const QString f = valuePoints > 0 ? QStringLiteral(" font-size: 20px; ") : QString();
        // The background is read from the application palette, so the comparison holds under
        // whichever theme the test runs.
        QCOMPARE(menu.styleSheet(), QStringLiteral("QLabel { border: 0px solid transparent; ") +
                                        QStringLiteral("} QMenu { background-color: ") +
                                        QApplication::palette().color(QPalette::Current, QPalette::Window).name() +
                                        QStringLiteral(";") + f + QStringLiteral("border: 1px solid lightgray;}"));
    }

    // The panel hangs under its button, no taller than the view minus 5,
    // and a second click hides it; the bar's double click asks for the
    // enlarged box.
    void panelOpening()
    {
        FrameTestWindow window;
        window.resize(800, 600);
        auto* view = new QWidget(&window);
        // The height of 200 is what limits the panel: 200 - 5 = 195.
        view->setGeometry(0, 30, 800, 200);
        auto* bar = new ZeInformationBar(&window);
        bar->setGeometry(0, 0, 800, 30);
        auto* button = new ZeSeriesDescriptionButton(&window, 0, bar);
        button->setGeometry(200, 2, 400, 24);
        ZeInformationRows rows;
        // Forty rows can't fit into 195 pixels, so the height limit really comes into play.
        for (int i = 0; i < 40; ++i)
            rows.append(qMakePair(QStringLiteral("Row %1").arg(i), QStringLiteral("value")));
        auto* menu = new ZeInformationMenu(&window, rows, view, button, &window);
        // Both clicks below go through this toggle: the first shows the panel, the second hides
        // it.
        QObject::connect(button, &QToolButton::clicked, menu, &ZeInformationMenu::showOrHide);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(menu->isVisible());
        QCOMPARE(menu->maximumHeight(), 195);
        QVERIFY(menu->height() <= 195);
        // The panel is centred under the button and overlaps its last pixel row. The integer
        // division matters: for a 400-pixel button and a 300-pixel panel, 399 / 2 gives 199 and
        // 199 - 150 = 49, while dividing by 2.0 would give 49.5, rounded to 50. The point is
        // mapped to the window because pos() is relative to the parent.
        const QPoint anchor = button->mapTo(&window, QPoint(qRound((button->width() - 1) / 2 - menu->width() / 2.0),
                                                            button->height() - 1));
        QCOMPARE(menu->pos(), anchor);
        QTest::mouseClick(button, Qt::LeftButton);
        QVERIFY(!menu->isVisible());

        QSignalSpy enlarge(bar, &ZeInformationBar::fullScreen);
        // The point lies left of the button, which starts at x = 200, so the bar itself gets the
        // double click. The press and release that belong to it must not raise further signals.
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(50, 10));
        QCOMPARE(enlarge.count(), 1);
    }

    // The full text is cut at once and a wider button shows more of it again.
    void descriptionButton()
    {
        FrameTestWindow window;
        auto* button = new ZeSeriesDescriptionButton(&window, 1, &window);
        QCOMPARE(button->shownSeriesIndex(), -1);
        QCOMPARE(button->popupMode(), QToolButton::InstantPopup);
        QVERIFY(button->autoRaise());
        QCOMPARE(button->minimumHeight(), 21);
        // The width is set before the text, because setFullText() cuts to the current width, here
        // 80, without waiting for a resize or for the button to be shown.
        button->resize(80, 24);
        const QString text = QStringLiteral("DOE JANE / A rather long series description");
        button->setText(text);
        button->setFullText(text);
        QCOMPARE(button->fullText(), text);
        QCOMPARE(button->text(), button->fontMetrics().elidedText(text, Qt::ElideRight, 80));
        QVERIFY(button->text() != text);
        // Qt holds back resize events for hidden widgets, so the button has to be visible before
        // the wider size can bring the text back.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        button->resize(2000, 24);
        QTRY_COMPARE(button->text(), text);
    }

    // A thumbnail stays within 120 x 180 whatever its text; its style is
    // 11 px even on a large screen.
    void previewSize()
    {
        // ZeSetup reports a font size of 20 for this screen, which makes the fixed 11 px below a
        // real check.
        setScreenSize(QSize(2560, 1600));
        FrameTestWindow window;
        QPixmap pixmap(300, 300);
        pixmap.fill(Qt::gray);
        // Both the icon and the text ask for more than 120 pixels, so the size limits are put to
        // the test.
        ZePreview preview(QStringLiteral("A very long series description that would widen any button\n12 images"),
                          QIcon(pixmap), QSize(200, 200), &window);
        preview.updateStyleSheet();
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        preview.resize(preview.sizeHint());
        QVERIFY(preview.width() <= 120);
        QVERIFY(preview.height() <= 180);
        // Together with the upper limit checked above, this pins the width to exactly 120.
        QCOMPARE(preview.minimumWidth(), 120);
        QVERIFY(preview.isCheckable());
        QCOMPARE(preview.toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(preview.styleSheet(),
                 QStringLiteral("QToolButton {  font-size:11px; border: 1px solid #8f8f91;}QToolButton:checked {"
                                "border: 1px solid blue;background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,"
                                "stop: 0 #cacbce, stop: 1 #d6d7da);}"));
    }

    void previewElementAndClone()
    {
        FrameTestWindow window;
        ZePreview preview(QStringLiteral("CT\n4 images"), QIcon(), QSize(64, 64), &window);
        preview.setElement(QStringLiteral("1.2.3.4"), 0, QStringLiteral("IMAGE"));
        // An empty SOP leaves the stored one in place, while the frame number and type are still
        // overwritten.
        preview.setElement(QString(), 5, QStringLiteral("PRESENTATION"));
        QCOMPARE(preview.element().sSOP, QStringLiteral("1.2.3.4"));
        QCOMPARE(preview.element().iFrameNumber, 5);
        QCOMPARE(preview.element().sType, QStringLiteral("PRESENTATION"));
        preview.setImageCount(4);
        preview.setIconLoaded(true);
        preview.setStudyIndex(2);
        preview.setStudyDescription(QStringLiteral("Head"));
        preview.updateStyleSheet();
        // Checked on purpose, so that the copy's unchecked state shows that clone() doesn't carry
        // it over.
        preview.setChecked(true);

        // The copy has no parent to delete it, so the caller has to, as done at the end. It still
        // remembers the owner window, which is kept apart from the QObject parent.
        QPointer<ZePreview> copy = preview.clone();
        QVERIFY(copy);
        QVERIFY(!copy->parent());
        QVERIFY(copy->isCheckable());
        QVERIFY(!copy->isChecked());
        QCOMPARE(copy->text(), preview.text());
        QCOMPARE(copy->iconSize(), QSize(64, 64));
        QVERIFY(copy->element() == preview.element());
        QCOMPARE(copy->imageCount(), 4);
        QVERIFY(copy->iconLoaded());
        QCOMPARE(copy->studyIndex(), 2);
        QCOMPARE(copy->studyDescription(), QStringLiteral("Head"));
        QCOMPARE(copy->ownerWindow(), &window);
        QCOMPARE(copy->styleSheet(), preview.styleSheet());
        QCOMPARE(copy->maximumSize(), QSize(120, 180));
        delete copy.data();
    }

    void seriesEntry()
    {
        QObject owner;
        // Declared after its parent, the entry is destroyed first and detaches itself; in the
        // other order the parent would try to delete an object on the stack.
        ZePreviewsBarListMenuAction entry(QStringLiteral("CT axial"), &owner);
        QVERIFY(entry.element().sSOP.isEmpty());
        QCOMPARE(entry.imageCount(), 0);
        tag_BUFFER_ELEMENT element;
        element.sSOP = QStringLiteral("1.2.3");
        // The numbers all differ, so two fields swapped in setElement() or clone() would be
        // noticed.
        element.iFrameNumber = 2;
        element.iIndex = 7;
        element.sType = QStringLiteral("IMAGE");
        element.iReserved1 = 8;
        element.iReserved2 = 9;
        entry.setElement(element);
        const tag_BUFFER_ELEMENT stored = entry.element();
        QCOMPARE(stored.sSOP, element.sSOP);
        QCOMPARE(stored.iFrameNumber, 2);
        QCOMPARE(stored.iIndex, 7);
        QCOMPARE(stored.sType, element.sType);
        QCOMPARE(stored.iReserved1, 8);
        QCOMPARE(stored.iReserved2, 9);
        entry.setImageCount(12);
        QPixmap pixmap(8, 8);
        pixmap.fill(Qt::red);
        entry.setIcon(QIcon(pixmap));
        entry.setToolTip(QStringLiteral("12 images"));
        entry.setData(QStringLiteral("1.2.3"));
        entry.setCheckable(true);
        entry.setChecked(true);

        QObject menu;
        // Here clone() takes a parent, which owns the copy and deletes it when `menu` goes out of
        // scope.
        QPointer<ZePreviewsBarListMenuAction> copy = entry.clone(&menu);
        QVERIFY(copy);
        QCOMPARE(copy->parent(), &menu);
        QCOMPARE(copy->text(), QStringLiteral("CT axial"));
        QVERIFY(!copy->icon().isNull());
        QCOMPARE(copy->toolTip(), QStringLiteral("12 images"));
        QCOMPARE(copy->data().toString(), QStringLiteral("1.2.3"));
        QCOMPARE(copy->element().iIndex, 7);
        QCOMPARE(copy->element().iReserved2, 9);
        // Unlike ZePreview::clone(), this one doesn't take the image count along: the entry has 12
        // and the copy starts at 0. The checked state isn't copied either.
        QCOMPARE(copy->imageCount(), 0);
        QVERIFY(!copy->isChecked());
        // Changing the copy leaves the window's entry alone.
        tag_BUFFER_ELEMENT other;
        other.sSOP = QStringLiteral("9.9");
        copy->setElement(other);
        QCOMPARE(entry.element().sSOP, QStringLiteral("1.2.3"));
    }

    // An eliding study label shows less when narrower and more when wider;
    // a wrapping one shows its whole text; both as plain text.
    void studyLabel()
    {
        setScreenSize(QSize(2560, 1600));
        FrameTestWindow window;
        const QString text = QStringLiteral("<i>Brain</i> with and without contrast, study of 2019");
        // The two extra arguments make this an eliding label; the one built without them further
        // down wraps its text.
        ZePreviewStudyLabel label(&window, text, 300, true);
        QCOMPARE(label.fullText(), text);
        QCOMPARE(label.textFormat(), Qt::PlainText);
        QCOMPARE(label.styleSheet(), QStringLiteral("QLabel {  font-size: 20px; border: 1px solid #8f8f91;}"));
        label.show();
        QVERIFY(QTest::qWaitForWindowExposed(&label));
        label.resize(150, 30);
        // The text is cut to the full label width, with nothing taken off for the border. The
        // retry gives the resize event time to arrive.
        QTRY_COMPARE(label.text(), label.fontMetrics().elidedText(text, Qt::ElideRight, 150));
        const QString narrow = label.text();
        label.resize(260, 30);
        QTRY_VERIFY(label.text().length() > narrow.length());
        QCOMPARE(label.text(), label.fontMetrics().elidedText(text, Qt::ElideRight, 260));

        ZePreviewStudyLabel current(&window, QStringLiteral("current study"));
        QVERIFY(current.wordWrap());
        QCOMPARE(current.text(), QStringLiteral("current study"));
        QVERIFY(!current.elides());
    }

    // The texts are found under their classes' contexts, the rows' names
    // under the description button's.
    void translations_data()
    {
        QTest::addColumn<QString>("locale");
        // The order must match the `shown` list in translations(): grid menu text, grid button
        // tip, frame time button tip, first heading, fallback description.
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("it") << QStringLiteral("it_IT")
                            << QStringList{"Non consentito", "Cambia griglia", "Diminuisci/Aumenta velocità",
                                           "PAZIENTE", "Senza nome"};
        QTest::newRow("de") << QStringLiteral("de_DE")
                            << QStringList{"Nicht erlaubt", QString::fromUtf8("Raster a\xcc\x88ndern"),
                                           QString::fromUtf8("Geschwindigkeit verringern/erho\xcc\x88hen"),
                                           "PATIENT", "Kein Name"};
    }

    void translations()
    {
        QFETCH(QString, locale);
        QFETCH(QStringList, texts);
        // The translation files are loaded from the resource system, so the resources have to be
        // registered first.
        ZeResources::init();
        QTranslator translator;
        QVERIFY(translator.load(QStringLiteral(":/resources/zeDICOM_") + locale));
        QVERIFY(QCoreApplication::installTranslator(&translator));
        SeriesLists lists{describedSeries(1, QStringLiteral("A"))};
        // This image has no description, so the row at index 6 holds the translated "No name".
        std::unique_ptr<ZeDicomImage> item = imageOf(QStringLiteral("NODESC"));
        const ZeInformationRows rows = seriesInformationRows(lists, 0, item.get());
        FrameTestWindow window;
        // Must come before the button is built, since that is when the warning is printed. QtTest
        // fails the test if the announced message doesn't appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("No such slot"));
        ZeGridButton button(&window, true, &window);
        // The texts are collected while the translator is installed and compared after the
        // clean-up, so a failed comparison can't skip the removal or the freeing of the lists.
        const QStringList shown{QCoreApplication::translate("ZeGridMenu", "Not allowed"), button.toolTip(),
                                ZeFrameTimeButton(nullptr).toolTip(), rows.at(0).first, rows.at(6).second};
        QCoreApplication::removeTranslator(&translator);
        deleteLists(&lists);
        QCOMPARE(shown, texts);
    }

    void scrollArea()
    {
        ZeScrollArea area;
        QVERIFY(area.widgetResizable());
        QCOMPARE(area.minimumWidth(), 140);
        auto* contents = new QWidget;
        // With 2000 pixels of content in a 300-pixel area, the scroll value of 500 used below is
        // well within range.
        contents->setMinimumSize(100, 2000);
        area.setWidget(contents);
        area.resize(160, 300);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        // The spy starts after the area is shown, so scrolling caused by the first layout isn't
        // counted.
        QSignalSpy moved(&area, &ZeScrollArea::scrollAreaMoved);
        area.centerOnClick(QPoint(0, 500));
        // The y of the point is taken over as the scroll value, so the point ends up at the top
        // edge of the view.
        QCOMPARE(area.verticalScrollBar()->value(), 500);
        QCOMPARE(moved.count(), 1);

        ZePreviewWidget panel(3);
        QCOMPARE(panel.boxNumber(), 3);
    }
};

// The moc file is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TstInformation)
#include "tst_information.moc"
