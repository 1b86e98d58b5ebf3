/*
 * Sorts the reports into PDF files and structured reports, offers them through menus and shows the
 * chosen one in a PDF view. A choice runs as a triggered action: a type action swaps the report
 * menu and triggers the first report of its list, and a report action finds its record by source
 * path and hands it to zeShowReport(). A record with neither a shown file nor a problem goes to
 * the reader, whose answer arrives in reportRead() and replaces the record in the list.
 * m_reportType picks the list and m_current the row in it.
 */
#include "ZePdfInternalViewer.h"

#include "ZePDFWidget.h"
#include "ZePdfCreator.h"
#include "ZeReportReader.h"
#include "ZeBarButton.h"
#include "ZeTempFolders.h"
#include "ZeUtilities.h"

#include <QAction>
#include <QActionGroup>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QSpacerItem>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Pixels kept free beside the caption so that rounding in the styles never
// pushes the text under the menu arrow.
constexpr int kCaptionSlack = 4;

} // namespace

QString zeReportCaption(const ZeReportEntry& entry)
{
    // The PDF forms keep names of their own that tell reports of the same
    // file name apart; what the user reads is the record's own description.
    if (!entry.description.isEmpty())
        return entry.description;
    if (!entry.verificationDateTimes.isEmpty())
        return entry.verificationDateTimes.first();
    return QFileInfo(zeReportFile(entry)).fileName();
}

QString zeReportFile(const ZeReportEntry& entry)
{
    return entry.pdfPath.isEmpty() ? entry.sourcePath : entry.pdfPath;
}

void zeShowReport(ZePDFWidget* view, const ZeReportEntry& entry, ZeReportReader* reader)
{
    // A known problem wins over the file, so a record that failed is not handed to the reader
    // again when it is chosen a second time.
    if (!entry.problem.isEmpty()) {
        view->showMessage(entry.problem);
    } else if (!entry.shownFile.isEmpty()) {
        // Named by its file on the medium, not by the local file loaded.
        view->loadFile(entry.shownFile, QFileInfo(entry.sourcePath).fileName());
    } else if (reader) {
        // The message goes up before the read starts, so that an answer, however fast, replaces
        // the message and not the other way round.
        view->showMessage(ZePdfInternalViewer::tr("Reading the report..."));
        reader->read(entry);
    } else {
        view->loadFile(zeReportFile(entry), QFileInfo(entry.sourcePath).fileName());
    }
}

bool zeTakeReport(QList<ZeReportEntry>& list, const ZeReportEntry& entry)
{
    bool taken = false;
    for (ZeReportEntry& e : list) {
        // Only records still waiting are replaced, those without a shown file and without a
        // problem. Once an answer has brought either, a second one for the same source changes
        // nothing. The loop goes on after a match because several records can share a source.
        if (e.sourcePath == entry.sourcePath && e.shownFile.isEmpty() && e.problem.isEmpty()) {
            e = entry;
            taken = true;
        }
    }
    return taken;
}

ZePdfCreator* zePrepareReport(ZeReportEntry& entry, const QString& layoutFolder)
{
    QString reason;
    // A failed read with an empty reason is the encapsulated document, which goes on to the
    // creator; only a failure that gives a reason ends here.
    if (!ZePdfCreator::readStructuredReport(entry, &reason) && !reason.isEmpty()) {
        // A file that cannot be read gets no page of empty fields: the view
        // says why it cannot be shown.
        entry.problem = ZePdfInternalViewer::tr("The report %1 cannot be shown:\n%2")
                            .arg(QFileInfo(entry.sourcePath).fileName(), reason);
        // Set although no PDF was written: the flag says that the record has been dealt with, and
        // `problem` tells whether there is something to show.
        entry.prepared = true;
        return nullptr;
    }
    auto* creator = new ZePdfCreator(entry, QStringLiteral("pdf.ini"), layoutFolder);
    creator->create();
    // The creator holds a record of its own, so the caller's is marked here.
    entry.prepared = true;
    return creator;
}

