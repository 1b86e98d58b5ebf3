// Rendering of the image object: output depth and buffer, the QImage over
// DCMTK's output, transforms, the display image, the enlarged display copy
// and the placeholders.
#include "ZeDicomImage.h"

#include "ZeDicom.h"
#include "ZeFileLock.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmimgle/dcmimage.h"

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>

#include <cmath>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

const int kPlaceholderSize = 400;
const int kMaxDisplayCopy = 3000;

void freeBuffer(void* buffer)
{
    delete[] static_cast<uchar*>(buffer);
}

// A 32-bit word per pixel: the 10-bit sample in each of the three channels,
// the top two bits 0. Written with shifts on 32-bit lanes so that the
// compiler vectorizes it: a 2000 x 2500 frame is converted at every window
// change.
// The words go straight to memory (non-temporal stores): they are not read
// again before the frame is painted, and a 20 MB frame only evicts the cache.
void spreadTenBit(const quint16* __restrict samples, quint32* __restrict words, qint64 count)
{
    qint64 i = 0;
#if defined(__SSE2__)
    // Scalar up to a 16-byte boundary of the words, then eight pixels a step.
    while (i < count && (reinterpret_cast<quintptr>(words + i) & 15) != 0) {
        const quint32 v = qMin<quint32>(samples[i], 1023u);
        words[i] = v | (v << 10) | (v << 20);
        ++i;
    }
    const __m128i limit = _mm_set1_epi16(1023);
    const __m128i zero = _mm_setzero_si128();
    for (; i + 8 <= count; i += 8) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(samples + i));
        v = _mm_sub_epi16(v, _mm_subs_epu16(v, limit)); // unsigned min(v, 1023)
        const __m128i low = _mm_unpacklo_epi16(v, zero);
        const __m128i high = _mm_unpackhi_epi16(v, zero);
        _mm_stream_si128(reinterpret_cast<__m128i*>(words + i),
                         _mm_or_si128(low, _mm_or_si128(_mm_slli_epi32(low, 10), _mm_slli_epi32(low, 20))));
        _mm_stream_si128(reinterpret_cast<__m128i*>(words + i + 4),
                         _mm_or_si128(high, _mm_or_si128(_mm_slli_epi32(high, 10), _mm_slli_epi32(high, 20))));
    }
    _mm_sfence();
#endif
    for (; i < count; ++i) {
        const quint32 v = qMin<quint32>(samples[i], 1023u);
        words[i] = v | (v << 10) | (v << 20);
    }
}

QImage blackPlaceholder()
{
    QImage image(kPlaceholderSize, kPlaceholderSize, QImage::Format_ARGB32);
    image.fill(Qt::black);
    return image;
}

// The black placeholder with a white text at the given size over the whole square.
QImage drawTextPlaceholder(const QString& text, int pointSize, int flags)
{
    QImage image = blackPlaceholder();
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPointSize(pointSize);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, kPlaceholderSize - 1, kPlaceholderSize - 1), flags, text);
    return image;
}

// Placeholders of the same text share one picture (625 KiB each otherwise: a
// series of refused files would hold one per slice). Copies are implicitly
// shared, so whoever inverts or mirrors a display image gets a copy of its own.
const int kMaxSharedPlaceholders = 32;

QImage drawMissingPlaceholder(const QString& message);

template <typename Draw>
QImage sharedPlaceholder(const QString& key, Draw draw)
{
    static QMutex mutex;
    static QHash<QString, QImage> shared;
    {
        QMutexLocker lock(&mutex);
        const auto it = shared.constFind(key);
        if (it != shared.constEnd())
            return it.value();
    }
    const QImage image = draw(); // painted outside the lock
    QMutexLocker lock(&mutex);
    if (shared.size() >= kMaxSharedPlaceholders)
        shared.clear();
    shared.insert(key, image);
    return image;
}

QImage textPlaceholder(const QString& text, int pointSize, int flags)
{
    const QString key = QString::number(pointSize) + QLatin1Char('/') + QString::number(flags) +
                        QLatin1Char('/') + text;
    return sharedPlaceholder(key, [&] { return drawTextPlaceholder(text, pointSize, flags); });
}

} // namespace

