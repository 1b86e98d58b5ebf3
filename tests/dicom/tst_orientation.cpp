// Patient orientation of the image object: the letters at the four edges
// through rotations and flips, the per-frame orientation of X-Ray 3D
// objects, the angle text, PatientOrientation and the localizer link.
#include "DisplayTestSupport.h"

#include "ZeCodecs.h"
#include "ZeDicomImage.h"

#include <QScopedPointer>
#include <QtTest>

#include <limits>

using namespace display;

namespace {

enum Change { None, Rotate90, FlipHorizontal, FlipVertical, BothFlips, Rotate180 };

// A missing marker gives a null QString, which compares equal to "", so rows without an
// orientation can expect four empty strings.
QString text(const QPointer<ZeAnnotationFixedText>& marker)
{
    return marker ? marker->toPlainText() : QString();
}

// Left, right, top, bottom.
QStringList markers(ZeDicomImage* item)
{
    // The order must match the "expected" column of letters_data; letters() also picks entries 0,
    // 1 and 3 from it by position.
    return {text(item->leftOrientationText()), text(item->rightOrientationText()),
            text(item->topOrientationText()), text(item->bottomOrientationText())};
}

} // namespace

// Lets a Change travel through addColumn and QFETCH, which store the values of a row by meta type.
Q_DECLARE_METATYPE(Change)

class tst_Orientation : public QObject
{
    Q_OBJECT

private slots:
    // The codec scope is held from before the first test until after the last one, so the images
    // of all tests are made and destroyed while it exists.
    void initTestCase() { m_codecs.reset(new ZeCodecScope); }
    void cleanupTestCase() { m_codecs.reset(); }
    void letters_data();
    void letters();
    void bothFlipsEqualHalfTurn();
    void letterRules();
    void xRay3DFrames();
    void rotationAngleText_data();
    void rotationAngleText();
    void patientOrientation();
    void localizerReference();

private:
    QScopedPointer<ZeCodecScope> m_codecs;
};

void tst_Orientation::letters_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Change>("change");
    QTest::addColumn<QStringList>("expected"); // left, right, top, bottom

    QTest::newRow("axial") << "ct.dcm" << None << QStringList{"R", "L", "A", "P"};
    // A clockwise quarter turn: the bottom letter P moves to the left edge, R from the left to the
    // top, A from the top to the right and L from the right to the bottom.
    QTest::newRow("axial, rotated by 90") << "ct.dcm" << Rotate90 << QStringList{"P", "A", "R", "L"};
    QTest::newRow("axial, flipped horizontally")
        << "ct.dcm" << FlipHorizontal << QStringList{"L", "R", "A", "P"};
    QTest::newRow("axial, flipped vertically") << "ct.dcm" << FlipVertical << QStringList{"R", "L", "P", "A"};
    QTest::newRow("coronal") << "mr-coronal.dcm" << None << QStringList{"R", "L", "H", "F"};
    // Opposite edges carry opposite letters in the same order: RA faces LP, and AL faces PR.
    QTest::newRow("oblique row, small z left out")
        << "ct-oblique.dcm" << None << QStringList{"RA", "LP", "AL", "PR"};
    // This row and the next also apply a change, so an image without letters has to stay without
    // them after a turn or a flip.
    QTest::newRow("no orientation") << "ct-noorient.dcm" << Rotate90 << QStringList{"", "", "", ""};
    QTest::newRow("zero orientation") << "ct-zeroorient.dcm" << FlipHorizontal << QStringList{"", "", "", ""};
}

void tst_Orientation::letters()
{
    QFETCH(QString, file);
    QFETCH(Change, change);
    QFETCH(QStringList, expected);
    QScopedPointer<ZeDicomImage> item(makeItem(file));
    // Taken before the change, because the last check compares the plain getters with this state
    // and not with "expected". For the row rotated by 90 the left getter must still say R while
    // the left marker already shows P.
    const QStringList first = markers(item.data());
    switch (change) {
    case None:
        break;
    case Rotate90:
        item->rotateBy(90);
        break;
    case FlipHorizontal:
        item->setHorizontalFlip(true);
        break;
    case FlipVertical:
        item->setVerticalFlip(true);
        break;
    default:
        break;
    }
    QCOMPARE(markers(item.data()), expected);
    // The first letters of each edge describe the image as first shown.
    QCOMPARE(QStringList({item->leftOrientation(), item->rightOrientation(), item->bottomOrientation()}),
             QStringList({first.at(0), first.at(1), first.at(3)}));
}

void tst_Orientation::bothFlipsEqualHalfTurn()
{
    // One file gives single letters and the other gives pairs, so the order of the letters within
    // a pair is compared too.
    for (const QString& file : {QStringLiteral("ct.dcm"), QStringLiteral("ct-oblique.dcm")}) {
        QScopedPointer<ZeDicomImage> flipped(makeItem(file));
        flipped->setHorizontalFlip(true);
        flipped->setVerticalFlip(true);
        QScopedPointer<ZeDicomImage> turned(makeItem(file));
        turned->rotateBy(180);
        QCOMPARE(markers(flipped.data()), markers(turned.data()));
        // Guards against an empty success: if neither the flips nor the turn did anything, the
        // comparison above would still hold.
        QScopedPointer<ZeDicomImage> plain(makeItem(file));
        QVERIFY(markers(turned.data()) != markers(plain.data()));
    }
}

