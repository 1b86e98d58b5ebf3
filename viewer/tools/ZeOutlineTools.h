#pragma once

#include "ZeMouseTool.h"

class ZeMeasurePolygon;
class ZeMeasureRegion;

// "Area" (window action 2): every click adds a vertex, the outline follows
// the pointer, and a double click in the start region stores the calibrated
// area. The calibration check runs on every vertex.
class ZeAreaTool : public ZeMouseTool
{
public:
    using ZeMouseTool::ZeMouseTool;

    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void doubleClick(QPointF scenePos) override;
    void reset() override;

    ZeMeasurePolygon* polygon() const { return m_polygon; }

private:
    ZeMeasurePolygon* m_polygon = nullptr;
};

// "Morphometry" (action 3): ten clicks place a vertebra outline; the tenth
// opens the box's vertebra chooser, whose answer finishes the outline from
// the context's vertexList, morphometryItem and currentMeasure. Further
// clicks add nothing until then.
class ZeMorphometryTool : public ZeMouseTool
{
public:
    using ZeMouseTool::ZeMouseTool;

    static constexpr int Points = 10;

    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void reset() override;
};

// The region under a vertex press of an outline tool, when it may take the
// vertex: a region, accepted by the calibration check, that is the start
// region (which the first vertex sets). Null otherwise.
ZeMeasureRegion* outlineVertexRegion(ZeToolContext* context, QPointF scenePos, bool first);
