// The window's state: the setup values and the colour-table file, the box
// count, the start screen and the stored geometry, full screen, the window's
// keys, the commands disabled while boxes load, print jobs that outlive the
// window, and changing patient or medium through the real worker.
#include "ZeCacheHandler.h"
#include "ZeDicomDirNode.h"
#include "ZeGridBoxItem.h"
#include "ZeProgressDialog.h"
#include "ZeProgressIndicator.h"
#include "ZeSpinner.h"
#include "ZeView.h"
#include "ZeResources.h"
#include "ZeScreens.h"
#include "ZeScrollBar.h"
#include "ZeTempFolders.h"
#include "ZeWindowTestKit.h"

#include <QAction>
#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QPointer>
#include <QSemaphore>
#include <QSettings>
#include <QSignalSpy>
#include <QStatusBar>
#include <QGLWidget>
#include <QOpenGLContext>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <QToolBar>

#include "ZeToolBar.h"

namespace {
// A print job held at a gate that the test opens.
class GatedJob : public QThread
{
public:
    // Starts with no permits, so run() blocks at its first acquire until the test calls release()
    // once. That makes the moment the thread ends, and its finished signal, a choice of the test.
    QSemaphore gate;
    void run() override { gate.acquire(); }
};

// Searches the whole object tree below the window, so menu and toolbar actions are found alike.
// The text has to match exactly, the first match wins, and a null result means no such action,
// which callers check before they use it.
QAction* actionNamed(QWidget* window, const QString& text)
{
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}
} // namespace

// Qt Test runs the private slots in the order they are declared, after initTestCase, and a slot
// whose name ends in _data feeds rows to its partner. The tests share the files written under the
// work folder, while a test that creates a window gives it a temporary root and TestSetup of its
// own. Keep the last test last, because it leaves a failure mark that belongs to the whole run and
// not to one window.
class TestWindowState : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    // The two patients make the index sums in the reopening tests work: the patient that is not
    // current has the index 1 minus the current one.
    QString medium;     // two patients: P1 (CT 3, MR 2) and P2 (CT 2)
    QString looseA;     // two loose files of patient P3
    QString looseB;     // two loose files of patient P4

    // Opens a shown window on the given index file, or returns null if opening fails. The caller
    // owns the result. Tests that hold it in a unique_ptr switch off WA_DeleteOnClose before they
    // close the window, since otherwise both Qt and the pointer would delete it.
    ScriptedWindow* openWindow(const QString& dicomDir)
    {
        auto* window = new ScriptedWindow(900, 700);
        // The answer prepared for the patient dialog: patient index 0 and, with -1, no single
        // series.
        window->dialogAnswer = {0, -1};
        if (!openOnScreen(*window, dicomDir, WindowShown::Shown)) {
            delete window;
            return nullptr;
        }
        return window;
    }

    // Opening waits, like navigation, until the new patient's first page is shown.
    static bool firstPageShown(ZeWindow* window)
    {
        // The current box is tested for null first, because while one patient replaces another
        // there may be no box yet. The wait keeps the event loop running and returns false after
        // 30 seconds.
        return QTest::qWaitFor(
            [window]() { return window->getCurrentBox() && !window->getCurrentBox()->loadingNewPatient(); }, 30000);
    }

    // Gives absolute paths, as the file picker's answer needs them, and leaves out subfolders. A
    // folder that does not exist gives an empty list, which the tests would then treat like a
    // cancelled picker.
    static QStringList filesIn(const QString& folder)
    {
        QStringList files;
        for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files))
            files << info.absoluteFilePath();
        return files;
    }

