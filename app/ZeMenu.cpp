/*
 * Composes the menu's style as text and hands it to setBaseStyleSheet(), without applying it
 * through setStyleSheet() here.
 */
#include "ZeMenu.h"

ZeMenu::ZeMenu(QWidget* parent) : QMenu(parent)
{
    // This runs ZeMenu's version even for a subclass, which would have to call its own override
    // itself.
    updateStyleSheet();
}

void ZeMenu::updateStyleSheet()
{
    QString sheet;
    sheet += QStringLiteral("QMenu { ");
    sheet += QStringLiteral("background-color: #ABABAB;");
    sheet += QStringLiteral("border: 1px solid black; ");
    sheet += QStringLiteral("}");
    sheet += QStringLiteral("QMenu::item { ");
    sheet += QStringLiteral(" height: 40px; ");
    sheet += QStringLiteral("}");
    sheet += QStringLiteral("QMenu::item:selected {");
    sheet += QStringLiteral("background-color: #654321;");
    sheet += QStringLiteral("}");
    setBaseStyleSheet(sheet);
}
