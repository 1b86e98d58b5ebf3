// The annotation texts of an image as records, for print and export: the same
// template lines as the cell overlay, the bottom-right column of fixed texts
// and the orientation letters, without a graphics scene.
#include "ZeGridBoxItem.h"

#include "ZeAnnotationFixedText.h"
#include "ZeAnnotationSettings.h"
#include "ZeAnnotationTemplate.h"
#include "ZeDicomImage.h"

namespace {

// White texts go on white paper: they print black.
QColor printColour(const QColor& colour)
{
    // Only plain opaque white is swapped. QColor equality takes in the alpha, so a
    // half-transparent white or a light grey keeps its colour.
    return colour == QColor(Qt::white) ? QColor(Qt::black) : colour;
}

QString number(double value)
{
    // Six significant digits without trailing zeros: 40.0 gives "40" and 350.25 gives "350.25".
    return QString::number(value, 'g', 6);
}

QString imageNumberText(const ZeDicomImage* image, int seriesImageCount)
{
    // The image number counts from zero, so image 0 of a series of 24 prints "1/24".
    return QString::number(image->imageNumber() + 1) + QLatin1Char('/') + QString::number(seriesImageCount);
}

bool counts(const tag_CHANGES* change, const ZeDicomImage* image)
{
    // All three keys must agree. The frames of a multi-frame object share one SOP instance UID, so
    // without the frame number a change to one frame would print on the others. A null entry never
    // matches.
    return change && change->sSOP == image->sopInstanceUid() &&
           change->sType == image->directoryRecordType() && change->iFrameNumber == image->frameNumber();
}

tag_Annotation record(int line, const QString& text, const QFont& font, const QColor& colour)
{
    tag_Annotation entry;
    entry.text = text;
    entry.font = font;
    entry.color = colour;
    // Each record built here goes to position 7, and only the line sets it apart from the others
    // there.
    entry.position = 7;
    entry.line = line;
    return entry;
}

} // namespace

QList<tag_Annotation> ZeGridBoxItem::getAnnotations(ZeDicomImage* image, int seriesImageCount, QFont font,
                                                    QColor colour, const QList<tag_CHANGES*>& changes)
{
    QList<tag_Annotation> list;
    if (!image)
        return list;
    ZeAnnotationSettings* settings = ZeAnnotationSettings::instance();
    for (int position = 0; position < 8; ++position)
        list += settings->annotations(image->modality(), position);
    // Expansion has to come first: it overwrites the text of each entry in the list from its
    // template. The records added by the next two calls set no template text, so a later expansion
    // would replace what they hold.
    expandAnnotations(list, image, seriesImageCount, font, colour);
    addFixedAnnotations(list, image, seriesImageCount, font, colour, changes);
    addOrientationAnnotations(list, image);
    return list;
}

void ZeGridBoxItem::expandAnnotations(QList<tag_Annotation>& list, ZeDicomImage* image, int seriesImageCount,
                                      QFont font, QColor colour)
{
    for (tag_Annotation& entry : list) {
        // The placeholders are replaced in a copy, because the call below changes its argument.
        // The entry keeps its template text as it was, and the returned list is not used here.
        QString text = entry.templateText;
        expandAnnotationPlaceholders(text, image, seriesImageCount);
        entry.text = text;
        entry.font = font;
        entry.color = printColour(colour);
    }
}

QStringList ZeGridBoxItem::expandAnnotationPlaceholders(QString& text, ZeDicomImage* image,
                                                        int seriesImageCount)
{
    return ZeAnnotationTemplate::expand(text, image, seriesImageCount, ZeAnnotationTemplate::Use::Paper);
}

