/*
 * Shows a measurement's value as text and keeps its measured rectangle, its colours and an
 * optional connector. Each constructor ends up in setUp, which applies flags, font and colour
 * before a text is set. When the label moves inside a scene, itemChange passes the new position on
 * to the connector. The label deletes the connector only while that has neither a scene nor a
 * parent item.
 */
#include "ZeSceneText.h"

#include <QGraphicsScene>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

ZeSceneText::ZeSceneText(QGraphicsItem* parent)
    : ZeSceneText(QFont(), QColor(Qt::green), QColor(Qt::black), QColor(Qt::red), false, parent)
{
}

ZeSceneText::ZeSceneText(QFont font, QColor color, QColor extraColor, QColor selectedColor, bool hasConnector,
                         QGraphicsItem* parent)
    : ZeResizableItem(parent), ZeMisureSelectable(false, color, selectedColor), m_extraColor(extraColor),
      m_font(font), m_hasConnector(hasConnector)
{
    setUp();
    if (m_hasConnector) {
        m_connector = new ZeTextSpline(color, selectedColor, nullptr);
        m_connector->setLabel(this);
        m_connector->hide();
    }
}

ZeSceneText::ZeSceneText(const ZeSceneText* other, QGraphicsItem* parent)
    : ZeResizableItem(parent), ZeMisureSelectable(false, other->color, other->selectedColor),
      m_value(other->m_value), m_extraColor(other->m_extraColor), m_value2(other->m_value2),
      m_radius(other->m_radius), m_font(other->m_font), m_lines(other->m_lines), m_distance(other->m_distance),
      m_value3(other->m_value3), m_hasConnector(other->m_hasConnector)
{
    // setUp empties m_textRect, so the rectangle is copied after it; setPlainText, unlike setText,
    // leaves it alone and emits no resizeParent. The connector comes last, so the setPos above it
    // finds none to move.
    setUp();
    setPos(other->pos());
    setPlainText(other->toPlainText());
    setScreenOffset(other->screenOffset());
    m_textRect = other->m_textRect;
    if (other->m_connector && m_hasConnector) {
        m_connector = new ZeTextSpline(other->m_connector, nullptr);
        m_connector->setLabel(this);
        m_connector->setVisible(other->m_connector->isVisible());
    }
}

ZeSceneText::~ZeSceneText()
{
    // A connector that was never placed is still the label's; a placed one
    // stays with its group and no longer refers to the label.
    if (!m_connector)
        return;
    // Cleared before the delete, so the connector no longer points at a label that is being
    // destroyed.
    m_connector->setLabel(nullptr);
    if (!m_connector->scene() && !m_connector->parentItem())
        delete m_connector;
}

void ZeSceneText::setUp()
{
    // Drawn at screen size and never mirrored: a flipped image keeps its
    // texts readable and only moves them.
    setFlag(QGraphicsItem::ItemIsSelectable, true);
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    // Without this flag Qt sends no ItemPositionChange, and the connector would not follow the
    // label.
    if (m_hasConnector)
        setFlag(QGraphicsItem::ItemSendsGeometryChanges, true);
    setZValue(12);
    setFont(m_font);
    setDefaultTextColor(color);
    pen = QPen(color);
    // An empty rectangle: QRect's width is right - left + 1, here 0.
    m_textRect = QRect(QPoint(0, 0), QPoint(-1, -1));
    m_metrics = std::make_unique<QFontMetrics>(font());
}

void ZeSceneText::setText(const QString& text)
{
    prepareGeometryChange();
    setPlainText(text);
    // The widest line gives the width and the sum of the line heights the height: lines of 40x12
    // and 60x12 make 60x24.
    if (text.contains(QLatin1Char('\n'))) {
        const QStringList lines = text.split(QLatin1Char('\n'));
        QRect widest;
        int height = 0;
        bool first = true;
        for (const QString& line : lines) {
            const QRect r = m_metrics->boundingRect(line);
            if (first || r.width() > widest.width())
                widest = r;
            first = false;
            height += r.height();
        }
        widest.setBottom(widest.top() + height - 1);
        m_textRect = widest;
    } else {
        m_textRect = m_metrics->boundingRect(text);
    }
    // Shifts the rectangle to the origin at the same size. Right and bottom are set first because
    // they need the old left and top: left 2 and right 61 become 0 and 59, still 60 wide.
    m_textRect.setRight(m_textRect.right() - m_textRect.left());
    m_textRect.setBottom(m_textRect.bottom() - m_textRect.top());
    m_textRect.setLeft(0);
    m_textRect.setTop(0);
    emit resizeParent();
    update();
}

void ZeSceneText::setPointSize(int size)
{
    m_font.setPointSize(size);
    setFont(m_font);
    // setText measures with m_metrics, so it must match the new font; m_textRect keeps its size
    // until the next setText.
    m_metrics = std::make_unique<QFontMetrics>(font());
}

double ZeSceneText::labelHeight() const
{
    return QFontMetrics(font()).boundingRect(toPlainText()).height();
}

double ZeSceneText::labelWidth() const
{
    return QFontMetrics(font()).boundingRect(toPlainText()).width();
}

void ZeSceneText::setSelected(bool on)
{
    setDefaultTextColor(on ? selectedColor : color);
    update();
}

QVariant ZeSceneText::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // The notice comes before the move, so the new position is in value while pos() still returns
    // the old one.
    if (change == ItemPositionChange && scene() && m_hasConnector && m_connector)
        m_connector->setPoints(value.toPointF(), m_connector->pos());
    return ZeResizableItem::itemChange(change, value);
}

void ZeSceneText::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    QStyleOptionGraphicsItem plain(*option);
    plain.state = QStyle::State_None;
    ZeResizableItem::paint(painter, &plain, widget);
    if (!m_hasConnector || !m_connector)
        return;
    QPen frame(QBrush(defaultTextColor(), Qt::SolidPattern), 1.0, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    frame.setCapStyle(Qt::RoundCap);
    frame.setCosmetic(true);
    painter->setPen(frame);
    painter->setBrush(Qt::transparent);
    painter->drawRect(boundingRect());
}
