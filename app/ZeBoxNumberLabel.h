#pragma once

#include "ZeBoxIdentityLabel.h"

// The label of a box's top bar that shows the box number counted from 1 (the
// box passes its number plus 1 as the text). Same font as the other identity
// labels, no style sheet of its own.
class ZeBoxNumberLabel : public ZeBoxIdentityLabel
{
    Q_OBJECT

public:
    ZeBoxNumberLabel(QWidget* ownerWindow, const QString& text, QWidget* parent = nullptr,
                     Qt::WindowFlags flags = Qt::WindowFlags());

    void updateStyleSheet() override;
};
