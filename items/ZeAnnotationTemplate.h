#pragma once

#include <QString>
#include <QStringList>

class ZeDicomImage;

// The placeholders of an annotation template line ("@PatientName@", the
// computed "ImageNumber", "ImageSize" and "WindowsValue") filled with an
// image's values: one expansion for the cell and for print and export.
namespace ZeAnnotationTemplate {

enum class Use {
    // The cell: values read from the file are kept in the image's cache, and
    // "WindowsValue" gives an empty text (the cell shows the image's own
    // window text item in its place).
    Cell,
    // Print and export: the cache is read, never written, and "WindowsValue"
    // is written out ("WL: <centre> WW: <width>").
    Paper,
};

// Replaces every placeholder of `text` by its value (an empty one when the
// image has none); `text` becomes empty when no placeholder had a value.
// `seriesImageCount` is the "of" of "ImageNumber". The keywords that had a
// value, in the order of the line.
QStringList expand(QString& text, ZeDicomImage* image, int seriesImageCount, Use use);

} // namespace ZeAnnotationTemplate
