/*
 * Supplies the parts of a thumbnail list: a panel tied to a box number, a scroll area that reports
 * its moves, and a heading that cuts or wraps its text. The heading keeps the full text apart from
 * the shown one, because each resize cuts anew from the full text; cutting the shown text could
 * not bring letters back.
 */
#include "ZePreviewWidgets.h"

#include "ZeScreenFont.h"

#include <QScrollBar>

namespace {
constexpr int ScrollAreaMinimumWidth = 140;
}

ZePreviewWidget::ZePreviewWidget(int boxNumber, QWidget* parent, Qt::WindowFlags flags)
    : QWidget(parent, flags), ZeBoxObject(boxNumber)
{
}

ZeScrollArea::ZeScrollArea(QWidget* parent) : QScrollArea(parent)
{
    setWidgetResizable(true);
    setAlignment(Qt::AlignHCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumWidth(ScrollAreaMinimumWidth);
}

void ZeScrollArea::centerOnClick(const QPoint& point)
{
    // The scroll bar clamps the value, so a row near the end may stay below the top.
    verticalScrollBar()->setValue(point.y());
}

void ZeScrollArea::scrollContentsBy(int dx, int dy)
{
    // The base class moves the contents first, so directly connected slots see the new position.
    QScrollArea::scrollContentsBy(dx, dy);
    emit scrollAreaMoved();
}

ZePreviewStudyLabel::ZePreviewStudyLabel(QWidget* ownerWindow, const QString& text, int width, bool elide,
                                         QWidget* parent, Qt::WindowFlags flags)
    : QLabel(parent, flags), m_elide(elide), m_fullText(text), m_ownerWindow(ownerWindow)
{
    setTextFormat(Qt::PlainText);
    if (elide) {
        setText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, width));
    } else {
        setWordWrap(true);
        setText(m_fullText);
    }
    updateStyleSheet();
}

void ZePreviewStudyLabel::updateStyleSheet()
{
    setStyleSheet(QStringLiteral("QLabel { ") + ZeScreenFont::fragment(m_ownerWindow) +
                  QStringLiteral("border: 1px solid #8f8f91;}"));
}

void ZePreviewStudyLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    if (!m_elide)
        return;
    const QString elided = fontMetrics().elidedText(m_fullText, Qt::ElideRight, width());
    // A very narrow label can yield an empty text; the previous text then stays.
    if (!elided.isEmpty())
        setText(elided);
}
