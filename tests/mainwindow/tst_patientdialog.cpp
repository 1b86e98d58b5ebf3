// The study selection dialog over trees read from a generated DICOMDIR:
// rows and their indices, the row-state operations of the main window, the
// result of Open, Cancel and a double click, the title and the column widths.
#include "FrameTestWindow.h"
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZePatientDialog.h"
#include "ZeTestHome.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

using Tree = ZePatientDialog::PatientList;

// Frees the three levels from the inside out: the nodes of a series, the series list, then the
// patient's list of series. The dialogs of these tests are handed the address of such a tree and
// the tests delete the nodes themselves, so call this only once no dialog reads the tree any more.
void deleteTree(Tree& tree)
{
    for (auto* patient : qAsConst(tree)) {
        for (auto* series : qAsConst(*patient)) {
            qDeleteAll(*series);
            delete series;
        }
        delete patient;
    }
    // Drops the pointers that were just freed, so a second call finds an empty tree and does
    // nothing.
    tree.clear();
}

// Owns a patient tree for the length of a test.
struct TreeHolder
{
    // Owned with everything below it. A copied holder would share the same pointers and free them
    // twice, so pass a holder by reference. Declare it before the dialog that reads it: locals are
    // destroyed in reverse order, and the dialog then goes first.
    Tree tree;
    ~TreeHolder() { deleteTree(tree); }
};

// Builds one series of `count` nodes that differ in nothing, all of one patient ID and one study
// UID. The list and its nodes belong to the caller, who hands them on by appending the list to a
// patient in a TreeHolder's tree. A count of 0 gives an empty list, not null.
QList<ZeDicomDirNode*>* makeSeries(int count, const QString& modality,
                                   const QString& name = QStringLiteral("A B"),
                                   const QString& recordType = QStringLiteral("IMAGE"))
{
    auto* series = new QList<ZeDicomDirNode*>;
    for (int i = 0; i < count; ++i) {
        auto* node = new ZeDicomDirNode;
        node->setModality(modality);
        node->setPatientName(name);
        node->setPatientId(QStringLiteral("ID"));
        node->setStudyInstanceUid(QStringLiteral("1.2.3"));
        node->setDirectoryRecordType(recordType);
        series->append(node);
    }
    return series;
}

// The place in the tree that a row stands for, read from column 0: {patient, series}, with series
// -1 on a patient row. The series number counts the full list, hidden series included, so it can
// differ from the row's position under its parent.
QVariantList indices(const QTreeWidgetItem* item)
{
    return item->data(0, Qt::AccessibleDescriptionRole).toList();
}

// Reads the item's own flag, which is how these tests see whether a row is locked or choosable.
bool enabled(const QTreeWidgetItem* item)
{
    return item->flags() & Qt::ItemIsEnabled;
}

// Finds a button by its exact text, so a label with a mnemonic "&" in it would not match. Returns
// null when no button has the text; the dialog must hold a QDialogButtonBox, since the result of
// findChild is used unchecked.
QPushButton* button(ZePatientDialog& dialog, const QString& text)
{
    for (QAbstractButton* b : dialog.findChild<QDialogButtonBox*>()->buttons())
        if (b->text() == text)
            return qobject_cast<QPushButton*>(b);
    return nullptr;
}

// What a user's double click sends: press, release, double click, release.
void doubleClickRow(QTreeWidget* tree, QTreeWidgetItem* item)
{
    // visualItemRect answers in viewport coordinates, so the events below go to the viewport and
    // not to the tree widget. The row must be on view: a child under a collapsed parent has no
    // rectangle to click.
    const QPoint centre = tree->visualItemRect(item).center();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, Qt::NoModifier, centre);
}

} // namespace

// Each test builds its own dialog, so selection, locks and expansion do not carry over from one
// test to the next. The generated medium is read once and shared; tests that need other shapes
// build a tree in a TreeHolder. The functions ending in _data supply the rows that the test of the
// same name fetches by column name.
class TstPatientDialog : public QObject
{
    Q_OBJECT