ZePdfInternalViewer::ZePdfInternalViewer(const QList<ZeReportEntry>& reports, const QString& layoutFolder,
                                         QWidget* parent, Qt::WindowFlags flags)
    : QFrame(parent, flags)
    , m_layoutFolder(layoutFolder)
{
    // Without reports the panel stays bare: the tool bar, the reader and the PDF widget are not
    // made, so pdfWidget() and reader() return null.
    if (reports.isEmpty()) {
        show();
        return;
    }
    const QString folder = ZeTempFolders::folder();
    if (!folder.isEmpty() && !QFileInfo::exists(folder))
        QDir().mkpath(folder);

    // A record and its action are added in step, so the first action of a type belongs to its
    // first record.
    for (const ZeReportEntry& entry : reports) {
        if (entry.pdfFile) {
            m_pdfReports << entry;
            m_pdfActions << newReportAction(entry);
        } else {
            m_srReports << entry;
            m_srActions << newReportAction(entry);
        }
    }
    // The type choice exists only when both kinds are present. An empty m_typeActions later tells
    // createToolBar() and createCaptionRow() that there is one kind.
    if (!m_pdfActions.isEmpty() && !m_srActions.isEmpty()) {
        auto* pdf = new QAction(tr("PDF"), this);
        // The data is the value that m_reportType takes in changeReportTypeChoice().
        pdf->setData(0);
        auto* sr = new QAction(tr("SR DOC"), this);
        sr->setData(1);
        m_typeActions << pdf << sr;
    }
    m_current = 0;
    // Needed before createCaptionRow(), where reportMenu() picks its list by the type: with
    // structured reports only it has to be 1 already.
    m_reportType = m_pdfReports.isEmpty() ? 1 : 0;
    m_reader = new ZeReportReader(m_layoutFolder, this);
    connect(m_reader, &ZeReportReader::reportRead, this, &ZePdfInternalViewer::reportRead);

    auto* layout = new QVBoxLayout;
    layout->setSpacing(0);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addWidget(createToolBar());
    layout->addWidget(createCaptionRow());
    layout->addSpacing(6);
    m_pdfWidget = new ZePDFWidget;
    layout->addWidget(m_pdfWidget);
    layout->addSpacing(6);
    setLayout(layout);

    // The tool bar is built before the PDF widget exists, so its buttons emit the panel's signals,
    // which are tied to the widget here.
    connect(this, &ZePdfInternalViewer::print, m_pdfWidget, &ZePDFWidget::print);
    connect(this, &ZePdfInternalViewer::zoomIn, m_pdfWidget, &ZePDFWidget::zoomIn);
    connect(this, &ZePdfInternalViewer::zoomOut, m_pdfWidget, &ZePDFWidget::zoomOut);
    connect(this, &ZePdfInternalViewer::fitToWidth, m_pdfWidget, &ZePDFWidget::fitToWidth);
    connect(this, &ZePdfInternalViewer::copyToClipboard, m_pdfWidget, &ZePDFWidget::copyTextToClipboard);
    connect(m_pdfWidget, &ZePDFWidget::doubleClicked, this, &ZePdfInternalViewer::showReportFullScreen);
    connect(m_pdfWidget, &ZePDFWidget::imageLinkClicked, this, &ZePdfInternalViewer::linkClicked);

    // trigger() reaches the slots through the action groups made in createToolBar() and
    // reportMenu(), so both rows must be built and the widget connected by now. A type action
    // triggers the first report of its type in turn.
    if (!m_typeActions.isEmpty())
        m_typeActions.first()->trigger();
    else if (!m_pdfActions.isEmpty())
        m_pdfActions.first()->trigger();
    else if (!m_srActions.isEmpty())
        m_srActions.first()->trigger();
}

