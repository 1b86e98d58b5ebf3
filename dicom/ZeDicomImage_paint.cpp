// Painting of the image object: QPainter, or a 10-bit texture on an OpenGL
// viewport.
#include "ZeDicomImage.h"
#include "ZeFileLock.h"
#include "ZeProcessors.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmimgle/dcmimage.h"
#include "dcmtk/dcmimgle/dipixel.h"

#include <QOpenGLContext>
#include <QOpenGLFunctions_1_1>
#include <QPaintEngine>
#include <QPainter>
#include <QPaintDevice>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The source pixels one destination pixel covers, and their weights (summing
// to 256), for a reduction of `source` pixels to `target`.
struct ZeAreaTaps
{
    std::vector<int> first;
    std::vector<int> count;
    std::vector<quint16> weights;
};

namespace {
std::atomic<bool> paintCacheEnabled{true};
std::atomic<long> paintCacheBuildCount{0};
std::atomic<long> windowPreviewCount{0};

// A reduction is painted from a copy made by area averaging (every source
// pixel counts by the part of it that a device pixel covers: no aliasing of
// fine lines, unlike a bilinear fetch), once per picture and size.


ZeAreaTaps areaTaps(int source, int target)
{
    ZeAreaTaps taps;
    const double step = double(source) / target;
    taps.first.resize(size_t(target));
    taps.count.resize(size_t(target));
    taps.weights.reserve(size_t(target) * size_t(std::ceil(step) + 1));
    for (int i = 0; i < target; ++i) {
        const double from = i * step;
        const double to = std::min(double(source), (i + 1) * step);
        const int first = int(std::floor(from));
        const int last = std::max(first, int(std::ceil(to)) - 1);
        // Cumulative rounding: the weights sum to 256 exactly and none is negative.
        int given = 0;
        for (int k = first; k <= last; ++k) {
            const double covered = (std::min(to, k + 1.0) - from) / step;
            const int upTo = k == last ? 256 : int(std::lround(covered * 256.0));
            taps.weights.push_back(quint16(std::max(0, upTo - given)));
            given = std::max(given, upTo);
        }
        taps.first[size_t(i)] = first;
        taps.count[size_t(i)] = last - first + 1;
    }
    return taps;
}

// The grey colour table of an 8-bit picture, as one value per index, when
// it is grey and affine in the index (plain or inverted): averaging indices
// is then averaging colours.
bool affineGreyTable(const QVector<QRgb>& table)
{
    if (table.size() != 256)
        return false;
    const int first = qRed(table.at(0)), last = qRed(table.at(255));
    if (std::abs(last - first) != 255)
        return false;
    const int sign = last > first ? 1 : -1;
    for (int i = 0; i < 256; ++i) {
        const QRgb c = table.at(i);
        if (qAlpha(c) != 255 || qRed(c) != first + sign * i || qGreen(c) != qRed(c) || qBlue(c) != qRed(c))
            return false;
    }
    return true;
}

// The taps of every destination pixel made `width` long (zero weights after
// them, or before them at the far edge), so that the sums run a fixed length.
void padTaps(ZeAreaTaps& taps, int source, int width)
{
    std::vector<quint16> weights;
    weights.reserve(taps.first.size() * size_t(width));
    size_t at = 0;
    for (size_t i = 0; i < taps.first.size(); ++i) {
        const int count = taps.count[i];
        const int first = std::max(0, std::min(taps.first[i], source - width));
        for (int k = first; k < first + width; ++k) {
            const int own = k - taps.first[i];
            weights.push_back(own >= 0 && own < count ? taps.weights[at + size_t(own)] : 0);
        }
        at += size_t(count);
        taps.first[i] = first;
        taps.count[i] = width;
    }
    taps.weights.swap(weights);
}

template <int Width>
void averageColumns(const quint16* sum, const ZeAreaTaps& columns, const QRgb* table, QRgb* out, int count)
{
    const quint16* w = columns.weights.data();
    for (int i = 0; i < count; ++i, w += Width) {
        const quint16* v = sum + columns.first[size_t(i)];
        quint32 total = 0;
        for (int k = 0; k < Width; ++k)
            total += quint32(w[k]) * v[k];
        out[i] = table[(total + 32768) >> 16];
    }
}

// The rows [from, to) of an area average of an 8-bit grey picture: rows
// first, in 8.8 fixed point, then columns; the colour table maps the result.
void reduceGreyRows(const QImage& source, uchar* outBits, qsizetype outStride, int dw, const ZeAreaTaps& rows,
                    const ZeAreaTaps& columns, int widest, const QRgb* table, int from, int to)
{
    const int sw = source.width();
    std::vector<quint16> line(static_cast<size_t>(sw));
    quint16* sum = line.data();
    size_t rowWeight = 0;
    for (int j = 0; j < from; ++j)
        rowWeight += size_t(rows.count[size_t(j)]);
    for (int j = from; j < to; ++j) {
        for (int k = 0; k < rows.count[size_t(j)]; ++k) {
            const quint16 w = rows.weights[rowWeight + size_t(k)];
            const uchar* in = source.constScanLine(rows.first[size_t(j)] + k);
            int x = 0;
#if defined(__SSE2__)
            const __m128i zero = _mm_setzero_si128();
            const __m128i weight = _mm_set1_epi16(short(w));
            for (; x + 16 <= sw; x += 16) {
                const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + x));
                __m128i low = _mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), weight);
                __m128i high = _mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), weight);
                if (k > 0) {
                    low = _mm_add_epi16(low, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum + x)));
                    high = _mm_add_epi16(high, _mm_loadu_si128(reinterpret_cast<const __m128i*>(sum + x + 8)));
                }
                _mm_storeu_si128(reinterpret_cast<__m128i*>(sum + x), low);
                _mm_storeu_si128(reinterpret_cast<__m128i*>(sum + x + 8), high);
            }
