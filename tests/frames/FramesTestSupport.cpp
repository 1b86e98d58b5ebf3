/*
 * Loads DICOM fixtures for the tests and copies a DCMTK image's pixels into byte arrays that can
 * be compared whole. load() hands back a plain pointer that the caller must delete. The two pixel
 * functions return copies, which outlive the image, and an empty array when there is no image.
 */
#include "FramesTestSupport.h"

#include "ZeDicom.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmimgle/dcmimage.h"
#include "dcmtk/dcmimgle/dipixel.h"

namespace frames {

QString fixture(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/frames/") + name;
}

ZeDicom* load(const QString& name)
{
    auto* dicom = new ZeDicom(fixture(name));
    try {
        dicom->load();
    } catch (...) {
        delete dicom;
        throw;
    }
    return dicom;
}

QByteArray interData(DicomImage* image)
{
    if (!image || !image->getInterData())
        return QByteArray();
    const DiPixel* pixels = image->getInterData();
    int size = 1;
    switch (pixels->getRepresentation()) {
    case EPR_Uint8:
    case EPR_Sint8:
        size = 1;
        break;
    case EPR_Uint16:
    case EPR_Sint16:
        size = 2;
        break;
    default:
        size = 4;
        break;
    }
    // A 16-bit image of 128 by 128 pixels in one plane gives 16384 * 1 * 2 = 32768 bytes.
    const qint64 bytes = qint64(pixels->getCount()) * pixels->getPlanes() * size;
    return QByteArray(static_cast<const char*>(pixels->getData()), int(bytes));
}

QByteArray outputData(DicomImage* image, int bits)
{
    if (!image)
        return QByteArray();
    const unsigned long size = image->getOutputDataSize(bits);
    QByteArray out(int(size), '\0');
    if (!image->getOutputData(out.data(), size, bits, 0, 0))
        return QByteArray();
    return out;
}

} // namespace frames
