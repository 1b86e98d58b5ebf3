/*
 * Builds a two-level tree of patients and their series and hands back the user's pick as a pair of
 * indices. The constructor fills the tree once and stores the indices in each row; confirming, by
 * button or double click, copies them from the row into the result. The slots for expanding,
 * locking and selecting only change row state, so they can run at any time before that. Column
 * widths are measured at construction and again when the dialog is shown, once the rows have their
 * final style.
 */
#include "ZePatientDialog.h"

#include "ZeDialogPlacement.h"
#include "ZeDialogs.h"
#include "ZeDicomDirNode.h"
#include "ZeSeriesLists.h"

#include <QCursor>
#include <QDialogButtonBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int ColumnCount = 8;
constexpr int ColumnMargin = 8;
constexpr int IndexRole = Qt::AccessibleDescriptionRole; // 12

QVariantList indexList(int patient, int series)
{
    return QVariantList{patient, series};
}

void setEnabledFlag(QTreeWidgetItem* item, bool enabled)
{
    // Only the enabled bit changes; the item's other flags are kept.
    item->setFlags(enabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
}

void setChildrenEnabled(QTreeWidgetItem* row, bool enabled)
{
    for (int i = 0; i < row->childCount(); ++i)
        setEnabledFlag(row->child(i), enabled);
}

// The room a window manager's frame takes beside the dialog.
constexpr int FrameAllowance = 24;

// The widest the dialog may be on the screen it opens on (the main
// window's, else the one under the mouse, else the first): the screen's
// width less the task bars and a frame. The tree scrolls what is wider.
int widestOnScreen(const QWidget* dialog)
{
    const QWidget* parent = dialog->parentWidget();
    QScreen* screen = parent && parent->window() ? parent->window()->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    // An available width of 1920 gives 1896, and a tiny screen still gives 200. Without any
    // screen, Qt's own maximum means no limit.
    return screen ? std::max(200, screen->availableGeometry().width() - FrameAllowance) : QWIDGETSIZE_MAX;
}

} // namespace

