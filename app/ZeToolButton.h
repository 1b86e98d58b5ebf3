#pragma once

#include "ZeButton.h"

#include <QPointer>
#include <QToolButton>

class QAction;

// A button of the main window's tool bars: with the show-text flag its text
// stands under its icon, without it the button is an icon-only square of
// 40 x 40. Its style follows the owner window's screen font.
class ZeToolButton : public QToolButton, public ZeButton
{
    Q_OBJECT

public:
    ZeToolButton(QWidget* ownerWindow, bool showText, const QString& text, const QIcon& icon,
                 QWidget* parent = nullptr, int boxNumber = 0);

    QSize minimumSizeHint() const override;
    void updateStyleSheet() override;

    QWidget* ownerWindow() const { return m_ownerWindow; }

    // A compact button is as narrow as an icon-only one (its height stays),
    // for tool bars that would not hold every button otherwise.
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }

private:
    QPointer<QWidget> m_ownerWindow;
    bool m_compact = false;
};

// A tool button with a drop-down of tools: a click repeats the tool last
// chosen from its menu, which the main window stores with setCurrentAction.
class ZeListButton : public QToolButton, public ZeButton
{
    Q_OBJECT

public:
    ZeListButton(QWidget* ownerWindow, bool showText, const QIcon& icon, const QString& text,
                 QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;
    void updateStyleSheet() override;

    void setCurrentAction(QAction* action);
    QAction* currentAction() const;
    QWidget* ownerWindow() const { return m_ownerWindow; }

    // As ZeToolButton::setCompact.
    void setCompact(bool compact);
    bool isCompact() const { return m_compact; }

private:
    QPointer<QAction> m_currentAction;
    QPointer<QWidget> m_ownerWindow;
    bool m_compact = false;
};

// The page buttons of the print preview: icon only, auto-raise, no style sheet.
class ZePrintPreviewToolButton : public QToolButton
{
    Q_OBJECT

public:
    explicit ZePrintPreviewToolButton(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    // Nothing to rebuild; the window runs it with the other style hooks.
    void updateStyleSheet() {}
};
