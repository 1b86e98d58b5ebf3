// The previews dock on generated media: the panels and groups of the boxes,
// the thumbnails painted as the images arrive, the clicks that load a series
// and the check mark that follows navigation; the texts of previews and series
// entries; the style sheet of the screen size; the appearance commands; the
// About box.
#include "ZeButtonGroup.h"
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasure.h"
#include "ZePreview.h"
#include "ZePreviewWidgets.h"
#include "ZeResources.h"
#include "ZeScreenFont.h"
#include "ZeWindowTestKit.h"

#include <QAction>
#include <QApplication>
#include <QColorDialog>
#include <QFontDialog>
#include <QActionGroup>
#include <QMenu>
#include <QLabel>
#include <QMap>
#include <QSignalSpy>
#include <QSplitter>
#include <QCursor>
#include <QDockWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <algorithm>
#include <functional>
#include <optional>

namespace {

const QString studyText = QStringLiteral("<b>Head</b> & Neck");

// The window with its dialogs run by the test: each run is recorded with the
// dialog and the colour it was seeded with, and answered with `answerColor`.
class DialogWindow : public ScriptedWindow
{
public:
    using ScriptedWindow::ScriptedWindow;

    QList<QPointer<QDialog>> runs;
    QList<QColor> seeds;
    QStringList texts; // the rich texts of the custom dialogs shown
    QColor answerColor;
    std::optional<QFont> answerFont;
    bool accept = true;
    double numberSeed = 0, numberMin = 0, numberMax = 0;
    int numberDecimals = -1;

    bool askNumber(const QString& title, const QString& label, double* value, double minimum, double maximum,
                   int decimals) override
    {
        numberSeed = *value;
        numberMin = minimum;
        numberMax = maximum;
        numberDecimals = decimals;
        return ScriptedWindow::askNumber(title, label, value, minimum, maximum, decimals);
    }

protected:
    int execDialog(QDialog* dialog) override
    {
        runs << dialog;
        if (auto* colors = qobject_cast<QColorDialog*>(dialog)) {
            seeds << colors->currentColor();
            if (answerColor.isValid())
                colors->setCurrentColor(answerColor);
        }
        if (auto* fonts = qobject_cast<QFontDialog*>(dialog)) {
            if (answerFont)
                fonts->setCurrentFont(*answerFont);
        }
        for (QLabel* label : dialog->findChildren<QLabel*>()) {
            if (label->textFormat() != Qt::PlainText && label->text().contains(QLatin1String("<h3>")))
                texts << label->text();
        }
        return accept ? QDialog::Accepted : QDialog::Rejected;
    }
};

ZePreview* previewOf(const ZeWindow& window, int boxNumber, int id)
{
    ZeButtonGroup* group = window.getButtonGroup(boxNumber);
    return group ? qobject_cast<ZePreview*>(group->button(id)) : nullptr;
}

int seriesIndexOf(ZeGridBoxItem* box, const QString& type, const QString& modalityPart = QString())
{
    const auto lists = box->seriesList();
    for (int i = 0; i < lists.size(); ++i) {
        const ZeDicomDirNode* node = lists.at(i)->value(0);
        if (node && node->directoryRecordType() == type &&
            (modalityPart.isEmpty() || node->multiFrame() == (modalityPart == QLatin1String("multi"))))
            return i;
    }
    return -1;
}

// The largest gap in the panel of box `number` between a study label and
// the miniature right below it (-1 when a label has none below it).
int labelGap(const ZeWindow& window, int number, int* labels)
{
    ZePreviewWidget* panel = window.getPreviewsWidget(number);
    *labels = 0;
    if (!panel)
        return -1;
    const QList<ZePreview*> previews = panel->findChildren<ZePreview*>();
    int largest = 0;
    for (ZePreviewStudyLabel* label : panel->findChildren<ZePreviewStudyLabel*>()) {
        ++*labels;
        int gap = -1;
        for (ZePreview* preview : previews) {
            const int below = preview->y() - label->geometry().bottom();
            if (below >= 0 && (gap < 0 || below < gap))
                gap = below;
        }
        if (gap < 0)
            return -1;
        largest = std::max(largest, gap);
    }
    return largest;
}

// The entries of every box's series menu not in the menus' form: the series
// description, the modality and the count, a line each (the all-series
// entry aside).
QStringList entriesNotInMenuForm(const ZeWindow& window, const QMap<QString, QString>& expected)
{
    QStringList wrong;
    for (ZeGridBoxItem* box : window.gridBoxes()) {
        QActionGroup* entries = box ? box->actionsMenu().data() : nullptr;
        for (QAction* entry : entries ? entries->actions() : QList<QAction*>()) {
            if (entry == box->allSeriesAction().data())
                continue;
            if (!expected.values().contains(entry->text()))
                wrong << entry->text();
        }
    }
    for (const QPointer<ZePreviewsBarListMenuAction>& entry : window.seriesEntries) {
        if (entry && !expected.values().contains(entry->text()))
            wrong << entry->text();
    }
    return wrong;
}

// The box layout `name` chosen from the Box menu, again while the window
// refuses it (until the loader has expanded the series), and its boxes shown.
bool chooseBoxLayout(ScriptedWindow& window, const QString& name)
{
    QAction* entry = window.boxLayoutEntry(name);
    const int boxes = name.left(1).toInt() * name.right(1).toInt();
    auto shown = [&]() {
        if (window.gridBoxes().size() != boxes || !entry->isChecked())
            return false;
        for (ZeGridBoxItem* box : window.gridBoxes()) {
            if (!box || !box->isVisible())
                return false;
        }
        return true;
    };
    return entry && QTest::qWaitFor(
                        [&]() {
                            if (!shown())
                                entry->trigger();
                            return shown();
                        },
                        30000);
}

bool allDrawn(const ZeWindow& window)
{
    for (const QPointer<ZePreview>& preview : window.previewButtons()) {
        if (preview && !preview->iconLoaded())
            return false;
    }
    return !window.previewButtons().isEmpty();
}

} // namespace

