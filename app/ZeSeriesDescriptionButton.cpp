/*
 * Keeps a button's caption cut to the width it has, and shows rows of names and values in a
 * scrolling panel that opens below a button. The full text is kept apart from the caption, so each
 * resize cuts it afresh. The panel is built once, hidden, from its rows; showOrHide() then places
 * it under the opening button and fits it into its parent. It closes when the pointer leaves it,
 * or after a delay if the pointer never came in, with m_entered linking the pointer events to the
 * timer.
 */
#include "ZeSeriesDescriptionButton.h"

#include "ZeScreenFont.h"
#include "ZeUtilities.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QTimer>

#include <algorithm>

namespace {
constexpr int MinimumHeight = 21;
constexpr int CloseUnenteredMs = 5000;
constexpr int PanelMargin = 40;
constexpr int ViewMargin = 5;
constexpr int TitleIncrease = 3;
const QString TitleMark = QStringLiteral("_title_");

// The format is set before the text: under QLabel's default, a value that looks like HTML would be
// rendered as markup instead of shown as it is.
QLabel* plainLabel(const QString& text, const QFont& font)
{
    auto* label = new QLabel;
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setFont(font);
    return label;
}
} // namespace

ZeSeriesDescriptionButton::ZeSeriesDescriptionButton(QWidget* ownerWindow, int boxNumber, QWidget* parent)
    : ZeBarButton(ownerWindow, boxNumber, parent)
{
    setPopupMode(QToolButton::InstantPopup);
    setAutoRaise(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    setMinimumHeight(MinimumHeight);
}

void ZeSeriesDescriptionButton::setFullText(const QString& text)
{
    m_fullText = text;
    elideFullText();
}

// Cuts from m_fullText and not from the present caption, which may already have lost its end. An
// empty full text leaves the caption as it is.
void ZeSeriesDescriptionButton::elideFullText()
{
    if (!m_fullText.isEmpty())
        setText(buttonText(fontMetrics().elidedText(m_fullText, Qt::ElideRight, width())));
}

void ZeSeriesDescriptionButton::resizeEvent(QResizeEvent* event)
{
    ZeBarButton::resizeEvent(event);
    elideFullText();
}

ZeInformationMenu::ZeInformationMenu(QWidget* ownerWindow, const ZeInformationRows& rows,
                                     QWidget* sizeReference, QAbstractButton* openingButton, QWidget* parentBox)
    : QScrollArea(parentBox), m_openingButton(openingButton), m_sizeReference(sizeReference),
      m_ownerWindow(ownerWindow)
{
    // A size of zero or less means the widget's own font size stays. With 12, names and values get
    // 12 points and titles 15.
    const int n = ZeScreenFont::size(ownerWindow);
    QFont valueFont = font();
    if (n > 0)
        valueFont.setPointSize(n);
    valueFont.setWeight(QFont::Bold);
    QFont titleFont = valueFont;
    titleFont.setPointSize(valueFont.pointSize() + TitleIncrease);
    QFont nameFont = font();
    if (n > 0)
        nameFont.setPointSize(n);
    nameFont.setWeight(QFont::Normal);

    auto* group = new QGroupBox;
    auto* grid = new QGridLayout(group);
    for (int i = 0; i < rows.size(); ++i) {
        const QPair<QString, QString>& row = rows.at(i);
        if (row.second == TitleMark) {
            grid->addWidget(plainLabel(row.first, titleFont), i, 0);
        } else {
            grid->addWidget(plainLabel(row.first + QStringLiteral(" : "), nameFont), i, 0);
            grid->addWidget(plainLabel(row.second, valueFont), i, 1);
        }
    }

    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);
    // The scroll area does not resize its widget by default, so the group needs its full size
    // here. keepInsideParent() later reads that size back as the wanted one.
    group->resize(group->sizeHint());
    setWidget(group);
    setAlignment(Qt::AlignCenter);
    resize(group->width() + PanelMargin, group->height() + PanelMargin);
    updateStyleSheet();
    hide();
}

