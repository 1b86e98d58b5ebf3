#include "ZeDumpWidget.h"

#include "ZeBoxHost.h"
#include "ZeDicomObject.h"
#include "ZeGridBoxItem.h"
#include "ZeScreenFont.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The rows of one tab as a table. A cell's text is taken from its row when
// the view asks for it, and the view is given the rows a batch at a time as
// it scrolls towards them: a file of hundreds of thousands of elements opens
// at once and holds no item per cell.
class DumpModel : public QAbstractTableModel
{
public:
    static constexpr int Batch = 2000;

    DumpModel(const QList<ZeDumpRow>& rows, QObject* parent)
        : QAbstractTableModel(parent), m_rows(rows), m_shown(qMin(Batch, rows.size()))
    {
        m_headers = QStringList{InfoTab::tr("Group"), InfoTab::tr("Element"), InfoTab::tr("Tag Description"),
                                InfoTab::tr("VR"),    InfoTab::tr("Value"),   InfoTab::tr("Length"),
                                InfoTab::tr("VM")};
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : m_shown;
    }
    int columnCount(const QModelIndex& parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : 7;
    }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= m_shown || (role != Qt::DisplayRole && role != Qt::EditRole))
            return QVariant();
        const ZeDumpRow& row = m_rows.at(index.row());
        switch (index.column()) {
        case 0:
            return row.group;
        case 1:
            return row.element;
        case 2:
            return row.description;
        case 3:
            return row.vr;
        case 4:
            return row.value;
        case 5:
            return row.length;
        case 6:
            return row.vm;
        default:
            return QVariant();
        }
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 &&
            section < m_headers.size())
            return m_headers.at(section);
        return QAbstractTableModel::headerData(section, orientation, role);
    }

    bool canFetchMore(const QModelIndex& parent) const override
    {
        return !parent.isValid() && m_shown < m_rows.size();
    }

    void fetchMore(const QModelIndex& parent) override
    {
        if (!canFetchMore(parent))
            return;
        const int more = qMin(Batch, m_rows.size() - m_shown);
        beginInsertRows(QModelIndex(), m_shown, m_shown + more - 1);
        m_shown += more;
        endInsertRows();
    }

private:
    QList<ZeDumpRow> m_rows; // shares the tab's list
    QStringList m_headers;
    int m_shown = 0;
};

} // namespace

InfoTab::InfoTab(const QList<ZeDumpRow>& rows, QWidget* parent) : QWidget(parent), m_rows(rows)
{
    auto* model = new DumpModel(m_rows, this);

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
    keepValueLabel();
    // A value wider than the screen keeps its beginning and its end.
    m_view->setTextElideMode(Qt::ElideMiddle);

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_view);
}

int InfoTab::wholeUidWidth() const
{
    // What the view's delegate asks for a cell of that text.
    auto cellWidth = [this](const QString& text) {
        QStyleOptionViewItem option;
        option.initFrom(m_view);
        option.font = m_view->font();
        option.fontMetrics = QFontMetrics(option.font);
        option.features = QStyleOptionViewItem::HasDisplay;
        option.text = text;
        return m_view->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), m_view).width();
    };
    auto textOf = [](const ZeDumpRow& row, int column) -> const QString& {
        switch (column) {
        case 0: return row.group;
        case 1: return row.element;
        case 2: return row.description;
        case 3: return row.vr;
        case 5: return row.length;
        default: return row.vm;
        }
    };
    const QHeaderView* header = m_view->horizontalHeader();
    // The sized columns as they open: the first batch of rows is what shows.
    const int shown = std::min<int>(m_rows.size(), DumpModel::Batch);
    int width = 0;
    for (int column : {0, 1, 2, 3, 5, 6}) {
        QString widest;
        for (int r = 0; r < shown; ++r) {
            const QString& text = textOf(m_rows.at(r), column);
            if (text.size() > widest.size())
                widest = text;
        }
        // Proportional digits and letters: the longest text within a few
        // characters may still be the widest.
        int columnWidth = header->sectionSizeHint(column);
        for (int r = 0; r < shown; ++r) {
            const QString& text = textOf(m_rows.at(r), column);
            if (text.size() + 3 >= widest.size())
                columnWidth = std::max(columnWidth, cellWidth(text));
        }
        width += columnWidth;
    }
    int longest = 0;
    for (const ZeDumpRow& row : m_rows) {
        if (row.vr == QLatin1String("UI"))
            longest = std::max(longest, int(row.value.size()));
    }
    int uid = header->sectionSizeHint(4);
    for (const ZeDumpRow& row : m_rows) {
        if (row.vr == QLatin1String("UI") && row.value.size() + 3 >= longest)
            uid = std::max(uid, cellWidth(row.value));
    }
    const int frame = 2 * m_view->frameWidth();
    const int bar = m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view);
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    return width + uid + frame + bar + margins.left() + margins.right();
}

// The stretched "Value" column never narrows below its own label (drawn
// bold while a cell of it is current): on a narrow screen the table scrolls
// sideways instead of cutting the header.
void InfoTab::keepValueLabel()
{
    QHeaderView* header = m_view->horizontalHeader();
    QFont bold = header->font();
    bold.setBold(true);
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    const int label =
        QFontMetrics(bold).horizontalAdvance(m_view->model()->headerData(4, Qt::Horizontal).toString()) + 2 * margin;
    header->setMinimumSectionSize(std::max(header->minimumSectionSize(), label));
}

bool InfoTab::eventFilter(QObject* watched, QEvent* event)
{
    // The fonts of the style sheet come with the first show.
    if (watched == m_view && event->type() == QEvent::Show)
        keepValueLabel();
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
    fitUids();
}

void ZeDumpWidget::fitUids()
{
    // The fonts of the style sheet first.
    ensurePolished();
    int table = 0;
    for (int i = 0; i < m_tabs->count(); ++i) {
        if (auto* tab = qobject_cast<InfoTab*>(m_tabs->widget(i)))
            table = std::max(table, tab->wholeUidWidth());
    }
    // The tab pane's frame and the dialog's margins around the table, with
    // a few pixels to spare for the frames a style adds.
    const QMargins margins = layout() ? layout()->contentsMargins() : QMargins();
    const int pane = 2 * (style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, m_tabs) + 2) + 8;
    int width = table + pane + margins.left() + margins.right() + contentsMargins().left() + contentsMargins().right();
    // Within the screen; a UID still wider keeps its two ends (ElideMiddle).
    const QWidget* window = mainWindow();
    const QScreen* screen = window && window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (screen)
        width = std::min(width, screen->availableGeometry().width());
    width = std::max(width, minimumWidth());
    resize(width, std::max(minimumHeight(), sizeHint().height()));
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
