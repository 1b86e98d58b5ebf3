// What a cell draws around its image: overlay texts, rulers, colour bar and
// the progress indicator.
#include "ZeGridItem.h"

#include "ZeAnnotationFixedText.h"
#include "ZeAnnotationSettings.h"
#include "ZeAnnotationTemplate.h"
#include "ZeAnnotationText.h"
#include "ZeColorTable.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"
#include "ZeLocalizerImage.h"
#include "ZeOpenglAnnotation.h"
#include "ZeProgressIndicatorItem.h"
#include "ZeRuleBase.h"
#include "ZeRules.h"

#include <QFontMetrics>
#include <QGraphicsScene>
#include <QRegularExpression>
#include <QSet>
#include <QTextDocument>

#include <algorithm>
#include <cmath>

namespace {

// Does nothing for an item in no scene, such as a child of a cell that has not been added to one.
void takeOverlayOutOfScene(QGraphicsItem* item)
{
    if (QGraphicsScene* scene = item->scene())
        scene->removeItem(item);
}

// The cut falls on the side away from the cell's edge: texts on the left lose their end, texts on
// the right (2, 4, 7) their start, and centred ones (1, 6) their middle.
Qt::TextElideMode elision(int position)
{
    switch (position) {
    case 1:
    case 6:
        return Qt::ElideMiddle;
    case 2:
    case 4:
    case 7:
        return Qt::ElideLeft;
    default:
        return Qt::ElideRight;
    }
}

// The rectangle is relative to the text's baseline, so its top is usually negative. Callers take
// the width and height from it and not its position.
QRect textRect(const QFont& font, const QString& text)
{
    return QFontMetrics(font).boundingRect(text);
}

} // namespace

// ---- Template expansion -----------------------------------------------------------

QStringList ZeGridItem::expandPlaceholders(QString& text, ZeDicomImage* image, int position, int line,
                                           int lineCount)
{
    const QStringList keywords =
        ZeAnnotationTemplate::expand(text, image, m_seriesImageCount, ZeAnnotationTemplate::Use::Cell);
    // The window values are the image's own text item, placed on the line.
    if (image && keywords.contains(QLatin1String("WindowsValue"))) {
        // The item stays the image's own and may be gone, hence the check. The cell only adopts it
        // as a child, and removeAnnotations detaches it without deleting it.
        if (ZeAnnotationText* window = image->windowLevelText().data()) {
            window->setFont(annotationFont());
            window->setDefaultTextColor(annotationColor());
            window->setPos(annotationPosition(position, line, textRect(annotationFont(), window->toPlainText()),
                                              lineCount, localizerImage()));
            // addAnnotationTexts reads the position and line back from the item when it places it
            // a second time.
            window->setPosition(position);
            window->setLine(line);
            window->setParentItem(this);
        }
    }
    return keywords;
}

QPoint ZeGridItem::annotationPosition(int position, int line, const QRect& rect, int lineCount,
                                      ZeLocalizerImage* localizer) const
{
    // Lines count down from the top edge at positions 0 to 2. At 3 and 4 they count from
    // mid-height, downwards on the left and upwards on the right. Positions 5 to 7 are measured
    // from the bottom edge and are the ones that need lineCount.
    const QRectF cell = boundingRect();
    const double x = cell.x(), y = cell.y(), W = cell.width(), H = cell.height();
    // QRect::right() is left() + width() - 1, so the 1 is added back; the height below works the
    // same way.
    const int tw = rect.right() - rect.left() + 1;
    const int pitch = position >= 0 && position < 8 ? m_linePitch[position] : 0;
    // A text lower than the pitch of its position is treated as if it had that height, which keeps
    // the lines evenly apart. The range check above keeps an unknown position from reading outside
    // m_linePitch.
    const int th = qMax(rect.bottom() - rect.top() + 1, pitch);
    double shift = 0.0;
    int corner = -1;
    if (localizer) {
        // The bounding rectangle ignores the item's own scale, so the two are multiplied: a
        // picture 400 wide at scale 0.5 moves the texts beside it by 200. Without a picture,
        // corner stays -1 and matches no case.
        shift = localizer->boundingRect().width() * localizer->scale();
        corner = m_localizerCorner;
    }
    const double bottomY = y + H - (th * (lineCount - line + 1) + 5);
    switch (position) {
    case 0:
        return QPoint(int(x + (corner == 0 ? shift : 0.0)), int(y + th * (line - 1)));
    case 1:
        return QPoint(int(x + W * 0.5 - tw / 2), int(y + th * (line - 1)));
    case 2:
        return QPoint(int(x + W - (tw + 10) - (corner == 1 ? shift : 0.0)), int(y + th * (line - 1)));
    case 3:
        return QPoint(int(x), int(y + H * 0.5 + th * line));
    case 4:
        return QPoint(int(x + W - (tw + 20)), int(y + H * 0.5 - th * line));
    case 5:
        return QPoint(int(x + (corner == 2 ? shift : 0.0)), int(bottomY));
    case 6:
        return QPoint(int(x + W * 0.5 - tw / 2), int(bottomY));
    case 7:
        return QPoint(int(x + W - (tw + 10)), int(bottomY));
    default:
        return QPoint(0, 0);
    }
}