#endif
            for (; x < sw; ++x)
                sum[x] = quint16((k > 0 ? sum[x] : 0) + in[x] * w);
        }
        rowWeight += size_t(rows.count[size_t(j)]);
        QRgb* o = reinterpret_cast<QRgb*>(outBits + qsizetype(j) * outStride);
        switch (widest) {
        case 1: averageColumns<1>(sum, columns, table, o, dw); break;
        case 2: averageColumns<2>(sum, columns, table, o, dw); break;
        case 3: averageColumns<3>(sum, columns, table, o, dw); break;
        case 4: averageColumns<4>(sum, columns, table, o, dw); break;
        case 5: averageColumns<5>(sum, columns, table, o, dw); break;
        case 6: averageColumns<6>(sum, columns, table, o, dw); break;
        default: {
            const quint16* w = columns.weights.data();
            for (int i = 0; i < dw; ++i, w += widest) {
                const quint16* v = sum + columns.first[size_t(i)];
                quint32 total = 0;
                for (int k = 0; k < widest; ++k)
                    total += quint32(w[k]) * v[k];
                o[i] = table[(total + 32768) >> 16];
            }
        }
        }
    }
}

// Below this many source pixels a second thread costs more than it saves.
constexpr qint64 SplitReductionPixels = 1 << 20;

// Area average of an 8-bit grey picture into `out` (RGB32, kept buffer). A
// large picture (a window drag over a radiograph makes one at every step) is
// averaged in two halves of the rows at once when a second processor is
// there: each row of `out` depends on its own source rows only, so the
// result is the same.
void reduceGrey(const QImage& source, QImage& out)
{
    const int sw = source.width(), sh = source.height();
    const int dw = out.width(), dh = out.height();
    ZeAreaTaps columns = areaTaps(sw, dw);
    const ZeAreaTaps rows = areaTaps(sh, dh);
    int widest = 1;
    for (const int count : columns.count)
        widest = std::max(widest, count);
    widest = std::min(widest, sw);
    padTaps(columns, sw, widest);
    const QVector<QRgb> colours = source.colorTable();
    const QRgb* table = colours.constData();
    uchar* outBits = out.bits(); // detached here, once, before any helper writes to it
    const qsizetype stride = out.bytesPerLine();
    static const int processors = zeUsableProcessors();
    if (processors < 2 || dh < 2 || qint64(sw) * sh < SplitReductionPixels) {
        reduceGreyRows(source, outBits, stride, dw, rows, columns, widest, table, 0, dh);
        return;
    }
    const int half = dh / 2;
    std::thread helper;
    try {
        helper = std::thread(reduceGreyRows, std::cref(source), outBits, stride, dw, std::cref(rows),
                             std::cref(columns), widest, table, half, dh);
    } catch (const std::system_error&) {
        reduceGreyRows(source, outBits, stride, dw, rows, columns, widest, table, 0, dh);
        return;
    }
    reduceGreyRows(source, outBits, stride, dw, rows, columns, widest, table, 0, half);
    helper.join();
}

} // namespace

