#pragma once

#include "ZeMeasureLabel.h"

#include <QFont>
#include <QFontMetrics>
#include <QRect>
#include <QStringList>

#include <memory>

// The value text of a measurement: drawn at screen size, selected with its
// group, and joined to its measure by a connector when the setup asks for it.
class ZeSceneText : public ZeResizableItem, public ZeMisureSelectable
{
    Q_OBJECT

public:
    explicit ZeSceneText(QGraphicsItem* parent = nullptr);
    ZeSceneText(QFont font, QColor color, QColor extraColor, QColor selectedColor, bool hasConnector,
                QGraphicsItem* parent = nullptr);
    // A copy of `other` with a connector of its own.
    ZeSceneText(const ZeSceneText* other, QGraphicsItem* parent);
    ~ZeSceneText() override;

    void setText(const QString& text);
    void setPointSize(int size);
    void addLine(const QString& text) { m_lines << text; }
    void setLine(int index, const QString& text) { m_lines[index] = text; }
    QStringList list() const { return m_lines; }
    void setRadius(double radius) { m_radius = radius; }
    double radius() const { return m_radius; }
    void setDistance(double distance) { m_distance = distance; }
    double distance() const { return m_distance; }
    double labelHeight() const;
    double labelWidth() const;
    QRect textRect() const { return m_textRect; }
    QFont labelFont() const { return m_font; }
    QColor extraColor() const { return m_extraColor; }
    bool hasConnector() const { return m_hasConnector; }
    // The connector (null without one). It is the label's until the creator
    // places it in a scene; the label deletes it only while it has no scene.
    ZeTextSpline* connector() const { return m_connector; }
    // Called by the connector as it goes.
    void forgetConnector() { m_connector = nullptr; }

    void setSelected(bool on) override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

signals:
    void resizeParent();

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant& value) override;

private:
    void setUp();

    double m_value = 0.0;
    QColor m_extraColor;
    bool m_flag = true;
    double m_value2 = 0.0;
    double m_radius = 0.0;
    QFont m_font;
    QStringList m_lines;
    double m_distance = 0.0;
    double m_value3 = 0.0;
    QRect m_textRect;
    std::unique_ptr<QFontMetrics> m_metrics;
    ZeTextSpline* m_connector = nullptr;
    bool m_hasConnector = false;
};