int ZeGridItem::annotationLineCount(const QList<tag_Annotation>& list, int position)
{
    int count = 0;
    for (const tag_Annotation& entry : list) {
        if (entry.position == position)
            count = qMax(count, entry.line);
    }
    return count;
}

// ---- The overlay ----------------------------------------------------------------------

void ZeGridItem::addAnnotations(ZeDicomImage* image)
{
    if (!image)
        return;
    ZeAnnotationSettings* settings = ZeAnnotationSettings::instance();
    // addAnnotationTexts only raises the pitches, so a tall line of the previous image would keep
    // the new lines too far apart if they were not reset.
    std::fill(std::begin(m_linePitch), std::end(m_linePitch), 0);
    for (int position = 0; position < 8; ++position) {
        QList<tag_Annotation> list = settings->annotations(image->modality(), position);
        addAnnotationTexts(list, image);
    }
    // The order counts: the fixed texts at position 7 use the pitch found in the loop, and the top
    // orientation letter shortens corner texts that must exist by then.
    addFixedTexts();
    addOrientationTexts();
}

void ZeGridItem::addAnnotationTexts(QList<tag_Annotation>& list, ZeDicomImage* image)
{
    // The bottom positions need their line counts before any text is placed. The other positions
    // get 0 from lineCountOf, as their formulas do not use it.
    const int counts[3] = {annotationLineCount(list, 5), annotationLineCount(list, 6),
                           annotationLineCount(list, 7)};
    const QFont font = annotationFont();
    // A line may take half the cell's width: in a cell 600 wide, a text longer than 300 is elided.
    const int maxWidth = int(boundingRect().width() * 0.5);
    const QFontMetrics metrics(font);
    auto lineCountOf = [&](int position) { return position >= 5 && position <= 7 ? counts[position - 5] : 0; };
    // The texts first, then their places: every line of a position stands
    // at the pitch of its tallest.
    QStringList elided;
    bool windowText = false;
    for (tag_Annotation& entry : list) {
        // The expansion rewrites its argument, so it works on a copy and the template stays as it
        // was.
        QString text = entry.templateText;
        // The call has to run for each entry, since it also places the window values. The |=
        // operator does that, where a short-circuit || would skip the calls after the first hit.
        windowText |= expandPlaceholders(text, image, entry.position, entry.line, lineCountOf(entry.position))
                          .contains(QLatin1String("WindowsValue"));
        entry.text = text;
        elided << metrics.elidedText(text, elision(entry.position), qMax(0, maxWidth));
        if (entry.position >= 0 && entry.position < 8) {
            int& pitch = m_linePitch[entry.position];
            // The pitch is measured on the elided text, because that is what is shown.
            pitch = qMax(pitch, metrics.boundingRect(elided.last()).height());
        }
    }
    for (int i = 0; i < list.size(); ++i) {
        const tag_Annotation& entry = list.at(i);
        // The item is created with position 0 and gets the entry's position below. It joins the
        // cell once its text and place are set.
        ZeAnnotationText* item = overlayText(0, elided.at(i));
        item->setPos(annotationPosition(entry.position, entry.line, metrics.boundingRect(elided.at(i)),
                                        lineCountOf(entry.position), localizerImage()));
        item->setPosition(entry.position);
        item->setLine(entry.line);
        item->setParentItem(this);
    }
    // The window values were placed while the pitch was still growing.
    ZeAnnotationText* window = windowText && image ? image->windowLevelText().data() : nullptr;
    // The keyword alone does not prove that the item was adopted; the parent check leaves it alone
    // when it is not in this cell.
    if (window && window->parentItem() == this)
        window->setPos(annotationPosition(window->position(), window->line(),
                                          textRect(annotationFont(), window->toPlainText()),
                                          lineCountOf(window->position()), localizerImage()));
}

