/*
 * Places arrows and pixel probes on an image's note region. Both tools build a live group through
 * the context's openMeasure and addToMeasure, and on a release turn it into a record with
 * newRecord and finishMeasure. The arrow takes two clicks, tracked by m_armed and m_started: the
 * first press creates it, the moves drag its free end, and the release after the second press
 * stores it. The probe needs no press: a move creates or refreshes it and a release stores it. The
 * tools reach their drawn items through plain pointers, which are cleared once the group is stored
 * or discarded.
 */
#include "ZeNoteTools.h"

#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeMeasure.h"
#include "ZeMeasureItems.h"
#include "ZeMeasureRecord.h"
#include "ZeNoteRegion.h"
#include "ZeSceneText.h"
#include "ZeToolContext.h"

#include <QColor>
#include <QGraphicsSceneMouseEvent>

#include <cmath>

// ---- Arrow ----------------------------------------------------------------------------------

void ZeArrowTool::arm()
{
    m_armed = true;
    m_started = false;
}

void ZeArrowTool::reset()
{
    context()->discardCurrentMeasure();
    m_arrow = nullptr;
    arm();
}

void ZeArrowTool::press(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    if (!event || !c->box())
        return;
    // With m_armed set the press starts an arrow. With m_started set it ends one and arms the tool
    // again, which is what lets the coming release store it. With neither, as before the first
    // arm(), the press is ignored.
    if (m_armed) {
        m_armed = false;
        m_started = true;
    } else if (m_started) {
        m_armed = true;
        m_started = false;
    } else {
        return;
    }
    ZeDicomImage* image = c->image();
    // The second press stops here: the arrow exists already and its end has followed the moves.
    if (!m_started || !image || !image->noteRegion())
        return;
    ZeNoteRegion* note = image->noteRegion();
    c->openMeasure(ZeMeasure::Arrow, event->scenePos(), note);
    ZeGridBoxItem* box = c->box();
    m_arrow = new ZeMeasureArrowLine(c->settings().showResizer, box->misureColor(image), box->selectedMisureColor());
    // Arrow end 0: the head stands at the first click.
    m_arrow->setLine(QLineF(c->pressRegionPos, c->pressRegionPos));
    c->addToMeasure(m_arrow);
    c->hangMeasure(note);
}

void ZeArrowTool::move(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    ZeDicomImage* image = c->image();
    if (!event || !m_arrow || !image || !m_arrow->parentItem())
        return;
    // The group hangs below the note region the arrow started in.
    const QPointF end = m_arrow->parentItem()->parentItem()
                            ? m_arrow->parentItem()->parentItem()->mapFromScene(event->scenePos())
                            : event->scenePos();
    // The first point stays where the head was placed; the second follows the pointer.
    m_arrow->setLine(QLineF(m_arrow->line().p1(), end));
    m_arrow->update();
    c->repaint();
}

void ZeArrowTool::release(QGraphicsSceneMouseEvent*)
{
    ZeToolContext* c = context();
    ZeDicomImage* image = c->image();
    // The release of the first click stops here, because its press cleared m_armed.
    if (!m_armed || !m_arrow || !image || !c->currentMeasure)
        return;
    QGraphicsItem* note = c->currentMeasure->parentItem();
    if (!note)
        return;
    // The outline tools pass a region's id as the second argument; an arrow hangs below the note
    // region and passes -1.
    ZeMeasureRecord* record = c->newRecord(ZeMeasure::Arrow, -1);
    record->firstLineTemplate = fromLine(m_arrow, *m_arrow);
    c->finishMeasure(record, note, false, false);
    m_arrow = nullptr;
}

// ---- Value ----------------------------------------------------------------------------------

void ZeValueTool::reset()
{
    context()->discardCurrentMeasure();
    m_point = nullptr;
}

