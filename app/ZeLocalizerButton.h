#pragma once

#include "ZeButton.h"

#include <QPointer>
#include <QToolButton>

// The "Choose localizer" button of the advanced tool bar. Its style follows
// the screen font of the owner main window.
class ZeLocalizerButton : public QToolButton, public ZeButton
{
    Q_OBJECT

public:
    ZeLocalizerButton(QWidget* ownerWindow, bool showText, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    void updateStyleSheet() override;

private:
    QPointer<QWidget> m_ownerWindow;
};
