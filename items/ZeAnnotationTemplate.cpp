/*
 * Fills the placeholders of one text line with an image's values. Each token tries the image's
 * cache, then the DICOM file, then the computed values. File values are formatted and put on one
 * line before they are cached, so a cached value is used as it stands.
 */
#include "ZeAnnotationTemplate.h"

#include "ZeAnnotationSettings.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeDicomTexts.h"

namespace {

// Six significant digits without trailing zeros: 40.0 becomes "40" and 0.1234567 becomes
// "0.123457".
QString number(double value)
{
    return QString::number(value, 'g', 6);
}

// Values are shown on one line: control characters (line breaks of a long
// text attribute, escapes) become blanks.
QString oneLine(QString value)
{
    for (QChar& c : value) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char(' ');
    }
    return value;
}

// The value representation picks the format; a person name "A^B" becomes "A B", and types not
// listed pass unchanged.
QString formatted(ZeDicom* dicom, const QString& keyword, const QString& value)
{
    const QString vr = dicom->valueRepresentation(keyword);
    if (vr == QLatin1String("DA"))
        return dateText(value);
    if (vr == QLatin1String("DT"))
        return dateTimeText(value);
    if (vr == QLatin1String("TM"))
        return timeText(value);
    if (vr == QLatin1String("PN")) {
        QString name = value;
        return name.replace(QLatin1Char('^'), QLatin1Char(' '));
    }
    return value;
}

} // namespace

namespace ZeAnnotationTemplate {

QStringList expand(QString& text, ZeDicomImage* image, int seriesImageCount, Use use)
{
    const QStringList tokens = ZeAnnotationSettings::placeholderTokens(text);
    QStringList keywords;
    bool anyValue = false;
    // Without an image no token finds a value, so the text ends up empty and so does the list.
    ZeDicom* dicom = image ? image->dicom().data() : nullptr;
    for (const QString& token : tokens) {
        const QString keyword = QString(token).remove(QLatin1Char('@'));
        QString value;
        bool found = false;
        if (image && image->cachedAnnotationValue(keyword, &value)) {
            // A cached empty value counts as not found, and the file is not asked again.
            found = !value.isEmpty();
        } else if (dicom && !keyword.isEmpty()) {
            value = dicom->frameStringValue(keyword, image->frameNumber());
            if (!value.isEmpty()) {
                value = oneLine(formatted(dicom, keyword, value));
                if (use == Use::Cell)
                    image->cacheAnnotationValue(keyword, value);
                found = true;
            }
        }
        if (!found && image) {
            if (keyword == QLatin1String("ImageNumber")) {
                // The image number counts from 0, so the first of 24 images shows "1/24".
                value = QString::number(image->imageNumber() + 1) + QLatin1Char('/') +
                        QString::number(seriesImageCount);
                found = true;
            } else if (keyword == QLatin1String("WindowsValue")) {
                if (use == Use::Paper) {
                    double centre = 0.0, width = 0.0;
                    image->window(&centre, &width);
                    value = QStringLiteral("WL: ") + number(centre) + QStringLiteral(" WW: ") + number(width);
                }
                // Set for the cell too, although its value is empty: the keyword is still returned
                // and the line is not cleared.
                found = true;
            } else if (keyword == QLatin1String("ImageSize")) {
                value = number(image->pixelColumns()) + QStringLiteral(" x ") + number(image->pixelRows());
                found = true;
            }
        }
        // The whole token goes, so a literal word equal to the keyword stays.
        text.replace(token, found ? value : QString());
        if (found) {
            anyValue = true;
            keywords.append(keyword);
        }
    }
    text.remove(QLatin1Char('@'));
    // Drops the literal words as well, so a label is not left standing without its value.
    if (!anyValue)
        text.clear();
    return keywords;
}

} // namespace ZeAnnotationTemplate
