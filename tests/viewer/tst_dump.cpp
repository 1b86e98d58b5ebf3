// The DICOM dump: the rows read from a loaded file, the dialog's tabs, copy,
// title, size and style, and the box's one dialog at a time.
#include "FrameTestWindow.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeDicomLocker.h"
#include "ZeDumpRows.h"
#include "ZeDumpWidget.h"
#include "ZeFakeHost.h"
#include "ZeGridBoxItem.h"
#include "ZeScreenFont.h"
#include "ZeViewerTestNodes.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdatset.h"
#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcelem.h"
#include "dcmtk/dcmdata/dcfilefo.h"
#include "dcmtk/dcmdata/dcitem.h"
#include "dcmtk/dcmdata/dcsequen.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QScreen>
#include <QTableView>
#include <QTest>

#include <memory>

namespace {

// ZE_FIXTURES_DIR has to be defined by the build as a string literal, since it is joined with the
// slash at compile time.
QString fixture(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/") + name;
}

// A file loaded as the cache worker loads it, with its medium path.
std::unique_ptr<ZeDicom> loaded(const QString& path)
{
    auto dicom = std::make_unique<ZeDicom>(path);
    dicom->load();
    dicom->setSourcePath(path);
    return dicom;
}

// Finds the row of a tag after passing over the given number of earlier matches. The count goes
// down only on a match, because && tests the tag first: with skip 1 the first match compares 1
// with 0 and moves on, the second compares 0 with 0 and is returned. Null means too few matches.
// The pointer leads into the caller's list, so that list must stay alive and unchanged while it is
// used.
const ZeDumpRow* rowWithTag(const QList<ZeDumpRow>& rows, const QString& tag, int skip = 0)
{
    for (const ZeDumpRow& row : rows) {
        if (row.tagText == tag && skip-- == 0)
            return &row;
    }
    return nullptr;
}

// Tells whether DCMTK holds the element's value in memory, without causing it to be read: finding
// the element and asking valueLoaded leave the value where it is. The lock is held for the whole
// look at the dataset. An element that is missing gives false too, so false alone does not prove
// that the element exists.
bool loadedValue(ZeDicom* dicom, const DcmTagKey& key)
{
    ZeDicomLocker lock(dicom->dcmtkLock());
    DcmElement* element = nullptr;
    if (dicom->dataset()->findAndGetElement(key, element).bad() || !element)
        return false;
    return element->valueLoaded();
}

// Gives the box a fixed grid area, from which the size of its dialog follows: 1000 x 500 leads to
// the minimum of 600 x 400 checked below, six tenths of the width and eight tenths of the height.
class SizedHost : public FakeHost
{
public:
    QSize gridAreaSize() const override { return QSize(1000, 500); }
};

// A box over a series of one node, with the caller as its owner. The host is only pointed to, so
// it must outlive the box.
ZeGridBoxItem* dumpBox(FakeHost* host)
{
    return new ZeGridBoxItem(0, {plainSeries(QStringLiteral("A"), 1)}, true, true, true, true,
                             QColor(Qt::black), QFont(QStringLiteral("Arial")), QColor(Qt::white),
                             QPen(Qt::green), 10, 2, false, false, QColor(Qt::green), QColor(Qt::blue),
                             QColor(Qt::blue), 4.0, false, host);
}

} // namespace

// The first tests work on the row list alone, the next ones on a dialog built directly, the others
// on the dialog a box opens through its button. A dialog built directly lives on the stack and
// must not be closed, since it deletes itself on close; one opened by a box is closed and then
// waited for.
class TstDump : public QObject
{
    Q_OBJECT

private slots:
    // Runs after every test and every data row, also after a failed one, so that a screen size set
    // by a style test does not reach the next test.
    void cleanup() { ZeScreenFont::setScreenSizeSource({}); }
    void rows_data();
    void rows();
    void metaRowsComeFirst();
    void largeValueStaysOnDisk();
    void tabsPickTheirTags();
    void dialog();
    void manySmallElementsFillAsTheViewScrolls();
    void copyTakesTheCell();
    void styleFollowsTheScreen_data();
    void styleFollowsTheScreen();
    void boxKeepsOneDialog();
    void uidsWiderThanTheScreenKeepBothEnds();
    void patientRowsInTheirCharacterSet_data();
    void patientRowsInTheirCharacterSet();
    void itemOfItsOwnCharacterSet();
};

