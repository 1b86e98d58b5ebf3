#pragma once

#include "ZeGenRequest.h"

// Position and orientation of one slice or frame: the patient coordinates of
// pixel (column, row) are origin + column * colSpacing * rowDir + row * rowSpacing * colDir.
class ZeGenGeometry
{
public:
    // Geometry of slice (or frame) `index` of `total`, stacked along the normal
    // around the request's slice offset, or from its explicit position.
    ZeGenGeometry(const ZeGenRequest& request, int index, int total);

    void point(double column, double row, double out[3]) const;
    // Distance of the slice along the normal, SliceLocation.
    double location() const { return m_location; }
    // The slice (or frame) counted from 0 over the whole request.
    int index() const { return m_index; }

    double origin[3];
    double rowDir[3]; // direction of increasing column (first triplet of ImageOrientationPatient)
    double colDir[3]; // direction of increasing row (second triplet)
    double normal[3];
    double rowSpacing; // PixelSpacing[0]: distance between rows
    double colSpacing; // PixelSpacing[1]: distance between columns

private:
    int m_index = 0;
    double m_location;
};