    Tree medium;

private slots:
    // Reads the shared tree before the first test. An empty error text counts as success, and the
    // check for three patients matters because later tests take rows 0 to 2 without testing them
    // for null. When a check here fails, QtTest does not run the tests.
    void initTestCase()
    {
        const QString folder = QStringLiteral(ZE_FIXTURES_DIR "/studydialog/");
        ZeDicom dicomDir(folder + QStringLiteral("DICOMDIR"));
        QString error;
        medium = dicomDir.readDicomDir(folder, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(medium.size(), 3);
    }

    // The shared tree has no TreeHolder, so it is freed here, after the last test, when the
    // dialogs that pointed at it are gone.
    void cleanupTestCase() { deleteTree(medium); }

    // A medium from before the current date and time forms: 1993.04.30 and
    // 11:27:24 in the DICOMDIR.
    void olderDateAndTimeForms()
    {
        const QString folder = QStringLiteral(ZE_FIXTURES_DIR "/studydialog/older/");
        ZeDicom dicomDir(folder + QStringLiteral("DICOMDIR"));
        QString error;
        // The holder takes the tree before the error is checked, so the early return of a failed
        // QVERIFY still frees whatever was read.
        TreeHolder older{dicomDir.readDicomDir(folder, &error)};
        QVERIFY2(error.isEmpty(), qPrintable(error));
        ZePatientDialog dialog(&older.tree);
        QCOMPARE(dialog.treeWidget->topLevelItemCount(), 1);
        // Column 3 joins date and time and puts the day first: 1993.04.30 with 11:27:24 is shown
        // as 30/04/1993 11:27:24.
        QCOMPARE(dialog.treeWidget->topLevelItem(0)->text(3), QStringLiteral("30/04/1993 11:27:24"));
    }

    // Patient rows and the series rows below them ("SR" series are not
    // shown, but keep their place in the series indices).
    void rows_data()
    {
        // `texts` holds columns 1 to 7 of the patient row. The three child lists run in parallel,
        // one entry for each visible series row: its modality, its index in the full series list
        // and its image count.
        QTest::addColumn<int>("patient");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("childModalities");
        QTest::addColumn<QList<int>>("childSeries");
        QTest::addColumn<QStringList>("childImages");
        // Three series rows stand below a Series count of 2, because that count covers the first
        // study alone. The image count takes in both studies: 3 + 2 + 1 = 6.
        QTest::newRow("two studies: Series counts the first one")
            << 0 << QStringList{"PA", "ALPHA ONE", "02/01/2020 10:11:12", "Head", "CT", "2", "6"}
            << QStringList{"CT", "MR", "CT"} << QList<int>{0, 1, 2} << QStringList{"3", "2", "1"};
        QTest::newRow("only SR series: no rows, SR DOCUMENT not counted")
            << 1 << QStringList{"PB", "BRAVO TWO", "06/05/2022 12:00:00", "Report", "SR", "2", "1"}
            << QStringList{} << QList<int>{} << QStringList{};
        // The Series count of 3 includes the hidden SR series, and so does the image count: the
        // visible rows add up to 2 + 1 = 3, the patient row says 5. The visible rows start at
        // index 1 because index 0 belongs to the SR series.
        QTest::newRow("SR series first: the next row holds index 1")
            << 2 << QStringList{"PC", "CHARLIE THREE", "08/07/2023 09:00:00", "Abdomen", "SR", "3", "5"}
            << QStringList{"CT", "MR"} << QList<int>{1, 2} << QStringList{"2", "1"};
    }

    void rows()
    {
        QFETCH(int, patient);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, childModalities);
        QFETCH(QList<int>, childSeries);
        QFETCH(QStringList, childImages);
        ZePatientDialog dialog(&medium);
        QCOMPARE(dialog.treeWidget->topLevelItemCount(), 3);
        const QTreeWidgetItem* row = dialog.treeWidget->topLevelItem(patient);
        QVERIFY(row->text(0).isEmpty());
        // Column c is compared with entry c - 1, since column 0 is empty and has no entry in
        // `texts`.
        for (int c = 1; c < 8; ++c)
            QCOMPARE(row->text(c), texts.at(c - 1));
        QCOMPARE(indices(row), (QVariantList{patient, -1}));
        QCOMPARE(row->childCount(), childModalities.size());
        for (int i = 0; i < row->childCount(); ++i) {
            const QTreeWidgetItem* child = row->child(i);
            QCOMPARE(child->text(5), childModalities.at(i));
            QCOMPARE(child->text(7), childImages.at(i));
            // A series row fills just its modality (5) and image count (7); what it shares with
            // the patient is not repeated.
            for (int c : {0, 1, 2, 3, 4, 6})
                QVERIFY(child->text(c).isEmpty());
            QCOMPARE(indices(child), (QVariantList{patient, childSeries.at(i)}));
        }
        // The first patient row starts selected, nothing expanded.
        QCOMPARE(dialog.treeWidget->selectedItems(),
                 QList<QTreeWidgetItem*>{dialog.treeWidget->topLevelItem(0)});
        QVERIFY(!row->isExpanded());
    }

