#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class ZeDialogs;

// One of the 36 cells of the grid menu. A mouse move over it reports its
// row and column; painted highlighted it fills dark gray once and then drops
// the highlight.
class ZeGridWidget : public QWidget
{
    Q_OBJECT

public:
    ZeGridWidget(int row, int column, QWidget* parent = nullptr);

    int row() const { return m_row; }
    int column() const { return m_column; }
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool highlighted) { m_highlighted = highlighted; }

    QSize sizeHint() const override;

signals:
    void repaintGrid(int row, int column);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_row = 0;
    int m_column = 0;
    bool m_highlighted = false;
};

// The panel of the "Grid" button in which the user chooses, by pointing,
// how many rows and columns (1 to 6 each) of cells the current box shows.
// A child of the main window laid over it, not a window of its own.
class ZeGridMenu : public QWidget
{
    Q_OBJECT

public:
    static constexpr int Side = 6;

    // `receiver` is the main window; it becomes the panel's parent.
    ZeGridMenu(QWidget* openingButton, QWidget* receiver);

    QSize sizeHint() const override;

    const QList<ZeGridWidget*>& cells() const { return m_cells; }
    QString labelText() const;
    QString labelStyleSheet() const;
    int hoveredRow() const { return m_hoveredRow; }
    int hoveredColumn() const { return m_hoveredColumn; }

signals:
    // The rows and columns chosen, each 1 to 6.
    void changeGrid(int rows, int columns);

public slots:
    void showOrHide();
    void repaintGridItem(int row, int column);
    void cleanText();
    void closeOnExit();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool notAllowed(int column) const;

    QList<ZeGridWidget*> m_cells;
    QLabel* m_label = nullptr;
    QPointer<QWidget> m_openingButton;
    int m_hoveredRow = -1;
    int m_hoveredColumn = -1;
    bool m_entered = false;
    ZeDialogs* m_mainWindow = nullptr;
};
