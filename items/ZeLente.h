#pragma once

#include <QGraphicsObject>
#include <QImage>

// The round magnifying glass of the lens tool: a circular cut, about two
// thirds of its width across, of the magnified picture it is given, with an
// optional white ring. The glass is as large as the picture's logical size: a
// picture made for a screen at 200 % (device pixel ratio 2) has twice the
// pixels of its side.
class ZeLente : public QGraphicsObject
{
    Q_OBJECT

public:
    ZeLente(QImage picture, int borderWidth, QGraphicsItem* parent = nullptr);

    void setPicture(QImage picture);
    QImage picture() const { return m_picture; }
    int borderWidth() const { return m_borderWidth; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // Half the side of the glass's circle for a picture `width` wide.
    static int glassRadius(int width);
    // The ring's pen width for a border setting: 0 none, 1 to 50 as given, else 3.
    static int ringWidth(int borderWidth);

private:
    QSizeF logicalSize() const;
    QImage m_picture;
    int m_borderWidth;
};
