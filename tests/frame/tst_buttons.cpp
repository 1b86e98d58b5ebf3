// The button family of the tool bars, box bars and cine bar, and the grid
// menu of the "Grid" button.
#include "FrameTestWindow.h"
#include "ZeBarButton.h"
#include "ZeCineButtons.h"
#include "ZeGridButton.h"
#include "ZeGridMenu.h"
#include "ZeScreenFont.h"
#include "ZeToolButton.h"

#include <QAction>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The size applies to whatever screen number a widget asks for, so tests need not set the window's
// screen. cleanup() takes the source away again.
void setScreenSize(QSize size)
{
    ZeScreenFont::setScreenSizeSource([size](int) { return size; });
}

// This piece leaves its brace open and G closes it, so a font piece can go between them: A + f + G
// is one rule, and so is A + G. The other pieces are complete rules appended after it.
const QString A = QStringLiteral("QToolButton {border: 1px solid #8f8f91;");
const QString G = QStringLiteral("background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 #f6f7fa, stop: 1 #dadbde);}");
const QString P = QStringLiteral("QToolButton:pressed {background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 #dadbde, stop: 1 #f6f7fa);}");
const QString C = QStringLiteral(" QToolButton:checked {background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 #969799, stop: 1 #b2b3b5);}");
// The negative offsets move the menu arrow up and to the left, out of sight. Which of the two
// distances a button uses depends on its class.
const QString M50 = QStringLiteral("QToolButton::menu-indicator{top:-50px; left:-50px;}");
const QString M100 = QStringLiteral("QToolButton::menu-indicator{top:-100px; left:-100px;}");

// The same look with QPushButton selectors. `f` is the font piece and lands inside the first rule;
// an empty string leaves that rule valid.
QString pushButtonSheet(const QString& f)
{
    return QStringLiteral("QPushButton {border: 1px solid #8f8f91;") + f +
           QStringLiteral("background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 #f6f7fa, stop: 1 #dadbde);}"
                          "QPushButton:pressed {background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 #dadbde, stop: 1 #f6f7fa);}"
                          " QPushButton:checked {background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 #969799, stop: 1 #b2b3b5);}"
                          "QPushButton::menu-indicator{top:-50px; left:-50px;}");
}

// `w` is used twice, as the padding on the right and as the width of the menu part, so the
// contents stay clear of the arrow. The selector popupMode="1" matches
// QToolButton::MenuButtonPopup, the mode that sizes() checks.
QString listButtonSheet(const QString& f, int w)
{
    const QString n = QString::number(w);
    return QStringLiteral("QToolButton { border: 1px solid #8f8f91;") + f + G +
           QStringLiteral("QToolButton[popupMode=\"1\"] { padding-right: ") + n +
           QStringLiteral("px; }QToolButton:pressed {background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 #dadbde, stop: 1 #f6f7fa);}"
                          "QToolButton:checked {background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 #969799, stop: 1 #b2b3b5);}"
                          "QToolButton::menu-button {border: 1px solid gray;width: ") + n +
           QStringLiteral("px;}QToolButton::menu-arrow{subcontrol-position: center bottom;}");
}

// A pointer move over `cell`, delivered even when the pointer is already there.
void hover(QWidget* cell)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(10, 10), cell->mapToGlobal(QPoint(10, 10)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent() returns after the cell has handled the move, so callers can check the label and
    // the highlights at once without running the event loop.
    QApplication::sendEvent(cell, &move);
}

// Records which cells are highlighted when they are painted.
class PaintRecorder : public QObject
{
public:
    // Pairs of row and column. A set, because a cell may be painted more than once.
    QSet<QPair<int, int>> highlighted;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // An event filter runs before the widget's own handler. That order matters, because a cell
        // drops its highlight while painting and would already report false afterwards.
        if (event->type() == QEvent::Paint) {
            // The cast is unchecked, so the filter may be installed on grid cells only.
            auto* cell = static_cast<ZeGridWidget*>(watched);
            if (cell->isHighlighted())
                highlighted.insert(qMakePair(cell->row(), cell->column()));
        }
        // Returning false passes the event on, so the cell still paints itself.
        return false;
    }
};

