// The splash screen's layout and closing protocol, and the message dialog.
#include "ZeCustomDialog.h"
#include "ZeDialogPlacement.h"
#include "ZeDialogs.h"
#include "ZeSplashScreen.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

namespace {
// A main window stand-in in the two-screen layout.
class TwoScreenWindow : public QWidget, public ZeDialogs
{
public:
    int windowScreenNumber() const override { return 0; }
    bool layoutIsOpenGL() const override { return true; }
    int currentBoxNumber() const override { return -1; }
};
} // namespace

class TstSplash : public QObject
{
    Q_OBJECT

private slots:
    void layoutFromLogo();
    void logoBesideExecutableWins();
    void fontRule_data();
    void fontRule();
    void closesAfterMinimumTime();
    void closesWhenAskedLate();
    void refusesOtherCloses();
    void updateStepShowsText();
    void customDialog();
    void customDialogPlacement();
};

// The compiled-in logo is 1000 x 400: on a 1920 x 1040 area it becomes
// 768 x 307, so the step line gets 11 points.
void TstSplash::layoutFromLogo()
{
    QPointer<ZeSplashScreen> splash = new ZeSplashScreen(1920, 1040);
    auto* logo = splash->findChild<QLabel*>(QStringLiteral("logoLabel"));
    auto* step = splash->findChild<QLabel*>(QStringLiteral("stepLabel"));
    QVERIFY(logo && step);
    QVERIFY(!logo->pixmap(Qt::ReturnByValue).isNull());
    QCOMPARE(logo->pixmap(Qt::ReturnByValue).size(), QSize(768, 307));
    QCOMPARE(step->font().pointSize(), 11);
    QCOMPARE(step->text(), QStringLiteral("Initialization..."));
    QVERIFY(splash->isVisible());
    QVERIFY(splash->windowFlags() & Qt::SplashScreen);
    QVERIFY(splash->testAttribute(Qt::WA_DeleteOnClose));
    delete splash;
}

// "<exe folder>/../res/logo.bmp" replaces the compiled-in logo.
void TstSplash::logoBesideExecutableWins()
{
    const QString res = QCoreApplication::applicationDirPath() + QStringLiteral("/../res");
    const QString file = res + QStringLiteral("/logo.bmp");
    if (QFileInfo::exists(res))
        QSKIP("a res folder already lies beside the test folder");
    if (!QDir().mkpath(res))
        QSKIP("the build folder is not writable");
    QImage logo(200, 100, QImage::Format_RGB32);
    logo.fill(Qt::red);
    QVERIFY(logo.save(file, "BMP"));
    QPointer<ZeSplashScreen> splash = new ZeSplashScreen(1000, 1000);
    const QPixmap shown = splash->findChild<QLabel*>(QStringLiteral("logoLabel"))->pixmap(Qt::ReturnByValue);
    delete splash;
    QFile::remove(file);
    QDir().rmdir(res);
    QCOMPARE(shown.size(), QSize(400, 200));
    QCOMPARE(shown.toImage().pixelColor(10, 10), QColor(Qt::red));
}

void TstSplash::fontRule_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("size");
    QTest::newRow("no logo") << 0 << 8;
    QTest::newRow("b=10") << 400 << 8;
    QTest::newRow("b=19") << 768 << 11;
    QTest::newRow("b=11") << 440 << 8;
    QTest::newRow("b=40") << 1600 << 25;
}

void TstSplash::fontRule()
{
    QFETCH(int, width);
    QFETCH(int, size);
    QCOMPARE(ZeSplashScreen::stepPointSize(width), size);
}

// The close request comes first: the splash waits for the minimum time.
void TstSplash::closesAfterMinimumTime()
{
    QPointer<ZeSplashScreen> splash = new ZeSplashScreen(800, 600);
    QSignalSpy closed(splash.data(), &ZeSplashScreen::closed);
    emit splash->closeSplashScreen();
    QCoreApplication::processEvents();
    QCOMPARE(closed.count(), 0);
    QVERIFY(splash->isVisible());
    QVERIFY(closed.wait(10000)); // the 2000 ms timer
    QCOMPARE(closed.count(), 1);
    QTRY_VERIFY(splash.isNull()); // deleted on close
}

