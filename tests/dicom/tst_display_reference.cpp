// The rendered output of the image object against DCMTK's own command-line
// renderers, dcmj2pnm and dcmp2pgm, for the same window, table, flip, frame
// or presentation state. Pixel-exact or within one grey level.
#include "DisplayTestSupport.h"

#include "ZeAnnotationText.h"
#include "ZeCodecs.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmimgle/dcmimage.h"

#include <QFileInfo>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>
#include "ZeDamagedFiles.h"

using namespace display;

namespace {

// Renders DICOM fixtures through ZeDicomImage and compares each picture with the one a DCMTK tool
// writes for the same file and settings. Each test has a table whose rows give the settings twice:
// as values for the image object and as options or arguments for the tool. A row renders the
// object's picture, lets runTool write a file into the shared temporary directory, and accepts a
// largest difference of 0 or 1 between the two. The codec scope opens before the first row and
// closes after the last. Frame numbers need care: the image object counts from 0, the tools from
// 1.
enum Operation { Window, VoiLut, MinMax, Plain, FlipHorizontal, FlipVertical, Frame };

// The rule that chose the first window of an image.
enum Rule { StoredWindow, FrameWindow, StoredVoiLut, MinMaxWindow };

// DCMTK's own min-max window of one frame of the file.
bool minMaxWindow(const QString& path, int frame, double* center, double* width)
{
    // Opens one frame only, starting at the given index, so the minimum and maximum come from that
    // frame and not from the whole file.
    DicomImage image(QFile::encodeName(path).constData(), CIF_UsePartialAccessToPixelData, unsigned(frame),
                     1);
    // The chain stops at the first failure, so center and width are read only once a min-max
    // window has been set on a valid image.
    return image.getStatus() == EIS_Normal && image.setMinMaxWindow(0) && image.getWindow(*center, *width);
}

} // namespace

// QTest keeps column values in QVariant, which needs both enums registered as metatypes. The macro
// has to stand at global scope and before the first addColumn or QFETCH that uses the type.
Q_DECLARE_METATYPE(Operation)
Q_DECLARE_METATYPE(Rule)

class tst_DisplayReference : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        ZE_REQUIRE_DAMAGED_FILES(QStringLiteral(ZE_DAMAGED_DIR));
        // Held until cleanupTestCase, so one scope spans the rows of all three tests.
        m_codecs.reset(new ZeCodecScope);
        // A failure here makes QTest skip the test functions, so no row runs without a directory
        // to write to.
        QVERIFY(m_dir.isValid());
    }
    void cleanupTestCase() { m_codecs.reset(); }
    void againstDcmj2pnm_data();
    void againstDcmj2pnm();
    void initialWindowAgainstDcmj2pnm_data();
    void initialWindowAgainstDcmj2pnm();
    void presentationStateAgainstDcmp2pgm_data();
    void presentationStateAgainstDcmp2pgm();

private:
    // The files vanish with m_dir. Rows share the directory, so each caller builds the name from
    // its row tag.
    QString output(const QString& name) const { return m_dir.filePath(name); }
    QScopedPointer<ZeCodecScope> m_codecs;
    QTemporaryDir m_dir;
};

