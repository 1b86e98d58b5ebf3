/*
 * Finds and measures things in a screenshot by their pixels alone: framed pictures, grey block
 * images with a bar code, scroll bar handles, buttons, icons, check boxes and labels. The
 * functions keep no state between calls, and the rectangles they return are in the coordinates of
 * the image passed in. Framed pictures are found from a mask of near-white pixels, which is
 * reduced to horizontal bands and then paired into frames. Such a frame can be handed on to the
 * grey statistics or to the comparison with a reference, and a block image to the bar code reader.
 * The grey levels and sizes are fixed numbers, so a change in the look of the windows needs new
 * ones here.
 */
#include "ZeScreenAnalysis.h"

#include <QPair>
#include <QVector>

#include <functional>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ZeScreenAnalysis {

namespace {

// Near-white: every channel above the light grey of window backgrounds.
const int WhiteLevel = 240;

// One flag for each pixel, stored row by row. Points outside the image read as not white, so
// callers may probe past an edge without checking.
struct Mask
{
    int width = 0;
    int height = 0;
    QVector<char> bits;
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && bits[y * width + x]; }
};

// The conversion to 32 bits lets the scan lines be read as QRgb whatever format the screenshot
// has. The level itself counts as white: 240, 240, 240 is set, 255, 255, 239 is not.
Mask whiteMask(const QImage& source)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    Mask mask;
    mask.width = image.width();
    mask.height = image.height();
    mask.bits.resize(mask.width * mask.height);
    for (int y = 0; y < mask.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < mask.width; ++x) {
            const QRgb c = line[x];
            mask.bits[y * mask.width + x] =
                qRed(c) >= WhiteLevel && qGreen(c) >= WhiteLevel && qBlue(c) >= WhiteLevel;
        }
    }
    return mask;
}

// Consecutive rows with a white run over the same columns (within a pixel or two).
struct Band
{
    // All four bounds are inclusive. The columns are those of the band's first row.
    int x0, x1, y0, y1;
};

// Sweeps the rows from top to bottom. "open" holds the bands that reached the previous row and
// "next" those that reach this one; what finds no continuation moves to "done".
QVector<Band> horizontalBands(const Mask& mask, int minSide)
{
    QVector<Band> done;
    QVector<Band> open;
    for (int y = 0; y < mask.height; ++y) {
        QVector<Band> next;
        int x = 0;
        while (x < mask.width) {
            if (!mask.at(x, y)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < mask.width && mask.at(x, y))
                ++x;
            const int end = x - 1;
            // Too short for a side of a frame. x already stands behind the run, so the scan goes
            // on from there.
            if (end - start + 1 < minSide)
                continue;
            auto same = std::find_if(open.begin(), open.end(), [&](const Band& b) {
                return std::abs(b.x0 - start) <= 2 && std::abs(b.x1 - end) <= 2;
            });
            if (same != open.end()) {
                // Only the last row is updated. Keeping the first row's columns means that a
                // slanted edge cannot drift away two pixels at a time and still count as one band.
                Band b = *same;
                b.y1 = y;
                // Taken out so that a second run in this row cannot continue the same band, and so
                // that "open" ends up holding just the bands that stopped.
                open.erase(same);
                next.append(b);
            } else {
                next.append({start, end, y, y});
            }
        }
        done += open; // bands that did not go on in this row
        open = next;
    }
    // Bands that touch the last row of the image have no following row to close them.
    done += open;
    // findFramedImages() relies on this order: the first bottom that fits is then the nearest one.
    std::sort(done.begin(), done.end(), [](const Band& a, const Band& b) { return a.y0 < b.y0; });
    return done;
}

// Whether every row from y0 to y1 has a white pixel in the columns x0..x1,
// allowing a gap of at most two rows (a text or cursor over the side).
bool columnClosed(const Mask& mask, int x0, int x1, int y0, int y1)
{
    int gap = 0;
    for (int y = y0; y <= y1; ++y) {
        bool hit = false;
        for (int x = x0; x <= x1 && !hit; ++x)
            hit = mask.at(x, y);
        // Counts rows in succession without white. The third one opens the side, and a white row
        // sets the count back to 0.
        gap = hit ? 0 : gap + 1;
        if (gap > 2)
            return false;
    }
    return true;
}

