#pragma once

#include <QString>

// Mix-in of the small widgets that belong to one grid box or to the main
// window's tool bars: each knows the number of the box it serves, so that a
// signal from it can be routed to that box, and can rebuild its style sheet
// when the main window moves to a screen of another size. It is not a
// QObject; the widgets take it as a further base.
class ZeBoxObject
{
public:
    explicit ZeBoxObject(int boxNumber = 0);
    virtual ~ZeBoxObject();

    // The number (0-based) of the box the widget belongs to.
    virtual void setBoxNumber(int number);
    virtual void setBaseStyleSheet(const QString& styleSheet);
    virtual QString baseStyleSheet() const;
    // Rebuilds the widget's style sheet; nothing here.
    virtual void updateStyleSheet();

    int boxNumber() const { return m_boxNumber; }

protected:
    int m_boxNumber = 0;
    QString m_baseStyleSheet;
};