// A window drag over a large frame shown reduced: instead of rendering the
// whole frame at every step and averaging it down, each device pixel keeps
// the weighted mean and the range of the modality values it covers (the
// taps of the reduction above). Where the window is linear over that range
// the mean through the window is the mean of the windowed values, within one
// grey level of the rendered frame's average (DCMTK truncates each value);
// where the whole range lies beyond one border the pixel is that border's
// level; only a pixel whose range crosses a border is averaged from its
// values, windowed one by one as DCMTK does, so it is exact.
struct ZeWindowPreview
{
    QSize size;   // device pixels
    QSize source; // frame pixels
    bool mirrorX = false;
    bool mirrorY = false;
    int frame = -1;
    const void* values = nullptr; // the modality values the copy was made from
    ZeAreaTaps rows;
    ZeAreaTaps columns;
    std::vector<size_t> rowStart; // offset of each row's first weight
    std::vector<size_t> columnStart;
    std::vector<double> mean;
    std::vector<qint32> low;
    std::vector<qint32> high;
    // The window last painted into the kept copy.
    double center = 0.0;
    double width = -1.0;
    bool inverse = false;
};

namespace {

// DCMTK's linear window onto 8 bits, as its monochrome output computes it:
// values up to the left border give `low`, beyond the right one `high`, and
// between them the output is truncated from an affine function.
struct LinearWindow
{
    double left = 0.0;
    double right = 0.0;
    double offset = 0.0;
    double gradient = 0.0;
    int low = 0;
    int high = 255;

