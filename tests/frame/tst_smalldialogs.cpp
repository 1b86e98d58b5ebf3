// The shared dialog placement, the window level/width dialog and the dock.
#include "FrameTestWindow.h"
#include "ZeColorDialog.h"
#include "ZeDialogPlacement.h"
#include "ZeDockWidget.h"
#include "ZeFontDialog.h"
#include "ZeWindowsDialog.h"

#include <QDialogButtonBox>
#include <QMainWindow>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>

// These tests check where dialogs appear over a wide main window, which values the window
// level/width dialog accepts, and how a dock is set up. The placement rule is tested first as
// plain arithmetic through placementFor, then through real dialogs whose show event must give the
// same result. The level/width dialog is tried both through its setters and through typed keys,
// since the two reach the spin boxes by different ways.
class TstSmallDialogs : public QObject
{
    Q_OBJECT

private slots:
    // A window spanning two screens side by side: the dialog is centred on
    // the half that holds the cursor.
    void placement_data()
    {
        QTest::addColumn<QSize>("window");
        QTest::addColumn<QSize>("dialog");
        QTest::addColumn<QPoint>("cursor");
        QTest::addColumn<QPoint>("expected");
        // Half the window is 1920 wide, so x = (1920 - 400) / 2 = 760 and y = (1080 - 300) / 2 =
        // 390. The right half in the next row adds 1920 to x, giving 2680.
        QTest::newRow("left half") << QSize(3840, 1080) << QSize(400, 300) << QPoint(100, 500)
                                   << QPoint(760, 390);
        QTest::newRow("right half") << QSize(3840, 1080) << QSize(400, 300) << QPoint(3000, 10)
                                    << QPoint(2680, 390);
        // A cursor exactly on the middle, 1920, still belongs to the left half; the right one
        // starts beyond it.
        QTest::newRow("on the middle line")
            << QSize(3840, 1080) << QSize(400, 300) << QPoint(1920, 0) << QPoint(760, 390);
        // 3841 / 2 gives 1920 and (1920 - 401) / 2 gives 759, so x is 1920 + 759 = 2679. Rounding
        // only once at the end could yield another pixel.
        QTest::newRow("odd sizes truncate")
            << QSize(3841, 1081) << QSize(401, 301) << QPoint(1921, 0) << QPoint(2679, 390);
        // Negative results are kept, not clamped to the window: (500 - 800) / 2 = -150 and (400 -
        // 600) / 2 = -100.
        QTest::newRow("dialog wider than a half")
            << QSize(1000, 400) << QSize(800, 600) << QPoint(0, 0) << QPoint(-150, -100);
    }

    void placement()
    {
        QFETCH(QSize, window);
        QFETCH(QSize, dialog);
        QFETCH(QPoint, cursor);
        QFETCH(QPoint, expected);
        QCOMPARE(placementFor(window, dialog, cursor), expected);
    }

