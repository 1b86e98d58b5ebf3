/*
 * Shows a magnifying glass over the image while the button is held. A press scales the displayed
 * image once to the size of its item and puts a lens item in the scene; each move cuts a square
 * from that stored picture around the pointer, enlarges and turns it, and gives it to the same
 * item. Leaving the cell, releasing, resetting or destroying the tool removes the glass. A press
 * always removes the former glass first, so the tool has one at most.
 */
#include "ZeLensTool.h"

#include "ZeBoxHost.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeLente.h"
#include "ZeResources.h"
#include "ZeView.h"
#include "ZeScene.h"
#include "ZeSelectionCell.h"
#include "ZeToolContext.h"

#include <QCursor>
#include <QGraphicsSceneMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Whole units of a setting; values no int holds give 0 (nothing shown).
int wholeUnits(double value)
{
    // The test must come before the conversion, since casting a double that no int can hold is
    // undefined behaviour.
    if (!std::isfinite(value) || std::fabs(value) >= double(std::numeric_limits<int>::max()))
        return 0;
    return int(value);
}

} // namespace

ZeLensTool::~ZeLensTool()
{
    removeLens();
}

ZeLente* ZeLensTool::lensItem() const
{
    return m_lensItem.data();
}

int ZeLensTool::lensSide(double pixelSize, QSizeF cellSize)
{
    // A side set by the user wins; zero means a third of the cell's longer side, so a cell of 900
    // by 600 gives 300.
    if (pixelSize != 0.0)
        return wholeUnits(pixelSize);
    return wholeUnits(std::max(cellSize.width(), cellSize.height()) / 3.0);
}

QImage ZeLensTool::composeLens(const QImage& source, QPointF point, double zoomLevel, int side, double angle,
                               QRect* sourceRect)
{
    const int d = wholeUnits(zoomLevel);
    if (source.isNull() || side <= 0 || d <= 0 || !std::isfinite(point.x()) || !std::isfinite(point.y()))
        return QImage();
    // The square is centred on the point: (100, 80) with a zoom level of 50 gives the corner (75,
    // 55). It may reach past the image's edge, where QImage::copy fills in blank pixels.
    const QRect square(wholeUnits(point.x() - zoomLevel / 2.0), wholeUnits(point.y() - zoomLevel / 2.0), d, d);
    if (sourceRect)
        *sourceRect = square;
    const QImage scaled = source.copy(square).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    if (scaled.isNull())
        return QImage();
    // A 10-bit picture stays 10-bit (smooth scaling may have widened its format).
    const bool tenBit = source.format() == QImage::Format_RGB30 || scaled.format() == QImage::Format_RGB30;
    QImage picture = scaled.convertToFormat(tenBit ? QImage::Format_RGB30 : QImage::Format_ARGB32);
    const int w = scaled.width() / 2;
    const int h = scaled.height() / 2;
    QPainter painter(&picture);
    QTransform turn;
    // The turn is about the middle of the picture, so the point under the pointer stays in the
    // centre of the glass at any rotation.
    turn.translate(w, h);
    turn.rotate(std::isfinite(angle) ? angle : 0.0);
    turn.translate(-w, -h);
    painter.setWorldTransform(turn);
    painter.drawImage(0, 0, scaled);
    painter.end();
    return picture;
}

QImage ZeLensTool::devicePicture(QPointF at)
{
    ZeDicomImage* image = context()->image();
    QImage picture = composeLens(m_lensSource, at, m_zoomLevel, qRound(m_side * m_ratio),
                                 image ? image->rotationAngle() : 0.0, &m_lensSourceRect);
    // Its logical side stays the glass's side, whatever the rounding made of
    // its pixels.
    if (!picture.isNull() && m_side > 0)
        picture.setDevicePixelRatio(double(picture.width()) / m_side);
    return picture;
}