ZePatientDialog::ZePatientDialog(const PatientList* patients, QWidget* parent, Qt::WindowFlags flags)
    : QDialog(parent, flags | Qt::WindowStaysOnTopHint)
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    setModal(true);
    auto* layout = new QVBoxLayout(this);

    treeWidget = new QTreeWidget(this);
    treeWidget->setColumnCount(ColumnCount);
    const QStringList labels{tr("Study"),       tr("Patient ID"), tr("Patient Name"), tr("Study Date"),
                             tr("Description"), tr("Modality"),   tr("Series"),       tr("Images")};
    QVector<int> widths(ColumnCount);
    const QFontMetrics dialogMetrics(font());
    for (int c = 0; c < ColumnCount; ++c) {
        // Each column starts as wide as its header; the row loop below can only widen it.
        widths[c] = dialogMetrics.horizontalAdvance(labels.at(c)) + ColumnMargin;
        treeWidget->setColumnWidth(c, widths[c]);
    }
    treeWidget->setHeaderLabels(labels);

    QList<QTreeWidgetItem*> rows;
    // A null list gives a dialog without rows, in which "Open" finds nothing selected and rejects.
    const int patientCount = patients ? patients->size() : 0;
    for (int p = 0; p < patientCount; ++p) {
        const QList<QList<ZeDicomDirNode*>*>* seriesLists = patients->at(p);
        // The first node of each non-empty series; an empty series has none to read.
        QList<ZeDicomDirNode*> firstNodes;
        // Filled in step with firstNodes and holds each node's index in the full series list. If
        // series 1 of three is empty, this becomes 0, 2, so the rows still name the right series.
        QList<int> firstNodeSeries;
        int images = 0;
        const int seriesCount = seriesLists ? seriesLists->size() : 0;
        for (int s = 0; s < seriesCount; ++s) {
            const QList<ZeDicomDirNode*>* series = seriesLists->at(s);
            if (!series || series->isEmpty() || !series->first())
                continue;
            firstNodes.append(series->first());
            firstNodeSeries.append(s);
            // The image total leaves series out by record type, whereas the child rows further
            // down are left out by modality.
            if (series->first()->directoryRecordType() != QLatin1String("SR DOCUMENT"))
                images += series->size();
        }

        QStringList texts;
        texts << QString();
        // The patient's first node is the first node of its first series.
        if (!firstNodes.isEmpty()) {
            const ZeDicomDirNode* node = firstNodes.first();
            // firstNodes has one entry per usable series, "SR" ones included, so the last text is
            // a count over series, not over images.
            texts << node->patientId() << node->patientName() << node->studyDateTime()
                  << node->studyDescription() << node->modality()
                  << QString::number(countNodesOfStudy(firstNodes, node->studyInstanceUid()));
        } else {
            texts << QString() << QString() << QString() << QString() << QString() << QStringLiteral("0");
        }
        texts << QString::number(images);

        // Every patient gets a row, even one with a null or empty list. That keeps the row number
        // equal to the patient index, which patientRow and the slots that loop over the top rows
        // depend on.
        auto* row = new QTreeWidgetItem(texts);
        row->setData(0, IndexRole, indexList(p, -1));
        for (int c = 1; c < ColumnCount; ++c) {
            const int w = QFontMetrics(row->font(c)).horizontalAdvance(row->text(c));
            // The margin is added only when a text outgrows its column: at a width of 60, a text
            // of 60 changes nothing, while one of 61 sets the width to 69.
            if (widths[c] < w) {
                widths[c] = w + ColumnMargin;
                treeWidget->setColumnWidth(c, widths[c]);
            }
        }

        for (int i = 0; i < firstNodes.size(); ++i) {
            const ZeDicomDirNode* node = firstNodes.at(i);
            if (node->modality() == QLatin1String("SR"))
                continue;
            // Read from the parallel list because i counts usable series only and would point to
            // the wrong one after a gap.
            const int s = firstNodeSeries.at(i);
            const QStringList childTexts{
                QString(), QString(),        QString(), QString(),
                QString(), node->modality(), QString(), QString::number(seriesLists->at(s)->size())};
            auto* child = new QTreeWidgetItem(childTexts);
            child->setData(0, IndexRole, indexList(p, s));
            row->addChild(child);
        }
        rows.append(row);
    }
    treeWidget->addTopLevelItems(rows);
    // The first patient row starts selected and current, so that the arrow
    // keys move on from it.
    if (!rows.isEmpty())
        treeWidget->setCurrentItem(rows.first());
    treeWidget->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    layout->addWidget(treeWidget);

    buttonBox = new QDialogButtonBox(this);
    // Return opens the selected row, whatever order the platform gives the buttons.
    buttonBox->addButton(tr("Open"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttonBox->addButton(tr("Cancel"), QDialogButtonBox::RejectRole);
    // Goes to selection() rather than straight to accept(), so that the choice is stored before
    // the dialog closes.
    connect(buttonBox, &QDialogButtonBox::accepted, this, &ZePatientDialog::selection);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &ZePatientDialog::defaultChoice);
    connect(treeWidget, &QTreeWidget::itemDoubleClicked, this, &ZePatientDialog::doubleClick);
    layout->addWidget(buttonBox);

    updateWindowTitle();

    int total = 0;
    for (int w : qAsConst(widths))
        total += w;
    // Columns adding up to 900 ask for a minimum of 920, cut to the screen's limit where that is
    // smaller.
    if (total != 0)
        setMinimumWidth(std::min(total + 20, widestOnScreen(this)));
}

QTreeWidgetItem* ZePatientDialog::patientRow(int patient) const
{
    // An index outside the tree gives null, which makes itemSelection leave everything as it is.
    if (patient < 0 || patient >= treeWidget->topLevelItemCount())
        return nullptr;
    return treeWidget->topLevelItem(patient);
}

void ZePatientDialog::selection()
{
    // Cleared first, so that the rejection below cannot leave an earlier choice behind.
    m_choice.clear();
    const QList<QTreeWidgetItem*> selected = treeWidget->selectedItems();
    if (selected.isEmpty()) {
        reject();
        return;
    }
    m_choice = selected.first()->data(0, IndexRole).toList();
    accept();
}

void ZePatientDialog::defaultChoice()
{
    reject();
}

void ZePatientDialog::doubleClick(QTreeWidgetItem* item, int column)
{
    Q_UNUSED(column)
    if (!item || !(item->flags() & Qt::ItemIsEnabled))
        return;
    m_choice.clear();
    // The indices are stored in column 0 only, so they are read from there whichever column was
    // clicked.
    m_choice = item->data(0, IndexRole).toList();
    accept();
}

