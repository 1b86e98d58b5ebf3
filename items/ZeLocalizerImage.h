#pragma once

#include <QColor>
#include <QGraphicsObject>
#include <QImage>
#include <QRect>
#include <QString>

// The values one localizer outline is drawn from: the picture of the
// localizer, the projected corners and the middle line in localizer pixels,
// and how localizer pixels map onto the canvas.
struct ZeLocalizerOutline
{
    QImage picture;
    QSize canvasSize;            // size of the result
    int rows[4] = {0, 0, 0, 0};
    int columns[4] = {0, 0, 0, 0};
    int rowA = 0, columnA = 0, rowB = 0, columnB = 0;
    double ratioX = 1.0;         // localizer pixels per canvas pixel, across
    double ratioY = 1.0;         // and down
    QColor middleColor = Qt::yellow;
    QColor outlineColor = Qt::green;
    double lineWidth = 1.0;
    // Where a line stands in its canvas pixel: half its width past the
    // pixel's edge, so that it covers whole pixels (through the centre for
    // a width of 1, on the edge for 2).
    double lineOffset = 0.5;
    QRect frame;                 // the grey frame (empty: none)
    double frameWidth = 1.0;
    int flips = 0;               // 1 mirror left-right, 2 mirror top-bottom
};

// Draws the outline and its middle line over the picture; the item and the
// print job both draw through it. A null canvas gives a null image.
QImage drawLocalizerOutline(const ZeLocalizerOutline& outline);

// The localizer picture attached to an image: the active localizer of the
// image's study, with the image's plane as a green outline and its middle
// line in yellow. A press asks the box for the next localizer.
class ZeLocalizerImage : public QGraphicsObject
{
    Q_OBJECT

public:
    // A picture-less item.
    explicit ZeLocalizerImage(QGraphicsItem* parent = nullptr);
    ZeLocalizerImage(QImage thumbnail, QString sop, int frame, QString recordType, int sourceWidth,
                     int sourceHeight, const int rows[4], const int columns[4], int rowA, int columnA, int rowB,
                     int columnB, double cellWidth, double cellHeight, double lineWidth,
                     QGraphicsItem* parent = nullptr);

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    // w = h = -1: the screen form at the thumbnail's size; otherwise the
    // print form at the picture's size with 10 px lines. Sizes count the
    // thumbnail's logical pixels; `ratio` is the device pixels per logical
    // pixel of the screen form's canvas (its lines and frame as wide in
    // logical pixels at every ratio), the print form ignores it.
    QImage renderImage(double w, double h, qreal ratio = 1.0) const;
    // The values renderImage draws from.
    ZeLocalizerOutline outline(double w, double h, qreal ratio = 1.0) const;

    void setCorner(int corner) { m_corner = corner; }
    int corner() const { return m_corner; }
    void setFlips(int flips) { m_flips = flips; }
    int flips() const { return m_flips; }
    // Fits the thumbnail into (int w, int h), keeping the picture's aspect ratio.
    void resizeTo(double w, double h);

    QString sopInstanceUid() const { return m_sopInstanceUid; }
    int frameNumber() const { return m_frameNumber; }
    QString directoryRecordType() const { return m_directoryRecordType; }
    // The thumbnail, in the device pixels of the screen it was made for
    // (its device pixel ratio says how many per logical pixel).
    QImage picture() const { return m_picture; }
    double scaleX() const { return m_scaleX; }
    double scaleY() const { return m_scaleY; }
    double thumbWidth() const { return m_thumbWidth; }
    double thumbHeight() const { return m_thumbHeight; }
    int sourceWidth() const { return m_sourceWidth; }
    int sourceHeight() const { return m_sourceHeight; }
    const int* cornerRows() const { return m_cornerRows; }
    const int* cornerColumns() const { return m_cornerColumns; }
    const int* middleLine() const { return m_middleLine; }

signals:
    void localizerPressed();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;

private:
    QString m_sopInstanceUid;
    int m_frameNumber = 0;
    QString m_directoryRecordType;
    QImage m_picture;
    QRect m_rect;
    int m_cornerRows[4] = {0, 0, 0, 0};
    int m_cornerColumns[4] = {0, 0, 0, 0};
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    int m_middleLine[4] = {0, 0, 0, 0};
    int m_sourceWidth = 0;
    int m_sourceHeight = 0;
    int m_corner = 2;
    int m_flips = 0;
    double m_thumbWidth = 0.0;
    double m_thumbHeight = 0.0;
    double m_cellWidth = 0.0;
    double m_cellHeight = 0.0;
    double m_lineWidth = 0.0;
};