ZeAnnotationText* ZeGridItem::overlayText(int position, const QString& text)
{
    // The item is returned without a parent, so the caller has to place it and put it into the
    // cell. A missing owner and an empty stock both lead to a new item.
    ZeAnnotationText* item = m_owner ? m_owner->takeSpareText() : nullptr;
    if (item) {
        // A spare still has the position, line and visibility of its last use, so these are set
        // afresh.
        item->setPosition(position);
        item->setLine(0);
        item->setZValue(ZeOverlayZ);
        item->show();
    } else {
        item = new ZeAnnotationText(position, nullptr);
    }
    // A spare mostly has the font already; setting it again lays it out again.
    if (item->font() != annotationFont())
        item->setFont(annotationFont());
    item->setDefaultTextColor(annotationColor());
    if (item->toPlainText() != text)
        item->setPlainText(text);
    // removeItems uses this list to tell the cell's own texts from those of the image. An entry
    // turns null when its text is deleted elsewhere.
    m_overlayTexts.append(item);
    return item;
}

void ZeGridItem::placeFixedText(ZeAnnotationText* text, int line, bool styled)
{
    if (!text)
        return;
    text->setFont(annotationFont());
    // With `styled` false the text keeps the colour it came with, as the status marks do.
    if (styled)
        text->setDefaultTextColor(annotationColor());
    QRect rect = textRect(annotationFont(), text->toPlainText());
    // A text without letters yet (the angle before the first turn) stands on
    // its line all the same, so that it shows in place when it is written.
    if (rect.isEmpty())
        rect = QRect(0, 0, 0, QFontMetrics(annotationFont()).height());
    // The column is laid out for ten lines whatever is shown, so a line keeps its place when
    // others are missing: status marks on 1 to 7, rotation and zoom on 8, the window values on 9
    // and the image number on 10.
    text->setPos(annotationPosition(7, line, rect, 10, localizerImage()));
    text->setPosition(7);
    text->setLine(line);
    text->setParentItem(this);
}

void ZeGridItem::placePresentationStateText()
{
    if (ZeDicomImage* image = dicomImage()) {
        image->createGspsEightBitText();
        placeFixedText(image->gspsTextItem(), 1, false);
        // This comes after placeFixedText, since the mark has to be a child of the cell and stand
        // on its line before it can be compared with the bar.
        keepClearOfColorBar(image->gspsTextItem());
        // The mark is left hidden, and the caller decides whether it shows, as addFixedTexts does
        // with setVisible.
        if (image->gspsTextItem())
            image->gspsTextItem()->hide();
    }
}

void ZeGridItem::placeVoiLutText()
{
    if (ZeDicomImage* image = dicomImage()) {
        image->createVoiLutText();
        placeFixedText(image->voiLutTextItem(), 2, false);
        keepClearOfColorBar(image->voiLutTextItem());
        if (image->voiLutTextItem())
            image->voiLutTextItem()->hide();
    }
}

// The lower-right status marks fall on the colour bar's labels in cells of
// middle height: such a mark goes above the bar and its upper label.
void ZeGridItem::keepClearOfColorBar(ZeAnnotationText* mark)
{
    ZeDicomImage* image = dicomImage();
    // A mark with another parent has other coordinates, and a comparison with the bar would mean
    // nothing.
    if (!mark || !image || mark->parentItem() != this)
        return;
    ZeColorTable* bar = nullptr;
    for (QGraphicsItem* child : childItems()) {
        if ((bar = dynamic_cast<ZeColorTable*>(child)))
            break;
    }
    if (!bar)
        return;
    // The area to avoid starts as the bar and grows by the limit labels that are in this cell. The
    // boxes are mapped to the cell's coordinates so that they can be compared.
    QRectF area = bar->mapRectToParent(bar->rect());
    for (ZeAnnotationText* label :
         {image->windowMaxText().data(), image->windowCenterText().data(), image->windowMinText().data()}) {
        if (label && label->parentItem() == this)
            area |= label->mapRectToParent(label->boundingRect());
    }
    const QRectF own = mark->mapRectToParent(mark->boundingRect());
    if (!own.intersects(area))
        return;
    // With the area's top at 200 and a mark 20 high, the mark moves to 200 - 20 - 2 = 178. If that
    // lies above the cell's top edge, it goes 2 units below the area instead. Its x does not
    // change.
    const double above = area.top() - own.height() - 2.0;
    const double y = above >= boundingRect().top() ? above : area.bottom() + 2.0;
    mark->setPos(mark->x(), y);
}

void ZeGridItem::placeCalibratedText()
{
    if (ZeDicomImage* image = dicomImage()) {
        // The text has to be created before it is asked for. If there is still none,
        // placeFixedText returns without doing anything.
        image->createCalibratedManuallyText();
        placeFixedText(image->calibrationTextItem(), 3, false);
        if (image->calibrationTextItem())
            image->calibrationTextItem()->hide();
    }
}