    // The window names a box's series by its index in the full series list;
    // the row holding that index is selected and locked. -1 means the
    // patient row only; an index without a row changes no row.
    void itemSelection_data()
    {
        // `series` is an index in the full list, while `lockedChild` is a position among the
        // visible rows. For patient 2, whose series 0 is SR and has no row, series 1 is child 0
        // and series 2 is child 1.
        QTest::addColumn<int>("patient");
        QTest::addColumn<int>("series");
        QTest::addColumn<int>("lockedChild"); // -1: none
        QTest::addColumn<bool>("patientSelected");
        QTest::addColumn<bool>("expanded");
        QTest::newRow("after an SR series") << 2 << 1 << 0 << true << true;
        QTest::newRow("last series") << 2 << 2 << 1 << true << true;
        // The patient is expanded although no row matches the index, but neither it nor a child is
        // selected.
        QTest::newRow("the hidden SR series") << 2 << 0 << -1 << false << true;
        QTest::newRow("no SR series") << 0 << 1 << 1 << true << true;
        QTest::newRow("patient row only") << 2 << -1 << -1 << true << true;
        QTest::newRow("series past the end") << 0 << 3 << -1 << false << true;
        // Patients run from 0 to 2, so 3 matches no row and nothing is even expanded.
        QTest::newRow("patient past the end") << 3 << 0 << -1 << false << false;
    }

    void itemSelection()
    {
        QFETCH(int, patient);
        QFETCH(int, series);
        QFETCH(int, lockedChild);
        QFETCH(bool, patientSelected);
        QFETCH(bool, expanded);
        ZePatientDialog dialog(&medium);
        // A new dialog starts with patient 0 selected. Without this, the case of a series past the
        // end would find that row selected and fail.
        dialog.clearSelection();
        QVERIFY(dialog.treeWidget->selectedItems().isEmpty());
        dialog.itemSelection(patient, series);

        // For the patient past the end there is no row 3 to look at, so the last row is checked
        // for having stayed as it was.
        const int row = qMin(patient, 2);
        const QTreeWidgetItem* patientRow = dialog.treeWidget->topLevelItem(row);
        QCOMPARE(patientRow->isExpanded(), expanded);
        QCOMPARE(patientRow->isSelected(), patientSelected);
        // Locking concerns series rows; the patient row stays enabled in each case.
        QVERIFY(enabled(patientRow));
        for (int i = 0; i < patientRow->childCount(); ++i) {
            // Selection and lock must fall on the same child and no other; with `lockedChild` -1
            // the children must all be unselected and enabled.
            QCOMPARE(patientRow->child(i)->isSelected(), i == lockedChild);
            QCOMPARE(enabled(patientRow->child(i)), i != lockedChild);
        }
        // Checks the mapping from the other side: the locked row itself must carry the series
        // index that was asked for.
        if (lockedChild >= 0)
            QCOMPARE(indices(patientRow->child(lockedChild)).at(1).toInt(), series);
    }

    // The window's "open study" road: only the first box's patient stays
    // choosable, the series the boxes show are locked.
    void lockToPatient()
    {
        // Runs the row-state calls one after another on a single dialog, so each block also shows
        // that a call undoes the state left by the one before.
        ZePatientDialog dialog(&medium);
        dialog.setAllSeriesEnabled(true);
        dialog.lockToPatient(2);
        dialog.clearSelection();
        // Series 2 of patient 2 is its second visible row. Once it is locked, child 0 (series 1)
        // is the one series row left enabled in the tree, which the loop below expects.
        dialog.itemSelection(2, 2);
        for (int p = 0; p < 3; ++p) {
            const QTreeWidgetItem* row = dialog.treeWidget->topLevelItem(p);
            QVERIFY(enabled(row));
            QCOMPARE(row->isExpanded(), p == 2);
            for (int i = 0; i < row->childCount(); ++i)
                QCOMPARE(enabled(row->child(i)), p == 2 && i == 0);
        }

        // Moves the choice to another patient: patient 2 is collapsed and its series disabled,
        // while patient 0 opens with all its series enabled.
        dialog.enableOnlyPatient(0);
        for (int p = 0; p < 3; ++p) {
            const QTreeWidgetItem* row = dialog.treeWidget->topLevelItem(p);
            QCOMPARE(row->isExpanded(), p == 0);
            for (int i = 0; i < row->childCount(); ++i)
                QCOMPARE(enabled(row->child(i)), p == 0);
        }

        // Leaves whole patients as the only choice: the series rows are disabled and the tree is
        // collapsed, but patient rows stay enabled.
        dialog.setAllSeriesEnabled(false);
        for (int p = 0; p < 3; ++p) {
            const QTreeWidgetItem* row = dialog.treeWidget->topLevelItem(p);
            QVERIFY(!row->isExpanded());
            QVERIFY(enabled(row));
            for (int i = 0; i < row->childCount(); ++i)
                QVERIFY(!enabled(row->child(i)));
        }
    }

