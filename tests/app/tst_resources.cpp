// The compiled-in catalogues and the locale rule of the start-up: the name
// ":/resources/zeDICOM_" + locale, shortened at "_" by the translator; the
// pictures, each icon also drawn at twice its size for screens above 100 %.
#include "ZeResources.h"

#include <QImage>

#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QMap>
#include <QSettings>
#include <QTranslator>
#include <QtTest>

// Three of the tests are driven by rows from their _data partner. In two of these the row's name
// carries meaning: it is the picture's file name for the icons and the section of the INI file for
// the annotation lines.
class TstResources : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls initTestCase once, before the first test and its data function, so init() has
    // run before anything looks into the resource tree.
    void initTestCase() { ZeResources::init(); }
    void catalogueForLocale_data();
    void catalogueForLocale();
    void everyResourceIsThere();
    void everyIconAtTwiceItsSize_data();
    void everyIconAtTwiceItsSize();
    void defaultLayoutFiles();
    void annotationFileLines_data();
    void annotationFileLines();
};

// Rows that must not load expect empty texts, because a translator without a catalogue finds no
// translation.
void TstResources::catalogueForLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("splashText");
    QTest::addColumn<QString>("errorTitle");
    QTest::newRow("it_IT") << "it_IT" << true << "Inizializzazione"
                           << "Errore";
    // No catalogue is required for Austria: the translator tries zeDICOM_de_AT, drops "_AT" and
    // finds zeDICOM_de.qm.
    QTest::newRow("de_AT") << "de_AT" << true << "Initialisierung"
                           << "Fehler";
    QTest::newRow("de_DE") << "de_DE" << true << "Initialisierung"
                           << "Fehler";
    // Shortening zeDICOM_fr_FR leads to zeDICOM_fr and then zeDICOM, and load() must find neither.
    QTest::newRow("fr_FR") << "fr_FR" << false << ""
                           << "";
    QTest::newRow("C") << "C" << false << ""
                       << "";
}

void TstResources::catalogueForLocale()
{
    QFETCH(QString, locale);
    QFETCH(bool, loads);
    QFETCH(QString, splashText);
    QFETCH(QString, errorTitle);
    QTranslator translator;
    // The name goes through QLocale as a start-up locale would, so the row's text is first
    // normalised to the language_COUNTRY form; "C" stays "C".
    QCOMPARE(translator.load(QStringLiteral(":/resources/zeDICOM_") + QLocale(locale).name()), loads);
    // The translator is asked directly here, before it is installed, so a wrong text points to the
    // catalogue and not to the installation.
    QCOMPARE(translator.translate("ZeSplashScreen", "Initialization"), splashText);
    QCOMPARE(translator.translate("ZeWindow", "Error"), errorTitle);
    if (loads) {
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QCOMPARE(QCoreApplication::translate("ZeSplashScreen", "Initialization"), splashText);
        // The application would otherwise keep using this row's translator until the object is
        // destroyed.
        QCoreApplication::removeTranslator(&translator);
    }
}

// The tree holds the configuration, the pictures and the catalogues by the
// names the program asks for, and every picture decodes.
void TstResources::everyResourceIsThere()
{
    const QStringList required{"setup.ini",      "annotation.ini", "window.ini",   "grid.ini",
                               "zeDICOM_de.qm",  "zeDICOM_it.qm",  "logo.bmp",     "logo_stampa.jpg",
                               "icon.ico",       "windowIcon.png", "about.png",    "crossCursor.tif",
                               "hand_point.png", "zoom_in_24.png", "study_50.png", "fullscreen_32.png",
                               "key_16m2.png"};
    for (const QString& name : required)
        QVERIFY2(QFile::exists(QStringLiteral(":/resources/") + name), qPrintable(name));
    int pictures = 0;
    // The iterator stays in the top folder. Every entry that is neither .ini nor .qm has to decode
    // as an image, so a resource of another kind needs its own exception in the loop.
    QDirIterator it(QStringLiteral(":/resources"));
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(QLatin1String(".ini")) || path.endsWith(QLatin1String(".qm")))
            continue;
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        ++pictures;
    }
    // The lower bound makes the test fail when the iterator finds little or nothing, which the
    // loop alone would pass.
    QVERIFY(pictures >= 90);
}

