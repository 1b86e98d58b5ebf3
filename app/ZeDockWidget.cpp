#include "ZeDockWidget.h"

#include "ZeScreenFont.h"

ZeDockWidget::ZeDockWidget(const QString& title, QWidget* parent, Qt::WindowFlags flags)
    : QDockWidget(title, parent, flags)
{
    setObjectName(QStringLiteral("dockWidget"));
    updateStyleSheet();
    setAllowedAreas(Qt::LeftDockWidgetArea | Qt::RightDockWidgetArea);
    setFeatures(QDockWidget::DockWidgetClosable);
    setFloating(false);
}

void ZeDockWidget::updateStyleSheet()
{
    // The font fragment comes from the screen of the parent when the parent
    // is the main window; ZeScreenFont gives none otherwise.
    setStyleSheet(QStringLiteral("QDockWidget#dockWidget {border: 1px solid #8f8f91;") +
                  ZeScreenFont::fragment(parentWidget()) + QStringLiteral("}"));
}