// Looks at every second pixel in both directions, about a quarter of the area, which is enough for
// a share. An empty rectangle gives 0.
double whiteShare(const Mask& mask, const QRect& r)
{
    if (r.isEmpty())
        return 0;
    qint64 hit = 0, n = 0;
    for (int y = r.top(); y <= r.bottom(); y += 2)
        for (int x = r.left(); x <= r.right(); x += 2) {
            hit += mask.at(x, y);
            ++n;
        }
    return n ? double(hit) / n : 0;
}

// The inside of a frame: without its border, whose width grows with the scale.
QRect inside(const QRect& frame)
{
    // A frame 640 pixels long loses 640 / 64 + 2 = 12 on each side, one of up to 64 pixels loses
    // 3. A very small frame may have nothing left, which the callers see as an empty area.
    const int border = std::max(3, std::max(frame.width(), frame.height()) / 64 + 2);
    return frame.adjusted(border, border, -border, -border);
}

} // namespace

// Tries every band as a top edge and looks for the nearest band below it with the same columns,
// then checks that both sides are closed. minSide is the least length of an edge and the least
// height of the frame; aspect is width divided by height.
QList<QRect> findFramedImages(const QImage& screen, double aspect, int minSide)
{
    const Mask mask = whiteMask(screen);
    const QVector<Band> bands = horizontalBands(mask, minSide);
    QList<QRect> frames;
    for (const Band& top : bands) {
        for (const Band& bottom : bands) {
            // The bottom has to start more than half of minSide below the top, which also rules
            // out the band itself and those above it. The columns may differ by up to three
            // pixels.
            if (bottom.y0 <= top.y1 + minSide / 2 || std::abs(bottom.x0 - top.x0) > 3 ||
                std::abs(bottom.x1 - top.x1) > 3)
                continue;
            const int x0 = std::min(top.x0, bottom.x0), x1 = std::max(top.x1, bottom.x1);
            // The sides are taken to be about as thick as the top edge: a top of 3 rows gives 4,
            // so the side is looked for in the five columns x0 to x0 + 4.
            const int side = std::max(2, (top.y1 - top.y0 + 1) + 1);
            const int gy0 = top.y1 + 1, gy1 = bottom.y0 - 1;
            if (!columnClosed(mask, x0, x0 + side, gy0, gy1) || !columnClosed(mask, x1 - side, x1, gy0, gy1))
                continue;
            const QRect frame(QPoint(x0, top.y0), QPoint(x1, bottom.y1));
            // A mostly white inside belongs to an empty box or an input field and not to a
            // picture.
            if (frame.height() < minSide || whiteShare(mask, inside(frame)) > 0.5)
                continue;
            const double ratio = double(frame.width()) / frame.height();
            // The tolerance is relative. For an aspect of 1, a frame of 200 x 186 passes with
            // 1.075 and one of 200 x 185 fails with 1.081.
            if (std::abs(ratio / aspect - 1.0) > 0.08)
                continue;
            frames.append(frame);
            break; // the nearest bottom closes the frame
        }
    }
    // Reading order: frames whose tops differ by at most two pixels count as one row and go from
    // left to right.
    std::sort(frames.begin(), frames.end(), [](const QRect& a, const QRect& b) {
        return std::abs(a.top() - b.top()) > 2 ? a.top() < b.top() : a.left() < b.left();
    });
    return frames;
}

// The area is clipped to the image, so the result can be shorter than the area or empty. Values
// come row by row, which lets compare() pair two areas of equal size by index.
QVector<double> greys(const QImage& source, const QRect& area)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const QRect r = area.intersected(image.rect());
    QVector<double> out;
    out.reserve(r.width() * r.height());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = r.left(); x <= r.right(); ++x)
            out.append(qGray(line[x]));
    }
    return out;
}

namespace {

double mean(const QVector<double>& v)
{
    double sum = 0;
    for (double x : v)
        sum += x;
    return v.isEmpty() ? 0 : sum / v.size();
}

// Spread over all the values, divided by their number and not by one less. An empty list gives 0,
// the same as a flat area.
double stdDev(const QVector<double>& v)
{
    const double m = mean(v);
    double sum = 0;
    for (double x : v)
        sum += (x - m) * (x - m);
    return v.isEmpty() ? 0 : std::sqrt(sum / v.size());
}

} // namespace