class TestWindowPreviews : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium;   // CT (3), SR, enhanced MR (4 frames), CR (1), SC (2) of one patient
    QString srOnly;   // a patient whose only series is a structured report
    QString ctImage;  // a CT file outside the media
    QString twoStudies; // "MR head" of three series (one multi-frame), "CT thorax" of one

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        srOnly = work.path() + "/sronly";
        const QStringList patient{"--patient", "PREVIEW^DOCK", "--patient-id", "PV1", "--study-uid",
                                  "1.2.826.0.9.31.1", "--study-description", studyText};
        QVERIFY(makeSeries(medium, "SE1", 3, QStringList{"--modality", "CT", "--series-number", "1",
                                                         "--series-description", "Axial"} + patient));
        QDir().mkpath(medium + "/SE3");
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), QStringList{"image", "--out", medium + "/SE3/MR1", "--modality",
                                                              "MR", "--enhanced", "--frames", "4", "--rows", "16",
                                                              "--cols", "16", "--series-number", "3"} + patient));
        QVERIFY(makeSeries(medium, "SE4", 1, QStringList{"--modality", "CR", "--series-number", "4"} + patient));
        QVERIFY(makeSeries(medium, "SE5", 2, QStringList{"--modality", "SC", "--series-number", "5"} + patient));
        QDir().mkpath(medium + "/SE2");
        const QString firstCt = QDir(medium + "/SE1").entryList(QDir::Files).value(0);
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), {"sr", "--out", medium + "/SE2/SR1", "--ref",
                                                   medium + "/SE1/" + firstCt, "--series-number", "2"}));
        QVERIFY(makeDicomDir(medium));

        ctImage = work.path() + "/outside.dcm";
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), {"image", "--out", ctImage, "--modality", "CT", "--rows", "16",
                                                   "--cols", "16", "--patient", "SR^ONLY", "--patient-id", "SR1"}));
        QDir().mkpath(srOnly + "/SE1");
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN), {"sr", "--out", srOnly + "/SE1/SR1", "--ref", ctImage}));
        QVERIFY(makeDicomDir(srOnly));

        twoStudies = work.path() + "/twostudies";
        const QStringList person{"--patient", "TWO^STUDIES", "--patient-id", "TS1", "--rows", "32", "--cols", "32"};
        const QStringList mr{"--modality", "MR", "--study-uid", "1.2.826.0.9.56.1", "--study-description", "MR head"};
        QVERIFY(makeSeries(twoStudies, "SE1", 3,
                           person + mr + QStringList{"--series-number", "1", "--series-description", "T2 axial"}));
        QVERIFY(makeSeries(twoStudies, "SE2", 3,
                           person + mr + QStringList{"--series-number", "2", "--series-description", "T2 coronal"}));
        // A multi-frame series, expanded into its frames once its previews may be drawn.
        QDir().mkpath(twoStudies + "/SE4");
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        QStringList{"image", "--out", twoStudies + "/SE4/MF1", "--enhanced", "--frames", "4", "--series-number",
                                    "4", "--series-description", "T2 sagittal"} +
                            person + mr));
        QVERIFY(makeSeries(twoStudies, "SE3", 2,
                           person + QStringList{"--modality", "CT", "--study-uid", "1.2.826.0.9.56.2",
                                                "--study-description", "CT thorax", "--series-number", "3",
                                                "--series-description", "CT axial"}));
        QVERIFY(makeDicomDir(twoStudies));
    }

    void cleanup() { ZeScreenFont::setScreenSizeSource({}); }

    // One panel and group per box; SR series get no preview and leave their
    // index out of the group; thumbnails are painted as their images arrive
    // and are then requested no more; the study label shows DICOM text as typed.
    void panelsOfTheBoxesAndTheirThumbnails()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(1000, 800);
        QVERIFY(openOnScreen(window, medium + "/DICOMDIR"));
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(box);
        QCOMPARE(box->seriesList().size(), 5);
        const int sr = seriesIndexOf(box, QStringLiteral("SR DOCUMENT"));
        QVERIFY(sr > 0);

        ZeButtonGroup* group = window.getButtonGroup(0);
        QVERIFY(group);
        QVERIFY(window.getPreviewsWidget(0));
        QVERIFY(!window.getPreviewsWidget(1));
        QCOMPARE(group->buttons().size(), 4);
        QVERIFY(!group->button(sr));
        for (QAbstractButton* button : group->buttons()) {
            auto* preview = qobject_cast<ZePreview*>(button);
            QVERIFY(preview);
            const int id = group->id(button);
            const ZeDicomDirNode* first = box->seriesList().at(id)->first();
            QCOMPARE(preview->element().sSOP, first->referencedSopInstanceUid());
            QCOMPARE(preview->imageCount(), box->seriesList().at(id)->size());
        }
        QVERIFY(previewOf(window, 0, 0)->isChecked());
        QCOMPARE(window.miniaturesScrollArea()->widget(), window.getPreviewsWidget(0));
        QCOMPARE(window.currentStudyLabelWidget()->textFormat(), Qt::PlainText);
        QCOMPARE(window.currentStudyLabelWidget()->text(), studyText);

        QTRY_VERIFY_WITH_TIMEOUT(allDrawn(window), 30000);
        QVERIFY(window.getPreviews(true).isEmpty());
        ZePreview* ct = previewOf(window, 0, 0);
        QCOMPARE(ct->text(), QStringLiteral(" CT\nAxial\n3 img"));
        QVERIFY(!ct->icon().isNull());
        // The series entries took the texts of the delivered images.
        QCOMPARE(window.seriesEntries.size(), 4);
        QVERIFY(window.seriesEntries.first()->text().contains(QLatin1String("CT")));
        QVERIFY(window.seriesEntries.first()->text().endsWith(QLatin1String("\n3 img")));

        // An expansion that changes a count rewrites the caption of a drawn preview.
        ct->setImageCount(2);
        QVERIFY(window.getPreviewsOfBox(box).isEmpty());
        QCOMPARE(ct->imageCount(), 3);
        QCOMPARE(ct->text(), QStringLiteral("\n\n\n\n\n3 img"));

        // Two boxes: the panels are concatenated, an element shown twice is
        // asked twice, and the second box clones the drawn previews.
        window.setGrid(1, 2, 2);
        window.rebuildGrid();
        ZeGridBoxItem* second = window.gridBoxes().value(1);
        QVERIFY(second);
        second->reloadAll(0, -1, false);
        window.createPreviewsToolbox(true);
        QVERIFY(window.getButtonGroup(1));
        QVERIFY(window.getPreviews(true).isEmpty()); // clones are drawn already
        for (QAbstractButton* button : window.getButtonGroup(1)->buttons())
            qobject_cast<ZePreview*>(button)->setIconLoaded(false);
        for (QAbstractButton* button : window.getButtonGroup(0)->buttons())
            qobject_cast<ZePreview*>(button)->setIconLoaded(false);
        const QList<tag_BUFFER_ELEMENT> both = window.getPreviews(true);
        QCOMPARE(both.size(), 8);
        QCOMPARE(both.at(0), both.at(4));
        QCOMPARE(window.getPreviews(false).size(), 4);
    }

    // A patient of two studies through Box 1x2 and back: each study label
    // stands on its miniatures (one- and two-series studies), the dock's
    // header names the study of the panel shown whichever box the user makes
    // current, every series entry keeps the menus' form, and back at 1x1 the
    // box and its dock hold every series again.
    void dockOfTwoStudiesThroughTwoBoxes()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n");
        ScriptedWindow window(1400, 900);
        QVERIFY(openOnScreen(window, twoStudies + "/DICOMDIR", WindowShown::Active));
        QPointer<ZeGridBoxItem> main = currentBoxShowingGrid(window, 1, 1);
        QVERIFY(main);
        QTRY_VERIFY_WITH_TIMEOUT(allDrawn(window), 30000);
        const QMap<QString, QString> menuForm{{"T2 axial", "T2 axial\nMR\n3 img"},
                                              {"T2 coronal", "T2 coronal\nMR\n3 img"},
                                              {"T2 sagittal", "T2 sagittal\nMR\n4 img"},
                                              {"CT axial", "CT axial\nCT\n2 img"}};
        int labels = 0;
        QTRY_COMPARE_WITH_TIMEOUT(main->seriesList().size(), 4, 30000);
        QCOMPARE(window.getButtonGroup(main->boxNumber())->buttons().size(), 4);
        int gap = labelGap(window, main->boxNumber(), &labels);
        QCOMPARE(labels, 2);
        QVERIFY2(gap >= 0 && gap <= 8, qPrintable(QString::number(gap)));
        QVERIFY2(entriesNotInMenuForm(window, menuForm).isEmpty(),
                 qPrintable(entriesNotInMenuForm(window, menuForm).join(" | ")));
        // The loader reports an expansion after the miniatures were drawn
        // (the first analysis of a series on a slow medium): the window's
        // entries, from which every series menu is built, are made again and
        // keep the menus' form.
        window.createPreviewsBarListMenuActions();
        QCOMPARE(window.seriesEntries.size(), 4);
        QVERIFY2(entriesNotInMenuForm(window, menuForm).isEmpty(),
                 qPrintable(entriesNotInMenuForm(window, menuForm).join(" | ")));

        // Box 1x2: the main box keeps one series, the new box gets the other
        // study's first series from its SERIES menu.
        QVERIFY(chooseBoxLayout(window, QStringLiteral("1x2")));
        main = window.gridBoxes().at(0);
        QPointer<ZeGridBoxItem> other = window.gridBoxes().at(1);
        QTRY_VERIFY_WITH_TIMEOUT(main->currentImage() && main->seriesList().size() == 1, 30000);
        const QString mainStudy = main->seriesList().first()->first()->studyDescription();
        const QString otherSeries = mainStudy == QLatin1String("CT thorax") ? "T2 axial" : "CT axial";
        const QString otherStudy = mainStudy == QLatin1String("CT thorax") ? "MR head" : "CT thorax";
        other->ensureSeriesMenu();
        QAction* choice = nullptr;
        for (QAction* entry : other->actionsMenu()->actions()) {
            if (entry->text() == menuForm.value(otherSeries))
                choice = entry;
        }
        QVERIFY2(choice, qPrintable(entriesNotInMenuForm(window, menuForm).join(" | ")));
        // The SERIES menu opened and the entry clicked.
        QMenu* menu = other->seriesMenu();
        QVERIFY(menu);
        menu->popup(other->mapToGlobal(QPoint(20, 20)));
        QTRY_VERIFY(menu->isVisible());
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(choice).center());
        QTRY_VERIFY_WITH_TIMEOUT(other->currentImage() && other->seriesList().size() == 1, 30000);
        QVERIFY(waitForSettledPage(other));
        QVERIFY(waitForSettledPage(main));

        // The user clicks one box, then the other: the dock shows its panel
        // and names its study.
        for (const auto& step : {qMakePair(main, mainStudy), qMakePair(other, otherStudy)}) {
            ZeGridBoxItem* box = step.first;
            QWidget* viewport = box->view()->viewport();
            QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, viewport->rect().center());
            QTRY_COMPARE(window.getCurrentBox(), box);
            QTRY_COMPARE(window.miniaturesScrollArea()->widget(), window.getPreviewsWidget(box->boxNumber()));
            QCOMPARE(window.currentStudyLabelWidget()->text(), step.second);
            auto* shown = qobject_cast<ZePreview*>(window.getButtonGroup(box->boxNumber())->buttons().value(0));
            QVERIFY(shown);
            QCOMPARE(shown->studyDescription(), step.second);
            gap = labelGap(window, box->boxNumber(), &labels);
            QCOMPARE(labels, 1);
            QVERIFY2(gap >= 0 && gap <= 8, qPrintable(QString::number(gap)));
        }
        QVERIFY2(entriesNotInMenuForm(window, menuForm).isEmpty(),
                 qPrintable(entriesNotInMenuForm(window, menuForm).join(" | ")));

        // Box 1x1: the box shows every series again, and its dock lists them.
        QVERIFY(chooseBoxLayout(window, QStringLiteral("1x1")));
        main = window.gridBoxes().at(0);
        QTRY_VERIFY_WITH_TIMEOUT(main && main->seriesList().size() == 4 && main->currentImage(), 30000);
        QVERIFY(waitForSettledPage(main));
        QTRY_COMPARE(window.getButtonGroup(main->boxNumber())->buttons().size(), 4);
        QCOMPARE(window.miniaturesScrollArea()->widget(), window.getPreviewsWidget(main->boxNumber()));
        gap = labelGap(window, main->boxNumber(), &labels);
        QCOMPARE(labels, 2);
        QVERIFY2(gap >= 0 && gap <= 8, qPrintable(QString::number(gap)));
        QVERIFY2(entriesNotInMenuForm(window, menuForm).isEmpty(),
                 qPrintable(entriesNotInMenuForm(window, menuForm).join(" | ")));
    }

    // A click in the panel of box 2 while box 0 is current makes box 2
    // current and loads the series there; a multi-frame series switches to
    // cine, a single-frame one back to 2D; the same thumbnail during cine
    // restarts the cine scene and does not reload.
    void clicksLoadTheirSeries()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(1200, 800);
        QVERIFY(openOnScreen(window, medium + "/DICOMDIR"));
        QVERIFY(window.getCurrentBox());
        window.setGrid(1, 3, 3);
        window.rebuildGrid();
        window.checkCurrentBoxNumberFrom(window.gridBoxes().value(0));
        QCOMPARE(window.currentBoxIndexValue(), 0);
        // The series analysis marks the multi-frame objects.
        QTRY_VERIFY_WITH_TIMEOUT(window.isExpansionDone(), 30000);
        ZeGridBoxItem* third = window.gridBoxes().value(2);
        QVERIFY(third);
        window.gridBoxes().value(1)->reloadAll(0, -1, false);
        third->reloadAll(0, -1, false);
        window.createPreviewsToolbox(true);
        QVERIFY(window.getPreviewsWidget(2));

        // The panel of box 2 is the one shown.
        ZeScrollArea* area = window.miniaturesScrollArea();
        if (QWidget* old = area->takeWidget())
            old->hide();
        area->setWidget(window.getPreviewsWidget(2));
        window.getPreviewsWidget(2)->show();
        int mr = -1;
        for (int i = 0; i < third->seriesList().size(); ++i) {
            const ZeDicomDirNode* node = third->seriesList().at(i)->value(0);
            if (node && (node->multiFrame() || node->numberOfFrames() > 1))
                mr = i;
        }
        QVERIFY(mr >= 0);
        ZePreview* mrPreview = previewOf(window, 2, mr);
        QVERIFY(mrPreview);
        QSignalSpy current(&window, &ZeWindow::currentBoxChanged);
        QSignalSpy restarts(&window, &ZeWindow::resetCineScene);
        QTest::mouseClick(mrPreview, Qt::LeftButton);
        QCOMPARE(window.currentBoxIndexValue(), 2);
        QVERIFY(current.count() >= 1);
        QCOMPARE(third->currentSeries(), mr);
        QCOMPARE(third->currentMode(), ZeGridBoxItem::Cine);
        QVERIFY(third->displayModeAction(ZeGridBoxItem::Cine)->isChecked());
        QAction* subtraction = window.processingAction(ZeBoxHost::ProcessingEntry::Subtraction);
        QVERIFY(subtraction->isEnabled() && subtraction->isVisible());
        QAction* scrollBar = nullptr;
        for (QAction* action : window.findChildren<QAction*>()) {
            if (action->text() == QLatin1String("Scrollbar"))
                scrollBar = action;
        }
        QVERIFY(scrollBar);
        // The box's cine bar states leave the entry unchecked (and shown).
        QVERIFY(!scrollBar->isChecked());

        // Again during cine: the scene restarts, nothing is laid out again.
        QSignalSpy laidOut(third, &ZeGridBoxItem::layoutChanged);
        QTest::mouseClick(mrPreview, Qt::LeftButton);
        QCOMPARE(restarts.count(), 1);
        QCOMPARE(laidOut.count(), 0);

        // A single-frame series returns to 2D with the saved layouts.
        ZePreview* ct = previewOf(window, 2, 0);
        const auto saved = third->savedLayouts();
        QTest::mouseClick(ct, Qt::LeftButton);
        QCOMPARE(third->currentMode(), ZeGridBoxItem::Still);
        QCOMPARE(third->currentSeries(), 0);
        QVERIFY(third->displayModeAction(ZeGridBoxItem::Still)->isChecked());
        QCOMPARE(third->currentLayouts().size(), saved.size());
        QVERIFY(!subtraction->isVisible());
        QVERIFY(scrollBar->isVisible());
        QVERIFY(laidOut.count() >= 1);
        QTRY_VERIFY_WITH_TIMEOUT(third->currentImage() && third->currentImage()->modality() == QLatin1String("CT"),
                                 30000);
    }

    // The check mark wraps around the four thumbnails and follows the series keys.
    void checkMarkFollowsNavigation()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(1000, 800);
        QString error;
        QVERIFY2(window.init(medium + "/DICOMDIR", error, ZeWindow::SourceCommandLine), qPrintable(error));
        window.openPatient();
        ZeButtonGroup* group = window.getButtonGroup(0);
        QVERIFY(group);
        const QList<QAbstractButton*> buttons = group->buttons();
        QCOMPARE(buttons.size(), 4);
        QSignalSpy changed(&window, &ZeWindow::previewChanged);
        QSignalSpy centred(&window, &ZeWindow::centerScrollArea);
        buttons.last()->setChecked(true);
        window.changePreviewCheckedDown();
        QVERIFY(buttons.first()->isChecked());
        QCOMPARE(window.lastClickedPreview().data(), buttons.first());
        window.changePreviewCheckedUp();
        QVERIFY(buttons.last()->isChecked());
        QCOMPARE(changed.count(), 2);
        QCOMPARE(centred.count(), 2);

        // A check by element puts the mark without scrolling.
        const tag_BUFFER_ELEMENT first = qobject_cast<ZePreview*>(buttons.first())->element();
        centred.clear();
        window.checkPreview(first, nullptr);
        QVERIFY(buttons.first()->isChecked());
        QCOMPARE(centred.count(), 0);
        QCOMPARE(window.getCheckedPreview(nullptr), first);

        // The series keys move the box and the mark together, skipping the SR
        // (the panel may have been rebuilt by the series expansion meanwhile).
        ZeGridBoxItem* box = window.getCurrentBox();
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage() && window.isExpansionDone(), 30000);
        QTest::qWait(200);
        window.checkPreview(first, nullptr);
        // Each move takes the mark one thumbnail along, never two.
        for (int k = 0; k < 2; ++k) {
            const int before = box->currentSeries();
            window.keyRightEvent();
            QVERIFY(box->currentSeries() != before);
            QCOMPARE(window.getButtonGroup(0)->checkedId(), box->currentSeries());
        }
        window.keyLeftEvent();
        QCOMPARE(window.getButtonGroup(0)->checkedId(), box->currentSeries());
        window.keyLeftEvent();
        QCOMPARE(window.getButtonGroup(0)->checkedId(), 0);
        // The wheel past the series' last row moves on, and the mark with it.
        for (int k = 0; k < 4 && box->currentSeries() == 0; ++k)
            window.filterScrollEvent(-120);
        QVERIFY(box->currentSeries() > 0);
        QCOMPARE(window.getButtonGroup(0)->checkedId(), box->currentSeries());
    }

    // A box of SR series only: an empty panel, nothing checked, no previewChanged.
    void srOnlyBoxHasAnEmptyPanel()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(1000, 800);
        QSignalSpy changed(&window, &ZeWindow::previewChanged);
        QString error;
        QVERIFY2(window.init(srOnly + "/DICOMDIR", error, ZeWindow::SourceCommandLine), qPrintable(error));
        window.openPatient();
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(box);
        QVERIFY(window.getPreviewsWidget(0));
        QVERIFY(window.getButtonGroup(0));
        QVERIFY(window.getButtonGroup(0)->buttons().isEmpty());
        QVERIFY(window.getPreviewsOfBox(box).isEmpty());
        QVERIFY(window.seriesEntries.isEmpty());
        QCOMPARE(changed.count(), 0);
        // Navigation over it reads nothing.
        window.keyRightEvent();
        window.changePreviewCheckedDown();
        window.filterScrollEvent(-1);
    }

    // Captions and texts, one table: key object or not, with and without a
    // ZeDicom, width given or -1.
    void captionsAndTexts_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("withDicom");
        QTest::addColumn<int>("width");
        QTest::addColumn<QString>("expected");
        QTest::newRow("image, entry") << "IMAGE" << true << -1 << "Axial\nCT\n7 img";
        QTest::newRow("image, button") << "IMAGE" << true << 120 << " CT\nAxial\n7 img";
        QTest::newRow("key object, entry") << "KEY OBJECT DOC" << true << -1 << "KEY OBJECT\nAxial\nCT\n7 img";
        QTest::newRow("key object, button") << "KEY OBJECT DOC" << true << 120 << "KEY OBJECT CT\nAxial\n7 img";
        QTest::newRow("no file, entry") << "IMAGE" << false << -1 << "7  img";
        QTest::newRow("no file, button") << "IMAGE" << false << 120 << " \n7 img";
        QTest::newRow("key object, no file, entry") << "KEY OBJECT DOC" << false << -1 << "KEY OBJECT\n7  img";
    }
    void captionsAndTexts()
    {
        QFETCH(QString, type);
        QFETCH(bool, withDicom);
        QFETCH(int, width);
        QFETCH(QString, expected);
        const QString file = medium + "/SE1/" + QDir(medium + "/SE1").entryList(QDir::Files).value(0);
        ZeDicom* dicom = nullptr;
        if (withDicom) {
            dicom = new ZeDicom(file);
            QVERIFY(dicom->load());
        }
        auto* image = new ZeDicomImage(dicom);
        image->addRef();
        image->setDirectoryRecordType(type);
        if (!withDicom)
            QVERIFY(image->modality().isEmpty());
        QCOMPARE(ZeWindow::previewText(image, 7, QFont(), width), expected);
        image->release();
        delete image;

        ZeDicomDirNode node;
        node.setDirectoryRecordType(type);
        const QString caption = ZeWindow::previewCaption(&node, 12);
        QCOMPARE(caption, (type == QLatin1String("KEY OBJECT DOC") ? QStringLiteral("KEY OBJECT ") : QString()) +
                              QStringLiteral("\n\n\n\n\n12 img"));
    }

    // An image of no series counts 0; indices past their lists read nothing.
    void indicesPastTheirLists()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(800, 600);
        // No patient: the entries, the dock placement and the previews read nothing.
        window.createPreviewsBarListMenuActions();
        QVERIFY(window.seriesEntries.isEmpty());
        window.miniaturesDockActionTriggered(true);
        QVERIFY(window.getPreviews(true).isEmpty());
        QVERIFY(!window.getPreviewsWidget(5));
        QVERIFY(!window.getButtonGroup(-1));
        window.updateCurrentStudyLabel(nullptr);
        window.buttonGroupClicked(nullptr);

        QString error;
        QVERIFY2(window.init(medium + "/DICOMDIR", error, ZeWindow::SourceCommandLine), qPrintable(error));
        window.openPatient();
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(box);
        auto* outsideFile = new ZeDicom(ctImage);
        QVERIFY(outsideFile->load());
        auto* outside = new ZeDicomImage(outsideFile);
        QVERIFY(!outside->element().sSOP.isEmpty());
        outside->addRef();
        QCOMPARE(window.getSeriesImageCount(outside), 0);
        outside->release();
        delete outside;

        // The first box's patient past the list or unset.
        for (int patient : {-1, 7}) {
            box->setPatientIndex(patient);
            window.createPreviewsBarListMenuActions();
            QVERIFY(window.seriesEntries.isEmpty());
        }
        box->setPatientIndex(0);

        // A group number past the boxes.
        ZePreview* preview = previewOf(window, 0, 0);
        ZeButtonGroup* group = window.getButtonGroup(0);
        group->setBoxNumber(9);
        window.updatePreviewChanged(preview);
        group->setBoxNumber(0);

        // A preview whose element is in no series loads series 0, image 0.
        preview->setElement(QStringLiteral("1.2.3.4.5.6.7"), 0, QStringLiteral("IMAGE"));
        box->setCurrentSeries(2);
        window.buttonGroupClicked(preview);
        QCOMPARE(box->currentSeries(), 0);
    }

    // The dock's features follow the layout mode.
    void dockFeaturesByLayoutMode_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<int>("features");
        QTest::addColumn<bool>("floating");
        QTest::newRow("mode 0") << QByteArray("[LAYOUT]\nlayoutMode=0\n") << int(QDockWidget::NoDockWidgetFeatures)
                                << false;
        QTest::newRow("OpenGL layout") << QByteArray("[OPENGL]\nopengl=1\n[LAYOUT]\nlayoutMode=3\n")
                                << int(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                                       QDockWidget::DockWidgetFloatable)
                                << true;
    }
    void dockFeaturesByLayoutMode()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, features);
        QFETCH(bool, floating);
        QTemporaryDir root;
        TestSetup setup(root.path(), ini);
        // Not shown: the OpenGL boxes have no context on the offscreen platform.
        ScriptedWindow window(800, 600);
        ZeDockWidget* dock = window.miniaturesDockWidget();
        QVERIFY(dock);
        QCOMPARE(int(dock->features()), features);
        QCOMPARE(dock->isFloating(), floating);
        QCOMPARE(dock->isHidden(), floating);
        QVERIFY(window.miniaturesToggle());
        QCOMPARE(dock->widget()->width(), 160);
    }

    // Hiding the study boxes with neither the key-object box nor the reports
    // shown leaves the study action checked.
    void studyBoxesStayWhenAloneShown()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(800, 600);
        QAction* study = nullptr;
        for (QAction* action : window.findChildren<QAction*>()) {
            if (action->text() == QLatin1String("Study Main Box"))
                study = action;
        }
        QVERIFY(study);
        QVERIFY(study->isChecked());
        study->setChecked(false);
        QVERIFY(study->isChecked());
        for (QSplitter* row : window.rowSplitterList())
            QVERIFY(!row->isHidden());
    }

    // The craniofacial mirror table.
    void craniofacialMirror_data()
    {
        QTest::addColumn<QString>("sopClass");
        QTest::addColumn<QString>("bottom");
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::addColumn<bool>("vertical");
        QTest::addColumn<bool>("horizontal");
        const QString cf = QStringLiteral("1.2.840.10008.5.1.4.1.1.13.1.2");
        QTest::newRow("feet down") << cf << "F" << "R" << "L" << false << false;
        QTest::newRow("head down") << cf << "H" << "R" << "L" << true << false;
        QTest::newRow("anterior down") << cf << "A" << "R" << "L" << true << false;
        QTest::newRow("left on the left") << cf << "F" << "L" << "R" << false << true;
        QTest::newRow("left, anterior right") << cf << "F" << "L" << "A" << false << true;
        QTest::newRow("both") << cf << "H" << "P" << "RA" << true << true;
        QTest::newRow("empty") << cf << "" << "" << "R" << false << false;
        QTest::newRow("lower case") << cf << "h" << "l" << "r" << false << false;
        QTest::newRow("other class") << "1.2.840.10008.5.1.4.1.1.2" << "H" << "L" << "R" << false << false;
    }
    void craniofacialMirror()
    {
        QFETCH(QString, sopClass);
        QFETCH(QString, bottom);
        QFETCH(QString, left);
        QFETCH(QString, right);
        QFETCH(bool, vertical);
        QFETCH(bool, horizontal);
        QImage picture(2, 2, QImage::Format_RGB32);
        picture.setPixel(0, 0, 0xff0000ff);
        picture.setPixel(1, 0, 0xff00ff00);
        picture.setPixel(0, 1, 0xffff0000);
        picture.setPixel(1, 1, 0xffffffff);
        QImage expected = picture.mirrored(horizontal, vertical);
        ZeWindow::drawPreviewImage(sopClass, bottom, left, right, &picture);
        QCOMPARE(picture, expected);
    }

    // The style sheet of the screen size: seven rules of 20 px on a large
    // screen, empty ones elsewhere, and a new show on another screen switches it.
    void styleSheetFollowsTheScreen()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        QSize size(2560, 1600);
        ZeScreenFont::setScreenSizeSource([&size](int) { return size; });
        ScriptedWindow window(800, 600);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const QString large = qApp->styleSheet();
        QCOMPARE(large.count(QStringLiteral(" font-size: 20px; ")), 7);
        QCOMPARE(large, ZeWindow::styleSheetFor(20));
        window.hide();
        size = QSize(1920, 1080);
        window.show();
        QCOMPARE(qApp->styleSheet(), QStringLiteral("QMenu {}QTableView{}QDialog{}QFontDialog{}QTabWidget{}"
                                                    "QLabel{}QMenuBar {}"));
        window.hide();
        size = QSize(2560, 1600);
        window.show();
        QCOMPARE(qApp->styleSheet(), large);
        qApp->setStyleSheet(QString());
    }

    // The appearance commands: the shared colour dialog, reused and seeded
    // again; an unchanged or cancelled colour changes nothing; a new measure
    // colour unchecks "Automatic color"; the thickness dialog's range.
    void appearanceCommands()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        DialogWindow window(800, 600);
        QString error;
        QVERIFY2(window.init(medium + "/DICOMDIR", error, ZeWindow::SourceCommandLine), qPrintable(error));
        window.openPatient();
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(box);
        QAction* automatic = nullptr;
        for (QAction* action : window.findChildren<QAction*>()) {
            if (action->text() == QLatin1String("Automatic color"))
                automatic = action;
        }
        QVERIFY(automatic);
        automatic->setChecked(true);

        const QColor original = box->measureColor();
        window.answerColor = original;
        window.changeMisureColor(); // the same colour
        QVERIFY(automatic->isChecked());
        window.answerColor = QColor(Qt::magenta);
        window.accept = false;
        window.changeMisureColor(); // cancelled
        QVERIFY(automatic->isChecked());
        window.accept = true;
        window.changeMisureColor();
        QVERIFY(!automatic->isChecked());
        QCOMPARE(window.runs.size(), 3);
        QCOMPARE(window.runs.at(0).data(), window.runs.at(2).data());
        for (const QColor& seed : window.seeds)
            QCOMPARE(seed, original);
        QCOMPARE(box->measureColor(), QColor(Qt::magenta));

        window.changeSelectionColor();
        QCOMPARE(window.runs.size(), 4);
        QCOMPARE(window.runs.at(3).data(), window.runs.at(0).data());

        box->setGridThickness(6.5);
        window.typedNumbers = {12.3};
        window.changeGridThickness();
        QCOMPARE(window.numberSeed, 6.5);
        QCOMPARE(window.numberMin, 1.0);
        QCOMPARE(window.numberMax, 40.0);
        QCOMPARE(window.numberDecimals, 1);
        QCOMPARE(box->gridThickness(), 12.3);
        QCOMPARE(window.numberQuestions.last(), QStringLiteral("Grid Thickness: Thickness:"));
    }

    // The chosen value reaches the current box's own setter; the seed is the
    // box's value, and the same value again or a cancel changes nothing.
    void appearanceReachesTheBox_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("annotation colour") << "annotation";
        QTest::newRow("grid colour") << "grid";
        QTest::newRow("rules pen") << "rules";
        QTest::newRow("selection colour") << "selection";
        QTest::newRow("measure colour") << "measure";
    }

    void appearanceReachesTheBox()
    {
        QFETCH(QString, command);
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        DialogWindow window(800, 600);
        QString error;
        QVERIFY2(window.init(medium + "/DICOMDIR", error, ZeWindow::SourceCommandLine), qPrintable(error));
        window.openPatient();
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(box);
        const QMap<QString, std::function<void()>> run{
            {"annotation", [&] { window.changeAnnotationColor(); }},
            {"grid", [&] { window.changeGridColor(); }},
            {"rules", [&] { window.changeRulesPen(); }},
            {"selection", [&] { window.changeSelectionColor(); }},
            {"measure", [&] { window.changeMisureColor(); }}};
        const QMap<QString, std::function<QColor()>> value{
            {"annotation", [&] { return box->annotationColor(); }},
            {"grid", [&] { return box->gridColor(); }},
            {"rules", [&] { return box->rulesPen().color(); }},
            {"selection", [&] { return box->selectionColor(); }},
            {"measure", [&] { return box->measureColor(); }}};
        const QColor before = value[command]();
        const QPen pen = box->rulesPen();

        window.answerColor = before;
        run[command]();
        QCOMPARE(value[command](), before);
        window.answerColor = QColor(12, 200, 34);
        window.accept = false;
        run[command]();
        QCOMPARE(value[command](), before);
        window.accept = true;
        run[command]();
        QCOMPARE(value[command](), QColor(12, 200, 34));
        for (const QColor& seed : window.seeds)
            QCOMPARE(seed, before);
        if (command == "rules") {
            QCOMPARE(box->rulesPen().width(), pen.width());
            QCOMPARE(box->rulesPen().style(), pen.style());
        }
    }

    void annotationFontReachesTheBox()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        DialogWindow window(800, 600);
        QString error;
        QVERIFY2(window.init(medium + "/DICOMDIR", error, ZeWindow::SourceCommandLine), qPrintable(error));
        window.openPatient();
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(box);
        QFont chosen = box->annotationFont();
        chosen.setPointSize(chosen.pointSize() > 0 ? chosen.pointSize() + 7 : 19);
        window.answerFont = chosen;
        window.accept = false;
        window.changeAnnotationFont();
        QVERIFY(!box->annotationFontChanged());
        window.accept = true;
        window.changeAnnotationFont();
        QVERIFY(box->annotationFontChanged());
        QCOMPARE(box->annotationFont().pointSize(), chosen.pointSize());
    }

    void countMeasuresByKind()
    {
        QList<ZeMeasure*> measures;
        for (int kind : {0, 0, 3, 9}) {
            measures << new ZeMeasure;
            measures.last()->measureType = kind;
        }
        int c[8] = {1, 0, 0, 5, 0, 0, 0, 0};
        ZeWindow::countMeasures(measures, c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7]);
        QCOMPARE(c[0], 3);
        QCOMPARE(c[3], 6);
        QCOMPARE(c[1] + c[2] + c[4] + c[5] + c[6] + c[7], 0);
        qDeleteAll(measures);
    }

    // The About box: the product block untranslated with the placeholders and
    // the built version, the credit in Italian, a fresh box every time.
    void aboutBox()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        QTranslator italian;
        QVERIFY(italian.load(QStringLiteral(":/resources/zeDICOM_it")));
        QCoreApplication::installTranslator(&italian);
        DialogWindow window(800, 600);
        window.show();
        window.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        QTest::keyClick(&window, Qt::Key_B, Qt::ControlModifier);
        QTest::keyClick(&window, Qt::Key_B, Qt::ControlModifier);
        QCoreApplication::removeTranslator(&italian);
        QCOMPARE(window.runs.size(), 2);
        QCOMPARE(window.texts.size(), 2);
        QCOMPARE(window.texts.at(0), window.texts.at(1));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!window.runs.at(0));
        QVERIFY(!window.runs.at(1));
        const QString text = window.texts.first();
        for (const char* part : {"<h3>Zelvano</h3>", "<h4>Ver. 0.1.0.0</h4>", "<p>by Zelvano Project</p>",
                                 "Example Street 1<br>00000 Exampletown (EX)<br>Exampleland",
                                 "href=\"https://www.example.org\"", "mailto:support@example.org",
                                 ">Email: support@example.org<", "Questo prodotto utilizza il toolkit DICOM DCMTK",
                                 "OFFIS"})
            QVERIFY2(text.contains(QLatin1String(part)), part);
    }
};

QTEST_MAIN(TestWindowPreviews)
#include "tst_window_previews.moc"
