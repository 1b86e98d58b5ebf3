#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

class ZeDicom;
class ZeDicomImage;

// Helpers of the display pipeline tests.
namespace display {

// A fixture of the "display" set.
QString fixture(const QString& name);

// A loaded ZeDicom of the fixture (throws the loader's text on failure).
ZeDicom* load(const QString& name);

// The item as the cache worker builds it: constructor, settings, setFrame,
// first render with the default window as its display image.
ZeDicomImage* makeItem(const QString& name, int frame = 0, bool tenBit = false,
                       const QString& presentationState = QString(), bool stateEnabled = false);

// Runs a DCMTK tool with an argument list; the bitmap it writes to the last
// argument is read back (PGM or PPM). A null image when the tool fails; the
// tool's messages then go to *error.
QImage runTool(const QString& tool, const QStringList& arguments, QString* error = nullptr);

// A binary PGM (P5, 8-bit) or PPM (P6, 8-bit) file.
QImage readPnm(const QString& path);

// The largest difference of one channel between two images of the same size
// (an indexed image is read through its colour table); -1 when the sizes differ.
int maxDifference(const QImage& a, const QImage& b);

} // namespace display
