/*
 * Builds a small form with one spin box for the level and one for the width, and gives callers
 * plain integers in and out. A caller sets both values, runs the dialog and reads them back;
 * nothing here applies them to an image. The getters return what the boxes hold after Cancel too,
 * so the dialog's result has to be checked first.
 */
#include "ZeWindowsDialog.h"

#include "ZeDialogPlacement.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
constexpr int ValueLimit = 999999;
}

ZeWindowsDialog::ZeWindowsDialog(QWidget* parent, Qt::WindowFlags flags) : QDialog(parent, flags)
{
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;

    auto* levelGroup = new QWidget(this);
    auto* levelLayout = new QHBoxLayout(levelGroup);
    levelLabel = new QLabel(QStringLiteral("WL:"), levelGroup);
    levelSpinBox = new QSpinBox(levelGroup);
    levelSpinBox->setRange(-ValueLimit, ValueLimit);
    levelLayout->addWidget(levelLabel);
    levelLayout->addWidget(levelSpinBox);

    auto* widthGroup = new QWidget(this);
    auto* widthLayout = new QHBoxLayout(widthGroup);
    widthLabel = new QLabel(QStringLiteral("WW:"), widthGroup);
    widthSpinBox = new QSpinBox(widthGroup);
    // DCMTK refuses a window width below 1.
    widthSpinBox->setRange(1, ValueLimit);
    widthLayout->addWidget(widthLabel);
    widthLayout->addWidget(widthSpinBox);

    row->addWidget(levelGroup);
    row->addWidget(widthGroup);
    layout->addLayout(row);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    setWindowTitle(tr("Change WL/WW"));
}

void ZeWindowsDialog::setWindowLevel(int level)
{
    levelSpinBox->setValue(level);
}

// The spin box clamps to its range: a width of 0 becomes 1, and windowWidth() then returns 1.
void ZeWindowsDialog::setWindowWidth(int width)
{
    widthSpinBox->setValue(width);
}

int ZeWindowsDialog::windowLevel() const
{
    return levelSpinBox->value();
}

int ZeWindowsDialog::windowWidth() const
{
    return widthSpinBox->value();
}

// Runs at each show, so a dialog that is used again is placed anew.
void ZeWindowsDialog::showEvent(QShowEvent* event)
{
    centreOverMainWindow(this);
    QDialog::showEvent(event);
}
