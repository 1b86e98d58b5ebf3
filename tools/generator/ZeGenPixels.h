#pragma once

#include "ZeGenGeometry.h"
#include "ZeGenPhantom.h"
#include "ZeGenRequest.h"

#include <cstddef>
#include <cstdint>

// Synthesises the stored pixel values of one frame from the request's pattern:
// the analytic phantom sampled on the frame's plane, or a test pattern.
class ZeGenPixels
{
public:
    explicit ZeGenPixels(const ZeGenRequest& request);

    // Bytes of one frame: rows * cols * samples * bitsAllocated / 8.
    size_t frameBytes() const;
    // Writes frame `frame` (geometry `g`) to dest in native byte order,
    // colour by pixel or by plane as PlanarConfiguration says.
    void fill(const ZeGenGeometry& g, int frame, uint8_t* dest) const;

    int minValue() const { return m_min; }
    int maxValue() const { return m_max; }

private:
    double grey(const ZeGenGeometry& g, int frame, int column, int row) const;
    void colour(const ZeGenGeometry& g, int frame, int column, int row, int rgb[3]) const;
    double noiseAt(int frame, int column, int row) const;
    int clampStored(double v) const;

    const ZeGenRequest& m_request;
    ZeGenPhantom m_phantom;
    int m_min;
    int m_max;
};