int ZeDicomImage::outputDepth(DicomImage* image, int* size)
{
    ZeFileLock lock(m_dicomObject.data());
    int depth = 8;
    if (image && image->isMonochrome())
        depth = (m_tenBitMode && bitsStored() > 8) ? 10 : 8;
    // Colour output is always 8 bits: a lower depth would put small values
    // into an RGB888 image that looks almost black.
    if (size) {
        const unsigned long bytes = image ? image->getOutputDataSize(depth) : 0;
        *size = bytes > 0x7fffffffUL ? 0 : int(bytes);
    }
    return depth;
}

std::unique_ptr<uchar[]> ZeDicomImage::outputData(DicomImage* image)
{
    m_outputBytes = 0;
    if (m_rawData || m_notOnMedium || m_mpegVideo)
        return nullptr;
    if (!image)
        image = dicomImage();
    if (!image)
        return nullptr;
    int size = 0;
    const int depth = outputDepth(image, &size);
    if (size <= 0)
        return nullptr;
    std::unique_ptr<uchar[]> buffer(new (std::nothrow) uchar[size_t(size)]);
    if (!buffer)
        return nullptr;

    if (m_presentationStateApplies && m_presentationStateEnabled) {
        int width = 0, height = 0;
        if (renderPresentationState(buffer.get(), size, &width, &height)) {
            m_outputBytes = width * height;
            m_outputWidth = width;
            m_outputHeight = height;
            return buffer;
        }
    }

    ZeFileLock lock(m_dicomObject.data());
    if (!image->getOutputData(buffer.get(), (unsigned long)size, depth, 0, 0))
        return nullptr;
    m_outputBytes = size;
    m_outputMonochrome = image->isMonochrome() != 0;
    return buffer;
}

QImage ZeDicomImage::toQImage(std::unique_ptr<uchar[]> buffer, bool applyColorTable, double width,
                              double height)
{
    const int outputBytes = m_outputBytes;
    const int stateWidth = m_outputWidth;
    const int stateHeight = m_outputHeight;
    const bool outputMonochrome = m_outputMonochrome;
    m_outputBytes = 0;
    m_outputWidth = 0;
    m_outputHeight = 0;
    m_outputMonochrome = false;
    if (m_mpegVideo) {
        QImage video(int(m_pixelColumns), int(m_pixelRows), QImage::Format_ARGB32);
        if (!video.isNull())
            video.fill(Qt::black);
        return video;
    }
    if (m_rawData || m_notOnMedium || !buffer || !m_dicomObject)
        return QImage();
    const bool fromState = stateWidth > 0 && stateHeight > 0;
    if ((width == 0 || height == 0) && fromState) {
        // The presentation state's bitmap, turned by its rotation.
        width = stateWidth;
        height = stateHeight;
    } else if (width == 0 || height == 0) {
        if (!m_dicomImage)
            return QImage();
        ZeFileLock lock(m_dicomObject.data());
        width = double(m_dicomImage->getWidth());
        height = double(m_dicomImage->getHeight());
    }
    const int w = int(width);
    const int h = int(height);
    if (w <= 0 || h <= 0)
        return QImage();
    const qint64 pixels = qint64(w) * h;

    // The layout of the buffer is DCMTK's: one sample a pixel for the images
    // it reads as monochrome, whatever the spelling of the stored text.
    const bool monochrome = fromState || outputMonochrome;

    if (monochrome && !fromState && bitsStored() > 8 && m_tenBitMode) {
        if (outputBytes < pixels * 2)
            return QImage();
        std::unique_ptr<quint32[]> words(new (std::nothrow) quint32[size_t(pixels)]);
        if (!words)
            return QImage();
        spreadTenBit(reinterpret_cast<const quint16*>(buffer.get()), words.get(), pixels);
        buffer.reset();
        uchar* bits = reinterpret_cast<uchar*>(words.release());
        QImage image(
            bits, w, h, 4 * w, QImage::Format_RGB30, [](void* p) { delete[] static_cast<quint32*>(p); },
            bits);
        m_currentColorTable = m_greyTable;
        return image;
    }
    if (monochrome) {
        if (outputBytes < pixels)
            return QImage();
        uchar* bits = buffer.release();
        QImage image(bits, w, h, w, QImage::Format_Indexed8, freeBuffer, bits);
        if (applyColorTable) {
            if (m_currentColorTable.isEmpty()) {
                if (m_greyTable.isEmpty())
                    m_greyTable = QVector<QRgb>(256);
                for (int i = 0; i < m_greyTable.size(); ++i)
                    m_greyTable[i] = qRgba(i, i, i, 255);
                m_currentColorTable = m_greyTable;
                m_colorTableIndex = -2;
            }
            image.setColorTable(m_currentColorTable);
        }
        return image;
    }
    if (outputBytes < pixels * 3)
        return QImage();
    uchar* bits = buffer.release();
    return QImage(bits, w, h, 3 * w, QImage::Format_RGB888, freeBuffer, bits);
}

