#pragma once

#include "ZeBufferElement.h"
#include "ZeChanges.h"
#include "ZeLocalizer.h"
#include "ZeMeasureRecord.h"
#include "ZePrintJobData.h"

#include <QList>
#include <QPointer>
#include <QRectF>

#include <optional>

class ZeDicomImage;

// What the window lends the snapshot of a print job: the recorded display
// changes, the measurement records and the localizers of all its boxes, and
// whether HANGING_PROTOCOL "3DCF" is 1. Read only while the snapshot is taken.
struct ZePrintSnapshotContext
{
    QList<const tag_CHANGES*> changes;
    QList<const ZeMeasureRecord*> records;
    QList<QPointer<ZeLocalizer>> localizers;
    bool craniofacial = false;
};

// The values of one queued cell: the picture cut to the zone, the lines, the
// last recorded rotation, the flips and sizes, the measures of the image and
// the localizer picture named by `localizerReference` (none when that
// localizer is gone or refuses the projection). GUI thread only.
ZePrintJobCell zeSnapshotPrintCell(ZeDicomImage* image, const QList<tag_Annotation>& lines,
                                   const std::optional<QRectF>& zone, const tag_BUFFER_ELEMENT& localizerReference,
                                   const ZePrintSnapshotContext& context);

// The image's display picture on a white canvas (10-bit pictures stay
// 10-bit), cut to `zone` (image pixels) when one is given.
QImage zeRenderForPrint(ZeDicomImage* image, const std::optional<QRectF>& zone);

// The first living localizer whose image is the one `reference` names.
QPointer<ZeLocalizer> zeFindPrintedLocalizer(const QList<QPointer<ZeLocalizer>>& localizers,
                                             const tag_BUFFER_ELEMENT& reference);

// The last recorded rotation (mode Rotate) of the image in `changes`.
std::optional<double> zeLastRotation(ZeDicomImage* image, const QList<const tag_CHANGES*>& changes);