    // Each dialog of the frame applies the rule in its show event, and only
    // over the main window in the two-screen layout.
    void dialogsApplyPlacement_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("openGl");
        QTest::addColumn<bool>("parentIsMainWindow");
        QTest::addColumn<bool>("placed");
        for (const char* kind : {"windows", "color", "font"}) {
            // newRow copies the name, so the temporary QByteArray may end with the statement.
            QTest::newRow(QByteArray(kind).append(", OpenGL layout").constData())
                << QString::fromLatin1(kind) << true << true << true;
            QTest::newRow(QByteArray(kind).append(", other layout").constData())
                << QString::fromLatin1(kind) << false << true << false;
        }
        QTest::newRow("windows, parent not the main window")
            << QStringLiteral("windows") << true << false << false;
    }

    void dialogsApplyPlacement()
    {
        QFETCH(QString, kind);
        QFETCH(bool, openGl);
        QFETCH(bool, parentIsMainWindow);
        QFETCH(bool, placed);

        FrameTestWindow window;
        window.openGl = openGl;
        QWidget otherParent;
        QWidget* parent = parentIsMainWindow ? static_cast<QWidget*>(&window) : &otherParent;
        // Both widgets get the same geometry, so the row with the other parent differs only in
        // which widget is the parent, not in size or position.
        for (QWidget* w : {static_cast<QWidget*>(&window), &otherParent}) {
            w->setGeometry(0, 0, 3840, 1080);
            w->show();
            QVERIFY(QTest::qWaitForWindowExposed(w));
        }
        // x = 3000 lies beyond the middle at 1920, so the right half is expected. setPos takes
        // global coordinates, while placementFor works in those of the window.
        QCursor::setPos(window.mapToGlobal(QPoint(3000, 500)));

        // Declared after both possible parents, so the dialog is destroyed before them and leaves
        // its parent's child list. In the reverse order the parent would delete it first and the
        // pointer would delete it again.
        std::unique_ptr<QDialog> dialog;
        if (kind == QLatin1String("windows"))
            dialog.reset(new ZeWindowsDialog(parent));
        else if (kind == QLatin1String("color"))
            dialog.reset(new ZeColorDialog(Qt::red, parent));
        else
            dialog.reset(new ZeFontDialog(QFont(), parent));
        dialog->resize(400, 300);
        // A position the rule would not produce here, so a dialog that was left alone can be told
        // from one that was placed.
        const QPoint before(5, 7);
        dialog->move(before);
        dialog->show();
        // The show event runs inside show(), so the position can be read at once. The size is
        // taken from the dialog because its layout may not allow 400 x 300.
        const QPoint expected =
            window.mapToGlobal(placementFor(window.size(), dialog->size(), QPoint(3000, 500)));
        QCOMPARE(dialog->pos(), placed ? expected : before);
        // A fixed number guards against an error shared by placementFor and the dialog, but it
        // holds only if the dialog kept the requested size.
        if (placed && dialog->size() == QSize(400, 300))
            QCOMPARE(dialog->pos(), window.mapToGlobal(QPoint(2680, 390)));
        dialog->close();
    }

    // Out-of-range values are clamped to what the spin boxes accept: the
    // level keeps ±999999, the width starts at 1 (DCMTK takes no width
    // below 1).
    void windowLevelBounds_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("levelRead");
        QTest::addColumn<int>("widthRead");
        QTest::newRow("in range") << -600 << 1600 << -600 << 1600;
        QTest::newRow("upper limit") << 999999 << 999999 << 999999 << 999999;
        QTest::newRow("lowest level") << -999999 << 1 << -999999 << 1;
        // Both values are one past their limit and come back as the limit itself: -1000000 as
        // -999999 and 1000000 as 999999.
        QTest::newRow("beyond the limits") << -1000000 << 1000000 << -999999 << 999999;
        QTest::newRow("width 0 and negative") << 0 << -5 << 0 << 1;
    }

    void windowLevelBounds()
    {
        QFETCH(int, level);
        QFETCH(int, width);
        QFETCH(int, levelRead);
        QFETCH(int, widthRead);
        ZeWindowsDialog dialog;
        dialog.setWindowLevel(level);
        dialog.setWindowWidth(width);
        QCOMPARE(dialog.windowLevel(), levelRead);
        QCOMPARE(dialog.windowWidth(), widthRead);
    }

    // What the user types: a level of -1000000 cannot be entered, -999999 can.
    void typedLevel()
    {
        ZeWindowsDialog dialog;
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Change WL/WW"));
        const QList<QSpinBox*> boxes = dialog.findChildren<QSpinBox*>();
        QCOMPARE(boxes.size(), 2);
        // findChildren lists children in the order they were added, so this relies on the level
        // box being created before the width box.
        QSpinBox* levelBox = boxes.first();
        for (const char* typed : {"-1000000", "-999999"}) {
            // Selecting everything makes the typed text replace the old value; otherwise the
            // second pass would add to what the first one left.
            levelBox->selectAll();
            levelBox->setFocus();
            QTest::keyClicks(levelBox, QString::fromLatin1(typed));
            QTest::keyClick(levelBox, Qt::Key_Enter);
            // Only a bound is checked, because refused keys may leave a shorter number behind,
            // such as -100000 when the last 0 is rejected. The exact value is compared after the
            // loop, for the last text typed.
            QVERIFY2(dialog.windowLevel() >= -999999, typed);
        }
        QCOMPARE(dialog.windowLevel(), -999999);

        // Ok accepts with the values.
        dialog.setWindowWidth(400);
        // The click goes through the real button, so this also covers its connection to accept().
        // The width is read after the dialog has closed and must still be there.
        QPushButton* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
        QTest::mouseClick(ok, Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.windowWidth(), 400);
    }

    // Docks go left or right only, can only be closed, and start docked.
    void dockAreasAndFeatures()
    {
        QMainWindow mainWindow;
        auto* dock = new ZeDockWidget(QStringLiteral("Print Preview"), &mainWindow);
        QCOMPARE(dock->objectName(), QStringLiteral("dockWidget"));
        // The dock is not added to the main window with addDockWidget, so what is checked from
        // here on is the state its construction leaves.
        QCOMPARE(dock->allowedAreas(), Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
        QVERIFY(!dock->isAreaAllowed(Qt::TopDockWidgetArea));
        QVERIFY(!dock->isAreaAllowed(Qt::BottomDockWidgetArea));
        // The comparison is exact: without the movable and floatable features the user can neither
        // drag the dock to another area nor detach it.
        QCOMPARE(dock->features(), QDockWidget::DockWidgetClosable);
        QVERIFY(!dock->isFloating());
        // The placed flag is separate from Qt's docking state: it starts false and reads back what
        // setPlaced was given.
        QVERIFY(!dock->isPlaced());
        dock->setPlaced(true);
        QVERIFY(dock->isPlaced());
        QCOMPARE(dock->windowTitle(), QStringLiteral("Print Preview"));
    }
};

// The tests need a display or platform plugin that exposes windows and lets the cursor be moved,
// because several wait for exposure and one sets the cursor position.
QTEST_MAIN(TstSmallDialogs)
#include "tst_smalldialogs.moc"