QImage ZeDicomImage::renderImage(bool useDefaultWindow, bool plainGrey)
{
    if (m_rawData)
        return rawDataPlaceholder();
    if (m_notOnMedium)
        return noImageOnMediumPlaceholder();
    if (m_undecodable && !m_dicomObject)
        return undecodablePlaceholder(); // a file that could not be read

    QImage image;
    if (m_monochrome && useDefaultWindow) {
        DicomImage* dcm = dicomImage();
        if (dcm) {
            ZeFileLock lock(m_dicomObject.data());
            if (prefersStoredVoiLut())
                dcm->setVoiLut(0, ELM_IgnoreValue);
            else if ((m_windowCenter != m_defaultWindowCenter || m_windowWidth != m_defaultWindowWidth) &&
                     m_defaultWindowWidth >= 1.0)
                dcm->setWindow(m_defaultWindowCenter, m_defaultWindowWidth);
        }
        image = toQImage(outputData(), !plainGrey);
        if (plainGrey && image.format() == QImage::Format_Indexed8)
            image.setColorTable(m_greyTable);
        if (dcm && !m_voiLutApplied && m_windowWidth >= 1.0) {
            ZeFileLock lock(m_dicomObject.data());
            dcm->setWindow(m_windowCenter, m_windowWidth);
        }
    } else {
        image = toQImage(outputData(), true);
    }

    if (image.isNull() && m_displayImage.isNull() && m_dicomObject && !m_mpegVideo) {
        // The first picture of the item: a frame DCMTK made but that gives no
        // picture is as undecodable as one it could not make.
        if (!m_undecodable) {
            ZeFileLock lock(m_dicomObject.data());
            const EI_Status status = m_dicomImage ? m_dicomImage->getStatus() : EIS_InvalidImage;
            m_frameError = status != EIS_Normal ? QString::fromLatin1(DicomImage::getString(status))
                                                : QStringLiteral("Rendering failed: no output data");
            m_undecodable = true;
            delete m_dicomImage;
            m_dicomImage = nullptr;
        }
        return undecodablePlaceholder();
    }
    return image;
}

void ZeDicomImage::applyTransforms(QImage& image)
{
    if (image.isNull())
        return;
    if (m_horizontalFlip)
        image = image.mirrored(true, false);
    if (m_verticalFlip)
        image = image.mirrored(false, true);
    if (m_inverted && image.format() != QImage::Format_Indexed8)
        image.invertPixels(QImage::InvertRgb);
}

bool ZeDicomImage::setDisplayImage(const QImage& image)
{
    if (image.isNull())
        return false;
    if (m_tenBitMode && bitsStored() > 8 && m_glTexture)
        releaseTexture();
    m_displayImage = image;
    // A new picture ends a window drag's pending step.
    m_windowLag = false;
    m_windowPreview.reset();
    if (m_boundingRectangle.width() == 0.0 && m_boundingRectangle.height() == 0.0) {
        prepareGeometryChange();
        m_boundingRectangle = QRectF(0, 0, image.width(), image.height());
        m_displaySize = QSizeF(image.size());
        // A picture that stands for an undecodable frame has no geometry to
        // measure on.
        if (!m_undecodable) {
            createNoteRegion();
            createMeasureRegions();
        }
        update();
    }
    return true;
}

