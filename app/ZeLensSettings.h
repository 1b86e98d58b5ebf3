#pragma once

#include <QDialog>

class QLabel;
class QSpinBox;

// The lens settings: the diameter of the glass (scene units, 0 automatic),
// the zoom level (side of the image square it magnifies) and the width of
// the glass border. Values outside the spin boxes' ranges are clamped.
class ZeLensSettings : public QDialog
{
    Q_OBJECT

public:
    ZeLensSettings(double diameter, double zoomLevel, double glassBorder, QWidget* parent = nullptr);

    double diameter() const;
    double zoomLevel() const;
    double glassBorder() const;
    void setDiameter(double value);
    void setZoomLevel(double value);
    void setGlassBorder(double value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QSpinBox* m_diameter;
    QSpinBox* m_zoomLevel;
    QSpinBox* m_glassBorder;
    QLabel* m_diameterLabel;
    QLabel* m_zoomLevelLabel;
    QLabel* m_glassBorderLabel;
};