    LinearWindow(double center, double width, bool inverse)
    {
        low = inverse ? 255 : 0;
        high = inverse ? 0 : 255;
        const double width1 = width - 1.0;
        left = center - 0.5 - width1 / 2;
        right = center - 0.5 + width1 / 2;
        const double range = double(high) - double(low);
        offset = width1 == 0 ? 0 : (high - ((center - 0.5) / width1 + 0.5) * range);
        gradient = width1 == 0 ? 0 : range / width1;
    }
    int level(double value) const
    {
        if (value <= left)
            return low;
        if (value > right)
            return high;
        return quint8(offset + value * gradient);
    }
};

std::vector<size_t> tapStarts(const ZeAreaTaps& taps)
{
    std::vector<size_t> start(taps.first.size());
    size_t at = 0;
    for (size_t i = 0; i < taps.first.size(); ++i) {
        start[i] = at;
        at += size_t(taps.count[i]);
    }
    return start;
}

// Calls `f(source index, weight)` for each source pixel that destination
// pixel `index` of a reduction covers with a weight.
template <typename F>
void forEachTap(const ZeAreaTaps& taps, const std::vector<size_t>& start, int index, F f)
{
    const size_t at = start[size_t(index)];
    for (int k = 0; k < taps.count[size_t(index)]; ++k) {
        const quint32 w = taps.weights[at + size_t(k)];
        if (w != 0)
            f(taps.first[size_t(index)] + k, w);
    }
}

// The frame's row y of the picture as shown (mirrored when flipped), in `line`.
template <typename T>
const T* shownRow(const ZeWindowPreview& p, const T* values, int y, std::vector<T>& line)
{
    const int w = p.source.width();
    const T* row = values + qint64(p.mirrorY ? p.source.height() - 1 - y : y) * w;
    if (!p.mirrorX)
        return row;
    line.resize(size_t(w));
    std::reverse_copy(row, row + w, line.begin());
    return line.data();
}

template <typename T>
void buildPreview(ZeWindowPreview& p, const T* values)
{
    const int sw = p.source.width(), sh = p.source.height();
    const int dw = p.size.width(), dh = p.size.height();
    p.rows = areaTaps(sh, dh);
    p.columns = areaTaps(sw, dw);
    p.rowStart = tapStarts(p.rows);
    p.columnStart = tapStarts(p.columns);
    const size_t pixels = size_t(dw) * size_t(dh);
    p.mean.assign(pixels, 0.0);
    p.low.assign(pixels, 0);
    p.high.assign(pixels, 0);
    std::vector<double> sum(static_cast<size_t>(sw));
    std::vector<qint32> low(static_cast<size_t>(sw)), high(static_cast<size_t>(sw));
    std::vector<T> line;
    for (int j = 0; j < dh; ++j) {
        bool first = true;
        forEachTap(p.rows, p.rowStart, j, [&](int y, quint32 w) {
            const T* in = shownRow(p, values, y, line);
            for (int x = 0; x < sw; ++x) {
                const qint32 v = qint32(in[x]);
                if (first) {
                    sum[size_t(x)] = double(w) * v;
                    low[size_t(x)] = high[size_t(x)] = v;
                } else {
                    sum[size_t(x)] += double(w) * v;
                    low[size_t(x)] = std::min(low[size_t(x)], v);
                    high[size_t(x)] = std::max(high[size_t(x)], v);
                }
            }
            first = false;
        });
        const size_t out = size_t(j) * size_t(dw);
        for (int i = 0; i < dw; ++i) {
            double total = 0.0;
            qint32 lo = std::numeric_limits<qint32>::max(), hi = std::numeric_limits<qint32>::min();
            forEachTap(p.columns, p.columnStart, i, [&](int x, quint32 w) {
                total += double(w) * sum[size_t(x)];
                lo = std::min(lo, low[size_t(x)]);
                hi = std::max(hi, high[size_t(x)]);
            });
            p.mean[out + size_t(i)] = total / 65536.0;
            p.low[out + size_t(i)] = lo;
            p.high[out + size_t(i)] = hi;
        }
    }
}

// The device pixel (i, j) averaged from its values windowed one by one, with
// the reduction's integer weights and rounding.
template <typename T>
int exactLevel(const ZeWindowPreview& p, const T* values, const LinearWindow& window, int i, int j)
{
    const int sw = p.source.width(), sh = p.source.height();
    quint32 total = 0;
    forEachTap(p.rows, p.rowStart, j, [&](int y, quint32 wr) {
        const T* row = values + qint64(p.mirrorY ? sh - 1 - y : y) * sw;
        quint32 rowSum = 0;
        forEachTap(p.columns, p.columnStart, i, [&](int x, quint32 wc) {
            rowSum += wc * quint32(window.level(double(row[p.mirrorX ? sw - 1 - x : x])));
        });
        total += wr * rowSum;
    });
    return int((total + 32768) >> 16);
}

template <typename T>
void applyPreview(const ZeWindowPreview& p, const T* values, const LinearWindow& window, const QRgb* table,
                  QImage& out)
{
    const int dw = p.size.width(), dh = p.size.height();
    for (int j = 0; j < dh; ++j) {
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(j));
        const size_t at = size_t(j) * size_t(dw);
        for (int i = 0; i < dw; ++i) {
            const qint32 lo = p.low[at + size_t(i)], hi = p.high[at + size_t(i)];
            int level;
            if (hi <= window.left)
                level = window.low;
            else if (lo > window.right)
                level = window.high;
            else if (lo > window.left && hi <= window.right)
                level = std::min(255, std::max(0, int(window.offset + p.mean[at + size_t(i)] * window.gradient)));
            else
                level = exactLevel(p, values, window, i, j);
            o[i] = table[level];
        }
    }
}

} // namespace

long ZeDicomImage::windowPreviews()
{
    return windowPreviewCount.load();
}

bool ZeDicomImage::canPreviewWindow()
{
    if (!m_monochrome || isPlaceholder() || m_mpegVideo || m_subtracted || m_voiLutApplied ||
        (m_presentationStateApplies && m_presentationStateEnabled) || (m_tenBitMode && bitsStored() > 8) ||
        m_displayImage.format() != QImage::Format_Indexed8 || !affineGreyTable(m_currentColorTable))
        return false;
    DicomImage* image = dicomImage();
    if (!image)
        return false;
    ZeFileLock lock(m_dicomObject.data());
    double center = 0.0, width = 0.0;
    const DiPixel* inter = image->getInterData();
    return image->getStatus() == EIS_Normal && image->isMonochrome() && image->getWindow(center, width) &&
           image->getVoiLutFunction() != EFV_Sigmoid && !image->getDisplayFunction() &&
           image->getPresentationLutShape() != ESP_LinOD && image->getOverlayCount(0) == 0 &&
           image->getOverlayCount(1) == 0 && inter && inter->getData() && inter->getPlanes() == 1 &&
           inter->getRepresentation() != EPR_Uint32 &&
           m_displayImage.size() == QSize(int(image->getWidth()), int(image->getHeight())) &&
           inter->getCount() >= image->getWidth() * image->getHeight();
}

