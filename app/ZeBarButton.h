#pragma once

#include "ZeBoxObject.h"

#include <QPointer>
#include <QToolButton>

// A button of a box's top bar. When it is resized its text is cut with an
// ellipsis to its width; the cut text replaces the text, so a wider button
// does not bring the cut part back.
class ZeBarButton : public QToolButton, public ZeBoxObject
{
    Q_OBJECT

public:
    ZeBarButton(QWidget* ownerWindow, int boxNumber, QWidget* parent = nullptr);
    explicit ZeBarButton(QWidget* ownerWindow, QWidget* parent = nullptr);

    void updateStyleSheet() override;

    QWidget* ownerWindow() const { return m_ownerWindow; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QPointer<QWidget> m_ownerWindow;
};

// A button of the PDF viewers' tool bars: the bar style without a font size.
class ZePdfToolbarButton : public QToolButton, public ZeBoxObject
{
    Q_OBJECT

public:
    explicit ZePdfToolbarButton(QWidget* parent = nullptr);

    void updateStyleSheet() override;
};
