/*
 * Shows a logo and a step text at start-up and keeps the window open until two events have both
 * happened: the minimum-time timer has fired and closeSplashScreen() has been emitted.
 * closeMySelf() handles the first, aboutToClose() the second. Whichever runs first just sets its
 * flag; the later one finds that flag, clears refuseClose and calls close(), which closeEvent()
 * then accepts. The timer needs event processing to fire, which updateStep() also provides.
 */
#include "ZeSplashScreen.h"

#include "ZeResources.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace {
constexpr int MinimumShowTimeMs = 2000;
}

ZeSplashScreen::ZeSplashScreen(int width, int height, QWidget* parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
{
    ZeResources::init();
    QTimer::singleShot(MinimumShowTimeMs, this, &ZeSplashScreen::closeMySelf);
    setCursor(Qt::WaitCursor);

    setWindowFlags(windowFlags() | Qt::SplashScreen);
    setAttribute(Qt::WA_DeleteOnClose);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(3);
    setMidLineWidth(3);

    // A "logo.bmp" in the resource folder beside the program's folder
    // replaces the compiled-in logo.
    QDir::setSearchPaths(QStringLiteral("icons"),
                         QStringList{QCoreApplication::applicationDirPath() + QStringLiteral("/../res"),
                                     QStringLiteral(":/resources")});

    logoLabel = new QLabel(this);
    logoLabel->setObjectName(QStringLiteral("logoLabel"));
    stepLabel = new QLabel(this);
    stepLabel->setObjectName(QStringLiteral("stepLabel"));

    QPixmap logo(QStringLiteral("icons:logo.bmp"));
    if (!logo.isNull()) {
        // Fits the logo into the given area divided by 2.5 each way: 1920 x 1080 gives a box of
        // 768 x 432, and the kept aspect ratio may leave one side shorter.
        logo =
            logo.scaled(int(width / 2.5), int(height / 2.5), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        logoLabel->setPixmap(logo);
    }

    QFont font = this->font();
    font.setPointSize(stepPointSize(logo.isNull() ? 0 : logo.width()));
    stepLabel->setFont(font);
    stepLabel->setText(tr("Initialization") + QStringLiteral("..."));

    auto* grid = new QGridLayout(this);
    grid->addWidget(logoLabel, 0, 0, Qt::AlignHCenter | Qt::AlignVCenter);
    grid->addWidget(stepLabel, 6, 0, Qt::AlignHCenter);

    resize(logo.isNull() ? QSize(0, 0) : logo.size());

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        // QRect::right() is left + width - 1, hence the - 1 on the splash's own size: on a screen
        // 1920 wide from 0, cx is 959 and a splash 768 wide goes to 959 - 383 = 576.
        const QRect area = screen->geometry();
        const int cx = (area.left() + area.right()) / 2;
        const int cy = (area.top() + area.bottom()) / 2;
        move(cx - (this->width() - 1) / 2, cy - (this->height() - 1) / 2);
    }

    connect(this, &ZeSplashScreen::closeSplashScreen, this, &ZeSplashScreen::aboutToClose);
    setStyleSheet(QStringLiteral("QFrame { background-color: white }"));
    setCursor(Qt::ArrowCursor);
    show();
}

// Integer steps with a floor of 8 points: a logo 800 wide gives b = 20, t = 18 and size 12; no
// logo (0) gives t = 8 and size 5, raised to 8.
int ZeSplashScreen::stepPointSize(int logoWidth)
{
    const int b = logoWidth / 40;
    const int t = b > 10 ? b - 2 : 8;
    const int size = (2 * t) / 3;
    return size > 8 ? size : 8;
}

void ZeSplashScreen::updateStep(const QString& text)
{
    stepLabel->setText(text);
    update();
    repaint();
    QCoreApplication::processEvents();
}

void ZeSplashScreen::closeMySelf()
{
    if (closeRequested) {
        refuseClose = false;
        close();
    } else {
        minimumTimeElapsed = true;
    }
}

void ZeSplashScreen::aboutToClose()
{
    if (minimumTimeElapsed) {
        refuseClose = false;
        close();
    } else {
        closeRequested = true;
    }
}

void ZeSplashScreen::closeEvent(QCloseEvent* event)
{
    // An ignored close event leaves the window open and undeleted, in spite of WA_DeleteOnClose.
    if (refuseClose) {
        event->ignore();
        return;
    }
    emit closed();
    event->accept();
}
