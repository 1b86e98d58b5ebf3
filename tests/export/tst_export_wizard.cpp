// The export wizard, driven headless through its fields, pages and the folder
// question; the PACS presets from a setup file of the test's own.
#include "ZeExportPages.h"
#include "ZeExportWizard.h"
#include "ZePacsSettings.h"
#include "ZeSetup.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Builds a wizard for each case, sets its fields and compares the signal it emits with an expected
// name and argument list. makeWizard supplies the wizard with a fixed answer to the folder
// question, and run connects the four export signals to one record, moves to the destination's
// page and accepts. The setup reader comes from a temporary folder that init and cleanup renew
// around each test. A test that needs other presets must replace the reader before it makes its
// wizard, since the wizard takes the pointer in its constructor. The remaining tests leave run out
// and look at the pages' buttons, labels and edits directly.
Q_DECLARE_METATYPE(ZePacsSettings*)

namespace {

// A setup reader over <root>/config/setup.ini holding `ini`.
std::unique_ptr<ZeSetup> setupWith(const QTemporaryDir& root, const QByteArray& ini)
{
    // The reader is given the bin folder while the file lies in config beside it, so both are made
    // here. QFile creates no missing folders, so config must exist before the open below.
    QDir().mkpath(root.filePath(QStringLiteral("bin")));
    QDir().mkpath(root.filePath(QStringLiteral("config")));
    QFile f(root.filePath(QStringLiteral("config/setup.ini")));
    // An empty `ini` still leaves an empty file behind. Truncate matters because a test may call
    // this a second time over the same root, after init has already written a file there.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(ini);
    // Closing flushes the buffered text, so the reader made next finds the whole file on disk.
    f.close();
    return std::make_unique<ZeSetup>(root.filePath(QStringLiteral("bin")));
}

// What a wizard emitted, in one record.
struct Emitted
{
    // Stays empty when no export signal came, so a comparison with any expected name then fails.
    QString signal;
    QVariantList args;
    int folderQuestions = 0;
};

} // namespace

// QtTest calls init and cleanup around each data row as well as each plain test, so no folder or
// reader carries over from one row to the next.
class TstExportWizard : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> root;
    // Handed to wizards as a raw pointer, so it has to be in place before makeWizard is called.
    std::unique_ptr<ZeSetup> setup;

    // A wizard over the test's setup with the folder question answered `folder`.
    ZeExportWizard* makeWizard(bool analysed, bool video, bool pacs, bool measures = true, bool annotations = false,
                               const QString& folder = QStringLiteral("/chosen"), int* questions = nullptr)
    {
        // Made without a parent, so the caller answers for it: tests that never accept hold it in
        // a unique_ptr, while an accepted wizard deletes itself.
        auto* wizard = new ZeExportWizard(analysed, video, pacs, measures, annotations, nullptr, setup.get());
        // The fixed answer keeps a test from waiting for a user. `folder` is captured by value
        // because the chooser outlives this call; `questions` points at the caller's counter,
        // which must last until the export is done.
        wizard->setFolderChooser([folder, questions](QWidget*) {
            if (questions)
                ++*questions;
            return folder;
        });
        return wizard;
    }

    // Chooses a destination, goes to its page, lets `prepare` set the options
    // and presses Export.
    Emitted run(ZeExportWizard* wizard, const QString& destination, const std::function<void(ZeExportWizard*)>& prepare)
    {
        // The slots below write into this local by reference, so the signal has to arrive before
        // accept returns, and a wizard should go through run only once.
        Emitted out;
        connect(wizard, &ZeExportWizard::exportImageName, this,
                [&out](QString f, QString fmt, int t, bool m, bool a, int q, bool e) {
                    // The arguments are kept in signal order: folder, format, target, measures,
                    // annotations, quality and the e-mail flag.
                    out.signal = QStringLiteral("image");
                    out.args = {f, fmt, t, m, a, q, e};
                });
        connect(wizard, &ZeExportWizard::exportDicomName, this,
                [&out](QMap<QString, QString> map, QString f, int t, bool e) {
                    out.signal = QStringLiteral("dicom");
                    // The string map is copied into a QVariantMap so that it can sit in the
                    // argument list and compare equal to the map a data row holds.
                    QVariantMap values;
                    for (auto it = map.cbegin(); it != map.cend(); ++it)
                        values.insert(it.key(), it.value());
                    out.args = {values, f, t, e};
                });
        connect(wizard, &ZeExportWizard::exportVideo, this, [&out](QString f, QString fmt, bool m, bool a) {
            out.signal = QStringLiteral("video");
            out.args = {f, fmt, m, a};
        });
        connect(wizard, &ZeExportWizard::exportPacs, this, [&out](ZePacsSettings* node, int t) {
            out.signal = QStringLiteral("pacs");
            // The receiver of this signal disposes of the node, so its values are copied out
            // before it is deleted.
            out.args = {node->senderAETitle(), node->receiverAETitle(), node->address(), node->port(), t};
            delete node;
        });
        // Showing a QWizard puts it on its start page, which next needs. The destination is set
        // before next because it decides which page follows.
        wizard->show();
        wizard->setField(destination, true);
        wizard->next();
        // Options are set once the destination's page has been reached; a null function leaves
        // every default as it is.
        if (prepare)
            prepare(wizard);
        // Does the work of the Export button. The folder question and the signal both happen
        // inside this call.
        wizard->accept();
        return out;
    }

