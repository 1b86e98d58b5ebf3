/*
 * Supplies the expected side of the JPEG 2000 decoder tests. A request string is turned into
 * Samples from PNM files, raw component planes or an uncompressed DICOM file, brought to one form:
 * interleaved 16-bit values, frame after frame. From these, expectedBytes builds the byte stream
 * to compare with a decoder's output. It trusts the dimensions in Samples, so it may run only
 * after readReference has returned true. Errors come back as false or null and the caller has to
 * check them.
 */
#include "J2kTestSupport.h"

#include <QFile>
#include <QStringList>
#include <QtTest>

#include <cstring>

namespace j2ktest {

QString fixture(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/j2k/") + name;
}

// Appends to s->values, so the caller passes a fresh Samples. A magic other than P5 counts as
// three samples per pixel, and the header must hold just its four fields, without comment lines.
static bool readPnm(const QString& path, Samples* s)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray all = f.readAll();
    // Header: magic, width, height, maxval separated by single whitespace characters.
    QList<QByteArray> fields;
    int pos = 0;
    while (fields.size() < 4 && pos < all.size()) {
        // The cast to uchar matters: isspace is undefined for negative values, which a plain char
        // can have.
        while (pos < all.size() && isspace(uchar(all[pos])))
            ++pos;
        int start = pos;
        while (pos < all.size() && !isspace(uchar(all[pos])))
            ++pos;
        fields << all.mid(start, pos - start);
    }
    // Steps over exactly one whitespace byte after maxval. Skipping further whitespace would
    // swallow samples that happen to be 10 or 32.
    ++pos;
    if (fields.size() != 4)
        return false;
    s->samplesPerPixel = fields[0] == "P5" ? 1 : 3;
    s->width = fields[1].toInt();
    s->height = fields[2].toInt();
    const int maxval = fields[3].toInt();
    // PNM stores samples above 255 in two bytes, high byte first: with maxval 4095 the bytes 0x0A
    // 0xBC become 0x0ABC = 2748.
    const int bytes = maxval > 255 ? 2 : 1;
    // Widened before multiplying, so that the product is not computed in int.
    const qsizetype count = qsizetype(s->width) * s->height * s->samplesPerPixel;
    if (all.size() - pos < count * bytes)
        return false;
    const uchar* p = reinterpret_cast<const uchar*>(all.constData()) + pos;
    for (qsizetype i = 0; i < count; ++i)
        s->values.push_back(bytes == 2 ? Uint16((p[2 * i] << 8) | p[2 * i + 1]) : p[i]);
    return true;
}

