#pragma once

// A three-component vector of doubles, (0, 0, 0) unless given.
struct ZeVector3
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;

    ZeVector3() = default;
    ZeVector3(double xValue, double yValue, double zValue) : x(xValue), y(yValue), z(zValue) {}
};
