#pragma once

#include "ZeMeasureLabel.h"

// A free text note on an image; selected with its group.
class ZeTextItem : public ZeResizableItem, public ZeMisureSelectable
{
    Q_OBJECT

public:
    explicit ZeTextItem(QGraphicsItem* parent = nullptr);
    ZeTextItem(const QFont& font, QColor color, QColor selectedColor, QGraphicsItem* parent = nullptr);

    // The selected colour while selected, else the normal one.
    void setSelected(bool on) override;
};