// The border is left out because its white would raise the mean of a dark picture. If nothing
// remains inside, the result is 0.
double meanInside(const QImage& screen, const QRect& frame)
{
    return mean(greys(screen, inside(frame)));
}

double stdDevInside(const QImage& screen, const QRect& frame)
{
    return stdDev(greys(screen, inside(frame)));
}

// The fraction applies to each side and not to the area: 0.5 of 200 x 100 is 100 x 50, set in by
// 50 and 25. Neither side falls below one pixel.
QRect centralPart(const QRect& rect, double fraction)
{
    const int w = std::max(1, int(std::lround(rect.width() * fraction)));
    const int h = std::max(1, int(std::lround(rect.height() * fraction)));
    return QRect(rect.left() + (rect.width() - w) / 2, rect.top() + (rect.height() - h) / 2, w, h);
}

// Correlates the grey values of the frame's central part with the reference drawn at the same
// size. The correlation ignores a uniform change of brightness or contrast, so the two means are
// returned beside it. An early return leaves the match as it was constructed.
Match compare(const QImage& screen, const QRect& frame, const QImage& reference, double fraction)
{
    Match match;
    if (frame.isEmpty() || reference.isNull() || !screen.rect().contains(frame))
        return match;
    // Stretched to exactly the frame's size, even if that distorts it, so that pixels at the same
    // offset can be compared.
    const QImage scaled = reference.convertToFormat(QImage::Format_RGB32)
                              .scaled(frame.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRect area = centralPart(frame, fraction);
    const QVector<double> a = greys(screen, area);
    // The area is in screen coordinates; subtracting the frame's corner gives the same part in the
    // scaled reference, which starts at 0, 0.
    const QVector<double> b = greys(scaled, area.translated(-frame.topLeft()));
    // Fewer than 16 pixels say too little for a correlation.
    if (a.size() != b.size() || a.size() < 16)
        return match;
    match.screenMean = mean(a);
    match.referenceMean = mean(b);
    double sab = 0, saa = 0, sbb = 0;
    for (int i = 0; i < a.size(); ++i) {
        const double da = a[i] - match.screenMean, db = b[i] - match.referenceMean;
        sab += da * db;
        saa += da * da;
        sbb += db * db;
    }
    // A flat area has no variation and would divide by zero. It gives 0 and still counts as a
    // valid match, so the means can be used.
    match.correlation = (saa > 0 && sbb > 0) ? sab / std::sqrt(saa * sbb) : 0;
    match.valid = true;
    return match;
}

namespace {

// Mean grey of a small square around the point, clipped to the image.
double greyAround(const QImage& screen, int x, int y, int radius)
{
    // The square has 2 * radius + 1 pixels a side, so a radius of 1 averages 3 x 3 and evens out
    // single stray pixels.
    const QVector<double> v = greys(screen, QRect(x - radius, y - radius, 2 * radius + 1, 2 * radius + 1));
    if (v.isEmpty())
        return 0;
    double sum = 0;
    for (double g : v)
        sum += g;
    return sum / v.size();
}

} // namespace

// Fills connected areas of the ground's grey and keeps the bounds of those that are large enough,
// nearly square and mostly ground. tolerance is the allowed distance from the grey level "ground".
QList<QRect> findBlockImages(const QImage& source, int ground, int tolerance, int minSide)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    // 0 is not ground, 1 is ground not yet reached, 2 is ground already assigned to an area.
    QVector<char> onGround(width * height, 0);
    for (int y = 0; y < height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            // Grey only: a blue selection frame has about the ground's grey level.
            const QRgb c = line[x];
            const int spread = std::max({qRed(c), qGreen(c), qBlue(c)}) - std::min({qRed(c), qGreen(c), qBlue(c)});
            onGround[y * width + x] = spread <= 16 && std::abs(qGray(c) - ground) <= tolerance;
        }
    }
    // Connected areas of the ground's grey; the ground of an image holds
    // together around its corner block and its code, so its bounds are the
    // image's.
    QList<QRect> found;
    // An explicit stack in place of recursion, because one area can cover the whole screen.
    QVector<int> stack;
    for (int start = 0; start < width * height; ++start) {
        if (onGround[start] != 1)
            continue;
        onGround[start] = 2;
        stack = {start};
        // Reversed bounds, so that the first pixel taken sets all four.
        int left = width, right = -1, top = height, bottom = -1;
        qint64 count = 0;
        while (!stack.isEmpty()) {
            const int at = stack.takeLast();
            const int x = at % width;
            const int y = at / width;
            ++count;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            // -1 stands for no neighbour. Without the tests on x, the left neighbour of a row's
            // first pixel would be the last pixel of the row above.
            const int next[4] = {x > 0 ? at - 1 : -1, x + 1 < width ? at + 1 : -1, y > 0 ? at - width : -1,
                                 y + 1 < height ? at + width : -1};
            for (int n : next) {
                if (n >= 0 && onGround[n] == 1) {
                    // Marked when it is pushed and not when it is taken, so no pixel enters the
                    // stack twice.
                    onGround[n] = 2;
                    stack.append(n);
                }
            }
        }
        const QRect bounds(QPoint(left, top), QPoint(right, bottom));
        if (bounds.width() < minSide || bounds.height() < minSide)
            continue;
        const double ratio = double(bounds.width()) / bounds.height();
        // Sides may differ by about 8 percent, and at least 60 percent of the bounds must be
        // ground: 6000 pixels for 100 x 100. This drops thin outlines and ragged areas that merely
        // span a square.
        if (std::abs(ratio - 1.0) > 0.08 || count < 0.6 * double(bounds.width()) * bounds.height())
            continue;
        found.append(bounds);
    }
    std::sort(found.begin(), found.end(), [](const QRect& a, const QRect& b) {
        if (std::abs(a.top() - b.top()) > 4)
            return a.top() < b.top();
        return a.left() < b.left();
    });
    return found;
}