bool readReference(const QString& request, Samples* out)
{
    *out = Samples();
    const QString kind = request.section(':', 0, 0);
    const QString rest = request.section(':', 1);
    if (kind == "pnm") {
        // Frames are appended in the order named. The size kept is that of the last file, so all
        // files of one request must have the same dimensions.
        for (const QString& name : rest.split(',')) {
            Samples frame;
            if (!readPnm(fixture(name), &frame))
                return false;
            out->width = frame.width;
            out->height = frame.height;
            out->samplesPerPixel = frame.samplesPerPixel;
            out->values.insert(out->values.end(), frame.values.begin(), frame.values.end());
            ++out->frames;
        }
        return true;
    }
    if (kind == "rawl") {
        // a.rawl@WxHxS/B: planes of S components, B bytes per sample, little endian
        const QString name = rest.section('@', 0, 0);
        // "gray12_lossy.rawl@64x48x1/2" gives the dimensions 64, 48 and 1 and two bytes per
        // sample.
        const QStringList dims = rest.section('@', 1).section('/', 0, 0).split('x');
        const int bytes = rest.section('/', 1).toInt();
        QFile f(fixture(name));
        if (dims.size() != 3 || !f.open(QIODevice::ReadOnly))
            return false;
        out->width = dims[0].toInt();
        out->height = dims[1].toInt();
        out->samplesPerPixel = dims[2].toInt();
        out->frames = 1;
        const QByteArray all = f.readAll();
        const qsizetype pixels = qsizetype(out->width) * out->height;
        // The size must match exactly, 64 * 48 * 1 * 2 = 6144 bytes in that example, so wrong
        // dimensions in a request fail here instead of shifting samples or reading past the end.
        if (all.size() != pixels * out->samplesPerPixel * bytes)
            return false;
        const uchar* p = reinterpret_cast<const uchar*>(all.constData());
        out->values.resize(size_t(pixels * out->samplesPerPixel));
        for (int c = 0; c < out->samplesPerPixel; ++c)
            for (qsizetype i = 0; i < pixels; ++i) {
                // Turns planes into interleaved samples: with 4 pixels and 3 components, component
                // 1 of pixel 2 is read at 1 * 4 + 2 = 6 and stored at 2 * 3 + 1 = 7.
                const qsizetype at = c * pixels + i;
                out->values[size_t(i * out->samplesPerPixel + c)] =
                    bytes == 2 ? Uint16(p[2 * at] | (p[2 * at + 1] << 8)) : p[at];
            }
        return true;
    }
    if (kind == "dcm") {
        auto file = load(fixture(rest));
        if (!file)
            return false;
        DcmDataset* ds = file->getDataset();
        Uint16 rows = 0, cols = 0, spp = 0, ba = 0;
        ds->findAndGetUint16(DCM_Rows, rows);
        ds->findAndGetUint16(DCM_Columns, cols);
        ds->findAndGetUint16(DCM_SamplesPerPixel, spp);
        ds->findAndGetUint16(DCM_BitsAllocated, ba);
        out->width = cols;
        out->height = rows;
        out->samplesPerPixel = spp;
        out->frames = 1;
        const size_t count = size_t(rows) * cols * spp;
        if (ba == 16) {
            const Uint16* words = nullptr;
            if (ds->findAndGetUint16Array(DCM_PixelData, words).bad() || !words)
                return false;
            // Copied because the words belong to the dataset, which is destroyed with file on
            // return. Signed pixels keep their bit pattern in Uint16.
            out->values.assign(words, words + count);
        } else {
            const Uint8* bytes = nullptr;
            if (ds->findAndGetUint8Array(DCM_PixelData, bytes).bad() || !bytes)
                return false;
            out->values.assign(bytes, bytes + count);
        }
        return true;
    }
    return false;
}

QByteArray expectedBytes(const Samples& s, int bytesPerSample, bool byPlane)
{
    const size_t pixels = size_t(s.width) * s.height;
    const size_t perFrame = pixels * s.samplesPerPixel;
    QByteArray out;
    out.reserve(int(perFrame * s.frames * bytesPerSample));
    for (int f = 0; f < s.frames; ++f) {
        const Uint16* frame = s.values.data() + perFrame * f;
        for (size_t k = 0; k < perFrame; ++k) {
            size_t index = k;
            // Planes are laid out within each frame. With 4 pixels, output position 5 takes index
            // (5 % 4) * 3 + 5 / 4 = 4, the second component of pixel 1.
            if (s.samplesPerPixel == 3 && byPlane)
                index = (k % pixels) * 3 + k / pixels;
            const Uint16 v = frame[index];
            if (bytesPerSample == 1)
                out.append(char(v & 0xFF));
            else
                out.append(reinterpret_cast<const char*>(&v), 2);
        }
    }
    return out;
}

std::unique_ptr<DcmFileFormat> load(const QString& path)
{
    auto file = std::make_unique<DcmFileFormat>();
    if (file->loadFile(QFile::encodeName(path).constData()).bad())
        return nullptr;
    return file;
}

// The sequence stays owned by the file, so the pointer is valid only as long as the file lives.
// The lookup uses the transfer syntax the file was read in.
DcmPixelSequence* pixelSequence(DcmFileFormat* file)
{
    DcmDataset* ds = file->getDataset();
    DcmElement* element = nullptr;
    if (ds->findAndGetElement(DCM_PixelData, element).bad() || element == nullptr)
        return nullptr;
    DcmPixelData* pixelData = OFstatic_cast(DcmPixelData*, element);
    DcmPixelSequence* seq = nullptr;
    if (pixelData->getEncapsulatedRepresentation(ds->getOriginalXfer(), nullptr, seq).bad())
        return nullptr;
    return seq;
}

} // namespace j2ktest