// The columns a and b depend on the operation: centre and width for Window and the two flips, the
// zero-based frame in a for Frame, and unused zeros for the others. The options must state the
// same settings for dcmj2pnm.
void tst_DisplayReference::againstDcmj2pnm_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Operation>("operation");
    QTest::addColumn<double>("a");
    QTest::addColumn<double>("b");
    QTest::addColumn<QStringList>("options");

    QTest::newRow("CT 16-bit, intercept -1024")
        << "ct.dcm" << Window << 40.0 << 400.0 << QStringList{"+Ww", "40", "400"};
    QTest::newRow("CR MONOCHROME1 8-bit")
        << "cr-mono1.dcm" << Window << 128.0 << 256.0 << QStringList{"+Ww", "128", "256"};
    QTest::newRow("signed 16-bit") << "signed.dcm" << Window << 0.0 << 2000.0
                                   << QStringList{"+Ww", "0", "2000"};
    QTest::newRow("slope 2.5") << "slope.dcm" << Window << 100.0 << 1000.0
                               << QStringList{"+Ww", "100", "1000"};
    // +Wl counts the LUTs from 1, while setVoiLut gets index 0 for the same one.
    QTest::newRow("VOI LUT Sequence") << "voilut.dcm" << VoiLut << 0.0 << 0.0 << QStringList{"+Wl", "1"};
    QTest::newRow("CT min-max") << "ct.dcm" << MinMax << 0.0 << 0.0 << QStringList{"+Wm"};
    QTest::newRow("PALETTE COLOR") << "palette.dcm" << Plain << 0.0 << 0.0 << QStringList();
    QTest::newRow("RGB by pixel") << "rgb.dcm" << Plain << 0.0 << 0.0 << QStringList();
    QTest::newRow("RGB by plane") << "rgb-planar.dcm" << Plain << 0.0 << 0.0 << QStringList();
    QTest::newRow("YBR_FULL") << "ybr.dcm" << Plain << 0.0 << 0.0 << QStringList();
    QTest::newRow("YBR_FULL_422") << "ybr422.dcm" << Plain << 0.0 << 0.0 << QStringList();
    QTest::newRow("JPEG baseline YBR_FULL_422") << "jpeg422.dcm" << Plain << 0.0 << 0.0 << QStringList();
    QTest::newRow("CT flipped horizontally")
        << "ct.dcm" << FlipHorizontal << 40.0 << 400.0 << QStringList{"+Ww", "40", "400", "+Lh"};
    QTest::newRow("CT flipped vertically")
        << "ct.dcm" << FlipVertical << 40.0 << 400.0 << QStringList{"+Ww", "40", "400", "+Lv"};
    // Frame index 2 for the object is +F 3 for the tool. +Wi 1 selects the first window stored in
    // the file.
    QTest::newRow("multi-frame, frame 3, stored window")
        << "mf.dcm" << Frame << 2.0 << 0.0 << QStringList{"+F", "3", "+Wi", "1"};
}

void tst_DisplayReference::againstDcmj2pnm()
{
    QFETCH(QString, file);
    QFETCH(Operation, operation);
    QFETCH(double, a);
    QFETCH(double, b);
    QFETCH(QStringList, options);

    QScopedPointer<ZeDicomImage> item(makeItem(file, operation == Frame ? int(a) : 0));
    QImage ours;
    switch (operation) {
    case Window:
        ours = item->setWindow(a, b, false);
        break;
    case VoiLut:
        ours = item->setVoiLut(true, 0);
        break;
    case MinMax:
        // Switching the VOI LUT off is expected to give the min-max window, even though ct.dcm
        // stores a window of 40/400: the row is compared with +Wm.
        ours = item->setVoiLut(false, 0);
        break;
    case Plain:
        ours = item->renderImage(false, false);
        break;
    case FlipHorizontal:
    case FlipVertical:
        QVERIFY(!item->setWindow(a, b, false).isNull());
        // The flip is judged by displayImage(), so the windowed picture has to become the display
        // image before the flip is set.
        item->setDisplayImage(item->renderImage(false, false));
        if (operation == FlipHorizontal)
            item->setHorizontalFlip(true);
        else
            item->setVerticalFlip(true);
        ours = item->displayImage();
        break;
    case Frame:
        ours = item->renderImage(true, false);
        break;
    }
    QVERIFY(!ours.isNull());

    const QString out = output(QString(QTest::currentDataTag()).replace(' ', '_') + ".pnm");
    QString error;
    // The options are copied before the fixed arguments are appended. The first row runs dcmj2pnm
    // with +Ww 40 400 +op, then the input and the output path.
    const QImage reference =
        runTool("dcmj2pnm", QStringList(options) << "+op" << fixture(file) << out, &error);
    QVERIFY2(!reference.isNull(), qPrintable(error));
    const int difference = maxDifference(ours, reference);
    qInfo("%s: largest difference %d", QTest::currentDataTag(), difference);
    // Must come before the limit check: maxDifference reports unequal sizes as a negative number,
    // which would pass as "at most 1".
    QVERIFY2(difference >= 0, "sizes differ");
    QVERIFY(difference <= 1);
}

