/*
 * Two tool buttons that build their style sheets from the shared pieces, at construction and again
 * whenever updateStyleSheet() is called. Only the first adds a font fragment, taken from its owner
 * window, and cuts its text to fit on resize.
 */
#include "ZeBarButton.h"

#include "ZeButtonStyles.h"
#include "ZeScreenFont.h"

ZeBarButton::ZeBarButton(QWidget* ownerWindow, int boxNumber, QWidget* parent)
    : QToolButton(parent), ZeBoxObject(boxNumber), m_ownerWindow(ownerWindow)
{
    ZeBarButton::updateStyleSheet();
}

ZeBarButton::ZeBarButton(QWidget* ownerWindow, QWidget* parent) : ZeBarButton(ownerWindow, 0, parent) {}

void ZeBarButton::updateStyleSheet()
{
    using namespace ZeButtonStyles;
    // The border piece leaves its block open and the gradient closes it, so the font fragment has
    // to stand between them.
    const QString sheet = buttonBorder() + ZeScreenFont::fragment(m_ownerWindow) + buttonGradient();
    setBaseStyleSheet(sheet);
    setStyleSheet(sheet);
}

void ZeBarButton::resizeEvent(QResizeEvent* event)
{
    QToolButton::resizeEvent(event);
    setText(fontMetrics().elidedText(text(), Qt::ElideRight, width()));
}

ZePdfToolbarButton::ZePdfToolbarButton(QWidget* parent) : QToolButton(parent)
{
    ZePdfToolbarButton::updateStyleSheet();
}

void ZePdfToolbarButton::updateStyleSheet()
{
    setStyleSheet(ZeButtonStyles::buttonBorder() + ZeButtonStyles::buttonGradient());
}