private slots:
    void init()
    {
        root = std::make_unique<QTemporaryDir>();
        setup = setupWith(*root, QByteArray());
    }

    void cleanup()
    {
        // The reader goes before the folder it was made over, which QTemporaryDir deletes.
        setup.reset();
        root.reset();
    }

    void exportsWhatThePagesHold_data()
    {
        QTest::addColumn<QString>("destination");
        // An index from 0 to 3 into the list of target fields in the test function. The video
        // row's value is not used there.
        QTest::addColumn<int>("target");
        // Wizard fields to set by name. The key "combo" is the exception and holds an index for
        // the preset box.
        QTest::addColumn<QVariantMap>("fields");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QVariantList>("args");

        const QString image = QStringLiteral("imageNode");
        // With nothing touched the wizard sends bmp, measures on, annotations off and no e-mail.
        // The quality of 90 goes along even though the format is not JPEG.
        QTest::newRow("image defaults") << image << 0 << QVariantMap() << "image"
                                        << QVariantList{"/chosen", "bmp", 0, true, false, 90, false};
        QTest::newRow("JPEG at 75") << image << 1 << QVariantMap{{"jpeg", true}, {"quality", 75}} << "image"
                                    << QVariantList{"/chosen", "jpeg", 1, true, false, 75, false};
        // A QVariantMap is walked in key order, so jpeg is chosen first, quality becomes 75 and
        // tiff then takes over the format. The 75 is still sent.
        QTest::newRow("TIFF keeps the slider's value")
            << image << 0 << QVariantMap{{"jpeg", true}, {"quality", 75}, {"tiff", true}} << "image"
            << QVariantList{"/chosen", "tiff", 0, true, false, 75, false};
        QTest::newRow("options") << image << 3
                                 << QVariantMap{{"misure", false}, {"annotations", true}, {"emailImage", true}}
                                 << "image" << QVariantList{"/chosen", "bmp", 3, false, true, 90, true};
        // The values sent when the user types nothing. The spelling is part of what is compared,
        // so it has to match the wizard's letter for letter.
        const QVariantMap anonymous{{"PatientsName", "ANONIMOUS"},
                                    {"PatientId", "ANONIMOUS"},
                                    {"PatientsBirthDate", "ANONIMOUS"},
                                    {"InstitutionName", "ANONIMOUS"}};
        QTest::newRow("DICOM defaults") << "dicomNode" << 2 << QVariantMap() << "dicom"
                                        << QVariantList{anonymous, "/chosen", 2, false};
        // Only the name differs from the defaults. The row also clears the ID, yet expects the
        // default text there: an emptied field falls back to it.
        QVariantMap typed = anonymous;
        typed["PatientsName"] = "DOE JOHN";
        QTest::newRow("DICOM, a typed name and a cleared ID")
            << "dicomNode" << 0 << QVariantMap{{"name", "DOE JOHN"}, {"id", ""}} << "dicom"
            << QVariantList{typed, "/chosen", 0, false};
        QTest::newRow("video") << "videoNode" << 2 << QVariantMap{{"video_annotations", true}} << "video"
                               << QVariantList{"/chosen", "mp4", true, true};
        QTest::newRow("PACS preset 1") << "pacsNode" << 1 << QVariantMap() << "pacs"
                                       << QVariantList{"SENDER1", "RECEIVER1", "127.0.0.1", 10000, 1};
        // Index 4 is the entry for a node typed by hand. "x104" does not parse, so the port
        // arrives as 0, and the receiver nobody typed arrives empty.
        QTest::newRow("PACS typed, port not a number")
            << "pacsNode" << 0
            << QVariantMap{{"combo", 4}, {"senderAETitle", "ME"}, {"pacsAddress", "::1"}, {"pacsPort", "x104"}}
            << "pacs" << QVariantList{"ME", "", "::1", 0, 0};
        // Empty edits do not hold the signal back; the node is sent with empty texts and port 0,
        // and checking it is left to the receiver.
        QTest::newRow("PACS Add new left empty")
            << "pacsNode" << 0 << QVariantMap{{"combo", 4}} << "pacs" << QVariantList{"", "", "", 0, 0};
    }

    void exportsWhatThePagesHold()
    {
        QFETCH(QString, destination);
        QFETCH(int, target);
        QFETCH(QVariantMap, fields);
        QFETCH(QString, signal);
        QFETCH(QVariantList, args);

        int questions = 0;
        // The QPointer turns null once the wizard is destroyed, which the last check of this test
        // waits for.
        QPointer<ZeExportWizard> wizard =
            makeWizard(true, true, true, true, false, QStringLiteral("/chosen"), &questions);
        const QStringList targets{"imageTarget", "vistaTarget", "seriesTarget", "examTarget"};
        const Emitted out = run(wizard, destination, [&](ZeExportWizard* w) {
            // The video destination fixes its own target.
            if (destination != QLatin1String("videoNode"))
                w->setField(targets.at(target), true);
            // The preset comes before the typed fields, because choosing an entry fills the edits
            // and would overwrite text set earlier.
            if (fields.contains("combo"))
                w->pacsPage()->presetBox()->setCurrentIndex(fields.value("combo").toInt());
            for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
                if (it.key() != QLatin1String("combo"))
                    w->setField(it.key(), it.value());
            }
        });
        QCOMPARE(out.signal, signal);
        QCOMPARE(out.args, args);
        // PACS needs no folder; everything else asks once.
        QCOMPARE(questions, signal == QLatin1String("pacs") ? 0 : 1);
        // The wizard closes and goes.
        QTRY_VERIFY(wizard.isNull());
    }

    void cancelledFolderStillEmits()
    {
        // An empty string stands for a cancelled question. The signal is sent all the same, so its
        // receiver has to deal with an empty folder.
        ZeExportWizard* wizard = makeWizard(true, false, false, true, false, QString());
        const Emitted out = run(wizard, QStringLiteral("dicomNode"), nullptr);
        QCOMPARE(out.signal, QStringLiteral("dicom"));
        // Index 1 is the folder, after the map of patient values.
        QCOMPARE(out.args.value(1).toString(), QString());
    }

    void qualitySliderFollowsJpeg()
    {
        // Never accepted, so it does not delete itself and the unique_ptr has to.
        std::unique_ptr<ZeExportWizard> wizard(makeWizard(true, false, false));
        ImagePage* page = wizard->imagePage();
        QVERIFY(page->qualitySlider());
        // The format starts as bmp, so the slider is locked although it already holds 90.
        QVERIFY(!page->qualitySlider()->isEnabled());
        QCOMPARE(page->qualityLabel()->text(), QStringLiteral("90"));
        wizard->setField(QStringLiteral("jpeg"), true);
        QVERIFY(page->qualitySlider()->isEnabled());
        page->qualitySlider()->setValue(75);
        QCOMPARE(page->qualityLabel()->text(), QStringLiteral("75"));
        // Leaving JPEG locks the slider but does not reset it; the field still reads 75.
        wizard->setField(QStringLiteral("tiff"), true);
        QVERIFY(!page->qualitySlider()->isEnabled());
        QCOMPARE(wizard->field(QStringLiteral("quality")).toInt(), 75);
    }

    void targetsWaitForTheAnalysis()
    {
        // Made before the analysis is complete, so targets 2 and 3, series and exam, start locked.
        // It is shown because isVisible is false for any widget of a hidden window.
        std::unique_ptr<ZeExportWizard> wizard(makeWizard(false, true, false));
        wizard->show();
        NodePage* page = wizard->nodePage();
        QVERIFY(!page->targetButton(2)->isEnabled());
        QVERIFY(!page->targetButton(3)->isEnabled());
        QVERIFY(page->hintLabel()->isVisible());

        // Video: the series, every target locked; back to image: the current image.
        page->videoButton()->setChecked(true);
        // Choosing video moves the selection to target 2 even while that target is locked for the
        // other destinations.
        QVERIFY(page->targetButton(2)->isChecked());
        for (int t = 0; t < 4; ++t)
            QVERIFY(!page->targetButton(t)->isEnabled());
        // Leaving video has to restore the state before the analysis: 0 and 1 free, 2 still
        // locked, and the selection off the locked target.
        wizard->setField(QStringLiteral("dicomNode"), true);
        QVERIFY(page->targetButton(0)->isChecked());
        QVERIFY(page->targetButton(0)->isEnabled() && page->targetButton(1)->isEnabled());
        QVERIFY(!page->targetButton(2)->isEnabled());

        // The spy is in place before the first call, and the second call repeats the same value,
        // so a count of 1 shows that only a change is announced.
        QSignalSpy espanded(wizard.get(), &ZeExportWizard::enableEspanded);
        wizard->setEspanded(true);
        wizard->setEspanded(true);
        QCOMPARE(espanded.count(), 1);
        QVERIFY(page->targetButton(2)->isEnabled() && page->targetButton(3)->isEnabled());
        QVERIFY(!page->hintLabel()->isVisible());

        // Made after the analysis: enabled at once, no hint.
        std::unique_ptr<ZeExportWizard> later(makeWizard(true, false, false));
        // Without this the hint would count as invisible whatever the wizard decided, and the
        // check below would prove nothing.
        later->show();
        QVERIFY(later->nodePage()->targetButton(3)->isEnabled());
        QVERIFY(!later->nodePage()->hintLabel()->isVisible());
    }

    void destinationsOnlyWhenPossible()
    {
        std::unique_ptr<ZeExportWizard> wizard(makeWizard(true, false, false));
        // A destination that is not possible has no button at all, so its accessor returns null
        // and callers must test it before use.
        QVERIFY(!wizard->nodePage()->videoButton());
        QVERIFY(!wizard->nodePage()->pacsButton());
        // Four targets plus the image and DICOM destinations make 6.
        QCOMPARE(wizard->nodePage()->findChildren<QRadioButton*>().size(), 6);
        // Page order: IMAGE -> 2, DICOM -> 4.
        QCOMPARE(wizard->nodePage()->nextId(), 2);
        wizard->setField(QStringLiteral("dicomNode"), true);
        QCOMPARE(wizard->nodePage()->nextId(), 4);
        QCOMPARE(wizard->buttonText(QWizard::FinishButton), QStringLiteral("Export"));
        QCOMPARE(wizard->windowTitle(), QStringLiteral("Export"));
    }

    void presetsFromTheSetupFile_data()
    {
        QTest::addColumn<QByteArray>("ini");
        // Counts from 0 while the presets count from 1, so index 1 shows preset 2.
        QTest::addColumn<int>("index");
        QTest::addColumn<QStringList>("shown");

        QTest::newRow("no section") << QByteArray() << 1
                                    << QStringList{"SENDER2", "RECEIVER2", "127.0.0.1", "10001"};
        // One key in the file replaces one value; the other three keep the defaults of preset 3.
        QTest::newRow("only the port of preset 3") << QByteArray("[PACS3]\npacs_port=104\n") << 2
                                                   << QStringList{"SENDER3", "RECEIVER3", "127.0.0.1", "104"};
        // A port that does not parse is shown as 0, not as the preset's default.
        QTest::newRow("a full preset 4")
            << QByteArray("[PACS4]\nsender_aetitle=ZE\nreceiver_aetitle=ARCHIVE\npacs_address=pacs.example\n"
                          "pacs_port=abc\n")
            << 3 << QStringList{"ZE", "ARCHIVE", "pacs.example", "0"};
    }

    void presetsFromTheSetupFile()
    {
        QFETCH(QByteArray, ini);
        QFETCH(int, index);
        QFETCH(QStringList, shown);
        // Replaces the empty file and the reader from init, which must happen before the wizard is
        // made.
        setup = setupWith(*root, ini);
        std::unique_ptr<ZeExportWizard> wizard(makeWizard(true, false, true));
        PacsPage* page = wizard->pacsPage();
        // Going through the typed entry first empties and unlocks the edits, so the preset chosen
        // afterwards has to fill and lock them again.
        page->presetBox()->setCurrentIndex(4);
        for (QLineEdit* edit : page->nodeEdits()) {
            QVERIFY(edit->isEnabled());
            QVERIFY(edit->text().isEmpty());
        }
        page->presetBox()->setCurrentIndex(index);
        QStringList texts;
        // The edits come as sender, receiver, address and port, the order of the `shown` column.
        for (QLineEdit* edit : page->nodeEdits()) {
            texts << edit->text();
            QVERIFY(!edit->isEnabled());
        }
        QCOMPARE(texts, shown);
    }

    void fifthPresetIsNeverRead()
    {
        // The section carries a sender title found nowhere else, so it would stand out if any
        // preset picked it up.
        setup = setupWith(*root, "[PACS5]\nsender_aetitle=FIFTH\n");
        std::unique_ptr<ZeExportWizard> wizard(makeWizard(true, false, true));
        QComboBox* presets = wizard->pacsPage()->presetBox();
        // Four presets and the entry for typing a node. Item 3 is therefore labelled with a 4.
        QCOMPARE(presets->count(), 5);
        QCOMPARE(presets->itemText(3), QStringLiteral("Predefined settings 4"));
        QCOMPARE(presets->itemText(4), QStringLiteral("Add new..."));
        for (int i = 0; i < 4; ++i) {
            presets->setCurrentIndex(i);
            QVERIFY(wizard->pacsPage()->nodeEdits().first()->text() != QLatin1String("FIFTH"));
        }
    }
};

// Widgets need a QApplication, which this main creates. The moc output is included below because
// the Q_OBJECT class lives in a .cpp file.
QTEST_MAIN(TstExportWizard)
#include "tst_export_wizard.moc"
