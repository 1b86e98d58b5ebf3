/*
 * Wraps the owner window's font fragment in a check box rule. An empty fragment leaves an empty
 * rule, so the default font stays; call updateStyleSheet() again when the font size changes.
 */
#include "ZeLocalizerCheckBox.h"

#include "ZeScreenFont.h"

ZeLocalizerCheckBox::ZeLocalizerCheckBox(QWidget* ownerWindow, bool showText, const QString& text,
                                         QWidget* parent)
    : ZeButton(0, showText), QCheckBox(showText ? text : QString(), parent), m_ownerWindow(ownerWindow)
{
    ZeLocalizerCheckBox::updateStyleSheet();
}

void ZeLocalizerCheckBox::updateStyleSheet()
{
    setStyleSheet(QStringLiteral("QCheckBox {") + ZeScreenFont::fragment(m_ownerWindow) + QStringLiteral("}"));
}
