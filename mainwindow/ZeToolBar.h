#pragma once

#include <QToolBar>

class ZeWindow;

// A tool bar of the main window: movable by the user, never floating, and
// docked at the top or the bottom only.
//
// Every command stays on the bar when its buttons are wider than the window
// (laptop screens, long labels of the Italian and German catalogues, a
// measure button that reads "Morphometry"). Step by step, each step only
// when the one before was not enough: the buttons become as narrow as their
// content allows, labels of several words go on two lines (widest first),
// the widest buttons show their icon alone (their label kept as tool tip),
// and last the localizer check box drops its label. The bar fits itself
// again from the full labels whenever its width, a label or the set of
// buttons changes, so it also grows back when the window grows.
class ZeToolBar : public QToolBar
{
    Q_OBJECT

public:
    ZeToolBar(const QString& title, ZeWindow* parent);

    // The width the bar's widgets ask for as they are now.
    int neededWidth() const;
    // The width the bar has: its window's.
    int availableWidth() const;

protected:
    bool event(QEvent* event) override;

private:
    void fitToWidth();
    QList<class QAbstractButton*> shownButtons() const;
    QString signature() const;
    bool meantToShow(const QWidget* widget) const;
    bool fitPending = false;
    bool fitting = false;
    // The state the last fit left behind; a fit with nothing changed since
    // does nothing.
    QString fitted;
    int refits = 0;
};
