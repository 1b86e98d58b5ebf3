// The window as the program builds it, shown on a real X server (xvfb-run)
// and driven with keys and its menus, once per catalogue: the shortcuts in
// the running program, the tool choice with the calibration question, the
// context menu's flip, and the series commands at "Apply to Series".
#include "ZeCalibrationRegion.h"
#include "ZeDicomImage.h"
#include "ZeDumpWidget.h"
#include "ZeButtonGroup.h"
#include "ZeGridBoxItem.h"
#include "ZePreview.h"
#include "ZeResources.h"
#include "ZeToolBar.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLibraryInfo>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <unistd.h>
#include <vector>

namespace {

int countChanges(ZeGridBoxItem* box, tag_CHANGES::Mode mode)
{
    int n = 0;
    for (const tag_CHANGES* change : box->listOfChanges())
        n += change->mode == mode ? 1 : 0;
    return n;
}

bool allViewsShow(const ScriptedWindow& window, bool bitmap)
{
    for (ZeGridBoxItem* box : window.gridBoxes()) {
        if (!box->view() || (box->view()->cursor().shape() == Qt::BitmapCursor) != bitmap)
            return false;
    }
    return !window.gridBoxes().isEmpty();
}

} // namespace

class TestWindowReal : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium;

private slots:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (xvfb-run)");
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        const QStringList patient{"--patient", "REAL^WINDOW", "--patient-id", "RW1", "--study-uid",
                                  "1.2.826.0.9.16.1"};
        QVERIFY(makeSeries(medium, "SE1", 2, QStringList{"--modality", "SC", "--series-number", "1"} + patient));
        QVERIFY(makeSeries(medium, "SE2", 4, QStringList{"--modality", "CT", "--series-number", "2"} + patient));
        QVERIFY(makeSeries(medium, "SE3", 1, QStringList{"--modality", "XA", "--series-number", "3"} + patient));
        QVERIFY(makeDicomDir(medium));
    }

    void drivenThroughKeysAndMenus_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("it") << "it";
        QTest::newRow("de") << "de";
    }
    void drivenThroughKeysAndMenus()
    {
        QFETCH(QString, language);
        QTranslator ours;
        QTranslator qt;
        if (language != QLatin1String("en")) {
            QVERIFY(ours.load(QStringLiteral(":/resources/zeDICOM_") + language));
            QVERIFY(qt.load(QLibraryInfo::location(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_") +
                            language + QStringLiteral(".qm")));
            QCoreApplication::installTranslator(&ours);
            QCoreApplication::installTranslator(&qt);
        }
        struct Uninstall
        {
            QTranslator* a;
            QTranslator* b;
            ~Uninstall()
            {
                QCoreApplication::removeTranslator(a);
                QCoreApplication::removeTranslator(b);
            }
        } uninstall{&ours, &qt};

        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        // As main makes it; wide enough for the whole advanced bar.
        ScriptedWindow shown(2400, 800);
        ScriptedWindow* window = &shown;
        QString error;
        QVERIFY2(window->init(medium + "/DICOMDIR", error, ZeWindow::SourceCommandLine), qPrintable(error));
        window->show();
        window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window));
        window->openPatient();
        QTRY_VERIFY_WITH_TIMEOUT(window->getCurrentBox() && window->getCurrentBox()->currentImage(), 30000);
        ZeGridBoxItem* box = window->getCurrentBox();
        // The secondary capture first: no spacing of its own.
        QCOMPARE(box->currentImage()->measurementRegions().value(0).physicalDeltaX, -1.0);
        QCOMPARE(box->currentImage()->measurementRegions().value(0).physicalDeltaY, -1.0);

        // Down steps the box by a row, Up back.
        const QString first = box->currentImage()->sopInstanceUid();
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage() && box->currentImage()->sopInstanceUid() != first, 30000);
        QTest::keyClick(window, Qt::Key_Up);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage() && box->currentImage()->sopInstanceUid() == first, 30000);

        // Ctrl+A: the advanced bar.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(window->currentUserLevel(), int(ZeWindow::Advanced));
        ZeToolBar* advanced = window->findChild<ZeToolBar*>("advanced");
        QVERIFY(advanced && advanced->isVisible());

        // Ctrl+W: the window/level tool and its cursor on every view; Ctrl+L the lens.
        QTest::keyClick(window, Qt::Key_W, Qt::ControlModifier);
        QCOMPARE(window->currentAction(), int(ZeWindow::WindowLevel));
        QVERIFY(allViewsShow(*window, true));
        QTest::keyClick(window, Qt::Key_L, Qt::ControlModifier);
        QCOMPARE(window->currentAction(), int(ZeWindow::Lens));

        // "Distance" on the SC image asks for calibration; "Yes" arms it.
        window->questions.clear();
        window->yes = true;
        QAction* distance = windowCommand(window, "Distance");
        QVERIFY(distance && distance->isEnabled());
        distance->trigger();
        QCOMPARE(window->questions.size(), 1);
        QCOMPARE(window->currentAction(), int(ZeWindow::Calibration));

        // The context menu flips the current image.
        QMenu* context = window->createRightClickMenu();
        QVERIFY(context);
        QAction* flip = nullptr;
        for (QAction* action : context->actions()) {
            if (action->text() == QCoreApplication::translate("ZeWindow", "Flip Image Horizontal"))
                flip = action;
        }
        QVERIFY(flip && flip->isVisible());
        flip->trigger();
        QVERIFY(box->currentImage()->horizontalFlip());

        // Ctrl+A back: the hand tool.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(window->currentUserLevel(), int(ZeWindow::Simple));
        QCOMPARE(window->currentAction(), int(ZeWindow::Move));
        QVERIFY(allViewsShow(*window, false));

        // Right: the next series (CT).
        QTest::keyClick(window, Qt::Key_Right);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage() && box->currentImage()->modality() == QLatin1String("CT"),
                                 30000);

        // At "Apply to Series" (Tools menu), "+90°" and Ctrl+F ("Fit") reach
        // every image of the CT series.
        QTest::keyClick(window, Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(window->currentUserLevel(), int(ZeWindow::Advanced));
        QMenu* tools = nullptr;
        for (QAction* action : window->menuBar()->actions()) {
            if (action->text() == QCoreApplication::translate("ZeWindow", "Tools"))
                tools = action->menu();
        }
        QVERIFY(tools && tools->menuAction()->isVisible());
        QAction* series = nullptr;
        for (QAction* action : tools->actions()) {
            if (action->text() == QCoreApplication::translate("ZeWindow", "Apply to Series"))
                series = action;
        }
        QVERIFY(series && series->isEnabled());
        series->trigger();
        QCOMPARE(window->applyTo(), 1);
        QAction* plus = nullptr;
        for (QAction* action : window->findChildren<QAction*>()) {
            if (action->text() == QStringLiteral("+90") + QChar(0x00B0))
                plus = action;
        }
        QVERIFY(plus && plus->isEnabled());
        plus->trigger();
        QTRY_COMPARE(countChanges(box, tag_CHANGES::Rotate), 4);
        // Ctrl+N ("Normal") puts the series' images at natural size, Ctrl+F
        // ("Fit") takes every one of them back.
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        QTRY_VERIFY(box->naturalSizeList().size() > 1);
        // The box places its images again before the next command.
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage(), 30000);
        QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(box->naturalSizeList().isEmpty());
        for (ZeDicomImage* image : box->getCurrentViewDicomImages(true))
            QVERIFY(box->getChanges(image, tag_CHANGES::Rotate));
        // Down after the zoom commands: the whole CT page is on view, so the
        // box goes on to the XA series, whose image becomes current.
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage(), 30000);
        QTest::keyClick(window, Qt::Key_Down);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage() && box->currentImage()->modality() == QLatin1String("XA"),
                                 30000);

    }

    // The dump of an image whose UIDs have the full 64 characters, opened
    // with the box's dump button: at the dialog's first size every UID's
    // cell in every tab is as wide as the whole UID needs, inside the view.
    void dumpShowsWholeUids()
    {
        const QString media = work.path() + "/longuids";
        auto uid = [](const QString& stem) { return stem + QString(64 - stem.size(), QLatin1Char('7')); };
        QVERIFY(QDir().mkpath(media + "/SE1"));
        QVERIFY(runTool(QStringLiteral(ZE_ZEGEN),
                        {"image", "--out", media + "/SE1/IM0001", "--modality", "CT", "--rows", "16", "--cols", "16",
                         "--sop-uid", uid("1.2.826.0.9.55.1."), "--study-uid", uid("1.2.826.0.9.55.2."),
                         "--series-uid", uid("1.2.826.0.9.55.3."), "--patient", "LONG^UID", "--patient-id", "LU1"}));
        QVERIFY(makeDicomDir(media));
        WithOwnSetup<ScriptedWindow> window("[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\naskBeforeQuit=0\n",
                                            1400, 900);
        QVERIFY(openOnScreen(window, media + "/DICOMDIR"));
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage() && box->currentImage()->dicom(), 30000);
        QTRY_VERIFY(box->dumpButton() && box->dumpButton()->isVisible());
        QTest::mouseClick(box->dumpButton(), Qt::LeftButton);
        QPointer<ZeDumpWidget> dialog = box->dumpWidget();
        QVERIFY(dialog && QTest::qWaitForWindowExposed(dialog));
        int uids = 0;
        for (int t = 0; t < dialog->tabs()->count(); ++t) {
            dialog->tabs()->setCurrentIndex(t);
            auto* tab = qobject_cast<InfoTab*>(dialog->tabs()->widget(t));
            QVERIFY(tab);
            QTableView* view = tab->view();
            QTRY_VERIFY(view->isVisible() && view->viewport()->width() > 0);
            QCoreApplication::processEvents();
            for (int r = 0; r < tab->rows().size(); ++r) {
                const ZeDumpRow& row = tab->rows().at(r);
                if (row.vr != QLatin1String("UI") || row.value.size() < 20)
                    continue;
                const QModelIndex cell = view->model()->index(r, 4);
                QCOMPARE(cell.data().toString(), row.value);
                const QRect shown = view->visualRect(cell);
                const QString where = QStringLiteral("%1 %2: %3 of %4 wide, view %5")
                                          .arg(dialog->tabs()->tabText(t), row.description)
                                          .arg(shown.width())
                                          .arg(view->sizeHintForIndex(cell).width())
                                          .arg(view->viewport()->width());
                QVERIFY2(shown.width() >= view->sizeHintForIndex(cell).width(), qPrintable(where));
                QVERIFY2(shown.left() >= 0 && shown.right() < view->viewport()->width(), qPrintable(where));
                ++uids;
            }
        }
        // The SOP, study and series UIDs (the first twice, with the meta
        // information's copy) in "All", and again in the tabs that list them.
        QVERIFY2(uids >= 6, qPrintable(QString::number(uids)));
        dialog->close();
        QTRY_VERIFY(!box->dumpWidget());
        window.close();
    }

    // A mouse click on the MR thumbnail of the dock shows the MR series in the box.
    void clickOnAThumbnailShowsItsSeries()
    {
        const QString media = work.path() + "/thumbnails";
        const QStringList patient{"--patient", "REAL^THUMBNAIL", "--patient-id", "RT1", "--study-uid",
                                  "1.2.826.0.9.31.2"};
        QVERIFY(makeSeries(media, "SE1", 2, QStringList{"--modality", "CT", "--series-number", "1"} + patient));
        QVERIFY(makeSeries(media, "SE2", 3, QStringList{"--modality", "MR", "--series-number", "2"} + patient));
        QVERIFY(makeDicomDir(media));
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window(1200, 800);
        QString error;
        QVERIFY2(window.init(media + "/DICOMDIR", error, ZeWindow::SourceCommandLine), qPrintable(error));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openPatient();
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage() && box->currentImage()->modality() == QLatin1String("CT"),
                                 30000);
        ZeButtonGroup* group = window.getButtonGroup(0);
        QVERIFY(group);
        ZePreview* mr = nullptr;
        for (QAbstractButton* button : group->buttons()) {
            auto* preview = qobject_cast<ZePreview*>(button);
            QTRY_VERIFY_WITH_TIMEOUT(preview->iconLoaded(), 30000);
            if (preview->text().contains(QLatin1String("MR")))
                mr = preview;
        }
        QVERIFY(mr);
        QTRY_VERIFY(mr->isVisible() && !mr->visibleRegion().isEmpty());
        QTest::mouseClick(mr, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage() && box->currentImage()->modality() == QLatin1String("MR"),
                                 30000);
        QVERIFY(mr->isChecked());
        QCOMPARE(box->currentSeries(), group->id(mr));
    }
};

// Runs itself under a private Xvfb (xvfb-run) when there is no X display, so
// that the window is a real one with real key handling.
int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && !qEnvironmentVariableIsSet("ZE_UNDER_XVFB")) {
        qputenv("ZE_UNDER_XVFB", "1");
        std::vector<char*> args;
        static char xvfbRun[] = "xvfb-run", auto_[] = "-a", server[] = "-s",
                    screen[] = "-screen 0 2560x1024x24";
        args.insert(args.end(), {xvfbRun, auto_, server, screen});
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp(xvfbRun, args.data());
        // No xvfb-run: go on; the test skips without an X server.
    }
    if (!qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication app(argc, argv);
    TestWindowReal test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window_real.moc"
