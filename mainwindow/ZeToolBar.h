#pragma once

#include <QToolBar>

class ZeWindow;

// A tool bar of the main window: movable by the user, never floating, and
// docked at the top or the bottom only.
//
// Every command stays on the bar when its buttons are wider than the window
// (long labels of the Italian and German catalogues, a measure button that
// reads "Morphometry"): labels of several words go on two lines, widest
// first, and only then do the widest buttons show their icon alone, with
// their label as tool tip. The bar fits itself again whenever a label or its
// width changes.
class ZeToolBar : public QToolBar
{
    Q_OBJECT

public:
    ZeToolBar(const QString& title, ZeWindow* parent);

    // The width the bar's buttons ask for, all of them at full size.
    int neededWidth() const;
    // The width the bar has: its window's.
    int availableWidth() const;

protected:
    bool event(QEvent* event) override;

private:
    void fitToWidth();
    bool fitPending = false;
    bool fitting = false;
    // Margins, handle and spacing of the bar's layout (-1: not measured yet).
    mutable int overhead = -1;
};