void ZeGridBoxItem::addFixedAnnotations(QList<tag_Annotation>& list, ZeDicomImage* image,
                                        int seriesImageCount, QFont font, QColor colour,
                                        const QList<tag_CHANGES*>& changes)
{
    if (!image)
        return;
    const QColor shown = printColour(colour);
    const tag_CHANGES* window = nullptr;
    for (const tag_CHANGES* change : changes) {
        // The loop runs on after a match, so the last window change for this image wins over
        // earlier ones.
        if (counts(change, image) && change->mode == tag_CHANGES::WindowLevel)
            window = change;
    }
    QString windowText;
    // A change flagged as default window counts like no change at all: the image's own default
    // values print. With centre 40 and width 400 the text is "WL: 40 WW: 400".
    if (window && !window->defaultWindow)
        windowText = QStringLiteral("WL: ") + number(window->windowCenter) + QStringLiteral(" WW: ") +
                     number(window->windowWidth);
    else
        windowText = QStringLiteral("WL: ") + number(image->defaultWindowCenter()) + QStringLiteral(" WW: ") +
                     number(image->defaultWindowWidth());
    // The line numbers are fixed slots: 1 window, 2 image number, 4 and 5 flips, 6 to 8
    // calibration. An absent text leaves its slot free and the others do not move up.
    list.append(record(1, windowText, font, shown));
    list.append(record(2, imageNumberText(image, seriesImageCount), font, shown));
    for (const tag_CHANGES* change : changes) {
        if (!counts(change, image))
            continue;
        // The change only says that a flip took place. The wording comes from the image's own flip
        // item, and without that item nothing is added.
        if (change->mode == tag_CHANGES::HorizontalFlip && image->horizontalFlipItem())
            list.append(record(4, image->horizontalFlipItem()->toPlainText(), font, shown));
        else if (change->mode == tag_CHANGES::VerticalFlip && image->verticalFlipItem())
            list.append(record(5, image->verticalFlipItem()->toPlainText(), font, shown));
    }
    // The calibration lines print only for a manual calibration, and each one depends on its own
    // item being there.
    if (image->calibratedManually()) {
        if (image->calibrationPsXItem())
            list.append(record(6, image->calibrationPsXItem()->toPlainText(), font, shown));
        if (image->calibrationPsYItem())
            list.append(record(7, image->calibrationPsYItem()->toPlainText(), font, shown));
        if (image->calibrationTextItem())
            list.append(record(8, image->calibrationTextItem()->toPlainText(), font, shown));
    }
}

void ZeGridBoxItem::addOrientationAnnotations(QList<tag_Annotation>& list, ZeDicomImage* image)
{
    if (!image)
        return;
    // Each letter stands at its own edge as on screen: the edge decides the
    // place, whether or not a cell has placed the marker item yet (a marker
    // just made by a turn or flip still has the item's first place).
    struct Letter
    {
        Qt::Edge edge;
        ZeAnnotationFixedText* text;
        int position;
        QColor whiteAs;
    };
    // White letters at the top and bottom turn black, those at the left and right dark grey.
    const Letter edges[] = {{Qt::TopEdge, image->topOrientationText().data(), 1, QColor(Qt::black)},
                            {Qt::LeftEdge, image->leftOrientationText().data(), 3, QColor(Qt::darkGray)},
                            {Qt::RightEdge, image->rightOrientationText().data(), 4, QColor(Qt::darkGray)},
                            {Qt::BottomEdge, image->bottomOrientationText().data(), 6, QColor(Qt::black)}};
    for (const Letter& letter : edges) {
        // The letter comes from the image's present orientation, not from the marker item, which
        // supplies only the colour. An edge without a letter adds no record.
        const QString text = image->currentOrientation(letter.edge);
        if (text.isEmpty())
            continue;
        tag_Annotation entry;
        entry.text = text;
        entry.position = letter.position;
        entry.line = 1;
        // A missing marker counts as white and so takes the edge's replacement colour.
        const QColor colour = letter.text ? letter.text->defaultTextColor() : QColor(Qt::white);
        entry.color = colour == QColor(Qt::white) ? letter.whiteAs : colour;
        list.append(entry);
    }
}