// Reads a 12-bit number, 0 to 4095, from blocks a sixteenth of the image wide at half its height.
// Returns -1 if the image is too small or its corner block does not stand out.
int readBarCode(const QImage& screen, const QRect& image)
{
    // From 32 pixels on, a block is at least two pixels wide.
    if (image.width() < 32 || image.height() < 32)
        return -1;
    const int radius = std::max(1, image.width() / 100);
    auto at = [&](double fx, double fy) {
        return greyAround(screen, image.left() + int(fx * image.width()), image.top() + int(fy * image.height()),
                          radius);
    };
    const double corner = at(0.125, 0.125);
    const double groundGrey = at(0.75, 0.25);
    // The corner block has to be clearly brighter than the ground; otherwise a threshold between
    // them would mean nothing.
    if (corner - groundGrey < 60)
        return -1;
    const double threshold = (corner + groundGrey) / 2;
    int number = 0;
    for (int bit = 0; bit < 12; ++bit) {
        // Bit 0 is the leftmost block. In an image 160 pixels wide its centre is 2.5 / 16 of the
        // width, or 25, and that of bit 1 is 35. Bright blocks at bits 0 and 2 alone give 5.
        if (at((2 + bit + 0.5) / 16.0, 0.5) > threshold)
            number |= 1 << bit;
    }
    return number;
}

namespace {

// Runs [first, last] of consecutive values for which the test holds, at least
// minLength long.
QList<QPair<int, int>> runs(const QVector<int>& values, int minLength, const std::function<bool(int)>& test)
{
    QList<QPair<int, int>> found;
    int start = -1;
    // Goes one step past the end, where "in" is false, so that a run reaching the last value is
    // closed too.
    for (int i = 0; i <= values.size(); ++i) {
        const bool in = i < values.size() && test(values[i]);
        if (in && start < 0)
            start = i;
        if (!in && start >= 0) {
            if (i - start >= minLength)
                found.append({start, i - 1});
            start = -1;
        }
    }
    return found;
}

// Index 0 is the row "top", and "bottom" is included. Callers add "top" to get back to image rows.
QVector<int> greyColumn(const QImage& image, int x, int top, int bottom)
{
    QVector<int> column;
    for (int y = top; y <= bottom; ++y)
        column.append(qGray(image.pixel(x, y)));
    return column;
}

} // namespace

