/*
 * Builds series menu entries and copies them one property at a time, since a QAction cannot be
 * copied.
 */
#include "ZePreviewsBarListMenuAction.h"

ZePreviewsBarListMenuAction::ZePreviewsBarListMenuAction(QObject* parent) : QAction(parent) {}

ZePreviewsBarListMenuAction::ZePreviewsBarListMenuAction(const QString& text, QObject* parent)
    : QAction(text, parent)
{
}

QPointer<ZePreviewsBarListMenuAction> ZePreviewsBarListMenuAction::clone(QObject* parent) const
{
    // With a null parent nothing owns the copy and the caller must delete it.
    QPointer<ZePreviewsBarListMenuAction> copy = new ZePreviewsBarListMenuAction(text(), parent);
    copy->setIcon(icon());
    copy->setToolTip(toolTip());
    copy->setData(data());
    copy->setElement(m_element);
    return copy;
}
