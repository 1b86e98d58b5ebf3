#pragma once

#include "ZeButton.h"

#include <QCheckBox>
#include <QPointer>

// The check box of the advanced tool bar that switches the localizer lines on
// and off. Its style follows the screen font of the owner main window.
class ZeLocalizerCheckBox : public ZeButton, public QCheckBox
{
public:
    // `text` is left out when showText is false.
    ZeLocalizerCheckBox(QWidget* ownerWindow, bool showText, const QString& text, QWidget* parent = nullptr);

    void updateStyleSheet() override;

private:
    QPointer<QWidget> m_ownerWindow;
};