// The lengths are those stored in the file, not those of the text shown. ORIGINAL\PRIMARY\AXIAL
// has 22 characters, and its two backslashes separate three values, hence VM 3. The private value
// has 13 characters and is padded to the even length 14. Where the value column is empty the
// length still gives the true size, such as 5000 for the profile.
void TstDump::rows_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("occurrence");
    QTest::addColumn<QStringList>("expected"); // description, vr, value, vm, length
    QTest::newRow("pixel data listed without its value")
        << "dump/dump.dcm"
        << "(7fe0,0010)" << 0 << QStringList{"PixelData", "OW", "", "1", "512"};
    QTest::newRow("multi-valued ImageType")
        << "dump/dump.dcm"
        << "(0008,0008)" << 0 << QStringList{"ImageType", "CS", "ORIGINAL\\PRIMARY\\AXIAL", "3", "22"};
    QTest::newRow("private unknown tag")
        << "dump/dump.dcm"
        << "(0009,1001)" << 0 << QStringList{"Unknown Tag & Data", "LO", "private value", "1", "14"};
    QTest::newRow("value over the load limit")
        << "dump/dump.dcm"
        << "(0028,2000)" << 0 << QStringList{"ICCProfile", "OB", "", "1", "5000"};
    QTest::newRow("sequence row") << "display/ct-ref.dcm"
                                  << "(0008,1140)" << 0
                                  << QStringList{"ReferencedImageSequence", "SQ", "", "1", "90"};
    QTest::newRow("item row") << "display/ct-ref.dcm"
                              << "(fffe,e000)" << 0 << QStringList{"Item", "na", "", "1", "74"};
}

// Compares one row with the table and checks that its group and element are cut from the tag text:
// from (7fe0,0010), four characters at position 1 give 7fe0 and four at position 6 give 0010.
void TstDump::rows()
{
    QFETCH(QString, file);
    QFETCH(QString, tag);
    QFETCH(int, occurrence);
    QFETCH(QStringList, expected);
    auto dicom = loaded(fixture(file));
    const QList<ZeDumpRow> all = zeDumpRows(dicom.get());
    const ZeDumpRow* row = rowWithTag(all, tag, occurrence);
    // Checked first, because the row is read through the pointer from here on.
    QVERIFY2(row, qPrintable(tag));
    QCOMPARE(row->group, tag.mid(1, 4));
    QCOMPARE(row->element, tag.mid(6, 4));
    QCOMPARE(QStringList({row->description, row->vr, row->value, row->vm, row->length}), expected);
}