ZePdfInternalViewer::~ZePdfInternalViewer()
{
    // The button is still alive here, since the panel's child widgets are deleted after this body
    // has run. setMenu() does not take the menu over; the report menus have the panel as parent
    // and need no such step.
    if (m_typeButton)
        delete m_typeButton->menu();
}

QAction* ZePdfInternalViewer::newReportAction(const ZeReportEntry& entry)
{
    auto* action = new QAction(buttonText(zeReportCaption(entry)), this);
    // changeReportChoice() finds the record by this path; the text would not do, as two reports
    // can have the same description.
    action->setData(entry.sourcePath);
    return action;
}

QToolBar* ZePdfInternalViewer::createToolBar()
{
    auto* bar = new QToolBar;
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->setContentsMargins(2, 2, 2, 2);
    auto spacer = [row]() { row->addItem(new QSpacerItem(0, 0, QSizePolicy::Expanding, QSizePolicy::Minimum)); };
    auto button = [row](const QString& text, const QString& icon) {
        auto* b = new ZePdfToolbarButton;
        b->setAutoRaise(true);
        if (!text.isEmpty())
            b->setText(text);
        if (!icon.isEmpty())
            b->setIcon(QIcon(icon));
        b->setIconSize(QSize(24, 24));
        row->addWidget(b);
        return b;
    };

    ZePdfToolbarButton* copy = button(tr("Copy to\nclipoard"), QString());
    connect(copy, &QToolButton::clicked, this, &ZePdfInternalViewer::copyToClipboard);
    ZePdfToolbarButton* open = button(QStringLiteral("%1...").arg(tr("Open\nwith")), QString());
    connect(open, &QToolButton::clicked, this, &ZePdfInternalViewer::openWithExternalProgram);
    spacer();

    // The type choice, or the room it would take: the row needs the same
    // width for every patient, and a type button keeps its width whichever
    // type it shows.
    auto* typeLabel = new QLabel(tr("Type") + QStringLiteral(": "));
    auto* typeButton = new ZePdfToolbarButton;
    typeButton->setAutoRaise(true);
    typeButton->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu; // without parent: the destructor deletes it
    typeButton->setMenu(menu);
    int widest = 0;
    // Measured on the button itself, after its menu is attached, with each text in turn. Size
    // hints of 60 and 80 pixels give a minimum width of 80 for both types.
    for (const QString& type : {tr("PDF"), tr("SR DOC")}) {
        typeButton->setText(type + QStringLiteral("  "));
        widest = std::max(widest, typeButton->sizeHint().width());
    }
    typeButton->setMinimumWidth(widest);
    if (!m_typeActions.isEmpty()) {
        m_typeLabel = typeLabel;
        row->addWidget(m_typeLabel);
        m_typeButton = typeButton;
        m_typeButton->setText(m_typeActions.first()->text() + QStringLiteral("  "));
        auto* group = new QActionGroup(this);
        connect(group, &QActionGroup::triggered, this, &ZePdfInternalViewer::changeReportTypeChoice);
        for (QAction* action : qAsConst(m_typeActions)) {
            group->addAction(action);
            menu->addAction(action);
        }
        row->addWidget(m_typeButton);
        spacer();
    } else {
        // The label and the button also bring two gaps to the row, so these are added: a label of
        // 30 and a button of 80 pixels with a spacing of 2 reserve 114.
        const int room = typeLabel->sizeHint().width() + widest + 2 * row->spacing();
        row->addItem(new QSpacerItem(room, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
        spacer();
        // These three were made only to be measured; they have no parent and are not in the row,
        // so nothing else would free them.
        delete typeLabel;
        delete typeButton;
        delete menu;
    }

    ZePdfToolbarButton* in = button(QString(), QStringLiteral(":/resources/zoom_in_24.png"));
    connect(in, &QToolButton::clicked, this, &ZePdfInternalViewer::zoomIn);
    ZePdfToolbarButton* out = button(QString(), QStringLiteral(":/resources/zoom_out_24.png"));
    connect(out, &QToolButton::clicked, this, &ZePdfInternalViewer::zoomOut);
    ZePdfToolbarButton* fit = button(QString(), QStringLiteral(":/resources/fit_to_width_24.png"));
    connect(fit, &QToolButton::clicked, this, &ZePdfInternalViewer::fitToWidth);
    ZePdfToolbarButton* printer = button(QString(), QStringLiteral(":/resources/printer_24.png"));
    connect(printer, &QToolButton::clicked, this, &ZePdfInternalViewer::print);

    // The buttons and labels had no parent so far; setLayout() makes them children of `holder`.
    holder->setLayout(row);
    bar->addWidget(holder);
    return bar;
}

// The row of the report shown: "Report: " and the report choice, whose
// caption takes the row's whole width, cut only when that is too narrow.
QWidget* ZePdfInternalViewer::createCaptionRow()
{
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    row->setContentsMargins(2, 2, 2, 2);
    m_reportLabel = new QLabel(tr("Report") + QStringLiteral(": "));
    row->addWidget(m_reportLabel);
    m_reportButton = new ZePdfToolbarButton;
    m_reportButton->setAutoRaise(true);
    m_reportButton->setPopupMode(QToolButton::InstantPopup);
    m_reportButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    // The caption's length never widens the panel: the dock keeps its width
    // from report to report and from patient to patient.
    m_reportButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // The button gets its real width only from the layout, so the caption is fitted again at each
    // resize.
    m_reportButton->installEventFilter(this);
    // The button's frame and menu arrow around its text.
    m_reportButton->setText(QStringLiteral("x"));
    // What the size hint holds beyond the text: a hint of 30 pixels with an "x" of 7 leaves 23,
    // which fitReportCaption() takes off the button's width.
    m_captionChrome =
        m_reportButton->sizeHint().width() - m_reportButton->fontMetrics().horizontalAdvance(QStringLiteral("x"));
    m_reportButton->setText(QString());
    row->addWidget(m_reportButton, 1);
    holder->setLayout(row);
    // With one kind of report there is no type action to fill the button, so it is done here.
    // Otherwise changeReportTypeChoice() does it when the constructor triggers the first type.
    if (m_typeActions.isEmpty()) {
        const QList<QAction*>& actions = m_pdfActions.isEmpty() ? m_srActions : m_pdfActions;
        if (!actions.isEmpty())
            setReportCaption(actions.first()->text());
        m_reportButton->setMenu(reportMenu());
    }
    return holder;
}

QMenu* ZePdfInternalViewer::reportMenu()
{
    // A reference to the member of the current type, so the assignment below stores the new menu
    // there. Menu and group are made on the first call for a type and the menu is reused while it
    // lives.
    QPointer<QMenu>& menu = m_reportType == 0 ? m_pdfMenu : m_srMenu;
    if (menu)
        return menu;
    // The group carries trigger() to changeReportChoice(); a report action triggered before its
    // menu is built would show nothing.
    auto* group = new QActionGroup(this);
    connect(group, &QActionGroup::triggered, this, &ZePdfInternalViewer::changeReportChoice);
    menu = new QMenu(this);
    for (QAction* action : m_reportType == 0 ? m_pdfActions : m_srActions) {
        group->addAction(action);
        menu->addAction(action);
    }
    return menu;
}

QString ZePdfInternalViewer::currentFile() const
{
    const QList<ZeReportEntry>& list = m_reportType != 0 ? m_srReports : m_pdfReports;
    // A report with a problem counts as having no file, so openWithExternalProgram() does not open
    // it.
    if (m_current < 0 || m_current >= list.size() || !list.at(m_current).problem.isEmpty())
        return QString();
    return zeReportFile(list.at(m_current));
}

void ZePdfInternalViewer::changeReportTypeChoice(QAction* action)
{
    if (!action)
        return;
    if (m_typeButton)
        m_typeButton->setText(action->text() + QStringLiteral("  "));
    m_reportType = action->data().toInt();
    if (m_reportType != 0 && m_reportType != 1)
        return;
    // reportMenu() reads m_reportType, so the new type has to be stored first.
    QMenu* menu = reportMenu();
    if (m_reportButton) {
        m_reportButton->setMenu(menu);
        const QList<QAction*> entries = menu->actions();
        if (!entries.isEmpty())
            setReportCaption(entries.first()->text());
    }
    // Until this trigger m_current still counts in the other list; changeReportChoice() sets it
    // for the new one.
    const QList<QAction*>& actions = m_reportType == 0 ? m_pdfActions : m_srActions;
    if (!actions.isEmpty())
        actions.first()->trigger();
}

void ZePdfInternalViewer::changeReportChoice(QAction* action)
{
    if (!action)
        return;
    setReportCaption(action->text());
    const QString key = action->data().toString();
    QList<ZeReportEntry>& list = m_reportType != 0 ? m_srReports : m_pdfReports;
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).sourcePath != key)
            continue;
        m_current = i;
        if (m_pdfWidget)
            zeShowReport(m_pdfWidget, list.at(i), m_reader);
    }
}

