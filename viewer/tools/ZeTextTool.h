#pragma once

#include "ZeMouseTool.h"

#include "ZeTextItem.h"

#include <QPointer>


// "Text" (window action 9): a press on an image opens a text to type there;
// when the text loses the keyboard focus the box stores it as a text
// annotation. The press after one that opened a text only ends its editing.
class ZeTextTool : public ZeMouseTool
{
public:
    using ZeMouseTool::ZeMouseTool;

    void press(QGraphicsSceneMouseEvent* event) override;

    bool editing() const { return m_editing; }
    // The text opened by the last press (null once it is stored).
    ZeTextItem* currentTextItem() const { return m_item; }

private:
    bool m_editing = false;
    QPointer<ZeTextItem> m_item;
};
