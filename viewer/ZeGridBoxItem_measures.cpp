// The box's stored measures: their restore on every new image object, the
// print-preview picture, the lookups of the tools and the removal of
// measurements.
#include "ZeBoxHost.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureRegion.h"
#include "ZeMeasureShapes.h"
#include "ZeScene.h"
#include "ZeSceneText.h"
#include "ZeTextItem.h"

#include <QFontMetricsF>
#include <QGraphicsScene>
#include <QPainter>
#include <QTextOption>

#include <cmath>
#include <limits>

namespace {

// Both the restore on screen and the print picture skip a record whose type is not listed here. A
// new kind therefore has to be added here, to hasTemplatesOfKind and to the drawing branches of
// both.
bool knownMeasureType(int type)
{
    switch (type) {
    case ZeMeasure::Distance:
    case ZeMeasure::Ellipse:
    case ZeMeasure::Angle:
    case ZeMeasure::Morphometry:
    case ZeMeasure::AngleBetweenLines:
    case ZeMeasure::Arrow:
    case ZeMeasure::Text:
    case ZeMeasure::Area:
    case ZeMeasure::Circle:
    case ZeMeasure::Value:
        return true;
    default:
        return false;
    }
}

// The kinds whose value depends on the pixel spacing.
bool spacingDependent(int type)
{
    return type == ZeMeasure::Distance || type == ZeMeasure::Ellipse || type == ZeMeasure::Area ||
           type == ZeMeasure::Circle;
}

// Zero, negative, infinite and NaN spacings are all refused. A record stored with such a spacing
// is not judged stale, since there is nothing to compare.
bool usableSpacing(double x, double y)
{
    return std::isfinite(x) && std::isfinite(y) && x > 0 && y > 0;
}

// Whether a record carries every template its kind is drawn from.
bool hasTemplatesOfKind(const ZeMeasureRecord& record)
{
    // applyMeasures dereferences the templates without a further test, so this switch must name
    // each one its branches read. An empty optional dereferenced there would be undefined
    // behaviour.
    switch (record.measureType) {
    case ZeMeasure::Distance:
    case ZeMeasure::Ellipse:
    case ZeMeasure::Circle:
    case ZeMeasure::Arrow:
        return record.firstLineTemplate.has_value();
    case ZeMeasure::Angle:
    case ZeMeasure::AngleBetweenLines:
        return record.firstLineTemplate && record.secondLineTemplate;
    case ZeMeasure::Value:
        return record.pointTemplate.has_value();
    case ZeMeasure::Text:
        return record.textTemplate.has_value();
    case ZeMeasure::Area:
    case ZeMeasure::Morphometry:
        return record.polygonTemplate.has_value();
    default:
        return false;
    }
}

} // namespace

// Without a window the answer is -1, which stands for no action.
int ZeGridBoxItem::currentAction() const
{
    return m_window ? m_window->currentAction() : -1;
}

int ZeGridBoxItem::measureFontSize()
{
    // An unset or negative size is replaced by 20 and stored, so later callers get the same
    // positive value.
    if (m_measureFontSize <= 0)
        m_measureFontSize = 20;
    return m_measureFontSize;
}

// A value computed with another spacing than the one in force is never
// shown again.
static bool isStale(ZeGridBoxItem* box, ZeDicomImage* image, const ZeMeasureRecord& record)
{
    // Kinds that do not depend on spacing, and records without a usable one, are kept.
    if (!spacingDependent(record.measureType) || !usableSpacing(record.spacingX, record.spacingY))
        return false;
    // With several records only the record's own region tells its spacing.
    const ZeMeasureRegion* region = image->measureRegion(record.regionId);
    // With several regions and the record's own one missing, it is unknown which spacing applies,
    // so the record is kept. With one region or none, the box is asked with a null region instead.
    if (!region && image->measurementRegions().size() > 1)
        return false;
    // The outputs stay untouched when the image has no spacing for it.
    const double untouched = std::numeric_limits<double>::lowest();
    // The lowest double serves as a mark for "not written", because no real spacing is negative.
    // If either output still holds it, there is no spacing to judge by.
    double sx = untouched;
    double sy = untouched;
    box->measureSpacing(image, region, &sx, &sy);
    if (sx == untouched || sy == untouched)
        return false;
    // A difference on one axis is enough: 0.5 by 0.5 recorded against 0.5 by 0.25 in force is
    // stale. The comparison is relative and would not work against zero, but the recorded values
    // are known to be positive by now.
    return !(qFuzzyCompare(sx, record.spacingX) && qFuzzyCompare(sy, record.spacingY));
}

