/*
 * Stacks a spinner above a text in a box sized to that text, and passes start and stop on to the
 * spinner. Neither call shows or hides the box, so the caller does that separately.
 */
#include "ZeProgressIndicator.h"

#include "ZeSpinner.h"

#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

ZeProgressIndicator::ZeProgressIndicator(QPointF centre, const QString& text, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint), m_spinner(new ZeSpinner(this)), m_text(text)
{
    // It reports, it does not take the keyboard from the window under it.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setStyleSheet(QStringLiteral("QWidget {border: 2px solid #8f8f91;background-color: black;}"));
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(text, this);
    label->setStyleSheet(QStringLiteral("color: red"));
    layout->addWidget(m_spinner, 0, Qt::AlignCenter);
    layout->addWidget(label, 0, Qt::AlignCenter);
    const int w = QFontMetrics(label->font()).boundingRect(text).width() + 40;
    const int h = 200;
    resize(w, h);
    // The dialog is a window, so the centre is in screen coordinates. A 160-pixel text gives w =
    // 200, and a centre of (500, 400) then puts the corner at (400, 300).
    move(int(std::lround(centre.x())) - w / 2, int(std::lround(centre.y())) - h / 2);
}

void ZeProgressIndicator::startAnimation()
{
    m_spinner->startAnimation();
}

void ZeProgressIndicator::stopAnimation()
{
    m_spinner->stopAnimation();
}
