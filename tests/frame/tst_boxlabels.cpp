// The box-object mix-in, the box identity labels and frame, and the screen
// font rule they and the docks follow.
#include "FrameTestWindow.h"
#include "ZeBoxIdentityFrame.h"
#include "ZeBoxIdentityLabel.h"
#include "ZeBoxNumberLabel.h"
#include "ZeBoxObject.h"
#include "ZeButton.h"
#include "ZeDockWidget.h"
#include "ZeScreenFont.h"

#include <QtTest>

namespace {

// Every screen number has the size the test sets.
void setScreenSize(QSize size)
{
    // The size is captured by value because the source is called long after this function has
    // returned.
    ZeScreenFont::setScreenSizeSource([size](int) { return size; });
}

// A widget of a box that records its style hook.
class RecordingBoxObject : public ZeBoxObject
{
public:
    // Counts the calls, so a test can tell a hook that ran once from one that ran twice or not at
    // all.
    int hooks = 0;
    void updateStyleSheet() override { ++hooks; }
};

} // namespace

class TstBoxLabels : public QObject
{
    Q_OBJECT

private slots:
    // The size source is shared by the whole program. Qt Test calls cleanup() after each test
    // function and data row, so one test's screen size never reaches the next.
    void cleanup() { ZeScreenFont::setScreenSizeSource({}); }

    void boxObjectState()
    {
        RecordingBoxObject object;
        QCOMPARE(object.boxNumber(), 0);
        QVERIFY(object.baseStyleSheet().isEmpty());
        // Going through the base pointer proves that the virtual call reaches the override. The
        // count of 1 below also shows that the two setters do not run the hook themselves.
        ZeBoxObject* base = &object;
        base->setBoxNumber(3);
        base->setBaseStyleSheet(QStringLiteral("QMenu { }"));
        base->updateStyleSheet();
        QCOMPARE(object.boxNumber(), 3);
        QCOMPARE(object.baseStyleSheet(), QStringLiteral("QMenu { }"));
        QCOMPARE(object.hooks, 1);

        ZeButton button(2, true);
        QCOMPARE(button.boxNumber(), 2);
        QVERIFY(button.showText());
        button.setShowText(false);
        QVERIFY(!button.showText());
    }

    // The rule: more than 4,000,000 pixels is a large screen. Labels fall
    // back to 12 pixels, style sheets to no font size; a widget whose owner
    // is not the main window never takes the large size.
    void screenFontRule_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<bool>("ownedByWindow");
        QTest::addColumn<int>("labelPixels");
        QTest::addColumn<QString>("fragment");
        const QString large = QStringLiteral(" font-size: 20px; ");
        // 1920 * 1080 = 2,073,600 is below the limit and 2560 * 1600 = 4,096,000 above it; 2500 *
        // 1600 hits it exactly and still counts as normal. The last row repeats the large screen
        // with a plain owner.
        QTest::newRow("1920x1080") << QSize(1920, 1080) << true << 12 << QString();
        QTest::newRow("2560x1600") << QSize(2560, 1600) << true << 20 << large;
        QTest::newRow("exactly 4,000,000") << QSize(2500, 1600) << true << 12 << QString();
        QTest::newRow("2560x1600, no main window") << QSize(2560, 1600) << false << 12 << QString();
    }

    void screenFontRule()
    {
        QFETCH(QSize, screen);
        QFETCH(bool, ownedByWindow);
        QFETCH(int, labelPixels);
        QFETCH(QString, fragment);
        setScreenSize(screen);
        FrameTestWindow window;
        QWidget other;
        // The cast gives both branches the same pointer type. A plain QWidget lacks the ZeDialogs
        // interface, which is what sets it apart from the main window.
        QWidget* owner = ownedByWindow ? static_cast<QWidget*>(&window) : &other;

        ZeBoxIdentityLabel identity(owner, QStringLiteral("KO"));
        QCOMPARE(identity.font().pixelSize(), labelPixels);
        // 75 is QFont::Bold on Qt's weight scale from 0 to 99.
        QCOMPARE(identity.font().weight(), 75);
        QCOMPARE(identity.styleSheet(), QStringLiteral("QLabel { border: 0px solid transparent; } "));
        QVERIFY(!identity.isMarked());

        ZeBoxNumberLabel number(owner, QString::number(0 + 1));
        QCOMPARE(number.font().pixelSize(), labelPixels);
        QCOMPARE(number.font().weight(), 75);
        QVERIFY(number.styleSheet().isEmpty());

        ZeDockWidget dock(QStringLiteral("Previews"), owner);
        // The font piece sits inside the braces, so an empty one still leaves a complete rule. The
        // comparison is verbatim, including the blanks around the font size.
        QCOMPARE(dock.styleSheet(), QStringLiteral("QDockWidget#dockWidget {border: 1px solid #8f8f91;") +
                                        fragment + QStringLiteral("}"));
    }

    void labelWithoutOwnerUsesTwelvePixels()
    {
        // The screen is large on purpose: the 12 pixels can then only come from the missing owner.
        setScreenSize(QSize(2560, 1600));
        ZeBoxIdentityLabel label(nullptr);
        QCOMPARE(label.font().pixelSize(), 12);
    }

    // The hooks run again when the window has moved to another screen.
    void hooksFollowTheWindowsScreen()
    {
        // Screen 1 has 8,294,400 pixels and is large, every other number gives 2,073,600 and is
        // normal.
        ZeScreenFont::setScreenSizeSource(
            [](int screen) { return screen == 1 ? QSize(3840, 2160) : QSize(1920, 1080); });
        FrameTestWindow window;
        ZeBoxNumberLabel label(&window, QStringLiteral("1"));
        ZeDockWidget dock(QStringLiteral("Reports"), &window);
        QCOMPARE(label.font().pixelSize(), 12);
        // This is a plain field that notifies nobody, so the hooks have to be called by hand
        // afterwards.
        window.screen = 1;
        label.updateStyleSheet();
        dock.updateStyleSheet();
        QCOMPARE(label.font().pixelSize(), 20);
        QVERIFY(dock.styleSheet().contains(QStringLiteral(" font-size: 20px; ")));
    }

    void identityFrameStyles()
    {
        ZeBoxIdentityFrame frame;
        frame.setHighlighted(true);
        // Both states keep a border of 2 pixels, so switching the highlight changes colours
        // without moving the contents.
        QCOMPARE(frame.styleSheet(),
                 QStringLiteral("QFrame { border: 2px solid #FFCC00; background-color: #fff79e;} "));
        frame.setHighlighted(false);
        QCOMPARE(frame.styleSheet(),
                 QStringLiteral("QFrame { border: 2px solid transparent; background-color: transparent;} "));
    }
};

QTEST_MAIN(TstBoxLabels)
#include "tst_boxlabels.moc"
