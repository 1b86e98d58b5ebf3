#pragma once

#include <QScrollBar>

// The vertical bar beside a box's view that shows the page of the series on
// display. It does not move the images: a drag released on another page is
// reported with sliderJump(page), a wheel turn with scrollDown()/scrollUp(),
// and the box moves the bar when it changes the page.
//
// The bar's range is the view's height split into pages: page k (from 0) is
// the value k x page step. Once set up for a page count it keeps it until
// setSliderValid(false).
class ZeScrollBar : public QScrollBar
{
    Q_OBJECT

public:
    ZeScrollBar(int barWidth, int viewHeight, int boxNumber, QWidget* parent = nullptr);

    int barWidth() const { return m_barWidth; }
    int viewHeight() const { return m_viewHeight; }
    void setViewHeight(int height) { m_viewHeight = height; }
    int boxNumber() const { return m_boxNumber; }
    void setBoxNumber(int number) { m_boxNumber = number; }
    bool sliderValid() const { return m_sliderSetUp; }
    int lastValue() const { return m_lastValue; }

    // Sets the slider-set-up flag; false lets the next setSlider recompute the pages.
    void setSliderValid(bool valid) { m_sliderSetUp = valid; }
    void updateStyleSheet();

signals:
    void scrollDown();
    void scrollUp();
    void sliderJump(int page);

public slots:
    void setSlider(int pages = 0);
    void setSliderScrollDown(int pages = 0);
    void setSliderScrollUp(int pages = 0);
    void moveSlider();
    void setLastValue();
    void moveSliderTo(int page);
    void sliderChanged(int action);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    int m_barWidth = 0;
    int m_viewHeight = 0;
    bool m_sliderSetUp = false;
    int m_boxNumber = 0;
    int m_lastValue = 0;
};
