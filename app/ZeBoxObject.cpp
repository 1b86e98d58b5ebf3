/*
 * Stores a box number and a base style sheet text; storing the text applies it to no widget, which
 * is left to the subclass.
 */
#include "ZeBoxObject.h"

ZeBoxObject::ZeBoxObject(int boxNumber) : m_boxNumber(boxNumber) {}

ZeBoxObject::~ZeBoxObject() = default;

void ZeBoxObject::setBoxNumber(int number)
{
    m_boxNumber = number;
}

void ZeBoxObject::setBaseStyleSheet(const QString& styleSheet)
{
    m_baseStyleSheet = styleSheet;
}

QString ZeBoxObject::baseStyleSheet() const
{
    return m_baseStyleSheet;
}

void ZeBoxObject::updateStyleSheet() {}
