#include "ZeGenPhantom.h"

#include <cmath>

ZeGenPhantom::ZeGenPhantom()
{
    // Painted in order; a later ellipsoid wins where they overlap.
    //   centre (mm)        semi-axes (mm)      phi    HU     MR
    add(0, 0, 0, 92, 118, 105, 0, 1200, 120);       // skull
    add(0, -2, 1, 86, 111, 98, 0, 28, 520);         // white matter
    add(0, -2, 1, 80, 104, 92, 0, 38, 640);         // grey matter rim
    add(0, -2, 1, 70, 94, 82, 0, 30, 540);          // white matter core
    add(-21, 2, 12, 10, 32, 22, -18, 4, 980);       // left lateral ventricle
    add(21, 2, 12, 8, 27, 20, 18, 4, 980);          // right lateral ventricle
    add(0, -42, 24, 20, 26, 44, 0, 46, 700);        // frontal mass
    add(0, -14, 26, 5.5, 5.5, 5.5, 0, 72, 860);     // small lesion
    add(-9, 70, -24, 5, 2.5, 3, 0, 85, 300);        // occipital pair
    add(7, 70, -24, 5, 2.5, 3, 90, 85, 300);
    add(6, 14, -52, 6, 4, 10, 0, 62, 760);          // brain stem lesion
    add(0, -14, -56, 5, 5, 9, 0, 18, 880);          // fourth ventricle region
    add(-20, -104, -45, 9, 7, 10, 0, -1000, 0);     // left frontal sinus (air)
    add(20, -104, -45, 9, 7, 10, 0, -1000, 0);      // right frontal sinus (air)
}

void ZeGenPhantom::add(double cx, double cy, double cz, double ax, double ay, double az, double phiDeg,
                       double hu, double mr)
{
    const double phi = phiDeg * M_PI / 180.0;
    m_parts.push_back({cx, cy, cz, ax, ay, az, std::cos(phi), std::sin(phi), hu, mr});
}

bool ZeGenPhantom::inside(const Ellipsoid& e, double x, double y, double z) const
{
    const double dx = x - e.cx, dy = y - e.cy, dz = z - e.cz;
    const double u = (dx * e.cosPhi + dy * e.sinPhi) / e.ax;
    const double v = (-dx * e.sinPhi + dy * e.cosPhi) / e.ay;
    const double w = dz / e.az;
    return u * u + v * v + w * w <= 1.0;
}

int ZeGenPhantom::region(double x, double y, double z) const
{
    if (!inside(m_parts[0], x, y, z))
        return -1;
    int found = 0;
    for (int i = 1; i < static_cast<int>(m_parts.size()); ++i)
        if (inside(m_parts[i], x, y, z))
            found = i;
    return found;
}

double ZeGenPhantom::hounsfield(double x, double y, double z) const
{
    const int r = region(x, y, z);
    return r < 0 ? -1000.0 : m_parts[r].hu;
}

double ZeGenPhantom::mrSignal(double x, double y, double z) const
{
    const int r = region(x, y, z);
    return r < 0 ? 0.0 : m_parts[r].mr;
}