void ZePatientDialog::itemSelection(int patient, int seriesIndex)
{
    QTreeWidgetItem* row = patientRow(patient);
    if (!row)
        return;
    row->setExpanded(true);
    if (seriesIndex == -1) {
        row->setSelected(true);
        setEnabledFlag(row, true);
        return;
    }
    // The window names series by their index in the full series list; the
    // rows leave out the "SR" series, so look the index up in the rows' data.
    QTreeWidgetItem* seriesRow = nullptr;
    // With series 0, 1 and 2, where 1 is "SR", the child rows 0 and 1 carry the indices 0 and 2.
    // Asking for 2 finds child row 1; asking for 1 finds none, and the slot ends with the patient
    // row merely expanded.
    for (int i = 0; i < row->childCount() && !seriesRow; ++i) {
        const QVariantList indices = row->child(i)->data(0, IndexRole).toList();
        if (indices.size() == 2 && indices.at(1).toInt() == seriesIndex)
            seriesRow = row->child(i);
    }
    if (!seriesRow)
        return;
    seriesRow->setSelected(true);
    // Once disabled, the row is also ignored by doubleClick.
    setEnabledFlag(seriesRow, false);
    row->setSelected(true);
}

void ZePatientDialog::lockToPatient(int patient)
{
    for (int p = 0; p < treeWidget->topLevelItemCount(); ++p) {
        QTreeWidgetItem* row = treeWidget->topLevelItem(p);
        if (p == patient) {
            // The series rows of this patient keep the enabled state they already had, unlike in
            // enableOnlyPatient, which switches them on.
            row->setExpanded(true);
        } else {
            row->setExpanded(false);
            setChildrenEnabled(row, false);
        }
        setEnabledFlag(row, true);
    }
}

void ZePatientDialog::setAllSeriesEnabled(bool enabled)
{
    for (int p = 0; p < treeWidget->topLevelItemCount(); ++p) {
        QTreeWidgetItem* row = treeWidget->topLevelItem(p);
        row->setExpanded(false);
        // Only the series rows are switched; the patient rows keep their own enabled state.
        setChildrenEnabled(row, enabled);
    }
}

void ZePatientDialog::enableOnlyPatient(int patient)
{
    for (int p = 0; p < treeWidget->topLevelItemCount(); ++p) {
        QTreeWidgetItem* row = treeWidget->topLevelItem(p);
        // An index that matches no row, such as -1, collapses every patient and disables all
        // series rows.
        const bool chosen = p == patient;
        row->setExpanded(chosen);
        setChildrenEnabled(row, chosen);
    }
}

void ZePatientDialog::clearSelection()
{
    // Rows are deselected one at a time, on both levels; the current item, from which the arrow
    // keys move, is not changed.
    for (int p = 0; p < treeWidget->topLevelItemCount(); ++p) {
        QTreeWidgetItem* row = treeWidget->topLevelItem(p);
        row->setSelected(false);
        for (int i = 0; i < row->childCount(); ++i)
            row->child(i)->setSelected(false);
    }
}

void ZePatientDialog::updateWindowTitle()
{
    const ZeDialogs* window = ZeDialogs::of(parentWidget());
    // Boxes are numbered from 0 and -1 stands for none, so the title adds one: box 0 is shown as
    // 1.
    const int box = window ? window->currentBoxNumber() : -1;
    if (box != -1)
        setWindowTitle(QStringLiteral("Zelvano - ") + tr("Study Selection on box") + QLatin1Char(' ') +
                       QString::number(box + 1));
    else
        setWindowTitle(QStringLiteral("Zelvano - ") + tr("Study Selection"));
}

void ZePatientDialog::showEvent(QShowEvent* event)
{
    // The widths measured at construction know neither the font the window's
    // style gives the rows nor the margins the view draws around a text: now
    // that the rows are polished, a column narrower than its texts widens.
    treeWidget->ensurePolished();
    int total = 0;
    for (int c = 0; c < ColumnCount; ++c) {
        // The cast is needed because QTreeView makes this method protected while its base class
        // has it public. Column 0 has no row texts and keeps its width.
        const int wanted = c == 0 ? 0 : static_cast<QAbstractItemView*>(treeWidget)->sizeHintForColumn(c);
        if (treeWidget->columnWidth(c) < wanted)
            treeWidget->setColumnWidth(c, wanted);
        total += treeWidget->columnWidth(c);
    }
    const int widest = widestOnScreen(this);
    if (total + 20 > minimumWidth())
        setMinimumWidth(std::min(total + 20, widest));
    setMaximumWidth(widest);
    // Centring follows the width limits, so that it works with the final ones.
    centreOverMainWindow(this);
    QDialog::showEvent(event);
}
