// The shared arithmetic and geometry helpers.
#include "ZeUtilities.h"

#include <QtTest>

#include <cmath>
#include <limits>

// Holds a set of free helper functions to fixed results: file name cleaning, a number range check,
// annotation sizes and margins, grid row counts and point geometry. Each function ending in _data
// fills a table, and Qt Test runs the test of the same name once per row, fetching the columns by
// name. The tests share no state. Where a helper must leave its outputs alone on bad input, the
// variables hold known values before the call and are compared afterwards.
class TstUtilities : public QObject
{
    Q_OBJECT

private slots:
    void sanitize_data();
    void sanitize();
    void globalColors();
    void pointSize();
    void scrollPositions_data();
    void scrollPositions();
    void rows_data();
    void rows();
    void gridLayoutEntry();
    void margins();
    void midPoints();
    void delta();
    void distance_data();
    void distance();
};

void TstUtilities::sanitize_data()
{
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("example") << "CT: 1/2 [a]"
                             << "CT_ 1_2 _a_";
    // Fifteen characters give fifteen underscores: each is replaced on its own, and a run is not
    // merged into one.
    QTest::newRow("every character") << "\\/+=;[],:*?\"<>|"
                                     << "_______________";
    QTest::newRow("kept") << "Rossi^Mario 2024-01-01 (séries) #1.dcm"
                          << "Rossi^Mario 2024-01-01 (séries) #1.dcm";
    // By code point: an unpaired surrogate (anywhere) neither hides the
    // characters after it nor stays itself; a pair is one character and stays.
    QTest::newRow("unpaired high surrogate") << QString("a") + QChar(0xD83D) + "/b:c"
                                             << "a__b_c";
    QTest::newRow("unpaired low surrogate last") << QString("x/") + QChar(0xDE00) << "x__";
    QTest::newRow("pair") << QString::fromUtf8("\xF0\x9F\x98\x80/") << QString::fromUtf8("\xF0\x9F\x98\x80_");
    // "." and ".." name the current and the parent folder, so their dots are replaced too; beside
    // other characters, dots stay.
    QTest::newRow("dot") << "." << "_";
    QTest::newRow("dot dot") << ".." << "__";
    QTest::newRow("dots in a name") << "..a." << "..a.";
}

void TstUtilities::sanitize()
{
    QFETCH(QString, in);
    QFETCH(QString, out);
    // The helper changes its argument in place, so the fetched input is also the result.
    sanitizeFileName(in);
    QCOMPARE(in, out);
}

void TstUtilities::globalColors()
{
    // The accepted range is 2 to 19 inclusive, tested on both sides of each end.
    QVERIFY(!isValidGlobalColor(1));
    QVERIFY(isValidGlobalColor(2));
    QVERIFY(isValidGlobalColor(19));
    QVERIFY(!isValidGlobalColor(20));
    QVERIFY(!isValidGlobalColor(-9));
}

void TstUtilities::pointSize()
{
    // The results agree with the smaller side divided by 50 and cut toward zero: 400 / 50 = 8, 49
    // / 50 = 0, and -120 / 50 = -2.4 becomes -2.
    QCOMPARE(annotationPointSize(512, 400), 8);
    QCOMPARE(annotationPointSize(49, 1000), 0);
    QCOMPARE(annotationPointSize(-120, 400), -2);
}

void TstUtilities::scrollPositions_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("count");
    // The count is the rows needed, less the visible rows, plus one. 9 items in 3 columns fill 3
    // rows, so 3 - 2 + 1 = 2; a tenth item opens a fourth row and gives 3.
    QTest::newRow("9 in 2x3") << 9 << 2 << 3 << 2;
    QTest::newRow("10 in 2x3") << 10 << 2 << 3 << 3;
    QTest::newRow("6 in 2x3") << 6 << 2 << 3 << 1;
    // No items still leave one position; the plain formula would give 0 - 2 + 1 = -1.
    QTest::newRow("0 items") << 0 << 2 << 3 << 1;
    QTest::newRow("100 in 1x1") << 100 << 1 << 1 << 100;
    // Zero or negative columns count as one, which avoids a division by zero: 5 rows - 2 + 1 = 4.
    QTest::newRow("no columns") << 5 << 2 << 0 << 4;
    QTest::newRow("negative columns") << 5 << 2 << -3 << 4;
}

void TstUtilities::scrollPositions()
{
    QFETCH(int, items);
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, count);
    QCOMPARE(scrollPositionCount(items, rows, cols), count);
}

void TstUtilities::rows_data()
{
    QTest::addColumn<int>("items");
    QTest::addColumn<int>("visible");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("needed");
    // Items divided by columns, rounded up: 10 / 3 gives 4, as does 12 / 3 exactly.
    QTest::newRow("10 in 2x3") << 10 << 2 << 3 << 4;
    QTest::newRow("5 in 2x3") << 5 << 2 << 3 << 2;
    QTest::newRow("12 in 2x3") << 12 << 2 << 3 << 4;
    QTest::newRow("no columns") << 5 << 2 << 0 << 5;
}

void TstUtilities::rows()
{
    QFETCH(int, items);
    QFETCH(int, visible);
    QFETCH(int, cols);
    QFETCH(int, needed);
    QCOMPARE(rowsNeeded(items, visible, cols), needed);
}

