/*
 * Builds a modal form of three whole-number spin boxes and trades their values with the caller as
 * doubles. Values passed to the constructor or a setter go through wholeValue() and then the box's
 * own range, so a getter may return something other than what was set. OK and Cancel only end the
 * dialog with a different result: the boxes keep their edited numbers after either.
 */
#include "ZeLensSettings.h"

#include "ZeDialogPlacement.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

namespace {

// A setting as a whole number for a spin box; a value no int holds (or not
// a number) goes to the nearest end, which the spin box clamps further.
int wholeValue(double value)
{
    // NaN fails both comparisons below and would reach the conversion to int, which is undefined
    // for it.
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    // The conversion cuts toward zero: 2.9 gives 2 and -0.5 gives 0.
    return int(value);
}

QSpinBox* spinBox(int minimum, int maximum, double value)
{
    auto* box = new QSpinBox;
    box->setMinimum(minimum);
    box->setMaximum(maximum);
    // The value goes in after the range, because a new QSpinBox spans 0 to 99 and would cut a
    // diameter of 300 to 99.
    box->setValue(wholeValue(value));
    return box;
}

} // namespace

ZeLensSettings::ZeLensSettings(double diameter, double zoomLevel, double glassBorder, QWidget* parent)
    : QDialog(parent)
{
    setModal(true);
    auto* group = new QGroupBox(tr("Lens Settings"));
    auto* grid = new QGridLayout(group);
    m_diameterLabel = new QLabel(tr("Diameter") + QStringLiteral(": "));
    m_zoomLevelLabel = new QLabel(tr("Zoom level") + QStringLiteral(": "));
    m_glassBorderLabel = new QLabel(tr("Glass Border") + QStringLiteral(": "));
    m_diameter = spinBox(0, 1000, diameter);
    // The range starts at 1, so a zoom level of 0 or NaN shows as 1.
    m_zoomLevel = spinBox(1, 500, zoomLevel);
    m_glassBorder = spinBox(0, 50, glassBorder);
    grid->addWidget(m_diameterLabel, 0, 0);
    grid->addWidget(m_diameter, 0, 1);
    grid->addWidget(m_zoomLevelLabel, 1, 0);
    grid->addWidget(m_zoomLevel, 1, 1);
    grid->addWidget(m_glassBorderLabel, 2, 0);
    grid->addWidget(m_glassBorder, 2, 1);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

double ZeLensSettings::diameter() const
{
    return m_diameter->value();
}

double ZeLensSettings::zoomLevel() const
{
    return m_zoomLevel->value();
}

double ZeLensSettings::glassBorder() const
{
    return m_glassBorder->value();
}

void ZeLensSettings::setDiameter(double value)
{
    m_diameter->setValue(wholeValue(value));
}

void ZeLensSettings::setZoomLevel(double value)
{
    m_zoomLevel->setValue(wholeValue(value));
}

void ZeLensSettings::setGlassBorder(double value)
{
    m_glassBorder->setValue(wholeValue(value));
}

void ZeLensSettings::showEvent(QShowEvent* event)
{
    centreOverMainWindow(this);
    QDialog::showEvent(event);
}
