/*
 * Keeps the base label's font but clears the style sheet, which the base constructor has already
 * set by the time this constructor runs.
 */
#include "ZeBoxNumberLabel.h"

ZeBoxNumberLabel::ZeBoxNumberLabel(QWidget* ownerWindow, const QString& text, QWidget* parent,
                                   Qt::WindowFlags flags)
    : ZeBoxIdentityLabel(ownerWindow, text, parent, flags)
{
    ZeBoxNumberLabel::updateStyleSheet();
}

void ZeBoxNumberLabel::updateStyleSheet()
{
    setFont(identityFont());
    setStyleSheet(QString());
}
