#pragma once

#include <QObject>

// The small object base of the rule grid and its lines: one integer (the
// highest line index for the grid, the line's own index for a line).
class ZeRuleGridObject : public QObject
{
    Q_OBJECT

public:
    explicit ZeRuleGridObject(int number = 0) : QObject(nullptr), number(number) {}

    int number = 0;
};
