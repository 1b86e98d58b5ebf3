// The boxes' top bars and what hangs from them, through the real window with
// a patient open: the series information panel inside its box, texts of the
// medium on buttons and menu entries, a placeholder image that keeps its
// look, the key-object box's localizer lines, the miniatures dock, the study
// dialog's columns and the message boxes of the window.
#include "ZeButtonGroup.h"
#include "ZeColorTable.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeLocalizerImage.h"
#include "ZePatientDialog.h"
#include "ZePreview.h"
#include "ZePreviewWidgets.h"
#include "ZeResources.h"
#include "ZeSeriesDescriptionButton.h"
#include "ZeWindowTestKit.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QTreeWidget>

#include <memory>

namespace {

const QString kRoot = QStringLiteral("1.2.826.0.1.3680043.2.1143.7");

// The window with its message boxes and its full-screen question shown for
// real; the study dialog is shown (not run) and kept for the test.
class RealBoxesWindow : public ScriptedWindow
{
public:
    using ScriptedWindow::ScriptedWindow;

    void showMessage(const QString& title, const QString& text) override { ZeWindow::showMessage(title, text); }
    // The study dialog as it was shown: the width of its "Patient Name"
    // column and the width the first patient's name needs in it.
    int dialogsShown = 0;
    int nameColumn = 0;
    int nameNeeded = 0;
    QStringList dialogTexts; // the texts of the custom dialogs

protected:
    bool confirmFullScreen() override { return ZeWindow::confirmFullScreen(); }
    QVariantList runPatientDialog(ZePatientDialog* dialog) override
    {
        dialog->show();
        if (QTest::qWaitForWindowExposed(dialog)) {
            QTreeWidget* tree = dialog->treeWidget;
            QTreeWidgetItem* row = tree->topLevelItem(0);
            if (row && !row->text(2).isEmpty() && tree->visualItemRect(row).isValid()) {
                const int margin = tree->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, tree) + 1;
                nameNeeded = tree->fontMetrics().horizontalAdvance(row->text(2)) + 2 * margin;
                nameColumn = tree->columnWidth(2);
                ++dialogsShown;
            }
        }
        dialog->hide();
        return {};
    }
    int execDialog(QDialog* dialog) override
    {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            dialogTexts << label->text();
        return QDialog::Rejected;
    }
};

// The next modal box, once it is shown: its title and parent recorded, then closed.
struct ModalBoxWatch {
    QString title;
    QWidget* parent = nullptr;
    bool seen = false;
    QObject context; // no look-up outlives the watch
    void arm()
    {
        QTimer::singleShot(50, &context, [this]() {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                arm();
                return;
            }
            seen = true;
            title = box->windowTitle();
            parent = box->parentWidget();
            box->reject();
        });
    }
};

// The window a test made, deleted when the test ends (also when it fails).
struct WindowGuard {
    QPointer<ZeWindow> window;
    ~WindowGuard() { delete window.data(); }
};

bool copyFixture(const QString& medium, const QString& name)
{
    const QString target = medium + QLatin1Char('/') + name.toUpper();
    QDir().mkpath(QFileInfo(target).path());
    return QFile::copy(QStringLiteral(ZE_FIXTURES_DIR "/viewer/loc/") + name, target);
}

} // namespace

