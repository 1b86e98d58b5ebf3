/*
 * Turns the current image live while the pointer circles its centre, then replaces that preview by
 * one recorded turn. The press keeps a line from the image's centre to its bottom edge, the moves
 * add up small angles in m_step, and the release compares the line with its new direction. Angles
 * are measured in the cell's coordinates, which do not turn with the image.
 */
#include "ZeRotateTool.h"

#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeToolContext.h"

#include <QGraphicsSceneMouseEvent>

#include <cmath>

namespace {

QPointF bottomMiddle(const QRectF& r)
{
    return QPointF(r.center().x(), r.bottom());
}

} // namespace

void ZeRotateTool::press(QGraphicsSceneMouseEvent*)
{
    ZeGridBoxItem* box = context()->box();
    ZeDicomImage* image = context()->image();
    ZeGridItem* cell = box && image ? box->getGridItem(image) : nullptr;
    if (!cell)
        return;
    m_rotating = true;
    m_step = 0.0;
    const QRectF r = image->boundingRect();
    m_startLine = QLineF(image->mapToItem(cell, r.center()), image->mapToItem(cell, bottomMiddle(r)));
}

void ZeRotateTool::move(QGraphicsSceneMouseEvent* event)
{
    ZeGridBoxItem* box = context()->box();
    ZeDicomImage* image = context()->image();
    ZeGridItem* cell = box && image ? box->getGridItem(image) : nullptr;
    if (!m_rotating || !event || !cell)
        return;
    const QPointF centre = image->mapToItem(cell, image->boundingRect().center());
    const QLineF before(centre, cell->mapFromScene(event->lastScenePos()));
    const QLineF after(centre, cell->mapFromScene(event->scenePos()));
    // A pointer on the centre gives no direction.
    if (before.length() <= 0.0 || after.length() <= 0.0)
        return;
    // angleTo gives 0 up to 360: a step of 10 degrees clockwise is 10, one of 10 degrees the other
    // way is 350. The sum in m_step can therefore pass 360.
    const double d = after.angleTo(before);
    if (!std::isfinite(d))
        return;
    m_step += d;
    image->rotateBy(d);
    const tag_CHANGES* recorded = box->getChanges(image, tag_CHANGES::Rotate);
    // A recorded 90 and a step of 350 make 440, shown as 80.
    const double shown = std::fmod((recorded ? recorded->rotation : 0.0) + m_step, 360.0);
    image->updateRotationText(int(shown));
    cell->update();
}

void ZeRotateTool::release(QGraphicsSceneMouseEvent*)
{
    if (!m_rotating)
        return;
    m_rotating = false;
    ZeGridBoxItem* box = context()->box();
    ZeDicomImage* image = context()->image();
    ZeGridItem* cell = box && image ? box->getGridItem(image) : nullptr;
    if (!cell)
        return;
    // Has to be measured before the live turn is undone below, or it would match the start line.
    const QLineF now(m_startLine.p1(), image->mapToItem(cell, bottomMiddle(image->boundingRect())));
    const double turn = now.angleTo(m_startLine);
    // The live turn is taken back: the box turns the image, and the others
    // that the apply-to level reaches, by the recorded step.
    image->rotateBy(-m_step);
    m_step = 0.0;
    // A zero turn, as after a click without a drag, records nothing and just repaints the cell.
    if (std::isfinite(turn) && turn != 0.0)
        box->rotateCurrentImage(turn);
    else if (ZeGridItem* c = box->getGridItem(image))
        c->update();
}

void ZeRotateTool::reset()
{
    m_rotating = false;
    m_step = 0.0;
}