bool ZeDicomImage::previewWindowDrag(const QPoint& p1, const QPoint& p2)
{
    if (!canPreviewWindow())
        return false;
    shiftWindow(p1.x() - p2.x(), p1.y() - p2.y());
    m_windowLag = true;
    return true;
}

void ZeDicomImage::settleWindowPreview()
{
    if (!m_windowLag)
        return;
    m_windowLag = false;
    m_windowPreview.reset();
    const QImage rendered = renderTransformed();
    if (!rendered.isNull())
        setDisplayImage(rendered);
}

bool ZeDicomImage::paintWindowPreview(const QSize& size)
{
    if (size.isEmpty() || !canPreviewWindow())
        return false;
    DicomImage* image = dicomImage();
    ZeFileLock lock(m_dicomObject.data());
    double center = 0.0, width = 0.0;
    image->getWindow(center, width);
    const DiPixel* inter = image->getInterData();
    const QSize source(int(image->getWidth()), int(image->getHeight()));
    if (size.width() >= source.width() || size.height() >= source.height())
        return false;
    // DCMTK's output runs from white to black for an inverse presentation
    // (MONOCHROME1 unless told otherwise), and reversed once more by the polarity.
    const ES_PresentationLut shape = image->getPresentationLutShape();
    bool inverse = shape == ESP_Inverse ||
                   (image->getPhotometricInterpretation() == EPI_Monochrome1 && shape == ESP_Default);
    if (image->getPolarity() == EPP_Reverse)
        inverse = !inverse;
    ZeWindowPreview* p = m_windowPreview.get();
    const bool fresh = !p || p->size != size || p->source != source || p->mirrorX != m_horizontalFlip ||
                       p->mirrorY != m_verticalFlip || p->frame != m_frameNumber || p->values != inter->getData();
    if (fresh) {
        // The copy is 16 bytes a device pixel; short of memory the step is
        // rendered whole instead, as without the copy.
        m_windowPreview.reset();
        try {
            m_windowPreview = std::make_shared<ZeWindowPreview>();
            p = m_windowPreview.get();
            p->size = size;
            p->source = source;
            p->mirrorX = m_horizontalFlip;
            p->mirrorY = m_verticalFlip;
            p->frame = m_frameNumber;
            p->values = inter->getData();
            switch (inter->getRepresentation()) {
            case EPR_Uint8: buildPreview(*p, static_cast<const Uint8*>(inter->getData())); break;
            case EPR_Sint8: buildPreview(*p, static_cast<const Sint8*>(inter->getData())); break;
            case EPR_Uint16: buildPreview(*p, static_cast<const Uint16*>(inter->getData())); break;
            case EPR_Sint16: buildPreview(*p, static_cast<const Sint16*>(inter->getData())); break;
            case EPR_Sint32: buildPreview(*p, static_cast<const Sint32*>(inter->getData())); break;
            default: m_windowPreview.reset(); return false;
            }
        } catch (const std::bad_alloc&) {
            m_windowPreview.reset();
            return false;
        }
    } else if (p->center == center && p->width == width && p->inverse == inverse && m_paintCacheReduced &&
               m_paintCache.size() == size && m_paintCacheKey == m_displayImage.cacheKey()) {
        return true; // this window is painted already
    }
    if (m_paintCache.size() != size || m_paintCache.format() != QImage::Format_RGB32)
        m_paintCache = QImage(size, QImage::Format_RGB32);
    if (m_paintCache.isNull())
        return false;
    const LinearWindow window(center, width, inverse);
    const QRgb* table = m_currentColorTable.constData();
    switch (inter->getRepresentation()) {
    case EPR_Uint8: applyPreview(*p, static_cast<const Uint8*>(inter->getData()), window, table, m_paintCache); break;
    case EPR_Sint8: applyPreview(*p, static_cast<const Sint8*>(inter->getData()), window, table, m_paintCache); break;
    case EPR_Uint16: applyPreview(*p, static_cast<const Uint16*>(inter->getData()), window, table, m_paintCache); break;
    case EPR_Sint16: applyPreview(*p, static_cast<const Sint16*>(inter->getData()), window, table, m_paintCache); break;
    default: applyPreview(*p, static_cast<const Sint32*>(inter->getData()), window, table, m_paintCache); break;
    }
    p->center = center;
    p->width = width;
    p->inverse = inverse;
    m_paintCacheKey = m_displayImage.cacheKey();
    m_paintCacheReduced = true;
    ++windowPreviewCount;
    return true;
}

