#include "ZeToolBar.h"

#include "ZeToolButton.h"
#include "ZeWindow.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QLayout>
#include <QStyle>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

namespace {

// What the bar remembers on each button it changed: the label and style the
// button had before (its own), and the ones the fit left on it.
const char* const FullText = "zeFitFullText";
const char* const ShownText = "zeFitShownText";
const char* const FullStyle = "zeFitFullStyle";
const char* const ShownStyle = "zeFitShownStyle";
const char* const FullMinimumWidth = "zeFitFullMinimumWidth";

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

// A tool button whose label stands beside or under its icon (or that has no
// icon, so that its label is all it shows).
bool showsLabel(const QAbstractButton* button)
{
    const auto* tool = qobject_cast<const QToolButton*>(button);
    return !tool || tool->icon().isNull() || tool->toolButtonStyle() != Qt::ToolButtonIconOnly;
}

void setCompact(QAbstractButton* button, bool compact)
{
    if (auto* tool = qobject_cast<ZeToolButton*>(button))
        tool->setCompact(compact);
    else if (auto* list = qobject_cast<ZeListButton*>(button))
        list->setCompact(compact);
}

bool isCompact(const QAbstractButton* button)
{
    if (const auto* tool = qobject_cast<const ZeToolButton*>(button))
        return tool->isCompact();
    if (const auto* list = qobject_cast<const ZeListButton*>(button))
        return list->isCompact();
    return false;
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
    // What the bar's layout asks for once every widget is on the bar: the
    // widgets at their size hints (not below their minimums), the spacing
    // between them, the margins and the handle. The layout's own figures
    // cannot tell it while some widgets wait behind the extension.
    int widgets = 0;
    int count = 0;
    for (QWidget* child : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->inherits("QToolBarExtension") || !meantToShow(child))
            continue;
        const QSize hint = child->sizeHint()
                               .expandedTo(child->minimumSizeHint())
                               .expandedTo(child->minimumSize())
                               .boundedTo(child->maximumSize());
        widgets += hint.width();
        ++count;
    }
    const QLayout* own = layout();
    const int spacing = own ? qMax(0, own->spacing()) : 0;
    const QMargins margins = own ? own->contentsMargins() : QMargins();
    int extra = margins.left() + margins.right() + spacing * qMax(0, count - 1);
    if (isMovable())
        extra += style()->pixelMetric(QStyle::PM_ToolBarHandleExtent, nullptr, this) + spacing;
    return widgets + extra;
}

// A widget the bar shows when there is room for it: hidden by nobody but by
// the bar itself, which hides the widgets that wait behind its extension.
bool ZeToolBar::meantToShow(const QWidget* widget) const
{
    for (const QWidget* up = widget; up && up != this; up = up->parentWidget()) {
        if (up->parentWidget() == this) {
            for (QAction* action : actions()) {
                if (widgetForAction(action) == up)
                    return action->isVisible();
            }
            return !up->isHidden();
        }
        if (up->isHidden())
            return false;
    }
    return true;
}

int ZeToolBar::availableWidth() const
{
    return parentWidget() ? parentWidget()->width() : width();
}

bool ZeToolBar::event(QEvent* event)
{
    const bool handled = QToolBar::event(event);
    const QEvent::Type type = event->type();
    // A new style sheet or font changes every button's size: fit again even
    // though no label changed.
    const bool restyled = type == QEvent::StyleChange || type == QEvent::FontChange;
    if (restyled)
        fitted.clear();
    if ((type == QEvent::LayoutRequest || type == QEvent::Resize || type == QEvent::Show || restyled) &&
        !fitting && !fitPending && orientation() == Qt::Horizontal) {
        fitPending = true;
        QTimer::singleShot(0, this, [this]() {
            fitPending = false;
            fitToWidth();
        });
    }
    return handled;
}

QList<QAbstractButton*> ZeToolBar::shownButtons() const
{
    QList<QAbstractButton*> shown;
    for (QAbstractButton* button : findChildren<QAbstractButton*>()) {
        if (meantToShow(button) && button->objectName() != QLatin1String("qt_toolbar_ext_button"))
            shown << button;
    }
    return shown;
}

// The width and every shown button with its label, style and compactness.
QString ZeToolBar::signature() const
{
    QString text = QString::number(availableWidth());
    for (const QAbstractButton* button : shownButtons()) {
        const auto* tool = qobject_cast<const QToolButton*>(button);
        text += QLatin1Char('|') + QString::number(quintptr(button), 16) + QLatin1Char(':') + button->text() +
                QLatin1Char(':') + QString::number(tool ? int(tool->toolButtonStyle()) : -1) +
                (isCompact(button) ? QStringLiteral(":c") : QString()) + QLatin1Char(':') +
                QString::number(button->minimumWidth());
    }
    return text;
}

