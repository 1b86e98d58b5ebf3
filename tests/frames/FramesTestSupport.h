#pragma once

#include <QByteArray>
#include <QString>

class DicomImage;
class ZeDicom;

// Helpers of the frame-access and image-object tests.
namespace frames {

// A fixture of the "frames" set.
QString fixture(const QString& name);

// A loaded ZeDicom of the fixture (throws the loader's text on failure).
ZeDicom* load(const QString& name);

// The modality-transformed pixels of a DCMTK image (its intermediate data),
// as bytes; empty without an image.
QByteArray interData(DicomImage* image);

// DCMTK's 8-bit (or other depth) output of frame 0.
QByteArray outputData(DicomImage* image, int bits = 8);

} // namespace frames