void ZeGridItem::placePixelSpacingXText()
{
    if (ZeDicomImage* image = dicomImage()) {
        image->createPixelSpacingXText();
        placeFixedText(image->calibrationPsXItem(), 4, false);
        if (image->calibrationPsXItem())
            image->calibrationPsXItem()->hide();
    }
}

void ZeGridItem::placePixelSpacingYText()
{
    if (ZeDicomImage* image = dicomImage()) {
        image->createPixelSpacingYText();
        placeFixedText(image->calibrationPsYItem(), 5, false);
        if (image->calibrationPsYItem())
            image->calibrationPsYItem()->hide();
    }
}

void ZeGridItem::placeHorizontalFlipMark()
{
    if (ZeDicomImage* image = dicomImage()) {
        // The two flips have a line each, 6 and 7, because both can be on at once.
        image->createHorizontalFlipMark();
        placeFixedText(image->horizontalFlipItem(), 6, false);
        if (image->horizontalFlipItem())
            image->horizontalFlipItem()->hide();
    }
}

void ZeGridItem::placeVerticalFlipMark()
{
    if (ZeDicomImage* image = dicomImage()) {
        image->createVerticalFlipMark();
        placeFixedText(image->verticalFlipItem(), 7, false);
        if (image->verticalFlipItem())
            image->verticalFlipItem()->hide();
    }
}

bool ZeGridItem::hasStatusLines(ZeDicomImage* image) const
{
    // Placeholders and videos have no window, angle or zoom of their own.
    if (!image || image->isPlaceholder() || image->isMpegVideo())
        return false;
    // The level itself still counts as allowed: at 100, a multi-frame image in a series of 100
    // keeps its lines, and in a series of 101 it has none. Images that are not multi-frame are not
    // affected.
    const int level = m_owner ? m_owner->multiframeLevelAnnotations() : 100;
    return !(image->isMultiFrame() && m_seriesImageCount > level);
}

bool ZeGridItem::placesStatusMarks() const
{
    // An empty cell gives false, since hasStatusLines rejects a null image.
    return m_annotationMode && hasStatusLines(dicomImage());
}

void ZeGridItem::addFixedTexts()
{
    ZeDicomImage* image = dicomImage();
    if (!image)
        return;
    if (hasStatusLines(image)) {
        // A status mark is made when it is to be shown: making seven text
        // items for every image placed, only to hide them, was a good part of
        // a step. A mark the image already has is placed and shown or hidden;
        // one the image makes later, while it is in this cell, is placed then
        // (ZeDicomImage::makeMark).
        auto mark = [this, image](QPointer<ZeAnnotationText> (ZeDicomImage::*item)() const,
                                  void (ZeGridItem::*place)(), bool on) {
            if (!on && !(image->*item)())
                return;
            (this->*place)();
            // The item is asked for again because `place` may have just created it. As `place`
            // leaves it hidden, this is the step that makes it visible.
            if (ZeAnnotationText* text = (image->*item)())
                text->setVisible(on);
        };
        // The calibration mark and the two spacing texts appear and disappear together.
        const bool manual = image->calibratedManually();
        mark(&ZeDicomImage::gspsTextItem, &ZeGridItem::placePresentationStateText,
             image->presentationStateEnabled() && image->hasPresentationState());
        mark(&ZeDicomImage::voiLutTextItem, &ZeGridItem::placeVoiLutText, image->isVoiLutApplied());
        mark(&ZeDicomImage::calibrationTextItem, &ZeGridItem::placeCalibratedText, manual);
        mark(&ZeDicomImage::calibrationPsXItem, &ZeGridItem::placePixelSpacingXText, manual);
        mark(&ZeDicomImage::calibrationPsYItem, &ZeGridItem::placePixelSpacingYText, manual);
        mark(&ZeDicomImage::horizontalFlipItem, &ZeGridItem::placeHorizontalFlipMark,
             image->horizontalFlip());
        mark(&ZeDicomImage::verticalFlipItem, &ZeGridItem::placeVerticalFlipMark, image->verticalFlip());

        ZeAnnotationText* rotation = image->rotationText().data();
        ZeAnnotationText* zoom = image->zoomText().data();
        placeFixedText(rotation, 8, true);
        if (zoom) {
            placeFixedText(zoom, 8, true);
            const QString both = zoom->toPlainText() + (rotation ? rotation->toPlainText() : QString());
            zoom->setPos(annotationPosition(7, 8, textRect(annotationFont(), both), 10, localizerImage()).x(),
                         zoom->y());
        }
        placeFixedText(image->windowLevelText().data(), 9, true);
    }
    // A video gets neither the image number nor the warning.
    if (image->isMpegVideo())
        return;
    // The image number counts from 0, so number 4 in a series of 20 reads 5/20. The text is the
    // cell's own and can become a spare later.
    ZeAnnotationText* number = overlayText(7, QString::number(image->imageNumber() + 1) + QLatin1Char('/') +
                                                  QString::number(m_seriesImageCount));
    number->setPos(
        annotationPosition(7, 10, textRect(annotationFont(), number->toPlainText()), 10, localizerImage()));
    number->setLine(10);
    number->setParentItem(this);

    // One warning per cell: a rebuild replaces the one made before.
    for (QGraphicsItem* child : childItems()) {
        if (dynamic_cast<ZeOpenglAnnotation*>(child)) {
            takeOverlayOutOfScene(child);
            delete child;
        }
    }
    const QString warning = tr("High quality disabled");
    auto* opengl =
        new ZeOpenglAnnotation(warning, annotationFont(), image->isPlaceholder() ? 0 : image->bitsStored());
    opengl->setPos(annotationPosition(6, 2, textRect(annotationFont(), warning), 2, nullptr));
    opengl->setParentItem(this);
}

