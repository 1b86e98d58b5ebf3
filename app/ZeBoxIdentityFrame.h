#pragma once

#include <QFrame>

// The frame around a box's identity labels; highlighted in yellow while the
// box shows the key-object mark.
class ZeBoxIdentityFrame : public QFrame
{
    Q_OBJECT

public:
    explicit ZeBoxIdentityFrame(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void setHighlighted(bool highlighted);
};
