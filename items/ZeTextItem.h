#pragma once

#include "ZeMeasureLabel.h"

class QKeyEvent;

// A free text note on an image; selected with its group. While it is
// edited, the keys that type a character are its own: the window's letter
// shortcuts do not take them.
class ZeTextItem : public ZeResizableItem, public ZeMisureSelectable
{
    Q_OBJECT

public:
    explicit ZeTextItem(QGraphicsItem* parent = nullptr);
    ZeTextItem(const QFont& font, QColor color, QColor selectedColor, QGraphicsItem* parent = nullptr);
    ZeTextItem(QColor color, QColor selectedColor, QGraphicsItem* parent);
    // A copy without parent: plain text, font, text colour, colours and position of `other`.
    static ZeTextItem* copyOf(const ZeTextItem* other);

    // The selected colour while selected, else the normal one.
    void setSelected(bool on) override;
    // Neither a selection nor a focus frame is drawn.
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    // The item has lost the keyboard focus (its editing ends).
    void lostFocus(ZeTextItem* item);
    void selectedChange(QGraphicsItem* item);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    bool sceneEvent(QEvent* event) override;

private:
    // Whether `event` types a character into an editable text.
    bool typesCharacter(const QKeyEvent* event) const;
};