void ZeGridItem::addOrientationTexts()
{
    ZeDicomImage* image = dicomImage();
    if (!image)
        return;
    // An image built by the loader carries only its letters: the markers
    // are made here, in the GUI thread, with the image's current turn and flips.
    image->refreshOrientationMarkers();
    // The markers are refreshed first, because the placement measures the letters they hold.
    placeOrientationTexts();
}

void ZeGridItem::placeOrientationTexts()
{
    ZeDicomImage* image = dicomImage();
    // The image calls this method too, after a turn or flip, so the annotation mode is checked
    // here and not left to the caller.
    if (!image || !m_annotationMode)
        return;
    struct Letter
    {
        ZeAnnotationFixedText* text;
        int position;
        int line;
    };
    const Letter letters[] = {{image->topOrientationText().data(), 1, 1},
                              {image->leftOrientationText().data(), 3, 0},
                              {image->rightOrientationText().data(), 4, 0},
                              {image->bottomOrientationText().data(), 6, 1}};
    // The bar is looked up once for the loop; it stays null when the cell shows none.
    ZeColorTable* bar = nullptr;
    for (QGraphicsItem* child : childItems()) {
        if ((bar = dynamic_cast<ZeColorTable*>(child)))
            break;
    }
    for (const Letter& letter : letters) {
        if (!letter.text)
            continue;
        letter.text->setFont(annotationFont());
        letter.text->setDefaultTextColor(annotationColor());
        const QRect rect = textRect(annotationFont(), letter.text->toPlainText());
        QPoint at = annotationPosition(letter.position, letter.line, rect, 1, localizerImage());
        if (letter.position == 4 && bar) {
            // The right letter stands clear of the colour bar and of the
            // window values beside it that share its height.
            const int tw = rect.right() - rect.left() + 1;
            const int th = rect.bottom() - rect.top() + 1;
            // The limit starts 5 units left of the bar and moves further left for window values
            // that overlap the letter in height.
            double right = bar->rect().left() - 5.0;
            for (QGraphicsItem* text : {static_cast<QGraphicsItem*>(image->windowMaxText().data()),
                                        static_cast<QGraphicsItem*>(image->windowCenterText().data()),
                                        static_cast<QGraphicsItem*>(image->windowMinText().data())}) {
                if (!text || text->parentItem() != this)
                    continue;
                const QRectF box = text->mapRectToParent(text->boundingRect());
                if (box.bottom() > at.y() && box.top() < at.y() + th)
                    right = qMin(right, box.left() - 5.0);
            }
            // With the bar's left edge at 665 in a cell 700 wide at x 0, a letter 12 wide would
            // span 668 to 680. That passes the limit of 660, so it moves to 660 - 12 = 648.
            if (at.x() + tw > right)
                at.setX(int(std::floor(right)) - tw);
        }
        if (letter.position == 6) {
            // The bottom letter stands above the horizontal ruler it would cross.
            ZeRules* ruler = image->firstRuler().data();
            if (ruler && ruler->parentItem() == this && ruler->isVisible()) {
                // The ruler is drawn by its child lines, so their common rectangle is what the
                // letter has to avoid.
                const QRectF line = ruler->mapRectToParent(ruler->childrenBoundingRect());
                const QRectF own(at, letter.text->boundingRect().size());
                if (own.intersects(line))
                    at.setY(int(std::floor(line.top() - own.height())));
            }
        }
        // The corrected place is set before the letter's box is used to shorten the corner texts
        // below.
        letter.text->setPos(at);
        letter.text->setPosition(letter.position);
        letter.text->setLine(1);
        letter.text->setParentItem(this);
        if (letter.position == 1)
            keepCornerTextsClearOf(letter.text->mapRectToParent(letter.text->boundingRect()));
    }
}

