// The compiled-in catalogues and the locale rule of the start-up: the name
// ":/resources/zeDICOM_" + locale, shortened at "_" by the translator.
#include "ZeResources.h"

#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QTranslator>
#include <QtTest>

// Checks the compiled-in resources: that a locale name picks the expected translation catalogue,
// and that the required files exist and the pictures decode. Qt Test calls initTestCase before the
// tests, so the ":/resources" paths are ready for both. catalogueForLocale runs once for each row
// of its data function, while everyResourceIsThere makes one pass over the folder.
class TstTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { ZeResources::init(); }
    void catalogueForLocale_data();
    void catalogueForLocale();
    void everyResourceIsThere();
};

void TstTranslations::catalogueForLocale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<bool>("loads");
    QTest::addColumn<QString>("splashText");
    QTest::addColumn<QString>("errorTitle");
    QTest::newRow("it_IT") << "it_IT" << true << "Inizializzazione" << "Errore";
    QTest::newRow("de_AT") << "de_AT" << true << "Initialisierung" << "Fehler";
    QTest::newRow("de_DE") << "de_DE" << true << "Initialisierung" << "Fehler";
    // The name is shortened from zeDICOM_fr_FR to zeDICOM_fr and zeDICOM; none loads, so the texts
    // stay empty.
    QTest::newRow("fr_FR") << "fr_FR" << false << "" << "";
    QTest::newRow("C") << "C" << false << "" << "";
}

void TstTranslations::catalogueForLocale()
{
    QFETCH(QString, locale);
    QFETCH(bool, loads);
    QFETCH(QString, splashText);
    QFETCH(QString, errorTitle);
    QTranslator translator;
    QCOMPARE(translator.load(QStringLiteral(":/resources/zeDICOM_") + QLocale(locale).name()), loads);
    // Asked directly, a translator answers a miss with an empty string.
    // QCoreApplication::translate would return the source text instead, so that path is checked
    // only when a catalogue loaded.
    QCOMPARE(translator.translate("ZeSplashScreen", "Initialization"), splashText);
    QCOMPARE(translator.translate("ZeWindow", "Error"), errorTitle);
    if (loads) {
        QVERIFY(QCoreApplication::installTranslator(&translator));
        QCOMPARE(QCoreApplication::translate("ZeSplashScreen", "Initialization"), splashText);
        QCoreApplication::removeTranslator(&translator);
    }
}

// The tree holds the configuration, the pictures and the catalogues by the
// names the program asks for, and every picture decodes.
void TstTranslations::everyResourceIsThere()
{
    const QStringList required{"setup.ini", "zeDICOM_de.qm", "zeDICOM_it.qm", "logo.bmp", "logo_stampa.jpg",
                               "icon.ico", "windowIcon.png", "about.png", "crossCursor.tif", "hand_point.png",
                               "zoom_in_24.png", "study_50.png", "fullscreen_32.png", "key_16m2.png"};
    for (const QString& name : required)
        QVERIFY2(QFile::exists(QStringLiteral(":/resources/") + name), qPrintable(name));
    int pictures = 0;
    QDirIterator it(QStringLiteral(":/resources"));
    while (it.hasNext()) {
        const QString path = it.next();
        // Whatever is not skipped here must decode as an image, so another kind of resource needs
        // its own exception.
        if (path.endsWith(QLatin1String(".ini")) || path.endsWith(QLatin1String(".qm")))
            continue;
        QVERIFY2(!QImage(path).isNull(), qPrintable(path));
        ++pictures;
    }
    // Without a lower bound, an empty listing would pass the loop unnoticed.
    QVERIFY(pictures >= 90);
}

QTEST_GUILESS_MAIN(TstTranslations)
#include "tst_translations.moc"