void ZePdfInternalViewer::reportRead(const ZeReportEntry& entry)
{
    // Both lists are searched, since the user may have changed the type while the reader was at
    // work.
    zeTakeReport(m_pdfReports, entry);
    zeTakeReport(m_srReports, entry);
    // Shown when it is still the report chosen.
    const QList<ZeReportEntry>& list = m_reportType != 0 ? m_srReports : m_pdfReports;
    // An answer for a report no longer chosen only updates its list; choosing that report later
    // shows the stored result.
    if (m_pdfWidget && m_current >= 0 && m_current < list.size() && list.at(m_current).sourcePath == entry.sourcePath)
        zeShowReport(m_pdfWidget, list.at(m_current), m_reader);
}

void ZePdfInternalViewer::openWithExternalProgram()
{
    const QString file = currentFile();
    if (file.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void ZePdfInternalViewer::beforeClose()
{
    emit hidded();
    hide();
}

void ZePdfInternalViewer::setReportCaption(const QString& caption)
{
    // The whole caption is kept apart from the button's text, which may be cut, so that a wider
    // button can show it in full again.
    m_reportCaption = caption;
    if (m_reportButton)
        m_reportButton->setToolTip(caption);
    fitReportCaption();
}

void ZePdfInternalViewer::fitReportCaption()
{
    if (!m_reportButton)
        return;
    const QString full = m_reportCaption + QStringLiteral("  ");
    // A button 200 pixels wide with 23 around its text leaves 200 - 23 - 4 = 173: a text of 150 is
    // shown whole, one of 180 is elided. On a very narrow button the room can fall below zero,
    // hence the lower bound of 0 for the elided text.
    const int room = m_reportButton->width() - m_captionChrome - kCaptionSlack;
    const QFontMetrics metrics(m_reportButton->font());
    m_reportButton->setText(metrics.horizontalAdvance(full) <= room
                                ? full
                                : metrics.elidedText(m_reportCaption, Qt::ElideRight, std::max(0, room)));
}

bool ZePdfInternalViewer::eventFilter(QObject* watched, QEvent* event)
{
    // Setting the text here cannot change the button's width in turn, because its Ignored size
    // policy keeps the size hint out of the layout. The event still goes on to the base class.
    if (watched == m_reportButton && event->type() == QEvent::Resize)
        fitReportCaption();
    return QFrame::eventFilter(watched, event);
}

void ZePdfInternalViewer::mouseDoubleClickEvent(QMouseEvent* event)
{
    QFrame::mouseDoubleClickEvent(event);
    // The same signal that a double click in the PDF view leads to, here for one that reaches the
    // frame.
    emit showReportFullScreen();
}
