#pragma once

#include "ZeBufferElement.h"
#include "ZeRectItem.h"

#include <QPointer>

class ZeDicomImage;

// An image cell: the parent item of the image it shows. It keeps the identity
// of the element it was made for.
class ZeGridItem : public ZeRectItem
{
public:
    explicit ZeGridItem(const QRectF& rect, QGraphicsItem* parent = nullptr);

    tag_BUFFER_ELEMENT element() const { return m_element; }
    void setElement(const tag_BUFFER_ELEMENT& element) { m_element = element; }
    QString sopInstanceUid() const { return m_element.sSOP; }
    int frameNumber() const { return m_element.iFrameNumber; }
    int seriesIndex() const { return m_element.iIndex; }
    QString directoryRecordType() const { return m_element.sType; }

    // The image the cell shows: its first child that is an image object, or null.
    ZeDicomImage* dicomImage() const;

private:
    tag_BUFFER_ELEMENT m_element;
};
