/*
 * Paints a colour table as a gradient brush on a framed rectangle; setTable replaces the brush
 * that the constructor left.
 */
#include "ZeColorTable.h"

#include "ZeAnnotationText.h"

#include <QBrush>
#include <QLinearGradient>
#include <QPen>

ZeColorTable::ZeColorTable(const QRectF& rect, QGraphicsItem* parent)
    : ZeRectItem(rect, QFont(QStringLiteral("Times"), 12), QColor(Qt::white), QColor(Qt::black), parent)
{
    QPen pen(QBrush(Qt::gray), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // A cosmetic pen keeps its width on screen whatever the view's scale.
    pen.setCosmetic(true);
    setPen(pen);
    setZValue(ZeOverlayZ);
}

void ZeColorTable::setTable(const QVector<QRgb>& table)
{
    const int n = table.size();
    if (n == 0)
        return;
    const QRectF bar = rect();
    QLinearGradient gradient(bar.topLeft(), bar.bottomRight());
    // With one entry, n - 1 would be a zero divisor below, so both ends take its colour.
    if (n == 1) {
        gradient.setColorAt(0.0, QColor::fromRgb(table.at(0)));
        gradient.setColorAt(1.0, QColor::fromRgb(table.at(0)));
    } else {
        // Entry n-1-k at k/(n-1): every table spans the bar from top to bottom.
        for (int k = 0; k < n; ++k)
            gradient.setColorAt(double(k) / double(n - 1), QColor::fromRgb(table.at(n - 1 - k)));
    }
    setBrush(QBrush(gradient));
}
