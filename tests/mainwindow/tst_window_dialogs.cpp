// The dialogs a user opens from the real window's menus on screens at 150 %
// and 200 % (1920 x 1080 and 3840 x 2160), in each catalogue: every dialog
// fits the screen's available area with a window manager's frame around it,
// every button shows its whole text and lies inside the dialog, and every
// column header of a table or tree shows its whole label. Besides the menus'
// commands: the export's folder chooser, the tool bar's localizer choice, the
// morphometry tool's help and chooser, and the calibration's questions, as the
// mouse brings them up.
#include "ZeDicomImage.h"
#include "ZeExportPages.h"
#include "ZeExportWizard.h"
#include "ZeLocalizerButton.h"
#include "ZeMailDesktop.h"
#include "ZeResources.h"
#include "ZeScreens.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStyleOptionHeader>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <functional>

namespace {

// The frame a window manager puts around a dialog (title bar and borders),
// and the panel a desktop keeps at the top of the screen.
const QMargins WindowFrame(1, 24, 1, 4);
constexpr int DesktopPanel = 28;

// The part of `widget` that its ancestors up to its window leave on screen,
// in the window's coordinates.
QRect shownPart(const QWidget* widget)
{
    const QWidget* window = widget->window();
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (const QWidget* w = widget->parentWidget(); w && w != window; w = w->parentWidget())
        shown &= QRect(w->mapTo(window, QPoint(0, 0)), w->size());
    return shown & window->rect();
}

// The room the style leaves for the text of a push button, check box or
// radio button, less its icon.
int textRoom(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    QStyle::SubElement element = QStyle::SE_PushButtonContents;
    if (qobject_cast<const QCheckBox*>(button))
        element = QStyle::SE_CheckBoxContents;
    else if (qobject_cast<const QRadioButton*>(button))
        element = QStyle::SE_RadioButtonContents;
    else if (auto* push = qobject_cast<const QPushButton*>(button))
        option.features = push->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
    int room = button->style()->subElementRect(element, &option, button).width();
    if (!button->icon().isNull())
        room -= button->iconSize().width() + 4;
    return room;
}

// Every fault of `dialog` on a screen whose available area is `area`, each
// line naming the dialog by `name`.
QStringList faultsOf(const QWidget* dialog, const QString& name, const QRect& area)
{
    QStringList faults;
    const QSize framed = dialog->frameGeometry().marginsAdded(WindowFrame).size();
    if (framed.width() > area.width() || framed.height() > area.height())
        faults << QStringLiteral("%1: %2 x %3 with its frame on an area of %4 x %5")
                      .arg(name)
                      .arg(framed.width())
                      .arg(framed.height())
                      .arg(area.width())
                      .arg(area.height());
    for (const QAbstractButton* button : dialog->findChildren<QAbstractButton*>()) {
        const bool textButton = qobject_cast<const QPushButton*>(button) ||
                                qobject_cast<const QCheckBox*>(button) || qobject_cast<const QRadioButton*>(button);
        if (!textButton || !button->isVisible() || button->text().isEmpty())
            continue;
        const QString text = shownText(button->text());
        const int needed = button->fontMetrics().horizontalAdvance(text);
        const int room = textRoom(button);
        if (needed > room)
            faults << QStringLiteral("%1: button \"%2\" needs %3 px, has %4").arg(name, text).arg(needed).arg(room);
        const QRect whole(button->mapTo(button->window(), QPoint(0, 0)), button->size());
        if (shownPart(button) != whole)
            faults << QStringLiteral("%1: button \"%2\" is cut by the dialog").arg(name, text);
    }
    for (const QHeaderView* header : dialog->findChildren<QHeaderView*>()) {
        if (!header->isVisible() || header->orientation() != Qt::Horizontal || !header->model())
            continue;
        // A section the view highlights (a table's column of the current
        // cell) draws its label in bold.
        QFont font = header->font();
        font.setBold(header->highlightSections());
        const QFontMetrics metrics(font);
        QStyleOptionHeader option;
        option.initFrom(header);
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, &option, header);
        for (int section = 0; section < header->count(); ++section) {
            if (header->isSectionHidden(section))
                continue;
            const QString label = header->model()->headerData(section, Qt::Horizontal).toString();
            const int needed = metrics.horizontalAdvance(label) + 2 * margin;
            if (needed > header->sectionSize(section))
                faults << QStringLiteral("%1: column \"%2\" needs %3 px, has %4")
                              .arg(name, label)
                              .arg(needed)
                              .arg(header->sectionSize(section));
        }
    }
    return faults;
}

} // namespace

