/*
 * Works out where the plane of one image falls in the pixel grid of another, the localizer, and
 * picks a localizer from a list. readPlane turns a dataset into directions, a position and sizes
 * in millimetres; projectImage reads both planes through it and projects four corners;
 * rectangleCenters reduces such corners to the two ends of a centre line. A localizer holds a
 * reference on its image, and its destructor chooses how to give it back, so ownership and return
 * thread must be set before then.
 */
#include "ZeLocalizer.h"

#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeFileLock.h"

#include <cmath>

namespace {

// Selects two special cases: readPlane takes the plane of this class from the image object, and
// localizerFlips mirrors no other class.
const char* const kXRay3DCraniofacial = "1.2.840.10008.5.1.4.1.1.13.1.2";

// Projected positions further out than this are refused: they come from the
// medium and would not fit an int.
constexpr double kProjectionLimit = 1000000.0;

bool finite3(const double v[3])
{
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

double dot(const double a[3], const double b[3])
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

} // namespace

ZeLocalizer::ZeLocalizer(ZeDicomImage* localizerImage, QObject* parent) : QObject(parent), image(localizerImage)
{
    // Without an image the study UID stays empty, and the find functions refuse an empty UID, so
    // such a localizer is never found.
    if (image)
        studyInstanceUid = image->studyInstanceUid();
}

ZeLocalizer::~ZeLocalizer()
{
    if (!image)
        return;
    if (m_ownsImage) {
        // Others may still hold the copy, so it is deleted only when release() reports nothing
        // left.
        if (!image->release())
            delete image;
        return;
    }
    // A delivered image goes back to the worker, which keeps it on its node
    // and frees it itself; while a cell still shows it the cell does that.
    image->releaseToWorker(m_returnThread);
}

bool ZeLocalizer::readPlane(ZeDicomImage* image, ZePlaneGeometry* plane)
{
    if (!image || !plane)
        return false;
    QPointer<ZeDicom> dicom = image->dicom();
    if (!dicom)
        return false;
    // Filled locally and copied out at the very end, so a failure leaves the caller's plane as it
    // was.
    ZePlaneGeometry p;
    {
        // The lock is held for the dataset reads only; the block ends before the arithmetic.
        ZeFileLock lock(dicom.data());
        QString sopClass;
        const bool xRay3D = dicom->readString("SOPClassUID", &sopClass) &&
                            sopClass.trimmed() == QLatin1String(kXRay3DCraniofacial);
        if (xRay3D) {
            // The class keeps its planes per frame; the image object read them.
            const std::array<double, 6> o = image->imageOrientation();
            const std::array<double, 3> pos = image->imagePosition();
            bool any = false;
            for (int i = 0; i < 3; ++i) {
                p.row[i] = o[size_t(i)];
                p.column[i] = o[size_t(i + 3)];
                p.position[i] = pos[size_t(i)];
                any = any || o[size_t(i)] != 0.0 || o[size_t(i + 3)] != 0.0;
            }
            // An all-zero orientation spans no plane. A zero position is legitimate, so it does
            // not count here.
            if (!any)
                return false;
        } else if (!dicom->readFloat64Values("ImageOrientationPatient", 0, 3, p.row) ||
                   !dicom->readFloat64Values("ImageOrientationPatient", 3, 3, p.column) ||
                   !dicom->readFloat64Values("ImagePositionPatient", 0, 3, p.position)) {
            return false;
        }
        if (!dicom->readUint16("Rows", &p.rows) || !dicom->readUint16("Columns", &p.columns))
            return false;
        // PixelSpacing gives the distance between rows first, then the distance between columns.
        double rowSpacing = 0.0, columnSpacing = 0.0;
        if (!dicom->readFloat64Values("PixelSpacing", 0, 1, &rowSpacing, true) ||
            !dicom->readFloat64Values("PixelSpacing", 1, 1, &columnSpacing, true))
            return false;
        p.rowSpacing = rowSpacing;
        p.columnSpacing = columnSpacing;
    }
    // projectImage divides by both spacings, so a zero must not get past this point.
    if (!finite3(p.row) || !finite3(p.column) || !finite3(p.position) || !std::isfinite(p.rowSpacing) ||
        !std::isfinite(p.columnSpacing) || p.rowSpacing == 0.0 || p.columnSpacing == 0.0)
        return false;
    // Cross product: row (1,0,0) and column (0,1,0) give the normal (0,0,1).
    p.normal[0] = p.row[1] * p.column[2] - p.row[2] * p.column[1];
    p.normal[1] = p.row[2] * p.column[0] - p.row[0] * p.column[2];
    p.normal[2] = p.row[0] * p.column[1] - p.row[1] * p.column[0];
    p.height = p.rows * p.rowSpacing;
    p.width = p.columns * p.columnSpacing;
    // Finite factors can still overflow when multiplied, so the derived values are checked as
    // well.
    if (!finite3(p.normal) || !std::isfinite(p.height) || !std::isfinite(p.width))
        return false;
    *plane = p;
    return true;
}

// Replaces m_plane only on success; after a failure plane() still returns the previous image's
// plane.
bool ZeLocalizer::planeGeometry(ZeDicomImage* other)
{
    return readPlane(other, &m_plane);
}

bool ZeLocalizer::projectImage(ZeDicomImage* other, int rows[4], int columns[4])
{
    // The localizer's own plane stays local while the other image's goes into m_plane, so after a
    // call plane() describes the projected image, even if a corner is then refused.
    ZePlaneGeometry l;
    if (!readPlane(image, &l) || !planeGeometry(other))
        return false;
    const ZePlaneGeometry& i = m_plane;
    double corners[4][3];
    // The corners run round the rectangle: 0 at the image position, 1 at the end of the row
    // direction, 2 opposite 0, 3 at the end of the column direction. rectangleCenters relies on
    // this order.
    for (int k = 0; k < 3; ++k) {
        corners[0][k] = i.position[k];
        corners[1][k] = corners[0][k] + i.row[k] * i.width;
        corners[2][k] = corners[1][k] + i.column[k] * i.height;
        corners[3][k] = corners[0][k] + i.column[k] * i.height;
    }
    int r[4], c[4];
    for (int n = 0; n < 4; ++n) {
        double d[3];
        for (int k = 0; k < 3; ++k)
            d[k] = corners[n][k] - l.position[k];
        // The dot product is the distance in mm along a localizer axis; depth along its normal
        // drops out. 100 mm along the row direction at a column spacing of 0.5 gives column 200.
        const double column = dot(d, l.row) / l.columnSpacing;
        const double row = dot(d, l.column) / l.rowSpacing;
        if (!std::isfinite(column) || !std::isfinite(row) || std::fabs(column) > kProjectionLimit ||
            std::fabs(row) > kProjectionLimit)
            return false;
        c[n] = int(column + 0.5);
        r[n] = int(row + 0.5);
    }
    for (int n = 0; n < 4; ++n) {
        rows[n] = r[n];
        columns[n] = c[n];
    }
    return true;
}

int localizerMiddle(int a, int b)
{
    // Halving the distance keeps the rounding the same for negative positions: -3 and 0 give -2,
    // where (-3 + 0) / 2 would truncate to -1. 10 and 15 give 12.
    const int low = qMin(a, b);
    const int high = qMax(a, b);
    return low + (high - low) / 2;
}

int localizerFlips(const ZeDicomImage* localizer, bool craniofacial)
{
    if (!localizer || !craniofacial || localizer->sopClassUid() != QLatin1String(kXRay3DCraniofacial))
        return 0;
    // The two bits are independent and may combine: H at the bottom, L at the left and R at the
    // right give 3. An empty left letter rules out the left-right flip.
    int flips = 0;
    const QString bottom = localizer->bottomOrientation();
    const QString left = localizer->leftOrientation();
    const QString right = localizer->rightOrientation();
    if (bottom.contains(QLatin1Char('H')) || bottom.contains(QLatin1Char('A')))
        flips |= 2;
    if (!left.isEmpty() && !left.contains(QLatin1Char('R')) &&
        (right.contains(QLatin1Char('R')) || right.contains(QLatin1Char('A'))))
        flips |= 1;
    return flips;
}

void rectangleCenters(const int rows[4], const int columns[4], int& rowA, int& columnA, int& rowB, int& columnB)
{
    // With rows 10, 10, 50, 50 for corners 0 to 3, both ends get row 30, the line halfway down the
    // rectangle.
    rowA = localizerMiddle(rows[0], rows[3]);
    columnA = localizerMiddle(columns[0], columns[3]);
    rowB = localizerMiddle(rows[1], rows[2]);
    columnB = localizerMiddle(columns[1], columns[2]);
}

QPointer<ZeLocalizer> findActiveLocalizer(QList<QPointer<ZeLocalizer>> list, QString studyUid)
{
    if (list.isEmpty() || studyUid.isEmpty())
        return nullptr;
    // A QPointer turns null when its localizer is destroyed, so stale list entries are skipped.
    for (const QPointer<ZeLocalizer>& localizer : list) {
        if (localizer && localizer->studyInstanceUid == studyUid && localizer->active)
            return localizer;
    }
    return nullptr;
}

QPointer<ZeLocalizer> findLocalizer(QList<QPointer<ZeLocalizer>> list, QString sopInstanceUid, QString studyUid)
{
    if (sopInstanceUid.isEmpty() || studyUid.isEmpty())
        return nullptr;
    for (const QPointer<ZeLocalizer>& localizer : list) {
        if (localizer && localizer->studyInstanceUid == studyUid && localizer->image &&
            localizer->image->sopInstanceUid() == sopInstanceUid)
            return localizer;
    }
    return nullptr;
}
