#pragma once

#include <vector>

// Analytic head phantom in patient coordinates (millimetres, LPS): nested
// ellipsoids in the manner of Shepp and Logan, each with a CT number and an
// MR signal, so that any plane through it (axial, coronal, sagittal or
// oblique) samples the same consistent volume.
class ZeGenPhantom
{
public:
    ZeGenPhantom();

    // CT number (HU) at the point; air outside the head.
    double hounsfield(double x, double y, double z) const;
    // MR-like signal (0..1000) at the point; 0 outside the head.
    double mrSignal(double x, double y, double z) const;
    // Index of the innermost ellipsoid holding the point, -1 outside.
    int region(double x, double y, double z) const;
    // Colour-flow tint of the point for colour images: 0 none, 1 blue, 2 red.
    int tint(double x, double y, double z) const;

private:
    struct Ellipsoid
    {
        double cx, cy, cz;     // centre
        double ax, ay, az;     // semi-axes
        double cosPhi, sinPhi; // rotation about the z axis
        double hu;
        double mr;
        int tint;
    };
    void add(double cx, double cy, double cz, double ax, double ay, double az, double phiDeg, double hu,
             double mr);
    bool inside(const Ellipsoid& e, double x, double y, double z) const;

    std::vector<Ellipsoid> m_parts;
};