    // Open takes the selected row; with nothing selected it rejects, like Cancel.
    void openAndCancel_data()
    {
        // `selectChild` is a visible row position, whereas `choice` carries the full series index:
        // child 0 of patient 2 gives {2, 1}. An empty `choice` stands for a rejected dialog.
        QTest::addColumn<QString>("buttonText");
        QTest::addColumn<int>("selectPatient"); // -2: clear the selection
        QTest::addColumn<int>("selectChild");   // -1: the patient row
        QTest::addColumn<int>("result");
        QTest::addColumn<QVariantList>("choice");
        QTest::newRow("Open, first patient preselected")
            << "Open" << 0 << -1 << int(QDialog::Accepted) << QVariantList{0, -1};
        QTest::newRow("Open, a series row after SR")
            << "Open" << 2 << 0 << int(QDialog::Accepted) << QVariantList{2, 1};
        QTest::newRow("Open, nothing selected")
            << "Open" << -2 << -1 << int(QDialog::Rejected) << QVariantList{};
        // A patient is selected here, yet the choice must stay empty, since Cancel ignores the
        // selection.
        QTest::newRow("Cancel") << "Cancel" << 1 << -1 << int(QDialog::Rejected) << QVariantList{};
    }

    void openAndCancel()
    {
        QFETCH(QString, buttonText);
        QFETCH(int, selectPatient);
        QFETCH(int, selectChild);
        QFETCH(int, result);
        QFETCH(QVariantList, choice);
        ZePatientDialog dialog(&medium);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        if (selectPatient == -2) {
            dialog.treeWidget->clearSelection();
        } else {
            QTreeWidgetItem* row = dialog.treeWidget->topLevelItem(selectPatient);
            // Expanded first, so that a child row is on view when it is made current.
            row->setExpanded(true);
            dialog.treeWidget->setCurrentItem(selectChild < 0 ? row : row->child(selectChild));
        }
        QPushButton* b = button(dialog, buttonText);
        QVERIFY(b);
        // The dialog is shown and not run with exec(), so control comes straight back and the
        // result can be read on the next line.
        QTest::mouseClick(b, Qt::LeftButton);
        QCOMPARE(dialog.result(), result);
        QCOMPARE(dialog.choice(), choice);
        // QDialog::Rejected is 0, which is also the result of a dialog that has not been answered.
        // That it is hidden proves the button really closed it.
        QVERIFY(!dialog.isVisible());
    }