// The top corners' texts on the top letter's lines end a blank short of it,
// elided further where they would run into it: the letter never reads as
// part of a long name.
void ZeGridItem::keepCornerTextsClearOf(const QRectF& letter)
{
    const QFontMetrics metrics(annotationFont());
    // One blank in the annotation font is the least distance between a corner text and the letter.
    const double gap = metrics.horizontalAdvance(QLatin1Char(' '));
    for (QGraphicsItem* child : childItems()) {
        auto* text = dynamic_cast<ZeAnnotationText*>(child);
        if (!text || dynamic_cast<ZeAnnotationFixedText*>(child) || (text->position() != 0 && text->position() != 2))
            continue;
        const QRectF box = text->mapRectToParent(text->boundingRect());
        // Texts wholly above or below the letter cannot run into it and keep their full length.
        // Boxes that only touch count as apart.
        if (box.bottom() <= letter.top() || box.top() >= letter.bottom())
            continue;
        // The bounding box includes the document's margin on both sides, while elidedText measures
        // the letters alone, so the margins are taken off the width. The qMax calls below keep
        // that width from turning negative.
        const double margins = 2.0 * text->document()->documentMargin();
        const QString shown = text->toPlainText();
        if (text->position() == 0) {
            const double end = letter.left() - gap;
            if (box.right() <= end)
                continue;
            // With the letter's left edge at 300 and a blank of 4, the text has to end at 296. A
            // box starting at 0 with margins of 8 in total leaves 288 for the letters.
            text->setPlainText(metrics.elidedText(shown, Qt::ElideRight, qMax(0, int(end - box.left() - margins))));
        } else {
            const double start = letter.right() + gap;
            if (box.left() >= start)
                continue;
            // A right-hand text loses its beginning and is then moved. A box from 400 to 600 that
            // shrinks to a width of 150 shifts by 50 and still ends at 600.
            text->setPlainText(metrics.elidedText(shown, Qt::ElideLeft, qMax(0, int(box.right() - start - margins))));
            // Right-aligned: the right edge stays where it was.
            text->setX(text->x() + box.width() - text->mapRectToParent(text->boundingRect()).width());
        }
    }
}

void ZeGridItem::removeAnnotations()
{
    // These items belong to the image and are used again, so they are detached and not deleted.
    // The status marks are not among them: they are deleted here, and addFixedTexts makes those
    // that are on again.
    QSet<QGraphicsItem*> persistent;
    if (ZeDicomImage* image = dicomImage()) {
        const QList<QGraphicsItem*> kept = {image->windowLevelText().data(),
                                            image->windowMinText().data(),
                                            image->windowCenterText().data(),
                                            image->windowMaxText().data(),
                                            image->topOrientationText().data(),
                                            image->leftOrientationText().data(),
                                            image->rightOrientationText().data(),
                                            image->bottomOrientationText().data(),
                                            image->zoomText().data(),
                                            image->rotationText().data()};
        for (QGraphicsItem* item : kept) {
            if (item)
                persistent.insert(item);
        }
    }
    // The loop takes children out of the cell, so it runs over a list made beforehand.
    const QList<QGraphicsItem*> children = childItems();
    for (QGraphicsItem* child : children) {
        // Rulers, colour bar, localizer picture and progress indicator match neither cast and stay
        // in the cell.
        const bool text = dynamic_cast<ZeAnnotationText*>(child) != nullptr;
        const bool warning = dynamic_cast<ZeOpenglAnnotation*>(child) != nullptr;
        if (!text && !warning)
            continue;
        takeOverlayOutOfScene(child);
        child->setParentItem(nullptr);
        if (!persistent.contains(child))
            delete child;
    }
}

// ---- Rulers and colour bar ----------------------------------------------------------------

