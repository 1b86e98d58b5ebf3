// The box's top bar and its menus: what the bar shows by layout mode, user
// level and box number, the series, presets and link menus, and the
// series description and key-object identity.
#include "ZeBoxIdentityFrame.h"
#include "ZeDicom.h"
#include "ZeFakeHost.h"
#include "ZeMenu.h"
#include "ZePreviewsBarListMenuAction.h"
#include "ZeScreenFont.h"
#include "ZeSeriesDescriptionButton.h"
#include "ZeViewerTestNodes.h"

#include <QActionGroup>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using Lists = QList<QList<ZeDicomDirNode*>*>;

// Fixes all the look and feature arguments, so that tests differ only in host, box number and
// series. The bar is set up during construction, so the host's mode and user level must be set
// before this call. The caller owns the box; the series lists are handed over and not deleted by
// the tests.
ZeGridBoxItem* barBox(FakeHost* host, int number, Lists lists)
{
    return new ZeGridBoxItem(number, lists, true, true, true, true, QColor(Qt::black), QFont(QStringLiteral("Arial")),
                             QColor(Qt::white), QPen(Qt::green), 10, 2, false, false, QColor(Qt::green),
                             QColor(Qt::blue), QColor(Qt::blue), 4.0, false, host);
}

// A series of one node whose record type marks it as a key object. The prefix K gives the node the
// UID K0.
QList<ZeDicomDirNode*>* keyObjectSeries(const QString& prefix)
{
    QList<ZeDicomDirNode*>* series = plainSeries(prefix, 1);
    series->first()->setDirectoryRecordType(QStringLiteral("KEY OBJECT DOC"));
    return series;
}

// Makes a series menu entry as the window would offer it. The SOP instance UID serves as the
// entry's text and as the sSOP of its element, so a test can compare one with the other. The
// element is stored both through setElement and as the action's data.
ZePreviewsBarListMenuAction* entryFor(const ZeDicomDirNode* node, QObject* owner)
{
    auto* entry = new ZePreviewsBarListMenuAction(node->referencedSopInstanceUid(), owner);
    tag_BUFFER_ELEMENT element;
    element.sSOP = node->referencedSopInstanceUid();
    element.iFrameNumber = node->frameNumber();
    element.sType = node->directoryRecordType();
    entry->setElement(element);
    entry->setData(QVariant::fromValue(element));
    return entry;
}

// Most boxes here are never put on screen, where isVisible would be false for every child.
// isVisibleTo asks whether the widget would show if the box did. A null widget counts as not
// shown.
bool shown(const QWidget* widget, const QWidget* box)
{
    return widget && widget->isVisibleTo(box);
}

// Reads the highlight from its colour in the style sheet; a null frame is not highlighted.
bool highlighted(const QWidget* frame)
{
    return frame && frame->styleSheet().contains(QLatin1String("#FFCC00"));
}

// Leaves out separators, so an index into this list is not always an index into the menu's
// actions.
QStringList texts(const QMenu* menu)
{
    QStringList result;
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator())
            result << action->text();
    }
    return result;
}

// Lays out bin and config side by side under the root, writes window.ini into config and returns
// the bin folder. The file is closed when the QFile goes out of scope, so its content is on disk
// before a box reads it.
QString presetBin(const QString& root, const QByteArray& windowIni)
{
    QDir(root).mkpath(QStringLiteral("bin"));
    QDir(root).mkpath(QStringLiteral("config"));
    QFile file(root + QStringLiteral("/config/window.ini"));
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(windowIni);
    return root + QStringLiteral("/bin");
}

QString widgetsFixture(const QString& name)
{
    return QStringLiteral(ZE_FIXTURES_DIR "/widgets/info/") + name;
}

// Loads the file but neither renders it nor takes a reference, so the caller can simply keep the
// image in a unique_ptr.
ZeDicomImage* imageOf(const QString& name)
{
    auto* dicom = new ZeDicom(widgetsFixture(name));
    dicom->load();
    return new ZeDicomImage(dicom);
}

} // namespace

