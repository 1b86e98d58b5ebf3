/*
 * Computes each sample directly from its column, row and frame number, with no picture kept
 * between calls. The constructor derives the stored range that the patterns scale to; fill then
 * walks the frame, asks grey for one value or colour for three, and packs them into the caller's
 * buffer. The request is held by reference and the range is worked out once, so the request must
 * outlive this object and keep its bit depth and sign.
 */
#include "ZeGenPixels.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The "block" pattern: a bright block in the top-left quarter's corner on a
// dark ground, so that flips and turns show where the corner went, and
// across the middle (rows 7/16 to 9/16) a bar code of the image number, the
// frame number from 1 in a multi-frame object: twelve cells of 1/16 of the
// width from 1/8 on, bit 0 leftmost, bright for a set bit. A screenshot then
// tells which image a cell shows; the corner probes (1/8 and 7/8) never
// fall on the code, turned or not.
bool blockBright(const ZeGenRequest& s, const ZeGenGeometry& g, int frame, int column, int row)
{
    // The lower bound of 1 keeps the block visible in images under four pixels wide or high.
    if (column < std::max(1, s.cols / 4) && row < std::max(1, s.rows / 4))
        return true;
    // Integer sixteenths: with 256 rows, rows 112 to 143 give band 7 or 8; with 256 columns,
    // column 32 gives cell 0 and column 223 cell 11.
    const int band = row * 16 / std::max(1, s.rows);
    const int cell = column * 16 / std::max(1, s.cols) - 2;
    if ((band != 7 && band != 8) || cell < 0 || cell >= 12)
        return false;
    // Number 5 (binary 101) lights cells 0 and 2. Twelve cells hold up to 4095; higher bits are
    // not drawn.
    const int number = s.frames > 1 ? frame + 1 : s.instanceNumber + g.index();
    return ((number >> cell) & 1) != 0;
}

// The "spine" pattern: a lateral spine-like picture, five vertebral bodies
// stacked down the middle of the image on a dark ground. Body k (0 to 4)
// spans columns 35 % to 65 % of the width and rows (5 + 18 k) % to
// (19 + 18 k) % of the height; the discs between them stay dark.
bool spineBright(const ZeGenRequest& s, int column, int row)
{
    const double x = static_cast<double>(column) / std::max(1, s.cols);
    const double y = static_cast<double>(row) / std::max(1, s.rows);
    if (x < 0.35 || x >= 0.65)
        return false;
    for (int k = 0; k < 5; ++k) {
        const double top = 0.05 + 0.18 * k;
        if (y >= top && y < top + 0.14)
            return true;
    }
    return false;
}

} // namespace

ZeGenPixels::ZeGenPixels(const ZeGenRequest& request) : m_request(request)
{
    // For 12 stored bits this gives -2048 to 2047 signed, or 0 to 4095 unsigned.
    if (request.pixelRepresentation == 1) {
        m_min = -(1 << (request.bitsStored - 1));
        m_max = (1 << (request.bitsStored - 1)) - 1;
    } else {
        m_min = 0;
        m_max = static_cast<int>((1u << request.bitsStored) - 1u);
    }
}

size_t ZeGenPixels::frameBytes() const
{
    // The sample count does not apply here, as two pixels share one Cb and one Cr: 512 x 512 takes
    // 524288 bytes, not 786432. It must match what the same branch in fill writes.
    if (m_request.photometric == "YBR_FULL_422") // Y Y Cb Cr for every two pixels
        return static_cast<size_t>(m_request.rows) * m_request.cols * 2;
    return static_cast<size_t>(m_request.rows) * m_request.cols * m_request.samples *
           (m_request.bitsAllocated / 8);
}

double ZeGenPixels::noiseAt(int frame, int column, int row) const
{
    if (m_request.noise == 0)
        return 0;
    // A hash of the position instead of a random generator, so the same request gives the same
    // noise whatever the order of calls. Unsigned arithmetic lets the products wrap harmlessly.
    // The instance number is mixed in so that single-frame images of a series differ.
    uint32_t h = static_cast<uint32_t>(column) * 73856093u ^ static_cast<uint32_t>(row) * 19349663u ^
                 static_cast<uint32_t>(frame + m_request.instanceNumber * 131) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    // The low 16 bits map 0 to -1 and 65535 to +1, so noise 10 gives offsets from -10 to 10.
    return ((h & 0xffff) / 32767.5 - 1.0) * m_request.noise;
}

int ZeGenPixels::clampStored(double v) const
{
    const long r = std::lround(v);
    return static_cast<int>(std::min<long>(m_max, std::max<long>(m_min, r)));
}

