// The fonts the program brings, on a host that has only DejaVu and the CJK
// face (the test's fontconfig knows no other): every file of the build's
// list is on the medium, and once the medium's folder is registered the
// names of every character set are drawn with real glyphs.
#include "ZeFonts.h"
#include "ZeMissingGlyphs.h"

#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QtTest>

namespace {

// One name of each script the character sets bring.
const char* const kNames[] = {
    "Wałęsa Łucja Řeka ů",           // ISO_IR 101
    "Öztürk Ayşegül ğ",              // ISO_IR 148
    "Διονυσιος Люкceмбypг",          // ISO_IR 126, 144
    "שרון דבורה",                    // ISO_IR 138
    "قباني نزار",                    // ISO_IR 127
    "สมชาย ใจดี",                    // ISO_IR 166
    "ﾔﾏﾀﾞ ﾀﾛｳ 山田 太郎 やまだ",       // ISO 2022 IR 13, IR 87
    "洪 吉洞 홍 길동",                // ISO 2022 IR 149
    "王 小东 \xF0\xA0\xAE\xB7",       // GB18030, four bytes: U+20BB7
};

} // namespace

class TstFonts : public QObject
{
    Q_OBJECT

private slots:
    void listTravelsOnTheMedium()
    {
        const QStringList names = zeFontFileNames();
        QVERIFY(names.contains(QStringLiteral("DejaVuSans.ttf")));
        for (const QString& name : names) {
            const QString copy = QStringLiteral(ZE_APP_DIR "/res/fonts/") + name;
            QVERIFY2(QFileInfo(copy).isFile(), qPrintable(copy));
            QVERIFY2(!zeFontFile(name).isEmpty(), qPrintable(name));
        }
        QVERIFY(zeFontFile(QStringLiteral("no-such-font.ttf")).isEmpty());
        QVERIFY(zeFontFile(QStringLiteral("../fonts/DejaVuSans.ttf")).isEmpty());
    }

    void mediumFontsGiveEveryScriptItsGlyphs()
    {
        // The bare host has no face for Thai, half-width katakana or U+20BB7.
        // (Laying such a text out before the registration would keep its
        // fallback faces in Qt's cache: the program registers at start.)
        const QStringList before = QFontDatabase().families();
        for (const QString& family : {QStringLiteral("Loma"), QStringLiteral("Droid Sans Fallback"),
                                      QStringLiteral("HanaMinB")})
            QVERIFY2(!before.contains(family), qPrintable(family));
        const int files = zeFontFileNames().size();
        QCOMPARE(zeRegisterApplicationFonts(QStringLiteral(ZE_APP_DIR "/res/fonts")), files);
        for (const char* name : kNames)
            QVERIFY2(zeMissingGlyphs(QString::fromUtf8(name), QGuiApplication::font()) == 0, name);
        const QStringList after = QFontDatabase().families();
        QVERIFY(after.contains(QStringLiteral("Loma")) && after.contains(QStringLiteral("HanaMinB")));
    }
};

QTEST_MAIN(TstFonts)
#include "tst_fonts.moc"