class TstBoxBar : public QObject
{
    Q_OBJECT

private slots:
    // Runs after each test and each data row, also when a check failed. It removes the screen size
    // source that presetsMenu installs, so no later test sees a made-up screen.
    void cleanup() { ZeScreenFont::setScreenSizeSource({}); }
    void barVisibility_data();
    void barVisibility();
    void displayModeAndNumber();
    void seriesMenu_data();
    void seriesMenu();
    void seriesShownElsewhereIsDisabled();
    void presetsMenu_data();
    void presetsMenu();
    void checkCurrentSeriesActions();
    void linkMenuOfThreeBoxes();
    void advancedLevelTwiceRestoresTheSimpleBar();
    void seriesDescription_data();
    void seriesDescription();
    void identityFollowsTheSeries();
};

void TstBoxBar::barVisibility_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("openGL");
    QTest::addColumn<int>("user");
    QTest::addColumn<int>("number");
    // description, close shown, close enabled, key shown, frame highlighted,
    // WW/WL and SERIES shown, number label shown, dump shown
    QTest::addColumn<QVector<bool>>("expected");
    using V = QVector<bool>;
    // Slot 5 is the WW/WL button and slot 6 the series button, while slot 7 stands for both the
    // display-mode button and the number label.
    QTest::newRow("mode 0, simple, box 0") << 0 << false << 0 << 0 << V{true, false, false, false, false, false, false, false, false};
    // The close button is enabled although hidden: its enabled state follows mode and box number,
    // not the user level.
    QTest::newRow("mode 0, simple, box 1") << 0 << false << 0 << 1 << V{true, false, true, false, false, false, false, false, false};
    QTest::newRow("mode 0, advanced, box 0") << 0 << false << 1 << 0 << V{true, false, false, false, false, true, true, true, true};
    QTest::newRow("mode 0, advanced, box 1") << 0 << false << 1 << 1 << V{true, true, true, false, false, true, true, true, true};
    // In mode 1 box 0 carries the key mark and the highlighted frame even though the test gives it
    // a plain series.
    QTest::newRow("mode 1, simple, box 0") << 1 << false << 0 << 0 << V{true, false, true, true, true, false, false, false, false};
    QTest::newRow("mode 1, simple, box 1") << 1 << false << 0 << 1 << V{true, false, true, false, false, false, false, false, false};
    QTest::newRow("mode 1, advanced, box 0") << 1 << false << 1 << 0 << V{true, true, true, true, true, true, true, true, true};
    QTest::newRow("OpenGL, advanced, box 1") << 3 << true << 1 << 1 << V{false, false, false, false, false, false, true, true, false};
}

// Checks the bar straight after construction, with no update call in between, so the expected
// state must come from the host settings alone.
void TstBoxBar::barVisibility()
{
    QFETCH(int, mode);
    QFETCH(bool, openGL);
    QFETCH(int, user);
    QFETCH(int, number);
    QFETCH(QVector<bool>, expected);
    FakeHost host;
    host.mode = mode;
    host.openGL = openGL;
    host.user = user;
    std::unique_ptr<ZeGridBoxItem> box(barBox(&host, number, {plainSeries(QStringLiteral("A"), 3)}));
    const QWidget* b = box.get();
    QCOMPARE(shown(box->seriesDescriptionButton(), b), expected[0]);
    QCOMPARE(shown(box->closeButton(), b), expected[1]);
    QCOMPARE(box->closeButton()->isEnabled(), expected[2]);
    QCOMPARE(shown(box->boxIdentityLabel(), b), expected[3]);
    QCOMPARE(highlighted(box->boxIdentityFrame()), expected[4]);
    // Uses the same slot as the highlight, as the frame must be visible exactly when it is
    // highlighted.
    QCOMPARE(shown(box->boxIdentityFrame(), b), expected[4]);
    QCOMPARE(shown(box->defaultWindowsButton(), b), expected[5]);
    QCOMPARE(shown(box->previewsButton(), b), expected[6]);
    QCOMPARE(shown(box->displayModeButton(), b), expected[7]);
    QCOMPARE(shown(box->boxNumberLabel(), b), expected[7]);
    // The dump button shows on the advanced bar outside the OpenGL layout;
    // the expand button on the advanced bar of layout modes 1 and 2.
    QCOMPARE(shown(box->dumpButton(), b), expected[8]);
    // Computed here instead of kept in the table. Among the rows, only mode 1 at the advanced
    // level gives true.
    QCOMPARE(shown(box->fullScreenButton(), b), user == 1 && (mode == 1 || mode == 2));
    if (expected[3]) {
        auto* label = qobject_cast<QLabel*>(box->boxIdentityLabel().data());
        QVERIFY(label && !label->pixmap(Qt::ReturnByValue).isNull());
    }
}