void ZeToolBar::fitToWidth()
{
    if (!isVisible() || fitting)
        return;
    const int available = availableWidth();
    if (available <= 0)
        return;
    // Buttons measured before their style is applied ask for less than they
    // take: everything is polished first.
    ensurePolished();
    for (QWidget* child : findChildren<QWidget*>())
        child->ensurePolished();
    if (signature() == fitted) {
        // Nothing changed that the bar knows of, yet the widgets came to ask
        // for more than there is (their style was applied late): fit again,
        // a few times at most, so that sizes that never settle cannot keep
        // the bar busy.
        if (neededWidth() <= available || refits >= 3)
            return;
        ++refits;
    } else {
        refits = 0;
    }
    fitting = true;

    const QList<QAbstractButton*> shown = shownButtons();
    auto relayout = [this](QWidget* widget) {
        widget->updateGeometry();
        for (QWidget* up = widget->parentWidget(); up && up != this; up = up->parentWidget()) {
            if (up->layout())
                up->layout()->invalidate();
        }
    };

    // Back to the buttons' own labels and styles: what changed since the last
    // fit (a new label, a new tool) is the button's own now.
    for (QAbstractButton* button : shown) {
        auto* tool = qobject_cast<QToolButton*>(button);
        const QVariant shownText = button->property(ShownText);
        if (!shownText.isValid() || button->text() != shownText.toString())
            button->setProperty(FullText, button->text());
        const QVariant shownStyle = button->property(ShownStyle);
        if (tool && (!shownStyle.isValid() || int(tool->toolButtonStyle()) != shownStyle.toInt()))
            button->setProperty(FullStyle, int(tool->toolButtonStyle()));
        const QString full = button->property(FullText).toString();
        if (button->text() != full)
            button->setText(full);
        if (tool && button->property(FullStyle).isValid() &&
            int(tool->toolButtonStyle()) != button->property(FullStyle).toInt())
            tool->setToolButtonStyle(Qt::ToolButtonStyle(button->property(FullStyle).toInt()));
        setCompact(button, false);
        if (button->property(FullMinimumWidth).isValid()) {
            button->setMinimumWidth(button->property(FullMinimumWidth).toInt());
            button->setProperty(FullMinimumWidth, QVariant());
        }
        relayout(button);
    }
    if (layout())
        layout()->invalidate();

    auto fits = [this, available]() { return neededWidth() <= available; };
    auto widestFirst = [](QList<QAbstractButton*> buttons) {
        std::stable_sort(buttons.begin(), buttons.end(), [](const QAbstractButton* a, const QAbstractButton* b) {
            return a->sizeHint().width() > b->sizeHint().width();
        });
        return buttons;
    };

    // 1. As narrow as their content allows: no button wider than its label
    // and icon ask for (an explicit minimum width goes too, its height stays).
    if (!fits()) {
        for (QAbstractButton* button : shown) {
            setCompact(button, true);
            if (button->minimumWidth() > 0 && button->minimumWidth() < button->maximumWidth()) {
                button->setProperty(FullMinimumWidth, button->minimumWidth());
                button->setMinimumWidth(0);
            }
            relayout(button);
        }
    }
    // 2. Two lines: every label stays readable.
    for (QAbstractButton* button : widestFirst(shown)) {
        if (fits())
            break;
        const QString wrapped = onTwoLines(button->text());
        if (showsLabel(button) && wrapped != button->text()) {
            button->setText(wrapped);
            relayout(button);
        }
    }
    // 3. The icon alone, the label kept as tool tip; the apply button, whose
    // label says the level of the commands, keeps it longest.
    QList<QAbstractButton*> iconCandidates = widestFirst(shown);
    std::stable_partition(iconCandidates.begin(), iconCandidates.end(), [](const QAbstractButton* button) {
        return !button->objectName().startsWith(QLatin1String("apply"));
    });
    for (QAbstractButton* button : iconCandidates) {
        if (fits())
            break;
        auto* tool = qobject_cast<QToolButton*>(button);
        if (!tool || tool->icon().isNull() || tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
            continue;
        if (tool->toolTip().isEmpty())
            tool->setToolTip(QString(tool->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        tool->setToolButtonStyle(Qt::ToolButtonIconOnly);
        relayout(tool);
    }
    // 4. The localizer check box without its label (its tool tip names it).
    for (QAbstractButton* button : shown) {
        if (fits())
            break;
        auto* check = qobject_cast<QCheckBox*>(button);
        if (!check || check->text().isEmpty())
            continue;
        if (check->toolTip().isEmpty())
            check->setToolTip(QString(check->text()).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        check->setText(QString());
        relayout(check);
    }

    for (QAbstractButton* button : shown) {
        button->setProperty(ShownText, button->text());
        if (auto* tool = qobject_cast<QToolButton*>(button))
            button->setProperty(ShownStyle, int(tool->toolButtonStyle()));
    }
    fitted = signature();
    fitting = false;
}
