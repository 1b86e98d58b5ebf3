#pragma once

#include <QFrame>
#include <QUrl>

// The renderer behind ZePDFWidget.
class ZePDFChildWidget : public QFrame
{
    Q_OBJECT
public:
    explicit ZePDFChildWidget(QWidget* parent = nullptr);

    virtual void killProcess();
    // `name` is what the messages call the document (its file name when empty).
    virtual void loadFile(const QString& fileName, const QString& name) = 0;
    virtual void print() = 0;
    virtual void zoomIn() = 0;
    virtual void zoomOut() = 0;
    virtual void fitToWidth() = 0;
    virtual void linkClicked(const QUrl& link) = 0;
    virtual void copyTextToClipboard() = 0;
    // A text in place of a document (the document shown goes), and the text
    // shown so; the base shows nothing.
    virtual void showMessage(const QString& text);
    virtual QString message() const;

signals:
    void doubleClicked();
    void imageLinkClicked(const QUrl& link);
};

class ZeNativePDFWidget;

// The renderer that draws pages through ZePdfLibrary.
class ZeNativeWidget : public ZePDFChildWidget
{
    Q_OBJECT
public:
    explicit ZeNativeWidget(QWidget* parent = nullptr);

    void loadFile(const QString& fileName, const QString& name) override;
    void print() override;
    void zoomIn() override;
    void zoomOut() override;
    void fitToWidth() override;
    void copyTextToClipboard() override;
    void showMessage(const QString& text) override;
    QString message() const override;

    ZeNativePDFWidget* view() const { return m_view; }

signals:
    void linkClicked(const QUrl& link) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ZeNativePDFWidget* m_view;
};

// Shows one PDF document page by page: zoom, fit to width, print, copy text,
// and a signal for clicks on the document's web links.
class ZePDFWidget : public QFrame
{
    Q_OBJECT
public:
    explicit ZePDFWidget(QWidget* parent = nullptr);

    ZePDFChildWidget* renderer() const { return m_child; }
    // Why no document is shown (a refused or failed load, or the text given
    // to showMessage); empty while one is.
    QString message() const;

public slots:
    void killProcess();
    void print();
    void zoomIn();
    void zoomOut();
    void fitToWidth();
    // `name` is what the messages call the document (its file name when empty).
    void loadFile(const QString& fileName, const QString& name = QString());
    void copyTextToClipboard();
    // Shows a text in place of a document.
    void showMessage(const QString& text);

signals:
    void doubleClicked();
    void imageLinkClicked(const QUrl& link);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    ZePDFChildWidget* m_child;
};