void TstBoxBar::displayModeAndNumber()
{
    FakeHost host;
    host.user = 1;
    QList<ZeDicomDirNode*>* cine = plainSeries(QStringLiteral("M"), 1);
    // A multi-frame first node is what makes the box start in cine mode; the plain series further
    // down starts in still mode.
    cine->first()->setMultiFrame(true);
    std::unique_ptr<ZeGridBoxItem> box(barBox(&host, 0, {cine}));
    // The button texts are padded with blanks to six characters, here and in the 2D case.
    QCOMPARE(box->displayModeButton()->text(), QStringLiteral("CINE  "));
    QVERIFY(box->displayModeAction(ZeGridBoxItem::Cine)->isChecked());
    QVERIFY(!box->displayModeAction(ZeGridBoxItem::Still)->isChecked());
    QCOMPARE(box->boxNumberLabel()->text(), QStringLiteral("1"));
    // Box numbers count from 0 and the label from 1, so 0 reads as 1 and 2 reads as 3.
    box->setBoxNumber(2);
    QCOMPARE(box->boxNumberLabel()->text(), QStringLiteral("3"));

    std::unique_ptr<ZeGridBoxItem> still(barBox(&host, 1, {plainSeries(QStringLiteral("S"), 2)}));
    QCOMPARE(still->displayModeButton()->text(), QStringLiteral("2D    "));
    QVERIFY(still->displayModeAction(ZeGridBoxItem::Still)->isChecked());
    // Without series the display-mode button is hidden.
    std::unique_ptr<ZeGridBoxItem> empty(barBox(&host, 2, {}));
    QVERIFY(!shown(empty->displayModeButton(), empty.get()));
    QVERIFY(!empty->linkMenu());
}

void TstBoxBar::seriesMenu_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("openGL");
    QTest::addColumn<int>("number");
    QTest::addColumn<QStringList>("texts");
    // The main box starts with the whole study (its head entry checked and
    // disabled); a box added by a layout change offers it.
    QTest::addColumn<bool>("showsAll");
    QTest::newRow("mode 0, box 0") << 0 << false << 0 << QStringList{"All series", "A0", "B0", "K0"} << true;
    QTest::newRow("mode 0, box 1") << 0 << false << 1 << QStringList{"All series", "A0", "B0", "K0"} << false;
    // In mode 1 the series are split: box 0 offers only the key objects, under a head entry of its
    // own, and the other boxes offer the rest.
    QTest::newRow("mode 1, box 0") << 1 << false << 0 << QStringList{"All bookmarks series", "K0"} << true;
    QTest::newRow("mode 1, box 1") << 1 << false << 1 << QStringList{"All series", "A0", "B0"} << true;
    QTest::newRow("mode 1, box 2") << 1 << false << 2 << QStringList{"All series", "A0", "B0"} << false;
    // An empty list of texts means that no menu at all is expected.
    QTest::newRow("mode 3 without OpenGL") << 3 << false << 0 << QStringList{} << false;
}