void ZeInformationMenu::updateStyleSheet()
{
    // The labels keep the fonts the constructor gave them (larger titles):
    // a font size in their rule would override those.
    const QString f = ZeScreenFont::fragment(m_ownerWindow);
    const QString window = QApplication::palette().color(QPalette::Current, QPalette::Window).name();
    setStyleSheet(QStringLiteral("QLabel { border: 0px solid transparent; ") +
                  QStringLiteral("} QMenu { background-color: ") + window + QStringLiteral(";") + f +
                  QStringLiteral("border: 1px solid lightgray;}"));
}

// Toggles the panel. Opening follows an order: position first, then the height limit, then the fit
// into the parent, which may change both position and size, and only then show().
void ZeInformationMenu::showOrHide()
{
    m_entered = false;
    if (isVisible()) {
        hide();
        return;
    }
    QTimer::singleShot(CloseUnenteredMs, this, &ZeInformationMenu::closeOnExit);
    if (m_openingButton) {
        // Centres the panel under the button: for a button 201 wide and a panel 300 wide, x is 100
        // - 150 = -50, so the panel starts 50 pixels left of the button. The y value overlaps the
        // button's last pixel row, leaving no gap between the two.
        const QPoint anchor(qRound((m_openingButton->width() - 1) / 2 - width() / 2.0),
                            m_openingButton->height() - 1);
        const QPoint global = m_openingButton->mapToGlobal(anchor);
        // A child widget is moved in its parent's coordinates, a panel without parent in global
        // ones.
        move(parentWidget() ? parentWidget()->mapFromGlobal(global) : global);
    }
    // Must come before keepInsideParent(), which takes maximumHeight() as one of its limits.
    if (m_sizeReference)
        setMaximumHeight(m_sizeReference->height() - ViewMargin);
    keepInsideParent();
    show();
    activateWindow();
    raise();
}

// A panel wider or taller than its box would be cut by it: it becomes as
// wide and as tall as the box allows (its rows then scroll) and is moved
// back inside, still under its button where the box leaves room.
void ZeInformationMenu::keepInsideParent()
{
    QWidget* box = parentWidget();
    if (!box)
        return;
    // Starts from the content's size, not the panel's present one, so a panel once shrunk for a
    // small box grows again when the box has become larger.
    const QSize wanted = widget() ? widget()->size() + QSize(PanelMargin, PanelMargin) : size();
    const int w = qMax(1, qMin(wanted.width(), box->width()));
    const int h = qMax(1, std::min({wanted.height(), box->height(), maximumHeight()}));
    resize(w, h);
    // With content of 500 x 200 in a box of 400 x 300, 540 x 240 is wanted and 400 x 240 results
    // if the maximum height allows it; x is then forced to 0 and y kept within 0 to 60. The inner
    // qMax keeps the upper bound from falling below 0.
    const int x = qBound(0, pos().x(), qMax(0, box->width() - w));
    const int y = qBound(0, pos().y(), qMax(0, box->height() - h));
    move(x, y);
}

// Runs when the timer of showOrHide() ends. Once the pointer has been inside, closing is left to
// leaveEvent().
void ZeInformationMenu::closeOnExit()
{
    if (!m_entered)
        close();
}

void ZeInformationMenu::enterEvent(QEvent* event)
{
    QScrollArea::enterEvent(event);
    m_entered = true;
}

void ZeInformationMenu::leaveEvent(QEvent* event)
{
    QScrollArea::leaveEvent(event);
    close();
}

void ZeInformationMenu::closeEvent(QCloseEvent* event)
{
    m_entered = false;
    event->accept();
}

ZeInformationBar::ZeInformationBar(QWidget* parent, Qt::WindowFlags flags) : QFrame(parent, flags) {}

void ZeInformationBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    emit fullScreen();
    QFrame::mouseDoubleClickEvent(event);
}