// Stands for the main window's grid slot.
class GridReceiver : public FrameTestWindow
{
    Q_OBJECT

public:
    QList<QPair<int, int>> grids;

public slots:
    // The tests make no connection to this slot: handing the window to ZeGridButton as its
    // receiver is enough to have it called.
    void sceneGridChanged(int rows, int columns) { grids.append(qMakePair(rows, columns)); }
};

} // namespace

class TstButtons : public QObject
{
    Q_OBJECT

private slots:
    // Without this, the large screen of the last styleSheets() row would carry over into the size
    // tests that follow.
    void cleanup() { ZeScreenFont::setScreenSizeSource({}); }

    // Every class's sheet, verbatim, on a normal and on a large screen; the
    // classes without a font piece keep theirs on the large screen.
    void styleSheets_data()
    {
        // `f` is the font piece expected on that screen, empty on the normal one. It is put only
        // into the sheets of classes that follow the screen font rule.
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("f");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << QString();
        QTest::newRow("2560x1600") << QSize(2560, 1600) << QStringLiteral(" font-size: 20px; ");
    }

    void styleSheets()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, f);
        setScreenSize(screen);
        FrameTestWindow window;

        ZeToolButton tool(&window, false, QStringLiteral("Tool"), QIcon());
        QCOMPARE(tool.styleSheet(), A + f + G + P + C + M100);
        // The tool button sets only its own sheet. The bar and list buttons below also keep theirs
        // as the base sheet.
        QVERIFY(tool.baseStyleSheet().isEmpty());

        ZeBarButton bar(&window, 2);
        QCOMPARE(bar.styleSheet(), A + f + G);
        QCOMPARE(bar.baseStyleSheet(), A + f + G);
        QCOMPARE(bar.boxNumber(), 2);

        // This button and the play tool button are built without an owner, so the same sheet is
        // expected in both rows.
        ZePdfToolbarButton pdf;
        QCOMPARE(pdf.styleSheet(), A + G);

        ZePlayCineToolButton play;
        QCOMPARE(play.styleSheet(), A + G + P + C + M50);

        ZePlayCinePushButton push(&window);
        QCOMPARE(push.styleSheet(), pushButtonSheet(f));
        ZeFrameTimeButton frameTime(&window);
        QCOMPARE(frameTime.styleSheet(), pushButtonSheet(f));

        // The arrow part is 16 pixels wide beside a text and 10 beside a bare icon.
        ZeListButton withText(&window, true, QIcon(), QStringLiteral("List"));
        QCOMPARE(withText.styleSheet(), listButtonSheet(f, 16));
        QCOMPARE(withText.baseStyleSheet(), listButtonSheet(f, 16));
        ZeListButton iconOnly(&window, false, QIcon(), QStringLiteral("List"));
        QCOMPARE(iconOnly.styleSheet(), listButtonSheet(f, 10));

        ZePrintPreviewToolButton page;
        QVERIFY(page.styleSheet().isEmpty());
        QCOMPARE(page.sizeHint(), QSize(32, 32));

        // Without the main window as owner no font size is used.
        QWidget stranger;
        // The row with the large screen is the telling one: `f` is not empty there, yet the
        // expected sheet leaves it out.
        ZeBarButton ownerless(&stranger, 0);
        QCOMPARE(ownerless.styleSheet(), A + G);
    }

    void sizes_data()
    {
        QTest::addColumn<bool>("showText");
        QTest::addColumn<QSize>("fixed");   // invalid: not fixed
        QTest::newRow("icon only") << false << QSize(40, 40);
        // A default QSize is -1 x -1, so isValid() is false and sizes() takes its other branch.
        QTest::newRow("with text") << true << QSize();
    }

    void sizes()
    {
        QFETCH(bool, showText);
        QFETCH(QSize, fixed);
        FrameTestWindow window;
        // Far larger than the 24 x 24 icon size expected below, so a button that took its icon
        // size from the pixmap would fail.
        QPixmap large(128, 128);
        large.fill(Qt::red);
        ZeToolButton tool(&window, showText, QStringLiteral("Tool"), QIcon(large));
        ZeListButton list(&window, showText, QIcon(large), QStringLiteral("List"));
        // The casts give the list a single element type, so both classes go through the same
        // checks.
        for (QToolButton* button : {static_cast<QToolButton*>(&tool), static_cast<QToolButton*>(&list)}) {
            QCOMPARE(button->iconSize(), QSize(24, 24));
            QCOMPARE(button->minimumSizeHint(), QSize(55, 55));
            QCOMPARE(button->text().isEmpty(), !showText);
            if (fixed.isValid()) {
                QCOMPARE(button->minimumSize(), fixed);
                QCOMPARE(button->maximumSize(), fixed);
            } else {
                // With text the size depends on font and label, so the test only asks that it is
                // not fixed.
                QVERIFY(button->maximumSize() != button->minimumSize());
            }
        }
        QCOMPARE(tool.toolButtonStyle(), showText ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonIconOnly);
        QCOMPARE(list.popupMode(), QToolButton::MenuButtonPopup);
        QVERIFY(list.isCheckable());
        QVERIFY(!list.isChecked());
        QVERIFY(!list.currentAction());
        QAction tool2(QStringLiteral("Distance"), nullptr);
        // The action belongs to no menu of the button; setting it is enough for currentAction() to
        // return it.
        list.setCurrentAction(&tool2);
        QCOMPARE(list.currentAction(), &tool2);
    }

    // The elided text replaces the text: widening does not bring it back.
    void barButtonElides()
    {
        ZeBarButton bar(nullptr, 0);
        const QString text = QStringLiteral("A rather long series description for a narrow button");
        bar.setText(text);
        bar.resize(60, 24);
        bar.show();
        // The text is cut to the real width of the button, so the test waits until the button is
        // on screen.
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // 0x2026 is the single ellipsis character, not three dots.
        QVERIFY(bar.text().endsWith(QChar(0x2026)));
        QVERIFY(bar.text().length() < text.length());
        const QString cut = bar.text();
        bar.resize(2000, 24);
        // Lets the pending resize and paint events run first; otherwise a button that restores its
        // text on widening could pass unnoticed.
        QCoreApplication::processEvents();
        QCOMPARE(bar.text(), cut);
    }

    void frameRate_data()
    {
        QTest::addColumn<double>("fps");
        QTest::addColumn<QString>("text");
        // The text has six significant digits and no trailing zeros: 1/3 becomes 0.333333 and 10.0
        // becomes 10.
        QTest::newRow("one third") << 1.0 / 3 << QStringLiteral("0.333333 fps");
        QTest::newRow("10") << 10.0 << QStringLiteral("10 fps");
        QTest::newRow("12.5") << 12.5 << QStringLiteral("12.5 fps");
    }

    void frameRate()
    {
        QFETCH(double, fps);
        QFETCH(QString, text);
        ZeFrameTimeButton button(nullptr);
        QCOMPARE(button.text(), QStringLiteral("10 fps"));
        QCOMPARE(button.toolTip(), QStringLiteral("Decrease/Increase speed"));
        button.setFrameRate(fps);
        QCOMPARE(button.text(), text);
        // The button keeps the full value, not the one it shows: QCOMPARE allows doubles to differ
        // by about one part in 10^12 only, so 0.333333 would fail for one third.
        QCOMPARE(button.frameRate(), fps);
    }

    // Hovering (1, 2) names a 2 x 3 grid and highlights its six cells; a
    // click reaches the receiver's grid slot through the button.
    void gridMenuChoice()
    {
        GridReceiver window;
        // The panel is a child of the window and is clipped to it, so the window has to be large
        // enough to hold it.
        window.resize(600, 600);
        ZeGridButton button(&window, true, &window, &window);
        QCOMPARE(button.text(), QStringLiteral("Grid"));
        QCOMPARE(button.toolTip(), QStringLiteral("Change grid"));
        QCOMPARE(button.statusTip(), QStringLiteral("Change grid"));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ZeGridMenu* menu = button.gridMenu();
        QVERIFY(menu);
        QCOMPARE(menu->parentWidget(), &window);
        // Six rows of six cells, stored row by row.
        QCOMPARE(menu->cells().size(), 36);
        QVERIFY(!menu->isVisible());
        QCOMPARE(menu->labelText(), QStringLiteral("Cancel"));

        QTest::mouseClick(&button, Qt::LeftButton);
        QVERIFY(menu->isVisible());
        // The panel overlaps the last pixel row of the button: for a button 40 pixels high it
        // opens 39 pixels below the button's top.
        QCOMPARE(menu->pos(), button.mapTo(&window, QPoint(0, button.height() - 1)));

        // Index = row * 6 + column, here 8. Both numbers count from 0, so the cell stands for a
        // grid of 2 x 3.
        ZeGridWidget* cell = menu->cells().at(1 * 6 + 2);
        QCOMPARE(cell->row(), 1);
        QCOMPARE(cell->column(), 2);
        PaintRecorder recorder;
        // Installed before the hover, because the highlights can only be seen during the repaint
        // that it causes.
        for (ZeGridWidget* c : menu->cells())
            c->installEventFilter(&recorder);
        hover(cell);
        QCOMPARE(menu->labelText(), QStringLiteral("Matrix : 2x3"));
        QCOMPARE(menu->labelStyleSheet(), QStringLiteral("QLabel { color : black; }"));
        // No event loop runs between the hover and this check, so the cells have to repaint at
        // once. A repaint that is merely scheduled would leave the set empty.
        QCOMPARE(recorder.highlighted, (QSet<QPair<int, int>>{{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}));
        for (ZeGridWidget* c : menu->cells())
            c->removeEventFilter(&recorder);

        // A painted cell drops its highlight.
        QImage target(cell->size(), QImage::Format_RGB32);
        // render() paints into the image straight away. The first pass shows the highlight in dark
        // grey and clears it, so the second pass, with nothing set in between, comes out white.
        cell->setHighlighted(true);
        cell->render(&target);
        QVERIFY(!cell->isHighlighted());
        QCOMPARE(QColor(target.pixel(5, 5)), QColor(Qt::darkGray));
        cell->render(&target);
        QCOMPARE(QColor(target.pixel(5, 5)), QColor(Qt::white));

        // The spy checks what the menu sends and window.grids what arrives at the receiver. Both
        // must hold counts, 2 and 3, not the cell's indexes 1 and 2.
        QSignalSpy chosen(menu, &ZeGridMenu::changeGrid);
        QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        QCOMPARE(chosen.count(), 1);
        QCOMPARE(chosen.at(0).at(0).toInt(), 2);
        QCOMPARE(chosen.at(0).at(1).toInt(), 3);
        QCOMPARE(window.grids, (QList<QPair<int, int>>{qMakePair(2, 3)}));
        QVERIFY(!menu->isVisible());
    }

    // OpenGL layout with one column of boxes: an odd column count is refused
    // in red and the panel stays open; an even one is allowed.
    void gridMenuNotAllowed_data()
    {
        QTest::addColumn<bool>("openGl");
        QTest::addColumn<bool>("oneColumn");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("refused");
        const QString suffix = QStringLiteral(" (Not allowed)");
        // `column` is an index, so 0 asks for one column and 4 for five; both are odd and refused.
        // The last two rows each lift one of the two conditions, and the same 1 x 1 grid is then
        // accepted.
        QTest::newRow("1 column") << true << true << 0 << QStringLiteral("Matrix : 1x1") + suffix << true;
        QTest::newRow("2 columns") << true << true << 1 << QStringLiteral("Matrix : 1x2") << false;
        QTest::newRow("5 columns") << true << true << 4 << QStringLiteral("Matrix : 1x5") + suffix << true;
        QTest::newRow("not OpenGL") << false << true << 0 << QStringLiteral("Matrix : 1x1") << false;
        QTest::newRow("two box columns") << true << false << 0 << QStringLiteral("Matrix : 1x1") << false;
    }

    void gridMenuNotAllowed()
    {
        QFETCH(bool, openGl);
        QFETCH(bool, oneColumn);
        QFETCH(int, column);
        QFETCH(QString, text);
        QFETCH(bool, refused);
        GridReceiver window;
        window.openGl = openGl;
        window.oneColumn = oneColumn;
        window.resize(600, 600);
        ZeGridButton button(&window, false, &window, &window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        ZeGridMenu* menu = button.gridMenu();
        // Opens the panel directly; the way through the button is covered by gridMenuChoice().
        menu->showOrHide();
        // In row 0 the index in the list equals the column.
        ZeGridWidget* cell = menu->cells().at(column);
        hover(cell);
        QCOMPARE(menu->labelText(), text);
        QCOMPARE(menu->labelStyleSheet(),
                 refused ? QStringLiteral("QLabel { color : red; }") : QStringLiteral("QLabel { color : black; }"));
        QTest::mouseClick(cell, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        // A refused click has no effect at all: the panel stays and the slot is not called. An
        // allowed one closes the panel and calls the slot once.
        QCOMPARE(menu->isVisible(), refused);
        QCOMPARE(window.grids.size(), refused ? 0 : 1);
    }

    // Without a main window behind the receiver nothing is refused and the
    // label keeps its style; a click with nothing hovered closes silently;
    // unentered, the panel closes after 1000 ms; a second click hides it.
    void gridMenuClosing()
    {
        QWidget plain;
        plain.resize(600, 600);
        // The parent is a plain QWidget, which cannot answer the questions about OpenGL and
        // columns that lead to a refusal.
        ZeGridMenu menu(nullptr, &plain);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        QSignalSpy chosen(&menu, &ZeGridMenu::changeGrid);

        menu.showOrHide();
        QVERIFY(menu.isVisible());
        hover(menu.cells().at(0));
        QCOMPARE(menu.labelText(), QStringLiteral("Matrix : 1x1"));
        QVERIFY(menu.labelStyleSheet().isEmpty());
        // Undoes the hover: the label returns to "Cancel" and the hovered row to -1, which stands
        // for no cell. The click that follows depends on this state.
        menu.cleanText();
        QCOMPARE(menu.labelText(), QStringLiteral("Cancel"));
        QCOMPARE(menu.hoveredRow(), -1);
        // Sent to the menu itself, not to a cell. With no cell hovered it closes the panel and
        // emits no signal.
        QTest::mouseClick(&menu, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
        QVERIFY(!menu.isVisible());
        QCOMPARE(chosen.count(), 0);

        menu.showOrHide();
        QVERIFY(menu.isVisible());
        // 600 ms is well within the 1000 ms, so the panel must still be open. The check after it
        // allows another 1500 ms, which leaves room for a slow machine.
        QTest::qWait(600);
        QVERIFY(menu.isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!menu.isVisible(), 1500);

        // The two calls follow each other directly, so the panel is hidden by the second call and
        // not by the timer.
        menu.showOrHide();
        menu.showOrHide();
        QVERIFY(!menu.isVisible());
    }
};

// Creates the QApplication that widgets need. The moc file is included afterwards because
// GridReceiver and TstButtons declare Q_OBJECT in this source file and not in a header.
QTEST_MAIN(TstButtons)
#include "tst_buttons.moc"
