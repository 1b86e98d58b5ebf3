// The window on a real screen size with a patient open: the outer frame
// fills the screen in every layout mode and box layout (also when the
// window manager's frame comes late), Home back to the default view, "All
// series", expanding and contracting a box, the colour tables, the keys in
// each catalogue, the "Scrollbar" entry and the advanced tool bar from
// 1280 px on.
#include "ZeAnnotationFixedText.h"
#include "ZeAnnotationText.h"
#include "ZeDicomImage.h"
#include "ZeGridItem.h"
#include "ZeRules.h"
#include "ZeResources.h"
#include "ZeScreens.h"
#include "ZeScrollBar.h"
#include "ZeToolBar.h"
#include "ZeWindowTestKit.h"

#include <QAbstractButton>
#include <QActionGroup>
#include <QDockWidget>
#include <QLayout>
#include <QMoveEvent>
#include <QRegularExpression>
#include <QStatusBar>
#include <QToolButton>

namespace {

QAction* actionNamed(const QObject* window, const QString& text)
{
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text && !action->menu())
            return action;
    }
    return nullptr;
}

// The colours of one table of the shipped luttable.xml.
QVector<QRgb> shippedTable(const QString& name)
{
    QFile file(QStringLiteral(ZE_APP_DIR "/res/luttable.xml"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString xml = QString::fromUtf8(file.readAll());
    const QRegularExpression table(QStringLiteral("<lut name=\"%1\">(.*?)</lut>").arg(QRegularExpression::escape(name)),
                                   QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = table.match(xml);
    QVector<QRgb> colours;
    QRegularExpressionMatchIterator it =
        QRegularExpression(QStringLiteral("<color>(\\d+),(\\d+),(\\d+)</color>")).globalMatch(match.captured(1));
    while (it.hasNext()) {
        const QRegularExpressionMatch c = it.next();
        colours << qRgb(c.captured(1).toInt(), c.captured(2).toInt(), c.captured(3).toInt());
    }
    return colours;
}

// The changes a user made and Home forgets (a reset leaves its own window
// and colour-table records).
int userChanges(const ZeGridBoxItem* box)
{
    int n = 0;
    for (const tag_CHANGES* change : box->listOfChanges()) {
        if (change->mode != tag_CHANGES::WindowLevel && change->mode != tag_CHANGES::ColorLut)
            ++n;
    }
    return n;
}

// The widget's bottom edge in window coordinates.
int bottomIn(const QWidget* widget, const QWidget* window)
{
    return widget->mapTo(window, QPoint(0, widget->height() - 1)).y();
}

// Tool buttons with an icon that show it alone although the window shows
// labels on its bars.
int iconOnlyButtons(const QWidget* bar)
{
    int n = 0;
    for (const QToolButton* button : bar->findChildren<QToolButton*>()) {
        if (button->isVisibleTo(bar) && !button->icon().isNull() && button->toolButtonStyle() == Qt::ToolButtonIconOnly &&
            button->objectName() != QLatin1String("qt_toolbar_ext_button"))
            ++n;
    }
    return n;
}

// No command behind the bar's extension, every button inside the bar.
void checkEveryCommandOnTheBar(QWidget* bar)
{
    auto* extension = bar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    QVERIFY(extension);
    QTRY_VERIFY2(!extension->isVisible(), "commands are behind the tool bar's extension");
    int buttons = 0;
    for (QAbstractButton* button : bar->findChildren<QAbstractButton*>()) {
        if (button == extension || !button->isVisibleTo(bar))
            continue;
        ++buttons;
        const QRect inBar(button->mapTo(bar, QPoint(0, 0)), button->size());
        QVERIFY2(bar->rect().contains(inBar), qPrintable(button->text() + " " + button->toolTip()));
        QVERIFY2(button->isVisible(), qPrintable(button->toolTip()));
    }
    QVERIFY(buttons >= 12);
}

} // namespace

class TestWindowScreen : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium; // SCREEN^TEST: CT 4 images, MR 3, a key object on CT, a PDF report
    QString flatMedium; // FLAT^GREY: one MR image of one grey value
    QString longNameMedium; // a name longer than half a cell, a CT of 0.7 mm pixels and its key object

    // The window of layout `mode` on a screen of `screen`, with the frame
    // margins a window manager adds, opened as the program opens it: the
    // patient started, then the window shown when the splash closes.
    std::unique_ptr<ScriptedWindow> openWindow(const QString& dicomDir, QSize screen = QSize(1600, 1000),
                                               QMargins frame = QMargins(1, 24, 1, 4))
    {
        ZeScreens::setScreens({{QRect(QPoint(0, 0), screen), QRect(QPoint(0, 0), screen)}});
        std::unique_ptr<ScriptedWindow> window(new ScriptedWindow(screen.width(), screen.height()));
        window->frameMarginsStandIn = frame;
        QString error;
        if (!window->init(dicomDir, error, ZeWindow::SourceCommandLine)) {
            qWarning("init failed: %s", qPrintable(error));
            return nullptr;
        }
        window->openPatient();
        window->showWindow();
        QApplication::setActiveWindow(window.get());
        window->activateWindow();
        if (!QTest::qWaitForWindowActive(window.get()))
            return nullptr;
        return window;
    }

    static QByteArray setupOf(int mode) { return "[TOOLBAR]\nexpert=1\n[LAYOUT]\nlayoutMode=" + QByteArray::number(mode) + "\n"; }

    // Every box of the window shows its page.
    static bool boxesSettled(ScriptedWindow& window)
    {
        for (ZeGridBoxItem* box : window.gridBoxes()) {
            if (box && box->isVisible() && !box->seriesList().isEmpty() && !waitForSettledPage(box))
                return false;
        }
        return true;
    }

    // The box layout chosen from the "Box" menu as a user does: the menu
    // refuses while the loader has not examined every node yet.
    static bool chooseBoxLayout(ScriptedWindow& window, const QString& name)
    {
        QAction* entry = window.boxLayoutEntry(name);
        if (!entry)
            return false;
        const int boxes = name.left(1).toInt() * name.right(1).toInt() + window.numberOfMainBoxes() - 1;
        // The rebuilt grid is shown from the event loop: the study boxes are
        // on screen when it is done.
        return QTest::qWaitFor(
            [&]() {
                if (window.gridBoxes().size() != boxes || !entry->isChecked())
                    entry->trigger();
                if (window.gridBoxes().size() != boxes || !entry->isChecked())
                    return false;
                for (int i = window.numberOfMainBoxes() - 1; i < boxes; ++i) {
                    if (!window.gridBoxes().at(i)->isVisible())
                        return false;
                }
                return true;
            },
            30000);
    }

    // The outer frame (the client plus the window manager's margins) is the
    // screen, and the window's own content fits into the client.
    static void checkFillsTheScreen(ScriptedWindow& window, QSize screen, QMargins frame)
    {
        QTRY_COMPARE(window.size(), screen - QSize(frame.left() + frame.right(), frame.top() + frame.bottom()));
        QCOMPARE(window.pos(), QPoint(0, 0));
        QVERIFY2(window.minimumSizeHint().height() <= window.height(),
                 qPrintable(QString::number(window.minimumSizeHint().height())));
        QVERIFY(window.statusBar()->isVisible());
        QVERIFY(bottomIn(window.statusBar(), &window) <= window.height() - 1);
        for (ZeGridBoxItem* box : window.gridBoxes()) {
            if (box && box->isVisible()) {
                QVERIFY(bottomIn(box, &window) < window.statusBar()->mapTo(&window, QPoint(0, 0)).y());
                QVERIFY(box->scrollBar()->height() <= box->height());
            }
        }
    }

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        const QStringList patient{"--patient", "SCREEN^TEST", "--patient-id", "S1", "--study-uid",
                                  "1.2.826.0.9.36.1"};
        QVERIFY(makeSeries(medium, "CT", 4, QStringList{"--modality", "CT", "--series-number", "1"} + patient));
        QVERIFY(makeSeries(medium, "MR", 3, QStringList{"--modality", "MR", "--series-number", "2"} + patient));
        QVERIFY(QDir().mkpath(medium + "/KO"));
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), {"ko", "--out", medium + "/KO/KO0001", "--ref",
                                                   medium + "/CT/IM0001", "--ref", medium + "/CT/IM0002"}));
        QVERIFY(makeDicomDir(medium));
        QVERIFY(QDir().mkpath(medium + "/REPORT"));
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), {"pdf", "--out", medium + "/REPORT/report.pdf", "--title",
                                                   "Screen report"}));

        longNameMedium = work.path() + "/long";
        const QStringList longName{"--patient", "VERYLONGFAMILYNAMEOFTHEPATIENT^MAXIMILIANO ALESSANDRO GIOVANNI BATTISTA", "--patient-id", "L1"};
        QVERIFY(makeSeries(longNameMedium, "CT", 2,
                           QStringList{"--modality", "CT", "--pixel-spacing", "0.7\\0.7"} + longName));
        QVERIFY(QDir().mkpath(longNameMedium + "/KO"));
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        {"ko", "--out", longNameMedium + "/KO/KO0001", "--ref", longNameMedium + "/CT/IM0001"}));
        QVERIFY(makeDicomDir(longNameMedium));

        flatMedium = work.path() + "/flat";
        QVERIFY(makeSeries(flatMedium, "MR", 1,
                           {"--modality", "MR", "--patient", "FLAT^GREY", "--patient-id", "F1", "--pattern",
                            "constant", "--value", "100", "--window", "128\\256"}));
        QVERIFY(makeDicomDir(flatMedium));
    }

    void cleanup() { ZeScreens::setScreens({}); }

    // ---- The window on the screen ---------------------------------------------------

    void outerFrameIsTheScreen_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QSize>("screen");
        for (const QSize screen : {QSize(1600, 1000), QSize(1920, 1080)}) {
            for (int mode : {0, 1, 2}) {
                for (const char* layout : {"1x1", "1x2", "2x1", "3x1"}) {
                    const QByteArray name = QByteArray::number(screen.width()) + " mode " +
                                            QByteArray::number(mode) + " " + layout;
                    QTest::newRow(name.constData()) << mode << QString::fromLatin1(layout) << screen;
                }
            }
        }
    }
    void outerFrameIsTheScreen()
    {
        QFETCH(int, mode);
        QFETCH(QString, layout);
        QFETCH(QSize, screen);
        QTemporaryDir root;
        TestSetup setup(root.path(), setupOf(mode));
        const QMargins frame(1, 24, 1, 4);
        std::unique_ptr<ScriptedWindow> window = openWindow(medium + "/DICOMDIR", screen, frame);
        QVERIFY(window);
        QVERIFY(currentBoxShowingGrid(*window, 1, 1));
        if (layout != QLatin1String("1x1"))
            QVERIFY(chooseBoxLayout(*window, layout));
        QVERIFY(boxesSettled(*window));
        checkFillsTheScreen(*window, screen, frame);
    }

    // The window manager announces its frame only after the window was
    // fitted: the window fits itself again.
    void frameArrivingLate()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), setupOf(1));
        std::unique_ptr<ScriptedWindow> window = openWindow(medium + "/DICOMDIR", QSize(1600, 1000), QMargins());
        QVERIFY(window);
        QTRY_COMPARE(window->size(), QSize(1600, 1000));
        const QMargins frame(2, 30, 2, 6);
        window->frameMarginsStandIn = frame;
        // Reparented into its frame, the window learns of it by a move.
        QMoveEvent moved(QPoint(2, 30), QPoint(0, 0));
        QCoreApplication::sendEvent(window.get(), &moved);
        QVERIFY(boxesSettled(*window));
        checkFillsTheScreen(*window, QSize(1600, 1000), frame);
    }

    // ---- Home, "All series", expanding a box ---------------------------------------

    // After a turn, a 1x3 layout and a closed box, Ctrl+Up: one main box (two
    // in mode 1) with every series again, no recorded change left, the
    // image upright, and the docks of the mode.
    void homeReturnsToTheDefaultView_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("mode 0") << 0;
        QTest::newRow("mode 1") << 1;
        QTest::newRow("mode 2") << 2;
    }
    void homeReturnsToTheDefaultView()
    {
        QFETCH(int, mode);
        QTemporaryDir root;
        TestSetup setup(root.path(), setupOf(mode));
        std::unique_ptr<ScriptedWindow> window = openWindow(medium + "/DICOMDIR");
        QVERIFY(window);
        ZeGridBoxItem* main = currentBoxShowingGrid(*window, 1, 1);
        QVERIFY(main);
        // CT and MR, and the key object but in mode 1, where it has its box.
        const int studySeries = main->seriesList().size();
        QCOMPARE(studySeries, mode == 1 ? 2 : 3);

        QAction* plus = actionNamed(window.get(), QStringLiteral("+90") + QChar(0x00B0));
        QVERIFY(plus);
        plus->trigger();
        QTRY_VERIFY(userChanges(main) > 0);
        QCOMPARE(main->currentImage()->rotationAngle(), 90.0);

        QVERIFY(chooseBoxLayout(*window, "1x3"));
        QVERIFY(boxesSettled(*window));
        QPointer<ZeGridBoxItem> last = window->gridBoxes().last();
        QVERIFY(last->closeButton());
        QTest::mouseClick(last->closeButton(), Qt::LeftButton);
        QTRY_COMPARE(window->gridBoxes().size(), window->numberOfMainBoxes() + 1);
        QVERIFY(window->boxLayoutEntry("1x2")->isChecked());

        QTest::keyClick(window.get(), Qt::Key_Up, Qt::ControlModifier);
        QTRY_COMPARE(window->gridBoxes().size(), window->numberOfMainBoxes());
        QVERIFY(window->boxLayoutEntry("1x1")->isChecked());
        ZeGridBoxItem* home = window->gridBoxes().value(window->numberOfMainBoxes() - 1);
        QVERIFY(home);
        QTRY_COMPARE(home->seriesList().size(), studySeries);
        QVERIFY(waitForSettledPage(home));
        QCOMPARE(userChanges(home), 0);
        QCOMPARE(home->currentImage()->rotationAngle(), 0.0);
        if (mode == 1) {
            QCOMPARE(window->currentBoxIndexValue(), 1);
            ZeGridBoxItem* keyObjects = window->gridBoxes().at(0);
            QTRY_COMPARE(keyObjects->seriesList().size(), 1);
        }
        // The patient has a report: modes 1 and 2 show it, mode 1 instead of
        // the miniatures.
        if (mode == 1 || mode == 2) {
            QTRY_VERIFY(window->reportsDockWidget()->isVisible());
            QCOMPARE(window->miniaturesDockWidget()->isVisible(), mode == 2);
        }
    }

    // After a 1x2 layout and back to 1x1 the main box shows the whole study
    // again, as before the split; "All series" brings it back in each box
    // that has one (mode 1: the key objects' "All bookmarks series" too).
    void allSeriesAfterALayoutChange_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("mode 0") << 0;
        QTest::newRow("mode 1") << 1;
        QTest::newRow("mode 2") << 2;
    }
    void allSeriesAfterALayoutChange()
    {
        QFETCH(int, mode);
        QTemporaryDir root;
        TestSetup setup(root.path(), setupOf(mode));
        std::unique_ptr<ScriptedWindow> window = openWindow(medium + "/DICOMDIR");
        QVERIFY(window);
        ZeGridBoxItem* main = currentBoxShowingGrid(*window, 1, 1);
        QVERIFY(main);
        const int studySeries = mode == 1 ? 2 : 3;
        QCOMPARE(main->seriesList().size(), studySeries);
        QVERIFY(chooseBoxLayout(*window, "1x2"));
        QVERIFY(boxesSettled(*window));
        QVERIFY(chooseBoxLayout(*window, "1x1"));
        main = window->gridBoxes().value(window->numberOfMainBoxes() - 1);
        QVERIFY(main);
        QTRY_COMPARE(main->seriesList().size(), studySeries);
        QVERIFY(main->allSeriesAction() && main->allSeriesAction()->isChecked());
        QVERIFY(waitForSettledPage(main));

        for (ZeGridBoxItem* box : window->gridBoxes()) {
            QAction* all = box->allSeriesAction();
            if (!all)
                continue;
            const int expected = (mode == 1 && box->boxNumber() == 0) ? 1 : studySeries;
            // The entry as the series menu offers it.
            QVERIFY(box->actionsMenu() && box->actionsMenu()->actions().contains(all));
            if (box->seriesList().size() == expected && all->isChecked())
                continue; // the key-object box never left its bookmarks
            QVERIFY2(all->isEnabled(), qPrintable(all->text()));
            all->trigger();
            QTRY_COMPARE(box->seriesList().size(), expected);
            QVERIFY(all->isChecked());
        }
        QVERIFY(waitForSettledPage(main));
        QCOMPARE(main->seriesList().size(), studySeries);
    }

    // With two study boxes (Box 1x2) the main one shows one series and the new
    // one none, and the "All series" entry of each brings back the whole study into it, one box after
    // the other (mode 1: the study boxes; the key objects keep their bookmarks).
    void allSeriesInEachBoxOfALayout_data()
    {
        QTest::addColumn<int>("mode");
        QTest::newRow("mode 0") << 0;
        QTest::newRow("mode 1") << 1;
        QTest::newRow("mode 2") << 2;
    }
    void allSeriesInEachBoxOfALayout()
    {
        QFETCH(int, mode);
        QTemporaryDir root;
        TestSetup setup(root.path(), setupOf(mode));
        std::unique_ptr<ScriptedWindow> window = openWindow(medium + "/DICOMDIR");
        QVERIFY(window);
        QVERIFY(currentBoxShowingGrid(*window, 1, 1));
        const int studySeries = mode == 1 ? 2 : 3;
        QVERIFY(chooseBoxLayout(*window, "1x2"));
        QVERIFY(boxesSettled(*window));
        const QList<ZeGridBoxItem*> boxes = window->gridBoxes();
        const int first = window->numberOfMainBoxes() - 1;
        QCOMPARE(boxes.size(), first + 2);
        for (int i = first; i < boxes.size(); ++i) {
            ZeGridBoxItem* box = boxes.at(i);
            // The main box keeps one series, the new box comes empty.
            QTRY_COMPARE(box->seriesList().size(), i == first ? 1 : 0);
            QAction* all = box->allSeriesAction();
            QVERIFY2(all && box->actionsMenu() && box->actionsMenu()->actions().contains(all),
                     qPrintable(QString::number(i)));
            QVERIFY2(all->isEnabled(), qPrintable(QString::number(i)));
            QVERIFY(!all->isChecked());
        }
        for (int i = first; i < boxes.size(); ++i) {
            ZeGridBoxItem* box = boxes.at(i);
            QAction* all = box->allSeriesAction();
            QVERIFY2(all->isEnabled(), qPrintable(QString::number(i)));
            all->trigger();
            QTRY_COMPARE(box->seriesList().size(), studySeries);
            QVERIFY(waitForSettledPage(box));
            QVERIFY(all->isChecked());
            QVERIFY(!all->isEnabled());
        }
        // The key objects of mode 1 stayed as they were.
        if (mode == 1)
            QCOMPARE(boxes.at(0)->seriesList().size(), 1);
    }

    // The key-object cell of mode 1 on its first display and in three
    // columns: its letters are painted over the picture, and they stand clear
    // of the corner texts and the ruler. After a turn and Home no angle is
    // written any more.
    void lettersOverThePictureAndHomeForgetsTheAngle()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), setupOf(1));
        std::unique_ptr<ScriptedWindow> window = openWindow(longNameMedium + "/DICOMDIR");
        QVERIFY(window);
        ZeGridBoxItem* keyObjects = window->gridBoxes().value(0);
        QVERIFY(keyObjects && waitForSettledPage(keyObjects));
        // The letters of the current key-object image: painted over the
        // picture, clear of the corner texts and of the ruler.
        auto checkLetters = [&](const char* when) {
            ZeDicomImage* image = keyObjects->currentImage();
            QVERIFY2(image, when);
            auto* cell = dynamic_cast<ZeGridItem*>(image->parentItem());
            QVERIFY2(cell, when);
            ZeAnnotationFixedText* top = image->topOrientationText().data();
            ZeAnnotationFixedText* bottom = image->bottomOrientationText().data();
            QVERIFY2(top && bottom && top->parentItem() == cell && bottom->parentItem() == cell, when);
            QCOMPARE(top->toPlainText(), QStringLiteral("A"));

            // Painted above the picture: the letter's own pixels are the
            // annotation colour on screen, not the picture's grey under them.
            const QImage shot =
                keyObjects->view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            auto colourPixels = [&](const QGraphicsItem* item) {
                const QRect at = keyObjects->view()->mapFromScene(item->sceneBoundingRect()).boundingRect();
                const QColor colour = keyObjects->annotationColor();
                int n = 0;
                for (int y = at.top(); y <= at.bottom(); ++y) {
                    for (int x = at.left(); x <= at.right(); ++x) {
                        if (!shot.rect().contains(x, y))
                            continue;
                        const QRgb c = shot.pixel(x, y);
                        n += std::abs(qRed(c) - colour.red()) < 40 &&
                                     std::abs(qGreen(c) - colour.green()) < 40 &&
                                     std::abs(qBlue(c) - colour.blue()) < 40
                                 ? 1
                                 : 0;
                    }
                }
                return n;
            };
            QVERIFY2(colourPixels(top) > 3,
                     qPrintable(QStringLiteral("%1: the top letter lies under the picture").arg(when)));
            QVERIFY2(colourPixels(bottom) > 3,
                     qPrintable(QStringLiteral("%1: the bottom letter lies under the picture").arg(when)));

            // The long name at the top left is elided short of the top
            // letter; the bottom letter is not on the ruler.
            const QRectF letter = top->mapRectToParent(top->boundingRect());
            for (QGraphicsItem* child : cell->childItems()) {
                auto* text = dynamic_cast<ZeAnnotationText*>(child);
                if (!text || text == top || (text->position() != 0 && text->position() != 2))
                    continue;
                QVERIFY2(!text->mapRectToParent(text->boundingRect()).intersects(letter),
                         qPrintable(QStringLiteral("%1: %2").arg(when, text->toPlainText())));
            }
            ZeRules* ruler = image->firstRuler().data();
            QVERIFY2(ruler && ruler->parentItem() == cell, when);
            QVERIFY2(!ruler->mapRectToParent(ruler->childrenBoundingRect())
                          .intersects(bottom->mapRectToParent(bottom->boundingRect())),
                     when);
        };
        // As the window first shows the patient, before any layout change.
        checkLetters("first display");
        if (QTest::currentTestFailed())
            return;
        // Three columns, as the grid button sets them: a cell narrower than the name.
        window->checkCurrentBoxNumberFrom(keyObjects);
        window->sceneGridChanged(1, 3);
        QVERIFY(
            QTest::qWaitFor([&]() { return pageShown(keyObjects, 1) && keyObjects->currentImage(); }, 30000));
        QVERIFY(waitForSettledPage(keyObjects));
        checkLetters("three columns");
        if (QTest::currentTestFailed())
            return;

        // +90, then Home: upright, and no "Angle" text.
        ZeGridBoxItem* study = window->gridBoxes().value(1);
        QVERIFY(study && waitForSettledPage(study));
        window->checkCurrentBoxNumberFrom(study);
        QAction* plus = actionNamed(window.get(), QStringLiteral("+90") + QChar(0x00B0));
        QVERIFY(plus);
        plus->trigger();
        ZeDicomImage* turned = study->currentImage();
        QVERIFY(turned && turned->rotationText());
        QCOMPARE(turned->rotationText()->toPlainText(), QStringLiteral("Angle: 90"));
        QTest::keyClick(window.get(), Qt::Key_Up, Qt::ControlModifier);
        QTRY_VERIFY(userChanges(study) == 0 && study->currentImage());
        QVERIFY(waitForSettledPage(study));
        for (ZeDicomImage* shown : study->getCurrentViewDicomImages(true)) {
            QCOMPARE(shown->rotationAngle(), 0.0);
            QVERIFY(!shown->rotationText() || shown->rotationText()->toPlainText().isEmpty());
        }
    }

    // "Expand/Contract this box": the button of the advanced bar and a double
    // click on the box's bar, in modes 1 and 2; no button in mode 0.
    void expandAndContract_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("byButton");
        QTest::newRow("mode 1, button") << 1 << true;
        QTest::newRow("mode 1, double click") << 1 << false;
        QTest::newRow("mode 2, button") << 2 << true;
        QTest::newRow("mode 2, double click") << 2 << false;
    }
    void expandAndContract()
    {
        QFETCH(int, mode);
        QFETCH(bool, byButton);
        QTemporaryDir root;
        TestSetup setup(root.path(), setupOf(mode));
        std::unique_ptr<ScriptedWindow> window = openWindow(medium + "/DICOMDIR");
        QVERIFY(window);
        ZeGridBoxItem* box = currentBoxShowingGrid(*window, 1, 1);
        QVERIFY(box);
        QTRY_VERIFY(window->reportsDockWidget()->isVisible());
        auto press = [&]() {
            if (byButton) {
                QVERIFY(box->fullScreenButton() && box->fullScreenButton()->isVisible());
                QTest::mouseClick(box->fullScreenButton(), Qt::LeftButton);
            } else {
                QVERIFY(box->informationBar());
                QTest::mouseDClick(box->informationBar(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
            }
        };
        QAction* study = actionNamed(window.get(), "Study Main Box");
        QVERIFY(study);
        press();
        QVERIFY(window->isBoxExpanded(box));
        QVERIFY(!window->reportsDockWidget()->isVisible());
        QVERIFY(!window->miniaturesDockWidget()->isVisible());
        QVERIFY(box->isVisible());
        if (mode == 1)
            QVERIFY(!window->gridBoxes().at(0)->isVisible());
        press();
        QVERIFY(!window->isBoxExpanded(box));
        QVERIFY(window->reportsDockWidget()->isVisible());
        QVERIFY(study->isChecked());
        QVERIFY(box->isVisible());
    }

    void noExpandButtonInModeZero()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), setupOf(0));
        std::unique_ptr<ScriptedWindow> window = openWindow(medium + "/DICOMDIR");
        QVERIFY(window);
        ZeGridBoxItem* box = currentBoxShowingGrid(*window, 1, 1);
        QVERIFY(box);
        QVERIFY(!box->fullScreenButton() || !box->fullScreenButton()->isVisible());
        QTest::mouseDClick(box->informationBar(), Qt::LeftButton, Qt::NoModifier, QPoint(3, 3));
        QVERIFY(!window->isBoxExpanded(box));
    }

    // ---- Colour tables ---------------------------------------------------------------

    // The Color LUT menu lists the shipped tables; "Hot Iron" paints the
    // cell's grey as the table's colour of that grey.
    void colourTablesChangeTheCell()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), setupOf(0));
        QDir().mkpath(root.path() + "/res");
        QVERIFY(QFile::copy(QStringLiteral(ZE_APP_DIR "/res/luttable.xml"), root.path() + "/res/luttable.xml"));
        std::unique_ptr<ScriptedWindow> window = openWindow(flatMedium + "/DICOMDIR");
        QVERIFY(window);
        ZeGridBoxItem* box = currentBoxShowingGrid(*window, 1, 1);
        QVERIFY(box && waitForSettledPage(box));

        QAction* lut = actionNamed(window.get(), "Color LUT");
        QList<QAction*> menuEntries;
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->text() == QLatin1String("Color LUT") && action->menu())
                menuEntries = action->menu()->actions();
        }
        QStringList names;
        for (QAction* entry : menuEntries) {
            if (!entry->isSeparator())
                names << entry->text();
        }
        Q_UNUSED(lut);
        for (const char* name : {"Original", "B/W Inverse", "Hot Iron", "Hot Metal Blue", "PET", "PET 20 Step", "Rainbow"})
            QVERIFY2(names.contains(QLatin1String(name)), qPrintable(names.join(", ")));

        const QVector<QRgb> hotIron = shippedTable("Hot Iron");
        QCOMPARE(hotIron.size(), 256);
        auto centre = [&]() {
            const QImage shot = box->view()->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
            return shot.pixel(shot.width() / 2, shot.height() / 2);
        };
        const QRgb grey = centre();
        QCOMPARE(qRed(grey), qGreen(grey));
        QCOMPARE(qGreen(grey), qBlue(grey));
        QVERIFY(qRed(grey) > 40 && qRed(grey) < 140);

        QAction* hot = nullptr;
        for (QAction* entry : menuEntries) {
            if (entry->text() == QLatin1String("Hot Iron"))
                hot = entry;
        }
        QVERIFY(hot);
        hot->trigger();
        const QRgb expected = hotIron.at(qRed(grey));
        QTRY_VERIFY2(std::abs(qRed(centre()) - qRed(expected)) <= 2 && std::abs(qGreen(centre()) - qGreen(expected)) <= 2 &&
                         std::abs(qBlue(centre()) - qBlue(expected)) <= 2,
                     qPrintable(QString::number(centre(), 16) + " " + QString::number(expected, 16)));
    }

    // ---- Keys -------------------------------------------------------------------------

    // In each language: the arrows and Page Up/Page Down step through the
    // images, Ctrl with the main keyboard's "+" (Shift held) or "=" and the
    // keypad's zooms in, Ctrl+Up goes home.
    void keys_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("it") << "it";
        QTest::newRow("de") << "de";
    }
    void keys()
    {
        QFETCH(QString, language);
        Catalogues catalogues(language);
        QVERIFY(catalogues.loaded);
        QTemporaryDir root;
        // Mode 1: the study box begins with the four CT images.
        TestSetup setup(root.path(), setupOf(1));
        std::unique_ptr<ScriptedWindow> window = openWindow(medium + "/DICOMDIR");
        QVERIFY(window);
        ZeGridBoxItem* box = currentBoxShowingGrid(*window, 1, 1);
        QVERIFY(box && waitForSettledPage(box));
        auto index = [&]() { return box->currentImage() ? box->currentImage()->element().iIndex : -1; };
        QCOMPARE(index(), 0);
        const QList<QPair<Qt::Key, int>> steps{{Qt::Key_Down, 1}, {Qt::Key_PageDown, 2}, {Qt::Key_PageUp, 1},
                                              {Qt::Key_Up, 0}};
        for (const auto& step : steps) {
            QTest::keyClick(window.get(), step.first);
            QTRY_COMPARE(index(), step.second);
            QVERIFY(waitForSettledPage(box));
        }

        const QList<QPair<Qt::Key, Qt::KeyboardModifiers>> zoomKeys{
            {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier},
            {Qt::Key_Equal, Qt::ControlModifier},
            {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier}};
        double zoom = 0;
        for (const auto& key : zoomKeys) {
            QTest::keyClick(window.get(), key.first, key.second);
            QVERIFY(box->currentImage());
            const tag_CHANGES* change = box->getChanges(box->currentImage(), tag_CHANGES::Zoom);
            QVERIFY2(change && change->zoomFactor > zoom, qPrintable(QKeySequence(int(key.second) | key.first).toString()));
            zoom = change->zoomFactor;
        }

        QVERIFY(chooseBoxLayout(*window, "1x2"));
        // Home waits until the main box shows the series the new layout gave it.
        QVERIFY(boxesSettled(*window));
        QTest::keyClick(window.get(), Qt::Key_Up, Qt::ControlModifier);
        QTRY_COMPARE(window->gridBoxes().size(), 2);
        QTRY_COMPARE(userChanges(box), 0);
    }

    // ---- The "Scrollbar" entry ---------------------------------------------------------

    // Shift+S hides the current box's bar; the entry stays unchecked when an
    // image is chosen or the current box changes, also in full screen, and
    // leaving full screen gives each still box back the bar the entry says.
    void scrollBarEntryInStep()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), setupOf(0));
        std::unique_ptr<ScriptedWindow> window = openWindow(medium + "/DICOMDIR");
        QVERIFY(window);
        ZeGridBoxItem* first = currentBoxShowingGrid(*window, 1, 1);
        QVERIFY(first);
        QVERIFY(chooseBoxLayout(*window, "1x2"));
        QVERIFY(boxesSettled(*window));
        QAction* entry = window->scrollBarEntry();
        QVERIFY(entry && entry->isChecked());
        ZeGridBoxItem* second = window->gridBoxes().at(1);
        for (ZeGridBoxItem* box : window->gridBoxes())
            QVERIFY(box->scrollBar()->isVisible());

        // Full screen, the current box changed while every bar is hidden.
        window->fullScreen();
        QVERIFY(window->pseudoFullScreen());
        QTest::mouseClick(second->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          second->view()->viewport()->rect().center());
        QTRY_COMPARE(window->getCurrentBox(), second);
        QVERIFY(entry->isChecked());
        QTest::keyClick(window.get(), Qt::Key_Escape);
        QVERIFY(!window->pseudoFullScreen());
        for (ZeGridBoxItem* box : window->gridBoxes())
            QVERIFY(box->scrollBar()->isVisible());

        // Shift+S: the current box's bar goes, and the entry says so after
        // another image or box was chosen.
        QTest::keyClick(window.get(), Qt::Key_S, Qt::ShiftModifier);
        QVERIFY(!entry->isChecked());
        QVERIFY(!second->scrollBar()->isVisible());
        QTest::mouseClick(second->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          second->view()->viewport()->rect().center());
        QVERIFY(!entry->isChecked());
        QTest::mouseClick(first->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          first->view()->viewport()->rect().center());
        QTRY_COMPARE(window->getCurrentBox(), first);
        QVERIFY(entry->isChecked());
        QTest::mouseClick(second->view()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          second->view()->viewport()->rect().center());
        QTRY_COMPARE(window->getCurrentBox(), second);
        QVERIFY(!entry->isChecked());
    }

    // ---- The advanced tool bar ---------------------------------------------------------

    // From 1280 px on every command of the advanced bar is on it, not behind
    // the bar's extension, in each language and with the measure button at
    // its longest entry; moved to a wider screen the bar takes its full
    // labels back.
    void advancedBarFits_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("morphometry");
        QTest::addColumn<QSize>("screen");
        for (const QSize screen : {QSize(1600, 1000), QSize(1280, 1024), QSize(1366, 768)}) {
            for (const char* language : {"en", "it", "de"}) {
                for (int mode : {0, 1, 2}) {
                    for (bool morphometry : {false, true}) {
                        // The narrow screens with the longest measure label in one mode.
                        if (screen.width() < 1600 && morphometry && mode != 1)
                            continue;
                        const QByteArray name = QByteArray::number(screen.width()) + " " + language + " mode " +
                                                QByteArray::number(mode) + (morphometry ? " Morphometry" : "");
                        QTest::newRow(name.constData()) << language << mode << morphometry << screen;
                    }
                }
            }
        }
    }
    void advancedBarFits()
    {
        QFETCH(QString, language);
        QFETCH(int, mode);
        QFETCH(bool, morphometry);
        QFETCH(QSize, screen);
        Catalogues catalogues(language);
        QVERIFY(catalogues.loaded);
        QTemporaryDir root;
        TestSetup setup(root.path(), setupOf(mode));
        std::unique_ptr<ScriptedWindow> window = openWindow(medium + "/DICOMDIR", screen);
        QVERIFY(window);
        QVERIFY(currentBoxShowingGrid(*window, 1, 1));
        ZeToolBar* bar = window->advancedToolbar();
        QVERIFY(bar && bar->isVisible());
        if (morphometry) {
            QAction* entry = actionNamed(window.get(), QCoreApplication::translate("ZeWindow", "Morphometry"));
            QVERIFY(entry);
            entry->trigger();
        }
        QCoreApplication::processEvents();
        QTRY_VERIFY(bar->width() <= window->width());
        checkEveryCommandOnTheBar(bar);
    }

    // At 1280 px the bar narrowed its buttons; on a 1920 px screen, where the
    // window goes when it is moved there, every label is whole again.
    void advancedBarGrowsBack()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), setupOf(1));
        std::unique_ptr<ScriptedWindow> window = openWindow(medium + "/DICOMDIR", QSize(1280, 1024));
        QVERIFY(window);
        QVERIFY(currentBoxShowingGrid(*window, 1, 1));
        ZeToolBar* bar = window->advancedToolbar();
        QVERIFY(bar && bar->isVisible());
        QTRY_VERIFY(iconOnlyButtons(bar) > 0);
        checkEveryCommandOnTheBar(bar);
        QAbstractButton* applyButton = bar->findChild<QAbstractButton*>(QStringLiteral("apply"));
        QVERIFY(applyButton);

        ZeScreens::setScreens({{QRect(0, 0, 1280, 1024), QRect(0, 0, 1280, 1024)},
                               {QRect(1280, 0, 1920, 1080), QRect(1280, 0, 1920, 1080)}});
        window->move(1300, 0);
        QTRY_COMPARE_WITH_TIMEOUT(window->width(), 1920 - 2, 10000);
        QTRY_COMPARE(iconOnlyButtons(bar), 0);
        QCOMPARE(applyButton->text(), QStringLiteral("Apply to Image"));
        checkEveryCommandOnTheBar(bar);
    }
};

QTEST_MAIN(TestWindowScreen)
#include "tst_window_screen.moc"