// Returns an unrounded value that may lie outside the stored range, through noise or a CT number
// too large for the bit depth; fill rounds and clamps it.
double ZeGenPixels::grey(const ZeGenGeometry& g, int frame, int column, int row) const
{
    const ZeGenRequest& s = m_request;
    const double range = static_cast<double>(m_max) - m_min;
    double v = 0;
    if (s.pattern == "phantom") {
        double p[3];
        g.point(column, row, p);
        if (s.modality == "CT") {
            const double hu = m_phantom.hounsfield(p[0], p[1], p[2]) + noiseAt(frame, column, row);
            // Inverts the rescale, HU = stored * slope + intercept: 25 HU with slope 1 and
            // intercept -1024 is stored as 1049. Noise is added before this, so for CT it is in
            // HU.
            v = (hu - s.intercept) / (s.slope != 0 ? s.slope : 1);
            return v; // CT numbers are stored as they are, never inverted
        }
        // The divisors leave headroom above the brightest tissue: MR signal 980 of 1100 lands near
        // 3648 in a 0 to 4095 range, and bone at 1200 HU reaches 2200/2300 of it. Noise is added
        // after scaling, in stored units.
        if (s.modality == "MR")
            v = m_phantom.mrSignal(p[0], p[1], p[2]) * (range / 1100.0) + m_min;
        else
            v = (m_phantom.hounsfield(p[0], p[1], p[2]) + 1000.0) / 2300.0 * range + m_min;
        v += noiseAt(frame, column, row);
    } else if (s.pattern == "gradient") {
        double t = 0.5 * column / std::max(1, s.cols - 1) + 0.5 * row / std::max(1, s.rows - 1);
        // Each frame moves the ramp on by an eighth. The modulus is slightly above 1 so that the
        // bottom-right corner, where t is exactly 1 in frame 0, stays bright instead of wrapping
        // to 0.
        t = std::fmod(t + 0.125 * frame, 1.0000001);
        v = m_min + t * range;
    } else if (s.pattern == "checker") {
        const int side = std::max(1, s.checkerSize);
        // Adding the frame number swaps the two squares from one frame to the next.
        const bool on = (((column / side) + (row / side) + frame) & 1) != 0;
        v = on ? m_max : m_min;
    } else if (s.pattern == "bars") {
        const int bar = (column * 8 / std::max(1, s.cols) + frame) % 8;
        // Dividing by 7 makes bar 0 the minimum and bar 7 the maximum.
        v = m_min + range * bar / 7.0;
    } else if (s.pattern == "block") {
        v = blockBright(s, g, frame, column, row) ? m_min + range * 0.9 : m_min + range * 0.1;
    } else if (s.pattern == "spine") {
        v = spineBright(s, column, row) ? m_min + range * 0.8 : m_min + range * 0.1;
    } else {
        v = s.value;
    }
    // Mirrors the value within the range because MONOCHROME1 displays low values as bright: 100 in
    // 0 to 4095 becomes 3995.
    if (s.photometric == "MONOCHROME1")
        v = m_max - (v - m_min);
    return v;
}

// Works out RGB with full intensity at m_max, then converts at the end if the request asks for
// YBR, so a new pattern only needs to supply RGB.
void ZeGenPixels::colour(const ZeGenGeometry& g, int frame, int column, int row, int rgb[3]) const
{
    const ZeGenRequest& s = m_request;
    const int top = m_max;
    if (s.pattern == "phantom") {
        double p[3];
        g.point(column, row, p);
        const int tint = m_phantom.tint(p[0], p[1], p[2]);
        const double hu = m_phantom.hounsfield(p[0], p[1], p[2]);
        // Here grey is a fraction from 0 to 1, so the noise, given in stored units, is divided by
        // the maximum first.
        const double grey =
            std::min(1.0, std::max(0.0, (hu + 1000.0) / 2300.0 + noiseAt(frame, column, row) / top));
        // One channel is held at full intensity while the others follow the grey, so the anatomy
        // still shows through the tint.
        if (tint == 1) {
            rgb[0] = clampStored(grey * 0.2 * top);
            rgb[1] = clampStored(grey * 0.4 * top);
            rgb[2] = top;
        } else if (tint == 2) {
            rgb[0] = top;
            rgb[1] = clampStored(grey * 0.3 * top);
            rgb[2] = clampStored(grey * 0.2 * top);
        } else {
            rgb[0] = rgb[1] = rgb[2] = clampStored(grey * top);
        }
    } else if (s.pattern == "gradient") {
        rgb[0] = clampStored(static_cast<double>(column) * top / std::max(1, s.cols - 1));
        rgb[1] = clampStored(static_cast<double>(row) * top / std::max(1, s.rows - 1));
        // With 8 bits the blue steps by 32 per frame and is back at 0 in frame 8.
        rgb[2] = (frame * 32) % (top + 1);
    } else if (s.pattern == "checker") {
        const int side = std::max(1, s.checkerSize);
        const bool on = (((column / side) + (row / side) + frame) & 1) != 0;
        rgb[0] = on ? top : 0;
        rgb[1] = on ? top / 2 : top;
        rgb[2] = on ? 0 : top;
    } else if (s.pattern == "block") {
        const bool on = blockBright(s, g, frame, column, row);
        rgb[0] = rgb[1] = rgb[2] = on ? clampStored(0.9 * top) : clampStored(0.1 * top);
    } else if (s.pattern == "bars") {
        // white, yellow, cyan, green, magenta, red, blue, black
        static const int bars[8][3] = {{1, 1, 1}, {1, 1, 0}, {0, 1, 1}, {0, 1, 0},
                                       {1, 0, 1}, {1, 0, 0}, {0, 0, 1}, {0, 0, 0}};
        const int bar = (column * 8 / std::max(1, s.cols) + frame) % 8;
        for (int i = 0; i < 3; ++i)
            rgb[i] = bars[bar][i] * top;
    } else {
        rgb[0] = rgb[1] = rgb[2] = clampStored(s.value);
    }
    // Full-range conversion with chroma centred on half, 128 for 8 bits: white becomes 255, 128,
    // 128. Clamping matters at the edge, as pure blue gives Cb 255.5, which would round to 256.
    if (s.photometric == "YBR_FULL" || s.photometric == "YBR_FULL_422") {
        const double r = rgb[0], gr = rgb[1], b = rgb[2], half = (top + 1) / 2.0;
        rgb[0] = clampStored(0.299 * r + 0.587 * gr + 0.114 * b);
        rgb[1] = clampStored(-0.168736 * r - 0.331264 * gr + 0.5 * b + half);
        rgb[2] = clampStored(0.5 * r - 0.418688 * gr - 0.081312 * b + half);
    }
}

