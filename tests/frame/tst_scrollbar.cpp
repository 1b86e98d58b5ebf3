// The box scroll bar: pages over the view height, snapping after a drag,
// the wheel signals and the set-up flag.
#include "ZeScrollBar.h"

#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QWheelEvent>
#include <QtTest>

// These tests drive a ZeScrollBar through its public calls and through synthetic mouse and wheel
// events, then check the value it settles on and the signals it sends. A view height given at
// construction and a page count given to setSlider fix the step and the range, and later moves
// land on multiples of that step. The data-driven tests take their rows from the slot of the same
// name ending in _data, which QtTest runs first. Each test builds its own bar, so no state passes
// between them.
class TstScrollBar : public QObject
{
    Q_OBJECT

private:
    // A drag released at `position`, as the slider reports it.
    static void dragTo(ZeScrollBar* bar, int position)
    {
        // The order matters: the slider must be down before it moves and must go up last, because
        // setSliderDown(false) emits sliderReleased only when the slider was down. No mouse event
        // is involved here; mouseDragJumpsOnce covers that path.
        bar->setSliderDown(true);
        bar->setSliderPosition(position);
        bar->setSliderDown(false);
    }

private slots:
    // One table over the page set-up and the snap of a released drag.
    void pages_data()
    {
        QTest::addColumn<int>("viewHeight");
        QTest::addColumn<int>("pages");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("release");   // -1: no drag
        QTest::addColumn<int>("snapped");
        QTest::addColumn<QList<int>>("jumps");
        // The step is the view height divided by the pages, and the maximum is the step times one
        // less than the pages: 600 / 3 = 200 and 200 * 2 = 400.
        QTest::newRow("3 pages") << 600 << 3 << true << 200 << 400 << -1 << 0 << QList<int>{};
        // A release snaps to the nearest page: 290 / 200 = 1.45 goes to page 1 at 200, while 310 /
        // 200 = 1.55 in the next row goes to page 2 at 400. The jump carries the page counted from
        // 0.
        QTest::newRow("released at 290") << 600 << 3 << true << 200 << 400 << 290 << 200 << QList<int>{1};
        QTest::newRow("released at 310") << 600 << 3 << true << 200 << 400 << 310 << 400 << QList<int>{2};
        // 90 is nearer to 0 than to 200, so the bar returns to the page it started on and no jump
        // is expected.
        QTest::newRow("released at 90, same page") << 600 << 3 << true << 200 << 400 << 90 << 0 << QList<int>{};
        // 600 / 1000 is 0 in integers, so the step is held at 1 and the maximum becomes 999. Each
        // position is then a page of its own.
        QTest::newRow("1000 pages") << 600 << 1000 << true << 1 << 999 << 500 << 500 << QList<int>{500};
        QTest::newRow("1000 pages, last") << 600 << 1000 << true << 1 << 999 << 999 << 999 << QList<int>{999};
        // 600 / 7 truncates to 85, which gives a maximum of 85 * 6 = 510. Half a step is 42.5, so
        // 42 falls back to 0 and 43 in the next row goes on to 85.
        QTest::newRow("7 pages, step 85, at 42") << 600 << 7 << true << 85 << 510 << 42 << 0 << QList<int>{};
        QTest::newRow("7 pages, step 85, at 43") << 600 << 7 << true << 85 << 510 << 43 << 85 << QList<int>{1};
        // With one page or none the bar is disabled. The -1 for step and maximum makes pages()
        // skip those checks, so these rows promise nothing about the range.
        QTest::newRow("1 page") << 600 << 1 << false << -1 << -1 << -1 << 0 << QList<int>{};
        QTest::newRow("no pages") << 600 << 0 << false << -1 << -1 << -1 << 0 << QList<int>{};
    }

