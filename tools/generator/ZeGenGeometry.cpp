/*
 * Works out where one slice lies in patient space. The constructor picks the row and column
 * directions, derives the normal from them and then places the centre of the first pixel; point()
 * only scales and adds those stored values.
 */
#include "ZeGenGeometry.h"

#include <cmath>

namespace {

void normalise(double v[3])
{
    // A zero vector is left as it is instead of being divided by zero.
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (n > 0)
        for (int i = 0; i < 3; ++i)
            v[i] /= n;
}

} // namespace

ZeGenGeometry::ZeGenGeometry(const ZeGenRequest& s, int index, int total) : m_index(index)
{
    double o[6] = {1, 0, 0, 0, 1, 0};
    if (s.haveOrientation) {
        for (int i = 0; i < 6; ++i)
            o[i] = s.orientation[i];
    } else if (s.plane == "coronal") {
        const double c[6] = {1, 0, 0, 0, 0, -1};
        for (int i = 0; i < 6; ++i)
            o[i] = c[i];
    } else if (s.plane == "sagittal") {
        const double c[6] = {0, 1, 0, 0, 0, -1};
        for (int i = 0; i < 6; ++i)
            o[i] = c[i];
    }
    for (int i = 0; i < 3; ++i) {
        rowDir[i] = o[i];
        colDir[i] = o[i + 3];
    }
    normalise(rowDir);
    normalise(colDir);
    // Taken after both directions have unit length, so perpendicular directions give a unit
    // normal. Coronal gives (0, 1, 0).
    normal[0] = rowDir[1] * colDir[2] - rowDir[2] * colDir[1];
    normal[1] = rowDir[2] * colDir[0] - rowDir[0] * colDir[2];
    normal[2] = rowDir[0] * colDir[1] - rowDir[1] * colDir[0];
    rowSpacing = s.pixelSpacing[0];
    colSpacing = s.pixelSpacing[1];

    if (s.havePosition) {
        // Explicit first slice; the others follow along the normal.
        for (int i = 0; i < 3; ++i)
            origin[i] = s.position[i] + index * s.spacing * normal[i];
    } else {
        // Centres the stack on the slice offset: 4 slices at spacing 2 lie at -3, -1, 1 and 3 from
        // it.
        const double offset = s.sliceOffset + (index - (total - 1) / 2.0) * s.spacing;
        const double halfW = (s.cols - 1) / 2.0 * colSpacing;
        const double halfH = (s.rows - 1) / 2.0 * rowSpacing;
        for (int i = 0; i < 3; ++i)
            origin[i] = offset * normal[i] - halfW * rowDir[i] - halfH * colDir[i];
    }
    m_location = origin[0] * normal[0] + origin[1] * normal[1] + origin[2] * normal[2];
}

void ZeGenGeometry::point(double column, double row, double out[3]) const
{
    for (int i = 0; i < 3; ++i)
        out[i] = origin[i] + column * colSpacing * rowDir[i] + row * rowSpacing * colDir[i];
}
