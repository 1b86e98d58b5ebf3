/*
 * Provides a text note that can be moved, focused and selected. Its setSelected changes the text
 * colour, and paint hides the state bits for which Qt would draw a frame. While the text is
 * editable, sceneEvent claims printable keys before the window's shortcuts get them; losing the
 * focus ends the editing and then emits lostFocus.
 */
#include "ZeTextItem.h"

#include <QKeyEvent>
#include <QStyleOptionGraphicsItem>

ZeTextItem::ZeTextItem(QGraphicsItem* parent) : ZeTextItem(QFont(), QColor(Qt::green), QColor(Qt::red), parent) {}

ZeTextItem::ZeTextItem(const QFont& font, QColor color, QColor selectedColor, QGraphicsItem* parent)
    : ZeResizableItem(parent), ZeMisureSelectable(false, color, selectedColor)
{
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setFlag(QGraphicsItem::ItemIsFocusable, true);
    setFlag(QGraphicsItem::ItemIsMovable, true);
    // Drawn at screen size and never mirrored: a flipped image keeps its
    // texts readable and only moves them.
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    setFont(font);
    setDefaultTextColor(color);
    pen = QPen(color);
}

ZeTextItem::ZeTextItem(QColor color, QColor selectedColor, QGraphicsItem* parent)
    : ZeTextItem(QFont(), color, selectedColor, parent)
{
}

ZeTextItem* ZeTextItem::copyOf(const ZeTextItem* other)
{
    if (!other)
        return nullptr;
    auto* copy = new ZeTextItem(other->font(), other->color, other->selectedColor, nullptr);
    // Only the plain text is kept: pasted markup and its resources are not.
    copy->setPlainText(other->toPlainText());
    // The constructor set the normal colour, but the other note may be showing its selected one.
    copy->setDefaultTextColor(other->defaultTextColor());
    copy->setPos(other->pos());
    copy->setScreenOffset(other->screenOffset());
    return copy;
}

void ZeTextItem::setSelected(bool on)
{
    setDefaultTextColor(on ? selectedColor : color);
    update();
}

void ZeTextItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QStyleOptionGraphicsItem plain(*option);
    plain.state = QStyle::State_None;
    ZeResizableItem::paint(painter, &plain, widget);
}

void ZeTextItem::focusOutEvent(QFocusEvent* event)
{
    // Editing is off before lostFocus goes out. The base handler still runs on the item after the
    // signal, so a directly connected slot must not delete it.
    setTextInteractionFlags(Qt::NoTextInteraction);
    emit lostFocus(this);
    ZeResizableItem::focusOutEvent(event);
}

bool ZeTextItem::typesCharacter(const QKeyEvent* event) const
{
    if (!(textInteractionFlags() & Qt::TextEditable))
        return false;
    // Control, Alt and Meta combinations stay available as shortcuts; Shift is not excluded, so
    // capitals count as typing.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

bool ZeTextItem::sceneEvent(QEvent* event)
{
    // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press instead of
    // triggering a shortcut.
    if (event->type() == QEvent::ShortcutOverride && typesCharacter(static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return ZeResizableItem::sceneEvent(event);
}
