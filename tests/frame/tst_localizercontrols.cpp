// The localizer controls of the advanced tool bar: texts, tips, sizes and the
// style sheets that follow the owner window's screen.
#include "FrameTestWindow.h"
#include "ZeLocalizerButton.h"
#include "ZeLocalizerCheckBox.h"
#include "ZeLocalizerFrame.h"
#include "ZeScreenFont.h"

#include <QtTest>

namespace {

const QString ButtonSheet = QStringLiteral(
    "QToolButton {border: 1px solid #8f8f91;%1background-color: qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,"
    "stop: 0 #f6f7fa, stop: 1 #dadbde);}QToolButton:pressed {background-color: qlineargradient(x1: 0, y1: 0, "
    "x2: 0, y2: 1,stop: 0 #dadbde, stop: 1 #f6f7fa);} QToolButton:checked {background-color: "
    "qlineargradient(x1: 0, y1: 0, x2: 0, y2: 1,stop: 0 #969799, stop: 1 #b2b3b5);}"
    "QToolButton::menu-indicator{top:-100px; left:-100px;}");

void setScreenSize(QSize size)
{
    ZeScreenFont::setScreenSizeSource([size](int) { return size; });
}

} // namespace

class TestLocalizerControls : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { ZeScreenFont::setScreenSizeSource({}); }

    void texts_data()
    {
        QTest::addColumn<bool>("showText");
        QTest::newRow("with texts") << true;
        QTest::newRow("icons only") << false;
    }

    // With texts off the button keeps its tool tip and the check box has no text.
    void texts()
    {
        QFETCH(bool, showText);
        FrameTestWindow window;
        ZeLocalizerButton button(&window, showText, &window);
        QCOMPARE(button.text(), showText ? QStringLiteral("Choose localizer") : QString());
        QCOMPARE(button.toolTip(), QStringLiteral("Choose the image to set as localizer"));
        QCOMPARE(button.showText(), showText);
        QCOMPARE(button.minimumSizeHint(), QSize(50, 30));

        ZeLocalizerCheckBox check(&window, showText, QStringLiteral("Show localizer"), &window);
        QCOMPARE(check.text(), showText ? QStringLiteral("Show localizer") : QString());
        QCOMPARE(check.showText(), showText);

        ZeLocalizerFrame frame(&window, Qt::WindowFlags());
        QCOMPARE(frame.sizePolicy().horizontalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(frame.sizePolicy().verticalPolicy(), QSizePolicy::Minimum);
        QCOMPARE(frame.parentWidget(), &window);
    }

    // The font part appears only on a large screen, and a refresh of the
    // style after the window changed screens takes the new size.
    void styleSheets()
    {
        setScreenSize(QSize(1920, 1080));
        FrameTestWindow window;
        ZeLocalizerButton button(&window, true);
        ZeLocalizerCheckBox check(&window, true, QStringLiteral("Show localizer"));
        QCOMPARE(button.styleSheet(), ButtonSheet.arg(QString()));
        QCOMPARE(check.styleSheet(), QStringLiteral("QCheckBox {}"));

        setScreenSize(QSize(2560, 1600));
        ZeBoxObject* hooks[] = {&button, &check};
        for (ZeBoxObject* hook : hooks)
            hook->updateStyleSheet();
        QCOMPARE(button.styleSheet(), ButtonSheet.arg(QStringLiteral(" font-size: 20px; ")));
        QCOMPARE(check.styleSheet(), QStringLiteral("QCheckBox { font-size: 20px; }"));

        // Owned by something that is not the main window: no font size.
        QWidget stranger;
        ZeLocalizerButton ownerless(&stranger, false);
        QCOMPARE(ownerless.styleSheet(), ButtonSheet.arg(QString()));
    }
};

QTEST_MAIN(TestLocalizerControls)
#include "tst_localizercontrols.moc"
