#include "ZePrintZoneTool.h"

#include "ZeBoxHost.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeRubberBand.h"
#include "ZeScene.h"
#include "ZeToolContext.h"

#include <QGraphicsSceneMouseEvent>

namespace {
constexpr int PrintZoneAction = 19;
}

ZePrintZoneTool::~ZePrintZoneTool()
{
    if (m_band)
        m_band->release();
}

void ZePrintZoneTool::press(QGraphicsSceneMouseEvent* event)
{
    ZeGridBoxItem* box = context()->box();
    if (!event || !box || !box->scene())
        return;
    discardRubberBand(&m_band);
    m_drawing = true;
    m_band = new ZeRubberBand(event->scenePos(), &m_band);
    box->scene()->addItem(m_band);
}

void ZePrintZoneTool::move(QGraphicsSceneMouseEvent* event)
{
    if (!event || !m_drawing || !m_band)
        return;
    m_band->stretchTo(event->scenePos());
    ZeGridBoxItem* box = context()->box();
    if (ZeDicomImage* image = context()->image())
        if (ZeGridItem* cell = box->getGridItem(image))
            cell->update();
}

void ZePrintZoneTool::release(QGraphicsSceneMouseEvent*)
{
    if (!m_drawing)
        return;
    ZeBoxHost* window = context()->window();
    // The window reads the band of the current box while it adds the zone.
    if (window && m_band)
        window->addZoneOnPrinter();
    discardRubberBand(&m_band);
    m_drawing = false;
    handBack();
    ZeGridBoxItem* box = context()->box();
    if (ZeDicomImage* image = context()->image())
        if (ZeGridItem* cell = box ? box->getGridItem(image) : nullptr)
            cell->update();
}

void ZePrintZoneTool::reset()
{
    if (!m_drawing || !m_band)
        return;
    discardRubberBand(&m_band);
    m_drawing = false;
    // The window is changing its tool: only its action and last action are set.
    if (ZeBoxHost* window = context()->window()) {
        window->setAction(window->lastAction());
        window->setLastAction(PrintZoneAction);
    }
}

// One zone per pick: the tool used before is current again.
void ZePrintZoneTool::handBack()
{
    ZeBoxHost* window = context()->window();
    if (!window)
        return;
    window->returnToLastAction();
    window->setLastAction(PrintZoneAction);
}