// Checks the order of the rows, which is that of the file: the meta group 0002, then the dataset,
// with a sequence followed directly by its item and the item's elements.
void TstDump::metaRowsComeFirst()
{
    auto dicom = loaded(fixture(QStringLiteral("display/ct-ref.dcm")));
    const QList<ZeDumpRow> all = zeDumpRows(dicom.get());
    QVERIFY(all.size() > 10);
    int firstDataset = 0;
    // Counts the leading rows of group 0002. The loop after it then shows that none comes later,
    // so the meta rows form one block at the front.
    while (firstDataset < all.size() && all.at(firstDataset).group == QLatin1String("0002"))
        ++firstDataset;
    QVERIFY(firstDataset > 0);
    for (int i = firstDataset; i < all.size(); ++i)
        QVERIFY2(all.at(i).group != QLatin1String("0002"), qPrintable(all.at(i).tagText));
    // Tags are looked up as text, so a single upper-case hex digit would make a row impossible to
    // find.
    for (const ZeDumpRow& row : all)
        QCOMPARE(row.tagText, row.tagText.toLower());
    // The sequence, then its item, then the item's elements, all without a value.
    int sequence = -1;
    for (int i = 0; i < all.size(); ++i) {
        if (all.at(i).tagText == QLatin1String("(0008,1140)"))
            sequence = i;
    }
    // The three rows after the sequence are read by position, so there must be that many.
    QVERIFY(sequence >= 0 && sequence + 3 < all.size());
    QCOMPARE(all.at(sequence + 1).tagText, QStringLiteral("(fffe,e000)"));
    QCOMPARE(all.at(sequence + 2).tagText, QStringLiteral("(0008,1150)"));
    // This UID has 25 characters and is padded to 26 in the file; the row has to show it without
    // the padding.
    QCOMPARE(all.at(sequence + 2).value, QStringLiteral("1.2.840.10008.5.1.4.1.1.2"));
    QCOMPARE(all.at(sequence + 3).tagText, QStringLiteral("(0008,1155)"));
    QVERIFY(all.at(sequence).value.isEmpty());
    QVERIFY(all.at(sequence + 1).value.isEmpty());
}

// Asks the same question before and after the dialog is built. The first answer shows that loading
// the file left the profile on disk, the second that listing its row and filling the tabs did not
// fetch it.
void TstDump::largeValueStaysOnDisk()
{
    auto dicom = loaded(fixture(QStringLiteral("dump/dump.dcm")));
    QVERIFY(!loadedValue(dicom.get(), DCM_ICCProfile));
    ZeDumpWidget dialog(dicom.get(), QString(), QSizeF(100, 100));
    QVERIFY(!loadedValue(dicom.get(), DCM_ICCProfile));
}

// The tabs select rows by tag from the full list, and the selection also takes rows inside
// sequence items. That is why the patient tags give two IDs, in the order of the file.
void TstDump::tabsPickTheirTags()
{
    auto dicom = loaded(fixture(QStringLiteral("dump/dump.dcm")));
    const QList<ZeDumpRow> all = zeDumpRows(dicom.get());
    QStringList study;
    for (const ZeDumpRow& row : zeDumpRowsWithTags(all, zeDumpStudyTags()))
        study << row.description;
    QVERIFY(study.contains(QStringLiteral("StudyInstanceUID")));
    QVERIFY(study.contains(QStringLiteral("SeriesInstanceUID")));
    QVERIFY(study.contains(QStringLiteral("SeriesDescription")));
    // PatientID of the dataset and of the OtherPatientIDsSequence item.
    QStringList ids;
    for (const ZeDumpRow& row : zeDumpRowsWithTags(all, zeDumpPatientTags())) {
        if (row.tagText == QLatin1String("(0010,0020)"))
            ids << row.value;
    }
    QCOMPARE(ids, QStringList({QStringLiteral("DUMP1"), QStringLiteral("DUMP2")}));
    // Upper-case digits in the tables match the lower-case texts.
    QVERIFY(!zeDumpRowsWithTags(all, {{0x0020, 0x000D}}).isEmpty());
}

