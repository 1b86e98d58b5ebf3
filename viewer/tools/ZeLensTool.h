#pragma once

#include "ZeMouseTool.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QSizeF>

class ZeLente;

// The magnifying lens (window action 21): while the button is held, a round
// glass over the pointer shows the square of the current image around it,
// magnified, until the pointer leaves the current cell.
class ZeLensTool : public ZeMouseTool
{
public:
    using ZeMouseTool::ZeMouseTool;
    ~ZeLensTool() override;

    void press(QGraphicsSceneMouseEvent* event) override;
    void move(QGraphicsSceneMouseEvent* event) override;
    void release(QGraphicsSceneMouseEvent* event) override;
    void reset() override;

    bool lensActive() const { return m_lensActive; }
    ZeLente* lensItem() const;
    QImage lensSource() const { return m_lensSource; }
    QRect lensSourceRect() const { return m_lensSourceRect; }

    // The side of the lens: the setting truncated when it is not 0, else a
    // third of the larger cell side; 0 or less shows no lens.
    static int lensSide(double pixelSize, QSizeF cellSize);
    // The square of `source` of side `zoomLevel` around `point` (in the
    // source's pixels) scaled to `side` and turned by `angle` degrees; the
    // square taken goes to *sourceRect. Null when nothing can be shown.
    static QImage composeLens(const QImage& source, QPointF point, double zoomLevel, int side, double angle,
                              QRect* sourceRect = nullptr);

private:
    void removeLens();
    // The lens picture at `at` (in the source's pixels), in the device
    // pixels of the glass's side.
    QImage devicePicture(QPointF at);

    bool m_lensActive = false;
    bool m_pressed = false;
    QPointer<ZeLente> m_lensItem;
    QImage m_lensSource;
    QRect m_lensSourceRect;
    int m_side = 0;
    qreal m_ratio = 1.0;
    double m_zoomLevel = 0.0;
};