    void pages()
    {
        QFETCH(int, viewHeight);
        QFETCH(int, pages);
        QFETCH(bool, enabled);
        QFETCH(int, step);
        QFETCH(int, maximum);
        QFETCH(int, release);
        QFETCH(int, snapped);
        QFETCH(QList<int>, jumps);

        ZeScrollBar bar(12, viewHeight, 0);
        QCOMPARE(bar.objectName(), QStringLiteral("menuScrollArea"));
        // The spy is attached before setSlider, so a jump sent during the set-up would also be
        // recorded and fail the rows that expect none.
        QSignalSpy jump(&bar, &ZeScrollBar::sliderJump);
        bar.setSlider(pages);
        QVERIFY(bar.sliderValid());
        QCOMPARE(bar.isEnabled(), enabled);
        QCOMPARE(bar.value(), bar.minimum());
        if (step > 0) {
            QCOMPARE(bar.pageStep(), step);
            QCOMPARE(bar.singleStep(), step);
            QCOMPARE(bar.minimum(), 0);
            QCOMPARE(bar.maximum(), maximum);
        }
        if (release >= 0)
            dragTo(&bar, release);
        // Rows without a drag reach this line too; there 0 is simply the value the set-up left.
        QCOMPARE(bar.value(), snapped);
        QList<int> emitted;
        // qAsConst keeps the range-for from detaching the list inside the spy.
        for (const QList<QVariant>& args : qAsConst(jump))
            emitted.append(args.at(0).toInt());
        QCOMPARE(emitted, jumps);
    }