void ZeDicomImage::setPaintCacheEnabled(bool enabled)
{
    paintCacheEnabled = enabled;
}

long ZeDicomImage::paintCacheBuilds()
{
    return paintCacheBuildCount.load();
}

QRectF ZeDicomImage::boundingRect() const
{
    return m_boundingRectangle;
}

void ZeDicomImage::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget* widget)
{
    if (!painter || m_displayImage.isNull())
        return;
    const QPaintEngine* engine = painter->paintEngine();
    const bool openGl =
        engine && (engine->type() == QPaintEngine::OpenGL || engine->type() == QPaintEngine::OpenGL2);
    if (openGl && m_tenBitMode && m_displayImage.format() == QImage::Format_RGB30 && bitsStored() > 8 &&
        QOpenGLContext::currentContext()) {
        paintTenBit(painter);
        return;
    }
    // On a view's raster viewport the smooth scaling is done once per
    // picture and scale (an area average for a reduction); other devices
    // (prints, exports) draw directly.
    if (widget && engine && engine->type() == QPaintEngine::Raster && paintCacheEnabled && paintFromCache(painter))
        return;
    // Only a view's reduction paints a window drag's pending step.
    settleWindowPreview();
    drawDisplayImage(painter);
}

void ZeDicomImage::drawDisplayImage(QPainter* painter) const
{
    drawDisplayImage(painter, m_displayImage);
}

void ZeDicomImage::drawDisplayImage(QPainter* painter, const QImage& picture) const
{
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter->drawImage(m_boundingRectangle, picture, QRectF(0, 0, picture.width(), picture.height()));
}

