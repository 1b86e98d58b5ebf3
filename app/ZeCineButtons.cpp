/*
 * Cine bar buttons that share one style recipe, cineSheet(), with or without a font fragment. The
 * push button variant rewrites the recipe's selectors, and the frame time button builds on it to
 * show a speed as its text.
 */
#include "ZeCineButtons.h"

#include "ZeButtonStyles.h"
#include "ZeScreenFont.h"

namespace {
constexpr double DefaultFrameRate = 10.0;

// The tool button pieces with `fontFragment` after the border.
QString cineSheet(const QString& fontFragment)
{
    using namespace ZeButtonStyles;
    return buttonBorder() + fontFragment + buttonGradient() + pressedGradient() + checkedGradient() + hiddenMenuIndicator(50);
}
} // namespace

ZePlayCineToolButton::ZePlayCineToolButton(QWidget* parent) : QToolButton(parent)
{
    updateStyleSheet();
}

void ZePlayCineToolButton::updateStyleSheet()
{
    setStyleSheet(cineSheet(QString()));
}

ZePlayCinePushButton::ZePlayCinePushButton(QWidget* ownerWindow, QWidget* parent)
    : QPushButton(parent), m_ownerWindow(ownerWindow)
{
    updateStyleSheet();
}

void ZePlayCinePushButton::updateStyleSheet()
{
    QString sheet = cineSheet(ZeScreenFont::fragment(m_ownerWindow));
    // The shared pieces select QToolButton, which would not match a QPushButton; the replacement
    // renames every selector, including those with :pressed and :checked.
    sheet.replace(QStringLiteral("QToolButton"), QStringLiteral("QPushButton"));
    setStyleSheet(sheet);
}

ZeFrameTimeButton::ZeFrameTimeButton(QWidget* ownerWindow, QWidget* parent)
    : ZePlayCinePushButton(ownerWindow, parent)
{
    setFrameRate(DefaultFrameRate);
    setToolTip(tr("Decrease/Increase speed"));
}

void ZeFrameTimeButton::setFrameRate(double framesPerSecond)
{
    m_framesPerSecond = framesPerSecond;
    // The 'g' format drops trailing zeros: 10.0 shows as "10 fps" and 12.5 as "12.5 fps".
    setText(QString::number(framesPerSecond, 'g', 6) + QStringLiteral(" fps"));
}