// Min-max rows leave center and width at 0, because the test asks DCMTK for them. The VOI LUT row
// leaves them at 0 because no window is compared there. The frame column counts from 0, +F from 1.
void tst_DisplayReference::initialWindowAgainstDcmj2pnm_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("frame");
    QTest::addColumn<Rule>("rule");
    QTest::addColumn<double>("center");
    QTest::addColumn<double>("width");
    QTest::addColumn<QStringList>("options");

    const QStringList minMax{"+Wm"};
    // A stored window DCMTK refuses counts as absent: the next rule chooses.
    QTest::newRow("WindowWidth 0") << fixture("win-zero.dcm") << 0 << MinMaxWindow << 0.0 << 0.0 << minMax;
    QTest::newRow("WindowWidth -5") << fixture("win-negative.dcm") << 0 << MinMaxWindow << 0.0 << 0.0 << minMax;
    QTest::newRow("WindowWidth abc") << fixture("win-text.dcm") << 0 << MinMaxWindow << 0.0 << 0.0 << minMax;
    QTest::newRow("center without width")
        << fixture("win-nowidth.dcm") << 0 << MinMaxWindow << 0.0 << 0.0 << minMax;
    // Width 1 is still a usable window, whereas 0 and -5 above fall through to min-max.
    QTest::newRow("WindowWidth 1") << fixture("win-one.dcm") << 0 << StoredWindow << 40.0 << 1.0
                                   << QStringList{"+Wi", "1"};
    // With the stored window refused, the stored LUT is chosen ahead of min-max.
    QTest::newRow("refused window, stored VOI LUT")
        << fixture("voilut-win-zero.dcm") << 0 << StoredVoiLut << 0.0 << 0.0 << QStringList{"+Wl", "1"};
    QTest::newRow("refused window, frame window")
        << fixture("emr-win-zero.dcm") << 1 << FrameWindow << 40.0 << 400.0
        << QStringList{"+F", "2", "+Ww", "40", "400"};
    QTest::newRow("refused frame window")
        << fixture("emr-frame-zero.dcm") << 0 << MinMaxWindow << 0.0 << 0.0 << QStringList{"+F", "1", "+Wm"};
    QTest::newRow("craniofacial, refused nested window, frame 1")
        << fixture("xr3d-mixed.dcm") << 0 << MinMaxWindow << 0.0 << 0.0 << QStringList{"+F", "1", "+Wm"};
    // The same file as the row above: a window refused for frame 1 must not keep frame 2 from
    // using its own.
    QTest::newRow("craniofacial, refused nested window, frame 2")
        << fixture("xr3d-mixed.dcm") << 1 << FrameWindow << 40.0 << 400.0
        << QStringList{"+F", "2", "+Ww", "40", "400"};

    // PhotometricInterpretation spellings DCMTK reads as monochrome.
    const QStringList stored{"+Wi", "1"};
    // The escaped pair is one backslash, the DICOM separator between values, so the element holds
    // two values.
    QTest::newRow("MONOCHROME2\\MONOCHROME2")
        << fixture("mono-values.dcm") << 0 << StoredWindow << 40.0 << 400.0 << stored;
    QTest::newRow("leading space") << fixture("mono-space.dcm") << 0 << StoredWindow << 40.0 << 400.0 << stored;
    QTest::newRow("lower case") << fixture("mono-lower.dcm") << 0 << StoredWindow << 40.0 << 400.0 << stored;
    for (int i = 0; i < 3; ++i) {
        const QString path = QStringLiteral(ZE_DAMAGED_DIR "/photometric-variant-%1.dcm").arg(i);
        // A variant that is not in the directory adds no row, so its absence is not a failure.
        if (QFileInfo::exists(path))
            QTest::addRow("photometric-variant-%d", i) << path << 0 << MinMaxWindow << 0.0 << 0.0 << minMax;
    }
}

