// The window's actions, menus and tool bars: the shortcuts in every catalogue,
// the menu bar by layout, the choice menus, and the two tool bars by setup
// and user level.
#include "ZeGridBoxItem.h"
#include "ZeGridButton.h"
#include "ZeResources.h"
#include "ZeToolBar.h"
#include "ZeToolButton.h"
#include "ZeWindowTestKit.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLayout>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace {

// Every shortcut source string of the window.
const char* const shortcutSources[] = {
    "Ctrl+O", "Ctrl+Shift+O", "Ctrl+Q",  "Ctrl+R", "Ctrl+K", "Ctrl+Shift+S", "Ctrl+X", "Ctrl+Shift+L",
    "Ctrl+I", "F1",           "F5",      "Ctrl+H", "Ctrl+Shift+N", "Ctrl+B", "Shift+T", "Shift+B",
    "Shift+S", "Shift+L",     "Shift+A", "Shift+R", "Shift+C", "Ctrl+Up", "Down",    "Up",
    "Right",  "Left",         "Ctrl+W",  "Ctrl+D", "Ctrl+L", "Ctrl+Shift+P", "Ctrl+F", "Ctrl+N", "Ctrl+A"};

// Searches all descendants and returns the first action whose text matches exactly, mnemonic "&"
// included. Actions that open a submenu are skipped, so a submenu title never hides a plain entry
// of the same text. Hidden and disabled actions are found too, which is why tests check
// isVisible() on the result. Null when nothing matches.
QAction* actionWithText(const QObject* window, const QString& text)
{
    for (QAction* action : window->findChildren<QAction*>()) {
        if (action->text() == text && !action->menu())
            return action;
    }
    return nullptr;
}

// The title must match exactly, so the help menu is "&?". A menu whose title is hidden is still
// returned, which lets tests inspect "Tools" at the simple level.
QMenu* barMenu(QMainWindow& window, const QString& title)
{
    for (QAction* action : window.menuBar()->actions()) {
        if (action->text() == title)
            return action->menu();
    }
    return nullptr;
}

// Separators become "-" and hidden entries are listed like visible ones, so a match here says
// nothing about visibility.
QStringList texts(const QList<QAction*>& actions)
{
    QStringList list;
    for (const QAction* action : actions)
        list << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return list;
}

// Hidden menus count as well: this tells which menus were built, not which the user sees.
QStringList barTitles(QMainWindow& window)
{
    QStringList titles;
    for (const QAction* action : window.menuBar()->actions()) {
        if (!action->isSeparator())
            titles << action->text();
    }
    return titles;
}

// The keys the window binds: every action's shortcuts and every button's.
QList<QKeySequence> boundKeys(const QWidget& window)
{
    // Duplicates are kept on purpose, because noSharedKeys() counts how often each key occurs.
    QList<QKeySequence> keys;
    for (const QAction* action : window.findChildren<QAction*>()) {
        for (const QKeySequence& key : action->shortcuts())
            keys << key;
    }
    // A button holds its own shortcut outside any action, so both kinds have to be collected.
    // Buttons without a key are skipped, otherwise their empty sequences would count as one shared
    // key.
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->shortcut().isEmpty())
            keys << button->shortcut();
    }
    return keys;
}

// Looks the bar up by object name, in the tests "advanced" or "user". Null while no such bar
// exists, as after resetMenus() for the advanced one.
ZeToolBar* bar(QMainWindow& window, const char* name)
{
    return window.findChild<ZeToolBar*>(QString::fromLatin1(name));
}

// The tool tip identifies the button because its text can be empty, as with
// showTextOnToolbarIcons=0. Passing one bar as parent keeps buttons elsewhere in the window out of
// the search.
QAbstractButton* buttonWithToolTip(QWidget* parent, const QString& tip)
{
    for (QAbstractButton* button : parent->findChildren<QAbstractButton*>()) {
        if (button->toolTip() == tip)
            return button;
    }
    return nullptr;
}

} // namespace

