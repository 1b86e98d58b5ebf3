// The window's actions: one for every command a menu entry, a tool-bar
// button or a shortcut starts, and the shortcuts they bind.
#include "ZeWindow.h"

#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridButton.h"
#include "ZeToolBar.h"

#include <QAction>
#include <QDebug>
#include <QKeySequence>

QKeySequence ZeWindow::shortcutFor(const char* source) const
{
    const QKeySequence native(tr(source), QKeySequence::NativeText);
    const QKeySequence portable(QString::fromLatin1(source), QKeySequence::PortableText);
    if (!native.isEmpty() && native.count() == portable.count())
        return native;
    qWarning().noquote() << "Shortcut" << tr(source) << "does not parse; using" << QString::fromLatin1(source);
    return portable;
}

// The guide, help and release-notes files come with their item.
bool ZeWindow::hasGuide() const
{
    return false;
}

bool ZeWindow::hasHelp() const
{
    return false;
}

bool ZeWindow::hasReleaseNote() const
{
    return false;
}

QAction* ZeWindow::GSPSAction() const
{
    return gspsAction;
}

QPointer<ZeGridButton> ZeWindow::changeGridButton() const
{
    return changeGridButtons[0];
}

QPointer<ZeGridButton> ZeWindow::secondChangeGridButton() const
{
    return changeGridButtons[1];
}

QPointer<ZeToolBar> ZeWindow::userToolbar() const
{
    return userToolBar;
}

QPointer<ZeToolBar> ZeWindow::advancedToolbar() const
{
    return advancedToolBar;
}

// The previews of the current box come with the previews dock; the entries
// follow the current box now.
void ZeWindow::changeCurrentPreviewButtons()
{
    updateActions();
    if (ZeGridBoxItem* box = getCurrentBox())
        updateMenus(box->currentImage(), currentBoxIndex);
}

// ---- Commands whose items come later ------------------------------------------------

void ZeWindow::openStudy() {}

void ZeWindow::openStudyFromFile() {}

void ZeWindow::showReport() {}

void ZeWindow::exportImage() {}

void ZeWindow::showGuide() {}

void ZeWindow::showHelp() {}

void ZeWindow::showReleaseNote() {}

void ZeWindow::fullScreen() {}

void ZeWindow::showDefault() {}

void ZeWindow::showKeyObjectBox(bool) {}

void ZeWindow::showStudyBox(bool) {}

void ZeWindow::keyObjectBt(bool) {}

void ZeWindow::studyBt(bool) {}

void ZeWindow::changeLensSettings() {}

void ZeWindow::changeGridThickness() {}

void ZeWindow::changeGridColor() {}

void ZeWindow::changeSelectionColor() {}

void ZeWindow::changeRulesPen() {}

void ZeWindow::changeAnnotationFont() {}

void ZeWindow::changeAnnotationColor() {}

void ZeWindow::resetDefaultAnnotationFont() {}

void ZeWindow::resetDefaultAnnotationColor() {}

void ZeWindow::selectRandomMisureColor(bool) {}

void ZeWindow::changeMisureColor() {}

void ZeWindow::about() {}