// Offers the same three window entries to every box and checks which of them the box takes over
// for its mode and number.
void TstBoxBar::seriesMenu()
{
    QFETCH(int, mode);
    QFETCH(bool, openGL);
    QFETCH(int, number);
    QFETCH(QStringList, texts);
    QFETCH(bool, showsAll);
    FakeHost host;
    host.mode = mode;
    host.openGL = openGL;
    QObject owner;
    std::unique_ptr<ZeDicomDirNode> a(plainNode(QStringLiteral("A0"), 0));
    std::unique_ptr<ZeDicomDirNode> b(plainNode(QStringLiteral("B0"), 0));
    QList<ZeDicomDirNode*>* key = keyObjectSeries(QStringLiteral("K"));
    for (const ZeDicomDirNode* node : {a.get(), b.get(), key->first()})
        host.seriesMenuEntries << entryFor(node, &owner);
    // The box gets only the key series. Nodes a and b serve just to make entries, so they stay
    // with the test.
    std::unique_ptr<ZeGridBoxItem> box(barBox(&host, number, {key}));
    if (texts.isEmpty()) {
        QVERIFY(!box->seriesMenu());
        return;
    }
    QVERIFY(box->seriesMenu());
    // The leading colons are needed because the fetched variable texts hides the helper function
    // of the same name.
    QCOMPARE(::texts(box->seriesMenu()), texts);
    QCOMPARE(box->previewsButton()->menu(), box->seriesMenu().data());
    QAction* head = box->seriesMenu()->actions().first();
    const bool hasHead = texts.first().startsWith(QLatin1String("All"));
    if (hasHead) {
        // The head entry is checked and disabled while the box shows everything, and free to
        // choose otherwise, so the two states are opposites.
        QCOMPARE(head->isEnabled(), !showsAll);
        QCOMPARE(head->isChecked(), showsAll);
        QVERIFY(box->actionsMenu()->actions().contains(head));
        QCOMPARE(box->allSeriesAction().data(), head);
    }
    // The entries are the box's own copies, with the element of the window's entry.
    auto* last = qobject_cast<ZePreviewsBarListMenuAction*>(box->seriesMenu()->actions().last());
    QVERIFY(last && last->parent() == box.get() && last->isCheckable() && last->isEnabled());
    // The window's entries stay untouched in the host's list; the box must have made a new action.
    QVERIFY(!host.seriesMenuEntries.contains(last));
    QCOMPARE(last->element().sSOP, texts.last());
}

void TstBoxBar::seriesShownElsewhereIsDisabled()
{
    FakeHost host;
    QObject owner;
    std::unique_ptr<ZeDicomDirNode> a(plainNode(QStringLiteral("A0"), 0));
    std::unique_ptr<ZeDicomDirNode> b(plainNode(QStringLiteral("B0"), 0));
    host.seriesMenuEntries << entryFor(a.get(), &owner) << entryFor(b.get(), &owner);
    std::unique_ptr<ZeGridBoxItem> one(barBox(&host, 1, {plainSeries(QStringLiteral("B"), 1)}));
    // Box 1 shows B: its entry (after the all-series entry and A) checked and disabled.
    QAction* shownInOne = one->actionsMenu()->actions().at(2);
    // Sets by hand the state that box 1 would have while it shows series B.
    shownInOne->setChecked(true);
    shownInOne->setEnabled(false);
    // Must be in place before box 0 is built, because the new box takes the disabled entries from
    // the others during construction. The index is the box number, and slot 0 is null as that box
    // does not exist yet.
    host.boxes = {nullptr, one.get()};
    std::unique_ptr<ZeGridBoxItem> zero(barBox(&host, 0, {plainSeries(QStringLiteral("A"), 1)}));
    const QList<QAction*> entries = zero->actionsMenu()->actions();
    QCOMPARE(entries.size(), 3);
    QVERIFY(entries.at(1)->isEnabled());
    // The entries are the head, A and B. B is disabled here only because box 1 shows it.
    QVERIFY(!entries.at(2)->isEnabled());
}

void TstBoxBar::presetsMenu_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QString>("sheet");
    const QByteArray two = "[1]\nName=Lung\nWindow=1500\nLevel=-600\n[2]\nName=Bone\nWindow=2000\nLevel=300\n";
    QTest::newRow("1920x1080, window 1600") << two << QSize(1920, 1080) << QStringLiteral("QMenu { width: 320;}");
    QTest::newRow("large screen") << two << QSize(2560, 1600)
                                  << QStringLiteral("QMenu { width: 150; font-size: 20px; }");
    // This file holds no preset. The null sheet tells the test to expect neither a menu nor one on
    // the button.
    QTest::newRow("empty window.ini") << QByteArray("[]\n") << QSize(1920, 1080) << QString();
}

