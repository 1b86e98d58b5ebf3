#pragma once

#include <QFrame>

// The frame of the advanced tool bar that holds the "Choose localizer" button
// and the localizer check box.
class ZeLocalizerFrame : public QFrame
{
public:
    explicit ZeLocalizerFrame(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
};
