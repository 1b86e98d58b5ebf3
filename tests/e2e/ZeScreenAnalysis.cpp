#include "ZeScreenAnalysis.h"

#include <QVector>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ZeScreenAnalysis {

namespace {

// Near-white: every channel above the light grey of window backgrounds.
const int WhiteLevel = 240;

struct Mask
{
    int width = 0;
    int height = 0;
    QVector<char> bits;
    bool at(int x, int y) const { return x >= 0 && y >= 0 && x < width && y < height && bits[y * width + x]; }
};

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
    int x0, x1, y0, y1;
};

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
            if (end - start + 1 < minSide)
                continue;
            auto same = std::find_if(open.begin(), open.end(), [&](const Band& b) {
                return std::abs(b.x0 - start) <= 2 && std::abs(b.x1 - end) <= 2;
            });
            if (same != open.end()) {
                Band b = *same;
                b.y1 = y;
                open.erase(same);
                next.append(b);
            } else {
                next.append({start, end, y, y});
            }
        }
        done += open; // bands that did not go on in this row
        open = next;
    }
    done += open;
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
        gap = hit ? 0 : gap + 1;
        if (gap > 2)
            return false;
    }
    return true;
}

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
    const int border = std::max(3, std::max(frame.width(), frame.height()) / 64 + 2);
    return frame.adjusted(border, border, -border, -border);
}

} // namespace

QList<QRect> findFramedImages(const QImage& screen, double aspect, int minSide)
{
    const Mask mask = whiteMask(screen);
    const QVector<Band> bands = horizontalBands(mask, minSide);
    QList<QRect> frames;
    for (const Band& top : bands) {
        for (const Band& bottom : bands) {
            if (bottom.y0 <= top.y1 + minSide / 2 || std::abs(bottom.x0 - top.x0) > 3 ||
                std::abs(bottom.x1 - top.x1) > 3)
                continue;
            const int x0 = std::min(top.x0, bottom.x0), x1 = std::max(top.x1, bottom.x1);
            const int side = std::max(2, (top.y1 - top.y0 + 1) + 1);
            const int gy0 = top.y1 + 1, gy1 = bottom.y0 - 1;
            if (!columnClosed(mask, x0, x0 + side, gy0, gy1) || !columnClosed(mask, x1 - side, x1, gy0, gy1))
                continue;
            const QRect frame(QPoint(x0, top.y0), QPoint(x1, bottom.y1));
            if (frame.height() < minSide || whiteShare(mask, inside(frame)) > 0.5)
                continue;
            const double ratio = double(frame.width()) / frame.height();
            if (std::abs(ratio / aspect - 1.0) > 0.08)
                continue;
            frames.append(frame);
            break; // the nearest bottom closes the frame
        }
    }
    std::sort(frames.begin(), frames.end(), [](const QRect& a, const QRect& b) {
        return std::abs(a.top() - b.top()) > 2 ? a.top() < b.top() : a.left() < b.left();
    });
    return frames;
}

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

double stdDev(const QVector<double>& v)
{
    const double m = mean(v);
    double sum = 0;
    for (double x : v)
        sum += (x - m) * (x - m);
    return v.isEmpty() ? 0 : std::sqrt(sum / v.size());
}

} // namespace

double meanInside(const QImage& screen, const QRect& frame)
{
    return mean(greys(screen, inside(frame)));
}

double stdDevInside(const QImage& screen, const QRect& frame)
{
    return stdDev(greys(screen, inside(frame)));
}

QRect centralPart(const QRect& rect, double fraction)
{
    const int w = std::max(1, int(std::lround(rect.width() * fraction)));
    const int h = std::max(1, int(std::lround(rect.height() * fraction)));
    return QRect(rect.left() + (rect.width() - w) / 2, rect.top() + (rect.height() - h) / 2, w, h);
}

Match compare(const QImage& screen, const QRect& frame, const QImage& reference, double fraction)
{
    Match match;
    if (frame.isEmpty() || reference.isNull() || !screen.rect().contains(frame))
        return match;
    const QImage scaled = reference.convertToFormat(QImage::Format_RGB32)
                              .scaled(frame.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const QRect area = centralPart(frame, fraction);
    const QVector<double> a = greys(screen, area);
    const QVector<double> b = greys(scaled, area.translated(-frame.topLeft()));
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
    match.correlation = (saa > 0 && sbb > 0) ? sab / std::sqrt(saa * sbb) : 0;
    match.valid = true;
    return match;
}

} // namespace ZeScreenAnalysis