// The minimum size is cut down to whole pixels, not rounded: of 1001 x 601, six tenths of the
// width are 600.6 and eight tenths of the height 480.8, which gives 600 x 480. The odd numbers are
// chosen so that rounding would show as 601 x 481.
void TstDump::dialog()
{
    auto dicom = loaded(fixture(QStringLiteral("dump/dump.dcm")));
    ZeDumpWidget dialog(dicom.get(), QString(), QSizeF(1001, 601));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Dump of the DICOM file dump.dcm"));
    QCOMPARE(dialog.minimumSize(), QSize(600, 480));
    QVERIFY(dialog.isModal());
    QVERIFY(dialog.testAttribute(Qt::WA_DeleteOnClose));
    QTabWidget* tabs = dialog.tabs();
    QCOMPARE(tabs->count(), 5);
    QStringList names;
    for (int i = 0; i < tabs->count(); ++i)
        names << tabs->tabText(i);
    QCOMPARE(names, QStringList({"All", "Patient", "Study", "Physician", "Image"}));
    auto* all = qobject_cast<InfoTab*>(tabs->widget(0));
    QVERIFY(all);
    // The first tab leaves nothing out: it has as many rows as a direct reading of the file.
    QCOMPARE(all->rows().size(), zeDumpRows(dicom.get()).size());
    auto* model = all->view()->model();
    QStringList headers;
    for (int c = 0; c < model->columnCount(); ++c)
        headers << model->headerData(c, Qt::Horizontal).toString();
    // Other tests here address the cells by these positions: 0 is the group, 1 the element, 2 the
    // description, 4 the value and 5 the length. A new order of columns has to be carried over to
    // them.
    QCOMPARE(headers, QStringList({"Group", "Element", "Tag Description", "VR", "Value", "Length", "VM"}));
    QVERIFY(dialog.findChild<QDialogButtonBox*>());
}

// 307,000 small elements (items of two short elements each): every row is
// read, the view is given them a batch at a time as it scrolls.
void TstDump::manySmallElementsFillAsTheViewScrolls()
{
    // Declared first, so the directory is removed last, after the dialog and the loaded file are
    // gone.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("many.dcm"));
    {
        // The block ends the life of this large dataset before the saved copy is loaded, so the
        // two are not in memory together.
        DcmFileFormat file;
        QVERIFY(file.loadFile(fixture(QStringLiteral("dump/dump.dcm")).toUtf8().constData()).good());
        auto* sequence = new DcmSequenceOfItems(DCM_ReferencedImageSequence);
        // Each item gives three rows, its own and two elements: 102,333 * 3 = 306,999. The
        // sequence row makes it 307,000, and the rows already in the file carry the total over the
        // limit checked below.
        for (int i = 0; i < 102333; ++i) {
            auto* item = new DcmItem;
            item->putAndInsertString(DCM_ReferencedSOPClassUID, "1.2");
            item->putAndInsertString(DCM_ReferencedFrameNumber, "1");
            // The sequence takes over the item, and the dataset takes over the sequence when it is
            // inserted, so nothing is deleted here.
            sequence->append(item);
        }
        QVERIFY(file.getDataset()->insert(sequence, OFTrue).good());
        QVERIFY(file.saveFile(path.toUtf8().constData(), EXS_LittleEndianExplicit).good());
    }
    auto dicom = loaded(path);
    QElapsedTimer timer;
    timer.start();
    ZeDumpWidget dialog(dicom.get(), QString(), QSizeF(1000, 600));
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The time is only logged. A fixed limit would depend on the machine.
    qInfo("dialog shown after %lld ms", timer.elapsed());
    auto* all = qobject_cast<InfoTab*>(dialog.tabs()->widget(0));
    QVERIFY(all);
    QVERIFY(all->rows().size() > 307000);
    QAbstractItemModel* model = all->view()->model();
    const int first = model->rowCount();
    // The view starts with a first batch, not empty and far below the full number, while the tab
    // already holds every row.
    QVERIFY(first > 0 && first < 10000);
    // The rows shown are the first rows, in order.
    QCOMPARE(model->index(0, 0).data().toString(), all->rows().first().group);
    // Scrolled to the end, the view asks for more, and the model has it.
    QScrollBar* bar = all->view()->verticalScrollBar();
    bar->setValue(bar->maximum());
    // The view asks for the next batch by itself once it is scrolled to the end, and the event
    // loop may have to run before it does.
    QTRY_VERIFY(model->rowCount() > first);
    // The remaining batches are fetched directly, as a view would do it, until the model says that
    // there is no more. The last rows can then be compared, which shows that no batch was lost or
    // put out of order.
    while (model->canFetchMore(QModelIndex()))
        model->fetchMore(QModelIndex());
    QCOMPARE(model->rowCount(), all->rows().size());
    const int last = model->rowCount() - 1;
    QCOMPARE(model->index(last, 2).data().toString(), all->rows().last().description);
    QCOMPARE(model->index(last, 0).data().toString(), all->rows().last().group);
}

