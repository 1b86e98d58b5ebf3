/*
 * Implements the group that holds one measurement and passes its selection on to the shapes inside
 * it. Qt reports each selection change to itemChange, which can refuse it by the owner's current
 * action and hands an accepted state to the children.
 */
#include "ZeMeasure.h"

#include <QStyleOptionGraphicsItem>
#include <QUuid>

ZeMeasure::ZeMeasure(QGraphicsItem* parent) : ZeMeasure(false, nullptr, parent) {}

ZeMeasure::ZeMeasure(bool showResizer, ZeGridItem::Owner* owner, QGraphicsItem* parent)
    : QGraphicsItemGroup(parent), ZeMisure(showResizer, QColor(Qt::green), QColor(Qt::red)), owner(owner)
{
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setFlag(QGraphicsItem::ItemIsMovable, true);
    setFlag(QGraphicsItem::ItemIsFocusable, true);
    setAcceptHoverEvents(true);
    // Unique even for measures drawn within the same second: removal and
    // drags find their record by this id.
    id = QUuid::createUuid().toString(QUuid::WithoutBraces);
}

void ZeMeasure::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QStyleOptionGraphicsItem plain(*option);
    // Without a state the stock painting leaves out its dashed selection frame.
    plain.state = QStyle::State_None;
    QGraphicsItemGroup::paint(painter, &plain, widget);
}

QVariant ZeMeasure::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // Qt takes the returned value as the new state, so answering with the present one leaves the
    // selection as it was.
    if (change == ItemSelectedChange && owner && owner->currentAction() != SelectAction)
        return QGraphicsItem::isSelected();
    if (change == ItemSelectedHasChanged) {
        const bool on = value.toBool();
        const QList<QGraphicsItem*> children = childItems();
        for (QGraphicsItem* child : children) {
            if (auto* selectable = dynamic_cast<ZeMisureSelectable*>(child)) {
                selectable->setSelected(on);
                child->update();
            }
        }
    }
    return QGraphicsItemGroup::itemChange(change, value);
}