// The display image drawn into a picture of the device pixels it covers,
// with the painter's own transform moved by whole pixels, is the same
// drawing pixel for pixel: the cached picture is copied at that whole-pixel
// offset. The edge pixels that the image covers in part blend with what lies
// beneath them (below).
bool ZeDicomImage::paintFromCache(QPainter* painter)
{
    const QTransform device = painter->deviceTransform();
    QPaintDevice* target = painter->device();
    if (device.type() > QTransform::TxScale || !target || painter->opacity() != 1.0 || painter->compositionMode() != QPainter::CompositionMode_SourceOver ||
        m_displayImage.hasAlphaChannel())
        return false;
    const QRectF mapped = device.mapRect(m_boundingRectangle);
    // The painter's world transform of device coordinates (the device may be a
    // window's backing store in which the painted widget lies at an offset).
    const QTransform world = painter->worldTransform();
    const QTransform toDevice = device.inverted() * world;
    // A reduction by at least a whole pixel each way (an enlarged copy shown
    // at about its own size is painted as any 1:1 picture).
    if (qRound(mapped.right()) - qRound(mapped.left()) < m_displayImage.width() &&
        qRound(mapped.bottom()) - qRound(mapped.top()) < m_displayImage.height())
        return paintReduced(painter, mapped, toDevice);
    settleWindowPreview();
    const QRect covered(QPoint(int(std::floor(mapped.left())), int(std::floor(mapped.top()))),
                        QPoint(int(std::ceil(mapped.right())) - 1, int(std::ceil(mapped.bottom())) - 1));
    // The widget's bounds, mapped to the device.
    const QRect targetArea = toDevice.inverted().mapRect(QRectF(0, 0, target->width(), target->height())).toAlignedRect();
    const QRect area = covered & targetArea;
    if (area.isEmpty())
        return true;
    const QTransform local = device * QTransform::fromTranslate(-area.left(), -area.top());
    if (m_paintCacheReduced || m_paintCache.size() != area.size() || m_paintCacheKey != m_displayImage.cacheKey() ||
        m_paintCacheTransform != local) {
        // A window drag makes a new picture at every step: the copy keeps its
        // buffer. Pixels inside the border are covered in full by the opaque
        // picture; only the border may be covered in part.
        if (m_paintCache.size() != area.size() || m_paintCache.format() != QImage::Format_ARGB32_Premultiplied)
            m_paintCache = QImage(area.size(), QImage::Format_ARGB32_Premultiplied);
        m_paintCacheReduced = false;
        if (m_paintCache.isNull())
            return false;
        QPainter cachePainter(&m_paintCache);
        cachePainter.setCompositionMode(QPainter::CompositionMode_Source);
        const int w = area.width(), h = area.height();
        for (const QRect& border : {QRect(0, 0, w, 1), QRect(0, h - 1, w, 1), QRect(0, 0, 1, h), QRect(w - 1, 0, 1, h)})
            cachePainter.fillRect(border, Qt::transparent);
        cachePainter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        cachePainter.setTransform(local);
        // Qt fetches an indexed picture through its generic path, a few times
        // slower than 32-bit pixels (most of a step through a series on one
        // large cell). Enlarged, or reduced by less than a quarter, a 32-bit
        // copy of it is drawn with the same filter, pixel for pixel; reduced
        // further, Qt filters 32-bit pixels otherwise, and the picture is
        // drawn as it is.
        if (m_displayImage.format() == QImage::Format_Indexed8 &&
            mapped.width() >= 0.75 * m_displayImage.width() &&
            mapped.height() >= 0.75 * m_displayImage.height())
            drawDisplayImage(&cachePainter, m_displayImage.convertToFormat(QImage::Format_RGB32));
        else
            drawDisplayImage(&cachePainter);
        cachePainter.end();
        m_paintCacheKey = m_displayImage.cacheKey();
        m_paintCacheTransform = local;
        ++paintCacheBuildCount;
    }

    // Edges with partial cover, in device pixels: the top and bottom rows and
    // the left column between them are drawn directly. The right column is
    // not: drawn on its own its samples would be fetched from its own pixel
    // rather than from the row's start, as the whole drawing fetches them;
    // it is copied, which is exact over the views' black and within one
    // level over another colour.
    const bool left = mapped.left() != std::floor(mapped.left());
    const bool top = mapped.top() != std::floor(mapped.top());
    const bool bottom = mapped.bottom() != std::floor(mapped.bottom());
    const QRect inner = covered.adjusted(left ? 1 : 0, top ? 1 : 0, 0, bottom ? -1 : 0);
    QVector<QRect> edges;
    if (top)
        edges.append(QRect(covered.left(), covered.top(), covered.width(), 1));
    if (bottom)
        edges.append(QRect(covered.left(), covered.bottom(), covered.width(), 1));
    if (left)
        edges.append(QRect(covered.left(), inner.top(), 1, inner.height()));

    const QRect copied = inner & area;
    if (!copied.isEmpty()) {
        painter->save();
        painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
        painter->setWorldTransform(QTransform::fromTranslate(area.left(), area.top()) * toDevice);
        const QPoint at = copied.topLeft() - area.topLeft();
        painter->drawImage(at, m_paintCache, QRect(at, copied.size()));
        painter->restore();
    }
    for (const QRect& edge : qAsConst(edges)) {
        const QRect visible = edge & area;
        if (visible.isEmpty())
            continue;
        painter->save();
        painter->setWorldTransform(toDevice);
        painter->setClipRect(visible, Qt::IntersectClip);
        painter->setWorldTransform(world);
        drawDisplayImage(painter);
        painter->restore();
    }
    return true;
}

