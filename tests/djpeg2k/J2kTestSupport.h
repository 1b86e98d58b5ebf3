#pragma once

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctk.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace j2ktest {

/// Path of a file of the generated JPEG 2000 fixture set.
QString fixture(const QString& name);

/// Decoded samples of a reference: interleaved samples, one Uint16 each.
struct Samples
{
    int width = 0;
    int height = 0;
    int samplesPerPixel = 0;
    int frames = 0;
    std::vector<Uint16> values;
};

/// Reads a reference description: "pnm:a.pgm" or "pnm:a.pgm,b.pgm" (frames),
/// "rawl:a.rawl@WxHxS/B" (opj_decompress planes, B bytes per sample), "dcm:a.dcm"
/// (uncompressed pixel data, read as stored). Fails the test on error.
bool readReference(const QString& request, Samples* out);

/// The bytes a decoder must write for these samples: 1 or 2 bytes per sample in host
/// order, three samples by pixel or by plane.
QByteArray expectedBytes(const Samples& s, int bytesPerSample, bool byPlane);

/// Loads a DICOM file; null when it fails.
std::unique_ptr<DcmFileFormat> load(const QString& path);

/// The encapsulated pixel sequence of a loaded file, or null.
DcmPixelSequence* pixelSequence(DcmFileFormat* file);

} // namespace j2ktest