void ZeGenPixels::fill(const ZeGenGeometry& g, int frame, uint8_t* dest) const
{
    const ZeGenRequest& s = m_request;
    const size_t plane = static_cast<size_t>(s.rows) * s.cols;
    const bool words = s.bitsAllocated == 16;
    // The index counts samples, not bytes. Masking keeps the two's complement bits, so -1 is
    // written as 0xffff in a 16-bit sample; memcpy avoids any alignment demand on dest.
    auto put = [&](size_t index, int value) {
        if (words) {
            const uint16_t w = static_cast<uint16_t>(value & 0xffff);
            std::memcpy(dest + 2 * index, &w, 2);
        } else {
            dest[index] = static_cast<uint8_t>(value & 0xff);
        }
    };
    // Packs 8-bit samples two pixels at a time and needs an even column count to fill the frame.
    if (s.photometric == "YBR_FULL_422") {
        size_t out = 0;
        for (int r = 0; r < s.rows; ++r) {
            for (int c = 0; c + 1 < s.cols; c += 2) {
                int a[3], b[3];
                colour(g, frame, c, r, a);
                colour(g, frame, c + 1, r, b);
                dest[out++] = static_cast<uint8_t>(a[0]);
                dest[out++] = static_cast<uint8_t>(b[0]);
                // Each pair shares the mean chroma, with halves rounded up: 100 and 101 give 101.
                dest[out++] = static_cast<uint8_t>((a[1] + b[1] + 1) / 2);
                dest[out++] = static_cast<uint8_t>((a[2] + b[2] + 1) / 2);
            }
        }
        return;
    }
    for (int r = 0; r < s.rows; ++r) {
        for (int c = 0; c < s.cols; ++c) {
            const size_t i = static_cast<size_t>(r) * s.cols + c;
            if (s.samples == 1) {
                put(i, clampStored(grey(g, frame, c, r)));
                continue;
            }
            int rgb[3];
            colour(g, frame, c, r, rgb);
            // In a 2 x 2 image, green of pixel 1 goes to sample 5 by plane (4 + 1) but to sample 4
            // by pixel (3 + 1).
            for (int k = 0; k < 3; ++k)
                put(s.planar == 1 ? k * plane + i : 3 * i + k, rgb[k]);
        }
    }
    // Markers: stored values as given, over whatever the pattern put there.
    for (const ZeGenRequest::Marker& m : s.markers) {
        // Rows and columns count from 0 and must lie within the frame. Coming after the pattern,
        // markers skip the MONOCHROME1 mirroring and the YBR conversion, so for YBR_FULL the three
        // values are Y, Cb and Cr.
        const size_t i = static_cast<size_t>(m.row) * s.cols + m.column;
        if (s.samples == 1) {
            put(i, clampStored(m.values[0]));
            continue;
        }
        for (int k = 0; k < 3; ++k)
            put(s.planar == 1 ? k * plane + i : 3 * i + k, clampStored(m.values[k]));
    }
}