void ZeGridItem::addRules(ZeDicomImage* image)
{
    if (!image)
        return;
    // The old rulers go before any of the returns below, so an image that no longer has a usable
    // spacing does not keep rulers from before.
    for (QPointer<ZeRules> ruler : {image->firstRuler(), image->secondRuler()}) {
        if (!ruler)
            continue;
        ruler->hide();
        takeOverlayOutOfScene(ruler.data());
        ruler->setParentItem(nullptr);
        delete ruler.data();
    }
    image->setFirstRuler(nullptr);
    image->setSecondRuler(nullptr);

    // Without a region there is no spacing, and with several no single spacing would hold for the
    // whole image.
    const QList<ZeCalibrationRegion> regions = image->measurementRegions();
    if (regions.size() != 1)
        return;
    double dx = regions.at(0).physicalDeltaX;
    double dy = regions.at(0).physicalDeltaY;
    image->displaySpacing(dx, dy, &dx, &dy);
    // Only a finite spacing above 0 gives a ruler (-1 marks an uncalibrated image).
    if (!std::isfinite(dx) || !std::isfinite(dy) || !(dx > 0.0) || !(dy > 0.0))
        return;
    // One step is the number of image pixels that cover 10 units of the spacing: a spacing of 0.5
    // gives 20 pixels. The checks above rule out a division by zero.
    const double stepX = 10.0 / dx;
    const double stepY = 10.0 / dy;
    const QRectF bounds = image->boundingRect();
    const double w = bounds.width(), h = bounds.height();
    // A very small spacing can overflow the division to infinity, which would carry on into the
    // coordinates of the lines.
    if (!std::isfinite(w) || !std::isfinite(h) || !std::isfinite(stepX) || !std::isfinite(stepY))
        return;
    const double cx = w * 0.5, cy = h * 0.5;
    // n is the number of steps on either side of the centre, at most five and the same for both
    // rulers. A 512 x 512 image with steps of 20 keeps 5, as 256 + 100 stays inside. A 100 x 100
    // image gets 2, as 50 + 40 fits and 50 + 60 does not. At 0 one tick is left.
    int n = 5;
    while (n > 0 &&
           !(cx + n * stepX <= w && cx - n * stepX >= 0.0 && cy + n * stepY <= h && cy - n * stepY >= 0.0))
        --n;
    const QRectF cell = boundingRect();
    const int left = int(cell.x());
    const int bottom = int(cell.y() + cell.height());
    // The rulers lie in the cell's coordinates, which the zoom leaves alone
    // (a zoom only stretches a ruler along its edge): a tick has one length
    // on screen whatever the image's scale.
    auto tickLength = [&](int i) { return (i == 0 || i == n || i == 2 * n) ? 6 : 4; };

    auto* vertical = new ZeRules();
    auto* horizontal = new ZeRules();
    // The horizontal ruler has to be the first one: placeOrientationTexts takes firstRuler() to
    // lift the bottom letter above it.
    image->setFirstRuler(horizontal);
    image->setSecondRuler(vertical);

    // The ends are worked out in image pixels and mapped through the image's position and
    // transform, so a ruler spans the length as it is shown. The image has to be placed and scaled
    // before this.
    const double y1 = image->mapToParent(QPointF(1.0, cy - n * stepY)).y();
    const double y2 = image->mapToParent(QPointF(1.0, cy + n * stepY)).y();
    // The distance of one step after the mapping: at an image scale of 2, a step of 20 pixels
    // becomes 40 units in the cell.
    const double stepSceneY = image->mapToParent(QPointF(1.0, cy - n * stepY + stepY)).y() - y1;
    // The vertical ruler stands 14 units inside the left edge, and its ticks point towards the
    // middle of the cell.
    const int vx = left + 14;
    auto* vBase = new ZeRuleBaseLine(m_rulesPen, vertical);
    vBase->setLine(vx, y1, vx, y2);
    // The anchor is the middle of the base line, cut to whole numbers.
    vertical->anchorX = vx;
    vertical->anchorY = int((y1 + y2) * 0.5);
    // There are 2n + 1 ticks. For n = 5 that makes eleven, of which those at 0, 5 and 10 are 6
    // long and the others 4.
    for (int i = 0; i <= 2 * n; ++i) {
        auto* tick = new ZeRuleInternalLine(m_rulesPen, vertical);
        const double y = y1 + i * stepSceneY;
        tick->setLine(vx, y, vx + tickLength(i), y);
    }

    const double x1 = image->mapToParent(QPointF(cx - n * stepX, 1.0)).x();
    const double x2 = image->mapToParent(QPointF(cx + n * stepX, 1.0)).x();
    const double stepSceneX = image->mapToParent(QPointF(cx - n * stepX + stepX, 1.0)).x() - x1;
    // The horizontal ruler lies 14 units above the bottom edge, and its ticks point up into the
    // cell.
    const int hy = bottom - 14;
    auto* hBase = new ZeRuleBaseLine(m_rulesPen, horizontal);
    hBase->setLine(x1, hy, x2, hy);
    horizontal->anchorX = int((x1 + x2) * 0.5);
    horizontal->anchorY = hy;
    for (int i = 0; i <= 2 * n; ++i) {
        auto* tick = new ZeRuleInternalLine(m_rulesPen, horizontal);
        const double x = x1 + i * stepSceneX;
        tick->setLine(x, hy, x, hy - tickLength(i));
    }
    horizontal->setParentItem(this);
    vertical->setParentItem(this);
}

