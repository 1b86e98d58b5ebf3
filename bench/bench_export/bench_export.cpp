// Export. Generates its own images with zegen, then prints:
//  - images/s writing a 100-image 512 x 512 CT series as JPEG with a distance,
//    an angle, a text and eight annotation lines painted in, next to writing
//    the plain display pictures with QImage::save (the baseline);
//  - the rendering of one picture with measures and annotations in ms, for a
//    512 x 512 and a 2000 x 2500 image (median of R rounds);
//  - DICOM copies/s (read with large values left in the file, the four
//    patient attributes replaced, saved), next to a loop of DCMTK loadFile +
//    saveFile over the same files.
// Figures only, no thresholds.
//
// usage: bench_export [--repeat R]   (default R = 5)
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeDicomLocker.h"
#include "ZeExportNaming.h"
#include "ZeExportRendering.h"
#include "ZeMeasure.h"
#include "ZeMeasureRecord.h"
#include "ZePath.h"
#include "ZeViewerTestNodes.h"
#include "ZeWindow.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcfilefo.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sorts its own copy. The default 5 rounds give the third smallest value; an even count gives the
// upper middle one, without averaging.
double median(std::vector<double> values)
{
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the generator and blocks until it ends, for ten minutes at most. A process that does not
// start, runs out of time or exits with a code other than 0 gives false. Its error output goes to
// this program's own.
bool zegen(const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(QStringLiteral(ZE_ZEGEN), args);
    return p.waitForFinished(600000) && p.exitCode() == 0;
}

// Builds the three measures by hand, without any mouse interaction. All coordinates are fractions
// of the image size, so the 512 x 512 and the 2000 x 2500 picture get the same layout at different
// scales. The shared base ties each record to this very image and frame.
QList<ZeMeasureRecord> recordsFor(ZeDicomImage* image)
{
    ZeMeasureRecord base;
    base.sopInstanceUid = image->sopInstanceUid();
    base.frameNumber = image->frameNumber();
    base.directoryRecordType = image->directoryRecordType();
    base.regionId = 1;
    const double w = image->columns();
    const double h = image->rows();
    ZeMeasureRecord distance = base;
    distance.measureType = ZeMeasure::Distance;
    distance.firstLineTemplate = ZeLineTemplate{QLineF(w * 0.2, h * 0.6, w * 0.8, h * 0.6), Qt::yellow, Qt::red, false};
    ZeLabelTemplate label;
    label.text = QStringLiteral("123.4 mm");
    label.position = QPointF(w * 0.5, h * 0.65);
    label.textColor = Qt::yellow;
    label.hasConnector = label.connectorShown = true;
    // The connector starts on the middle of the distance line and the label sits a little below
    // it: at 512 x 512 the start is (256, 307.2) and the label is at (256, 332.8).
    label.connectorStart = QPointF(w * 0.5, h * 0.6);
    label.connectorColor = Qt::yellow;
    distance.labelTemplate = label;
    ZeMeasureRecord angle = base;
    angle.measureType = ZeMeasure::Angle;
    // Both legs start at the same point, which is the vertex of the angle; their ends lie the same
    // distance above and below it, at 0.2 and 0.4 of the height around 0.3.
    angle.firstLineTemplate = ZeLineTemplate{QLineF(w * 0.3, h * 0.3, w * 0.5, h * 0.2), Qt::green, Qt::red, false};
    angle.secondLineTemplate = ZeLineTemplate{QLineF(w * 0.3, h * 0.3, w * 0.5, h * 0.4), Qt::green, Qt::red, false};
    ZeMeasureRecord text = base;
    text.measureType = ZeMeasure::Text;
    text.regionId = -1;
    ZeTextTemplate note;
    note.text = QStringLiteral("NOTE");
    note.position = QPointF(w * 0.1, h * 0.8);
    note.color = note.textColor = Qt::cyan;
    text.textTemplate = note;
    return {distance, angle, text};
}

// Eight lines with positions 0 to 7; the position also goes into the text, so no two lines are
// equal.
QList<tag_Annotation> annotations()
{
    QList<tag_Annotation> list;
    for (int position = 0; position < 8; ++position) {
        tag_Annotation a;
        a.text = QStringLiteral("Annotation line %1 of the export benchmark").arg(position);
        a.position = position;
        a.color = Qt::white;
        a.font = QFont(QStringLiteral("DejaVu Sans"), 10);
        list << a;
    }
    return list;
}

// Gathers all that the renderer needs: the picture taken from the image, the shapes made from the
// records, and the annotation lines. Both the measures and the annotations need their flag set
// beside their data. The records are only pointed to here, so the caller's list has to outlive the
// call.
ZeExportPicture pictureOf(ZeDicomImage* image, const QList<ZeMeasureRecord>& records)
{
    ZeExportPicture picture = zeExportPictureOf(image);
    QList<const ZeMeasureRecord*> pointers;
    // The loop variable must be a reference: the address of a copy would be invalid after each
    // pass.
    for (const ZeMeasureRecord& r : records)
        pointers << &r;
    picture.measures = zeMeasureShapes(image, pointers);
    picture.withMeasures = true;
    picture.annotations = annotations();
    picture.withAnnotations = true;
    picture.annotationFont = QFont(QStringLiteral("DejaVu Sans"), 10);
    return picture;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int repeat = 5;
    // Stops one before the end because a value has to follow the option. Text that is not a number
    // converts to 0 and becomes 1 round, so the median always has a value.
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--repeat")
            repeat = std::max(1, QByteArray(argv[i + 1]).toInt());
    }
    QTemporaryDir work;
    const QString series = work.filePath(QStringLiteral("ct"));
    if (!zegen({"series", "--out-dir", series, "--count", "100", "--rows", "512", "--cols", "512", "--modality",
                "CT", "--jobs", "2"}) ||
        !zegen({"image", "--out", work.filePath("big"), "--modality", "CR", "--rows", "2500", "--cols", "2000"})) {
        std::fprintf(stderr, "zegen failed\n");
        return 1;
    }
    QStringList files;
    for (const QString& name : QDir(series).entryList(QDir::Files, QDir::Name))
        files << series + "/" + name;

    // 1. A series as JPEG pictures with measures and annotations.
    std::vector<ZeDicomImage*> images;
    // The images are loaded before any clock starts, so neither of the two JPEG loops pays for
    // reading the files.
    for (const QString& file : files)
        images.push_back(deliveredImageFile(file));
    {
        const QString out = work.filePath(QStringLiteral("pictures"));
        QDir().mkpath(out + "/plain");
        QDir().mkpath(out + "/full");
        QElapsedTimer timer;
        timer.start();
        // The baseline uses the same naming function, format and quality 90 as the full export
        // below, so the two rates differ by the picture preparation and not by the encoder
        // settings. Each loop writes to its own directory.
        for (ZeDicomImage* image : images)
            image->displayImage().save(zeCreateExportFileName(out + "/plain", "jpeg"), "jpeg", 90);
        const double plain = timer.nsecsElapsed() / 1e9;
        timer.restart();
        for (ZeDicomImage* image : images) {
            // The temporary record list lives until the end of this whole statement, so it is
            // still there while the picture is prepared and rendered. Making the records is part
            // of the measured time here.
            const QImage picture = zeRenderExportPicture(pictureOf(image, recordsFor(image)));
            picture.save(zeCreateExportFileName(out + "/full", "jpeg"), "jpeg", 90);
        }
        const double full = timer.nsecsElapsed() / 1e9;
        std::printf("series of %zu 512x512 CT as JPEG: %.1f images/s with measures and annotations, "
                    "%.1f images/s plain display pictures (QImage::save)\n",
                    images.size(), images.size() / full, images.size() / plain);
    }

    // 2. One picture at two sizes.
    ZeDicomImage* big = deliveredImageFile(work.filePath("big"));
    for (ZeDicomImage* image : {images.front(), big}) {
        // Here the records are made once, outside the clock. Each round times pictureOf and the
        // rendering together, and nothing is saved, so encoding and disk do not enter the figure.
        const QList<ZeMeasureRecord> records = recordsFor(image);
        std::vector<double> ms;
        for (int r = 0; r < repeat; ++r) {
            QElapsedTimer timer;
            timer.start();
            const QImage picture = zeRenderExportPicture(pictureOf(image, records));
            ms.push_back(timer.nsecsElapsed() / 1e6);
            if (picture.isNull())
                return 1;
        }
        std::printf("rendering %dx%d with measures and annotations: %.2f ms (median of %d)\n", image->columns(),
                    image->rows(), median(ms), repeat);
    }
    // Hands back the whole series and the large image in one list; none of these pointers is used
    // after this.
    dropDelivered(QList<ZeDicomImage*>(images.begin(), images.end()) << big);

    // 3. DICOM copies.
    const QMap<QString, QString> map{{"PatientsName", "ANONIMOUS"},
                                     {"PatientId", "ANONIMOUS"},
                                     {"PatientsBirthDate", "ANONIMOUS"},
                                     {"InstitutionName", "ANONIMOUS"}};
    const QString copies = work.filePath(QStringLiteral("dicom"));
    QDir().mkpath(copies + "/export");
    QDir().mkpath(copies + "/plain");
    QElapsedTimer timer;
    timer.start();
    for (const QString& file : files) {
        // Each file gets a fresh object, and loading, replacing the attributes and saving all fall
        // within the measured time.
        ZeDicom copy(file);
        try {
            copy.load();
        } catch (const QString&) {
            continue;
        }
        ZeWindow::anonymizeDataset(map, &copy);
        // Taken only after the attributes are replaced and held while the file is written. Being
        // declared after the copy, the locker is destroyed before it, so the lock is released
        // while its owner still exists.
        ZeDicomLocker lock(copy.dcmtkLock());
        copy.fileFormat()->saveFile(toDcmtkPath(zeCreateExportFileName(copies + "/export", QString())).constData());
    }
    const double exported = timer.nsecsElapsed() / 1e9;
    timer.restart();
    // Numbers the output files of the baseline from 1 upwards, so names cannot collide. A file
    // that does not load is not written and uses up no number.
    int n = 0;
    for (const QString& file : files) {
        DcmFileFormat format;
        if (format.loadFile(toDcmtkPath(file).constData()).good())
            format.saveFile(toDcmtkPath(QStringLiteral("%1/plain/%2").arg(copies).arg(++n)).constData());
    }
    const double plain = timer.nsecsElapsed() / 1e9;
    // The seconds are doubles, so the divisions keep their fraction: 100 files in 0.8 s print as
    // 125.0 files/s.
    std::printf("DICOM export of %d files: %.1f files/s, DCMTK loadFile + saveFile: %.1f files/s\n",
                int(files.size()), files.size() / exported, files.size() / plain);
    return 0;
}
