// Navigation in the real window under Xvfb: the wheel over the box, a drag of
// the box's scroll bar and the "SERIES" menu move the page, as a user does it;
// "+90°" and Home leave no angle text; after Box 1x2 each box's "All series"
// entry brings the whole study back, and a box linked with the other through
// its "Link with" submenu follows it.
// Each image of the medium carries its number as a bar code, so the
// screenshots alone tell which images the four cells show.
#include "ZeScreenAnalysis.h"
#include "ZeXSession.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

const QString program = QStringLiteral(ZE_PROGRAM);
const QString medium = QStringLiteral(ZE_FIXTURES_DIR "/navigation/DICOMDIR");

// Generous guards: they end a hung run, they measure nothing.
const int Guard = 60000;
// The grey of the images' ground through the files' window.
const int Ground = 59;

struct Cells
{
    QImage screen;
    QList<QRect> images;
    QList<int> numbers;
    // Right edge of the Miniatures dock's thumbnails (-1: none shown).
    int thumbnailsRight = -1;
};

Cells readCells(ZeXSession& session)
{
    Cells cells;
    cells.screen = session.screenshot();
    if (cells.screen.isNull())
        return cells;
    // The Miniatures dock shows the series as small thumbnails of the same
    // pictures: only the images at cell size count.
    const QList<QRect> found = ZeScreenAnalysis::findBlockImages(cells.screen, Ground);
    int widest = 0;
    for (const QRect& image : found)
        widest = qMax(widest, image.width());
    for (const QRect& image : found)
        if (image.width() * 2 >= widest)
            cells.images.append(image);
        else
            cells.thumbnailsRight = qMax(cells.thumbnailsRight, image.right());
    for (const QRect& image : cells.images)
        cells.numbers.append(ZeScreenAnalysis::readBarCode(cells.screen, image));
    return cells;
}

QString numbersText(const QList<int>& numbers)
{
    QStringList parts;
    for (int n : numbers)
        parts << QString::number(n);
    return parts.isEmpty() ? QStringLiteral("no image") : parts.join(", ");
}

void saveScreen(const QImage& screen, const QString& name)
{
    if (!screen.isNull())
        screen.save(QStringLiteral(ZE_BINARY_DIR "/tests/") + name + ".png");
}

// Polls the screen until the cells show the expected numbers on two
// screenshots in a row (the page is painted and stays), or the guard ends.
bool waitForCells(ZeXSession& session, const QProcess& viewer, const QList<int>& expected, Cells& cells,
                  int timeoutMs = Guard)
{
    QElapsedTimer guard;
    guard.start();
    bool seenOnce = false;
    while (guard.elapsed() < timeoutMs && viewer.state() == QProcess::Running) {
        cells = readCells(session);
        const bool match = cells.numbers == expected;
        if (match && seenOnce)
            return true;
        seenOnce = match;
        QTest::qWait(match ? 100 : 200);
    }
    return false;
}

QString failure(const QString& step, const QList<int>& expected, const Cells& cells)
{
    return QStringLiteral("%1: the cells show %2 instead of %3")
        .arg(step, numbersText(cells.numbers), numbersText(expected));
}

double meanGrey(const QImage& screen, const QRect& area)
{
    const QVector<double> values = ZeScreenAnalysis::greys(screen, area);
    double sum = 0;
    for (double v : values)
        sum += v;
    return values.isEmpty() ? 0 : sum / values.size();
}

QRect boundsOf(const QList<QRect>& rects)
{
    QRect all;
    for (const QRect& r : rects)
        all |= r;
    return all;
}

} // namespace