// Ctrl+C takes the text of the current cell alone. Two cells of one row are copied in turn, the
// value in column 4 and the length in column 5, so a copy of the whole row would fail.
void TstDump::copyTakesTheCell()
{
    auto dicom = loaded(fixture(QStringLiteral("dump/dump.dcm")));
    ZeDumpWidget dialog(dicom.get(), QString(), QSizeF(800, 600));
    dialog.show();
    // Tab 4 is the Image tab, the last of the five.
    auto* image = qobject_cast<InfoTab*>(dialog.tabs()->widget(4));
    QVERIFY(image);
    QTableView* view = image->view();
    int row = -1;
    for (int r = 0; r < image->rows().size(); ++r) {
        if (image->rows().at(r).tagText == QLatin1String("(0008,0008)"))
            row = r;
    }
    QVERIFY(row >= 0);
    // Known text goes in first, so that something left on the clipboard earlier cannot pass for a
    // copy.
    QApplication::clipboard()->setText(QStringLiteral("before"));
    view->setCurrentIndex(view->model()->index(row, 4));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("ORIGINAL\\PRIMARY\\AXIAL"));
    view->setCurrentIndex(view->model()->index(row, 5));
    QTest::keyClick(view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("22"));
}

// The sheets are compared as exact text, spaces and semicolons included. The larger screen gets a
// font size, the smaller one an empty rule.
void TstDump::styleFollowsTheScreen_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("sheet");
    QTest::newRow("2560 x 1600") << QSize(2560, 1600) << QStringLiteral("QTabWidget { font-size: 20px; };");
    QTest::newRow("1920 x 1080") << QSize(1920, 1080) << QStringLiteral("QTabWidget {};");
}

void TstDump::styleFollowsTheScreen()
{
    QFETCH(QSize, screen);
    QFETCH(QString, sheet);
    // The size is captured by value, because the function stays installed after this test returns,
    // until cleanup replaces it.
    ZeScreenFont::setScreenSizeSource([screen](int) { return screen; });
    FrameTestWindow window;
    QCOMPARE(ZeDumpWidget::styleSheetFor(&window), sheet);
    // Without a grid box as parent there is no window to ask.
    auto dicom = loaded(fixture(QStringLiteral("dump/dump.dcm")));
    // The window is passed as the parent, yet the dialog has the plain sheet even in the row where
    // the same window gives 20px: the parent is not a grid box.
    ZeDumpWidget dialog(dicom.get(), QString(), QSizeF(800, 600), &window);
    QCOMPARE(dialog.styleSheet(), QStringLiteral("QTabWidget {};"));
}

