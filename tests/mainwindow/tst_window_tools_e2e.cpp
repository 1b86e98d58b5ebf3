// The mouse tools and image commands through the real window on an X display,
// once with each catalogue: the shortcuts bind their keys in every language,
// the measure button's menu asks for calibration on an image without spacing,
// the right-click menu flips the image, and "Apply to Series" with the Rotate
// menu and "Fit" turns every image of a CT series.
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeResources.h"
#include "ZeStartup.h"
#include "ZeToolBar.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTranslator>
#include <QtTest>

#include <unistd.h>
#include <vector>

namespace {

QAction* entryWithData(QMenu* menu, int data)
{
    for (QAction* action : menu ? menu->actions() : QList<QAction*>()) {
        if (!action->isSeparator() && action->data().toInt() == data)
            return action;
    }
    return nullptr;
}

QAction* entryWithText(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* action : actions) {
        if (action->text() == text)
            return action;
    }
    return nullptr;
}

QString tw(const char* source)
{
    return QCoreApplication::translate("ZeWindow", source);
}

int countChanges(ZeGridBoxItem* box, tag_CHANGES::Mode mode)
{
    int n = 0;
    for (const tag_CHANGES* change : box->listOfChanges())
        n += change->mode == mode ? 1 : 0;
    return n;
}

bool showsWindowLevelCursor(const QCursor& cursor)
{
    return cursor.shape() == Qt::BitmapCursor && cursor.hotSpot() == QPoint(5, 0) &&
           cursor.pixmap().toImage().convertToFormat(QImage::Format_ARGB32) ==
               QImage(QStringLiteral(":/resources/winlevel.png")).convertToFormat(QImage::Format_ARGB32);
}

} // namespace

class TestWindowToolsE2e : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium;

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        const QStringList patient{"--patient", "TOOLS^E2E", "--patient-id", "T1", "--study-uid",
                                  "1.2.826.0.9.16.1", "--rows", "64", "--cols", "64"};
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), QStringList{"series", "--out-dir", medium + "/SC", "--count", "2",
                                                              "--modality", "SC", "--series-number", "1"} +
                                                      patient));
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        QStringList{"series", "--out-dir", medium + "/CT", "--count", "4", "--modality", "CT",
                                    "--pixel-spacing", "0.5\\0.5", "--series-number", "2"} +
                            patient));
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), QStringList{"series", "--out-dir", medium + "/XA", "--count", "2",
                                                              "--modality", "XA", "--series-number", "3"} +
                                                      patient));
        QVERIFY(makeDicomDir(medium));
    }

    void languages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << QString();
        QTest::newRow("Italian") << QStringLiteral("it");
        QTest::newRow("German") << QStringLiteral("de");
    }

    void languages()
    {
        QFETCH(QString, language);
        QTranslator ours;
        QTranslator qt;
        if (!language.isEmpty()) {
            QVERIFY(ours.load(QStringLiteral(":/resources/zeDICOM_") + language));
            QCoreApplication::installTranslator(&ours);
            if (ZeStartup::loadQtTranslation(qt, QLocale(language)))
                QCoreApplication::installTranslator(&qt);
        }

        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(1000, 760);
        QString error;
        QVERIFY2(window.init(medium + "/DICOMDIR", error, ZeWindow::SourceCommandLine), qPrintable(error));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        window.openPatient();
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage(), 30000);
        QCOMPARE(box->currentImage()->modality(), QStringLiteral("SC"));

        // Ctrl+A: the advanced bar.
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
        QTRY_VERIFY(window.advancedToolbar() && window.advancedToolbar()->isVisible());
        QCOMPARE(window.currentUserLevel(), 1);

        // Ctrl+W: window and level with its cursor on every view; Ctrl+L: the lens.
        QTest::keyClick(&window, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(window.currentAction(), 10);
        for (ZeGridBoxItem* each : window.gridBoxes())
            QVERIFY(showsWindowLevelCursor(each->view()->cursor()));
        QTest::keyClick(&window, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(window.currentAction(), 21);

        // "Distance" from the measure button's menu on the SC image asks for
        // calibration; "Yes" arms the calibration line.
        auto* group = window.advancedToolbar()->findChild<QButtonGroup*>();
        QVERIFY(group);
        auto* measure = qobject_cast<QToolButton*>(group->button(4));
        QVERIFY(measure && measure->menu());
        QAction* distance = entryWithData(measure->menu(), 0);
        QVERIFY(distance);
        window.yes = true;
        distance->trigger();
        QCOMPARE(window.questions.size(), 1);
        QCOMPARE(window.currentAction(), 22);

        // The right-click menu flips the current image.
        QMenu* context = window.createRightClickMenu();
        QVERIFY(context);
        QAction* flip = entryWithText(context->actions(), tw("Flip Image Horizontal"));
        QVERIFY(flip);
        flip->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage() && box->currentImage()->horizontalFlip(), 10000);

        // Right: the CT series; "Apply to Series" from the Tools menu, then
        // "+90°" from its Rotate menu and Ctrl+F turn and fit every image.
        QTest::keyClick(&window, Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage() && box->currentImage()->modality() == QLatin1String("CT"),
                                 30000);
        QMenu* tools = nullptr;
        for (QAction* entry : window.menuBar()->actions()) {
            if (entry->menu() && entry->text() == tw("Tools"))
                tools = entry->menu();
        }
        QVERIFY(tools);
        QAction* series = entryWithText(tools->actions(), tw("Apply to Series"));
        QVERIFY(series);
        series->trigger();
        QCOMPARE(window.applyTo(), 1);
        QMenu* rotate = nullptr;
        for (QAction* entry : tools->actions()) {
            if (entry->menu() && entry->menu()->title() == tw("Rotate"))
                rotate = entry->menu();
        }
        QVERIFY(rotate);
        QAction* plus = entryWithText(rotate->actions(), QStringLiteral("+90") + QChar(0x00B0));
        QVERIFY(plus);
        plus->trigger();
        QTest::keyClick(&window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage(), 30000);
        QCOMPARE(countChanges(box, tag_CHANGES::Rotate), 4);
        QCOMPARE(countChanges(box, tag_CHANGES::Zoom), 4);
        QTRY_VERIFY_WITH_TIMEOUT(!box->getCurrentViewDicomImages(false).isEmpty(), 30000);
        for (ZeDicomImage* image : box->getCurrentViewDicomImages(false)) {
            QCOMPARE(image->rotationAngle(), 90.0);
            QVERIFY(box->getChanges(image, tag_CHANGES::Rotate));
        }

        // Down: a row further in the series.
        const tag_BUFFER_ELEMENT before = box->currentElement();
        QTest::keyClick(&window, Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentElement().sSOP != before.sSOP, 30000);

        // Ctrl+A again: the user bar and the hand.
        QTest::keyClick(&window, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(window.currentUserLevel(), 0);
        QCOMPARE(window.currentAction(), 20);

        window.close();
        QCoreApplication::removeTranslator(&ours);
        QCoreApplication::removeTranslator(&qt);
    }
};

// Runs itself under a private Xvfb (xvfb-run) when there is no X display, so
// that the keys reach the window as they do on a desktop.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsSet("ZE_UNDER_XVFB")) {
        qputenv("ZE_UNDER_XVFB", "1");
        std::vector<char*> args;
        static char xvfbRun[] = "xvfb-run", auto_[] = "-a", server[] = "-s",
                    screen[] = "-screen 0 1280x1024x24";
        args.insert(args.end(), {xvfbRun, auto_, server, screen});
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp(xvfbRun, args.data());
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestWindowToolsE2e test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window_tools_e2e.moc"