class TestNavigation : public QObject
{
    Q_OBJECT

private slots:
    void wheelScrollBarAndSeriesMenu()
    {
        QVERIFY2(QFile::exists(medium), "no navigation medium");
        ZeXSession session;
        QVERIFY2(session.start(), "Xvfb did not start");
        // The simple layout (layout mode 0), the expert tools (the patient
        // start reaches the advanced level, which shows the "SERIES" button)
        // and a 2x2 first grid.
        const QString executable = session.copyProgramWithSettings(
            QFileInfo(program).absolutePath() + "/..", QStringLiteral("app"),
            {{"LAYOUT", "layoutMode", "0"}, {"TOOLBAR", "expert", "1"}},
            {{QStringLiteral("grid.ini"), "[DEFAULT]\nrows=2\ncols=2\n\n[CT]\nrows=2\ncols=2\n"}});
        QVERIFY2(!executable.isEmpty(), "the program's folder could not be copied and set up");

        QProcess viewer;
        ZeProgramStopper stopper{viewer};
        QVERIFY(session.startProgram(viewer, executable, {medium}));
        const QString id = session.waitForWindow("^ZELVANO$", Guard);
        QVERIFY2(!id.isEmpty(), "the main window never appeared");

        // The first page of the first series: images 1 to 4.
        Cells cells;
        bool ok = waitForCells(session, viewer, {1, 2, 3, 4}, cells);
        saveScreen(cells.screen, "e2e-navigation-start");
        QVERIFY2(ok, qPrintable(failure("first page", {1, 2, 3, 4}, cells)));
        const QRect images = boundsOf(cells.images);

        // "+90°" from the Rotate button's menu turns the current image and
        // writes its angle; Home (Ctrl+Up) brings it upright, without any
        // angle text: the light pixels around the pictures are as before.
        auto textPixels = [&](const QImage& screen) {
            int n = 0;
            for (int y = images.top(); y <= images.bottom(); ++y) {
                for (int x = cells.thumbnailsRight + 1; x < screen.width() - 24; ++x) {
                    bool inImage = false;
                    for (const QRect& image : cells.images)
                        inImage = inImage || image.contains(x, y);
                    n += !inImage && qGray(screen.pixel(x, y)) >= 200 ? 1 : 0;
                }
            }
            return n;
        };
        const int textsAtHome = textPixels(cells.screen);
        const QRect rotateIcon =
            ZeScreenAnalysis::findIcon(cells.screen, QRect(0, 20, cells.screen.width(), 130),
                                       QImage(QStringLiteral(ZE_SOURCE_DIR "/resources/ruota.png")), 24);
        QVERIFY2(!rotateIcon.isNull(), "no Rotate button on the tool bar");
        QRect rotateButton;
        for (const QRect& button : ZeScreenAnalysis::findButtonsInBand(
                 cells.screen, QRect(0, rotateIcon.top() - 6, cells.screen.width(), 4)))
            if (button.left() <= rotateIcon.left() && button.right() >= rotateIcon.right())
                rotateButton = button;
        QVERIFY2(!rotateButton.isNull(), "no outline around the Rotate button");
        QVERIFY(session.run("xdotool", {"mousemove", QString::number(rotateButton.right() - 5),
                                        QString::number(rotateIcon.center().y()), "click", "1"}));
        QTest::qWait(500);
        QVERIFY(session.run("xdotool", {"key", "Down", "Return"}));
        QVERIFY(session.run("xdotool", {"mousemove", "5", QString::number(cells.screen.height() - 5)}));
        QElapsedTimer turning;
        turning.start();
        do {
            QTest::qWait(200);
            cells = readCells(session);
        } while (cells.numbers.value(0) == 1 && turning.elapsed() < Guard);
        saveScreen(cells.screen, "e2e-navigation-turned");
        QVERIFY2(cells.numbers.value(0) != 1, "+90° left the first image as it was");
        const int textsTurned = textPixels(cells.screen);
        QVERIFY2(textsTurned > textsAtHome + 40,
                 qPrintable(QStringLiteral("no angle text: %1 light pixels, %2 before")
                                .arg(textsTurned)
                                .arg(textsAtHome)));
        QVERIFY2(
            session.pressUntil(id, {"ctrl+Up"}, [&]() { return readCells(session).numbers.value(0) == 1; }),
            "Home did not bring the first image back upright");
        ok = waitForCells(session, viewer, {1, 2, 3, 4}, cells);
        saveScreen(cells.screen, "e2e-navigation-home");
        QVERIFY2(ok, qPrintable(failure("Home after a turn", {1, 2, 3, 4}, cells)));
        const int textsAfterHome = textPixels(cells.screen);
        QVERIFY2(std::abs(textsAfterHome - textsAtHome) <= 20,
                 qPrintable(QStringLiteral("after Home %1 light pixels around the images, %2 before the turn")
                                .arg(textsAfterHome)
                                .arg(textsAtHome)));

        // One wheel turn down over the box: one row further.
        const QPoint over = cells.images.first().center();
        QVERIFY(session.run(
            "xdotool", {"mousemove", QString::number(over.x()), QString::number(over.y()), "click", "5"}));
        ok = waitForCells(session, viewer, {3, 4, 5, 6}, cells);
        saveScreen(cells.screen, "e2e-navigation-wheel");
        QVERIFY2(ok, qPrintable(failure("wheel down", {3, 4, 5, 6}, cells)));

        // The scroll bar stands right of the cells; its handle, one page of
        // four high, is dragged down by its own height: the page of row 2.
        const QRect barArea(images.right() + 1, images.top(), cells.screen.width() - images.right() - 1,
                            images.height());
        const QRect handle = ZeScreenAnalysis::findScrollBarHandle(cells.screen, barArea);
        QVERIFY2(handle.height() >= 20,
                 qPrintable(QStringLiteral("no scroll bar handle right of the cells (%1,%2 %3x%4)")
                                .arg(barArea.x())
                                .arg(barArea.y())
                                .arg(barArea.width())
                                .arg(barArea.height())));
        const QString x = QString::number(handle.center().x());
        const int from = handle.center().y();
        const int to = from + handle.height();
        QVERIFY(
            session.run("xdotool", {"mousemove", x, QString::number(from), "mousedown", "1", "sleep", "0.2",
                                    "mousemove", x, QString::number((from + to) / 2), "sleep", "0.2",
                                    "mousemove", x, QString::number(to), "sleep", "0.2", "mouseup", "1"}));
        ok = waitForCells(session, viewer, {5, 6, 7, 8}, cells);
        saveScreen(cells.screen, "e2e-navigation-drag");
        QVERIFY2(ok,
                 qPrintable(failure(
                     QStringLiteral("scroll bar handle at %1 dragged from %2 to %3").arg(x).arg(from).arg(to),
                     {5, 6, 7, 8}, cells)));

        // The "SERIES" button is the second of the box's top bar, above the
        // box; its menu lists "All series" and then the two series, the
        // second one last: Up with nothing highlighted goes round to it.
        int boxTop = images.top();
        const int column = images.left() + 2;
        while (boxTop > 0 && qGray(cells.screen.pixel(column, boxTop - 1)) < 200)
            --boxTop;
        // The bar's light ground reaches up to the tool bar's lower edge (or
        // the window's top); the band holds the bar's height alone, at most
        // 36 pixels.
        int barTop = boxTop - 1;
        while (barTop > 0 && boxTop - barTop < 36 && qGray(cells.screen.pixel(column, barTop - 1)) >= 200)
            --barTop;
        const QRect band(0, barTop, cells.screen.width(), boxTop - barTop);
        // The Miniatures dock's labels left of the box share the band.
        QList<QRect> buttons;
        for (const QRect& button : ZeScreenAnalysis::findButtonsInBand(cells.screen, band))
            if (button.left() > cells.thumbnailsRight)
                buttons << button;
        QVERIFY2(buttons.size() >= 2,
                 qPrintable(QStringLiteral("%1 buttons above the box").arg(buttons.size())));
        const QRect seriesButton = buttons.at(1);
        QVERIFY(session.run("xdotool", {"mousemove", QString::number(seriesButton.center().x()),
                                        QString::number(seriesButton.center().y()), "click", "1"}));
        // The menu opens below the button, light over the black box.
        const QRect belowButton(seriesButton.left() + 4, seriesButton.bottom() + 8, 8, 8);
        QImage screen = session.screenshotUntil(
            [&](const QImage& shot) { return !shot.isNull() && meanGrey(shot, belowButton) >= 200; }, Guard, 100);
        saveScreen(screen, "e2e-navigation-menu");
        QVERIFY2(!screen.isNull() && meanGrey(screen, belowButton) >= 200, "the series menu did not open");
        QVERIFY(session.run("xdotool", {"key", "Up"}));
        QTest::qWait(200);
        QVERIFY(session.run("xdotool", {"key", "Return"}));
        ok = waitForCells(session, viewer, {101, 102, 103, 104}, cells);
        saveScreen(cells.screen, "e2e-navigation-series");
        QVERIFY2(ok, qPrintable(failure("second series from the menu", {101, 102, 103, 104}, cells)));

        // Box 1x2 from the tool bar's "Box" button: the box keeps its series
        // beside a new empty box.
        const QRect boxIcon =
            ZeScreenAnalysis::findIcon(cells.screen, QRect(0, 20, cells.screen.width(), 130),
                                       QImage(QStringLiteral(ZE_SOURCE_DIR "/resources/box.png")), 24);
        QVERIFY2(!boxIcon.isNull(), "no Box button on the tool bar");
        QVERIFY(session.run("xdotool", {"mousemove", QString::number(boxIcon.center().x()),
                                        QString::number(boxIcon.center().y()), "click", "1"}));
        QTest::qWait(500);
        QVERIFY(session.run("xdotool", {"key", "Down", "Down", "Return"}));
        ok = waitForCells(session, viewer, {101, 102, 103, 104}, cells);
        saveScreen(cells.screen, "e2e-navigation-boxes");
        QVERIFY2(ok, qPrintable(failure("Box 1x2", {101, 102, 103, 104}, cells)));
        const QRect firstBox = boundsOf(cells.images);

        // "All series", the first entry of each box's "SERIES" menu, clicked:
        // the new box, then the first one, show the study from its first image.
        // Clicks the "SERIES" button of a box and waits for its menu: the
        // menu's light ground below the button. An error text, or empty.
        auto openSeriesMenu = [&](bool second, QRect& series, QImage& shown) {
            // The bar of box 2 begins at its cells' left edge (once it shows
            // images): the number label of box 1 stands left of it.
            int boxLeft = second ? firstBox.right() : firstBox.left();
            for (const QRect& image : cells.images)
                if (second && image.left() > firstBox.right() &&
                    (boxLeft == firstBox.right() || image.left() < boxLeft))
                    boxLeft = image.left();
            QList<QRect> bar;
            for (const QRect& button : ZeScreenAnalysis::findButtonsInBand(cells.screen, band))
                if (button.left() > cells.thumbnailsRight && button.right() > boxLeft &&
                    (button.left() > firstBox.right()) == second)
                    bar << button;
            if (bar.size() < 2)
                return QStringLiteral("%1 buttons above box %2").arg(bar.size()).arg(second ? 2 : 1);
            series = bar.at(1);
            session.run("xdotool", {"mousemove", QString::number(series.center().x()),
                                    QString::number(series.center().y()), "click", "1"});
            const QRect below(series.left() + 4, series.bottom() + 8, 8, 8);
            QElapsedTimer opening;
            opening.start();
            do {
                QTest::qWait(100);
                shown = session.screenshot();
            } while ((shown.isNull() || meanGrey(shown, below) < 200) && opening.elapsed() < Guard);
            if (shown.isNull() || meanGrey(shown, below) < 200)
                return QStringLiteral("the series menu of box %1 did not open").arg(second ? 2 : 1);
            return QString();
        };
        auto chooseAllSeries = [&](bool second) {
            QRect series;
            QImage shown;
            const QString why = openSeriesMenu(second, series, shown);
            if (!why.isEmpty())
                return why;
            // The menu's first entry is the first row of text below the button.
            int text = series.bottom() + 2;
            const QRect entryBand(series.left(), text, 120, 40);
            bool found = false;
            for (; text <= entryBand.bottom() && !found; ++text) {
                for (int x = entryBand.left(); x <= entryBand.right() && !found; ++x)
                    found = shown.rect().contains(x, text) && qGray(shown.pixel(x, text)) < 120 &&
                            std::abs(qRed(shown.pixel(x, text)) - qBlue(shown.pixel(x, text))) < 30;
            }
            if (!found)
                return QStringLiteral("no entry in the series menu of box %1").arg(second ? 2 : 1);
            session.run("xdotool", {"mousemove", QString::number(series.left() + 40),
                                    QString::number(text + 4), "sleep", "0.2", "click", "1"});
            return QString();
        };
        QString why = chooseAllSeries(true);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        ok = waitForCells(session, viewer, {101, 102, 1, 2, 103, 104, 3, 4}, cells);
        saveScreen(cells.screen, "e2e-navigation-all-series-2");
        QVERIFY2(ok, qPrintable(failure("All series in box 2", {101, 102, 1, 2, 103, 104, 3, 4}, cells)));
        why = chooseAllSeries(false);
        QVERIFY2(why.isEmpty(), qPrintable(why));
        ok = waitForCells(session, viewer, {1, 2, 1, 2, 3, 4, 3, 4}, cells);
        saveScreen(cells.screen, "e2e-navigation-all-series-1");
        QVERIFY2(ok, qPrintable(failure("All series in box 1", {1, 2, 1, 2, 3, 4, 3, 4}, cells)));
        // Both series in each box: the wheel goes through the first series
        // into the second one, to its last page.
        // One turn at a time, each page read once it has changed and stays,
        // until the expected one: the wheel goes on from a box's last series
        // to its first.
        auto wheelUntil = [&](const QPoint& at, const QList<int>& expected) {
            session.run("xdotool", {"mousemove", QString::number(at.x()), QString::number(at.y())});
            for (int turn = 0; turn < 12; ++turn) {
                const QList<int> before = cells.numbers;
                session.run("xdotool", {"click", "5"});
                QElapsedTimer turning;
                turning.start();
                do {
                    QTest::qWait(150);
                    cells = readCells(session);
                } while (cells.numbers == before && turning.elapsed() < 5000);
                const QList<int> now = cells.numbers;
                if (waitForCells(session, viewer, now, cells, 5000) && cells.numbers == expected)
                    return true;
            }
            return false;
        };
        const QPoint overFirst = cells.images.first().center();
        const QPoint overSecond = cells.images.at(2).center();
        ok = wheelUntil(overSecond, {1, 2, 103, 104, 3, 4, 105, 106});
        saveScreen(cells.screen, "e2e-navigation-all-series-wheel");
        QVERIFY2(ok, qPrintable(failure("box 2 at its end", {1, 2, 103, 104, 3, 4, 105, 106}, cells)));
        ok = wheelUntil(overFirst, {103, 104, 103, 104, 105, 106, 105, 106});
        saveScreen(cells.screen, "e2e-navigation-all-series-end");
        QVERIFY2(ok,
                 qPrintable(failure("box 1 at its end", {103, 104, 103, 104, 105, 106, 105, 106}, cells)));

        // "Link with" > "Box 1" in the series menu of box 2, with the keys:
        // the submenu is the menu's last entry, so Up with nothing highlighted
        // goes round to it, Right opens it on its only entry and Return takes
        // it. Unlinked, box 2 stayed where it was while the wheel turned box 1
        // (above); linked, the wheel over box 1 takes box 2 along.
        QRect seriesOfSecond;
        why = openSeriesMenu(true, seriesOfSecond, screen);
        saveScreen(screen, "e2e-navigation-link-menu");
        QVERIFY2(why.isEmpty(), qPrintable(why));
        QVERIFY(session.run("xdotool", {"key", "Up"}));
        QTest::qWait(200);
        QVERIFY(session.run("xdotool", {"key", "Right"}));
        QTest::qWait(300);
        saveScreen(session.screenshot(), "e2e-navigation-link-submenu");
        QVERIFY(session.run("xdotool", {"key", "Return"}));
        // The numbers in the cells of box 2, right of the first box.
        auto followerOf = [&](const Cells& shown) {
            QList<int> numbers;
            for (int i = 0; i < shown.images.size(); ++i)
                if (shown.images.at(i).left() > firstBox.right())
                    numbers << shown.numbers.at(i);
            return numbers;
        };
        // Whatever the link itself does to box 2, the screen settles first.
        auto settle = [&]() {
            for (int tries = 0; tries < 20; ++tries) {
                cells = readCells(session);
                if (cells.numbers.size() == 8 && waitForCells(session, viewer, cells.numbers, cells, 5000))
                    return true;
            }
            return false;
        };
        QVERIFY2(settle(), qPrintable(failure("after Link with", {}, cells)));
        saveScreen(cells.screen, "e2e-navigation-linked");
        const QList<int> followerBefore = followerOf(cells);
        const QRect followerArea =
            boundsOf(cells.images) & QRect(QPoint(firstBox.right() + 1, 0), cells.screen.size());
        const QImage followerPixels = cells.screen.copy(followerArea);
        // The wheel goes on from box 1's last page to its first one, images 1
        // to 4; box 2 follows to the images of its series at the same slice
        // places, 101 to 104.
        session.run("xdotool", {"mousemove", QString::number(overFirst.x()), QString::number(overFirst.y()),
                                "click", "5"});
        const QList<int> following{1, 2, 101, 102, 3, 4, 103, 104};
        ok = waitForCells(session, viewer, following, cells);
        saveScreen(cells.screen, "e2e-navigation-linked-wheel");
        QVERIFY2(ok, qPrintable(failure(QStringLiteral("wheel over box 1, box 2 linked with it at %1")
                                            .arg(numbersText(followerBefore)),
                                        following, cells)));
        QVERIFY2(cells.screen.copy(followerArea) != followerPixels, "the cells of box 2 did not change");

        QCOMPARE(viewer.state(), QProcess::Running);
    }
};

QTEST_GUILESS_MAIN(TestNavigation)
#include "tst_e2e_navigation.moc"
