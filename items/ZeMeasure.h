#pragma once

#include "ZeGridItem.h"
#include "ZeMisure.h"

#include <QGraphicsItemGroup>
#include <QString>

// One measurement: its lines, points and value text as one group, hung under
// a measure region or under the note region of an image. Only the "Select"
// tool selects or deselects it; its children follow its selection.
class ZeMeasure : public QGraphicsItemGroup, public ZeMisure
{
public:
    // Kinds of measurement (measureType), shared with the stored records.
    static constexpr int Distance = 0;
    static constexpr int Ellipse = 2;
    static constexpr int Angle = 3;
    static constexpr int Morphometry = 4;
    static constexpr int AngleBetweenLines = 5;
    static constexpr int Arrow = 6;
    static constexpr int Text = 7;
    static constexpr int Area = 8;
    static constexpr int Circle = 9;
    static constexpr int Value = 11;
    // The window's "Select" tool, the only one that changes a selection.
    static constexpr int SelectAction = 18;

    // A group without an owner: its selection is never gated.
    explicit ZeMeasure(QGraphicsItem* parent = nullptr);
    // The owner's current action gates the selection (null: never gated).
    ZeMeasure(bool showResizer, ZeGridItem::Owner* owner, QGraphicsItem* parent);

    // Whether the group hangs below the note region rather than a measure region.
    static bool hangsBelowNoteRegion(int measureType)
    {
        return measureType == Arrow || measureType == Text || measureType == Value;
    }

    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    QString id;
    int measureType = 0;
    ZeGridItem::Owner* owner = nullptr;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;
};
