// The busy wheel, the progress indicator around it and the export progress
// dialog.
#include "ZeProgressDialog.h"
#include "ZeProgressIndicator.h"
#include "ZeSpinner.h"

#include <QImage>
#include <QLabel>
#include <QtTest>

namespace {

// Tells a drawn wheel from an idle one without comparing pictures. A pixel counts when its alpha
// is not zero, red is above 150 and green below 80, so faint edge pixels of a red shape count as
// well.
int redPixels(QWidget* widget)
{
    QImage shot(widget->size(), QImage::Format_ARGB32);
    // A new QImage holds uninitialised memory, and leftovers in it could count as red.
    shot.fill(Qt::transparent);
    // DrawChildren without DrawWindowBackground keeps the widget's own background out of the
    // picture.
    widget->render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    int n = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) {
            const QRgb p = shot.pixel(x, y);
            n += qAlpha(p) > 0 && qRed(p) > 150 && qGreen(p) < 80 ? 1 : 0;
        }
    return n;
}

} // namespace

class TstProgress : public QObject
{
    Q_OBJECT

private slots:
    void geometry_data()
    {
        QTest::addColumn<int>("side");
        QTest::addColumn<QList<int>>("expected"); // outer, inner, height, width, corner
        // In each row the height is the outer radius less the inner one: 14 - 5 = 9, 4 - 1 = 3, 49
        // - 18 = 31.
        QTest::newRow("30") << 30 << QList<int>{14, 5, 9, 3, 1};
        QTest::newRow("10: the small widths' factor") << 10 << QList<int>{4, 1, 3, 1, 0};
        QTest::newRow("100") << 100 << QList<int>{49, 18, 31, 10, 5};
    }
    void geometry()
    {
        QFETCH(int, side);
        QFETCH(QList<int>, expected);
        const ZeSpinnerGeometry g = spinnerGeometry(side);
        // The outer parentheses keep the commas of the braced list from splitting the macro's
        // arguments.
        QCOMPARE((QList<int>{g.outerRadius, g.innerRadius, g.capsuleHeight, g.capsuleWidth, g.cornerRadius}),
                 expected);
    }

    void spinnerStates()
    {
        ZeSpinner spinner;
        QCOMPARE(spinner.sizeHint(), QSize(100, 100));
        QCOMPARE(spinner.heightForWidth(37), 37);
        QCOMPARE(spinner.focusPolicy(), Qt::NoFocus);
        QCOMPARE(spinner.color(), QColor(Qt::red));
        QCOMPARE(spinner.property("delay").toInt(), 50);
        // Stopped: only the stored delay changes, and nothing is drawn.
        spinner.setAnimationDelay(20);
        QCOMPARE(spinner.animationDelay(), 20);
        QVERIFY(!spinner.isAnimated());
        spinner.resize(60, 60);
        QCOMPARE(redPixels(&spinner), 0);

        spinner.startAnimation();
        QVERIFY(spinner.isAnimated());
        // No event loop has run since the start, so the angle is still the initial one; the QTRY
        // below runs the loop until it moves.
        QCOMPARE(spinner.angle(), 0);
        QVERIFY(redPixels(&spinner) > 50);
        QTRY_VERIFY_WITH_TIMEOUT(spinner.angle() != 0, 2000);
        QCOMPARE(spinner.angle() % 30, 0);
        spinner.setAnimationDelay(10); // restarted with the new delay
        QVERIFY(spinner.isAnimated());
        spinner.stopAnimation();
        QVERIFY(!spinner.isAnimated());
        QCOMPARE(redPixels(&spinner), 0);
        spinner.stopAnimation(); // twice: harmless
        QVERIFY(!spinner.isAnimated());
    }

    void indicatorAroundItsCentre()
    {
        ZeProgressIndicator indicator(QPointF(400.6, 300.2), QStringLiteral("Loading images..."));
        QVERIFY(indicator.windowFlags() & Qt::FramelessWindowHint);
        QLabel* label = indicator.findChild<QLabel*>();
        QVERIFY(label);
        QCOMPARE(label->text(), QStringLiteral("Loading images..."));
        // The expected width comes from the label's own font, so the test holds with whatever font
        // the host supplies.
        const int w = QFontMetrics(label->font()).boundingRect(label->text()).width() + 40;
        QCOMPARE(indicator.size(), QSize(w, 200));
        // The centre is rounded to whole pixels, 400.6 to 401 and 300.2 to 300, and half the size
        // is taken off: the top edge is at 300 - 100 = 200.
        QCOMPARE(indicator.pos(), QPoint(401 - w / 2, 300 - 100));
        indicator.startAnimation();
        QVERIFY(indicator.spinner()->isAnimated());
        indicator.stopAnimation();
        QVERIFY(!indicator.spinner()->isAnimated());
    }

    void dialogCountsSteps()
    {
        // Two steps out of five stay below the maximum, so value() is the plain count of the
        // calls.
        ZeProgressDialog dialog(QStringLiteral("Export"), QStringLiteral("Abort"), 0, 5);
        QCOMPARE(dialog.value(), 0);
        dialog.progress();
        dialog.progress();
        QCOMPARE(dialog.value(), 2);
        QCOMPARE(dialog.maximum(), 5);
    }
};

QTEST_MAIN(TstProgress)
#include "tst_progress.moc"