// The record is allocated here and belongs to the caller; it is not added to measureRecords. The
// templates and the measure's result are left for the caller to fill in. A null image gives no
// record.
ZeMeasureRecord* ZeGridBoxItem::newMeasureRecord(const ZeDicomImage* image, int measureType, int regionId) const
{
    if (!image)
        return nullptr;
    auto* record = new ZeMeasureRecord;
    // The general initialisation comes first, so that it cannot overwrite the fields set below.
    initMeasureRecord(record);
    record->measureType = measureType;
    record->sopInstanceUid = image->sopInstanceUid();
    record->directoryRecordType = image->directoryRecordType();
    record->frameNumber = image->frameNumber();
    // Kinds that hang below the note region belong to no measure region, so their id is -1
    // whatever the caller passed.
    record->regionId = ZeMeasure::hangsBelowNoteRegion(measureType) ? -1 : regionId;
    return record;
}

// Works in two passes: stale records of this image are deleted, then a new group is built from
// each one that remains. It only adds groups, so items from an earlier call have to be removed
// first, as dropMeasures does, or each measure would appear twice.
void ZeGridBoxItem::applyMeasures(ZeDicomImage* image)
{
    if (!image)
        return;
    const QString sop = image->sopInstanceUid();
    const QString type = image->directoryRecordType();
    const int frame = image->frameNumber();
    // Going backwards keeps the indexes still to be visited valid when a record is taken out.
    for (int i = measureRecords.size() - 1; i >= 0; --i) {
        ZeMeasureRecord* record = measureRecords.at(i);
        if (zeRecordMatches(*record, sop, frame, type) && isStale(this, image, *record)) {
            measureRecords.removeAt(i);
            delete record;
        }
    }

    const bool showResizer = m_window && m_window->lineResizerShown();
    // The records keep the texts' offsets as on the image unflipped; the
    // flips the image already shows mirror them here, the ones it takes
    // later when they come.
    auto mirrorForFlips = [image](ZeResizableItem* text) {
        text->setScreenOffset(zeMirroredScreenOffset(text, text->screenOffset(), image->horizontalFlip(),
                                                     image->verticalFlip()));
    };
    for (ZeMeasureRecord* record : qAsConst(measureRecords)) {
        if (!zeRecordMatches(*record, sop, frame, type))
            continue;
        const int kind = record->measureType;
        // Unknown or incomplete records are passed over but stay in the list; they are not deleted
        // here.
        if (!knownMeasureType(kind) || !hasTemplatesOfKind(*record))
            continue;
        // The note region carries some kinds and the record's own measure region the others. The
        // casts give both branches one common pointer type.
        QGraphicsItem* hanger = ZeMeasure::hangsBelowNoteRegion(kind)
                                    ? static_cast<QGraphicsItem*>(image->noteRegion().data())
                                    : static_cast<QGraphicsItem*>(image->measureRegion(record->regionId));
        if (!hanger)
            continue; // its region is gone from this image: nothing to show

        // The group is filled while it has no parent and stands at the origin, because adding an
        // item to a group keeps the item's place in the scene. The template coordinates thus carry
        // over unchanged and become the region's coordinates once the group is attached at the
        // end.
        auto* group = new ZeMeasure(showResizer, this, nullptr);
        group->measureType = kind;
        group->id = record->measureId;

        if (kind == ZeMeasure::Arrow || kind == ZeMeasure::AngleBetweenLines) {
            const ZeLineTemplate& first = *record->firstLineTemplate;
            auto* arrow = new ZeMeasureArrowLine(showResizer, first.color, first.selectedColor);
            arrow->setLine(first.line);
            arrow->setArrowEnd(kind == ZeMeasure::Arrow ? 0 : 1);
            group->addToGroup(arrow);
            if (kind == ZeMeasure::AngleBetweenLines) {
                // On screen the second line takes the first one's colours; the second template's
                // own colour is used in the print picture only.
                auto* second = new ZeMeasureArrowLine(showResizer, first.color, first.selectedColor);
                second->setLine(record->secondLineTemplate->line);
                second->setArrowEnd(1);
                group->addToGroup(second);
            }
        } else if (kind == ZeMeasure::Value) {
            const ZePointTemplate& point = *record->pointTemplate;
            auto* item = new ZeMeasurePoint(showResizer, point.color, point.selectedColor);
            item->setRect(point.rect);
            group->addToGroup(item);
        } else if (kind == ZeMeasure::Distance || kind == ZeMeasure::Ellipse || kind == ZeMeasure::Angle ||
                   kind == ZeMeasure::Circle) {
            const ZeLineTemplate& first = *record->firstLineTemplate;
            if (kind == ZeMeasure::Ellipse) {
                // The axis line only places the ellipse; it is not shown.
                auto* ellipse = new ZeMeasureEllipse(showResizer, first.color, first.selectedColor);
                // Rectangle and transform both derive from the axis line, so they must be computed
                // from the same line to fit together.
                ellipse->setRect(zeEllipseRect(first.line, record->ellipseWidth));
                ellipse->setTransform(zeEllipseTransform(first.line));
                group->addToGroup(ellipse);
            } else {
                // Distance, angle and circle all show their first line; the angle and the circle
                // add their further shapes below.
                auto* line = new ZeMeasureLine(showResizer, first.color, first.selectedColor);
                line->setLine(first.line);
                group->addToGroup(line);
            }
            if (kind == ZeMeasure::Angle) {
                const QLineF second = record->secondLineTemplate->line;
                auto* line = new ZeMeasureLine(showResizer, first.color, first.selectedColor);
                line->setLine(second);
                group->addToGroup(line);
                auto* arc = new ZeMeasureEllipse(showResizer, first.color, first.selectedColor);
                // The arc is placed at the first line's start, so that point has to be the angle's
                // vertex. The 80 matches the one used for the print picture, and both should
                // change together.
                arc->setRect(zeArcRect(first.line.p1(), 80));
                arc->setStartAngle(zeArcStart(first.line));
                arc->setSpanAngle(zeArcSpan(first.line, second));
                group->addToGroup(arc);
            } else if (kind == ZeMeasure::Circle) {
                auto* circle = new ZeMeasureEllipse(showResizer, first.color, first.selectedColor);
                // The circle is derived from the line already shown, so the record needs no
                // template of its own for it.
                circle->setRect(zeCircleRect(first.line));
                group->addToGroup(circle);
            }
        } else if (kind == ZeMeasure::Text) {
            const ZeTextTemplate& text = *record->textTemplate;
            auto* item = new ZeTextItem(text.font, text.color, text.selectedColor);
            item->setPlainText(text.text);
            QFont font = item->font();
            // The size in force replaces the stored one on the item only. The template keeps its
            // font, which the print picture uses as it stands.
            font.setPointSize(measureFontSize());
            item->setFont(font);
            item->setPos(text.position);
            group->addToGroup(item);
            item->setRelativeOffset(text.relativeOffset);
            // The mirroring starts from the text's current screen offset, so it has to follow
            // setRelativeOffset.
            mirrorForFlips(item);
        }

        // Arrows and texts get no value label, even if their record holds a label template. For
        // the other kinds the label is optional.
        if (kind != ZeMeasure::Arrow && kind != ZeMeasure::Text && record->labelTemplate) {
            const ZeLabelTemplate& t = *record->labelTemplate;
            auto* label = new ZeSceneText(t.font, t.color, t.extraColor, t.selectedColor, m_splineLine, nullptr);
            label->setPos(t.position);
            label->setPointSize(measureFontSize());
            label->setText(t.text);
            // The record refers to the label built last, while the label itself belongs to the
            // group. Once the group is deleted this pointer must not be followed.
            record->liveLabel = label;
            group->addToGroup(label);
            label->setRelativeOffset(t.relativeOffset);
            mirrorForFlips(label);
            // The connector is a separate member of the group, so its points are in the same
            // coordinates as the label's position. It needs both a label that has one and a
            // template that asks for it.
            if (label->connector() && t.hasConnector) {
                ZeTextSpline* connector = label->connector();
                group->addToGroup(connector);
                connector->setPoints(label->pos(), t.connectorStart);
                connector->show();
            }
        }

        if (kind == ZeMeasure::Area) {
            const ZeMisurePolygon& old = *record->polygonTemplate;
            // `old` refers to the value inside the optional. The new polygon is complete before it
            // is assigned, so its source is still intact; after the assignment `old` reads the new
            // value.
            record->polygonTemplate = ZeMisurePolygon(showResizer, old.points, old.color, old.selectedColor);
            auto* polygon = new ZeMeasurePolygon(showResizer, old.color, old.selectedColor);
            polygon->setPolygon(record->polygonTemplate->points);
            group->addToGroup(polygon);
        } else if (kind == ZeMeasure::Morphometry) {
            const ZeMisurePolygon& old = *record->polygonTemplate;
            // Here the flag is true whatever the window's resizer setting, unlike for an area.
            record->polygonTemplate = ZeMisurePolygon(true, old.points, old.color, old.selectedColor);
            auto* outline = new ZeMeasureMorphometry(QColor(0, 0, 1), QColor(Qt::red));
            outline->setPolygon(record->polygonTemplate->points);
            outline->setVertebra(record->vertebra);
            group->addToGroup(outline);
        }

        // Attaching the finished group places it in the region and brings it into that region's
        // scene. From then on it is deleted together with the region.
        group->setParentItem(hanger);
        group->update();
    }
    // The mark is set even when no record matched, so it means that the records were gone through,
    // not that something is shown.
    image->setMeasuresApplied(true);
}

