#include "ZeToolContext.h"

#include "ZeBoxHost.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasure.h"

#include <QGraphicsScene>

ZeBoxHost* ZeToolContext::window() const
{
    return m_box ? m_box->window() : nullptr;
}

ZeDicomImage* ZeToolContext::image() const
{
    return m_box ? m_box->currentImage() : nullptr;
}

ZeMeasureSettings ZeToolContext::settings() const
{
    ZeMeasureSettings s;
    if (!m_box)
        return s;
    s.fontSize = m_box->m_measureFontSize;
    s.precision = m_box->m_measurePrecision;
    s.splineLabels = m_box->m_splineLine;
    s.randomColor = m_box->m_randomMeasureColor;
    s.colour = m_box->m_measureColor;
    s.selectedColour = m_box->m_selectedMeasureColor;
    s.showResizer = m_box->m_window && m_box->m_window->lineResizerShown();
    return s;
}

int ZeToolContext::dragThreshold() const
{
    ZeBoxHost* host = window();
    return host ? host->dragThreshold() : -1;
}

void ZeToolContext::discardCurrentMeasure()
{
    ZeMeasure* group = currentMeasure;
    currentMeasure = nullptr;
    firstItem = nullptr;
    if (!group)
        return;
    if (QGraphicsScene* scene = group->scene())
        scene->removeItem(group);
    delete group;
}
