#pragma once

#include <QGraphicsObject>
#include <QRectF>

// A graphics object whose geometry is one rectangle.
class ZeNavigatorRectObject : public QGraphicsObject
{
    Q_OBJECT
    Q_PROPERTY(QRectF rect READ rect WRITE setRect)

public:
    explicit ZeNavigatorRectObject(QGraphicsItem* parent = nullptr);

    QRectF rect() const { return m_rect; }
    // Nothing happens when every value equals the stored one.
    void setRect(double x, double y, double width, double height);
    void setRect(const QRectF& rect) { setRect(rect.x(), rect.y(), rect.width(), rect.height()); }
    QRectF boundingRect() const override { return m_rect; }

signals:
    void sizeChanged();

protected:
    // Called after every change of the rectangle.
    virtual void rectChanged() {}

private:
    QRectF m_rect{0.0, 0.0, 0.0, 0.0};
};
