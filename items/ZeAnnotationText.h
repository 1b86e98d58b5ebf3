#pragma once

#include <QColor>
#include <QFont>
#include <QGraphicsTextItem>
#include <QPixmap>

class QPainter;
class QStyleOptionGraphicsItem;
class QWidget;

// The stacking order of what a cell lays over its picture: texts, letters,
// rulers and the colour bar stand above the image, whatever order they
// became the cell's children in.
constexpr qreal ZeOverlayZ = 2.0;

// A text laid over an image: white by default and always drawn at its own
// size, whatever the view's zoom, over a thin rim of the opposite brightness
// so that it reads over any grey. The position code tells the cell where the
// text belongs (0 for the image's own texts, 7 for its status marks).
class ZeAnnotationText : public QGraphicsTextItem
{
    Q_OBJECT

public:
    explicit ZeAnnotationText(int position, QGraphicsItem* parent = nullptr);

    int position() const { return m_position; }
    void setPosition(int position) { m_position = position; }
    // The line of the annotation layout the text stands on (0 when none).
    int line() const { return m_line; }
    void setLine(int line) { m_line = line; }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

private:
    // The text with its rim, made at `ratio` device pixels a pixel.
    void makeOutlined(qreal ratio);

    int m_position = 0;
    int m_line = 0;
    // The text as painted, with its rim; null after the text changes.
    QPixmap m_outlined;
    QFont m_outlinedFont;
    QColor m_outlinedColour;
};
