#pragma once

#include "ZeBarButton.h"
#include "dicom/ZeReportEntry.h"

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

class QAction;
class QHBoxLayout;
class QLabel;
class QMenu;
class QToolBar;
class ZePDFWidget;
class ZePdfCreator;
class ZeReportReader;

// The report panel of the main window's Reports dock: a tool bar (copy, open
// with, the type and report choices, zoom, fit and print) above the PDF view.
// Report-folder PDFs are type 0 ("PDF"), the DICOMDIR's records type 1
// ("SR DOC"); a record of type 1 becomes a PDF file the first time it is chosen.
class ZePdfInternalViewer : public QFrame
{
    Q_OBJECT
public:
    ZePdfInternalViewer(const QList<ZeReportEntry>& reports, const QString& layoutFolder,
                        QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ZePdfInternalViewer() override;

    ZePDFWidget* pdfWidget() const { return m_pdfWidget; }
    int reportType() const { return m_reportType; }
    int currentReport() const { return m_current; }
    const QList<ZeReportEntry>& pdfReports() const { return m_pdfReports; }
    const QList<ZeReportEntry>& srReports() const { return m_srReports; }
    QList<QAction*> typeActions() const { return m_typeActions; }
    QList<QAction*> pdfActions() const { return m_pdfActions; }
    QList<QAction*> srActions() const { return m_srActions; }
    ZePdfToolbarButton* typeButton() const { return m_typeButton; }
    ZePdfToolbarButton* reportButton() const { return m_reportButton; }
    // The file shown for the current report (empty when there is none, or
    // when the report cannot be shown).
    QString currentFile() const;
    // Reads the reports away from the GUI thread; the view says "Reading the
    // report..." until the one chosen has been read.
    ZeReportReader* reader() const { return m_reader; }

    // Read and inverted by the main window only.
    bool m_fullScreen = false;

signals:
    void hidded();
    void zoomIn();
    void zoomOut();
    void fitToWidth();
    void copyToClipboard();
    void print();
    void showReportFullScreen();
    void linkClicked(const QUrl& link);

public slots:
    void openWithExternalProgram();
    void changeReportTypeChoice(QAction* action);
    void changeReportChoice(QAction* action);
    void beforeClose();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolBar* createToolBar();
    QWidget* createCaptionRow();
    QMenu* reportMenu();
    void reportRead(const ZeReportEntry& entry);
    QAction* newReportAction(const ZeReportEntry& entry);
    // The report button, on a row of its own under the tool bar, shows the
    // caption, elided only when the row is too narrow for it; the full
    // caption is its tool tip.
    void setReportCaption(const QString& caption);
    void fitReportCaption();

    QList<ZeReportEntry> m_pdfReports;
    QList<ZeReportEntry> m_srReports;
    ZeReportReader* m_reader = nullptr;
    ZePDFWidget* m_pdfWidget = nullptr;
    int m_reportType = 0;
    int m_current = 0;
    QString m_layoutFolder;
    QList<QAction*> m_typeActions;
    QList<QAction*> m_pdfActions;
    QList<QAction*> m_srActions;
    QPointer<ZePdfToolbarButton> m_typeButton;
    QPointer<ZePdfToolbarButton> m_reportButton;
    QLabel* m_typeLabel = nullptr;
    QLabel* m_reportLabel = nullptr;
    QPointer<QMenu> m_srMenu;
    QPointer<QMenu> m_pdfMenu;
    QString m_reportCaption;
    int m_captionChrome = 0;
};

// The name shown for a report in the panel and the dialog: the record's
// description, else its first verification date-time, else the file name of
// the PDF to show.
QString zeReportCaption(const ZeReportEntry& entry);
// The file shown for a report: its PDF form, or the source itself.
QString zeReportFile(const ZeReportEntry& entry);
// Shows a report in the view: its local file, or why it cannot be shown;
// one not read yet is handed to the reader, and the view says it is reading.
void zeShowReport(ZePDFWidget* view, const ZeReportEntry& entry, ZeReportReader* reader = nullptr);
// Takes a report the reader has read into the list (every record of its
// source); true when the list held it.
bool zeTakeReport(QList<ZeReportEntry>& list, const ZeReportEntry& entry);
// Reads a record that is not prepared and writes its PDF form; the record
// comes back prepared. The creator made is returned (owned by the caller).
// A record whose file cannot be read comes back with its problem and no
// creator.
ZePdfCreator* zePrepareReport(ZeReportEntry& entry, const QString& layoutFolder);