    void doubleClick()
    {
        // Series 1 of patient 2 is locked, as if a box showed it, and its row is child 0; the free
        // row, child 1, is series 2. The one dialog takes both double clicks, so it must still
        // work after ignoring the first.
        ZePatientDialog dialog(&medium);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTreeWidgetItem* row = dialog.treeWidget->topLevelItem(2);
        row->setExpanded(true);
        QTreeWidgetItem* locked = row->child(0);
        QTreeWidgetItem* open = row->child(1);
        dialog.itemSelection(2, 1);
        QVERIFY(!enabled(locked));

        // A disabled row is ignored, even when the signal reaches the dialog.
        doubleClickRow(dialog.treeWidget, locked);
        // Emitted by hand so that the dialog's own check is put to the test, whatever the view
        // does with clicks on a disabled row.
        emit dialog.treeWidget->itemDoubleClicked(locked, 0);
        QVERIFY(dialog.isVisible());
        QVERIFY(dialog.choice().isEmpty());

        doubleClickRow(dialog.treeWidget, open);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.choice(), (QVariantList{2, 2}));
    }

    // The keyboard road: the tree has the focus on the first patient, Down
    // moves to the second and Return opens it.
    void keyboardChoice()
    {
        ZePatientDialog dialog(&medium);
        // With the series disabled and the tree collapsed, the row below patient 0 is patient 1
        // and not a series of patient 0.
        dialog.setAllSeriesEnabled(false);
        dialog.show();
        dialog.activateWindow();
        // Focus exists only in an active window; before that QApplication::focusWidget() could be
        // null and the check below would fail.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dialog.treeWidget));
        QTest::keyClick(dialog.treeWidget, Qt::Key_Down);
        // Sent to whichever widget has the focus after Down, as a real key press would be.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.choice(), (QVariantList{1, -1}));
    }

    // The title names the current box of the main window, when there is one.
    void title_data()
    {
        // `currentBox` counts from 0 and the title from 1, so box 3 is expected as "box 4"; -1
        // means no current box. For a parent that is not the main window the number must have no
        // effect.
        QTest::addColumn<int>("parentKind"); // 0 none, 1 main window, 2 another widget
        QTest::addColumn<int>("currentBox");
        QTest::addColumn<QString>("title");
        QTest::newRow("no parent") << 0 << 0 << "Zelvano - Study Selection";
        QTest::newRow("main window without a current box") << 1 << -1 << "Zelvano - Study Selection";
        QTest::newRow("box 0") << 1 << 0 << "Zelvano - Study Selection on box 1";
        QTest::newRow("box 3") << 1 << 3 << "Zelvano - Study Selection on box 4";
        QTest::newRow("another parent") << 2 << 0 << "Zelvano - Study Selection";
    }

    void title()
    {
        QFETCH(int, parentKind);
        QFETCH(int, currentBox);
        QFETCH(QString, title);
        FrameTestWindow window;
        // Set before the dialog is made, because the title is already checked right after
        // construction.
        window.currentBox = currentBox;
        QWidget other;
        QWidget* parent = parentKind == 1   ? static_cast<QWidget*>(&window)
                          : parentKind == 2 ? &other
                                            : nullptr;
        auto* dialog = new ZePatientDialog(&medium, parent);
        QCOMPARE(dialog->windowTitle(), title);
        QVERIFY(dialog->windowFlags() & Qt::WindowStaysOnTopHint);
        QVERIFY(dialog->isModal());
        if (parentKind == 1) {
            // The title follows the window's present state: once the box is gone,
            // updateWindowTitle must drop the "on box" part again.
            window.currentBox = -1;
            dialog->updateWindowTitle();
            QCOMPARE(dialog->windowTitle(), QStringLiteral("Zelvano - Study Selection"));
        }
        // Deleted while its parent is still alive; the parents are locals and go at the end of the
        // function.
        delete dialog;
    }

    // Columns start at their header's width plus 8; patient texts widen
    // columns 1 to 7 (never column 0), series rows never do; the dialog is
    // as wide as its columns.
    void columnWidths()
    {
        TreeHolder holder;
        const QString longName = QStringLiteral("A VERY LONG PATIENT NAME THAT IS WIDER THAN ITS HEADER");
        // Only this patient has the long name, so column 2 must take the widest patient text and
        // not that of the last row.
        holder.tree.append(new QList<QList<ZeDicomDirNode*>*>{makeSeries(2, QStringLiteral("CT"), longName)});
        auto* second = new QList<QList<ZeDicomDirNode*>*>{makeSeries(1, QStringLiteral("MR"))};
        // The wide modality sits in the second series, so it appears on a series row while the
        // patient row shows "MR". Column 5 must therefore keep its header width.
        second->append(makeSeries(1, QStringLiteral("A SERIES MODALITY WIDER THAN EVERYTHING")));
        holder.tree.append(second);

        ZePatientDialog dialog(&holder.tree);
        const QFontMetrics metrics(dialog.font());
        QTreeWidget* tree = dialog.treeWidget;
        QCOMPARE(tree->columnWidth(0), metrics.horizontalAdvance(QStringLiteral("Study")) + 8);
        // Measured in the font of the cell itself, which may differ from the dialog's font used
        // for the headers.
        QCOMPARE(tree->columnWidth(2),
                 QFontMetrics(tree->topLevelItem(0)->font(2)).horizontalAdvance(longName) + 8);
        QCOMPARE(tree->columnWidth(5), metrics.horizontalAdvance(QStringLiteral("Modality")) + 8);
        int sum = 0;
        for (int c = 0; c < 8; ++c)
            sum += tree->columnWidth(c);
        // Never wider than the screen, less a window frame.
        QCOMPARE(dialog.minimumWidth(), std::min(sum + 20, dialog.screen()->availableGeometry().width() - 24));
    }

    // Patient IDs and descriptions wider than the screen: the dialog keeps
    // to the screen's width with Open and Cancel on it, and the tree
    // scrolls its columns.
    void fitsTheScreen()
    {
        TreeHolder holder;
        auto* series = makeSeries(2, QStringLiteral("CT"), QStringLiteral("LONGIDS^PATIENT"));
        for (ZeDicomDirNode* node : *series) {
            // "ID-" and 60 digits make 63 characters, within the 64 that DICOM allows for a
            // Patient ID. The setter's answer is checked so that the test does not go on with a
            // shorter text than it needs.
            QVERIFY(node->setPatientId(QStringLiteral("ID-%1").arg(QString(60, QLatin1Char('7')))));
            QVERIFY(node->setStudyDescription(QStringLiteral("Head and neck angiography ").repeated(2).trimmed()));
        }
        holder.tree.append(new QList<QList<ZeDicomDirNode*>*>{series});
        holder.tree.append(new QList<QList<ZeDicomDirNode*>*>{makeSeries(1, QStringLiteral("MR"))});
        ZePatientDialog dialog(&holder.tree);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QRect screen = dialog.screen()->availableGeometry();
        // frameGeometry includes the window manager's frame, so the frame must fit on the screen
        // as well as the contents.
        QVERIFY2(screen.contains(dialog.frameGeometry()),
                 qPrintable(QStringLiteral("dialog %1 px wide at %2 on a screen of %3 px")
                                .arg(dialog.frameGeometry().width())
                                .arg(dialog.frameGeometry().x())
                                .arg(screen.width())));
        for (const QString& name : {QStringLiteral("Open"), QStringLiteral("Cancel")}) {
            QPushButton* b = button(dialog, name);
            QVERIFY(b && b->isVisible());
            // The button's position is relative to its parent, so it is mapped to global
            // coordinates before it is compared with the screen.
            const QRect onScreen(b->mapToGlobal(QPoint(0, 0)), b->size());
            QVERIFY2(screen.contains(onScreen), qPrintable(name));
        }
        int columns = 0;
        for (int c = 0; c < 8; ++c)
            columns += dialog.treeWidget->columnWidth(c);
        // Confirms the premise: on a screen wide enough for all columns, the checks above would
        // pass without the width limit having been used.
        QVERIFY(columns > screen.width());
        QVERIFY(dialog.treeWidget->horizontalScrollBar()->maximum() > 0);
    }

    // Series lists without nodes are skipped instead of read; an empty
    // patient list gives a dialog without rows whose Open rejects.
    void emptyInput()
    {
        TreeHolder holder;
        // The empty series comes first, at index 0. It gets no row, but the CT series behind it
        // keeps index 1, as with hidden SR series.
        auto* patient = new QList<QList<ZeDicomDirNode*>*>{new QList<ZeDicomDirNode*>, makeSeries(2, "CT")};
        holder.tree.append(patient);
        // A patient without series still gets a row of its own, with no children.
        holder.tree.append(new QList<QList<ZeDicomDirNode*>*>);
        ZePatientDialog dialog(&holder.tree);
        QCOMPARE(dialog.treeWidget->topLevelItemCount(), 2);
        const QTreeWidgetItem* row = dialog.treeWidget->topLevelItem(0);
        QCOMPARE(row->text(7), QStringLiteral("2"));
        QCOMPARE(row->childCount(), 1);
        QCOMPARE(indices(row->child(0)), (QVariantList{0, 1}));
        QCOMPARE(dialog.treeWidget->topLevelItem(1)->childCount(), 0);

        const Tree nothing;
        ZePatientDialog empty(&nothing);
        QCOMPARE(empty.treeWidget->topLevelItemCount(), 0);
        empty.show();
        // Without rows there is nothing selected, so Open takes the same path as an Open with a
        // cleared selection.
        QTest::mouseClick(button(empty, QStringLiteral("Open")), Qt::LeftButton);
        QCOMPARE(empty.result(), int(QDialog::Rejected));
    }
};

// Supplies main() with the application object the widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstPatientDialog)
#include "tst_patientdialog.moc"