class TestWindowBar : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium;      // one CT series with a long description, one with "&"
    QString twoPatients; // two patients of one series each
    QString manySeries;  // ten series: the dock scrolls
    QString placeholder; // a CT series whose second image has an unsupported syntax
    QString keyObjects;  // axial slices, their scouts and a key object over the slices
    QString twoStudies;  // one patient: an echocardiogram study and a CT study
    const QString ampersand = QStringLiteral("PS LAX MR & AI");
    const QString longName = QStringLiteral("BARTHOLOMEW-FITZGERALD^MAXIMILIAN ALEXANDER");

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        const QStringList patient{"--patient", longName, "--patient-id", "BAR1", "--study-uid", kRoot + ".61"};
        QVERIFY(makeSeries(medium, "SE1", 2,
                           QStringList{"--series-number", "1", "--series-description",
                                       QString(90, QLatin1Char('W')), "--series-uid", kRoot + ".61.1"} +
                               patient));
        QVERIFY(makeSeries(medium, "SE2", 2,
                           QStringList{"--series-number", "2", "--series-description", ampersand, "--series-uid",
                                       kRoot + ".61.2"} +
                               patient));
        QVERIFY(makeDicomDir(medium));

        twoPatients = work.path() + "/two";
        QVERIFY(makeSeries(twoPatients, "P1", 2,
                           {"--patient", "FIRST^ONE", "--patient-id", "T1", "--study-uid", kRoot + ".62",
                            "--study-description", "FIRST STUDY"}));
        QVERIFY(makeSeries(twoPatients, "P2", 2,
                           {"--patient", "SECOND^TWO", "--patient-id", "T2", "--study-uid", kRoot + ".63",
                            "--study-description", "SECOND STUDY"}));
        QVERIFY(makeDicomDir(twoPatients));

        manySeries = work.path() + "/many";
        for (int s = 1; s <= 10; ++s)
            QVERIFY(makeSeries(manySeries, QStringLiteral("SE%1").arg(s), 1,
                               {"--patient", "MANY^SERIES", "--patient-id", "M1", "--study-uid", kRoot + ".64",
                                "--series-number", QString::number(s), "--series-uid",
                                kRoot + ".64." + QString::number(s)}));
        QVERIFY(makeDicomDir(manySeries));

        placeholder = work.path() + "/placeholder";
        QVERIFY(makeSeries(placeholder, "SE1", 2,
                           {"--patient", "PLACE^HOLDER", "--patient-id", "PH1", "--study-uid", kRoot + ".65"}));
        const QString plain = placeholder + "/SE1/IM0002";
        QVERIFY(QFile::rename(plain, plain + ".raw"));
        QVERIFY(runTool("dcmcjpls", {plain + ".raw", plain}));
        QVERIFY(QFile::remove(plain + ".raw"));
        // The medium's profile would leave the unsupported file out.
        QVERIFY(runTool("dcmmkdir", {"+id", placeholder, "+r", "-Nxc", "+D", placeholder + "/DICOMDIR"}));

        keyObjects = work.path() + "/keys";
        for (int k = 1; k <= 4; ++k)
            QVERIFY(copyFixture(keyObjects, QStringLiteral("ax/IM%1").arg(k, 4, 10, QLatin1Char('0'))));
        QVERIFY(copyFixture(keyObjects, "cor/IM0001"));
        QVERIFY(copyFixture(keyObjects, "sag/IM0001"));
        QDir().mkpath(keyObjects + "/KO");
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), {"ko", "--out", keyObjects + "/KO/KO0001", "--ref",
                                                   keyObjects + "/AX/IM0001", "--ref", keyObjects + "/AX/IM0002"}));
        QVERIFY(makeDicomDir(keyObjects));

        twoStudies = work.path() + "/studies";
        const QStringList samePatient{"--patient", "TWO^STUDIES", "--patient-id", "TS1"};
        QVERIFY(makeSeries(twoStudies, "ECHO", 1,
                           QStringList{"--modality", "US", "--study-uid", kRoot + ".66", "--series-uid", kRoot + ".66.1",
                                       "--study-description", "ECHO", "--series-description",
                                       "Transesophageal Echocardiogram"} +
                               samePatient));
        QVERIFY(makeSeries(twoStudies, "CT", 2,
                           QStringList{"--study-uid", kRoot + ".67", "--series-uid", kRoot + ".67.1",
                                       "--study-description", "CHEST", "--series-description", "CHEST CT",
                                       "--study-date", "20200101"} +
                               samePatient));
        QVERIFY(makeDicomDir(twoStudies));
    }

    // The panel of the series description button stays inside its box, in a
    // wide box and in the narrow boxes of a 1x3 layout, with its rows
    // scrolling when they are wider than the box.
    void informationPanelStaysInsideTheBox_data()
    {
        QTest::addColumn<QString>("layout");
        QTest::newRow("1x1") << "1x1";
        QTest::newRow("1x3") << "1x3";
    }
    void informationPanelStaysInsideTheBox()
    {
        QFETCH(QString, layout);
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n");
        auto* window = new ScriptedWindow(1600, 1000);
        WindowGuard guard{window};
        QVERIFY(openOnScreen(*window, medium + "/DICOMDIR"));
        QVERIFY(waitForSettledPage(window->getCurrentBox()));
        if (layout != QLatin1String("1x1")) {
            QTRY_VERIFY_WITH_TIMEOUT(window->boxLayoutEntry(layout)->isEnabled(), 30000);
            QTRY_VERIFY_WITH_TIMEOUT(window->isExpansionDone(), 30000);
            window->boxLayoutEntry(layout)->trigger();
            QCOMPARE(window->gridBoxes().size(), 3);
        }
        ZeGridBoxItem* box = window->gridBoxes().first();
        QVERIFY(waitForSettledPage(box));
        QPointer<ZeSeriesDescriptionButton> button = box->seriesDescriptionButton();
        QTRY_VERIFY(button && button->isVisible() && !button->fullText().isEmpty());
        QTest::mouseClick(button, Qt::LeftButton);
        QPointer<ZeInformationMenu> panel = box->informationMenu();
        QTRY_VERIFY(panel && panel->isVisible());
        QVERIFY2(box->rect().contains(panel->geometry()),
                 qPrintable(QStringLiteral("panel %1,%2 %3x%4 in a box of %5x%6")
                                .arg(panel->x())
                                .arg(panel->y())
                                .arg(panel->width())
                                .arg(panel->height())
                                .arg(box->width())
                                .arg(box->height())));
        // Wider rows than the box scroll instead of running off.
        if (panel->widget()->width() + 40 > box->width())
            QVERIFY(panel->horizontalScrollBar()->maximum() > 0);
    }

    // Opening another study of the patient, whose first series has the same
    // index in the box, names that series on the box's bar and in its
    // information panel.
    void titleFollowsAnotherStudy()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n");
        auto* window = new ScriptedWindow(1600, 1000);
        WindowGuard guard{window};
        QVERIFY(openOnScreen(*window, twoStudies + "/DICOMDIR"));
        QVERIFY(waitForSettledPage(window->getCurrentBox()));
        QStringList studies;
        for (int study : {1, 0}) {
            const int patient = window->getCurrentBox()->patientIndex();
            window->dialogAnswer = {patient, study};
            window->openStudy();
            QTRY_VERIFY_WITH_TIMEOUT(window->getCurrentBox() && window->getCurrentBox()->currentImage() &&
                                         window->getCurrentBox()->currentImage()->dicom(),
                                     30000);
            ZeGridBoxItem* box = window->getCurrentBox();
            QVERIFY(waitForSettledPage(box));
            QCOMPARE(box->currentSeries(), 0);
            ZeDicomImage* image = box->currentImage();
            studies << image->studyInstanceUid();
            const QString series = image->dicom()->stringValue("SeriesDescription");
            QVERIFY(series == QLatin1String("CHEST CT") || series == QLatin1String("Transesophageal Echocardiogram"));
            QTRY_COMPARE(box->seriesDescriptionButton()->fullText(), QStringLiteral("TWO STUDIES / ") + series);
            QPointer<ZeInformationMenu> panel = box->informationMenu();
            QVERIFY(panel);
            QStringList texts;
            for (QLabel* label : panel->findChildren<QLabel*>())
                texts << label->text();
            QVERIFY2(texts.contains(series), qPrintable(texts.join(QLatin1String(" | "))));
        }
        QCOMPARE(studies.size(), 2);
        QVERIFY(studies.at(0) != studies.at(1));
    }

    // A series description with "&" reads as it stands on the miniature, the
    // series menus and the box's series description button.
    void ampersandStaysOnButtonsAndEntries()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n");
        auto* window = new ScriptedWindow(1600, 1000);
        WindowGuard guard{window};
        QVERIFY(openOnScreen(*window, medium + "/DICOMDIR"));
        ZeGridBoxItem* box = window->getCurrentBox();
        QVERIFY(waitForSettledPage(box));
        QTRY_VERIFY_WITH_TIMEOUT(window->getButtonGroup(0) && window->getButtonGroup(0)->button(1), 30000);
        auto* miniature = qobject_cast<ZePreview*>(window->getButtonGroup(0)->button(1));
        QVERIFY(miniature);
        QTRY_VERIFY_WITH_TIMEOUT(miniature->iconLoaded(), 30000);
        QVERIFY2(shownText(miniature->text()).contains(ampersand), qPrintable(miniature->text()));

        // The second series in the box: its description button and the entry
        // of the box's series menu.
        QTest::mouseClick(miniature, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage() && box->currentSeries() == 1, 30000);
        QTRY_VERIFY(box->seriesDescriptionButton()->fullText().contains(ampersand));
        const QString shown = shownText(box->seriesDescriptionButton()->text());
        QVERIFY2(shown.contains(ampersand) || shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY2(!shown.contains(QLatin1String("MR AI")), qPrintable(shown));
        bool entryFound = false;
        for (QAction* entry : box->actionsMenu()->actions())
            entryFound = entryFound || shownText(entry->text()).contains(ampersand);
        QVERIFY(entryFound);
    }

    // A frame of an unsupported transfer syntax is shown as a message: turns,
    // flips and inversion of its series leave it as it is, and it gets no
    // colour bar and no window text.
    void placeholderKeepsItsLook()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n");
        auto* window = new ScriptedWindow(1600, 1000);
        WindowGuard guard{window};
        QVERIFY(openOnScreen(*window, placeholder + "/DICOMDIR"));
        ZeGridBoxItem* box = currentBoxShowingGrid(*window, 1, 2);
        QVERIFY(box);
        QVERIFY(waitForSettledPage(box));
        ZeDicomImage* plain = nullptr;
        ZeDicomImage* message = nullptr;
        for (ZeDicomImage* image : box->getCurrentViewDicomImages(false))
            (image->isPlaceholder() ? message : plain) = image;
        QVERIFY(plain && message);
        const int messageTable = message->colorTableIndex();

        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->text() == QCoreApplication::translate("ZeWindow", "Apply to Series"))
                action->trigger();
        }
        QCOMPARE(window->applyTo(), 1);
        for (QAction* action : window->findChildren<QAction*>()) {
            const QString text = action->text();
            if (text == QStringLiteral("+90") + QChar(0x00B0) ||
                text == QCoreApplication::translate("ZeWindow", "Flip Image Horizontal") ||
                text == QCoreApplication::translate("ZeWindow", "B/W Inverse"))
                action->trigger();
        }
        QTRY_COMPARE(int(plain->rotationAngle()), 90);
        QTRY_VERIFY(plain->horizontalFlip());
        QCOMPARE(int(message->rotationAngle()), 0);
        QVERIFY(!message->horizontalFlip());
        QVERIFY(!message->isInverted());
        QVERIFY(plain->isInverted() || plain->colorTableIndex() != messageTable);
        QCOMPARE(message->colorTableIndex(), messageTable);

        auto bars = [box](ZeDicomImage* image) {
            ZeGridItem* cell = box->getGridItem(image);
            int n = 0;
            for (QGraphicsItem* child : cell ? cell->childItems() : QList<QGraphicsItem*>())
                n += dynamic_cast<ZeColorTable*>(child) ? 1 : 0;
            return n;
        };
        QCOMPARE(bars(plain), 1);
        QCOMPARE(bars(message), 0);
        QVERIFY(plain->windowLevelText());
        QVERIFY(!message->windowLevelText());
    }

    // Every miniature is whole inside the dock, beside the scroll bar of a
    // dock that scrolls.
    void miniaturesBesideTheScrollBar()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        auto* window = new ScriptedWindow(1600, 1000);
        WindowGuard guard{window};
        QVERIFY(openOnScreen(*window, manySeries + "/DICOMDIR"));
        QVERIFY(waitForSettledPage(window->getCurrentBox()));
        ZeScrollArea* area = window->miniaturesScrollArea();
        QVERIFY(area);
        QTRY_VERIFY_WITH_TIMEOUT(window->getButtonGroup(0) && window->getButtonGroup(0)->buttons().size() == 10,
                                 30000);
        QTRY_VERIFY(area->verticalScrollBar()->isVisible());
        QVERIFY(!area->horizontalScrollBar()->isVisible());
        for (QAbstractButton* miniature : window->getButtonGroup(0)->buttons()) {
            const QPoint left = miniature->mapTo(area->viewport(), QPoint(0, 0));
            QVERIFY2(left.x() >= 0 && left.x() + miniature->width() <= area->viewport()->width(),
                     qPrintable(QStringLiteral("miniature at %1, %2 wide, in a viewport %3 wide")
                                    .arg(left.x())
                                    .arg(miniature->width())
                                    .arg(area->viewport()->width())));
        }
    }

    // While the patient changes, the emptied dock names no study; the new
    // patient's study is named once its miniatures came.
    void noStaleStudyLabelWhilePatientsChange()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        auto* window = new ScriptedWindow(1600, 1000);
        WindowGuard guard{window};
        window->dialogAnswer = {0, -1};
        QVERIFY(openOnScreen(*window, twoPatients + "/DICOMDIR"));
        QVERIFY(waitForSettledPage(window->getCurrentBox()));
        ZePreviewStudyLabel* label = window->currentStudyLabelWidget();
        QVERIFY(label);
        QTRY_VERIFY_WITH_TIMEOUT(label->text() == QLatin1String("FIRST STUDY"), 30000);

        window->dialogAnswer = {1, -1};
        window->openStudy();
        QVERIFY(label->text().isEmpty() || !label->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(window->getCurrentBox() && window->getCurrentBox()->patientIndex() == 1 &&
                                     window->getCurrentBox()->currentImage(),
                                 30000);
        QTRY_VERIFY_WITH_TIMEOUT(label->isVisible() && label->text() == QLatin1String("SECOND STUDY"), 30000);
    }

    // "Open" shows the study dialog with the long patient name whole in its
    // column, at the font of a large screen.
    void studyDialogShowsThePatientName()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        auto* window = new RealBoxesWindow(1920, 1080);
        WindowGuard guard{window};
        QVERIFY(openOnScreen(*window, medium + "/DICOMDIR"));
        QVERIFY(waitForSettledPage(window->getCurrentBox()));
        window->openStudy();
        QCOMPARE(window->dialogsShown, 1);
        QVERIFY2(window->nameColumn >= window->nameNeeded,
                 qPrintable(QStringLiteral("column %1, text %2").arg(window->nameColumn).arg(window->nameNeeded)));
    }

    // The window's message boxes: the full-screen question (F5) with its title
    // in the window's language, a warning and About, all over the window.
    void messageBoxesOfTheWindow_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("title");
        QTest::newRow("en") << "" << "WARNING";
        QTest::newRow("it") << "it" << "ATTENZIONE";
        QTest::newRow("de") << "de" << "WARNUNG";
    }
    void messageBoxesOfTheWindow()
    {
        QFETCH(QString, language);
        QFETCH(QString, title);
        std::unique_ptr<QTranslator> translator;
        if (!language.isEmpty()) {
            translator.reset(new QTranslator);
            QVERIFY(translator->load(":/resources/zeDICOM_" + language));
            QCoreApplication::installTranslator(translator.get());
        }
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        auto* window = new RealBoxesWindow(1600, 1000);
        WindowGuard guard{window};
        QVERIFY(openOnScreen(*window, medium + "/DICOMDIR", WindowShown::Active));
        QVERIFY(waitForSettledPage(window->getCurrentBox()));

        ModalBoxWatch question;
        question.arm();
        QTest::keyClick(window, Qt::Key_F5);
        QTRY_VERIFY(question.seen);
        QCOMPARE(question.title, title);
        QCOMPARE(question.parent, static_cast<QWidget*>(window));
        QVERIFY(!window->isFullScreen());

        ModalBoxWatch warning;
        warning.arm();
        window->showMessage(QStringLiteral("WARNING"), QStringLiteral("a warning"));
        QVERIFY(warning.seen);
        QCOMPARE(warning.title, title);
        QCOMPARE(warning.parent, static_cast<QWidget*>(window));

        window->about();
        const QString about = window->dialogTexts.join(QLatin1Char('\n'));
        QVERIFY2(about.contains(QLatin1String("e.V.")) && !about.contains(QLatin1String("e.V..")),
                 qPrintable(about));
        delete guard.window.data();
        if (translator)
            QCoreApplication::removeTranslator(translator.get());
    }

    // The start-up steps are announced, and a box given series later than
    // its bar (a 1x2 layout) shows the bar buttons of its series.
    void stepsAndBarButtons()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n");
        auto* window = new ScriptedWindow(1600, 1000);
        WindowGuard guard{window};
        QSignalSpy steps(window, &ZeWindow::changeStep);
        QVERIFY(openOnScreen(*window, medium + "/DICOMDIR"));
        QVERIFY(!steps.isEmpty());
        QCOMPARE(steps.first().first().toString(),
                 QCoreApplication::translate("ZeWindow", "Reading DICOMDIR") + QStringLiteral("..."));
        QVERIFY(waitForSettledPage(window->getCurrentBox()));
        QTRY_VERIFY_WITH_TIMEOUT(window->isExpansionDone(), 30000);
        window->boxLayoutEntry("1x2")->trigger();
        QCOMPARE(window->gridBoxes().size(), 2);
        ZeGridBoxItem* second = window->gridBoxes().at(1);
        // The new box is empty; its series menu loads the first series.
        QVERIFY(second->actionsMenu() && second->actionsMenu()->actions().size() > 1);
        second->actionsMenu()->actions().at(1)->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!second->seriesList().isEmpty() && second->currentImage(), 30000);
        QVERIFY(second->displayModeButton() && second->displayModeButton()->isVisible());
        QCOMPARE(second->displayModeButton()->text(), QStringLiteral("2D    "));
        QVERIFY(second->dumpButton() && second->dumpButton()->isVisible());
    }

    // The key-object box of layout mode 1 draws the localizer lines of its
    // slices, however late the loader finds the scouts (several starts).
    // Last: a window that showed localizers can leave a timer of a deleted
    // object to a later window of the same process.
    void keyObjectBoxDrawsLocalizerLines()
    {
        for (int start = 0; start < 3; ++start) {
            QTemporaryDir root;
            TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=1\nlocalizer=1\n[BUTTON]\nkeyObject=1\n");
            auto* window = new ScriptedWindow(1600, 1000);
            WindowGuard guard{window};
            QVERIFY(openOnScreen(*window, keyObjects + "/DICOMDIR"));
            QCOMPARE(window->gridBoxes().size(), 2);
            ZeGridBoxItem* keys = window->gridBoxes().first();
            QVERIFY(waitForSettledPage(keys));
            QTRY_VERIFY_WITH_TIMEOUT(keys->localizerShown(), 30000);
            auto allHaveLines = [keys]() {
                const QList<ZeDicomImage*> shown = keys->getCurrentViewDicomImages(false);
                for (ZeDicomImage* image : shown) {
                    if (!image->localizerImage())
                        return false;
                }
                return !shown.isEmpty();
            };
            QTRY_VERIFY_WITH_TIMEOUT(allHaveLines(), 30000);
            }
    }
};

QTEST_MAIN(TestWindowBar)
#include "tst_window_bar.moc"
