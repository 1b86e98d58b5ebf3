// The page setup dialog of the print queue.
#include "ZePageSetup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cmath>

// The members and the tab's controls start from the same arguments, so they agree before the user
// touches anything. The dialog shows itself at the end, and show() does not block: the result
// arrives through sendPrintOption.
ZePageSetup::ZePageSetup(int rows, int cols, QPrinter::Orientation orientation, bool printAnnotation,
                         bool printLocalizer, QWidget* parent)
    : QDialog(parent), m_orientation(orientation), m_rows(rows), m_columns(cols),
      m_printAnnotations(printAnnotation), m_printLocalizer(printLocalizer)
{
    setModal(true);
    m_tabs = new QTabWidget;
    m_tabs->addTab(new ZePageSetupUi::VisualizzaTab(rows, cols, int(orientation), printAnnotation, printLocalizer,
                                                   this),
                   tr("Display"));
    // Cancel emits rejected instead, so nothing is sent to the parent then.
    connect(this, &QDialog::accepted, this, &ZePageSetup::setOption);
    // The parent is known only as a QWidget, so its slot is looked up by name at run time; a
    // parent without it is left unconnected. The signature must be in Qt's normalized form,
    // without spaces after the commas, to be found.
    if (parent && parent->metaObject()->indexOfSlot(
                      "setPrintOption(int,int,QPrinter::Orientation,bool,bool,bool)") >= 0)
        connect(this, SIGNAL(sendPrintOption(int, int, QPrinter::Orientation, bool, bool, bool)), parent,
                SLOT(setPrintOption(int, int, QPrinter::Orientation, bool, bool, bool)));
    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout;
    layout->addWidget(m_tabs);
    layout->addWidget(m_buttons);
    setLayout(layout);
    setWindowTitle(tr("Page Setup"));
    show();
}

// Zero and negative counts are ignored and the previous value stays.
void ZePageSetup::setRows(int rows)
{
    if (rows > 0)
        m_rows = rows;
}

void ZePageSetup::setCols(int cols)
{
    if (cols > 0)
        m_columns = cols;
}

void ZePageSetup::changeOrientation(QPrinter::Orientation orientation)
{
    m_orientation = orientation;
}

// A partially checked state matches neither branch and leaves the flag as it was.
void ZePageSetup::setPrintAnnotation(int state)
{
    if (state == Qt::Unchecked)
        m_printAnnotations = false;
    else if (state == Qt::Checked)
        m_printAnnotations = true;
}

void ZePageSetup::setPrintLocalizer(int state)
{
    if (state == Qt::Unchecked)
        m_printLocalizer = false;
    else if (state == Qt::Checked)
        m_printLocalizer = true;
}

// Runs when the dialog is accepted and sends the members as the controls have left them by then.
void ZePageSetup::setOption()
{
    emit sendPrintOption(m_rows, m_columns, m_orientation, m_printAnnotations, m_printLocalizer, false);
}

