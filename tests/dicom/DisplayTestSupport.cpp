/*
 * Prepares images for the display tests and compares them pixel by pixel. One path loads a
 * fixture, wraps it in an image item and renders its first picture; the other runs an external
 * tool and reads the bitmap it wrote. Both kinds of picture can then go to the comparison, which
 * reduces them to one number. A picture that can't be read comes back as a null image, which the
 * comparison answers with -1.
 */
#include "DisplayTestSupport.h"

#include "ZeDicom.h"
#include "ZeDicomImage.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdlib>

namespace display {

QString fixture(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/display/") + name;
}

ZeDicom* load(const QString& name)
{
    auto* dicom = new ZeDicom(fixture(name));
    try {
        dicom->load();
    } catch (...) {
        // The caller never gets a pointer when load() throws, so the object is freed here and the
        // same exception passed on.
        delete dicom;
        throw;
    }
    return dicom;
}

ZeDicomImage* makeItem(const QString& name, int frame, bool tenBit, const QString& presentationState,
                       bool stateEnabled)
{
    auto* item = new ZeDicomImage(load(name));
    item->setTenBitMode(tenBit);
    item->setPresentationStateEnabled(stateEnabled);
    if (!presentationState.isEmpty())
        item->setPresentationStatePath(presentationState);
    item->setFrame(frame);
    // Rendering comes after the bit depth, presentation state and frame are set, so the stored
    // picture reflects all three.
    item->setDisplayImage(item->renderImage(true, false));
    return item;
}

QImage runTool(const QString& tool, const QStringList& arguments, QString* error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(tool, arguments);
    // A tool that can't start, runs longer than 60 seconds, crashes or returns a non-zero code
    // counts as failed.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        if (error)
            *error = tool + QLatin1String(": ") + QString::fromLocal8Bit(process.readAll()) +
                     process.errorString();
        return QImage();
    }
    return readPnm(arguments.last());
}

QImage readPnm(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QImage();
    const QByteArray data = file.readAll();
    // Header: magic, width, height, maximum, each separated by white space.
    QList<QByteArray> fields;
    int pos = 0;
    while (fields.size() < 4 && pos < data.size()) {
        while (pos < data.size() && QByteArray(" \t\r\n").contains(data.at(pos)))
            ++pos;
        // A comment counts only where a field would start; it is skipped to the line's end and the
        // loop goes on looking for the same field.
        if (pos < data.size() && data.at(pos) == '#') {
            while (pos < data.size() && data.at(pos) != '\n')
                ++pos;
            continue;
        }
        const int start = pos;
        while (pos < data.size() && !QByteArray(" \t\r\n").contains(data.at(pos)))
            ++pos;
        fields.append(data.mid(start, pos - start));
    }
    // Just one character is skipped, because the first pixel byte may itself have the value of a
    // space or line break.
    ++pos; // the single white-space character after the maximum
    if (fields.size() != 4 || fields.at(3).toInt() != 255)
        return QImage();
    const bool colour = fields.at(0) == "P6";
    if (!colour && fields.at(0) != "P5")
        return QImage();
    const int w = fields.at(1).toInt();
    const int h = fields.at(2).toInt();
    const int channels = colour ? 3 : 1;
    if (w <= 0 || h <= 0 || data.size() - pos < w * h * channels)
        return QImage();
    QImage image(w, h, QImage::Format_RGB32);
    const auto* bytes = reinterpret_cast<const uchar*>(data.constData() + pos);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Rows follow each other without padding: in a colour image 64 pixels wide, pixel (2,
            // 1) starts at byte (64 + 2) * 3 = 198.
            const uchar* p = bytes + (qint64(y) * w + x) * channels;
            image.setPixel(x, y, colour ? qRgb(p[0], p[1], p[2]) : qRgb(p[0], p[0], p[0]));
        }
    }
    return image;
}

int maxDifference(const QImage& a, const QImage& b)
{
    // A null image also gives -1, so 0 can only mean that two real images agree in every pixel.
    if (a.isNull() || b.isNull() || a.size() != b.size())
        return -1;
    int largest = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y);
            const QRgb q = b.pixel(x, y);
            largest = qMax(largest, std::abs(qRed(p) - qRed(q)));
            largest = qMax(largest, std::abs(qGreen(p) - qGreen(q)));
            largest = qMax(largest, std::abs(qBlue(p) - qBlue(q)));
        }
    }
    return largest;
}

} // namespace display
