#pragma once

#include <QPointF>

class QGraphicsSceneMouseEvent;
class ZeToolContext;

// One mouse tool of a grid box: the box hands it the scene events of the
// window's current action. The base class does nothing, which is what an
// action does until its tool is built. The handlers that the box calls
// without an event (a press or release that only starts or records a step)
// receive null.
class ZeMouseTool
{
public:
    explicit ZeMouseTool(ZeToolContext* context) : m_context(context) {}
    virtual ~ZeMouseTool() = default;
    ZeMouseTool(const ZeMouseTool&) = delete;
    ZeMouseTool& operator=(const ZeMouseTool&) = delete;

    virtual void press(QGraphicsSceneMouseEvent* event);
    virtual void move(QGraphicsSceneMouseEvent* event);
    virtual void release(QGraphicsSceneMouseEvent* event);
    virtual void doubleClick(QPointF scenePos);
    // The tool's first step, when the user picks it.
    virtual void arm();
    // Whatever the tool has half done is dropped; the next press starts anew.
    virtual void reset();

    ZeToolContext* context() const { return m_context; }

private:
    ZeToolContext* m_context;
};