void TstBoxBar::presetsMenu()
{
    QFETCH(QByteArray, ini);
    QFETCH(QSize, screen);
    QFETCH(QString, sheet);
    // Captures the size by value, since the source stays installed after this function has
    // returned, until cleanup clears it.
    ZeScreenFont::setScreenSizeSource([screen](int) { return screen; });
    QTemporaryDir temp;
    FakeHost host;
    host.user = 1;
    host.hostWidth = 1600;
    std::unique_ptr<ZeGridBoxItem> box(barBox(&host, 0, {plainSeries(QStringLiteral("A"), 1)}));
    // The presets are read relative to the bin folder, so the folder must be set before the menu
    // is looked at.
    box->setPresetFolder(presetBin(temp.path(), ini));
    // A QPointer turns null when the menu is deleted, which the last check relies on.
    QPointer<ZeMenu> menu = box->defaultWindowsMenu();
    if (sheet.isEmpty()) {
        QVERIFY(!menu);
        QVERIFY(!box->defaultWindowsButton()->menu());
        return;
    }
    QVERIFY(menu);
    QCOMPARE(box->defaultWindowsButton()->menu(), menu.data());
    QCOMPARE(menu->styleSheet(), sheet);
    QCOMPARE(menu->title(), QStringLiteral("WL/WW"));
    const QList<QAction*> actions = menu->actions();
    // Original (hidden until an image is current), separator, manual, separator, presets.
    QCOMPARE(actions.size(), 6);
    QCOMPARE(actions.at(0), box->originalWindowLevelAction().data());
    QVERIFY(!actions.at(0)->isVisible());
    QCOMPARE(actions.at(2)->text(), QStringLiteral("Set WW/WL manually"));
    QCOMPARE(actions.at(4)->iconText(), QStringLiteral("Lung"));
    // The data is the index of the preset counted from 0, although its section in the file is [1].
    QCOMPARE(actions.at(4)->data().toInt(), 0);
    QCOMPARE(actions.at(5)->statusTip(), QStringLiteral("Bone WL :300 WW: 2000"));
    QCOMPARE(box->windowPresets().size(), 2);
    // The menu goes with its box.
    box.reset();
    // The menu need not be gone the moment the box is, so the event loop gets up to a second to
    // finish the deletion.
    QVERIFY(QTest::qWaitFor([&menu]() { return menu.isNull(); }, 1000));
}

void TstBoxBar::checkCurrentSeriesActions()
{
    FakeHost host;
    QObject owner;
    QList<ZeDicomDirNode*>* a = plainSeries(QStringLiteral("A"), 1);
    QList<ZeDicomDirNode*>* b = plainSeries(QStringLiteral("B"), 1);
    host.seriesMenuEntries << entryFor(a->first(), &owner) << entryFor(b->first(), &owner);
    std::unique_ptr<ZeGridBoxItem> box(barBox(&host, 0, {a, b}));
    const QList<QAction*> entries = box->actionsMenu()->actions();
    QCOMPARE(entries.size(), 3);
    // Writes each entry as two characters, x or - for checked and e or d for enabled, so xd is the
    // entry of a series being shown.
    auto states = [&entries]() {
        QStringList result;
        for (const QAction* entry : entries)
            result << QStringLiteral("%1%2").arg(entry->isChecked() ? "x" : "-").arg(entry->isEnabled() ? "e" : "d");
        return result;
    };
    // Without nodes only the current series' entry is checked and disabled.
    box->setCurrentSeries(1);
    box->checkCurrentSeriesActions({});
    // Series 1 is B, and its entry is the third because the all-series entry comes first.
    QCOMPARE(states(), (QStringList{"-e", "-e", "xd"}));
    // With nodes, the entries of their series.
    std::unique_ptr<ZeDicomDirNode> first(plainNode(QStringLiteral("A0"), 0));
    // This node is a different object from the one in the box and only has the same UID, A0, so
    // the match cannot rest on the pointer. The entry of B becomes free again although B is still
    // the current series.
    box->checkCurrentSeriesActions({first.get()});
    QCOMPARE(states(), (QStringList{"-e", "xd", "-e"}));
}

