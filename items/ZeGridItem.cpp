#include "ZeGridItem.h"

#include "ZeDicomImage.h"

ZeGridItem::ZeGridItem(const QRectF& rect, QGraphicsItem* parent)
    : ZeRectItem(rect, QFont(), QColor(Qt::white), QColor(Qt::black), parent)
{
}

ZeDicomImage* ZeGridItem::dicomImage() const
{
    const QList<QGraphicsItem*> children = childItems();
    for (QGraphicsItem* child : children) {
        if (ZeDicomImage* image = dynamic_cast<ZeDicomImage*>(child))
            return image;
    }
    return nullptr;
}
