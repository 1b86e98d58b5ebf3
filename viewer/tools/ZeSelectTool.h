#pragma once

#include "ZeMouseTool.h"

#include "ZeSceneText.h"
#include "ZeTextItem.h"

#include <QPointer>

class ZeMeasure;
class ZeMeasureArrowLine;
class ZeRubberBand;

// "Select" (window action 18): a press on a label, free text or arrow of a
// selected measurement drags it; a press elsewhere draws a rubber band whose
// release selects the measurements it crosses. A dragged measurement is
// rebuilt as a new group under the same id and kind, and its record follows
// the new positions.
class ZeSelectTool : public ZeMouseTool
{
public:
    using ZeMouseTool::ZeMouseTool;
    ~ZeSelectTool() override;

    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    void reset() override;

    bool dragging() const { return m_dragging; }
    bool selecting() const { return m_selecting; }
    ZeRubberBand* band() const { return m_band; }

private:
    // Whether the dragged group is still an item of the box's scene.
    bool draggedGroupAlive() const;
    void endDrag();
    void rebuildDraggedGroup();
    void repaintCurrentCell();

    bool m_dragging = false;
    bool m_selecting = false;
    ZeRubberBand* m_band = nullptr;
    ZeMeasure* m_group = nullptr;
    QPointer<ZeSceneText> m_label;
    QPointer<ZeTextItem> m_text;
    ZeMeasureArrowLine* m_arrow = nullptr;
};
