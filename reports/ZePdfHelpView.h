#pragma once

#include <QDialog>
#include <QString>

class ZePDFWidget;

// The viewer of the user guide and the help: a PDF view under the zoom, fit
// and print tool bar. Modal, deleted when closed; it loads the file and
// shows itself on construction.
class ZePdfHelpView : public QDialog
{
    Q_OBJECT
public:
    explicit ZePdfHelpView(const QString& path, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    ZePDFWidget* pdfWidget() const { return m_pdfWidget; }

signals:
    void zoomIn();
    void zoomOut();
    void fitToWidth();
    void print();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_path;
    ZePDFWidget* m_pdfWidget = nullptr;
};