// Paints the stored records rather than the items on screen, so no groups need to exist. The
// image's regions must, because their coordinates place the shapes. A null image or one without a
// size gives a null picture.
QImage ZeGridBoxItem::getImageForPrint(ZeDicomImage* image)
{
    if (!image)
        return QImage();
    const QRectF bounds = image->boundingRect();
    const QImage display = image->displayImage();
    // A 10-bit display image keeps its depth on the canvas; all others are painted in ARGB32.
    const QImage::Format format =
        display.format() == QImage::Format_RGB30 ? QImage::Format_RGB30 : QImage::Format_ARGB32;
    const int w = qRound(bounds.width());
    const int h = qRound(bounds.height());
    if (w <= 0 || h <= 0)
        return QImage();
    QImage canvas(w, h, format);
    canvas.fill(Qt::black);
    QPainter painter(&canvas);
    painter.drawImage(QRectF(0, 0, w, h), display);
    // The picture is drawn at the canvas origin first; only then is the origin moved, so that
    // shapes can use the image's own coordinates. With bounds starting at (-256, -256), a point
    // there lands on pixel (0, 0).
    painter.translate(-bounds.topLeft());
    painter.setRenderHint(QPainter::Antialiasing, true);

    auto penOf = [](const QColor& color) {
        QPen pen(color, 1);
        // A cosmetic pen keeps its width of 1 under the transform that the ellipse is drawn with.
        pen.setCosmetic(true);
        return pen;
    };
    // A text's offset beside its place, kept as on the image unflipped,
    // mirrored by the flips the picture shows.
    auto flipped = [image](const QFont& font, const QString& text, QSizeF size, QPointF relative) {
        // Relative offsets are multiples of the text's size: (0.5, -1) for a text 80 wide and 20
        // high gives (40, -20) before mirroring. The width passed on for mirroring is that of the
        // first line only.
        return zeMirroredTextOffset(
            QPointF(relative.x() * size.width(), relative.y() * size.height()),
            QFontMetricsF(font).boundingRect(text.section(QLatin1Char('\n'), 0, 0)).width(), size.height(),
            image->horizontalFlip(), image->verticalFlip());
    };
    const QString sop = image->sopInstanceUid();
    const QString type = image->directoryRecordType();
    const int frame = image->frameNumber();
    for (const ZeMeasureRecord* record : qAsConst(measureRecords)) {
        // Templates are not checked up front as in applyMeasures; each one is tested where it is
        // drawn, so an incomplete record still shows the parts it has.
        if (!zeRecordMatches(*record, sop, frame, type) || !knownMeasureType(record->measureType))
            continue;
        const int kind = record->measureType;
        const QGraphicsItem* measureHanger =
            ZeMeasure::hangsBelowNoteRegion(kind) ? static_cast<QGraphicsItem*>(image->noteRegion().data())
                                                  : static_cast<QGraphicsItem*>(image->measureRegion(record->regionId));
        if (!measureHanger)
            continue;
        const QGraphicsItem* noteHanger = image->noteRegion().data();
        auto map = [&](const QGraphicsItem* from, QPointF p) { return from ? image->mapFromItem(from, p) : p; };
        auto mapLine = [&](const QLineF& line) {
            return QLineF(map(measureHanger, line.p1()), map(measureHanger, line.p2()));
        };
        // The brush is cleared for each record, so that outlines are not filled with a colour left
        // from an earlier one.
        painter.setBrush(Qt::NoBrush);

        if (record->firstLineTemplate) {
            const ZeLineTemplate& first = *record->firstLineTemplate;
            const QLineF line = mapLine(first.line);
            if (kind == ZeMeasure::Arrow) {
                zeDrawArrow(&painter, line, false, first.color, 20);
            } else {
                painter.setPen(penOf(first.color));
                if (kind == ZeMeasure::AngleBetweenLines) {
                    zeDrawArrow(&painter, line, true, first.color, 60);
                } else if (kind != ZeMeasure::Ellipse) {
                    painter.drawLine(line);
                }
                if (kind == ZeMeasure::Ellipse) {
                    painter.save();
                    // The transform is combined with the current one; replacing it would lose the
                    // shift to the image's coordinates. The save and restore limit it to this
                    // ellipse.
                    painter.setTransform(zeEllipseTransform(line), true);
                    painter.drawEllipse(zeEllipseRect(line, record->ellipseWidth));
                    painter.restore();
                } else if (kind == ZeMeasure::Circle) {
                    painter.drawEllipse(zeCircleRect(line).toRect());
                }
            }
        }
        // The first line is required too, because the arc between the two is computed from both.
        if (record->secondLineTemplate && record->firstLineTemplate) {
            const ZeLineTemplate& second = *record->secondLineTemplate;
            const QLineF line = mapLine(second.line);
            painter.setPen(penOf(second.color));
            if (kind == ZeMeasure::AngleBetweenLines) {
                zeDrawArrow(&painter, line, true, second.color, 60);
            } else {
                painter.drawLine(line);
                // Only the vertex is mapped to the image. Start and span come from the unmapped
                // lines, whose angles do not change as long as the region is merely shifted.
                const QLineF first = record->firstLineTemplate->line;
                painter.drawArc(zeArcRect(map(measureHanger, first.p1()), 80), zeArcStart(first),
                                zeArcSpan(first, second.line));
            }
        }
        if (record->polygonTemplate) {
            const ZeMisurePolygon& polygon = *record->polygonTemplate;
            painter.setPen(penOf(polygon.color));
            QPolygonF points;
            for (const QPointF& p : polygon.points)
                points << map(measureHanger, p);
            if (kind == ZeMeasure::Morphometry) {
                painter.setBrush(QBrush(polygon.color, Qt::SolidPattern));
                // Each point gets a dot of radius 8, and the points are joined in pairs: 0 with 1,
                // 2 with 3, and so on. Six points give three separate lines, and an odd last point
                // remains a dot alone.
                for (int i = 0; i < points.size(); ++i) {
                    painter.drawEllipse(points[i], 8.0, 8.0);
                    if (i % 2 == 1)
                        painter.drawLine(points[i - 1], points[i]);
                }
                painter.setBrush(Qt::NoBrush);
            } else if (kind == ZeMeasure::Area) {
                // With no brush set, only the closed outline appears and the picture stays visible
                // inside it.
                painter.drawPolygon(points, Qt::OddEvenFill);
            }
        }
        if (kind == ZeMeasure::Value && record->pointTemplate) {
            const ZePointTemplate& point = *record->pointTemplate;
            painter.save();
            painter.setPen(penOf(point.color));
            painter.setBrush(QBrush(point.color, Qt::SolidPattern));
            // The point is read in the note region's coordinates. Its corner is mapped but its
            // size is taken over as it is.
            painter.drawEllipse(QRectF(map(noteHanger, point.rect.topLeft()), point.rect.size()));
            painter.restore();
        }
        const QRect textBounds = bounds.toRect();
        if (record->labelTemplate) {
            const ZeLabelTemplate& label = *record->labelTemplate;
            const QSizeF size = QFontMetricsF(label.font).boundingRect(textBounds, 0, label.text).size();
            // The label's anchor is mapped from the region, and the offset is added afterwards in
            // image coordinates, scaled by the text's size measured with the stored font.
            const QPointF position = map(measureHanger, label.position) +
                                     flipped(label.font, label.text, size, label.relativeOffset);
            painter.setFont(label.font);
            const QRectF textRect(position, size);
            painter.drawText(textRect, label.text, QTextOption());
            // The print picture also asks whether the connector was shown, while the restore on
            // screen goes by hasConnector alone.
            if (label.hasConnector && label.connectorShown) {
                painter.save();
                QPen frame(label.textColor);
                frame.setCapStyle(Qt::RoundCap);
                frame.setCosmetic(true);
                painter.setPen(frame);
                // The box is drawn after the text, so its brush has to be transparent or it would
                // cover the words.
                painter.setBrush(Qt::transparent);
                painter.drawRect(textRect);
                zeDrawConnector(&painter, map(measureHanger, label.connectorStart), position, label.connectorColor);
                painter.restore();
            }
        }
        if (record->textTemplate) {
            const ZeTextTemplate& text = *record->textTemplate;
            const QSizeF size = QFontMetricsF(text.font).boundingRect(textBounds, 0, text.text).size();
            const QPointF position =
                map(noteHanger, text.position) + flipped(text.font, text.text, size, text.relativeOffset);
            painter.setFont(text.font);
            painter.setPen(QPen(text.textColor));
            painter.drawText(QRectF(position, size), text.text, QTextOption());
        }
    }
    // The painter has to let go of the canvas before the canvas is scaled.
    painter.end();
    // Scaling comes last, so shapes shrink together with the picture. The result fits 100 by 100
    // with its proportions kept: 512 by 256 becomes 100 by 50, and smaller images are enlarged.
    return canvas.scaled(100, 100, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

ZeDicomImage* ZeGridBoxItem::imageUnderPoint(QPointF scenePos)
{
    if (!m_scene)
        return nullptr;
    ZeDicomImage* found = nullptr;
    const QList<QGraphicsItem*> items = m_scene->items();
    for (QGraphicsItem* item : items) {
        auto* cell = dynamic_cast<ZeGridItem*>(item);
        // The search does not stop at the first hit. Items come topmost first, so of overlapping
        // cells the lowest one decides, and if it is empty the result is null.
        if (cell && cell->contains(cell->mapFromScene(scenePos)))
            found = cell->dicomImage();
    }
    return found;
}

ZeMeasureRegion* ZeGridBoxItem::measureRegionAt(QPointF scenePos)
{
    if (!m_scene)
        return nullptr;
    // Topmost items come first, so the first region found is the uppermost. Other items lying over
    // it are passed by and do not hide it.
    const QList<QGraphicsItem*> items = m_scene->items(scenePos, Qt::IntersectsItemShape, Qt::DescendingOrder);
    for (QGraphicsItem* item : items) {
        if (auto* region = dynamic_cast<ZeMeasureRegion*>(item))
            return region;
    }
    return nullptr;
}

bool ZeGridBoxItem::isInMeasureRegion(QPointF scenePos)
{
    return measureRegionAt(scenePos) != nullptr;
}

void ZeGridBoxItem::removeFromScene(QGraphicsItem* item)
{
    // An item of another scene, or of none, is left alone. After the removal the scene no longer
    // owns the item, so the caller has to delete or reuse it.
    if (item && m_scene && item->scene() == m_scene.data())
        m_scene->removeItem(item);
}

// Every group goes, with its record when it has one; a group without a
// record would otherwise stay out of every scene for good.
static void deleteGroups(ZeGridBoxItem* box, const QList<ZeMeasure*>& groups)
{
    for (ZeMeasure* group : groups) {
        // The record goes first, since it is looked up through the group, which must still exist.
        // The list may hold no group nested in another one, because deleting the outer would
        // delete the inner and leave its pointer dangling.
        removeMeasureRecord(group, box->measureRecords);
        box->removeFromScene(group);
        delete group;
    }
}

// Groups among `items` that hang in no other group.
static QList<ZeMeasure*> outerGroups(const QList<QGraphicsItem*>& items)
{
    QList<ZeMeasure*> groups;
    for (QGraphicsItem* item : items) {
        auto* group = dynamic_cast<ZeMeasure*>(item);
        if (!group)
            continue;
        bool nested = false;
        // The whole chain of parents is searched, as other items may lie between a group and the
        // one that holds it.
        for (QGraphicsItem* up = group->parentItem(); up && !nested; up = up->parentItem())
            nested = dynamic_cast<ZeMeasure*>(up) != nullptr;
        if (!nested)
            groups << group;
    }
    return groups;
}

void ZeGridBoxItem::removeAllMeasureOnView()
{
    // A half-drawn measurement ends first: its items are about to go.
    resetMeasureBool();
    if (!m_scene)
        return;
    // Takes the groups of the whole scene, including those scrolled out of sight. Records are
    // reached through their groups, so one without a group in the scene is not removed here.
    deleteGroups(this, outerGroups(m_scene->items(Qt::DescendingOrder)));
    m_scene->update();
}

void ZeGridBoxItem::removeSelectedItem()
{
    resetMeasureBool();
    if (!m_scene)
        return;
    // Only selected items that are groups themselves count. The selection is read after the reset,
    // so the list cannot hold items that the reset has removed.
    deleteGroups(this, outerGroups(m_scene->selectedItems()));
    m_scene->update();
}

// Deletes the records of the named images, or with onlyStale just the outdated ones, then redraws
// those images that are in a cell. Records are handled for images not shown as well.
void ZeGridBoxItem::dropMeasures(const QList<tag_BUFFER_ELEMENT>& elements, bool onlyStale)
{
    QList<ZeDicomImage*> shown;
    for (ZeGridItem* cell : allGridItems()) {
        // Images are collected from all cells, not only from those in view.
        if (ZeDicomImage* image = cell->dicomImage())
            if (image->isInBufferList(elements))
                shown << image;
    }
    auto shownImageOf = [&](const ZeMeasureRecord& record) -> ZeDicomImage* {
        for (ZeDicomImage* image : qAsConst(shown)) {
            if (zeRecordMatches(record, image->sopInstanceUid(), image->frameNumber(), image->directoryRecordType()))
                return image;
        }
        return nullptr;
    };
    for (int i = measureRecords.size() - 1; i >= 0; --i) {
        ZeMeasureRecord* record = measureRecords.at(i);
        bool named = false;
        for (const tag_BUFFER_ELEMENT& element : elements)
            named = named || zeRecordMatches(*record, element.sSOP, element.iFrameNumber, element.sType);
        if (!named)
            continue;
        if (onlyStale) {
            // Staleness can be judged only on an image object, because the spacing comes from
            // there. The record of an image not shown is kept; applyMeasures checks it when that
            // image is restored.
            ZeDicomImage* image = shownImageOf(*record);
            if (!image || !isStale(this, image, *record))
                continue;
        }
        measureRecords.removeAt(i);
        delete record;
    }
    // With none of the images in a cell there are no items to rebuild, and a drawing in progress
    // is left alone.
    if (shown.isEmpty())
        return;
    // The images' measure items are about to be deleted: a drawing ends first.
    resetMeasureBool();
    for (ZeDicomImage* image : qAsConst(shown)) {
        // The old items must go before the restore, which only adds. This happens for each shown
        // image, even if none of its records was dropped.
        image->removeMeasureRegions();
        applyMeasures(image);
    }
}