bool ZeDicomImage::isPlainRendering() const
{
    const QImage::Format format = m_displayImage.format();
    return !m_subtracted && !m_horizontalFlip && !m_verticalFlip && !m_inverted &&
           (format == QImage::Format_Indexed8 || format == QImage::Format_RGB30 ||
            format == QImage::Format_RGB888);
}

QImage ZeDicomImage::displayImage() const
{
    // The picture of the window in force: a drag's pending step is rendered
    // (the item belongs to the calling thread, which alone changes it).
    if (m_windowLag)
        const_cast<ZeDicomImage*>(this)->settleWindowPreview();
    return m_displayImage;
}

void ZeDicomImage::updateDisplayImage()
{
    settleWindowPreview();
    if ((m_monochrome && bitsStored() > 8) || m_mpegVideo || (m_rawData && m_notOnMedium))
        return;
    const QRectF shown = transform().mapRect(m_boundingRectangle);
    const double sw = shown.width();
    const double sh = shown.height();
    const double bw = m_boundingRectangle.width();
    const double bh = m_boundingRectangle.height();
    if (bw <= 0.0 || bh <= 0.0)
        return;
    if (bw > sw && bh > sh)
        return;
    if (sw / bw < m_zoomLimit)
        return;

    if (sw > m_columns || sh > m_rows) {
        const int target = sw > kMaxDisplayCopy ? kMaxDisplayCopy : int(sw);
        if (m_displayImage.width() >= target)
            return;
        QImage source = isPlainRendering() ? renderImage(false, false) : m_displayImage.copy();
        if (source.isNull())
            return;
        QImage enlarged;
        if (sw > kMaxDisplayCopy && sh > kMaxDisplayCopy)
            enlarged = source.scaled(kMaxDisplayCopy, kMaxDisplayCopy, Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
        else
            enlarged = source.scaled(int(std::lround(sw)), int(std::lround(sh)), Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
        setDisplayImage(enlarged);
    } else if (m_displayImage.size() != m_boundingRectangle.size().toSize() && isPlainRendering()) {
        setDisplayImage(renderImage(false, false));
    }
    update();
}

// --- Placeholders ------------------------------------------------------------------

QImage ZeDicomImage::rawDataPlaceholder()
{
    return textPlaceholder(tr("No image available\nin RAW DATA type"), 16, Qt::AlignCenter);
}

QImage ZeDicomImage::noImageOnMediumPlaceholder()
{
    const QString message =
        tr("NO IMAGE AVAILABLE ON CURRENT CD-ROM.\nIT'S POSSIBLE TO FIND THE IMAGE ON THE "
           "OTHERS CD-ROM\nYOU HAVE BEEN PROVIDED.");
    return sharedPlaceholder(QStringLiteral("missing/") + message, [&] { return drawMissingPlaceholder(message); });
}

namespace {

QImage drawMissingPlaceholder(const QString& message)
{
    QImage image = blackPlaceholder();
    QPainter painter(&image);
    painter.setPen(Qt::white);
    QFont big = painter.font();
    big.setPointSize(48);
    QFont small = painter.font();
    small.setPointSize(10);
    const int h1 = QFontMetrics(big).boundingRect(QStringLiteral("?")).height();
    const int h2 = QFontMetrics(small).boundingRect(message).height();
    const int y0 = int(kPlaceholderSize * 0.5 - (h1 + 10 + h2) * 0.5);
    painter.setFont(big);
    painter.drawText(QRect(0, y0, kPlaceholderSize, h1), Qt::AlignCenter, QStringLiteral("?"));
    painter.setFont(small);
    painter.drawText(QRect(0, y0 + h1 + 10, kPlaceholderSize, 3 * h2), Qt::AlignCenter, message);
    return image;
}

} // namespace

QImage ZeDicomImage::undecodablePlaceholder()
{
    QString text = tr("Image cannot be displayed");
    if (!m_frameError.isEmpty())
        text += QLatin1Char('\n') + m_frameError;
    return textPlaceholder(text, 10, Qt::AlignCenter | Qt::TextWordWrap);
}
