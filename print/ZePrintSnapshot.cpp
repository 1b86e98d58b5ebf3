// The snapshot of a print job, taken in the GUI thread: finished pictures
// and plain values of every queued cell, so that the job's thread reads no
// box, scene, record, localizer or image.
#include "ZePrintSnapshot.h"

#include "ZeDicomImage.h"

#include <QPainter>

namespace {

// Matches on SOP instance UID, frame number and directory record type together, so two frames of
// one multi-frame object stay distinct. A null image matches nothing, which lets callers pass an
// image pointer unchecked.
bool snapshotShowsImage(const ZeDicomImage* image, const tag_BUFFER_ELEMENT& element)
{
    return image && image->sopInstanceUid() == element.sSOP && image->frameNumber() == element.iFrameNumber &&
           image->directoryRecordType() == element.sType;
}

// The size of the image in its own pixels: its columns and rows, or, for the
// kinds that have none (RAW DATA records, MPEG-2 videos), the size its
// display picture is shown at.
QSize imagePixels(ZeDicomImage* image)
{
    const QRectF bounds = image->boundingRect();
    const QSize picture = image->displayImage().size();
    // Width and height fall back independently: the image's own count, then bounds of at least 1
    // rounded to whole pixels, then the display picture. With 0 columns and bounds 719.6 wide the
    // result is 720.
    const int columns = image->columns() > 0 ? image->columns()
                        : bounds.width() >= 1 ? qRound(bounds.width())
                                              : picture.width();
    const int rows = image->rows() > 0 ? image->rows() : bounds.height() >= 1 ? qRound(bounds.height()) : picture.height();
    return QSize(columns, rows);
}

std::optional<QRectF> usableZone(const std::optional<QRectF>& zone)
{
    // Written as negated "greater than" tests so that a NaN side is refused along with zero and
    // negative ones. No value means the whole image is used.
    if (!zone || !(zone->width() > 0) || !(zone->height() > 0))
        return std::nullopt;
    return zone->normalized();
}

std::optional<ZePrintJobLocalizer> snapshotLocalizer(ZeDicomImage* image, const tag_BUFFER_ELEMENT& reference,
                                                     const ZePrintSnapshotContext& context)
{
    if (reference.sSOP.isEmpty())
        return std::nullopt;
    // The QPointer turns null once its localizer is destroyed, so a reference kept from queueing
    // time simply yields no localizer picture here.
    const QPointer<ZeLocalizer> localizer = zeFindPrintedLocalizer(context.localizers, reference);
    if (!localizer || !localizer->image)
        return std::nullopt;
    ZePrintJobLocalizer values;
    // Refused when either plane is not defined.
    if (!localizer->projectImage(image, values.rows, values.columns))
        return std::nullopt;
    // Has to follow projectImage, which fills the rows and columns read here.
    rectangleCenters(values.rows, values.columns, values.rowA, values.columnA, values.rowB, values.columnB);
    ZeDicomImage* scout = localizer->image;
    // The copy gives the job its own pixels, independent of any buffer the scout image keeps.
    values.picture = scout->renderImage(true, false).copy();
    if (values.picture.isNull())
        return std::nullopt;
    values.sourceWidth = scout->pixelColumns() > 0 ? int(scout->pixelColumns()) : values.picture.width();
    values.sourceHeight = scout->pixelRows() > 0 ? int(scout->pixelRows()) : values.picture.height();
    values.mirrorCode = localizerFlips(scout, context.craniofacial);
    return values;
}

} // namespace

QImage zeRenderForPrint(ZeDicomImage* image, const std::optional<QRectF>& zone)
{
    if (!image)
        return QImage();
    const QImage display = image->displayImage();
    if (display.isNull())
        return QImage();
    // ARGB32 holds 8 bits per channel, so a 10-bit picture needs an RGB30 canvas to keep its grey
    // levels.
    const QImage::Format format =
        display.format() == QImage::Format_RGB30 ? QImage::Format_RGB30 : QImage::Format_ARGB32;
    QImage canvas(display.size(), format);
    if (canvas.isNull())
        return QImage();
    // A new QImage starts with undefined pixels; the fill also makes transparent parts of the
    // picture come out white.
    canvas.fill(Qt::white);
    {
        // The inner block ends the painter before the canvas is copied or returned.
        QPainter painter(&canvas);
        painter.drawImage(0, 0, display);
    }
    const std::optional<QRectF> cut = usableZone(zone);
    if (!cut)
        return canvas;
    const QSize pixels = imagePixels(image);
    if (pixels.isEmpty())
        return canvas;
    // The zone is in image pixels but the canvas has the display picture's size. For 512 columns
    // shown 1024 wide, sx is 2, and a zone at x 10 with width 100 covers canvas columns 20 to 220.
    const double sx = double(canvas.width()) / pixels.width();
    const double sy = double(canvas.height()) / pixels.height();
    // Both corners belong to the cut-out.
    const QRect crop(QPoint(qRound(cut->x() * sx), qRound(cut->y() * sy)),
                     QPoint(qRound((cut->x() + cut->width()) * sx), qRound((cut->y() + cut->height()) * sy)));
    // Clipping matters because QImage::copy fills the area outside the picture with zero pixels,
    // and a zone reaching the right edge ends one column past the canvas.
    const QRect inside = crop.intersected(canvas.rect());
    // A zone that misses the picture prints the whole picture.
    if (inside.isEmpty())
        return canvas;
    return canvas.copy(inside);
}

QPointer<ZeLocalizer> zeFindPrintedLocalizer(const QList<QPointer<ZeLocalizer>>& localizers,
                                             const tag_BUFFER_ELEMENT& reference)
{
    for (const QPointer<ZeLocalizer>& localizer : localizers) {
        if (localizer && snapshotShowsImage(localizer->image, reference))
            return localizer;
    }
    return nullptr;
}

// The loop runs to the end so that a later entry replaces an earlier one: 90 followed by 180 gives
// 180. No value means no rotation was recorded, which differs from a recorded 0.
std::optional<double> zeLastRotation(ZeDicomImage* image, const QList<const tag_CHANGES*>& changes)
{
    std::optional<double> rotation;
    if (!image)
        return rotation;
    const tag_BUFFER_ELEMENT element = image->element();
    for (const tag_CHANGES* change : changes) {
        if (change && change->mode == tag_CHANGES::Rotate && sameElement(*change, element))
            rotation = change->rotation;
    }
    return rotation;
}

ZePrintJobCell zeSnapshotPrintCell(ZeDicomImage* image, const QList<tag_Annotation>& lines,
                                   const std::optional<QRectF>& zone, const tag_BUFFER_ELEMENT& localizerReference,
                                   const ZePrintSnapshotContext& context)
{
    ZePrintJobCell cell;
    cell.lines = lines;
    cell.zone = usableZone(zone);
    // Without an image the cell still carries its lines and checked zone; the other fields keep
    // their defaults.
    if (!image)
        return cell;
    cell.picture = zeRenderForPrint(image, cell.zone);
    cell.rotation = zeLastRotation(image, context.changes);
    cell.flipH = image->horizontalFlip();
    cell.flipV = image->verticalFlip();
    // These are the sizes of the whole image, even when the picture above was cut to the zone.
    const QSize pixels = imagePixels(image);
    cell.columns = pixels.width();
    cell.rows = pixels.height();
    cell.rawData = image->isRawData();
    cell.mpeg2 = image->isMpegVideo();
    cell.measures = zeMeasureShapes(image, context.records);
    cell.localizer = snapshotLocalizer(image, localizerReference, context);
    return cell;
}