void ZeLensTool::press(QGraphicsSceneMouseEvent* event)
{
    ZeGridBoxItem* box = context()->box();
    ZeDicomImage* image = context()->image();
    if (!event || !box || !image)
        return;
    box->changeCursor(QCursor(Qt::CrossCursor));
    // Set before the early returns below, so that the release restores the cursor even when no
    // glass could be shown.
    m_pressed = true;
    removeLens();

    const ZeBoxHost::LensValues values = box->window() ? box->window()->lensValues() : ZeBoxHost::LensValues();
    m_side = lensSide(values.pixelSize, box->currentCellSize());
    m_zoomLevel = values.imagePixelSize;
    // A tiny cell or a lens set to nothing shows no lens.
    if (m_side <= 0 || wholeUnits(m_zoomLevel) <= 0 || !box->scene())
        return;

    const QRectF bounds = image->boundingRect();
    const int w = qRound(bounds.width());
    const int h = qRound(bounds.height());
    if (w <= 0 || h <= 0)
        return;
    // Scaling to the item's size makes one pixel equal one item unit, so mapped positions can be
    // used as pixel positions. Moves reuse this copy until the next press.
    m_lensSource = image->displayImage().scaled(w, h, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The item's rectangle need not start at zero, while the picture's pixels do.
    const QPointF at = image->mapFromScene(event->scenePos()) - bounds.topLeft();
    // Magnified into the device pixels the glass covers (twice its side on a
    // screen at 200 %).
    m_ratio = box->view() ? qMax<qreal>(1.0, box->view()->devicePixelRatioF()) : 1.0;
    const QImage picture = devicePicture(at);
    if (picture.isNull())
        return;

    auto* lens = new ZeLente(picture, values.border);
    lens->setPos(event->scenePos() - QPointF(m_side / 2, m_side / 2));
    // Keeps the glass above the other items of the scene.
    lens->setZValue(std::numeric_limits<int>::max());
    box->scene()->addItem(lens);
    m_lensItem = lens;
    // Set last, so move does nothing when the press gave up earlier.
    m_lensActive = true;
}

void ZeLensTool::move(QGraphicsSceneMouseEvent* event)
{
    ZeGridBoxItem* box = context()->box();
    ZeDicomImage* image = context()->image();
    if (!event || !box || !image || !m_lensActive || !m_lensItem)
        return;
    const QPointF pointer = event->scenePos();
    const QSizeF cell = box->currentCellSize();
    const double spacing = box->gridThickness();
    const QPointF frame = box->selectionCell() ? box->selectionCell()->pos() : QPointF();
    // The cell's inner area starts one grid thickness inside the frame: a frame at (0, 0) with a
    // thickness of 2 starts it at (2, 2).
    const QRectF cellRect(frame.x() + spacing, frame.y() + spacing, wholeUnits(cell.width()),
                          wholeUnits(cell.height()));
    if (!cellRect.contains(pointer)) {
        // Gone until the next press; the cross cursor stays.
        removeLens();
        return;
    }
    const QRectF bounds = image->boundingRect();
    const QPointF at = image->mapFromScene(pointer) - bounds.topLeft();
    const QImage picture = devicePicture(at);
    // The glass keeps its last picture and place when no new picture can be made.
    if (picture.isNull())
        return;
    m_lensItem->setPicture(picture);
    m_lensItem->setPos(pointer - QPointF(m_side / 2, m_side / 2));
}

void ZeLensTool::release(QGraphicsSceneMouseEvent*)
{
    removeLens();
    // The lens cursor comes back after every press, also when the pointer
    // left the cell and the glass went before the release.
    if (m_pressed) {
        m_pressed = false;
        if (ZeGridBoxItem* box = context()->box())
            box->changeCursor(ZeResources::cursor(QStringLiteral(":/resources/view.png"), 12, 12,
                                                  box->devicePixelRatioF()));
    }
}

void ZeLensTool::reset()
{
    removeLens();
    // Forgets the press, so a release that follows leaves the cursor alone.
    m_pressed = false;
}

void ZeLensTool::removeLens()
{
    m_lensActive = false;
    ZeLente* lens = m_lensItem.data();
    // Cleared before the item is deleted, so the tool keeps no pointer to it and a second call
    // simply returns.
    m_lensItem = nullptr;
    if (!lens)
        return;
    // A scene owns its items; taking the lens out first hands it back to this tool, which then
    // deletes it.
    if (QGraphicsScene* scene = lens->scene())
        scene->removeItem(lens);
    delete lens;
}
