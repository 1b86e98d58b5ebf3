/*
 * Sets up a group where checking one button unchecks the other.
 */
#include "ZeButtonGroup.h"

ZeButtonGroup::ZeButtonGroup(int boxNumber, QObject* parent) : QButtonGroup(parent), ZeBoxObject(boxNumber)
{
    setExclusive(true);
}