// A reduction: the picture averaged over the whole device pixels nearest to
// the rectangle it covers, then copied there.
bool ZeDicomImage::paintReduced(QPainter* painter, const QRectF& mapped, const QTransform& toDevice)
{
    const QRect target(QPoint(qRound(mapped.left()), qRound(mapped.top())),
                       QPoint(qRound(mapped.right()) - 1, qRound(mapped.bottom()) - 1));
    if (target.isEmpty())
        return true;
    // A window drag's step: its preview at this size, or else the frame rendered now.
    if (m_windowLag && !paintWindowPreview(target.size()))
        settleWindowPreview();
    if (!m_windowLag && (!m_paintCacheReduced || m_paintCache.size() != target.size() ||
                         m_paintCacheKey != m_displayImage.cacheKey())) {
        if (m_displayImage.format() == QImage::Format_Indexed8 && affineGreyTable(m_displayImage.colorTable())) {
            // A window drag makes a new picture at every step: the copy keeps its buffer.
            if (m_paintCache.size() != target.size() || m_paintCache.format() != QImage::Format_RGB32)
                m_paintCache = QImage(target.size(), QImage::Format_RGB32);
            if (m_paintCache.isNull())
                return false;
            reduceGrey(m_displayImage, m_paintCache);
        } else {
            // Colour pictures and colour tables: Qt's area averaging of the colours.
            m_paintCache = m_displayImage.scaled(target.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            if (m_paintCache.isNull())
                return false;
        }
        m_paintCacheKey = m_displayImage.cacheKey();
        m_paintCacheReduced = true;
        ++paintCacheBuildCount;
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->setWorldTransform(toDevice);
    painter->drawImage(target.topLeft(), m_paintCache);
    painter->restore();
    return true;
}

QVariant ZeDicomImage::itemChange(GraphicsItemChange change, const QVariant& value)
{
    // An image out of every view keeps no copy of its painting.
    if (change == ItemSceneHasChanged && !scene()) {
        m_paintCache = QImage();
        m_windowPreview.reset();
    }
    return QGraphicsObject::itemChange(change, value);
}

void ZeDicomImage::paintTenBit(QPainter* painter)
{
    QOpenGLContext* context = QOpenGLContext::currentContext();
    if (!m_glFunctions) {
        m_glFunctions = new QOpenGLFunctions_1_1;
        if (!m_glFunctions->initializeOpenGLFunctions()) {
            delete m_glFunctions;
            m_glFunctions = nullptr;
            return;
        }
    }
    QOpenGLFunctions_1_1* gl = m_glFunctions;

    const QRectF r = boundingRect();
    const bool depthTest = gl->glIsEnabled(GL_DEPTH_TEST);
    const bool stencilTest = gl->glIsEnabled(GL_STENCIL_TEST);
    painter->beginNativePainting();
    if (depthTest)
        gl->glEnable(GL_DEPTH_TEST);
    if (stencilTest)
        gl->glEnable(GL_STENCIL_TEST);
    // GL_RGB10_A2 words carry alpha 0 in their top bits: blending would make
    // the image transparent.
    const bool blend = gl->glIsEnabled(GL_BLEND);
    gl->glDisable(GL_BLEND);

    if (m_glTexture && (m_glTextureStale || m_glContext != context)) {
        // A texture of this context that could not be deleted earlier goes
        // now; one of another context went, or goes, with that context.
        if (m_glContext == context)
            gl->glDeleteTextures(1, &m_glTexture);
        m_glTexture = 0;
        m_glTextureStale = false;
    }
    if (!m_glTexture) {
        gl->glGenTextures(1, &m_glTexture);
        gl->glBindTexture(GL_TEXTURE_2D, m_glTexture);
        gl->glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        gl->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB10_A2, m_displayImage.width(), m_displayImage.height(), 0,
                         GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, m_displayImage.constBits());
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl->glDisable(GL_TEXTURE_2D);
        m_glContext = context;
    }

    gl->glEnable(GL_TEXTURE_2D);
    gl->glBindTexture(GL_TEXTURE_2D, m_glTexture);
    // The texels as they are, whatever colour the paint engine left current.
    gl->glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
    const GLfloat x = GLfloat(r.x()), y = GLfloat(r.y()), w = GLfloat(r.width()), h = GLfloat(r.height());
    gl->glBegin(GL_QUADS);
    gl->glTexCoord2f(0.0f, 0.0f);
    gl->glVertex3f(x, y, -1.0f);
    gl->glTexCoord2f(1.0f, 0.0f);
    gl->glVertex3f(x + w, y, -1.0f);
    gl->glTexCoord2f(1.0f, 1.0f);
    gl->glVertex3f(x + w, y + h, -1.0f);
    gl->glTexCoord2f(0.0f, 1.0f);
    gl->glVertex3f(x, y + h, -1.0f);
    gl->glEnd();
    gl->glBindTexture(GL_TEXTURE_2D, 0);
    gl->glDisable(GL_TEXTURE_2D);
    if (blend)
        gl->glEnable(GL_BLEND);
    painter->endNativePainting();
}

void ZeDicomImage::deleteTexture()
{
    if (!m_glTexture)
        return;
    if (m_glFunctions && m_glContext && QOpenGLContext::currentContext() == m_glContext) {
        m_glFunctions->glDeleteTextures(1, &m_glTexture);
        m_glTexture = 0;
        m_glTextureStale = false;
    } else {
        m_glTextureStale = true;
    }
}

void ZeDicomImage::releaseTexture()
{
    if (!m_tenBitMode || bitsStored() <= 8 || !m_glTexture || !m_glFunctions)
        return;
    deleteTexture();
}