void TstBoxBar::linkMenuOfThreeBoxes()
{
    FakeHost host;
    host.user = 1;
    std::unique_ptr<ZeGridBoxItem> b0(barBox(&host, 0, {plainSeries(QStringLiteral("A"), 2)}));
    std::unique_ptr<ZeGridBoxItem> b1(barBox(&host, 1, {plainSeries(QStringLiteral("B"), 2)}));
    std::unique_ptr<ZeGridBoxItem> b2(barBox(&host, 2, {plainSeries(QStringLiteral("C"), 2)}));
    std::unique_ptr<ZeGridBoxItem> empty(barBox(&host, 3, {}));
    // The link menus list the other boxes known to the host, so all of them must be registered
    // before the update calls.
    host.boxes = {b0.get(), b1.get(), b2.get(), empty.get()};
    for (ZeGridBoxItem* box : host.boxes)
        box->updateLinkButton();
    // Box 2 links itself with box 0.
    QAction choose;
    // The action's data is the number of the box to link with, counted from 0.
    choose.setData(0);
    b2->linkBoxWith(&choose);
    QCOMPARE(b2->linkedBox().data(), b0.get());
    // Both ends are refreshed, as the link changes what each of the two menus offers.
    b0->updateLinkButton();
    b2->updateLinkButton();

    QVERIFY(b0->linkMenu());
    // Box 2 is already linked to this box and is therefore not offered here; only the middle box
    // is left. Its text shows number 2 while its data holds 1.
    QCOMPARE(texts(b0->linkMenu()), QStringList{QString::fromUtf8("box n\u00b0: 2")});
    QCOMPARE(b0->linkMenu()->actions().first()->data().toInt(), 1);
    QVERIFY(shown(b0->linkButton(), b0.get()));
    QCOMPARE(b0->linkButton()->text(), QStringLiteral("Sync with  "));

    const QList<QAction*> entries = b2->linkMenu()->actions();
    QCOMPARE(texts(b2->linkMenu()), (QStringList{QString::fromUtf8("box n\u00b0: 1"), QString::fromUtf8("box n\u00b0: 2")}));
    // The menu of the box that made the link still lists its partner, with a check mark.
    QVERIFY(entries.at(0)->isChecked());
    QVERIFY(!entries.at(1)->isChecked());
    // A box without series has no link menu and no button.
    QVERIFY(!empty->linkMenu());
    QVERIFY(!shown(empty->linkButton(), empty.get()));

    // At the simple level the button stays hidden, menu or not.
    host.user = 0;
    // The changed user level takes effect on the button only with this update. The menu itself is
    // still there.
    b0->updateLinkButton();
    QVERIFY(b0->linkMenu());
    QVERIFY(!shown(b0->linkButton(), b0.get()));
}

void TstBoxBar::advancedLevelTwiceRestoresTheSimpleBar()
{
    FakeHost host;
    // Box number 1 matters here: in mode 0 the bar of box 0 shows no close button even at the
    // advanced level.
    std::unique_ptr<ZeGridBoxItem> box(barBox(&host, 1, {plainSeries(QStringLiteral("A"), 2)}));
    auto visible = [&box]() {
        QVector<bool> v;
        // The casts give the braced list one common type. The order is display mode, series,
        // WW/WL, close, number and description.
        for (QWidget* w : {static_cast<QWidget*>(box->displayModeButton()), static_cast<QWidget*>(box->previewsButton()),
                           static_cast<QWidget*>(box->defaultWindowsButton()), static_cast<QWidget*>(box->closeButton()),
                           static_cast<QWidget*>(box->boxNumberLabel()), static_cast<QWidget*>(box->seriesDescriptionButton())})
            v << shown(w, box.get());
        return v;
    };
    const QVector<bool> simple = visible();
    QCOMPARE(simple, (QVector<bool>{false, false, false, false, false, true}));
    // Switches the bar directly without touching the host's user level.
    box->showAdvancedBar(true);
    QCOMPARE(visible(), (QVector<bool>{true, true, true, true, true, true}));
    box->showAdvancedBar(false);
    // Going back must hide everything again but the description.
    QCOMPARE(visible(), simple);
}