// The first picture of an image, as the cache worker makes it, and the
// window its texts show, against dcmj2pnm's rendering by the same rule.
void tst_DisplayReference::initialWindowAgainstDcmj2pnm()
{
    QFETCH(QString, path);
    QFETCH(int, frame);
    QFETCH(Rule, rule);
    QFETCH(double, center);
    QFETCH(double, width);
    QFETCH(QStringList, options);

    // Replaces the zeros of the table by DCMTK's own window for this frame, which the object's
    // numbers must then match.
    if (rule == MinMaxWindow)
        QVERIFY(minMaxWindow(path, frame, &center, &width));

    auto* dicom = new ZeDicom(path);
    QString loadError;
    // QFAIL returns from the function, so the object is deleted first. After a successful load the
    // pointer goes to ZeDicomImage and is not deleted here.
    if (!dicom->load(&loadError)) {
        delete dicom;
        QFAIL(qPrintable(loadError));
    }
    QScopedPointer<ZeDicomImage> item(new ZeDicomImage(dicom));
    // The frame is selected before rendering, since the window under test may belong to that frame
    // alone.
    item->setFrame(frame);
    item->setDisplayImage(item->renderImage(true, false));
    QVERIFY(item->isMonochrome());
    QCOMPARE(item->isVoiLutApplied(), rule == StoredVoiLut);
    QCOMPARE(item->usesVoiLut(), rule == StoredVoiLut);
    // A picture made through a VOI LUT has no centre and width to compare. Otherwise the default
    // window, the current window and the text must all agree, as nothing has changed the window
    // yet.
    if (rule != StoredVoiLut) {
        QCOMPARE(item->defaultWindowCenter(), center);
        QCOMPARE(item->defaultWindowWidth(), width);
        double c = 0.0, w = 0.0;
        item->window(&c, &w);
        QCOMPARE(c, center);
        QCOMPARE(w, width);
        QCOMPARE(item->windowLevelText()->toPlainText(),
                 QStringLiteral("WC: %1 WW: %2").arg(center, 0, 'g', 6).arg(width, 0, 'g', 6));
    }

    const QImage ours = item->displayImage();
    QCOMPARE(ours.format(), QImage::Format_Indexed8);
    // Tags here contain backslashes, commas and signs, so each character other than a letter or
    // digit becomes an underscore: "WindowWidth -5" gives initial-WindowWidth__5.pnm.
    const QString tag = QString(QTest::currentDataTag()).replace(QRegularExpression("[^A-Za-z0-9]"), "_");
    const QString out = output(QStringLiteral("initial-") + tag + ".pnm");
    QString error;
    const QImage reference = runTool("dcmj2pnm", QStringList(options) << "+op" << path << out, &error);
    QVERIFY2(!reference.isNull(), qPrintable(error));
    const int difference = maxDifference(ours, reference);
    qInfo("%s: largest difference %d", QTest::currentDataTag(), difference);
    QVERIFY2(difference >= 0, "sizes differ");
    QVERIFY(difference <= 1);
}

// Here the frame column counts from 1, as dcmp2pgm's -f does. The turned column marks a state that
// swaps width and height.
void tst_DisplayReference::presentationStateAgainstDcmp2pgm_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("state");
    QTest::addColumn<int>("frame");
    QTest::addColumn<bool>("turned");

    QTest::newRow("multi-frame, frame 1") << "mf.dcm"
                                          << "ps-mf.dcm" << 1 << false;
    QTest::newRow("multi-frame, frame 3") << "mf.dcm"
                                          << "ps-mf.dcm" << 3 << false;
    QTest::newRow("ImageRotation 90") << "ct.dcm"
                                      << "ps-rot.dcm" << 1 << true;
}

void tst_DisplayReference::presentationStateAgainstDcmp2pgm()
{
    QFETCH(QString, file);
    QFETCH(QString, state);
    QFETCH(int, frame);
    QFETCH(bool, turned);

    // The object counts frames from 0, hence the minus one.
    QScopedPointer<ZeDicomImage> item(makeItem(file, frame - 1, false, fixture(state), true));
    QVERIFY(item->hasPresentationState());
    const QImage ours = item->renderImage(false, false);
    QCOMPARE(ours.format(), QImage::Format_Indexed8);
    // QSize takes the width first, so a quarter turn puts the row count there and the column count
    // second.
    if (turned)
        QCOMPARE(ours.size(), QSize(item->rows(), item->columns()));

    const QString out = output(QString(QTest::currentDataTag()).replace(' ', '_') + ".pgm");
    QString error;
    const QImage reference =
        runTool("dcmp2pgm", {"-p", fixture(state), "-f", QString::number(frame), fixture(file), out}, &error);
    QVERIFY2(!reference.isNull(), qPrintable(error));
    const int difference = maxDifference(ours, reference);
    qInfo("%s: largest difference %d", QTest::currentDataTag(), difference);
    QVERIFY2(difference >= 0, "sizes differ");
    QVERIFY(difference <= 1);

    // The frames differ, so a state that always showed frame 1 would fail here.
    if (frame > 1) {
        QScopedPointer<ZeDicomImage> first(makeItem(file, 0, false, fixture(state), true));
        // The difference must exceed the tolerance used above, or frame 1 could pass for the
        // requested frame.
        QVERIFY(maxDifference(first->renderImage(false, false), ours) > 1);
    }
}

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it.
QTEST_MAIN(tst_DisplayReference)
#include "tst_display_reference.moc"
