/*
 * Shows a list of reports in a modal dialog, a tree on the left and a PDF widget on the right. The
 * constructor builds everything and shows the first entry of the list. After that a click in the
 * tree goes through changeReport to zeShowReport, which is also given the reader. When the reader
 * emits reportRead, the entry is handed to the list and shown again only if it is still the
 * current one. The source path is the key that ties tree items, list entries and read results
 * together.
 */
#include "ZePdfViewer.h"

#include "ZePDFWidget.h"
#include "ZePdfInternalViewer.h"
#include "ZeReportReader.h"
#include "ZeBarButton.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QSpacerItem>
#include <QTreeWidget>
#include <QVBoxLayout>

QWidget* createPdfToolBar(QDialog* owner)
{
    auto* bar = new QFrame;
    bar->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    auto* row = new QHBoxLayout;
    row->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum));
    const char* icons[] = {":/resources/zoom_in_24.png", ":/resources/zoom_out_24.png",
                           ":/resources/fit_to_width_24.png", ":/resources/printer_24.png"};
    // Paired with the icons by index. The string form of connect lets any QDialog declaring these
    // signals be the owner; the names are looked up at run time, so a missing one gives a warning
    // then and no compile error.
    const char* signalNames[] = {SIGNAL(zoomIn()), SIGNAL(zoomOut()), SIGNAL(fitToWidth()), SIGNAL(print())};
    for (int i = 0; i < 4; ++i) {
        auto* button = new ZePdfToolbarButton;
        button->setIcon(QIcon(QString::fromLatin1(icons[i])));
        button->setAutoRaise(true);
        button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
        if (owner)
            QObject::connect(button, SIGNAL(clicked()), owner, signalNames[i]);
        row->addWidget(button);
    }
    bar->setLayout(row);
    return bar;
}

ZePdfViewer::ZePdfViewer(const QList<ZeReportEntry>& reports, const QString& layoutFolder, QWidget* parent)
    : QDialog(parent)
    , m_reports(reports)
    , m_layoutFolder(layoutFolder)
{
    setWindowTitle(tr("REPORTS"));
    setAttribute(Qt::WA_DeleteOnClose);

    bool withPdf = false;
    bool withOther = false;
    for (const ZeReportEntry& entry : qAsConst(m_reports))
        (entry.pdfFile ? withPdf : withOther) = true;
    const bool mixed = withPdf && withOther;

    auto* layout = new QVBoxLayout;
    layout->setSpacing(2);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(createPdfToolBar(this));
    auto* row = new QHBoxLayout;
    layout->addLayout(row);

    m_tree = new QTreeWidget;
    m_tree->setColumnCount(1);
    m_tree->setHeaderLabels({tr("Reports")});
    QTreeWidgetItem* first = nullptr;
    QTreeWidgetItem* second = nullptr;
    if (mixed) {
        first = new QTreeWidgetItem(QStringList(tr("PDF")));
        second = new QTreeWidgetItem(QStringList(tr("SR DOC")));
    } else {
        first = new QTreeWidgetItem(QStringList(m_reports.isEmpty() ? QString() : m_reports.first().patientName));
    }
    for (const ZeReportEntry& entry : qAsConst(m_reports)) {
        // `second` is null unless both kinds occur, so a list of one kind stays under `first`
        // whatever that kind is.
        QTreeWidgetItem* category = (mixed && !entry.pdfFile) ? second : first;
        auto* item = new QTreeWidgetItem(category, QStringList(zeReportCaption(entry)));
        // A click finds its entry by this path. Headings get no such data, which is how
        // changeReport tells them from reports.
        item->setData(0, Qt::AccessibleDescriptionRole, entry.sourcePath);
    }
    QTreeWidgetItem* selected = nullptr;
    for (QTreeWidgetItem* category : {first, second}) {
        if (!category)
            continue;
        // Happens with an empty list. The heading is not yet in the tree, so nothing else would
        // delete it.
        if (category->childCount() == 0) {
            delete category;
            continue;
        }
        m_tree->addTopLevelItem(category);
        category->setExpanded(true);
        if (!selected)
            selected = category->child(0);
    }
    if (selected)
        m_tree->setCurrentItem(selected);
    m_tree->setMinimumWidth(parent ? int(0.18 * parent->width()) : 100);
    connect(m_tree, &QTreeWidget::itemClicked, this, &ZePdfViewer::changeReport);

    // Must exist before the first zeShowReport below. As a child of the dialog it is deleted with
    // it.
    m_reader = new ZeReportReader(m_layoutFolder, this);
    connect(m_reader, &ZeReportReader::reportRead, this, &ZePdfViewer::reportRead);
    m_current = 0;

    m_pdfWidget = new ZePDFWidget;
    // The dialog's signals are relays: a tool bar button emits them, the PDF widget acts on them.
    connect(this, &ZePdfViewer::print, m_pdfWidget, &ZePDFWidget::print);
    connect(this, &ZePdfViewer::zoomIn, m_pdfWidget, &ZePDFWidget::zoomIn);
    connect(this, &ZePdfViewer::zoomOut, m_pdfWidget, &ZePDFWidget::zoomOut);
    connect(this, &ZePdfViewer::fitToWidth, m_pdfWidget, &ZePDFWidget::fitToWidth);
    row->addWidget(m_tree);
    row->addWidget(m_pdfWidget);
    setLayout(layout);

    setModal(true);
    if (parent)
        resize(parent->size());
    else
        resize(700, 800);
    if (!m_reports.isEmpty())
        zeShowReport(m_pdfWidget, m_reports.first(), m_reader);
    show();
}

ZePdfViewer::~ZePdfViewer() = default;

void ZePdfViewer::changeReport(QTreeWidgetItem* item, int)
{
    if (!item)
        return;
    const QVariant data = item->data(0, Qt::AccessibleDescriptionRole);
    if (!data.isValid())
        return;
    const QString key = data.toString();
    for (int i = 0; i < m_reports.size(); ++i) {
        if (m_reports.at(i).sourcePath != key)
            continue;
        m_current = i;
        zeShowReport(m_pdfWidget, m_reports.at(i), m_reader);
    }
}

void ZePdfViewer::reportRead(const ZeReportEntry& entry)
{
    zeTakeReport(m_reports, entry);
    // A read may end after the user has chosen another report; the view is then left alone.
    if (m_current >= 0 && m_current < m_reports.size() && m_reports.at(m_current).sourcePath == entry.sourcePath)
        zeShowReport(m_pdfWidget, m_reports.at(m_current), m_reader);
}
