/*
 * Provides two small tool windows for vertebral morphometry: a modal chooser for the vertebra and
 * a modeless picture of the outline. In the chooser the combo box index is the enum value; a
 * change stores it in m_vertebra, and OK emits the stored value before the dialog is accepted. The
 * help window measures itself against the screen and shrinks its picture if the window would be
 * too high. Both delete themselves on close, so they must be created with new.
 */
#include "ZeMorphometryDialog.h"

#include "ZeDialogPlacement.h"
#include "ZeDialogs.h"
#include "ZeResources.h"
#include "ZeScreens.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Must equal the number of Vertebra values, T4 to T12 (9) plus L1 to L5 (5), since it bounds both
// the combo box and the accepted index.
constexpr int VertebraCount = 14;

// The height a window manager's title bar and borders add to a window.
constexpr int FrameAllowance = 40;

// The available area of the screen the main window behind `parent` lies on,
// else of the primary screen.
QRect availableArea(const QWidget* parent)
{
    const ZeDialogs* host = parent ? ZeDialogs::of(parent->window()) : nullptr;
    const QRect area = ZeScreens::availableGeometry(host ? host->windowScreenNumber() : -1);
    return area.isEmpty() ? ZeScreens::availableGeometry(ZeScreens::primary()) : area;
}

// Qt hides a visible window when its flags change, so this is called from the constructors, before
// anything is shown.
void setToolWindowFlags(QDialog* dialog)
{
    Qt::WindowFlags flags = dialog->windowFlags();
    flags &= ~Qt::WindowContextHelpButtonHint;
    flags &= ~Qt::WindowMaximizeButtonHint;
    flags |= Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint;
    dialog->setWindowFlags(flags);
}

} // namespace

ZeMorphometryDialog::ZeMorphometryDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Vertebral morphometry"));
    setToolWindowFlags(this);
    setMaximumWidth(300);
    setMaximumHeight(200);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    auto* row = new QHBoxLayout;
    row->setAlignment(Qt::AlignCenter);
    row->addWidget(new QLabel(tr("Vertebra")));
    m_combo = new QComboBox;
    // Entries are added in enum order, so that a combo index can be cast to Vertebra.
    for (int v = 0; v < VertebraCount; ++v)
        m_combo->addItem(vertebraName(v));
    m_combo->setCurrentIndex(0);
    row->addWidget(m_combo);
    layout->addLayout(row);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(m_buttons);

    // Connected after the filling, so the handler does not run for it; m_vertebra already starts
    // at 0, the index set above.
    connect(m_combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ZeMorphometryDialog::handleSelectionChanged);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &ZeMorphometryDialog::vertebraAccepted);
    // Cancel closes, which rejects the dialog as the window frame does.
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::close);
}

QString ZeMorphometryDialog::vertebraName(int vertebra)
{
    // The T values start at 0 for T4, so 8 gives T12. The L values count from L1: 9 gives L1 and
    // 13 gives L5.
    if (vertebra >= T4 && vertebra <= T12)
        return QStringLiteral("T%1").arg(vertebra + 4);
    if (vertebra >= L1 && vertebra <= L5)
        return QStringLiteral("L%1").arg(vertebra - L1 + 1);
    return QString();
}

void ZeMorphometryDialog::handleSelectionChanged(int index)
{
    // A combo box without a selection reports -1; the last valid choice is then kept, which also
    // keeps the cast in vertebraAccepted within the enum.
    if (index >= 0 && index < VertebraCount)
        m_vertebra = index;
}

void ZeMorphometryDialog::vertebraAccepted()
{
    // Emitted before accept(), which hides the dialog and sets off its deletion.
    emit vertebraSelected(Vertebra(m_vertebra));
    accept();
}

void ZeMorphometryDialog::showEvent(QShowEvent* event)
{
    centreOverMainWindow(this);
    QDialog::showEvent(event);
}

ZeMorphometryHelp::ZeMorphometryHelp(QWidget* parent) : QDialog(parent)
{
    setToolWindowFlags(this);
    setAttribute(Qt::WA_DeleteOnClose);
    // Modeless, so the outline can be drawn while the picture stays open.
    setModal(false);
    setWindowTitle(tr("This tool is not clinically validated"));
    auto* layout = new QVBoxLayout(this);
    layout->setAlignment(Qt::AlignCenter);
    auto* picture = new QLabel;
    picture->setPixmap(
        ZeResources::picture(QStringLiteral(":/resources/morphometry.png"), picture->devicePixelRatioF()));
    layout->addWidget(picture);
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    layout->addWidget(m_buttons);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QWidget::close);

    // On a screen too low for the picture (a laptop's at 200 %) it is shown
    // smaller, so that the window with its frame and its OK stays on the
    // screen.
    const QRect area = availableArea(parent);
    const QPixmap whole = picture->pixmap(Qt::ReturnByValue);
    // Size in device-independent pixels, the unit of the screen area: 1200 pixels at a ratio of 2
    // are 600.
    const QSize shown = whole.size() / whole.devicePixelRatio();
    // Height left for the picture once the frame and the rest of the dialog are taken off. With an
    // area of 500, a dialog hint of 680 and a picture of 600, this is 500 - 40 - 80 = 380. The
    // button box must already be in the layout to be counted.
    const int room = area.height() - FrameAllowance - (sizeHint().height() - picture->sizeHint().height());
    // If nothing is left for the picture, or no screen area is known, it keeps its full size.
    if (!area.isEmpty() && room > 0 && shown.height() > room) {
        const qreal ratio = whole.devicePixelRatio();
        // Scaled in device pixels to stay sharp: a room of 380 at a ratio of 2 gives 760 pixels,
        // shown as 380 once the ratio is set.
        QPixmap smaller =
            whole.scaled(QSize(shown.width(), room) * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        smaller.setDevicePixelRatio(ratio);
        picture->setPixmap(smaller);
    }
}