void tst_Orientation::letterRules()
{
    ZeDicomImage item(nullptr);
    // Room for one letter per axis and the terminating null that QString(out) relies on.
    char out[4];
    // Positive x gives L and positive z gives H, while the 0.1 along y is too small to add a
    // letter.
    const double lh[3] = {0.7, 0.1, 0.7};
    item.orientationLabel(out, lh, false);
    QCOMPARE(QString(out), QStringLiteral("LH"));
    const double feet[3] = {0, 0, -1};
    item.orientationLabel(out, feet, false);
    QCOMPARE(QString(out), QStringLiteral("F"));
    // With the last argument true the label names the opposite direction, so the vector that gave
    // F now gives H.
    item.orientationLabel(out, feet, true);
    QCOMPARE(QString(out), QStringLiteral("H"));
    // No component is large enough for a letter. The buffer still holds "H" from the call before,
    // so the empty result also shows that the function ends the string itself.
    const double small[3] = {0.1, 0.1, 0.1};
    item.orientationLabel(out, small, false);
    QCOMPARE(QString(out), QString());
    // Comparisons with NaN are false, so an undefined direction must end without a letter and not
    // fall into one of the two signs.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double undefined[3] = {nan, nan, nan};
    item.orientationLabel(out, undefined, false);
    QCOMPARE(QString(out), QString());
}

void tst_Orientation::xRay3DFrames()
{
    // Each entry belongs to the orientation at the same index in rows: three numbers for the
    // direction along a row, then three for the direction down a column. In the last one the row
    // runs along +y, so A is left and P right, and the column runs along -z, so H is top and F
    // bottom.
    const QStringList expected[3] = {{"R", "L", "A", "P"}, {"R", "L", "H", "F"}, {"A", "P", "H", "F"}};
    const std::array<double, 6> rows[3] = {
        {{1, 0, 0, 0, 1, 0}}, {{1, 0, 0, 0, 0, -1}}, {{0, 1, 0, 0, 0, -1}}};
    for (int k = 0; k < 3; ++k) {
        QScopedPointer<ZeDicomImage> item(makeItem("xr3d.dcm", k));
        QCOMPARE(item->imageOrientation(), rows[k]);
        QCOMPARE(markers(item.data()), expected[k]);
    }
}

void tst_Orientation::rotationAngleText_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<QString>("shown");
    // Whole turns are taken off and the sign is kept: 450 - 360 = 90, while -90 does not become
    // 270. For 1e12 the remainder after 2777777777 turns is 280; the full value does not fit a
    // 32-bit int, so it has to be reduced before any such conversion.
    QTest::newRow("450") << 450.0 << "Angle: 90";
    QTest::newRow("-90") << -90.0 << "Angle: -90";
    QTest::newRow("1e12, no overflow") << 1e12 << "Angle: 280";
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << "Angle: 0";
}

void tst_Orientation::rotationAngleText()
{
    QFETCH(double, angle);
    QFETCH(QString, shown);
    QScopedPointer<ZeDicomImage> item(makeItem("ct.dcm"));
    item->setRotationAngle(angle);
    QCOMPARE(item->rotationText()->toPlainText(), shown);
}

void tst_Orientation::patientOrientation()
{
    QScopedPointer<ZeDicomImage> two(makeItem("us-one.dcm"));
    // In DICOM the first value gives the direction of the rows and the second that of the columns.
    QCOMPARE(two->patientOrientation(), QStringList({"A", "F"}));
    QScopedPointer<ZeDicomImage> three(makeItem("us-orient.dcm"));
    QVERIFY(three->patientOrientation().isEmpty());
    // Other modalities get no markers from it.
    QVERIFY(!three->leftOrientationText());
}

void tst_Orientation::localizerReference()
{
    QScopedPointer<ZeDicomImage> ct(makeItem("ct-ref.dcm"));
    QCOMPARE(ct->localizerReferenceUid(), QStringLiteral("1.2.826.0.1.3680043.2.1143.99.1"));
    QScopedPointer<ZeDicomImage> us(makeItem("us-one.dcm"));
    QCOMPARE(us->localizerReferenceUid(), QStringLiteral("1.2.826.0.1.3680043.2.1143.99.3"));
    // The copy must carry the UID along. The two files above expect different UIDs, so a constant
    // result could not pass.
    QScopedPointer<ZeDicomImage> copy(ct->clone(true));
    QCOMPARE(copy->localizerReferenceUid(), ct->localizerReferenceUid());
}

QTEST_MAIN(tst_Orientation)
#include "tst_orientation.moc"
