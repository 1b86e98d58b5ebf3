#pragma once

#include "ZeBoxObject.h"

// The box-object mix-in of the program's buttons. With the show-text flag set
// a button shows its text under its icon; without it, it is an icon-only
// button of fixed size.
class ZeButton : public ZeBoxObject
{
public:
    explicit ZeButton(int boxNumber = 0, bool showText = false);
    ~ZeButton() override;

    bool showText() const { return m_showText; }
    void setShowText(bool show) { m_showText = show; }

protected:
    bool m_showText = false;
};