// Examines the area column by column. A column counts if it shows both the grey of the track and a
// light run; the result is the rectangle around the light runs of all such columns, or a null one
// if there are none.
QRect findScrollBarHandle(const QImage& source, const QRect& area)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const QRect r = area.intersected(image.rect());
    QRect handle;
    for (int x = r.left(); x <= r.right(); ++x) {
        const QVector<int> column = greyColumn(image, x, r.top(), r.bottom());
        // At least 40 pixels of track are required, so a plain white column beside the scroll bar
        // is not taken for a handle.
        if (runs(column, 40, [](int g) { return g >= 226 && g <= 234; }).isEmpty())
            continue;
        const QList<QPair<int, int>> light = runs(column, 20, [](int g) { return g >= 244; });
        if (light.isEmpty())
            continue;
        // The longest light run is the handle; the arrows' runs are short.
        QPair<int, int> longest = light.first();
        for (const QPair<int, int>& run : light)
            if (run.second - run.first > longest.second - longest.first)
                longest = run;
        // Run positions count from the top of the clipped area. Uniting with a null rectangle
        // gives the other one, so the first column needs no special case.
        handle |= QRect(x, r.top() + longest.first, 1, longest.second - longest.first + 1);
    }
    return handle;
}

// Groups the columns that contain a pixel darker than 200. Gaps narrower than minGap, such as
// those between letters, stay within one button. The rectangles enclose the dark pixels and not
// the button's whole face.
QList<QRect> findButtonsInBand(const QImage& source, const QRect& band, int minGap)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const QRect r = band.intersected(image.rect());
    QList<QRect> buttons;
    QRect current;
    int gap = 0;
    for (int x = r.left(); x <= r.right(); ++x) {
        int top = -1, bottom = -1;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            if (qGray(image.pixel(x, y)) < 200) {
                if (top < 0)
                    top = y;
                bottom = y;
            }
        }
        if (top < 0) {
            // Empty columns before the first button are not counted, since there is nothing to
            // close yet.
            if (!current.isNull() && ++gap >= minGap) {
                buttons.append(current);
                current = QRect();
            }
            continue;
        }
        gap = 0;
        current |= QRect(x, top, 1, bottom - top + 1);
    }
    // A button near the right end may not be followed by a gap of minGap columns.
    if (!current.isNull())
        buttons.append(current);
    return buttons;
}

// Slides the icon over the area row by row and returns the first place where at least about 95
// percent of its opaque pixels fit, or a null rectangle.
QRect findIcon(const QImage& source, const QRect& area, const QImage& icon, int side)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    QImage drawn = icon.convertToFormat(QImage::Format_ARGB32);
    // An icon that is not square ends up shorter than "side" in one direction, so the search below
    // uses the drawn size.
    if (drawn.size() != QSize(side, side))
        drawn = drawn.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation)
                    .convertToFormat(QImage::Format_ARGB32);
    // The icon's mostly opaque pixels, blended over the button's ground as
    // the screen at one of its clear pixels shows it.
    QVector<QPoint> points;
    QVector<QRgb> colours;
    QVector<int> alphas;
    QPoint clear(-1, -1);
    for (int y = 0; y < drawn.height(); ++y) {
        for (int x = 0; x < drawn.width(); ++x) {
            const QRgb c = drawn.pixel(x, y);
            // Fainter pixels are left out: they are mostly ground and say little about the icon.
            // Just the fully clear ones can show the ground itself.
            if (qAlpha(c) >= 128) {
                points << QPoint(x, y);
                colours << c;
                alphas << qAlpha(c);
            } else if (qAlpha(c) == 0 && clear.x() < 0) {
                clear = QPoint(x, y);
            }
        }
    }
    // Too few points would match almost anywhere. It also means that "allowed" below is at least
    // 1.
    if (points.size() < 20)
        return QRect();
    // One point in twenty may miss: 200 points allow 10.
    const int allowed = points.size() / 20;
    const QRect r = area.intersected(image.rect());
    for (int top = r.top(); top + drawn.height() - 1 <= r.bottom(); ++top) {
        for (int left = r.left(); left + drawn.width() - 1 <= r.right(); ++left) {
            // Read anew at every position, because the button's ground differs with its state. An
            // icon without a clear pixel is assumed to lie on light grey.
            const QRgb ground = clear.x() < 0 ? qRgb(240, 240, 240) : image.pixel(left + clear.x(), top + clear.y());
            int misses = 0;
            for (int i = 0; i < points.size() && misses <= allowed; ++i) {
                const QRgb s = image.pixel(left + points[i].x(), top + points[i].y());
                const QRgb c = colours[i];
                const int a = alphas[i];
                // Ordinary alpha blending: black with alpha 128 over a ground of 240 gives 240 *
                // 127 / 255 = 119.
                auto blend = [a](int fore, int back) { return (fore * a + back * (255 - a)) / 255; };
                if (std::abs(qRed(s) - blend(qRed(c), qRed(ground))) > 24 ||
                    std::abs(qGreen(s) - blend(qGreen(c), qGreen(ground))) > 24 ||
                    std::abs(qBlue(s) - blend(qBlue(c), qBlue(ground))) > 24)
                    ++misses;
            }
            if (misses <= allowed)
                return QRect(left, top, drawn.width(), drawn.height());
        }
    }
    return QRect();
}

