#include "ZeGenPhantom.h"

#include <cmath>

ZeGenPhantom::ZeGenPhantom()
{
    // Painted in order; a later ellipsoid wins where they overlap.
    //   centre (mm)        semi-axes (mm)      phi    HU     MR
    add(0, 0, 0, 92, 118, 105, 0, 1200, 120);   // skull
    add(0, -2, 1, 86, 111, 98, 0, 45, 620);     // grey matter (cortex)
    add(0, -2, 1, 80, 104, 92, 0, 25, 480);     // white matter
    add(-28, 8, -4, 14, 18, 16, 15, 42, 600);   // left basal ganglia
    add(28, 8, -4, 14, 18, 16, -15, 42, 600);   // right basal ganglia
    add(-17, 2, 12, 9, 32, 22, -18, 2, 980);    // left lateral ventricle
    add(17, 2, 12, 7, 27, 20, 18, 2, 980);      // right lateral ventricle
    add(0, -48, 24, 18, 22, 30, 0, 65, 760);    // frontal mass
    add(0, -14, 26, 5.5, 5.5, 5.5, 0, 95, 900); // small hyperdense lesion
    add(-9, 70, -24, 5, 2.5, 3, 0, 85, 300);    // occipital pair
    add(7, 70, -24, 5, 2.5, 3, 90, 85, 300);
    add(6, 14, -52, 6, 4, 10, 0, 62, 760);      // brain stem lesion
    add(0, -14, -56, 5, 5, 9, 0, 18, 880);      // fourth ventricle region
    m_parts[5].tint = m_parts[6].tint = 1;      // ventricles: flow towards the probe
    m_parts[8].tint = 2;                        // small lesion: flow away
    add(-20, -104, -45, 9, 7, 10, 0, -1000, 0); // left frontal sinus (air)
    add(20, -104, -45, 9, 7, 10, 0, -1000, 0);  // right frontal sinus (air)
}

void ZeGenPhantom::add(double cx, double cy, double cz, double ax, double ay, double az, double phiDeg,
                       double hu, double mr)
{
    const double phi = phiDeg * M_PI / 180.0;
    m_parts.push_back({cx, cy, cz, ax, ay, az, std::cos(phi), std::sin(phi), hu, mr, 0});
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

int ZeGenPhantom::tint(double x, double y, double z) const
{
    const int r = region(x, y, z);
    return r < 0 ? 0 : m_parts[r].tint;
}