void ZeValueTool::move(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    ZeGridBoxItem* box = c->box();
    if (!event || !box)
        return;
    const QPointF scenePos = event->scenePos();
    ZeDicomImage* image = box->imageUnderPoint(scenePos);
    // Missing files and placeholders have no pixels to probe.
    ZeNoteRegion* note = image && image->dicom() && !image->isPlaceholder() ? image->noteRegion().data() : nullptr;
    // Off the note region the probe is dropped, so that none stays behind on the image the pointer
    // has left.
    if (!note || !note->contains(note->mapFromScene(scenePos))) {
        reset();
        return;
    }
    // The pointer can pass from one image straight onto another. The old probe hangs below the
    // first image's note region, so it is dropped and a new one opened below.
    if (c->currentMeasure && c->currentMeasure->parentItem() != note)
        reset();
    if (!c->currentMeasure) {
        c->openMeasure(ZeMeasure::Value, scenePos, note);
        m_point = new ZeMeasurePoint(c->settings().showResizer, box->misureColor(image), box->selectedMisureColor());
        c->addToMeasure(m_point);
        c->makeLabel(m_point->color, m_point->selectedColor);
        c->currentMeasure->setParentItem(note);
    }
    ZeSceneText* label = c->currentLabel;
    if (!label)
        return;
    const QPointF p = note->mapFromScene(scenePos);
    // The pixel that contains the point (pixel i covers [i, i + 1)), given
    // as the dataset's column and row.
    const QPointF stored = image->toDicomPixel(p);
    // Floor comes before the cast because a cast rounds towards zero: 12.7 gives 12 either way,
    // but -0.3 has to give -1, not 0.
    const QPoint pixel(int(std::floor(stored.x())), int(std::floor(stored.y())));
    // Untranslated, column 12 and row 40 read "X: 12 px Y: 40 px".
    const QString position = QStringLiteral("%1 %2 %3 %4 %5 %6")
                                 .arg(tr("X:"))
                                 .arg(pixel.x())
                                 .arg(QStringLiteral("px"))
                                 .arg(tr("Y:"))
                                 .arg(pixel.y())
                                 .arg(QStringLiteral("px"));
    QString value;
    if (image->isMonochrome()) {
        const qint64 v = image->pixelValue(p);
        // Hounsfield units only for a modality written exactly "CT".
        if (image->modality() == QLatin1String("CT"))
            value = QStringLiteral("%1 %2 %3").arg(tr("Value:")).arg(v).arg(QStringLiteral("HU"));
        else
            value = QStringLiteral("%1 %2").arg(tr("Value:")).arg(v);
    } else {
        // The file's samples, as the pixel is stored: neither the aspect
        // correction's resampling nor a flip of the shown picture.
        qint64 red = 0, green = 0, blue = 0;
        image->pixelColour(p, &red, &green, &blue);
        value = QStringLiteral("%1 R:%2 G:%3 B:%4").arg(tr("Value:")).arg(red).arg(green).arg(blue);
    }
    label->setText(QStringLiteral("%1\n%2").arg(position, value));
    // Just below the pointer: 4 screen pixels at any zoom and flip (the
    // label keeps its size on screen, and so does its offset).
    label->setPos(p);
    label->setScreenOffset(QPointF(0, 4));
    if (label->connector()) {
        c->placeConnector(p);
        c->currentMeasure->update();
    }
    label->show();
    if (ZeGridItem* cell = box->getGridItem(image))
        cell->update();
}

void ZeValueTool::release(QGraphicsSceneMouseEvent* event)
{
    ZeToolContext* c = context();
    ZeDicomImage* image = c->image();
    if (!event || !image || !c->currentMeasure || !m_point)
        return;
    ZeNoteRegion* note = image->noteRegion();
    // The probe belongs to the image it was drawn on.
    if (!note || c->currentMeasure->parentItem() != note)
        return;
    const QPointF p = note->mapFromScene(event->scenePos());
    // The point gets its 4 by 4 rectangle here, centred on the pointer: (50, 30) gives left 48 and
    // top 28.
    m_point->setRect(p.x() - 2, p.y() - 2, 4, 4);
    ZeMeasureRecord* record = c->newRecord(ZeMeasure::Value, -1);
    record->pointTemplate = fromPoint(m_point);
    c->finishMeasure(record, note, true, true);
    image->setMeasuresApplied(true);
    // With this cleared, another release before a new probe exists stores nothing.
    m_point = nullptr;
}
