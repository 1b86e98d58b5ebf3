#pragma once

#include <QWidget>

// The page area of the print preview: the preview lays its pages out inside
// it and a new one replaces it each time the pages are rebuilt.
class ZePrintPreviewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit ZePrintPreviewWidget(QWidget* parent = nullptr);

protected:
    // The pages keep the geometry the preview gave them.
    void resizeEvent(QResizeEvent* event) override;
};
