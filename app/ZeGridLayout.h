#pragma once

// The cell grid of one series in a box: rows, columns and the cell size.
struct ZeGridLayout
{
    int rows = 0;
    int cols = 0;
    double cellWidth = 0.0;
    double cellHeight = 0.0;
};
