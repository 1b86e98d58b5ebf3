#pragma once

#include "dicom/ZeReportEntry.h"

#include <QDialog>
#include <QList>
#include <QPointer>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;
class ZePDFWidget;
class ZeReportReader;

// The PDF tool bar of a dialog declaring the signals zoomIn, zoomOut,
// fitToWidth and print: four buttons at its right end. Without parent until
// it is laid out.
QWidget* createPdfToolBar(QDialog* owner);

// The Reports dialog of layout mode 0: the report tree on the left, the
// chosen report on the right. Modal; deletes itself when closed.
class ZePdfViewer : public QDialog
{
    Q_OBJECT
public:
    ZePdfViewer(const QList<ZeReportEntry>& reports, const QString& layoutFolder, QWidget* parent = nullptr);
    ~ZePdfViewer() override;

    QTreeWidget* tree() const { return m_tree; }
    ZePDFWidget* pdfWidget() const { return m_pdfWidget; }
    int currentReport() const { return m_current; }
    const QList<ZeReportEntry>& reports() const { return m_reports; }
    // Reads the reports away from the GUI thread.
    ZeReportReader* reader() const { return m_reader; }

signals:
    void zoomIn();
    void zoomOut();
    void fitToWidth();
    void print();

public slots:
    void changeReport(QTreeWidgetItem* item, int column);

private:
    void reportRead(const ZeReportEntry& entry);

private:
    QList<ZeReportEntry> m_reports;
    ZeReportReader* m_reader = nullptr;
    QTreeWidget* m_tree = nullptr;
    ZePDFWidget* m_pdfWidget = nullptr;
    int m_current = 0;
    QString m_layoutFolder;
};