void TstBoxBar::seriesDescription_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("patient");
    QTest::addColumn<QString>("text");
    // The patient name comes from the series node and the description from the file. Markup in a
    // description must reach the button's text unchanged.
    QTest::newRow("name and description") << "MARKUP" << "WIDGET TEST" << "WIDGET TEST / <b>x</b>";
    QTest::newRow("name only") << "NODESC" << "WIDGET TEST" << "WIDGET TEST";
    QTest::newRow("description only") << "MARKUP" << "" << "<b>x</b>";
    // With neither part known, the separator alone remains.
    QTest::newRow("neither") << "NODESC" << "" << " / ";
}

void TstBoxBar::seriesDescription()
{
    QFETCH(QString, file);
    QFETCH(QString, patient);
    QFETCH(QString, text);
    FakeHost host;
    QList<ZeDicomDirNode*>* series = plainSeries(QStringLiteral("A"), 2);
    // The name goes on the first node of the series, and must be set before the box is built from
    // it.
    series->first()->setPatientName(patient);
    std::unique_ptr<ZeGridBoxItem> box(barBox(&host, 0, {series}));
    std::unique_ptr<ZeDicomImage> image(imageOf(file));
    std::unique_ptr<ZeDicomImage> other(imageOf(QStringLiteral("PLAIN")));
    box->updateSeriesDescriptionButton(image.get(), 0);
    QCOMPARE(box->seriesDescriptionButton()->fullText(), text);
    QCOMPARE(box->seriesDescriptionButton()->shownSeriesIndex(), 0);
    QPointer<ZeInformationMenu> menu = box->informationMenu();
    QVERIFY(menu);
    // Another image of the same series keeps the text and the panel.
    box->updateSeriesDescriptionButton(other.get(), 0);
    QCOMPARE(box->seriesDescriptionButton()->fullText(), text);
    QCOMPARE(box->informationMenu().data(), menu.data());
    // The panel opens and closes from the button.
    box->resize(500, 400);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QVERIFY(menu->isHidden());
    // The same button toggles the panel: the first click opens it and the second closes it.
    box->seriesDescriptionButton()->click();
    QVERIFY(!menu->isHidden());
    box->seriesDescriptionButton()->click();
    QVERIFY(menu->isHidden());
}

void TstBoxBar::identityFollowsTheSeries()
{
    FakeHost host;
    host.user = 1;
    std::unique_ptr<ZeGridBoxItem> box(
        barBox(&host, 1, {keyObjectSeries(QStringLiteral("K")), plainSeries(QStringLiteral("A"), 2)}));
    auto* label = qobject_cast<QLabel*>(box->boxIdentityLabel().data());
    QVERIFY(label);
    // The key-object series is among the box's lists, but that alone does not bring up the mark.
    QVERIFY(!shown(label, box.get()));
    box->setCurrentSeries(0);
    // setCurrentSeries is followed by this call each time; the checks look at the mark only after
    // both.
    box->updateBoxIdentity();
    QVERIFY(shown(label, box.get()));
    QVERIFY(shown(box->boxIdentityFrame(), box.get()));
    QVERIFY(highlighted(box->boxIdentityFrame()));
    QVERIFY(!label->pixmap(Qt::ReturnByValue).isNull());
    box->setCurrentSeries(1);
    box->updateBoxIdentity();
    // A plain series takes away the label and the highlight again, so nothing of the key object
    // may linger on the bar.
    QVERIFY(!shown(label, box.get()));
    QVERIFY(!highlighted(box->boxIdentityFrame()));
}

// Supplies main with the application object that widgets need. The moc include has to follow the
// class, which is declared in this source file.
QTEST_MAIN(TstBoxBar)
#include "tst_box_bar.moc"
