#pragma once

#include "ZeBufferElement.h"

#include <QAction>
#include <QPointer>

// A series entry of the window's series list and of a box's series menu:
// the action names the series, its element the first image of the series.
// The window owns the entries; a box's menu holds clones of them.
class ZePreviewsBarListMenuAction : public QAction
{
    Q_OBJECT

public:
    explicit ZePreviewsBarListMenuAction(QObject* parent = nullptr);
    ZePreviewsBarListMenuAction(const QString& text, QObject* parent = nullptr);

    tag_BUFFER_ELEMENT element() const { return m_element; }
    void setElement(const tag_BUFFER_ELEMENT& element) { m_element = element; }

    // The number of images of the series.
    int imageCount() const { return m_imageCount; }
    void setImageCount(int count) { m_imageCount = count; }

    // A new entry with the same text, icon, tool tip, data and element, and
    // an image count of 0.
    QPointer<ZePreviewsBarListMenuAction> clone(QObject* parent) const;

private:
    tag_BUFFER_ELEMENT m_element;
    int m_imageCount = 0;
};
