#include "ZeAnnotationText.h"

#include "ZeTextOutline.h"

#include <QAbstractTextDocumentLayout>
#include <QFontInfo>
#include <QPainter>
#include <QTextDocument>

ZeAnnotationText::ZeAnnotationText(int position, QGraphicsItem* parent)
    : QGraphicsTextItem(parent), m_position(position)
{
    setDefaultTextColor(Qt::white);
    setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
    setZValue(ZeOverlayZ);
}

void ZeAnnotationText::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget)
{
    // The rim is the document's layout drawn again in the rim's colour at a
    // few offsets: the layout is made once, only its glyphs are drawn again.
    QTextDocument* text = document();
    if (painter && text && !text->isEmpty()) {
        QAbstractTextDocumentLayout::PaintContext context;
        context.palette.setColor(QPalette::Text, zeOutlineColour(defaultTextColor()));
        QAbstractTextDocumentLayout* layout = text->documentLayout();
        for (const QPointF& offset : zeOutlineOffsets(QFontInfo(font()).pixelSize())) {
            painter->translate(offset);
            layout->draw(painter, context);
            painter->translate(-offset);
        }
    }
    QGraphicsTextItem::paint(painter, option, widget);
}