// The window with the program's own dialogs where the test kit answers for
// the user: the study dialog, the WL/WW and number dialogs, the mail error
// and the full-screen warning are run, and the messages come up as message
// boxes; the questions, the file chooser and the exit question once asked
// for.
class DialogWindow : public ScriptedWindow
{
public:
    using ScriptedWindow::ScriptedWindow;
    // The study dialog of the start is answered with the first patient.
    bool studyDialogShown = false;
    bool realQuestions = false;
    bool realExitQuestion = false;
    bool realFileChooser = false;
    bool realFolderChooser = false;

    void showMessage(const QString& title, const QString& text) override
    {
        ScriptedWindow::showMessage(title, text);
        ZeWindow::showMessage(title, text);
    }
    bool askWindowLevel(int* level, int* width) override { return ZeWindow::askWindowLevel(level, width); }
    bool askYesNo(const QString& title, const QString& text) override
    {
        return realQuestions ? ZeWindow::askYesNo(title, text) : ScriptedWindow::askYesNo(title, text);
    }

protected:
    bool confirmFullScreen() override { return ZeWindow::confirmFullScreen(); }
    bool confirmExit() override
    {
        return realExitQuestion ? ZeWindow::confirmExit() : ScriptedWindow::confirmExit();
    }
    QStringList askForFiles() override
    {
        return realFileChooser ? ZeWindow::askForFiles() : ScriptedWindow::askForFiles();
    }
    QString askForExportFolder(QWidget* parent) override
    {
        return realFolderChooser ? ZeWindow::askForExportFolder(parent)
                                 : ScriptedWindow::askForExportFolder(parent);
    }
    QVariantList runPatientDialog(ZePatientDialog* dialog) override
    {
        return studyDialogShown ? ZeWindow::runPatientDialog(dialog) : QVariantList();
    }
    bool askNumber(const QString& title, const QString& label, double* value, double minimum, double maximum,
                   int decimals) override
    {
        return ZeWindow::askNumber(title, label, value, minimum, maximum, decimals);
    }
    bool askOkCancel(const QString& title, const QString& text) override
    {
        return ZeWindow::askOkCancel(title, text);
    }
};

// Checks each dialog that comes up while it is armed, once it is on screen,
// then closes it as the user would with Escape.
class DialogWatch : public QObject
{
public:
    explicit DialogWatch(const QRect& area) : m_area(area)
    {
        connect(&m_timer, &QTimer::timeout, this, &DialogWatch::look);
        m_timer.start(20);
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible())
                m_seen.insert(w);
        }
    }

    QStringList faults;
    QStringList checked; // the window titles of the dialogs checked
    // Answers a dialog as the user would (true when it did); unset, or when
    // it did not, the dialog is closed.
    std::function<bool(QDialog*)> answer;

private:
    void look()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QDialog*>(w);
            if (!dialog || !dialog->isVisible() || m_seen.contains(dialog) || !dialog->windowHandle() ||
                !dialog->windowHandle()->isExposed())
                continue;
            m_seen.insert(dialog);
            // The layout of the shown dialog, as it is painted.
            QCoreApplication::sendPostedEvents();
            const QString title = dialog->windowTitle();
            checked << title;
            faults << faultsOf(dialog, title, m_area);
            // A progress dialog goes when its work ends.
            if (qobject_cast<QProgressDialog*>(dialog))
                continue;
            if (answer && answer(dialog))
                continue;
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
                box->close();
            else
                dialog->reject();
        }
    }

    QRect m_area;
    QTimer m_timer;
    QSet<QWidget*> m_seen;
};

class TestWindowDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium; // two patients with long names, a CT and an MR series

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        QVERIFY(makeSeries(medium, "P1CT", 3,
                           {"--modality", "CT", "--patient", "DIALOGHOFER-WEISSENBACH^MAXIMILIANE ALEXANDRA",
                            "--patient-id", "PID-2024-000000917364", "--study-description",
                            "Thorax Abdomen mit Kontrastmittel", "--series-number", "1"}));
        // The patient the window opens: an MR series, a secondary capture
        // without a pixel spacing (for the calibration) and a report.
        const QStringList second{"--patient", "SECOND^PATIENT", "--patient-id", "P2", "--study-uid",
                                 "1.2.826.0.9.77.2"};
        QVERIFY(makeSeries(medium, "P2MR", 2, second + QStringList{"--modality", "MR", "--series-number", "1"}));
        QVERIFY(makeSeries(medium, "P2SC", 2,
                           second + QStringList{"--modality", "SC", "--no-geometry", "--series-number", "2"}));
        QVERIFY(QDir().mkpath(medium + "/SR"));
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), {"sr", "--out", medium + "/SR/IM0001", "--ref",
                                                   medium + "/P2MR/IM0001", "--text", "Befund"}));
        QVERIFY(runTool("dcmmkdir", {"+id", medium, "+r", "+I", "+D", medium + "/DICOMDIR"}));
    }

    void cleanup()
    {
        ZeScreens::setScreens({});
        ZeWindow::setResourceFolder(QString());
        QLocale::setDefault(QLocale::c());
    }

    // Each dialog from the menu (or the key) that opens it, on the screens
    // of the scale this run has, in each catalogue.
    void everyDialogFits_data()
    {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<QString>("language");
        const qreal scale = qApp->devicePixelRatio();
        QList<QSize> devices;
        if (qFuzzyCompare(scale, 2.0))
            devices = {QSize(1920, 1080), QSize(3840, 2160)};
        else if (qFuzzyCompare(scale, 1.5))
            devices = {QSize(1920, 1080)};
        QVERIFY2(!devices.isEmpty(), "run at QT_SCALE_FACTOR 1.5 or 2");
        for (const QSize device : devices) {
            const QSize logical = (QSizeF(device) / scale).toSize();
            for (const char* language : {"it", "de", "en"}) {
                const QByteArray row = QByteArray::number(device.width()) + "x" +
                                       QByteArray::number(device.height()) + " at " +
                                       QByteArray::number(qRound(scale * 100)) + "% " + language;
                QTest::newRow(row.constData()) << logical << QString::fromLatin1(language);
            }
        }
    }
    void everyDialogFits()
    {
        QFETCH(QSize, screen);
        QFETCH(QString, language);
        Catalogues catalogues(language);
        QVERIFY(catalogues.loaded);
        // The user's language also picks the guide and the release notes.
        QLocale::setDefault(QLocale(language));
        const QRect area(0, DesktopPanel, screen.width(), screen.height() - DesktopPanel);
        ZeScreens::setScreens({{QRect(QPoint(0, 0), screen), area}});
        ZeWindow::setResourceFolder(QStringLiteral(ZE_APP_DIR "/res"));
        ZeMailDesktop desktop; // no mail client: the export's mail ends in its error box
        QTemporaryDir root, out;
        TestSetup setup(root.path(), "[TOOLBAR]\nexpert=1\n[LAYOUT]\nlayoutMode=0\n");
        std::unique_ptr<DialogWindow> window(
            new DialogWindow(area.width() - WindowFrame.left() - WindowFrame.right(),
                             area.height() - WindowFrame.top() - WindowFrame.bottom()));
        window->frameMarginsStandIn = WindowFrame;
        window->exportFolder = out.path();
        window->pacsProgram = QStringLiteral("/usr/bin/storescu");
        // Opened as the program opens it: the patient started, then the
        // window shown on the screen when the splash closes.
        QString error;
        QVERIFY2(window->init(medium + "/DICOMDIR", error, ZeWindow::SourceCommandLine), qPrintable(error));
        window->openPatient();
        window->showWindow();
        QApplication::setActiveWindow(window.get());
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        QPointer<ZeGridBoxItem> box = window->getCurrentBox();
        QVERIFY(box && waitForSettledPage(box));
        window->studyDialogShown = true;

        QStringList faults;
        QStringList checkedTitles;
        // The user's step `act` that brings up `dialogs` dialogs; each is
        // checked, then answered by `answer` or closed.
        const auto viaUser = [&](const QString& name, const std::function<void()>& act, int dialogs,
                                 const std::function<bool(QDialog*)>& answer) {
            DialogWatch watch(area);
            watch.answer = answer;
            act();
            if (!QTest::qWaitFor([&watch, dialogs]() { return watch.checked.size() >= dialogs; }, 10000))
                faults << QStringLiteral("\"%1\" showed %2 of %3 dialogs: %4")
                              .arg(name)
                              .arg(watch.checked.size())
                              .arg(dialogs)
                              .arg(watch.checked.join(QStringLiteral(", ")));
            // Dialogs that do not block the step are shown by now.
            QTest::qWait(0);
            faults << watch.faults;
            checkedTitles << watch.checked;
        };
        // The command `source` of the window's menus, with its one dialog.
        const auto viaCommand = [&](const char* source, const std::function<bool(QDialog*)>& answer = {}) {
            QAction* action = windowCommand(window.get(), QString::fromLatin1(source));
            // The entry of the box's WL/WW menu.
            if (!action && qstrcmp(source, "Set WW/WL manually") == 0) {
                const QString text = QCoreApplication::translate("ZeGridBoxItem", source);
                for (QAction* entry : box->findChildren<QAction*>()) {
                    if (entry->text() == text)
                        action = entry;
                }
            }
            if (!action) {
                faults << QStringLiteral("no command \"%1\"").arg(QLatin1String(source));
                return;
            }
            if (!action->isEnabled()) {
                faults << QStringLiteral("\"%1\" is disabled").arg(QLatin1String(source));
                return;
            }
            viaUser(QLatin1String(source), [action]() { action->trigger(); }, 1, answer);
        };
        for (const char* command :
             {"Open", "Info", "Set WW/WL manually", "Lens settings", "Grid thickness", "Background color", "Annotations Font",
              "Page Setup", "About &Zelvano", "Release notes", "Help", "Guide"})
            viaCommand(command);

        // The export wizard, each destination's page of options in turn.
        QAction* exportAction = windowCommand(window.get(), QStringLiteral("Export"));
        QVERIFY(exportAction);
        exportAction->trigger();
        QPointer<ZeExportWizard> wizard = window->exportWizardShown();
        QVERIFY(wizard);
        QVERIFY(QTest::qWaitForWindowExposed(wizard));
        faults << faultsOf(wizard, QStringLiteral("Export, destination"), area);
        for (const char* destination : {"imageNode", "dicomNode", "pacsNode"}) {
            wizard->setField(QString::fromLatin1(destination), true);
            wizard->next();
            QCoreApplication::sendPostedEvents();
            faults << faultsOf(wizard, QStringLiteral("Export, %1").arg(QLatin1String(destination)), area);
            wizard->back();
        }
        // An image export with the mail: the message of success, then the
        // mail's error, as message boxes.
        {
            DialogWatch watch(area);
            wizard->setField(QStringLiteral("imageNode"), true);
            wizard->next();
            wizard->setField(QStringLiteral("emailImage"), true);
            // "Export" pressed in the window's event loop, as the user
            // presses it: the messages' own loops run inside that one.
            QEventLoop loop;
            QTimer::singleShot(0, wizard, [&wizard]() { wizard->button(QWizard::FinishButton)->click(); });
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec();
            QVERIFY2(QTest::qWaitFor([&watch]() { return watch.checked.size() >= 2; }, 30000),
                     qPrintable(watch.checked.join(", ")));
            faults << watch.faults;
        }
        // An image export's folder chooser, closed: nothing is written.
        QVERIFY(QTest::qWaitFor([&wizard]() { return !wizard; }, 5000));
        exportAction->trigger();
        wizard = window->exportWizardShown();
        QVERIFY(wizard);
        QVERIFY(QTest::qWaitForWindowExposed(wizard));
        wizard->setField(QStringLiteral("imageNode"), true);
        wizard->next();
        const QStringList written = QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        window->realFolderChooser = true;
        viaUser(QStringLiteral("Export, folder"),
                [&wizard]() { wizard->button(QWizard::FinishButton)->click(); }, 1, {});
        window->realFolderChooser = false;
        QVERIFY(QTest::qWaitFor([&wizard]() { return !wizard; }, 5000));
        QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), written);

        // The PACS transfer's messages.
        for (const bool success : {true, false}) {
            DialogWatch watch(area);
            if (success)
                window->exportPacsSuccess();
            else
                window->exportPacsError();
            faults << watch.faults;
            QVERIFY(!watch.checked.isEmpty());
        }
        // The other colours, the removal of all measures with none drawn,
        // the full-screen warning, the patient's reports and the chooser of
        // files.
        window->realFileChooser = true;
        for (const char* command : {"Selection color", "Rules color", "Annotations Color", "Measure color",
                                    "Remove all measures", "Full Screen", "Report", "Open from file"})
            viaCommand(command);
        // The exit question, answered "No" as Escape answers it.
        window->realExitQuestion = true;
        viaCommand("Exit");
        window->realExitQuestion = false;
        QVERIFY(window->isVisible());

        // At the advanced level, where the setup opens the window (Ctrl+A
        // would go back to the simple one): the localizer choice from its
        // tool-bar button.
        QCOMPARE(window->currentUserLevel(), int(ZeWindow::Advanced));
        box = window->getCurrentBox();
        QVERIFY(box && waitForSettledPage(box));
        // On a narrow screen the bar may hold the button behind its "»"
        // extension, where the user clicks the same button.
        ZeLocalizerButton* localizer = nullptr;
        for (ZeLocalizerButton* button : window->findChildren<ZeLocalizerButton*>()) {
            QWidget* bar = button->parentWidget();
            while (bar && !qobject_cast<QToolBar*>(bar))
                bar = bar->parentWidget();
            if (button->isEnabled() && bar && bar->isVisible())
                localizer = button;
        }
        QVERIFY(localizer);
        viaUser(QStringLiteral("Choose localizer"),
                [localizer]() {
                    if (localizer->isVisible())
                        QTest::mouseClick(localizer, Qt::LeftButton);
                    else
                        localizer->click();
                },
                1, {});

        // Vertebral morphometry: the tool's help, then ten points on the
        // image and the vertebra chooser. (The report's message box is not
        // judged here: a message box wraps its text at half the width of
        // the platform's own screen, which offscreen is 800 x 600, not at
        // that of the screen stood in.)
        viaCommand("Morphometry");
        const auto clickOnImage = [&box](QPointF fraction) {
            ZeDicomImage* image = box->currentImage();
            QVERIFY(image);
            const QRectF shown = image->boundingRect();
            const QPoint at = box->view()->mapFromScene(image->mapToScene(
                shown.topLeft() + QPointF(shown.width() * fraction.x(), shown.height() * fraction.y())));
            QWidget* viewport = box->view()->viewport();
            // The pointer arrives as the view's own event, not through the
            // platform's cursor, whose move could come after the click.
            QMouseEvent move(QEvent::MouseMove, at, viewport->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
            QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, at);
        };
        viaUser(QStringLiteral("Morphometry, ten points"),
                [&clickOnImage]() {
                    for (int i = 0; i < 10; ++i)
                        clickOnImage(QPointF(0.2 + 0.06 * i, i % 2 ? 0.7 : 0.3));
                },
                1, {});

        // The calibration on the image without a pixel spacing: a measure
        // asks whether to calibrate first ("Yes"), the reference line asks
        // for its length (cancelled), and the refusal follows.
        const int series = box->currentSeries();
        QAction* nextSeries = windowCommand(window.get(), QStringLiteral("Next series"));
        QVERIFY(nextSeries);
        nextSeries->trigger();
        QVERIFY(QTest::qWaitFor([&box, series]() { return box && box->currentSeries() != series; }, 10000));
        QVERIFY(waitForSettledPage(box));
        window->realQuestions = true;
        viaCommand("Distance", [](QDialog* dialog) {
            auto* question = qobject_cast<QMessageBox*>(dialog);
            if (question && question->button(QMessageBox::Yes))
                question->button(QMessageBox::Yes)->click();
            return question != nullptr;
        });
        viaUser(QStringLiteral("Calibration line"),
                [&clickOnImage]() {
                    clickOnImage(QPointF(0.25, 0.5));
                    clickOnImage(QPointF(0.75, 0.5));
                },
                2, {});
        window->realQuestions = false;

        window->close();
        qInfo("%s", qPrintable(checkedTitles.join(" | ")));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestWindowDialogs)
#include "tst_window_dialogs.moc"