// Qt Test runs initTestCase() first and each "_data" slot before the test it feeds. Only the
// medium and the English key list are shared, and they are not changed after initTestCase(). Each
// test makes its own temporary directory, then the setup, then the window, so that the window
// starts with that setup in place.
class TestWindowActions : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    // Lies inside `work` and disappears with it when the test object is destroyed.
    QString medium; // one patient, one CT series of 3 images
    // Reference for noSharedKeys(): all keys bound with no catalogue loaded by the test, the
    // advanced bar's buttons and duplicates included.
    QList<QKeySequence> englishKeys;

    // A window of the setup `ini` with the medium's patient open.
    std::unique_ptr<ScriptedWindow> openWindow(TestSetup&)
    {
        // Wide enough for the whole advanced bar (a bar hides what does not fit).
        std::unique_ptr<ScriptedWindow> window(new ScriptedWindow(2400, 800));
        // QVERIFY leaves a function with a plain return and cannot be used in one that returns a
        // value. A failed opening is therefore reported as null, and the caller must check the
        // pointer before using it.
        if (!openOnScreen(*window, medium + "/DICOMDIR", WindowShown::Active))
            return nullptr;
        return window;
    }

private slots:
    // If a check fails here, Qt Test runs none of the test functions, so they may rely on the
    // medium and on englishKeys.
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        QVERIFY(makeSeries(medium, "SE1", 3, {"--patient", "ACTIONS^MENUS", "--patient-id", "A1"}));
        QVERIFY(makeDicomDir(medium));
        // The order of these declarations matters in every test: locals are destroyed in reverse,
        // so the window goes first, then the setup, and the directory last.
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window;
        window.addAdvancedMenu(); // no box: builds the advanced bar, stays simple
        englishKeys = boundKeys(window);
        QVERIFY(!englishKeys.isEmpty());
    }

    // With Qt's catalogue, each catalogue's string parses natively to the key
    // of the English string; without it the fallback still gives that key.
    // The German catalogue names the navigation keys as page keys ("Bild
    // auf", "Bild ab", "Strg+Bild auf"), which the window reads as Page Up and
    // Page Down (Ctrl+Up stays when "Strg" cannot be read without Qt's own).
    void shortcutTable_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("source");
        // Three languages times 33 sources give 99 rows. A row is named by both, for example "de
        // Ctrl+Up", so a failure shows the catalogue and the key.
        for (const char* language : {"en", "it", "de"}) {
            for (const char* source : shortcutSources)
                QTest::newRow(QByteArray(language).append(' ').append(source).constData()) << language << source;
        }
    }
    void shortcutTable()
    {
        QFETCH(QString, language);
        QFETCH(QString, source);
        const QByteArray latin = source.toLatin1();
        // The portable form does not depend on the installed translators, so the expected key
        // stays the same under every catalogue.
        const QKeySequence intended(source, QKeySequence::PortableText);
        // One key combination, neither an empty sequence (count 0) nor a chord of several strokes
        // such as "Ctrl+K, Ctrl+B" (count 2).
        QCOMPARE(intended.count(), 1);
        const bool german = language == QLatin1String("de");
        // The sources whose German key differs from the English one. In the row "de Up" the
        // expected key is Page Up, while "de F5" is not in the map and must stay F5.
        const QMap<QString, QKeySequence> germanPages{{"Up", QKeySequence(Qt::Key_PageUp)},
                                                      {"Down", QKeySequence(Qt::Key_PageDown)},
                                                      {"Ctrl+Up", QKeySequence(Qt::CTRL | Qt::Key_PageUp)}};
        const bool pageKey = german && germanPages.contains(source);
        {
            // Each round has a block of its own, so the window, setup and catalogues of the first
            // are destroyed before the second round starts.
            Catalogues catalogues(language, true);
            QVERIFY(catalogues.loaded);
            const QString translated = QCoreApplication::translate("ZeWindow", latin.constData());
            // The page key rows are left out because their translation is meant to read as another
            // key than the source. They are checked through the window's own answer below.
            if (!pageKey)
                QCOMPARE(QKeySequence(translated, QKeySequence::NativeText), intended);
            QTemporaryDir root;
            TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
            ScriptedWindow window;
            QCOMPARE(window.shortcutFor(latin.constData()), pageKey ? germanPages.value(source) : intended);
        }
        {
            Catalogues catalogues(language, false);
            QVERIFY(catalogues.loaded);
            QTemporaryDir root;
            TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
            // Must be registered before the window is built, since the warning is given during
            // construction. It is also a check: Qt Test fails the row if the announced message
            // never comes.
            if (pageKey && source == QLatin1String("Ctrl+Up"))
                QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Shortcut .*Strg.*Ctrl\\+Up"));
            ScriptedWindow window;
            // Without Qt's catalogue "Up" and "Down" are still expected as Page Up and Page Down.
            // "Ctrl+Up" is the one page row that keeps the English key, so pageRead is false for
            // it.
            const bool pageRead = pageKey && source != QLatin1String("Ctrl+Up");
            QCOMPARE(window.shortcutFor(latin.constData()), pageRead ? germanPages.value(source) : intended);
        }
    }

    // Per catalogue no two entries share a key (the Ctrl+A buttons excepted),
    // none takes a key of the key handler, and every key is the English one.
    void noSharedKeys_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en") << "en";
        QTest::newRow("it") << "it";
        QTest::newRow("de") << "de";
    }
    void noSharedKeys()
    {
        QFETCH(QString, language);
        Catalogues catalogues(language, true);
        QVERIFY(catalogues.loaded);
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window;
        // The same steps as for englishKeys in initTestCase(), so that both lists cover the same
        // actions and buttons. A change to one has to be made to the other, or the final
        // comparison fails.
        window.addAdvancedMenu();
        QVERIFY(bar(window, "advanced"));
        const QList<QKeySequence> keys = boundKeys(window);

        QList<QKeySequence> reserved = {QKeySequence(Qt::CTRL | Qt::Key_T), QKeySequence(Qt::Key_Space),
                                        QKeySequence(Qt::Key_Escape), QKeySequence(Qt::Key_Delete)};
        // keyBindings() returns all sequences the platform assigns to zooming, so the reserved
        // list differs between platforms.
        reserved += QKeySequence::keyBindings(QKeySequence::ZoomIn);
        reserved += QKeySequence::keyBindings(QKeySequence::ZoomOut);
        const QKeySequence ctrlA(Qt::CTRL | Qt::Key_A);
        for (const QKeySequence& key : keys) {
            QVERIFY2(!reserved.contains(key), qPrintable(key.toString()));
            // The key itself is in the list, so a count of 1 means that it is unique.
            QCOMPARE(keys.count(key), key == ctrlA ? 2 : 1);
        }
        // The loop checks only keys that are present and would pass if Ctrl+A were missing
        // altogether. This line demands both bindings.
        QCOMPARE(keys.count(ctrlA), 2);
        // The collection order follows the object tree and means nothing here. Sorted copies
        // compare the keys with their repetitions, so one missing, additional or doubled key is
        // noticed.
        QList<QKeySequence> sorted = keys;
        QList<QKeySequence> english = englishKeys;
        // The German Home key "Strg+Bild auf" comes beside the English Ctrl+Up.
        if (language == QLatin1String("de"))
            english << QKeySequence(Qt::CTRL | Qt::Key_PageUp);
        std::sort(sorted.begin(), sorted.end());
        std::sort(english.begin(), english.end());
        QCOMPARE(sorted, english);
        // "&Abilita Menu" has none: a third Ctrl+A would make the key ambiguous.
        QVERIFY(actionWithText(&window, QCoreApplication::translate("ZeWindow", "&Abilita Menu")));
        QVERIFY(actionWithText(&window, QCoreApplication::translate("ZeWindow", "&Abilita Menu"))->shortcut().isEmpty());
    }

    // A catalogue entry that does not parse ("Umsch+T", "Pfeil auf" for an
    // arrow) falls back to the English key, with one warning.
    void unparsableShortcutFallsBack()
    {
        // Stands in for a faulty catalogue. A null QString means "no translation", so Qt goes on
        // to other translators or to the source text, and everything except the two chosen strings
        // stays as it was.
        class BadNames : public QTranslator
        {
        public:
            QString translate(const char* context, const char* source, const char*, int) const override
            {
                if (qstrcmp(context, "ZeWindow") != 0)
                    return QString();
                if (qstrcmp(source, "Shift+T") == 0)
                    return QStringLiteral("Umsch+T");
                if (qstrcmp(source, "Up") == 0)
                    return QStringLiteral("Pfeil auf");
                return QString();
            }
        } bad;
        // Installed only around the window's construction, because that is when the shortcut
        // strings are translated and the two warnings appear.
        QCoreApplication::installTranslator(&bad);
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Shortcut .*Umsch\\+T.*Shift\\+T"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("Shortcut .*Pfeil auf.*Up"));
        ScriptedWindow window;
        QCoreApplication::removeTranslator(&bad);
        // Neither bad name may survive: the entry carries the key of its source string, Shift+T,
        // as if the catalogue had no translation for it.
        QCOMPARE(actionWithText(&window, "Toolbar")->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_T));
        QCOMPARE(actionWithText(&window, "Previous image")->shortcut(), QKeySequence(Qt::Key_Up));
    }

    // Without guide, help and release notes: hidden and disabled, and "&?"
    // holds "About &Zelvano" alone. The report command by layout mode.
    void menuBarByLayout_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QStringList>("layouts");
        QTest::addColumn<bool>("boxEntries");
        QTest::addColumn<bool>("scrollBar");
        const QStringList all{"File", "View", "Tools", "&?"};
        // The order counts, because the test collects the layouts in the same sequence and
        // compares the lists element by element.
        const QStringList six{"1x1", "1x2", "2x1", "1x3", "3x1", "2x2"};
        QTest::newRow("mode 0") << QByteArray("[LAYOUT]\nlayoutMode=0\n") << all << six << false << true;
        QTest::newRow("mode 1") << QByteArray("[LAYOUT]\nlayoutMode=1\n") << all << six << true << true;
        QTest::newRow("mode 2") << QByteArray("[LAYOUT]\nlayoutMode=2\n") << all << six << true << true;
        // The row that departs from the others in four ways: no "Tools" menu, no 1x3 and 3x1
        // layouts, no box entries, and a scroll bar entry that is off and disabled.
        QTest::newRow("OpenGL") << QByteArray("[OPENGL]\nopengl=1\n[LAYOUT]\nlayoutMode=3\n")
                                << QStringList{"File", "View", "&?"} << QStringList{"1x1", "1x2", "2x1", "2x2"}
                                << false << false;
    }
    void menuBarByLayout()
    {
        QFETCH(QByteArray, ini);
        QFETCH(QStringList, titles);
        QFETCH(QStringList, layouts);
        QFETCH(bool, boxEntries);
        QFETCH(bool, scrollBar);
        QTemporaryDir root;
        TestSetup setup(root.path(), ini);
        ScriptedWindow window;
        QCOMPARE(barTitles(window), titles);

        // The actions must exist even though they cannot be used. The name is passed as the
        // message so that a failure tells which of the three it was.
        for (const char* name : {"Guide", "Help", "Release notes"}) {
            QAction* action = actionWithText(&window, name);
            QVERIFY2(action && !action->isVisible() && !action->isEnabled(), name);
        }
        // Since texts() lists hidden entries too, this shows that the three actions are not in the
        // menu at all, rather than merely invisible in it.
        QCOMPARE(texts(barMenu(window, "&?")->actions()), QStringList{"About &Zelvano"});

        QStringList layoutTexts;
        // Asks the window for each layout by name. A layout that is not offered gives no entry and
        // is left out, so the result follows this list's order and not the menu's.
        for (const char* name : {"1x1", "1x2", "2x1", "1x3", "3x1", "2x2"}) {
            if (window.boxLayoutEntry(name))
                layoutTexts << name;
        }
        QCOMPARE(layoutTexts, layouts);
        QVERIFY(window.boxLayoutEntry("1x1")->isChecked());

        // One expected value serves both checks: where the scroll bar is not available, its entry
        // is unchecked and also cannot be switched on.
        QAction* scroll = actionWithText(&window, "Scrollbar");
        QCOMPARE(scroll->isChecked(), scrollBar);
        QCOMPARE(scroll->isEnabled(), scrollBar);

        const QStringList file = texts(barMenu(window, "File")->actions());
        QCOMPARE(file.contains("Key Object Document Box"), boxEntries);
        QCOMPARE(file.contains("Study Main Box"), boxEntries);
        // The search is case-sensitive and finds the key "opengl=1", not the section name
        // "[OPENGL]". Of the four rows only the last contains it, so only there must "Export" and
        // "Lens settings" be missing.
        QCOMPARE(file.contains("Export"), !ini.contains("opengl"));
        QCOMPARE(file.contains("Lens settings"), !ini.contains("opengl"));
        // Compares the whole last element, so a separator or another entry after "Exit" would
        // fail.
        QVERIFY(file.endsWith("Exit"));

        // Mode 0: the table's own report command; else the reports dock's toggle.
        QAction* report = actionWithText(&window, "Report");
        QAction* dockToggle = actionWithText(&window, "Reports");
        if (ini.contains("layoutMode=0")) {
            // The texts are compared exactly, so "Report" does not match "Reports". Exactly one of
            // the two may exist in a window.
            QVERIFY(report && !dockToggle);
            QCOMPARE(report->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_R));
            QVERIFY(file.contains("Report"));
        } else {
            QVERIFY(!report && dockToggle);
            // Shows that the toggle really has an icon with a 24x24 pixmap, as an empty icon has
            // no sizes.
            QVERIFY(dockToggle->icon().availableSizes().contains(QSize(24, 24)));
            QVERIFY(file.contains("Reports"));
        }
    }

    // The display toggles start from the setup; the Tools menu lists the tool
    // menus only at the advanced level.
    void startStates_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("colorBar");
        QTest::addColumn<bool>("automatic");
        // This row leaves color_table out and still expects the colour bar, so it covers the value
        // used when the key is absent.
        QTest::newRow("defaults") << QByteArray("[LAYOUT]\nrandomColor=1\n") << true << true;
        QTest::newRow("off") << QByteArray("[LAYOUT]\ncolor_table=0\nrandomColor=0\n") << false << false;
    }
    void startStates()
    {
        QFETCH(QByteArray, ini);
        QFETCH(bool, colorBar);
        QFETCH(bool, automatic);
        QTemporaryDir root;
        TestSetup setup(root.path(), ini);
        ScriptedWindow window;
        QCOMPARE(actionWithText(&window, "Color LUT Bar")->isChecked(), colorBar);
        QCOMPARE(actionWithText(&window, "Automatic color")->isChecked(), automatic);
        QVERIFY(actionWithText(&window, "Show annotations")->isChecked());
        QVERIFY(actionWithText(&window, "Show rules")->isChecked());
        QVERIFY(!actionWithText(&window, "Show localizer")->isChecked());
        QVERIFY(actionWithText(&window, "Toolbar")->isChecked());
        QVERIFY(actionWithText(&window, "Statusbar")->isChecked());
        QMenu* tools = barMenu(window, "Tools");
        QVERIFY(tools);
        // A menu is hidden in the menu bar through its menuAction(), so that is the object to ask.
        // The menu itself and its entries still exist.
        QVERIFY(!tools->menuAction()->isVisible());
        QVERIFY(!texts(tools->actions()).contains("Measures"));
        // mid(1, 3) takes the entries at positions 1 to 3. An entry inserted ahead of the three
        // choices would shift them and fail the comparison.
        QCOMPARE(texts(tools->actions()).mid(1, 3), (QStringList{"Apply to Image", "Apply to View", "Apply to Series"}));
        QVERIFY(actionWithText(&window, "Apply to Image")->isChecked());
    }

    // The colour LUT menu: "Original" and "B/W Inverse", then the tables by name.
    void colorLutMenu()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window;
        QAction* colorLut = nullptr;
        // actionWithText() cannot be used here: it passes over actions that have a menu, and this
        // action is wanted for its menu.
        for (QAction* action : window.findChildren<QAction*>()) {
            if (action->text() == QLatin1String("Color LUT"))
                colorLut = action;
        }
        QVERIFY(colorLut && colorLut->menu());
        QCOMPARE(texts(colorLut->menu()->actions()), (QStringList{"Original", "-", "B/W Inverse"}));

        // QMap iterates in key order, so "Bone" must come before "Hot" in the menu although it is
        // inserted second.
        QMap<QString, QVector<QRgb>> tables;
        tables.insert("Hot", QVector<QRgb>(256, qRgb(255, 0, 0)));
        tables.insert("Bone", QVector<QRgb>(256, qRgb(200, 200, 255)));
        QMenu* menu = window.createColorLutMenu(tables);
        QCOMPARE(texts(menu->actions()), (QStringList{"Original", "-", "B/W Inverse", "Bone", "Hot"}));
        // Separators are skipped because their empty data would convert to 0, the number of the
        // first table. The expected data are -2 for "Original", -1 for "B/W Inverse", then the
        // table's position: 0 for "Bone", 1 for "Hot".
        QList<int> data;
        for (const QAction* entry : menu->actions()) {
            if (!entry->isSeparator())
                data << entry->data().toInt();
        }
        QCOMPARE(data, (QList<int>{-2, -1, 0, 1}));
        QVERIFY(menu->actions().first()->isChecked());
        QCOMPARE(menu->actions().first()->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_D));
    }

    // The data of the choice menus' entries, which the tool slots switch on.
    void choiceMenuData()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        ScriptedWindow window;
        window.addAdvancedMenu();
        ZeToolBar* advanced = bar(window, "advanced");
        QVERIFY(advanced);
        // Joins text and data into one string, such as "Fit=1", so that a swapped number fails as
        // plainly as a renamed entry.
        auto menuData = [](QMenu* menu) {
            QStringList list;
            for (const QAction* entry : menu->actions()) {
                if (!entry->isSeparator())
                    list << entry->text() + "=" + entry->data().toString();
            }
            return list;
        };
        QAbstractButton* measure = buttonWithToolTip(advanced, "Distance");
        QVERIFY(measure);
        // The numbers do not follow the menu order: 19 and 20 stand between 4 and 5, and 9 before
        // 6. Entries must therefore keep their data when they are moved. The cast is needed
        // because QAbstractButton has no menu().
        QCOMPARE(menuData(static_cast<QToolButton*>(measure)->menu()),
                 (QStringList{"Distance=0", "Ellisse=1", "Area=2", "Circle=3", "Angle=4", "Angle between line=19",
                              "Morphometry=20", "Arrow=5", "Value=9", "Text=6", "Calibrate=7",
                              "Remove all measures=8"}));
        QAbstractButton* select = buttonWithToolTip(advanced, "Cursor");
        QVERIFY(select);
        QCOMPARE(menuData(static_cast<QToolButton*>(select)->menu()),
                 (QStringList{"Cursor=0", "Select=1", "Lens=2", "Reset=3"}));
        QAbstractButton* zoom = buttonWithToolTip(advanced, "Zoom");
        QVERIFY(zoom);
        QCOMPARE(menuData(static_cast<QToolButton*>(zoom)->menu()), (QStringList{"Zoom=0", "Fit=1", "Normal=2"}));
        QAbstractButton* rotate = buttonWithToolTip(advanced, "Rotate");
        QVERIFY(rotate);
        // The degree sign is given by its code point, so the comparison does not depend on the
        // encoding in which this source is read.
        const QString plus = QStringLiteral("+90") + QChar(0x00B0);
        const QString minus = QStringLiteral("-90") + QChar(0x00B0);
        QCOMPARE(menuData(static_cast<QToolButton*>(rotate)->menu()),
                 (QStringList{plus + "=0", minus + "=1", "Rotate manually=2", "Reset=3"}));
        // The sort menu is reached by position and has to stay the last entry of "View".
        QMenu* sort = barMenu(window, "View")->actions().last()->menu();
        QVERIFY(sort);
        QCOMPARE(sort->title(), QStringLiteral("Sort images by..."));
        QCOMPARE(menuData(sort),
                 (QStringList{"Sort by Number - Increasing=0", "Sort by Number - Decreasing=5",
                              "Sort by Position - Increasing=1", "Sort by Position - Decreasing=2",
                              "Sort by Acquisition Time=3", "Sort by Content Time=4"}));
    }

    // TOOLBAR "expert" 1 starts advanced; Ctrl+A goes back to the user bar,
    // the hand tool and "Cursor". With "Toolbar" unchecked both bars stay hidden.
    void expertStartAndSwitches()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n[TOOLBAR]\nexpert=1\n");
        std::unique_ptr<ScriptedWindow> window = openWindow(setup);
        QVERIFY(window);
        // Runs the event loop until the current box holds an image, for at most 30 seconds. The
        // box is tested first because there may be none yet.
        QTRY_VERIFY_WITH_TIMEOUT(window->getCurrentBox() && window->getCurrentBox()->currentImage(), 30000);
        ZeToolBar* advanced = bar(*window, "advanced");
        ZeToolBar* user = bar(*window, "user");
        QVERIFY(advanced && user);
        // QCOMPARE needs the same type on both sides, hence the cast of the enum value to int.
        QCOMPARE(window->currentUserLevel(), int(ZeWindow::Advanced));
        QVERIFY(advanced->isVisible());
        QVERIFY(!user->isVisible());
        QVERIFY(texts(barMenu(*window, "Tools")->actions()).contains("Measures"));

        // Selects a tool other than the hand, so that finding Move after the switch shows a real
        // reset and not an untouched start value.
        window->setAction(ZeWindow::Distance);
        QAbstractButton* simple = buttonWithToolTip(advanced, "Disable advanced menu");
        // The button has to be visible for the key press below, as Qt does not activate the
        // shortcut of a hidden widget.
        QVERIFY(simple && simple->isVisible());
        // A button's shortcut clicks it a moment later.
        QTest::keyClick(window.get(), Qt::Key_A, Qt::ControlModifier);
        QTRY_COMPARE(window->currentUserLevel(), int(ZeWindow::Simple));
        QVERIFY(user->isVisible());
        QVERIFY(!advanced->isVisible());
        QCOMPARE(window->currentAction(), int(ZeWindow::Move));
        QVERIFY(actionWithText(window.get(), "Cursor")->isChecked());
        QVERIFY(!barMenu(*window, "Tools")->menuAction()->isVisible());
        // The action still exists at the simple level and is only hidden. If it were gone, the
        // lookup would return null.
        QVERIFY(!actionWithText(window.get(), "Distance")->isVisible());

        // "Toolbar" off: the level switches ("&Abilita Menu": the buttons
        // with Ctrl+A are hidden with their bars), no bar shows.
        actionWithText(window.get(), "Toolbar")->trigger();
        QVERIFY(!user->isVisible());
        QAction* level = actionWithText(window.get(), "&Abilita Menu");
        // The same entry switches both ways: the first trigger leads from simple to advanced, the
        // second back again. The bars are checked after each one.
        level->trigger();
        QCOMPARE(window->currentUserLevel(), int(ZeWindow::Advanced));
        QVERIFY(!advanced->isVisible());
        QVERIFY(!user->isVisible());
        level->trigger();
        QCOMPARE(window->currentUserLevel(), int(ZeWindow::Simple));
        QVERIFY(!advanced->isVisible());
        QVERIFY(!user->isVisible());
    }

    // The advanced bar's buttons by setup and layout mode.
    void advancedBarContent_data()
    {
        QTest::addColumn<QByteArray>("ini");
        QTest::addColumn<bool>("texts");
        QTest::addColumn<bool>("inverseAndExport");
        QTest::addColumn<bool>("studyButtons");
        QTest::newRow("mode 0") << QByteArray("[LAYOUT]\nlayoutMode=0\n") << true << true << false;
        QTest::newRow("mode 1, no texts")
            << QByteArray("[LAYOUT]\nlayoutMode=1\n[TOOLBAR]\nshowTextOnToolbarIcons=0\n") << false << true << true;
        QTest::newRow("no inverse, no export")
            << QByteArray("[LAYOUT]\nlayoutMode=0\n[BUTTON]\ninverse=0\nexport=0\n") << true << false << false;
    }
    void advancedBarContent()
    {
        QFETCH(QByteArray, ini);
        // This local hides the helper function texts(), which therefore cannot be called inside
        // this test.
        QFETCH(bool, texts);
        QFETCH(bool, inverseAndExport);
        QFETCH(bool, studyButtons);
        QTemporaryDir root;
        TestSetup setup(root.path(), ini);
        ScriptedWindow window;
        window.addAdvancedMenu();
        ZeToolBar* advanced = bar(window, "advanced");
        QVERIFY(advanced);
        // With one advanced bar there is one grid button, and the second must be null.
        QVERIFY(window.changeGridButton());
        QVERIFY(!window.secondChangeGridButton());

        QCOMPARE(bool(buttonWithToolTip(advanced, "Show Key Object Document Box")), studyButtons);
        QCOMPARE(bool(buttonWithToolTip(advanced, "Show Study Main Box")), studyButtons);
        QCOMPARE(bool(buttonWithToolTip(advanced, "B/W Inverse")), inverseAndExport);

        // The tool group (the one with the grid button) ends with grid and box
        // when inverse and export are off.
        QWidget* group = window.changeGridButton()->parentWidget();
        // Collects the group in layout order. An item without a widget would add a null entry, so
        // the size counts all items of the layout: 9 in full, 7 without inverse and export, which
        // puts grid at index 5 and box at 6.
        QList<QWidget*> row;
        for (int i = 0; i < group->layout()->count(); ++i)
            row << group->layout()->itemAt(i)->widget();
        QCOMPARE(row.size(), inverseAndExport ? 9 : 7);
        if (!inverseAndExport) {
            QCOMPARE(row.at(5), static_cast<QWidget*>(window.changeGridButton().data()));
            QCOMPARE(static_cast<QToolButton*>(row.at(6))->toolTip(), QStringLiteral("Choose layout of display boxes"));
        }

        // Makes sure that the widget exists. Without it the loop would simply never enter its
        // "apply" branch, and the checks there would be lost unnoticed.
        QWidget* apply = advanced->findChild<QWidget*>("apply");
        QVERIFY(apply);
        const QList<QToolButton*> buttons = advanced->findChildren<QToolButton*>();
        for (QToolButton* button : buttons) {
            if (button->objectName() == QLatin1String("apply")) {
                // Both sides are booleans: text-only style is required with texts off and
                // forbidden with texts on. The text itself must be there either way, as it names
                // the current choice.
                QCOMPARE(button->toolButtonStyle() == Qt::ToolButtonTextOnly, !texts);
                if (!texts)
                    QCOMPARE(button->width(), 40);
                QCOMPARE(button->text(), QStringLiteral("Apply to Image"));
            } else if (!texts && (qobject_cast<ZeListButton*>(button) || qobject_cast<ZeToolButton*>(button)) &&
                       !qobject_cast<ZeGridButton*>(button) && button->toolTip() != "Disable advanced menu") {
                // Reached only with texts off. The other list and tool buttons must then be bare
                // 40x40 squares, while the grid button and "Disable advanced menu" are exempt.
                QVERIFY2(button->text().isEmpty(), qPrintable(button->text()));
                QCOMPARE(button->size(), QSize(40, 40));
            }
        }
    }

    // resetMenus: the advanced bar is gone, the user bar shown, "Cursor"
    // checked; nothing touches a deleted button (the sanitizer build).
    void resetMenusDropsTheAdvancedBar()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\n");
        std::unique_ptr<ScriptedWindow> window = openWindow(setup);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(window->getCurrentBox() && window->getCurrentBox()->currentImage(), 30000);
        // Unlike in initTestCase(), a box with an image is open here, so the call also brings the
        // advanced bar to the front.
        window->addAdvancedMenu();
        // A QPointer turns null when its object is deleted, so it can be tested after the reset,
        // where a raw pointer would dangle.
        QPointer<ZeToolBar> advanced = bar(*window, "advanced");
        QVERIFY(advanced && advanced->isVisible());
        // These four lines move the tool, the target, the subtraction and the layout away from
        // their start values. Otherwise the checks after the reset would pass without anything
        // having been reset.
        actionWithText(window.get(), "Select")->setChecked(true);
        actionWithText(window.get(), "Apply to Series")->trigger();
        actionWithText(window.get(), "Subtraction")->setChecked(true);
        window->boxLayoutEntry("2x2")->setChecked(true);

        window->resetMenus();
        // The bar must already be destroyed when resetMenus() returns. The grid button sat inside
        // it, so the window's pointer to it has to be null as well.
        QVERIFY(!advanced);
        QVERIFY(!window->changeGridButton());
        QCOMPARE(window->currentUserLevel(), int(ZeWindow::Simple));
        QVERIFY(bar(*window, "user")->isVisible());
        QVERIFY(actionWithText(window.get(), "Cursor")->isChecked());
        QVERIFY(actionWithText(window.get(), "Apply to Image")->isChecked());
        // 0 stands for "Apply to Image", so the stored value has to agree with the checked entry.
        QCOMPARE(window->applyTo(), 0);
        QVERIFY(!actionWithText(window.get(), "Subtraction")->isChecked());
        QVERIFY(window->boxLayoutEntry("1x1")->isChecked());
        // The image's entries reach no button of the deleted bar.
        window->updateMenus(window->getCurrentBox()->currentImage(), window->currentBoxIndexValue());
        // A second reset finds no advanced bar and must cope with that.
        window->resetMenus();
        // The next switch builds the bar again.
        window->addAdvancedMenu();
        QVERIFY(bar(*window, "advanced"));
        QVERIFY(window->changeGridButton());
    }
};

// Supplies main() with the application object that widgets need. The include below brings in the
// moc output, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_MAIN(TestWindowActions)
#include "tst_window_actions.moc"
