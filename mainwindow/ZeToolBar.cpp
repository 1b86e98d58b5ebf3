#include "ZeToolBar.h"

#include "ZeWindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QLayout>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// The label with its space nearest the middle made a line break; the label
// itself when it has no space or already two lines.
QString onTwoLines(const QString& text)
{
    if (text.contains(QLatin1Char('\n')))
        return text;
    int best = -1;
    for (int i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char(' ') && (best < 0 || std::abs(i - text.size() / 2) < std::abs(best - text.size() / 2)))
            best = i;
    }
    if (best <= 0 || best >= text.size() - 1)
        return text;
    QString wrapped = text;
    wrapped[best] = QLatin1Char('\n');
    return wrapped;
}

} // namespace

ZeToolBar::ZeToolBar(const QString& title, ZeWindow* parent) : QToolBar(title, parent)
{
    setMovable(true);
    setFloatable(false);
    setAllowedAreas(Qt::TopToolBarArea | Qt::BottomToolBarArea);
}

int ZeToolBar::neededWidth() const
{
    // The bar's own layout keeps the sizes of its last pass: its margins,
    // handle and spacing come from there, the widgets' widths from the
    // widgets as they are now.
    int widgets = 0;
    const QList<QWidget*> children = findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    for (QWidget* child : children) {
        if (child->isVisibleTo(this) && !child->inherits("QToolBarExtension"))
            widgets += child->sizeHint().width();
    }
    if (overhead < 0 && layout())
        overhead = qMax(0, layout()->sizeHint().width() - widgets);
    return widgets + qMax(0, overhead);
}

int ZeToolBar::availableWidth() const
{
    return parentWidget() ? parentWidget()->width() : width();
}

bool ZeToolBar::event(QEvent* event)
{
    const bool handled = QToolBar::event(event);
    const QEvent::Type type = event->type();
    if ((type == QEvent::LayoutRequest || type == QEvent::Resize || type == QEvent::Show) && !fitting &&
        !fitPending && orientation() == Qt::Horizontal) {
        fitPending = true;
        QTimer::singleShot(0, this, [this]() {
            fitPending = false;
            fitToWidth();
        });
    }
    return handled;
}

void ZeToolBar::fitToWidth()
{
    if (!isVisible() || fitting)
        return;
    const int available = availableWidth();
    overhead = -1;
    if (available <= 0 || neededWidth() <= available)
        return;
    fitting = true;
    auto widestFirst = [](QList<QAbstractButton*> buttons) {
        std::sort(buttons.begin(), buttons.end(),
                  [](const QAbstractButton* a, const QAbstractButton* b) { return a->sizeHint().width() > b->sizeHint().width(); });
        return buttons;
    };
    QList<QAbstractButton*> shown;
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (button->isVisibleTo(this) && !button->text().isEmpty() &&
            button->objectName() != QLatin1String("qt_toolbar_ext_button"))
            shown << button;
    }
    // Two lines first: every label stays readable.
    for (QAbstractButton* button : widestFirst(shown)) {
        if (neededWidth() <= available)
            break;
        auto* tool = qobject_cast<QToolButton*>(button);
        const QString wrapped = onTwoLines(button->text());
        if ((!tool || tool->toolButtonStyle() != Qt::ToolButtonIconOnly) && wrapped != button->text()) {
            button->setText(wrapped);
            for (QWidget* up = button->parentWidget(); up && up != this; up = up->parentWidget()) {
                if (up->layout())
                    up->layout()->invalidate();
            }
        }
    }
    // Then the icon alone, the label kept as tool tip.
    for (QAbstractButton* button : widestFirst(shown)) {
        if (neededWidth() <= available)
            break;
        auto* tool = qobject_cast<QToolButton*>(button);
        if (!tool || tool->icon().isNull() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        if (tool->toolTip().isEmpty())
            tool->setToolTip(QString(tool->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
        for (QWidget* up = tool->parentWidget(); up && up != this; up = up->parentWidget()) {
            if (up->layout())
                up->layout()->invalidate();
        }
    }
    fitting = false;
}