// Every PNG of the tree, the drawn icons and cursors and the rendered SVG
// pictures, has its <name>@2x.png at exactly twice its size, and no larger
// drawing is left without its picture at 100 %.
void TstResources::everyIconAtTwiceItsSize_data()
{
    QTest::addColumn<QString>("name");
    QStringList names;
    QDirIterator it(QStringLiteral(":/resources"));
    while (it.hasNext()) {
        const QString name = QFileInfo(it.next()).fileName();
        if (!name.endsWith(QLatin1String(".png")))
            continue;
        if (name.endsWith(QLatin1String("@2x.png")))
            QVERIFY2(QFile::exists(QStringLiteral(":/resources/") + name.chopped(7) + QStringLiteral(".png")),
                     qPrintable(name));
        else
            names << name;
    }
    // Sorting gives the rows a fixed order, whatever order the iterator delivers.
    names.sort();
    // The drawn ones and the morphometry guide of the SVG.
    QVERIFY(names.size() >= 90 && names.contains(QStringLiteral("morphometry.png")));
    for (const QString& name : names)
        QTest::newRow(qPrintable(name)) << name;
}

void TstResources::everyIconAtTwiceItsSize()
{
    QFETCH(QString, name);
    const QImage single(QStringLiteral(":/resources/") + name);
    const QImage twice(QStringLiteral(":/resources/") + name.chopped(4) + QStringLiteral("@2x.png"));
    QVERIFY(!single.isNull());
    QVERIFY2(!twice.isNull(), "no @2x picture");
    // QImage::size() counts stored pixels and ignores the pixel ratio, so a 24 by 24 picture needs
    // one of exactly 48 by 48.
    QCOMPARE(twice.size(), single.size() * 2);
    // Qt takes the @2x name for a picture of two device pixels a pixel.
    QCOMPARE(twice.devicePixelRatio(), 2.0);
}

// The compiled-in annotation, window and grid files as the readers see them.
void TstResources::defaultLayoutFiles()
{
    QSettings annotation(QStringLiteral(":/resources/annotation.ini"), QSettings::IniFormat);
    QCOMPARE(annotation.status(), QSettings::NoError);
    // These are the same ten sections that annotationFileLines_data lists row by row.
    QCOMPARE(annotation.childGroups().size(), 10);
    annotation.beginGroup(QStringLiteral("CT"));
    QStringList centerLeft;
    // All keys with the prefix are collected, so a second line at the centre left would fail the
    // comparison as well as a missing one.
    for (const QString& key : annotation.childKeys())
        if (key.startsWith(QLatin1String("center_left_")))
            centerLeft << key + QLatin1Char('=') + annotation.value(key).toString();
    QCOMPARE(centerLeft, QStringList{"center_left_1=@ImageLaterality@"});
    QCOMPARE(annotation.value(QStringLiteral("bottom_left_2")).toString(),
             QStringLiteral("TC (mA) : @XRayTubeCurrent@"));
    QCOMPARE(annotation.value(QStringLiteral("top_left_5")).toString(),
             QStringLiteral("Acc: @AccessionNumber@"));
    // Groups nest in QSettings: without this call the next beginGroup would read CT/DEFAULT.
    annotation.endGroup();
    annotation.beginGroup(QStringLiteral("DEFAULT"));
    // Five lines at top left and five at top right, the modality being the tenth.
    QCOMPARE(annotation.childKeys().size(), 10);
    annotation.endGroup();

    QSettings window(QStringLiteral(":/resources/window.ini"), QSettings::IniFormat);
    QStringList names;
    // The names follow the order in which childGroups() returns the sections, so a section added
    // or renamed can shift the ones compared below.
    for (const QString& group : window.childGroups())
        names << window.value(group + QStringLiteral("/Name")).toString();
    QCOMPARE(names.size(), 17);
    QCOMPARE(names.mid(0, 3), (QStringList{"Brain", "Posterior Cranial Pit", "Aorta"}));
    QCOMPARE(names.last(), QStringLiteral("Thorax for niggle"));
    // Levels may be negative, and the sign has to survive the conversion from the INI text.
    QCOMPARE(window.value(QStringLiteral("WinLev8/Level")).toInt(), -600);

    // Keys are read here as section/key, without beginGroup. MG is laid out as one row of two
    // columns.
    QSettings grid(QStringLiteral(":/resources/grid.ini"), QSettings::IniFormat);
    QCOMPARE(grid.value(QStringLiteral("MG/rows")).toInt(), 1);
    QCOMPARE(grid.value(QStringLiteral("MG/cols")).toInt(), 2);
    QCOMPARE(grid.value(QStringLiteral("DEFAULT/rows")).toInt(), 2);
    QCOMPARE(grid.value(QStringLiteral("XA/cols")).toInt(), 1);
}

using Lines = QMap<QString, QString>;

