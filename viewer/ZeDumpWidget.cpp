#include "ZeDumpWidget.h"

#include "ZeBoxHost.h"
#include "ZeDicomObject.h"
#include "ZeGridBoxItem.h"
#include "ZeScreenFont.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

InfoTab::InfoTab(const QList<ZeDumpRow>& rows, QWidget* parent) : QWidget(parent), m_rows(rows)
{
    auto* model = new QStandardItemModel(m_rows.size(), 7, this);
    model->setHorizontalHeaderLabels(
        {tr("Group"), tr("Element"), tr("Tag Description"), tr("VR"), tr("Value"), tr("Length"), tr("VM")});
    for (int r = 0; r < m_rows.size(); ++r) {
        const ZeDumpRow& row = m_rows.at(r);
        const QString cells[7] = {row.group, row.element, row.description, row.vr,
                                  row.value, row.length,  row.vm};
        for (int c = 0; c < 7; ++c)
            model->setItem(r, c, new QStandardItem(cells[c]));
    }

    m_view = new QTableView(this);
    m_view->setModel(model);
    m_view->installEventFilter(this);
    m_view->verticalHeader()->hide();
    m_view->setContentsMargins(0, 0, 0, 0);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setAlternatingRowColors(true);
    QHeaderView* header = m_view->horizontalHeader();
    for (int c : {0, 1, 2, 3, 5, 6})
        header->setSectionResizeMode(c, QHeaderView::ResizeToContents);
    header->setSectionResizeMode(4, QHeaderView::Stretch);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_view);
}

bool InfoTab::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_view && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            const QModelIndex current = m_view->currentIndex();
            QApplication::clipboard()->setText(current.isValid() ? current.data(Qt::DisplayRole).toString()
                                                                 : QString());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

ZeDumpWidget::ZeDumpWidget(ZeDicomObject* object, const QString& text, QSizeF reference, QWidget* parent)
    : QDialog(parent), m_text(text)
{
    const QString path = object ? object->sourcePath() : QString();
    setWindowTitle(tr("Dump of the DICOM file ") + QFileInfo(path).fileName());
    setAttribute(Qt::WA_DeleteOnClose);
    setContentsMargins(0, 0, 0, 0);
    setModal(true);

    const QList<ZeDumpRow> all = zeDumpRows(object);

    m_tabs = new QTabWidget(this);
    m_tabs->addTab(new InfoTab(all, m_tabs), tr("All"));
    m_tabs->addTab(new InfoTab(zeDumpRowsWithTags(all, zeDumpPatientTags()), m_tabs), tr("Patient"));
    m_tabs->addTab(new InfoTab(zeDumpRowsWithTags(all, zeDumpStudyTags()), m_tabs), tr("Study"));
    m_tabs->addTab(new InfoTab(zeDumpRowsWithTags(all, zeDumpPhysicianTags()), m_tabs), tr("Physician"));
    m_tabs->addTab(new InfoTab(zeDumpRowsWithTags(all, zeDumpImageTags()), m_tabs), tr("Image"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, Qt::Horizontal, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addWidget(buttons);

    setMinimumSize(static_cast<int>(0.6 * reference.width()), static_cast<int>(0.8 * reference.height()));
    computeStyleSheet();
}

const QWidget* ZeDumpWidget::mainWindow() const
{
    // The box's owner window decides the screen; the box itself is no window.
    auto* box = qobject_cast<ZeGridBoxItem*>(parentWidget());
    return box ? dynamic_cast<const QWidget*>(box->window()) : nullptr;
}

QString ZeDumpWidget::styleSheetFor(const QWidget* window)
{
    return QStringLiteral("QTabWidget {") + (window ? ZeScreenFont::fragment(window) : QString()) +
           QStringLiteral("};");
}

void ZeDumpWidget::computeStyleSheet()
{
    setStyleSheet(styleSheetFor(mainWindow()));
}
