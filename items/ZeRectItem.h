#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsRectItem>

// A plain filled rectangle of the viewer's scene (the base of the image cells).
class ZeRectItem : public QGraphicsRectItem
{
public:
    ZeRectItem(const QRectF& rect, const QFont& font, const QColor& annotationColour, const QColor& fill,
               QGraphicsItem* parent = nullptr);

    // The fill colour; repaints when it changes.
    void setColor(const QColor& colour);
    QColor color() const { return m_fill; }
    QFont annotationFont() const { return m_font; }
    QColor annotationColor() const { return m_annotationColour; }
    // Stored for the texts drawn later; nothing is redrawn.
    void setAnnotationFont(const QFont& font) { m_font = font; }
    void setAnnotationColor(const QColor& colour) { m_annotationColour = colour; }

private:
    QFont m_font;
    QColor m_annotationColour;
    QColor m_fill;
};
