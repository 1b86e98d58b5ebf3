/*
 * A panel of cells in which the mouse picks a grid size. Each cell reports mouse movement to the
 * panel, which records the hovered row and column, updates its label and highlights the cells up
 * to that point. A press emits the size counted from 1 and closes the panel; leaving the panel
 * clears the choice and closes it too. showOrHide() opens it and starts a timer that closes it
 * again if the mouse never enters.
 */
#include "ZeGridMenu.h"

#include "ZeDialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

namespace {
constexpr int CellSide = 80;
constexpr int PanelSide = 200;
constexpr int CloseUnenteredMs = 1000;
constexpr int Spacing = 2;
constexpr int Margin = 10;
} // namespace

ZeGridWidget::ZeGridWidget(int row, int column, QWidget* parent)
    : QWidget(parent), m_row(row), m_column(column)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // Without tracking, Qt would send move events only while a mouse button is held down, and
    // hovering would select nothing.
    setMouseTracking(true);
}

QSize ZeGridWidget::sizeHint() const
{
    return QSize(CellSide, CellSide);
}

void ZeGridWidget::mouseMoveEvent(QMouseEvent* event)
{
    QWidget::mouseMoveEvent(event);
    emit repaintGrid(m_row, m_column);
}

void ZeGridWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect area(0, 0, width() - 1, height() - 1);
    painter.fillRect(area, Qt::white);
    if (m_highlighted) {
        painter.fillRect(area, QBrush(Qt::darkGray, Qt::SolidPattern));
        // The highlight is used up by one paint; the panel sets it again for each cell before
        // every repaint it asks for.
        m_highlighted = false;
    }
}

ZeGridMenu::ZeGridMenu(QWidget* openingButton, QWidget* receiver)
    : QWidget(nullptr), m_openingButton(openingButton), m_mainWindow(ZeDialogs::of(receiver))
{
    // Signal to signal: the panel's choice is emitted again by the opening button, so listeners
    // need to know only the button.
    if (openingButton)
        connect(this, SIGNAL(changeGrid(int, int)), openingButton, SIGNAL(gridsChanged(int, int)));
    setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    for (int r = 0; r < Side; ++r) {
        for (int c = 0; c < Side; ++c) {
            auto* cell = new ZeGridWidget(r, c);
            m_cells.append(cell);
            grid->addWidget(cell, r, c);
            connect(cell, &ZeGridWidget::repaintGrid, this, &ZeGridMenu::repaintGridItem);
        }
    }
    layout->addLayout(grid);
    m_label = new QLabel;
    m_label->setTextFormat(Qt::PlainText);
    layout->addWidget(m_label, 0, Qt::AlignHCenter);
    // Needs the label and the cells to exist; it also puts the hovered position at -1, meaning no
    // choice yet.
    cleanText();
    layout->setSpacing(Spacing);
    layout->setContentsMargins(Margin, Margin, Margin, Margin);
    // Makes the panel a child of the receiver, which then owns it and sets the coordinates in
    // which move() places it.
    setParent(receiver);
    setMaximumSize(PanelSide, PanelSide);
    hide();
}

QSize ZeGridMenu::sizeHint() const
{
    return QSize(PanelSide, PanelSide);
}

QString ZeGridMenu::labelText() const
{
    return m_label->text();
}

QString ZeGridMenu::labelStyleSheet() const
{
    return m_label->styleSheet();
}

void ZeGridMenu::showOrHide()
{
    if (isVisible()) {
        m_entered = false;
        hide();
        return;
    }
    show();
    m_entered = false;
    // With the panel as context object, the timer's call is dropped if the panel is destroyed
    // first.
    QTimer::singleShot(CloseUnenteredMs, this, &ZeGridMenu::closeOnExit);
    if (m_openingButton && parentWidget())
        move(parentWidget()->mapFromGlobal(m_openingButton->mapToGlobal(QPoint(0, m_openingButton->height() - 1))));
    // As a child widget the panel could lie under its siblings, so it is also raised.
    activateWindow();
    raise();
}

bool ZeGridMenu::notAllowed(int column) const
{
    // The column counts from 0, so even indexes are odd column counts: index 0 (one column) and
    // index 2 (three) are refused, index 1 (two) is allowed. The rule applies only while the main
    // window spans two screens and has its boxes in one column.
    return m_mainWindow && m_mainWindow->layoutIsOpenGL() && m_mainWindow->boxesInOneColumn() &&
           column % 2 == 0;
}

void ZeGridMenu::repaintGridItem(int row, int column)
{
    m_hoveredRow = row;
    m_hoveredColumn = column;
    // Indexes become counts here: row 1 and column 2 read "2x3" after the colon.
    QString text = tr("Matrix") + QStringLiteral(" : ") + QString::number(row + 1) + QStringLiteral("x") +
                   QString::number(column + 1);
    if (m_mainWindow) {
        if (notAllowed(column)) {
            text += QStringLiteral(" (%1)").arg(tr("Not allowed"));
            m_label->setStyleSheet(QStringLiteral("QLabel { color : red; }"));
        } else {
            m_label->setStyleSheet(QStringLiteral("QLabel { color : black; }"));
        }
    }
    m_label->setText(text);
    for (ZeGridWidget* cell : qAsConst(m_cells)) {
        // Marks the rectangle from the top left cell to the hovered one: row 1, column 2
        // highlights 2 x 3 = 6 cells.
        cell->setHighlighted(cell->row() <= row && cell->column() <= column);
        cell->repaint();
    }
}

void ZeGridMenu::cleanText()
{
    m_label->setText(tr("Cancel"));
    for (ZeGridWidget* cell : qAsConst(m_cells)) {
        cell->setHighlighted(false);
        cell->repaint();
    }
    m_hoveredRow = -1;
    m_hoveredColumn = -1;
}

void ZeGridMenu::closeOnExit()
{
    // Once the mouse has been inside, closing is left to leaveEvent() or a press.
    if (!m_entered)
        close();
}

void ZeGridMenu::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
    m_entered = true;
}

void ZeGridMenu::leaveEvent(QEvent* event)
{
    QWidget::leaveEvent(event);
    // Resets the choice before closing, so the next opening starts with no cell selected.
    cleanText();
    close();
}

void ZeGridMenu::mousePressEvent(QMouseEvent*)
{
    // The cells do not handle presses, so Qt passes them up to the panel. The last hovered cell
    // counts, even if the pointer has since moved onto the margin; with none hovered, the press
    // only closes the panel.
    if (m_hoveredRow >= 0 && m_hoveredColumn >= 0) {
        // A refused size leaves the panel open, so that another cell can be picked.
        if (notAllowed(m_hoveredColumn))
            return;
        emit changeGrid(m_hoveredRow + 1, m_hoveredColumn + 1);
    }
    close();
}

void ZeGridMenu::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), Qt::gray);
}
