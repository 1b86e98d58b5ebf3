#pragma once

#include <QLabel>
#include <QPointer>

// A bold label of a box's top bar that shows the box's identity (its number,
// the key-object mark). Its font follows the screen font rule of the owner
// main window, 12 pixels when there is no large screen or no owner.
class ZeBoxIdentityLabel : public QLabel
{
    Q_OBJECT

public:
    ZeBoxIdentityLabel(QWidget* ownerWindow, const QString& text, QWidget* parent = nullptr,
                       Qt::WindowFlags flags = Qt::WindowFlags());
    explicit ZeBoxIdentityLabel(QWidget* ownerWindow, QWidget* parent = nullptr,
                                Qt::WindowFlags flags = Qt::WindowFlags());

    // Set by the owning box while the label shows the key-object mark.
    bool isMarked() const { return m_marked; }
    void setMarked(bool marked) { m_marked = marked; }

    QWidget* ownerWindow() const { return m_ownerWindow; }

    // Style hook: rebuilds the font and the style sheet.
    virtual void updateStyleSheet();

protected:
    // The font of the identity labels for the owner window's screen.
    QFont identityFont() const;

private:
    bool m_marked = false;
    QPointer<QWidget> m_ownerWindow;
};