void TstUtilities::gridLayoutEntry()
{
    ZeGridLayout layouts[3];
    setGridLayoutEntry(layouts, 1, 2, 3, 100.5, 80.25);
    QCOMPARE(layouts[1].rows, 2);
    QCOMPARE(layouts[1].cols, 3);
    QCOMPARE(layouts[1].cellWidth, 100.5);
    QCOMPARE(layouts[1].cellHeight, 80.25);
    // The neighbours must keep their default zeros, which shows that only index 1 was written.
    QCOMPARE(layouts[0].rows, 0);
    QCOMPARE(layouts[2].cols, 0);
    setGridLayoutEntry(nullptr, 0, 1, 1, 1, 1); // no crash
    const ZeVector3 v;
    QCOMPARE(v.x + v.y + v.z, 0.0);
}

void TstUtilities::margins()
{
    double top = -1, bottom = -1;
    // The larger value of each pair is multiplied by the last argument: 3 * 12 = 36 for the
    // bottom. The top pair gives 0, and 1 is expected in its place.
    annotationMargins(0, 0, 3, 2, &top, &bottom, 12.0);
    QCOMPARE(top, 1.0);
    QCOMPARE(bottom, 36.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The position of the NaN matters: in front, it yields to the 2, so 2 * 10 = 20; in second
    // place it is itself taken and reaches the bottom margin.
    annotationMargins(nan, 2, 4, nan, &top, &bottom, 10.0);
    QCOMPARE(top, 20.0); // the second value when the comparison is undefined
    QVERIFY(std::isnan(bottom));
}

void TstUtilities::midPoints()
{
    QCOMPARE(midPoint(QPointF(10, 30), QPointF(0, 10)), QPointF(5, 20));
    QCOMPARE(midPoint(QPointF(-3, 1), QPointF(2, 1)), QPointF(-0.5, 1));
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // One NaN coordinate resets the entire point: y would otherwise be 6.
    QCOMPARE(midPoint(QPointF(nan, 4), QPointF(2, 8)), QPointF(0, 0));
    // Fractions go before the halving: 1.9 and 4.2 count as 1 and 4, and 5 / 2 gives 2. Averaging
    // first would give 3.05, hence 3.
    QCOMPARE(integerMidPoint(QPointF(1.9, 0), QPointF(4.2, 5.5)), QPointF(2, 2));
    // Cutting toward zero at both steps would give -1; the expected value is -2.
    QCOMPARE(integerMidPoint(QPointF(-3.7, 0), QPointF(0, 0)), QPointF(-2, 0));
}

void TstUtilities::delta()
{
    double dx = -1, dy = -1;
    absoluteDelta(QPointF(10, 2), QPointF(4, 9), &dx, &dy);
    QCOMPARE(dx, 6.0);
    QCOMPARE(dy, 7.0);
    // The 6 and 7 left by the first call serve as markers here: a NaN in x must also keep dy from
    // being written.
    absoluteDelta(QPointF(std::numeric_limits<double>::quiet_NaN(), 0), QPointF(0, 0), &dx, &dy);
    QCOMPARE(dx, 6.0);
    QCOMPARE(dy, 7.0);
}

void TstUtilities::distance_data()
{
    QTest::addColumn<QPointF>("p1");
    QTest::addColumn<QPointF>("p2");
    QTest::addColumn<double>("sx");
    QTest::addColumn<double>("sy");
    QTest::addColumn<double>("zoom");
    QTest::addColumn<double>("result");
    QTest::addColumn<int>("hdx");
    QTest::addColumn<int>("hdy");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Spacing scales the distance but not the halves: 30 * 0.5 and 40 * 0.5 give 25, while the
    // halves are 30 / 2 and 40 / 2.
    QTest::newRow("3-4-5") << QPointF(0, 0) << QPointF(30, 40) << 0.5 << 0.5 << 1.0 << 25.0 << 15 << 20;
    // Zoom divides both: 15 and 20 give 25, and the half of 15 is cut from 7.5 to 7.
    QTest::newRow("zoom 2") << QPointF(0, 0) << QPointF(30, 40) << 1.0 << 1.0 << 2.0 << 25.0 << 7 << 10;
    // A negative spacing drops its axis from the distance, leaving 40 from y alone; the halves are
    // unaffected.
    QTest::newRow("negative spacing")
        << QPointF(0, 0) << QPointF(30, 40) << -1.0 << 1.0 << 1.0 << 40.0 << 15 << 20;
    // Untouched outputs are marked by -1.
    QTest::newRow("not a number") << QPointF(nan, 0) << QPointF(30, 40) << 1.0 << 1.0 << 1.0 << 0.0 << -1
                                  << -1;
    QTest::newRow("zoom 0") << QPointF(0, 0) << QPointF(30, 40) << 1.0 << 1.0 << 0.0 << 0.0 << -1 << -1;
    QTest::newRow("infinite point") << QPointF(inf, 0) << QPointF(30, 40) << 1.0 << 1.0 << 1.0 << 0.0 << -1
                                    << -1;
}

void TstUtilities::distance()
{
    QFETCH(QPointF, p1);
    QFETCH(QPointF, p2);
    QFETCH(double, sx);
    QFETCH(double, sy);
    QFETCH(double, zoom);
    QFETCH(double, result);
    QFETCH(int, hdx);
    QFETCH(int, hdy);
    int halfDx = -1, halfDy = -1;
    QCOMPARE(measureDistance(p1, p2, sx, sy, &halfDx, &halfDy, zoom), result);
    QCOMPARE(halfDx, hdx);
    QCOMPARE(halfDy, hdy);
}

QTEST_GUILESS_MAIN(TstUtilities)
#include "tst_utilities.moc"