// Tries every point as the upper left corner of a square outline of 12 to 16 pixels, smallest
// first. Columns are scanned from left to right, so the boxes come sorted by their left edge and
// then by their top.
QList<QRect> findCheckBoxes(const QImage& source, const QRect& area)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const QRect r = area.intersected(image.rect());
    auto outline = [&](int x, int y) {
        const int g = qGray(image.pixel(x, y));
        return g >= 170 && g <= 205;
    };
    QList<QRect> boxes;
    for (int left = r.left(); left <= r.right(); ++left) {
        for (int top = r.top(); top <= r.bottom(); ++top) {
            for (int side = 12; side <= 16; ++side) {
                const QRect box(left, top, side, side);
                // Larger squares from the same corner would not fit either.
                if (!r.contains(box))
                    break;
                bool sides = true;
                // The four corner pixels are left out, since rounded corners are drawn fainter.
                for (int i = 1; i < side - 1 && sides; ++i) {
                    sides = outline(box.left() + i, box.top()) && outline(box.left() + i, box.bottom()) &&
                            outline(box.left(), box.top() + i) && outline(box.right(), box.top() + i);
                }
                if (!sides)
                    continue;
                int light = 0;
                const QRect inside = box.adjusted(1, 1, -1, -1);
                for (int y = inside.top(); y <= inside.bottom(); ++y) {
                    for (int x = inside.left(); x <= inside.right(); ++x)
                        light += qGray(image.pixel(x, y)) >= 235 ? 1 : 0;
                }
                // Half the inside is enough, which leaves room for a check mark. A box of 13 has
                // 11 x 11 = 121 pixels inside and needs 61 light ones.
                if (light * 2 >= inside.width() * inside.height()) {
                    boxes << box;
                    // Goes on below the box just found, as the loop adds one more row.
                    top = box.bottom();
                    break;
                }
            }
        }
    }
    return boxes;
}

// Looks for a horizontal line of at least 40 pixels in the frame's grey, then for two sides and a
// bottom edge that close it at a height of 10 to 24 pixels.
QList<QRect> findFramedLabels(const QImage& source, const QRect& area)
{
    const QImage image = source.convertToFormat(QImage::Format_RGB32);
    const QRect r = area.intersected(image.rect());
    auto frame = [&](int x, int y) {
        const QRgb c = image.pixel(x, y);
        // Accepts greys from 135 to 151. The limit on red against blue keeps out bluish or reddish
        // colours of the same brightness.
        return std::abs(qGray(c) - 143) <= 8 && std::abs(qRed(c) - qBlue(c)) < 12;
    };
    QList<QRect> labels;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!frame(x, y))
                continue;
            int right = x;
            while (right + 1 <= r.right() && frame(right + 1, y))
                ++right;
            const int left = x;
            // Moves the scan behind this run before its length is tested, so that its remaining
            // pixels are not tried as left corners of their own.
            x = right;
            if (right - left + 1 < 40)
                continue;
            // The left side down to a bottom edge as long as the top one.
            for (int bottom = y + 9; bottom <= y + 23 && bottom <= r.bottom(); ++bottom) {
                bool sides = true;
                for (int yy = y; yy <= bottom && sides; ++yy)
                    sides = frame(left, yy) && frame(right, yy);
                // A side that is interrupted here is interrupted for every greater height as well.
                if (!sides)
                    break;
                bool edge = true;
                for (int xx = left; xx <= right && edge; ++xx)
                    edge = frame(xx, bottom);
                // The first full bottom edge closes the label, so the lowest height that fits
                // wins.
                if (edge) {
                    labels << QRect(QPoint(left, y), QPoint(right, bottom));
                    break;
                }
            }
        }
    }
    return labels;
}

} // namespace ZeScreenAnalysis