// Each row holds the complete content of one section, built from the shared block and the
// section's additions. A change to annotation.ini therefore needs the same change here.
void TstResources::annotationFileLines_data()
{
    QTest::addColumn<Lines>("lines");
    // Every section opens with the patient block at top left and the study
    // block at top right.
    auto common = [](bool accLabel, bool modality) {
        // accLabel puts "Acc: " before the accession number, as in MR and CT. modality adds the
        // fifth line at top right; without it the block has nine lines.
        Lines l{{"top_left_1", "@PatientName@"},       {"top_left_2", "@PatientBirthDate@"},
                {"top_left_3", "@PatientID@"},         {"top_left_4", "@PatientSex@"},
                {"top_left_5", accLabel ? "Acc: @AccessionNumber@" : "@AccessionNumber@"},
                {"top_right_1", "@InstitutionName@"},  {"top_right_2", "@StudyDescription@"},
                {"top_right_3", "@StudyDate@"},        {"top_right_4", "@ContentTime@"}};
        if (modality)
            l.insert("top_right_5", "@Modality@");
        return l;
    };
    auto with = [](Lines l, const Lines& more) {
        // The map comes in by value, so the caller's block stays as it was. insert() replaces the
        // text of a key that is already there.
        for (auto it = more.constBegin(); it != more.constEnd(); ++it)
            l.insert(it.key(), it.value());
        return l;
    };
    QTest::newRow("DEFAULT") << common(false, true);
    QTest::newRow("US") << common(false, true);
    QTest::newRow("CR") << with(common(false, true), {{"top_right_6", "@Laterality@"},
                                                       {"bottom_left_1", "@KVP@"},
                                                       {"bottom_left_2", "@XRayTubeCurrent@"}});
    QTest::newRow("MR") << with(common(true, true), {{"top_right_6", "@Laterality@"},
                                                      {"bottom_left_1", "@FlipAngle@"},
                                                      {"bottom_left_2", "@ScanningSequence@"},
                                                      {"bottom_left_3", "@EchoTime@"},
                                                      {"bottom_left_4", "@RepetitionTime@"},
                                                      {"bottom_left_5", "@InversionTime@"}});
    // CT takes the block without the modality because its fifth line at top right is the
    // acquisition time, which moves the modality to the sixth. That makes 9 + 8 = 17 lines.
    QTest::newRow("CT") << with(common(true, false), {{"top_right_5", "@AcquisitionTime@"},
                                                       {"top_right_6", "@Modality@"},
                                                       {"center_left_1", "@ImageLaterality@"},
                                                       {"bottom_left_1", "kV: @KVP@"},
                                                       {"bottom_left_2", "TC (mA) : @XRayTubeCurrent@"},
                                                       {"bottom_left_3", "EXP: @Exposure@"},
                                                       {"bottom_left_4", "ST: @SliceThickness@"},
                                                       {"bottom_left_5", "@ContrastBolusAgent@@"}});
    QTest::newRow("XA") << with(common(false, true), {{"top_left_6", "@SOPInstanceUID@"}});
    QTest::newRow("RF") << common(false, true);
    // The bare block: nine lines, with no modality.
    QTest::newRow("NM") << common(false, false);
    QTest::newRow("MG") << with(common(false, true), {{"bottom_left_1", "PO: @PatientOrientation@"},
                                                       {"bottom_left_2", "Im Lat: @ImageLaterality@"},
                                                       {"bottom_left_3", "Lat @Laterality@"},
                                                       {"bottom_left_4", "@ImageOrientationPatient@"},
                                                       {"bottom_left_5", "@ViewPosition@"},
                                                       {"bottom_left_6", "@KVP@"},
                                                       {"bottom_left_7", "@XRayTubeCurrent@"}});
    QTest::newRow("DX") << with(common(false, false),
                                {{"bottom_left_1", "@KVP@"}, {"bottom_left_2", "@XRayTubeCurrent@"}});
}

// Every line of the compiled-in annotation layouts, section by section.
void TstResources::annotationFileLines()
{
    // The section is opened by the row's name, so renaming a row makes the test read another
    // section, or an empty one.
    QFETCH(Lines, lines);
    QSettings annotation(QStringLiteral(":/resources/annotation.ini"), QSettings::IniFormat);
    // With ten differently named rows, this count also makes a section without a row fail.
    QCOMPARE(annotation.childGroups().size(), 10);
    annotation.beginGroup(QString::fromLatin1(QTest::currentDataTag()));
    Lines read;
    // QSettings splits an unquoted value at commas into a list, and toString() of a list with
    // several entries is empty. A line with such a comma would therefore arrive here without its
    // text.
    for (const QString& key : annotation.childKeys())
        read.insert(key, annotation.value(key).toString());
    // Comparing whole maps catches missing, additional and changed lines alike. QMap sorts by key,
    // so the order of the lines in the file does not matter.
    QCOMPARE(read, lines);
}

// QImage and QSettings work without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TstResources)
#include "tst_resources.moc"