namespace ZePageSetupUi {

namespace {
// A positive whole number from the text, else 0.
int positiveNumber(const QString& text)
{
    // " 4 " gives 4, while an empty text, "3.5", "-2" or a number too large for int gives 0.
    bool ok = false;
    const int value = text.trimmed().toInt(&ok, 10);
    return ok && value > 0 ? value : 0;
}
} // namespace

// Any orientation other than 1 counts as portrait. The default measures are those of a portrait
// sheet, so landscape swaps them to 206.25 wide and 144.5 high. Unlike the slots, the constructor
// takes rows and columns unchecked.
Preview::Preview(int rows, int columns, int orientation, QWidget* parent)
    : QWidget(parent), m_orientation(orientation == 1 ? 1 : 0), m_columns(columns), m_rows(rows)
{
    if (m_orientation == 1)
        std::swap(m_width, m_height);
}

// Text that is not a positive number, such as a field emptied while typing, changes nothing and
// emits nothing, so both the sketch and the dialog keep the last valid count.
void Preview::setRows(const QString& text)
{
    const int value = positiveNumber(text);
    if (value <= 0)
        return;
    m_rows = value;
    update();
    emit rowsEdit(value);
}

void Preview::setCols(const QString& text)
{
    const int value = positiveNumber(text);
    if (value <= 0)
        return;
    m_columns = value;
    update();
    emit colsEdit(value);
}

void Preview::changeOrientation(int id)
{
    // A click on the button already chosen must stop here, or the swap below would turn the sheet
    // while the orientation stayed the same.
    if ((id != 0 && id != 1) || id == m_orientation)
        return;
    m_orientation = id;
    std::swap(m_width, m_height);
    update();
    // The ids 0 and 1 are the values of QPrinter::Portrait and QPrinter::Landscape, so the cast is
    // direct.
    emit changeOrientationMode(QPrinter::Orientation(id));
}

void Preview::printAnnotation(int state)
{
    // The sketch keeps no flag of its own for this option; the dialog holds it.
    if (state == Qt::Unchecked || state == Qt::Checked)
        update();
}

void Preview::printLocalizer(int state)
{
    if (state == Qt::Unchecked || state == Qt::Checked)
        update();
}

void Preview::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QPen pen(Qt::gray, 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    pen.setCosmetic(true);
    painter.setPen(pen);
    const double w = m_width, h = m_height;
    // The shadow is painted first, and the sheet then covers all but a strip at the right and
    // bottom. The strip is 6 wide: 3 from the offset and 3 from the larger size.
    painter.fillRect(QRectF(120 - w / 2 + 3, 120 - h / 2 + 3, w + 3, h + 3), Qt::black);
    const QRectF sheet(120 - w / 2, 120 - h / 2, w, h);
    painter.fillRect(sheet, Qt::white);
    painter.drawRect(sheet);
    // The margin is shared between opposite sides, 4 on each. A portrait sheet starts at (47.75,
    // 16.875), so its inner area starts at (51.75, 20.875) and measures 136.5 by 198.25.
    const double half = m_margin / 2.0;
    const QRectF inner = sheet.adjusted(half, half, -half, -half);
    painter.drawRect(inner);
    pen.setColor(Qt::lightGray);
    painter.setPen(pen);
    // n rows need n - 1 lines, so a single row draws none. With 2 rows in portrait the line lies
    // at 20.875 + 198.25 / 2 = 120, the middle of the sheet.
    for (int i = 1; i < m_rows; ++i) {
        const int y = int(inner.top() + i * inner.height() / m_rows);
        painter.drawLine(int(inner.left()), y, int(inner.left() + inner.width()), y);
    }
    for (int j = 1; j < m_columns; ++j) {
        const int x = int(inner.left() + j * inner.width() / m_columns);
        painter.drawLine(x, int(inner.top()), x, int(inner.top() + inner.height()));
    }
}

// The dialog is both the parent and the receiver of the connections, so it must not be null.
// Labels go through ZePageSetup::tr, which keeps them in the dialog's translation context.
VisualizzaTab::VisualizzaTab(int rows, int cols, int orientation, bool printAnnotation, bool printLocalizer,
                             ZePageSetup* dialog)
    : QWidget(dialog)
{
    auto* display = new QGroupBox(ZePageSetup::tr("Display"));
    auto* grid = new QGridLayout;
    m_rowsEdit = new QLineEdit(QString::number(rows));
    m_columnsEdit = new QLineEdit(QString::number(cols));
    grid->addWidget(new QLabel(ZePageSetup::tr("Rows") + QStringLiteral(":")), 0, 0);
    grid->addWidget(m_rowsEdit, 0, 1);
    grid->addWidget(new QLabel(ZePageSetup::tr("Columns") + QStringLiteral(":")), 1, 0);
    grid->addWidget(m_columnsEdit, 1, 1);
    display->setLayout(grid);

    auto* orientationBox = new QGroupBox(ZePageSetup::tr("Orientation"));
    m_portrait = new QRadioButton(ZePageSetup::tr("Portrait"));
    m_landscape = new QRadioButton(ZePageSetup::tr("Landscape"));
    auto* orientationLayout = new QVBoxLayout;
    orientationLayout->addWidget(m_portrait);
    orientationLayout->addWidget(m_landscape);
    orientationBox->setLayout(orientationLayout);
    auto* orientationGroup = new QButtonGroup(this);
    orientationGroup->setExclusive(true);
    // These ids reach Preview::changeOrientation, which accepts only 0 and 1.
    orientationGroup->addButton(m_portrait, 0);
    orientationGroup->addButton(m_landscape, 1);
    (orientation != 0 ? m_landscape : m_portrait)->setChecked(true);

    auto* options = new QGroupBox(ZePageSetup::tr("Options"));
    m_annotations = new QCheckBox(ZePageSetup::tr("Print annotations"));
    m_localizer = new QCheckBox(ZePageSetup::tr("Print localizer"));
    auto* optionsLayout = new QVBoxLayout;
    optionsLayout->addWidget(m_annotations);
    optionsLayout->addWidget(m_localizer);
    options->setLayout(optionsLayout);
    auto* optionsGroup = new QButtonGroup(this);
    // Both options may be on together, so the group must not be exclusive.
    optionsGroup->setExclusive(false);
    optionsGroup->addButton(m_annotations, 0);
    optionsGroup->addButton(m_localizer, 1);
    // Set before the connections below, so the initial states trigger no slots; the dialog already
    // holds the same values.
    m_annotations->setChecked(printAnnotation);
    m_localizer->setChecked(printLocalizer);

    auto* previewBox = new QGroupBox(ZePageSetup::tr("Preview"));
    m_preview = new Preview(rows, cols, orientation);
    auto* previewLayout = new QVBoxLayout;
    previewLayout->addWidget(m_preview);
    previewBox->setLayout(previewLayout);

    auto* column = new QVBoxLayout;
    column->addWidget(display);
    column->addWidget(orientationBox);
    column->addWidget(options);
    auto* layout = new QHBoxLayout;
    layout->addLayout(column);
    layout->addWidget(previewBox);
    setLayout(layout);

    // textEdited fires for the user's edits but not for setText. The text goes to the sketch
    // first, which checks it and passes only positive numbers on to the dialog.
    connect(m_rowsEdit, &QLineEdit::textEdited, m_preview, &Preview::setRows);
    connect(m_columnsEdit, &QLineEdit::textEdited, m_preview, &Preview::setCols);
    connect(m_preview, &Preview::rowsEdit, dialog, &ZePageSetup::setRows);
    connect(m_preview, &Preview::colsEdit, dialog, &ZePageSetup::setCols);
    // idClicked reports clicks, not setChecked. The sketch again stands in between and forwards
    // only real changes.
    connect(orientationGroup, &QButtonGroup::idClicked, m_preview,
            &Preview::changeOrientation);
    connect(m_preview, &Preview::changeOrientationMode, dialog, &ZePageSetup::changeOrientation);
    // Unlike the fields above, the check boxes reach the dialog directly, and setChecked also
    // fires this signal when it changes the state.
    connect(m_annotations, &QCheckBox::stateChanged, dialog, &ZePageSetup::setPrintAnnotation);
    connect(m_annotations, &QCheckBox::stateChanged, m_preview, &Preview::printAnnotation);
    connect(m_localizer, &QCheckBox::stateChanged, dialog, &ZePageSetup::setPrintLocalizer);
    connect(m_localizer, &QCheckBox::stateChanged, m_preview, &Preview::printLocalizer);
}

} // namespace ZePageSetupUi
