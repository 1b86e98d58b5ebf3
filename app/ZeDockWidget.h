#pragma once

#include <QDockWidget>

// A dock of the main window (previews, reports, print preview): left or
// right only, closable, not movable or floatable by the user.
class ZeDockWidget : public QDockWidget
{
    Q_OBJECT

public:
    explicit ZeDockWidget(const QString& title, QWidget* parent = nullptr,
                          Qt::WindowFlags flags = Qt::WindowFlags());

    // Style hook, run again by the main window when it recomputes styles.
    void updateStyleSheet();

    // Whether the main window already gave the floating dock its first geometry.
    bool isPlaced() const { return m_placed; }
    void setPlaced(bool placed) { m_placed = placed; }

private:
    bool m_placed = false;
};