void ZeGridItem::addColorTable()
{
    ZeDicomImage* image = dicomImage();
    if (!image || image->isPlaceholder())
        return;
    const QVector<QRgb> table = image->colorTable();
    // An image without a colour table gets no bar, and the window's limits are then not placed
    // beside one either.
    if (table.isEmpty())
        return;
    const QRectF cell = boundingRect();
    const double W = cell.width(), H = cell.height();
    // The bar is a third of the cell's height, centred, and ends 25 units before the right edge. A
    // 700 x 600 cell at 0, 0 gives x = 700 - 10 - 25 = 665, y = 300 - 100 = 200, a width of 10 and
    // a height of 200.
    const QRectF barRect(cell.x() + W - W / 70.0 - 25.0, cell.y() + H * 0.5 - (H / 3.0) * 0.5, W / 70.0,
                         H / 3.0);
    auto* bar = new ZeColorTable(barRect);
    bar->setTable(table);
    bar->setParentItem(this);
    // The bar has to be a child of the cell by now, because this call searches the children for
    // it.
    placeColorBarTexts();
}

void ZeGridItem::placeColorBarTexts()
{
    ZeDicomImage* image = dicomImage();
    ZeColorTable* bar = nullptr;
    for (QGraphicsItem* child : childItems()) {
        if ((bar = dynamic_cast<ZeColorTable*>(child)))
            break;
    }
    // The labels are measured from the bar, so without one they stay where they are.
    if (!image || !bar)
        return;
    const QRectF barRect = bar->rect();
    auto place = [&](ZeAnnotationText* text, int which) {
        if (!text)
            return;
        text->setFont(annotationFont());
        text->setDefaultTextColor(annotationColor());
        const QRect r = textRect(annotationFont(), text->toPlainText());
        const int tw = r.right() - r.left() + 1;
        const int th = r.bottom() - r.top() + 1;
        // The labels are right-aligned, with their right edge 5 units left of the bar.
        const double x = barRect.left() - tw - 5;
        // The lower label rests on the bar's lower edge, the upper one is centred on the top edge
        // and the middle one sits 5 units above the centre. For a bar at 200 with height 200 and a
        // text height of 16, that gives y values of 384, 192 and 287.
        double y = barRect.top() + barRect.height() - th;
        if (which == 0)
            y = barRect.top() - th * 0.5;
        else if (which == 1)
            y = barRect.top() + barRect.height() * 0.5 - th * 0.5 - 5;
        text->setPos(x, y);
        text->setParentItem(this);
    };
    place(image->windowMaxText().data(), 0);
    place(image->windowCenterText().data(), 1);
    place(image->windowMinText().data(), 2);
    // The labels may have moved, so marks placed earlier are compared with them again. The call
    // ignores a mark that does not exist or is not in this cell.
    keepClearOfColorBar(image->gspsTextItem());
    keepClearOfColorBar(image->voiLutTextItem());
}

// ---- Progress indicator ----------------------------------------------------------------

ZeProgressIndicatorItem* ZeGridItem::progressIndicator() const
{
    return m_progressIndicator.data();
}

void ZeGridItem::startProgressIndicator()
{
    // The indicator is kept between loads and used again. removeItems deletes it with the other
    // children, which turns the pointer null, and the next start makes a new one.
    if (!m_progressIndicator)
        m_progressIndicator = new ZeProgressIndicatorItem(nullptr);
    ZeProgressIndicatorItem* indicator = m_progressIndicator.data();
    // The size is set before the bounding rectangle is read below, since the centring depends on
    // it.
    indicator->setRect(0, 0, 50, 50);
    indicator->setColor(Qt::gray);
    const QRectF cell = boundingRect();
    const QRectF own = indicator->boundingRect();
    indicator->setPos(cell.center().x() - own.width() * 0.5, cell.center().y() - own.height() * 0.5);
    indicator->setParentItem(this);
    indicator->show();
    indicator->startAnimation();
}

void ZeGridItem::stopProgressIndicator()
{
    if (!m_progressIndicator)
        return;
    m_progressIndicator->stopAnimation();
    // The item stays a hidden child of the cell, ready for the next start.
    m_progressIndicator->hide();
}