private slots:
    void initTestCase()
    {
        // A failure in this slot makes Qt Test skip the test functions, so they can rely on the
        // files created here.
        ZeResources::init();
        ZeTempFolders::instance();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        QVERIFY(makeSeries(medium, "CT", 3, {"--patient", "DOE^JOHN", "--patient-id", "P1"}));
        QVERIFY(makeSeries(medium, "MR", 2, {"--modality", "MR", "--patient", "DOE^JOHN", "--patient-id", "P1"}));
        QVERIFY(makeSeries(medium, "CT2", 2, {"--patient", "ROE^JANE", "--patient-id", "P2"}));
        // The index comes after the three series, so that it can list both patients. A series
        // added to the medium later would be missing from it.
        QVERIFY(makeDicomDir(medium));
        // The loose files lie beside the medium, not inside it, and carry patient ids of their
        // own, so opening them is a change of patient as well as of medium.
        looseA = work.path() + "/looseA";
        looseB = work.path() + "/looseB";
        QVERIFY(makeSeries(looseA, "S", 2, {"--patient", "LOOSE^A", "--patient-id", "P3"}));
        QVERIFY(makeSeries(looseB, "S", 2, {"--patient", "LOOSE^B", "--patient-id", "P4"}));
    }

    // ---- Setup values -----------------------------------------------------------

    void setupBounds_data()
    {
        // The setup text comes first and the five expected values follow. Qt Test checks the type
        // of the streamed values against the columns while running, which is why the bitrates are
        // written as qint64(...) and not as plain int.
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("pdfWidth");
        QTest::addColumn<qint64>("bitrate");
        QTest::addColumn<int>("mgType");
        QTest::addColumn<QColor>("selection");
        QTest::addColumn<QColor>("annotation");

        const QColor blue(Qt::blue), white(Qt::white);
        // An empty setup gives the values used when a key is absent. The rows below change one or
        // two keys and repeat these defaults for the rest, so a key that spills over into another
        // setting is noticed too.
        QTest::newRow("defaults") << QByteArray() << 30 << qint64(4000000) << 0 << blue << white;
        // A width out of range is replaced by the default and not moved to the nearest limit: 5
        // and 50 both give 30, while 25 is kept.
        QTest::newRow("pdf 5") << QByteArray("[LAYOUT]\npdfViewerMinWidth=5\n") << 30 << qint64(4000000) << 0
                               << blue << white;
        QTest::newRow("pdf 50") << QByteArray("[LAYOUT]\npdfViewerMinWidth=50\n") << 30 << qint64(4000000) << 0
                                << blue << white;
        QTest::newRow("pdf 25") << QByteArray("[LAYOUT]\npdfViewerMinWidth=25\n") << 25 << qint64(4000000) << 0
                                << blue << white;
        // The lower limit itself is excluded: 1000000 falls back to 4000000, and 1000001 is the
        // first value that is kept.
        QTest::newRow("bitrate 1000000") << QByteArray("[EXPORT]\nbitrate=1000000\n") << 30 << qint64(4000000)
                                         << 0 << blue << white;
        QTest::newRow("bitrate 1000001") << QByteArray("[EXPORT]\nbitrate=1000001\n") << 30 << qint64(1000001)
                                         << 0 << blue << white;
        // The numbers follow Qt::GlobalColor, where 7 is red and 12 is yellow. 1 is no real colour
        // there and 20 lies past the last entry, so both settings keep their defaults.
        QTest::newRow("colour numbers 1 and 20")
            << QByteArray("[LAYOUT]\nselectionColor=1\nannotationColor=20\n") << 30 << qint64(4000000) << 0
            << blue << white;
        QTest::newRow("colour numbers 7 and 12")
            << QByteArray("[LAYOUT]\nselectionColor=7\nannotationColor=12\n") << 30 << qint64(4000000) << 0
            << QColor(Qt::red) << QColor(Qt::yellow);
        // 3 is refused and becomes 0, while 2 in the next row is kept.
        QTest::newRow("MG_type 3") << QByteArray("[HANGING_PROTOCOL]\nMG_type=3\n") << 30 << qint64(4000000) << 0
                                   << blue << white;
        QTest::newRow("MG_type 2") << QByteArray("[HANGING_PROTOCOL]\nMG_type=2\n") << 30 << qint64(4000000) << 2
                                   << blue << white;
        // The section header is never closed, so even the well-formed width of 25 on the next line
        // must not get through and the result is the same as for no setup.
        QTest::newRow("malformed file") << QByteArray("[LAYOUT\npdfViewerMinWidth=25\n\x01=[") << 30
                                        << qint64(4000000) << 0 << blue << white;
    }

    void setupBounds()
    {
        QFETCH(QByteArray, ini);
        QTemporaryDir root;
        // The setup must exist before the window, whose constructor takes the values from it.
        // Locals are destroyed in reverse order, so the window also goes before its setup and its
        // folder.
        TestSetup setup(root.path(), ini);
        ScriptedWindow window;
        QTEST(window.pdfViewerMinWidthSetting(), "pdfWidth");
        QTEST(window.exportBitrateSetting(), "bitrate");
        QTEST(window.mammographyHangingType(), "mgType");
        QTEST(window.selectionColorSetting(), "selection");
        QTEST(window.annotationColorSetting(), "annotation");
    }

    void setupReadAgainAtReset()
    {
        QTemporaryDir root;
        // 9 is the number of Qt::blue. With it the selected measure is gray; once the key is gone,
        // further down, the selected measure is blue and the others are green.
        TestSetup setup(root.path(), "[LAYOUT]\nmisureColor=9\n");
        ScriptedWindow window;
        QCOMPARE(window.selectedMeasureColor(), QColor(Qt::gray));
        // A reset with an unchanged setup must arrive at the same colour and the same single box,
        // which shows that resetting twice does not pile up state.
        window.resetAll(false);
        QCOMPARE(window.selectedMeasureColor(), QColor(Qt::gray));
        QCOMPARE(window.gridBoxes().size(), 1);

        // Replaces the whole file, so this both adds a grid thickness and removes the measure
        // colour. The checks after the reset cover both: the new key is read and the missing one
        // returns to its default.
        writeBytes(root.path() + "/config/setup.ini", "[LAYOUT]\ngridThickness=7\n");
        QCOMPARE(window.gridThicknessSetting(), 4.0); // read only at the next reset
        window.resetAll(false);
        QCOMPARE(window.gridThicknessSetting(), 7.0);
        QCOMPARE(window.selectedMeasureColor(), QColor(Qt::blue));
        QCOMPARE(window.measureColor(), QColor(Qt::green));
    }

    void colorTables_data()
    {
        // The expected result is the list of table names and, in the same order, the number of
        // colours in each table.
        QTest::addColumn<QByteArray>("xml");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QList<int>>("sizes");

        // An entry counts when it has exactly three parts. Of the four entries here, the ones with
        // two and four parts are dropped, which leaves 2 colours.
        QTest::newRow("two and four numbers skipped")
            << QByteArray("<luts><lut name=\"Hot\"><c>255,0,0</c><c>1,2</c><c>1,2,3,4</c><c>0, 255 ,x</c></lut>"
                          "</luts>")
            << QStringList{"Hot"} << QList<int>{2};
        // A table with no usable entry is not listed at all. The second table shows that the
        // element names do not matter: t and v work like lut and c.
        QTest::newRow("all entries skipped")
            << QByteArray("<luts><lut name=\"Empty\"><c>1,2</c></lut><t name=\"Cold\"><v>0,0,255</v></t></luts>")
            << QStringList{"Cold"} << QList<int>{1};
        // The second table replaces the first and is not appended to it, so the size is 2 and not
        // 3.
        QTest::newRow("later table wins")
            << QByteArray("<luts><lut name=\"A\"><c>1,1,1</c></lut><lut name=\"A\"><c>2,2,2</c><c>3,3,3</c>"
                          "</lut></luts>")
            << QStringList{"A"} << QList<int>{2};
        // The first table is complete, yet nothing is kept from a file that breaks off later.
        QTest::newRow("malformed") << QByteArray("<luts><lut name=\"A\"><c>1,1,1</c></lut><lut>")
                                   << QStringList{} << QList<int>{};
        // Empty text means that the test writes no file, so this row covers an absent table file
        // and not an empty one.
        QTest::newRow("missing") << QByteArray() << QStringList{} << QList<int>{};
    }

    void colorTables()
    {
        QFETCH(QByteArray, xml);
        QFETCH(QStringList, names);
        QFETCH(QList<int>, sizes);
        QTemporaryDir root;
        // The folder and the table file have to be in place before the window is constructed,
        // since the tables are checked without any further loading call.
        QDir().mkpath(root.path() + "/res");
        if (!xml.isEmpty())
            writeBytes(root.path() + "/res/luttable.xml", xml);
        TestSetup setup(root.path(), QByteArray());
        ScriptedWindow window;
        QCOMPARE(window.colorLuts.keys(), names);
        QList<int> got;
        for (const QVector<QRgb>& table : window.colorLuts)
            got << table.size();
        QCOMPARE(got, sizes);
        // Texts are trimmed; a part that is no number counts as 0.
        if (names == QStringList{"Hot"})
            QCOMPARE(window.colorLuts.value("Hot"), (QVector<QRgb>{qRgb(255, 0, 0), qRgb(0, 255, 0)}));
        // The menu: "Original", "B/W Inverse" and the tables.
        QStringList entries;
        // The colour menu is recognised by one of its fixed entries, because the test has no
        // direct access to it. If no menu holds that entry, the list stays empty and the count
        // below fails.
        for (QMenu* m : window.findChildren<QMenu*>()) {
            QStringList texts;
            for (QAction* a : m->actions())
                texts << a->text();
            if (texts.contains(QStringLiteral("B/W Inverse")))
                entries = texts;
        }
        // Separators are actions with an empty text, so they are taken out before counting. With
        // one table named Hot the count is 2 + 1 = 3.
        entries.removeAll(QString());
        QCOMPARE(entries.size(), 2 + names.size());
        for (const QString& name : names)
            QVERIFY(entries.contains(name));
    }

    // ---- Box count --------------------------------------------------------------------

    void boxCountFromMenu()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window;
        window.enableFromEspansionDone();
        // The entry names rows first and columns second, so 3x1 is three boxes one above the
        // other.
        QAction* threeByOne = window.boxLayoutEntry("3x1");
        QVERIFY(threeByOne);
        threeByOne->trigger();
        QCOMPARE(window.gridRows(), 3);
        QCOMPARE(window.gridColumns(), 1);
        QCOMPARE(window.gridBoxes().size(), 3);
        const QList<ZeGridBoxItem*> boxes = window.gridBoxes();
        // The spy is connected after the first change, so it records the repeated choice alone.
        // Choosing the grid that is already there must neither announce a new current box nor
        // rebuild the boxes, hence the comparison of the pointers themselves.
        QSignalSpy changed(&window, &ZeWindow::currentBoxChanged);
        threeByOne->trigger(); // the same grid again
        QCOMPARE(changed.count(), 0);
        QCOMPARE(window.gridBoxes(), boxes);
    }

    void shrinkRemovesSurplus_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("kept");
        QTest::addColumn<int>("current");
        // In mode 0 the one study box stays, at index 0. In mode 1 the key-object box holds index
        // 0 in front of the studies, so two boxes stay and the current one is the study box at
        // index 1.
        QTest::newRow("mode 0") << 0 << 1 << 0;
        QTest::newRow("mode 1, key-object box kept") << 1 << 2 << 1;
    }

    void shrinkRemovesSurplus()
    {
        QFETCH(int, mode);
        QFETCH(int, kept);
        QFETCH(int, current);
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=" + QByteArray::number(mode) + "\n");
        ScriptedWindow window;
        // A grid of 2 by 2 has four study boxes. Mode 0 thus has 4 boxes, which is 1 + 3, and mode
        // 1 has 5 with the key-object box, which is 2 + 3.
        window.sceneBoxChanged(2, 2);
        QCOMPARE(window.gridBoxes().size(), kept + 3);
        // Guarded pointers turn null when their box is deleted, so the test can tell a removed box
        // from one that was merely taken out of the list.
        QList<QPointer<ZeGridBoxItem>> boxes;
        for (ZeGridBoxItem* box : window.gridBoxes())
            boxes << box;
        // Makes the last box current, which is one that the smaller grid removes. The window then
        // has to move its current index to a surviving box.
        window.checkCurrentBoxNumberFrom(boxes.last());
        window.sceneBoxChanged("1x1");
        QCOMPARE(window.gridBoxes().size(), kept);
        // Boxes below the kept count must still be the same objects, and the surplus must be
        // deleted by the time the call returns, since no event loop runs in between.
        for (int i = 0; i < boxes.size(); ++i)
            QCOMPARE(boxes.at(i).isNull(), i >= kept);
        QCOMPARE(window.currentBoxIndexValue(), current);
        QCOMPARE(window.boxLayoutEntry("1x1")->isChecked(), true);
    }

    void homeReturnsToOneBox()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), QByteArray());
        ScriptedWindow window;
        window.sceneBoxChanged(1, 2);
        QCOMPARE(window.gridBoxes().size(), 2);
        // The second box is watched to show that Home deletes it and does not just hide it.
        QPointer<ZeGridBoxItem> second = window.gridBoxes().at(1);
        QAction* home = actionNamed(&window, "Home");
        QVERIFY(home);
        home->trigger();
        QCOMPARE(window.gridBoxes().size(), 1);
        QVERIFY(second.isNull());
        QVERIFY(window.boxLayoutEntry("1x1")->isChecked());
        QCOMPARE(window.gridRows() * window.gridColumns(), 1);
        QTest::qWait(0); // the default series load from the event loop
    }

    void expansionInModeOne()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=1\n");
        ScriptedWindow window;
        QAction* study = actionNamed(&window, "Study Main Box");
        QVERIFY(study && study->isCheckable());
        // In this mode index 0 is the key-object box and index 1 the study box. Both toggles are
        // on before the window is shown, so that the later visibility checks start from two
        // visible boxes.
        study->setChecked(true);
        // On screen, with the key-object box beside the study.
        QAction* keyObject = actionNamed(&window, "Key Object Document Box");
        QVERIFY(keyObject && keyObject->isCheckable());
        keyObject->setChecked(true);
        // isVisible() is true only if the parents are visible too, so the window has to be on
        // screen before the boxes can be tested.
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ZeGridBoxItem* keyObjects = window.gridBoxes().at(0);
        QVERIFY(keyObjects->isVisible());
        // The same call works as a switch: the first one expands the box and the second one,
        // below, contracts it again.
        window.showBoxFullFor(keyObjects);
        QVERIFY(window.isBoxExpanded(keyObjects));
        // Expanding the key-object box hides the study boxes...
        QVERIFY(!study->isChecked());
        QVERIFY(!window.gridBoxes().at(1)->isVisible());
        QVERIFY(keyObjects->isVisible());
        // ...and contracting it brings them back.
        window.showBoxFullFor(keyObjects);
        QVERIFY(!window.isBoxExpanded(keyObjects));
        QVERIFY(study->isChecked());
        QVERIFY(window.gridBoxes().at(1)->isVisible());
    }

    // The progress dialog: only on screen, window-modal, advanced once per
    // exported image and replaced by the next one. The spinner: one at a
    // time, back when hidden, never for a box that is not there, and within
    // a view smaller than itself.
    void progressSlots()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), QByteArray());
        ScriptedWindow window(800, 600);
        // The window has not been shown yet, so both requests must leave nothing behind.
        window.showProgressDialog(0, 3, true, QStringLiteral("Exporting images..."));
        QVERIFY(!window.shownProgressDialog());
        window.showProgressIndicator(-1, QStringLiteral("Loading images..."));
        QVERIFY(!window.shownProgressIndicator());

        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.showProgressDialog(0, 3, true, QStringLiteral("Exporting images..."));
        QPointer<ZeProgressDialog> dialog = window.shownProgressDialog();
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->windowModality(), Qt::WindowModal);
        QCOMPARE(dialog->maximum(), 3);
        QCOMPARE(dialog->labelText(), QStringLiteral("Exporting images..."));
        QCOMPARE(dialog->value(), 0);
        // The dialog listens to the window's signal: one emission moves the value from 0 to 1 out
        // of 3.
        emit window.imageExported();
        QCOMPARE(dialog->value(), 1);
        // A second request while a dialog is up deletes the old dialog and starts one with its own
        // maximum, so the two never count together.
        window.showProgressDialog(0, 5, false, QStringLiteral("Exporting images..."));
        QVERIFY(dialog.isNull());
        QCOMPARE(window.shownProgressDialog()->maximum(), 5);
        // Removes the window-modal dialog by hand, so that the spinner checks below start without
        // it.
        delete window.shownProgressDialog().data();

        // A box that is not there gets no spinner.
        window.showProgressIndicator(4, QStringLiteral("Loading images..."));
        QVERIFY(!window.shownProgressIndicator());
        window.showProgressIndicator(-1, QStringLiteral("Loading images..."));
        QPointer<ZeProgressIndicator> spinner = window.shownProgressIndicator();
        QVERIFY(spinner && spinner->isVisible());
        spinner->hide();
        spinner->stopAnimation();
        // The hidden spinner is used again and not replaced: the object is the same and so is its
        // first text, although another text was passed in. Only its visibility and animation are
        // restarted.
        window.showProgressIndicator(-1, QStringLiteral("Other text..."));
        QCOMPARE(window.shownProgressIndicator().data(), spinner.data());
        QVERIFY(spinner->isVisible());
        QVERIFY(spinner->spinner()->isAnimated());
        QCOMPARE(window.progressText(), QStringLiteral("Loading images..."));
        // Stopping deletes the spinner at once, unlike hiding it, so the next request has to
        // create a new one.
        window.stopProgressIndicator();
        QVERIFY(spinner.isNull());

        // A box whose view is smaller than the spinner's 200 x (text + 40).
        ZeGridBoxItem* box = window.gridBoxes().at(0);
        // The view is narrower than the spinner's usual 200 pixels, so the spinner has to shrink
        // to at most 150 by 100. The layout applies the fixed size through the event loop, hence
        // the wait before the spinner is requested.
        box->view()->setFixedSize(150, 100);
        QTRY_COMPARE(box->view()->size(), QSize(150, 100));
        window.showProgressIndicator(0, QStringLiteral("Loading images..."));
        spinner = window.shownProgressIndicator();
        QVERIFY(spinner);
        QVERIFY(spinner->width() <= box->view()->width());
        QVERIFY(spinner->height() <= box->view()->height());
        // Both centres are in screen coordinates. Halving whole numbers can put each axis off by a
        // pixel, so a distance of 2 over both axes together is allowed.
        const QPoint viewCentre = box->view()->mapToGlobal(box->view()->rect().center());
        const QPoint centre = spinner->pos() + QPoint(spinner->width() / 2, spinner->height() / 2);
        QVERIFY((centre - viewCentre).manhattanLength() <= 2);
        window.stopProgressIndicator();
    }

    void rebuildWithoutCentralWidget()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), QByteArray());
        ScriptedWindow window;
        // takeCentralWidget() hands the widget over to the caller, so the unique_ptr owns the old
        // grid from here on and the window is left without one. The rebuild must then return false
        // and emit nothing.
        std::unique_ptr<QWidget> central(window.takeCentralWidget());
        QSignalSpy changed(&window, &ZeWindow::currentBoxChanged);
        QVERIFY(!window.rebuildGrid());
        QCOMPARE(changed.count(), 0);
        // The boxes left the old grid and live on without it.
        central.reset();
        QCOMPARE(window.gridBoxes().size(), 1);
        QVERIFY(window.gridBoxes().first()->isHidden());
    }

    // ---- Screens and geometry ---------------------------------------------------------

    void startScreen_data()
    {
        // The result is the index of the screen to start on, or -1 when no screen is larger than
        // the first.
        QTest::addColumn<QList<QSize>>("sizes");
        QTest::addColumn<int>("chosen");
        QTest::newRow("one screen") << QList<QSize>{{1920, 1080}} << -1;
        // Screens are compared with the first one by area, and the last larger one wins, not the
        // largest: 1280 x 1024 at index 2 is chosen although 1920 x 1080 at index 1 has more
        // pixels.
        QTest::newRow("1 and 2 larger: 2") << QList<QSize>{{1024, 768}, {1920, 1080}, {1280, 1024}} << 2;
        QTest::newRow("only 1 larger") << QList<QSize>{{1024, 768}, {1920, 1080}, {800, 600}} << 1;
        // Both areas are 2073600 pixels. A tie does not count as larger, so no other screen is
        // chosen.
        QTest::newRow("equal areas") << QList<QSize>{{1920, 1080}, {1080, 1920}} << -1;
    }

    void startScreen()
    {
        QFETCH(QList<QSize>, sizes);
        QTEST(ZeScreens::chooseStartScreen(sizes), "chosen");
    }

    void readSettings_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QVariant>("screen");
        QTest::addColumn<QByteArray>("geometry");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QRect>("rect");
        // The size is the plain difference of the edges: 410 - 10 = 400 wide and 320 - 20 = 300
        // high. Counting both edges, as QRect does with its corners, would give 401 by 301.
        QTest::newRow("fixed geometry, no +1")
            << QByteArray("[OPENGL]\nopengl=1\n[LAYOUT]\ncoordinate=1\n[COORDINATE]\nleft=10\ntop=20\nright=410\n"
                          "bottom=320\n")
            << QVariant() << QByteArray() << true << QRect(10, 20, 400, 300);
        // This row and the next three must be refused by readSettings(). Their empty rectangle is
        // a filler that the test does not compare.
        QTest::newRow("negative screen") << QByteArray("[OPENGL]\nopengl=1\n") << QVariant(-1)
                                         << QByteArray("x") << false << QRect();
        QTest::newRow("unknown screen") << QByteArray("[OPENGL]\nopengl=1\n") << QVariant(9) << QByteArray("x")
                                        << false << QRect();
        QTest::newRow("empty geometry") << QByteArray("[OPENGL]\nopengl=1\n") << QVariant(0) << QByteArray()
                                        << false << QRect();
        QTest::newRow("garbage geometry") << QByteArray("[OPENGL]\nopengl=1\n") << QVariant(0)
                                          << QByteArray("garbage") << false << QRect();
    }

    void readSettings()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QVariant, screen);
        QFETCH(QByteArray, geometry);
        QFETCH(bool, result);
        QFETCH(QRect, rect);
        QTemporaryDir root;
        TestSetup setup(root.path(), ini);
        {
            // The inner scope matters: the QSettings object writes its values out when it is
            // destroyed, which happens before the window is made. clear() first removes what an
            // earlier row has stored.
            QSettings settings(QStringLiteral("Zelvano"), QStringLiteral("Zelvano"));
            settings.clear();
            // An invalid variant means that the screen number is not stored at all, which differs
            // from storing a bad number.
            if (screen.isValid())
                settings.setValue("MainWindow/screenNumber", screen);
            settings.setValue("MainWindow/geometry", geometry);
        }
        ScriptedWindow window;
        QCOMPARE(window.readSettings(), result);
        if (result) {
            QCOMPARE(window.pos(), rect.topLeft());
            QCOMPARE(window.size(), rect.size());
        }
    }

    // The OpenGL layout on a display that gives no OpenGL context (the
    // offscreen platform): the boxes keep the plain viewport, and the window
    // shows and paints its page instead of painting through a missing context.
    void openGLWithoutContext()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), QByteArray("[OPENGL]\nopengl=1\n[LAYOUT]\nlayoutMode=3\n"));
        // Tries to create a context first, because the case can be tested only where that fails.
        // Elsewhere the test is skipped, not failed.
        if (QOpenGLContext().create())
            QSKIP("this display gives an OpenGL context");
        std::unique_ptr<ScriptedWindow> window(openWindow(medium + "/DICOMDIR"));
        QVERIFY(window);
        QPointer<ZeGridBoxItem> box = window->getCurrentBox();
        QVERIFY(box);
        // The wait also ends if the box is deleted, so that a lost box is reported by the next
        // check at once and not after 30 seconds.
        QVERIFY(QTest::qWaitFor([&box]() { return !box || box->currentImage(); }, 30000));
        QVERIFY(box && box->view());
        QVERIFY(!qobject_cast<QGLWidget*>(box->view()->viewport()));
        // grab() renders the window and its children into a pixmap, so this goes through the
        // painting code itself and not just through the set-up.
        QVERIFY(!window->grab().isNull());
    }

    // A move onto another screen resizes the window to that screen, at its
    // corner, once the moves have stopped; a move back does the same.
    void screenMoves()
    {
        QTemporaryDir root;
        // Each pair holds a screen's full area and the smaller area left for windows, here 28 and
        // 24 pixels less in height. The second screen starts where the first ends, at x = 1024.
        ZeScreens::setScreens({{QRect(0, 0, 1024, 768), QRect(0, 0, 1024, 740)},
                               {QRect(1024, 0, 1280, 1024), QRect(1024, 0, 1280, 1000)}});
        // Puts the real screens back even when a failed check returns early. It is declared before
        // the window, so it runs after the window has gone.
        struct Restore {
            ~Restore() { ZeScreens::setScreens({}); }
        } restore;
        TestSetup plain(root.path(), QByteArray());
        ScriptedWindow window(1000, 700);
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The window restarts this timer while it is being moved and reacts when the timer runs
        // out. Showing the window may start it too, so the test waits until it is idle before
        // making its own move.
        auto* timer = window.findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(timer);
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
        QCOMPARE(window.windowScreenNumber(), 0);
        // x = 1100 lies on the second screen, which spans 1024 to 2303. The window is still 1000
        // wide here and is resized after the timer has run out.
        window.move(1100, 40);
        QTRY_VERIFY(timer->isActive());
        QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), 5000);
        QCOMPARE(window.windowScreenNumber(), 1);
        // The outer frame fills the screen.
        QTRY_COMPARE(window.frameGeometry(), QRect(1024, 0, 1280, 1024));
        // And back onto the first screen, to its corner.
        window.move(100, 40);
        QTRY_COMPARE_WITH_TIMEOUT(window.windowScreenNumber(), 0, 5000);
        QTRY_COMPARE(window.frameGeometry(), QRect(0, 0, 1024, 768));
    }

    void frameFillsTheScreen()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), QByteArray());
        ScriptedWindow window(900, 700);
        // The frame takes 5 + 5 pixels in width and 25 + 8 in height, so a window asked to fill
        // 900 by 700 gets an inner size of 890 by 667. Equal minimum and maximum widths then fix
        // the width.
        window.frameMarginsStandIn = QMargins(5, 25, 5, 8);
        window.showWindow();
        QTRY_COMPARE(window.size(), QSize(890, 667));
        QCOMPARE(window.maximumWidth(), 890);
        QCOMPARE(window.minimumWidth(), 890);
    }

    // ---- Full screen and keys --------------------------------------------------------

    void fullScreen()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), QByteArray());
        ScriptedWindow window;
        window.show();
        QToolBar* bar = window.userToolbar().data();
        QVERIFY(bar);
        // Whether the toolbar is shown at first is left open here. The state is remembered and
        // compared after full screen, so that leaving neither shows a hidden bar nor loses a
        // visible one.
        const bool barShown = bar->isVisible();
        QVERIFY(window.statusBar()->isVisible());

        // Escape outside full screen does nothing.
        QTest::keyClick(&window, Qt::Key_Escape);
        QCOMPARE(window.fullScreenQuestions, 0);
        QVERIFY(!window.pseudoFullScreen());

        // A refused question is still counted but changes nothing, so the status bar stays.
        window.fullScreenAnswer = false;
        window.fullScreen();
        QCOMPARE(window.fullScreenQuestions, 1);
        QVERIFY(!window.pseudoFullScreen());
        QVERIFY(window.statusBar()->isVisible());

        window.fullScreenAnswer = true;
        window.fullScreen();
        QVERIFY(window.pseudoFullScreen());
        QVERIFY(!window.statusBar()->isVisible());
        QVERIFY(!bar->isVisible());
        QTest::keyClick(&window, Qt::Key_Escape);
        QVERIFY(!window.pseudoFullScreen());
        QVERIFY(window.statusBar()->isVisible());
        QCOMPARE(bar->isVisible(), barShown);
        // The count is still 2 after Escape: entering full screen asks, leaving it does not.
        QCOMPARE(window.fullScreenQuestions, 2);
    }

    void ctrlTTriggersOriginalLevels()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), QByteArray());
        ScriptedWindow window;
        window.show();
        // The test gives the box an action of its own, so the spy sees whether the window's key
        // reaches the action of the current box.
        QAction original("Original WW/WL");
        window.getCurrentBox()->setOriginalWindowLevelAction(&original);
        QSignalSpy triggered(&original, &QAction::triggered);
        QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier);
        QCOMPARE(triggered.count(), 1);
        QTest::keyClick(&window, Qt::Key_Space); // still images: nothing
        QCOMPARE(triggered.count(), 1);
    }

    void loadingDisables_data()
    {
        // The rows name one of four window slots by number, then the box index and the flag passed
        // to it. -1 stands for no particular box.
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("box");
        QTest::addColumn<bool>("flag");
        QTest::addColumn<bool>("openEnabled");
        // Despite its name, this column is compared with the state of the Measures menu, which
        // represents the image commands.
        QTest::addColumn<bool>("exportEnabled");
        // 0 loading, 1 asking information, 2 other box, 3 new patient
        QTest::newRow("loading: image commands only") << 0 << -1 << true << true << false;
        QTest::newRow("asking information") << 1 << -1 << true << false << false;
        QTest::newRow("other box at its start") << 2 << 0 << true << true << false;
        QTest::newRow("new patient") << 3 << 0 << true << false << false;
        // There is no box 5 in a window with one box, so the call must be ignored and everything
        // stays enabled.
        QTest::newRow("invalid box") << 3 << 5 << true << true << true;
        QTest::newRow("other box at its end") << 2 << 0 << false << true << true;
    }

    void loadingDisables()
    {
        QFETCH(int, slot);
        QFETCH(int, box);
        QFETCH(bool, flag);
        QTemporaryDir root;
        TestSetup setup(root.path(), QByteArray());
        ScriptedWindow window;
        QAction* open = actionNamed(&window, "Open");
        // An image command: the "Measures" menu.
        QMenu* measures = nullptr;
        for (QMenu* menu : window.findChildren<QMenu*>()) {
            if (menu->title() == QStringLiteral("Measures"))
                measures = menu;
        }
        QVERIFY(open && measures);
        if (!flag) { // the end of a load follows its start
            // Without this step the commands would already be enabled, and the row for the end of
            // a load would pass even if the slot did nothing.
            window.enableOrDisableWidgetsForAskingInformation(true, -1);
            QVERIFY(!open->isEnabled());
        }
        switch (slot) {
        case 0: window.enableOrDisableWidgetsForLoading(flag, box); break;
        case 1: window.enableOrDisableWidgetsForAskingInformation(flag, box); break;
        case 2: window.enableOrDisableWidgetsForLoadingOtherBox(flag, box); break;
        case 3: window.enableOrDisableWidgetsForLoadingNewPatient(flag, box); break;
        }
        QTEST(open->isEnabled(), "openEnabled");
        QTEST(measures->isEnabled(), "exportEnabled");
    }

    // On the loader's road, with the real worker: a new patient, a series
    // chosen from the series menu and a linked box that follows another hold
    // navigation and opening until their page shows; a key refused meanwhile
    // moves nothing. The previews say while they load.
    void loadingGuardsOnTheLoadersRoad()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[TOOLBAR]\naskBeforeQuit=0\nexpert=1\n");
        ScriptedWindow window(900, 700);
        window.dialogAnswer = {0, -1};
        QString error;
        // The test calls init() and openPatient() itself, because the preview spy has to be
        // connected to the box between the two. A spy added after loading began could miss the
        // first signal.
        QVERIFY(window.init(medium + "/DICOMDIR", error, ZeWindow::SourceCommandLine));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QPointer<ZeGridBoxItem> box = window.getCurrentBox();
        QVERIFY(box);
        QSignalSpy previews(box.data(), &ZeGridBoxItem::isLoadingPreviews);
        window.openPatient();
        QAction* next = actionNamed(&window, "Next image");
        QAction* home = actionNamed(&window, "Home");
        QAction* open = actionNamed(&window, "Open");
        QVERIFY(next && home && open);
        // This and the next helper demand that all three actions agree. When only some are enabled
        // both are false, so a half-released state fails either check.
        auto guarded = [&]() { return !next->isEnabled() && !home->isEnabled() && !open->isEnabled(); };
        auto free = [&]() { return next->isEnabled() && home->isEnabled() && open->isEnabled(); };
        // Home, Page Down, Open and Down pressed while the box loads: nothing
        // moves and no dialog opens.
        auto pressGuardedKeys = [&](const char* when) {
            // The number of dialogs and the shown image are noted before the keys are pressed, so
            // the helper can be used at any stage. A QVERIFY2 in here leaves the lambda and not
            // the test, but the failure is still recorded, with the stage as its text.
            const int dialogs = window.dialogRuns;
            const QString shown = box->currentElement().sSOP;
            QTest::keyClick(&window, Qt::Key_Up, Qt::ControlModifier);
            QTest::keyClick(&window, Qt::Key_PageDown);
            QTest::keyClick(&window, Qt::Key_O, Qt::ControlModifier);
            QTest::keyClick(&window, Qt::Key_Down);
            QVERIFY2(window.dialogRuns == dialogs, when);
            QVERIFY2(box->currentElement().sSOP == shown, when);
        };

        // The new patient: held until its first images show, which are the
        // first page.
        QVERIFY(box->loadingNewPatient());
        QVERIFY(guarded());
        pressGuardedKeys("new patient");
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage() && !box->loadingNewPatient(), 30000);
        QVERIFY(waitForSettledPage(box));
        QVERIFY(free());
        QCOMPARE(box->scrollBar()->value(), 0);
        // The previews may report several times. What counts is that the first report says loading
        // and the last says finished.
        QTRY_VERIFY(!previews.isEmpty() && !previews.last().at(0).toBool());
        QCOMPARE(previews.first().at(0).toBool(), true);

        // A series from the series menu: held at once; Down moves nothing.
        QVERIFY(box->actionsMenu());
        // The third entry of the menu is the MR series. value() gives null and not a crash when
        // the menu is shorter, and the next line catches that.
        QAction* mr = box->actionsMenu()->actions().value(2);
        QVERIFY(mr && mr->isEnabled());
        mr->trigger();
        QVERIFY(box->loadingSeriesOnBox());
        QVERIFY(guarded());
        pressGuardedKeys("series from the menu");
        QTRY_VERIFY_WITH_TIMEOUT(!box->loadingSeriesOnBox(), 30000);
        QVERIFY(free());
        // The chosen series alone, from its first page: Home did not bring
        // the study back.
        QTRY_COMPARE(box->seriesList().size(), 1);
        QVERIFY(waitForSettledPage(box));
        QCOMPARE(box->scrollBar()->value(), 0);

        // Two boxes, the second linked with the first through its series menu:
        // when the first moves, the second follows, its own controls held
        // while it loads for the first.
        QTRY_VERIFY(window.isExpansionDone());
        window.sceneBoxChanged(1, 2);
        QTRY_COMPARE(window.gridBoxes().size(), 2);
        ZeGridBoxItem* first = window.gridBoxes().at(0);
        ZeGridBoxItem* second = window.gridBoxes().at(1);
        // The second box gets all series first, then the first box. Each load is awaited, so that
        // no signal from these loads mixes with the linked move tested below.
        second->allSeriesAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!second->seriesList().isEmpty() && !second->loadingSeriesOnBox(), 30000);
        QVERIFY(waitForSettledPage(second));
        first->allSeriesAction()->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(first->seriesList().size() == 2 && !first->loadingSeriesOnBox(), 30000);
        QVERIFY(waitForSettledPage(first));
        QMenu* linkWith = second->linkWithMenu();
        QVERIFY(linkWith && !linkWith->actions().isEmpty());
        linkWith->actions().first()->trigger();
        QTRY_COMPARE(second->linkedBox().data(), first);
        QTRY_VERIFY_WITH_TIMEOUT(!second->loadingOtherBox() && waitForSettledPage(second), 30000);

        QList<bool> heldWhileLoading;
        QObject watcher; // goes before the list it fills
        // Takes the state of the link button at the moment loading starts. Slots run in the order
        // they were connected, so handlers connected before this one have already disabled the
        // button.
        connect(second, &ZeGridBoxItem::isLoadingImagesOnOtherBox, &watcher, [&](bool on, int) {
            if (on && second->linkButton())
                heldWhileLoading << second->linkButton()->isEnabled();
        });
        QSignalSpy following(second, &ZeGridBoxItem::isLoadingImagesOnOtherBox);
        // The Down key goes to the current box, so the first box is made current before it. The
        // second box must then move through the link alone.
        window.checkCurrentBoxNumberFrom(first);
        QTest::keyClick(&window, Qt::Key_Down);
        QTRY_VERIFY(following.count() >= 2);
        QCOMPARE(following.first().at(0).toBool(), true);
        QCOMPARE(following.last().at(0).toBool(), false);
        // The default of true makes the check fail if nothing was recorded, so an empty list
        // cannot pass as a disabled button.
        QCOMPARE(heldWhileLoading.value(0, true), false);
        QVERIFY(!second->loadingOtherBox());
        QVERIFY(second->linkButton()->isEnabled());
        QVERIFY(free());
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.close();
        QTRY_VERIFY(!window.isVisible());
    }

    // ---- Print jobs -------------------------------------------------------------------

    void closeWaitsForPrintJobs()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), QByteArray());
        // This window is created on the heap because it deletes itself once the job is done. The
        // guarded pointer is how the test notices that.
        auto* window = new ScriptedWindow;
        QPointer<ScriptedWindow> guard(window);
        window->show();
        auto* job = new GatedJob;
        QPointer<QThread> jobGuard(job);
        QObject::connect(job, &QThread::finished, window, &ZeWindow::deletePrintPageThread);
        window->addPrintJob(job);
        job->start();
        // close() reports false although the question was answered with yes: the window stays open
        // with a cleaning text and closes by itself later.
        QVERIFY(!window->close());
        QCOMPARE(window->printJobQuestions, 1);
        QVERIFY(window->isVisible());
        QCOMPARE(window->progressText(), QStringLiteral("Cleaning before closing..."));
        // The job has moved from the list of open print jobs to the list of jobs still running, so
        // it is not asked about again but is still waited for.
        QVERIFY(window->printJobs().isEmpty());
        QCOMPARE(window->runningPrintJobs.size(), 1);
        QTest::qWait(100);
        QVERIFY(guard); // still waiting for the job
        // Lets the thread finish. Its finished signal reaches the window through the event loop,
        // after which both the window and the job object are deleted.
        job->gate.release();
        QTRY_VERIFY(guard.isNull());
        QTRY_VERIFY(jobGuard.isNull());
    }

    void refusedPrintJobQuestionKeepsWindow()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), QByteArray());
        ScriptedWindow window;
        window.setAttribute(Qt::WA_DeleteOnClose, false);
        window.show();
        // The job lives on the stack and is destroyed before the window. Destroying a QThread that
        // still runs ends the program, so the test has to release and join it before returning.
        GatedJob job;
        QObject::connect(&job, &QThread::finished, &window, &ZeWindow::deletePrintPageThread);
        window.addPrintJob(&job);
        job.start();
        window.printJobAnswer = false;
        QVERIFY(!window.close());
        QVERIFY(window.isVisible());
        QCOMPARE(window.printJobs().size(), 1);
        // "Open from file" asks as well; "Yes" lets the job run on.
        window.printJobAnswer = true;
        // No files were prepared for the picker, so after the question this behaves as if it were
        // cancelled. The job is moved to the running list all the same, and no error box appears.
        window.openStudyFromFile();
        QCOMPARE(window.printJobQuestions, 2);
        QVERIFY(window.printJobs().isEmpty());
        QCOMPARE(window.runningPrintJobs.size(), 1);
        QVERIFY(window.errorBoxes.isEmpty());
        // The window must not handle the end of this job, since it deletes finished jobs and this
        // one is on the stack. The connection is therefore cut before the gate opens.
        disconnect(&job, nullptr, &window, nullptr);
        job.gate.release();
        job.wait();
    }

    // ---- Changing patient -------------------------------------------------------------

    void openStudyOfSameAndOtherPatient()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[TOOLBAR]\naskBeforeQuit=0\n");
        std::unique_ptr<ScriptedWindow> window(openWindow(medium + "/DICOMDIR"));
        QVERIFY(window);
        QTRY_VERIFY(window->isExpansionDone());
        QPointer<ZeGridBoxItem> box = window->getCurrentBox();
        QPointer<ZeCacheHandler> worker = window->worker();
        const int p1 = window->currentPatient();

        // A series of the same patient: the same box and worker.
        window->dialogAnswer = {p1, 1};
        window->openStudy();
        QVERIFY(box);
        QCOMPARE(window->getCurrentBox(), box.data());
        QCOMPARE(window->worker(), worker.data());

        // Another patient: shown only once the old loader thread has ended.
        window->dialogAnswer = {1 - p1, -1};
        window->openStudy();
        // The old box is gone as soon as openStudy() returns, but the worker ends later on its own
        // thread. The new patient and a new worker appear after that, which is why the following
        // checks wait.
        QVERIFY(box.isNull());
        QTRY_VERIFY(worker.isNull());
        QTRY_COMPARE(window->currentPatient(), 1 - p1);
        QVERIFY(window->worker());
        QTRY_COMPARE(window->getCurrentBox()->patientIndex(), 1 - p1);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->close();
        QTRY_VERIFY(!window->isVisible());
    }

    void multiboxWarning()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[TOOLBAR]\naskBeforeQuit=0\n");
        std::unique_ptr<ScriptedWindow> window(openWindow(medium + "/DICOMDIR"));
        QVERIFY(window);
        QTRY_VERIFY(window->isExpansionDone());
        window->sceneBoxChanged(1, 2);
        // The same patient without a single series asks for all its series. With two boxes in the
        // grid the window answers that with a warning.
        window->dialogAnswer = {window->getCurrentBox()->patientIndex(), -1};
        window->openStudy();
        QVERIFY(window->messages.contains(
            "WARNING: It's not possible to view all the series on Multibox Modality"));
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->close();
        QTRY_VERIFY(!window->isVisible());
    }

    void openFromFile()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[TOOLBAR]\naskBeforeQuit=0\n");
        std::unique_ptr<ScriptedWindow> window(openWindow(medium + "/DICOMDIR"));
        QVERIFY(window);
        QVERIFY(firstPageShown(window.get()));
        QPointer<ZeGridBoxItem> box = window->getCurrentBox();

        // Cancelled: nothing changes, no message.
        window->filesToPick.clear();
        window->openStudyFromFile();
        QVERIFY(window->errorBoxes.isEmpty());
        QCOMPARE(window->getCurrentBox(), box.data());

        // Files that are no DICOM: "Error", the viewer unchanged.
        const QString junk = work.path() + "/junk.txt";
        // Plain text makes the opening fail before the current patient is given up, so the box
        // must still be the same object.
        writeBytes(junk, "not dicom");
        window->filesToPick = QStringList{junk};
        window->openStudyFromFile();
        QCOMPARE(window->errorBoxes.size(), 1);
        QCOMPARE(window->getCurrentBox(), box.data());

        // Loose files: the new medium after the old loader ended.
        window->filesToPick = filesIn(looseA + "/S");
        window->openStudyFromFile();
        QVERIFY(box.isNull());
        // A worker for a medium with an index has no loose-files folder, so a folder that is set
        // shows that the new worker is in place and not the old one.
        QTRY_VERIFY(window->worker() && !window->worker()->looseFilesFolder().isEmpty());
        // Remembered because the next opening has to remove this folder, together with the files
        // the first loose patient left in it.
        const QString firstLoose = window->worker()->looseFilesFolder();
        QVERIFY(firstPageShown(window.get()));
        QVERIFY(QFileInfo(firstLoose).isDir());

        // A path outside the temporary folder given to the worker survives.
        QTemporaryDir outside;
        writeBytes(outside.path() + "/keep", "x");
        // A link that lies inside the temporary folder but leads out of it. If the clean-up
        // followed it, the file named keep in the outside folder would be deleted.
        const QString linkPath = ZeTempFolders::tmpFolder() + "/77";
        QVERIFY(QFile::link(outside.path(), linkPath));

        QPointer<ZeCacheHandler> worker = window->worker();
        window->filesToPick = filesIn(looseB + "/S");
        window->openStudyFromFile();
        QTRY_VERIFY(worker.isNull());
        QTRY_VERIFY(window->worker());
        QTRY_VERIFY(!QFileInfo::exists(firstLoose));
        QVERIFY(firstPageShown(window.get()));
        QVERIFY(QFileInfo(ZeTempFolders::folder()).isDir());
        // The mask 0x0077 covers the read, write and execute bits of group and others. None of
        // them may be set, so the folder is open to its owner alone.
        QCOMPARE(QFileInfo(ZeTempFolders::folder()).permissions() & 0x0077, QFile::Permissions());

        // The worker's loose-files path replaced by a link and by an outside folder.
        for (const QString& path : {linkPath, outside.path()}) {
            worker = window->worker();
            // Gives the running worker a path that it did not create. The next opening ends this
            // worker and cleans up after it, and the file outside must still be there afterwards.
            worker->setLooseFilesFolder(path);
            window->filesToPick = filesIn(looseA + "/S");
            window->openStudyFromFile();
            QTRY_VERIFY(worker.isNull());
            QTRY_VERIFY(window->worker());
            QVERIFY(QFileInfo::exists(outside.path() + "/keep"));
            QVERIFY(firstPageShown(window.get()));
        }
        // Removes the link itself, not the folder it leads to, which its QTemporaryDir deletes
        // later.
        QFile::remove(linkPath);
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->close();
        QTRY_VERIFY(!window->isVisible());
    }

    // Last: a fatal error marks the whole run as failed.
    void fatalErrorDuringReopen()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[TOOLBAR]\naskBeforeQuit=0\n");
        // A guarded pointer and not an owning one, because the window deletes itself after the
        // fatal error.
        QPointer<ScriptedWindow> window = openWindow(medium + "/DICOMDIR");
        QVERIFY(window);
        window->dialogAnswer = {1 - window->currentPatient(), -1};
        window->openStudy();
        // The error arrives straight after openStudy(), before the event loop has run, so the
        // change of patient is still under way. The window must close instead of showing the new
        // patient.
        window->handleError(QStringLiteral("broken medium"));
        QTRY_VERIFY(window.isNull());
        // The mark is read from the class after the window has been deleted, so it must not be
        // kept in the window object.
        QVERIFY(ZeWindow::lastRunFailed());
    }
};

// Provides main() with an application object for widgets. The generated moc file is included below
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestWindowState)
#include "tst_window_state.moc"