    // A real drag of the handle: the release reaches the bar twice (its
    // handler and sliderReleased), the page jump is reported once.
    void mouseDragJumpsOnce()
    {
        ZeScrollBar bar(16, 600, 0);
        bar.resize(16, 600);
        bar.setSlider(3);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // QScrollBar's initStyleOption is protected, so the option is filled by hand. The style
        // derives the handle's place and length from range, position and page step; a field left
        // out here would give a rectangle that differs from the one on screen.
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        option.singleStep = bar.singleStep();
        option.pageStep = bar.pageStep();
        const QRect handle = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        const QRect groove = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, &bar);
        QVERIFY(handle.isValid());
        QSignalSpy jump(&bar, &ZeScrollBar::sliderJump);
        const QPoint start = handle.center();
        // Half the free length of the groove is one page of three.
        const QPoint end = start + QPoint(0, (groove.height() - handle.height()) / 2);
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, start);
        // The move is built by hand so that it carries the held left button: QScrollBar ignores a
        // move whose buttons() does not include it.
        QMouseEvent move(QEvent::MouseMove, end, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&bar, &move);
        QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, end);
        // The range is 0 to 400, so half the free length stands for about 200. Snapping absorbs a
        // pixel of rounding, which makes the exact comparison possible.
        QCOMPARE(bar.value(), 200);
        QCOMPARE(jump.count(), 1);
        QCOMPARE(jump.at(0).at(0).toInt(), 1);
        QCOMPARE(bar.lastValue(), 200);
    }

    // After the box has moved the bar (a wheel step), a click in the groove
    // that pages back to where the bar stood before is still a jump: the
    // page is counted from the press, not from the bar's last release.
    void grooveClickAfterBoxStep()
    {
        ZeScrollBar bar(16, 600, 0);
        bar.resize(16, 600);
        bar.setSlider(3);
        bar.show();
        QVERIFY(QTest::qWaitForWindowExposed(&bar));
        // The first step takes the bar from 0 to 200 without a mouse release. The option below is
        // filled after it, because at value 0 there would be no groove above the handle to click.
        bar.setSliderScrollDown(3);
        QCOMPARE(bar.value(), 200);
        QStyleOptionSlider option;
        option.initFrom(&bar);
        option.orientation = Qt::Vertical;
        option.minimum = bar.minimum();
        option.maximum = bar.maximum();
        option.sliderPosition = bar.sliderPosition();
        option.sliderValue = bar.value();
        option.singleStep = bar.singleStep();
        option.pageStep = bar.pageStep();
        const QRect handle = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, &bar);
        const QRect above = bar.style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSubPage, &bar);
        QVERIFY(handle.isValid() && above.isValid());
        // Created after the wheel step, so that only the click is counted.
        QSignalSpy jump(&bar, &ZeScrollBar::sliderJump);
        // The press pages up by one page step, 200 - 200 = 0. Releasing at once keeps the button's
        // auto-repeat from adding further steps.
        QTest::mousePress(&bar, Qt::LeftButton, Qt::NoModifier, above.center());
        QTest::mouseRelease(&bar, Qt::LeftButton, Qt::NoModifier, above.center());
        QCOMPARE(bar.value(), 0);
        QCOMPARE(jump.count(), 1);
        QCOMPARE(jump.at(0).at(0).toInt(), 0);
    }

    // Wheel steps wrap at the ends; a bar disabled for one page is enabled
    // again by a wheel step, keeping its range while it is set up.
    void scrollSteps()
    {
        ZeScrollBar bar(12, 600, 0);
        bar.setSlider(3);
        bar.setSliderScrollDown(3);
        QCOMPARE(bar.value(), 200);
        bar.setSliderScrollDown(3);
        QCOMPARE(bar.value(), 400);
        bar.setSliderScrollDown(3);
        QCOMPARE(bar.value(), 0);
        bar.setSliderScrollUp(3);
        QCOMPARE(bar.value(), 400);
        // moveSliderTo counts pages from 1, so page 2 is at 200, whereas sliderJump reports that
        // same position as page 1.
        bar.moveSliderTo(2);
        QCOMPARE(bar.value(), 200);

        ZeScrollBar single(12, 600, 0);
        single.setSlider(1);
        QVERIFY(!single.isEnabled());
        const int maximum = single.maximum();
        // The count of 5 differs from the one page set up before. The unchanged maximum shows that
        // the step does not rebuild the range.
        single.setSliderScrollDown(5);
        QVERIFY(single.isEnabled());
        QCOMPARE(single.maximum(), maximum);
        QCOMPARE(single.value(), single.minimum());
    }

    // setSlider does its work once and is then ignored until the flag is cleared. A caller whose
    // page count changes must call setSliderValid(false) first, or the old range stays.
    void setUpFlag()
    {
        ZeScrollBar bar(12, 600, 0);
        bar.setSlider(3);
        bar.setSlider(6);
        QCOMPARE(bar.pageStep(), 200);
        QCOMPARE(bar.maximum(), 400);
        bar.setSliderValid(false);
        QVERIFY(!bar.sliderValid());
        // Now the six pages count: 600 / 6 = 100 and 100 * 5 = 500.
        bar.setSlider(6);
        QCOMPARE(bar.pageStep(), 100);
        QCOMPARE(bar.maximum(), 500);
        QVERIFY(bar.sliderValid());
    }

    // A negative vertical delta means down and a positive one up. A delta of 0 must send neither
    // signal.
    void wheel_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<int>("downs");
        QTest::addColumn<int>("ups");
        QTest::newRow("down") << -120 << 1 << 0;
        QTest::newRow("up") << 120 << 0 << 1;
        QTest::newRow("zero") << 0 << 0 << 0;
    }

    // The wheel is reported and left unaccepted, so that the box sees it too.
    void wheel()
    {
        QFETCH(int, delta);
        QFETCH(int, downs);
        QFETCH(int, ups);
        ZeScrollBar bar(12, 600, 0);
        bar.setSlider(3);
        QSignalSpy down(&bar, &ZeScrollBar::scrollDown);
        QSignalSpy up(&bar, &ZeScrollBar::scrollUp);
        QWheelEvent event(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&bar, &event);
        QCOMPARE(down.count(), downs);
        QCOMPARE(up.count(), ups);
        // A QWheelEvent starts out accepted, so this holds only if the bar ignores it explicitly.
        QVERIFY(!event.isAccepted());
        // The bar only reports the wheel and does not move itself; moving it is left to whoever
        // receives the signal.
        QCOMPARE(bar.value(), 0);
    }

    void styleSheet()
    {
        ZeScrollBar bar(12, 600, 0);
        bar.updateStyleSheet();
        // The comparison is exact, including the missing space after the first rule and the one
        // before the last. The selectors work through the object name "menuScrollArea" that
        // pages() checks, so the two must change together.
        QCOMPARE(bar.styleSheet(),
                 QStringLiteral("QScrollBar:vertical#menuScrollArea {}"
                                "QScrollBar:vertical:disabled#menuScrollArea { background : transparent; }"
                                " QScrollBar::handle:vertical#menuScrollArea {}"));
    }
};

// QTEST_MAIN creates the QApplication that widgets need. The moc output is included after it
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TstScrollBar)
#include "tst_scrollbar.moc"