// Follows one dialog through its life: none without an image, opened by the button, shown again
// while it lives, deleted on close, and made anew for the image that is then current.
void TstDump::boxKeepsOneDialog()
{
    SizedHost host;
    host.user = 1;
    std::unique_ptr<ZeGridBoxItem> box(dumpBox(&host));
    // The box itself is never shown here, so isVisible would be false for the button; isVisibleTo
    // asks whether it would appear together with the box.
    QVERIFY(box->dumpButton() && box->dumpButton()->isVisibleTo(box.get()));
    // Without a current image the button does nothing.
    box->showDump();
    QVERIFY(!box->dumpWidget());

    // The image receives the loaded file as a plain pointer, so the unique_ptr gives it up with
    // release.
    auto first = std::make_unique<ZeDicomImage>(loaded(fixture(QStringLiteral("dump/dump.dcm"))).release());
    auto second =
        std::make_unique<ZeDicomImage>(loaded(fixture(QStringLiteral("display/ct-ref.dcm"))).release());
    box->setCurrentImage(first.get());
    // Taken as a base, so that the check counts this one click whatever the host had recorded
    // before.
    const int pressed = host.pressed;
    box->dumpButton()->click();
    // The dialog deletes itself when closed. The QPointer then turns null, which the test waits
    // for further down.
    QPointer<ZeDumpWidget> dialog = box->dumpWidget();
    QVERIFY(dialog && dialog->isVisible());
    QCOMPARE(host.pressed, pressed + 1);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("Dump of the DICOM file dump.dcm"));
    QCOMPARE(dialog->minimumSize(), QSize(600, 400));
    QCOMPARE(dialog->parentWidget(), box.get());
    // A second press while it lives shows the same dialog.
    box->setCurrentImage(second.get());
    box->showDump();
    QCOMPARE(box->dumpWidget(), dialog);
    // Closed, it is deleted; the next press lists the image current then.
    dialog->close();
    // Deletion on close happens later, from the event loop, so the test polls for it and does not
    // check at once.
    QTRY_VERIFY(!dialog);
    box->showDump();
    QVERIFY(box->dumpWidget());
    QCOMPARE(box->dumpWidget()->windowTitle(), QStringLiteral("Dump of the DICOM file ct-ref.dcm"));
    box->dumpWidget()->close();
    QTRY_VERIFY(!box->dumpWidget());
    // The images are declared after the box and therefore destroyed before it. Without this line
    // the box would go on pointing at a deleted image while it is taken down.
    box->setCurrentImage(nullptr);
}

// The dialog as the dump button opens it on a screen narrower than its
// longest UID needs (the offscreen screen of 800 pixels): it takes the
// screen's width, and a UID that still does not fit keeps both its ends.
// (On a screen wide enough the UIDs show whole: the real window's test.)
void TstDump::uidsWiderThanTheScreenKeepBothEnds()
{
    SizedHost host;
    host.user = 1;
    std::unique_ptr<ZeGridBoxItem> box(dumpBox(&host));
    auto image = std::make_unique<ZeDicomImage>(loaded(fixture(QStringLiteral("dump/dump.dcm"))).release());
    box->setCurrentImage(image.get());
    box->dumpButton()->click();
    QPointer<ZeDumpWidget> dialog = box->dumpWidget();
    // The width is read only once the window is really on the screen.
    QVERIFY(dialog && QTest::qWaitForWindowExposed(dialog));
    auto* all = qobject_cast<InfoTab*>(dialog->tabs()->widget(0));
    QVERIFY(all);
    const int screen = dialog->screen()->availableGeometry().width();
    // The condition for the rest of the test: if the longest UID fitted the screen, the checks of
    // width and eliding would prove nothing. The width needed is printed on failure.
    QVERIFY2(all->wholeUidWidth() > screen, qPrintable(QString::number(all->wholeUidWidth())));
    QCOMPARE(dialog->width(), screen);
    // With the dots in the middle both the root and the last digits of a UID stay readable, and
    // UIDs of one study often differ only at the end.
    QCOMPARE(all->view()->textElideMode(), Qt::ElideMiddle);
    dialog->close();
    QTRY_VERIFY(!box->dumpWidget());
    box->setCurrentImage(nullptr);
}

// The test functions defined below this line run as well: Qt Test goes by the slots declared in
// the class, not by where their bodies stand.
QTEST_MAIN(TstDump)
#include "tst_dump.moc"

