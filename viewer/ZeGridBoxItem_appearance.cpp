// Appearance of a box: the window's colours, annotation font, rulers' pen
// and the tool's cursor. The box keeps each value for the cells it makes
// later and gives it to the cells it already has.
#include "ZeGridBoxItem.h"

#include "ZeGridItem.h"
#include "ZeScene.h"
#include "ZeSelectionCell.h"
#include "ZeView.h"

#include <QBrush>

void ZeGridBoxItem::changeAnnotationColor(QColor color)
{
    if (color.isValid())
        m_annotationColor = color;
    for (ZeGridItem* cell : allGridItems())
        cell->setAnnotationStyle(m_annotationFont, m_annotationColor);
}

void ZeGridBoxItem::changeAnnotationFont(QFont font)
{
    m_annotationFontChanged = true;
    m_annotationFont = font;
    for (ZeGridItem* cell : allGridItems())
        cell->setAnnotationStyle(m_annotationFont, m_annotationColor);
}

void ZeGridBoxItem::changeGridColor(QColor color)
{
    if (color.isValid())
        m_gridColor = color;
    for (ZeGridItem* cell : allGridItems())
        cell->setColor(m_gridColor);
}

void ZeGridBoxItem::changeMisureColor(QColor color)
{
    if (!color.isValid())
        return;
    m_measureColor = color;
    m_randomMeasureColor = false;
}

void ZeGridBoxItem::changeRulesPen(QPen pen)
{
    m_rulesPen = pen;
    for (ZeGridItem* cell : allGridItems())
        cell->setRulesPen(m_rulesPen);
}

void ZeGridBoxItem::changeSelectionColor(QColor color)
{
    if (!color.isValid())
        return;
    m_selectionColor = color;
    if (!m_selectionCell)
        return;
    QPen pen = m_selectionCell->pen();
    pen.setColor(color);
    m_selectionCell->setPen(pen);
    m_selectionCell->setBrush(QBrush(color, Qt::Dense3Pattern));
    update();
    if (m_view)
        m_view->viewport()->update();
    if (m_scene)
        m_scene->update();
}

void ZeGridBoxItem::changeCursor(QCursor cursor)
{
    if (m_view)
        m_view->setCursor(cursor);
}