// The minimum time passes first: the splash closes at once when asked.
void TstSplash::closesWhenAskedLate()
{
    QPointer<ZeSplashScreen> splash = new ZeSplashScreen(800, 600);
    QSignalSpy closed(splash.data(), &ZeSplashScreen::closed);
    splash->closeMySelf(); // what the timer does
    QVERIFY(splash->isVisible());
    QCOMPARE(closed.count(), 0);
    emit splash->closeSplashScreen();
    QCOMPARE(closed.count(), 1);
    QVERIFY(!splash->isVisible());
    QTRY_VERIFY(splash.isNull());
}

void TstSplash::refusesOtherCloses()
{
    QPointer<ZeSplashScreen> splash = new ZeSplashScreen(800, 600);
    QSignalSpy closed(splash.data(), &ZeSplashScreen::closed);
    QVERIFY(!splash->close());
    splash->closeMySelf();
    QVERIFY(!splash->close()); // still refused: nobody asked yet
    QVERIFY(splash->isVisible());
    QCOMPARE(closed.count(), 0);
    // A hidden splash still closes through the protocol.
    splash->hide();
    emit splash->closeSplashScreen();
    QCOMPARE(closed.count(), 1);
    QTRY_VERIFY(splash.isNull());
}

void TstSplash::updateStepShowsText()
{
    QPointer<ZeSplashScreen> splash = new ZeSplashScreen(800, 600);
    splash->updateStep(QStringLiteral("Reading DICOMDIR..."));
    QCOMPARE(splash->findChild<QLabel*>(QStringLiteral("stepLabel"))->text(),
             QStringLiteral("Reading DICOMDIR..."));
    delete splash;
}

void TstSplash::customDialog()
{
    QPixmap icon(48, 48);
    icon.fill(Qt::blue);
    QPointer<ZeCustomDialog> dialog =
        new ZeCustomDialog(QStringLiteral("About"), QStringLiteral("<b>Zelvano</b> 1.0"), icon);
    QCOMPARE(dialog->windowTitle(), QStringLiteral("About"));
    QVERIFY(dialog->isModal());
    QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
    dialog->show();
    auto* iconLabel = dialog->findChild<QLabel*>(QStringLiteral("iconLabel"));
    auto* textLabel = dialog->findChild<QLabel*>(QStringLiteral("textLabel"));
    QVERIFY(iconLabel && textLabel);
    QCOMPARE(iconLabel->pixmap(Qt::ReturnByValue).size(), QSize(48, 48));
    QVERIFY(iconLabel->geometry().right() < textLabel->geometry().left()); // icon left of the text
    auto* box = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(box);
    QCOMPARE(box->buttons().size(), 1);
    box->button(QDialogButtonBox::Ok)->click();
    QTRY_VERIFY(dialog.isNull()); // closed and deleted

    // The variant with the unused number builds the same dialog.
    QPointer<ZeCustomDialog> other =
        new ZeCustomDialog(QStringLiteral("T"), QStringLiteral("x"), icon, 7, nullptr);
    QVERIFY(other->isModal());
    delete other;
}

// Over a main window spanning two screens the dialog is centred on the half
// that holds the cursor.
void TstSplash::customDialogPlacement()
{
    TwoScreenWindow window;
    window.setGeometry(0, 0, 3840, 1080);
    window.show();
    QPixmap icon(32, 32);
    icon.fill(Qt::green);
    QPointer<ZeCustomDialog> dialog =
        new ZeCustomDialog(QStringLiteral("T"), QStringLiteral("text"), icon, &window);
    dialog->resize(400, 300);
    QCursor::setPos(window.mapToGlobal(QPoint(3000, 500)));
    dialog->show();
    if (window.mapFromGlobal(QCursor::pos()) != QPoint(3000, 500))
        QSKIP("this platform does not move the cursor");
    QCOMPARE(window.mapFromGlobal(dialog->pos()), QPoint(2680, 390));
    delete dialog;
}

QTEST_MAIN(TstSplash)
#include "tst_splash.moc"