void TstDump::patientRowsInTheirCharacterSet_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("studyDescription");
    QTest::newRow("ISO_IR 126") << "charset-0.dcm" << QString::fromUtf8("Διονυσιος") << QString::fromUtf8("Εγκέφαλος");
    QTest::newRow("ISO_IR 144") << "charset-1.dcm" << QString::fromUtf8("Люкceмбypг^Иван")
                                << QString::fromUtf8("Головной мозг");
    QTest::newRow("ISO_IR 192") << "charset-2.dcm" << QString::fromUtf8("Wang^XiaoDong=王^小東")
                                << QString::fromUtf8("头部 CT");
    QTest::newRow("GB18030") << "charset-3.dcm" << QString::fromUtf8("Wang^XiaoDong=王^小东")
                             << QString::fromUtf8("头部平扫");
    QTest::newRow("ISO 2022 IR 87") << "charset-4.dcm" << QString::fromUtf8("Yamada^Tarou=山田^太郎=やまだ^たろう")
                                    << QString::fromUtf8("頭部 単純");
    QTest::newRow("ISO 2022 IR 149") << "charset-5.dcm" << QString::fromUtf8("Hong^Gildong=洪^吉洞=홍^길동")
                                     << QString::fromUtf8("뇌 검사");
}

// The Patient and Study tabs of the dialog the box's button opens name the
// patient the image's corners name: each value in the file's own character
// set, no escape bytes left.
void TstDump::patientRowsInTheirCharacterSet()
{
    QFETCH(QString, file);
    QFETCH(QString, name);
    QFETCH(QString, studyDescription);
    SizedHost host;
    host.user = 1;
    std::unique_ptr<ZeGridBoxItem> box(dumpBox(&host));
    auto image = std::make_unique<ZeDicomImage>(loaded(fixture(QStringLiteral("dump/") + file)).release());
    box->setCurrentImage(image.get());
    box->dumpButton()->click();
    QPointer<ZeDumpWidget> dialog = box->dumpWidget();
    QVERIFY(dialog && dialog->isVisible());
    // The value column of the tab's row of the tag, as the view shows it.
    auto shown = [&dialog](const QString& tabName, const QString& group, const QString& element) {
        QTabWidget* tabs = dialog->tabs();
        for (int t = 0; t < tabs->count(); ++t) {
            auto* tab = qobject_cast<InfoTab*>(tabs->widget(t));
            if (tabs->tabText(t) != tabName || !tab)
                continue;
            QAbstractItemModel* model = tab->view()->model();
            while (model->canFetchMore(QModelIndex()))
                model->fetchMore(QModelIndex());
            for (int r = 0; r < model->rowCount(); ++r) {
                if (model->index(r, 0).data().toString() == group && model->index(r, 1).data().toString() == element)
                    return model->index(r, 4).data().toString();
            }
        }
        return QStringLiteral("<no row>");
    };
    QCOMPARE(shown(QStringLiteral("Patient"), QStringLiteral("0010"), QStringLiteral("0010")), name);
    // The dump must agree with the text the image's own file object gives for the name, not only
    // with the table.
    QCOMPARE(name, image->dicom()->stringValue("PatientName"));
    QCOMPARE(shown(QStringLiteral("Study"), QStringLiteral("0008"), QStringLiteral("1030")), studyDescription);
    dialog->close();
    QTRY_VERIFY(!dialog);
    box->setCurrentImage(nullptr);
}

// A sequence item that names its own set is read in it; the dataset's set
// goes on outside it.
void TstDump::itemOfItsOwnCharacterSet()
{
    // The name comes from the dataset and the ID from the item, so a set that leaked either way
    // would garble one of the two.
    auto dicom = loaded(fixture(QStringLiteral("dump/charset-item.dcm")));
    const QList<ZeDumpRow> rows = zeDumpRows(dicom.get());
    const ZeDumpRow* name = rowWithTag(rows, QStringLiteral("(0010,0010)"));
    QVERIFY(name);
    QCOMPARE(name->value, QString::fromUtf8("Müller^Hans"));
    // An occurrence of 1 passes over the dataset's own patient ID and takes the second, inside the
    // item.
    const ZeDumpRow* itemId = rowWithTag(rows, QStringLiteral("(0010,0020)"), 1);
    QVERIFY(itemId);
    QCOMPARE(itemId->value, QString::fromUtf8("Иван"));
}
