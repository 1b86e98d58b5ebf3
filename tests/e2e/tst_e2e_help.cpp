// The real program on the sample medium under Xvfb, in Italian and in German:
// the release notes, the user guide and the DICOM dump open from their keys
// with translated titles and close with Escape.
#include "ZeXSession.h"

#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <cmath>

namespace {

const QString program = QStringLiteral(ZE_PROGRAM);
const int Guard = 60000;

double greySpread(const QImage& image, const QRect& area)
{
    double sum = 0, squares = 0;
    int n = 0;
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); y += 2) {
        for (int x = inside.left(); x <= inside.right(); x += 2) {
            const double g = qGray(image.pixel(x, y));
            sum += g;
            squares += g * g;
            ++n;
        }
    }
    if (n == 0)
        return 0;
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

// xdotool matches names without regard to case: "Zelvano" also finds the
// main window "ZELVANO", which `except` leaves out.
QStringList windowsOf(ZeXSession& session, const QString& pattern, const QString& except)
{
    QStringList ids = session.findWindows(pattern);
    ids.removeAll(except);
    return ids;
}

// Sends the key to the window until a window matching `pattern` shows; its id.
QString pressUntilShown(ZeXSession& session, const QString& window, const QString& key, const QString& pattern)
{
    QString shown;
    session.pressUntil(
        window, {key}, [&]() { return !(shown = windowsOf(session, pattern, window).value(0)).isEmpty(); },
        {}, 10, 3000);
    return shown;
}

// Presses the key in window `id` until that window is no longer shown.
bool pressUntilGone(ZeXSession& session, const QString& id, const QString& pattern, const QString& key)
{
    return session.pressUntil(id, {key}, [&]() { return !session.findWindows(pattern).contains(id); });
}

} // namespace

class TstE2eHelp : public QObject
{
    Q_OBJECT

private slots:
    void documentsAndDumpInTheUsersLanguage_data();
    void documentsAndDumpInTheUsersLanguage();
};

void TstE2eHelp::documentsAndDumpInTheUsersLanguage_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("studySelection");
    QTest::addColumn<QString>("releaseNotes");
    QTest::addColumn<QString>("dump");
    QTest::newRow("Italian") << "it_IT.UTF-8"
                             << "Selezione studio"
                             << "^Zelvano - Note di rilascio$"
                             << "^Dump del file DICOM [^ ]+$";
    QTest::newRow("German") << "de_DE.UTF-8"
                            << "Studienauswahl"
                            << "^Zelvano - Versionshinweise$"
                            << "^Dump der DICOM-Datei[^ ]+$";
}

void TstE2eHelp::documentsAndDumpInTheUsersLanguage()
{
    QFETCH(QString, locale);
    QFETCH(QString, studySelection);
    QFETCH(QString, releaseNotes);
    QFETCH(QString, dump);
    ZeXSession session;
    QVERIFY2(session.start(), "Xvfb did not start");
    // QLocale reads LC_ALL before LANG: both name the language under test.
    QProcessEnvironment env = session.environment();
    env.insert(QStringLiteral("LANG"), locale);
    env.insert(QStringLiteral("LC_ALL"), locale);
    QProcess viewer;
    ZeProgramStopper stopper{viewer};
    QVERIFY(session.startProgram(viewer, program, QStringList(), env));

    const QString selection = session.waitForWindow(studySelection, Guard);
    QVERIFY2(!selection.isEmpty(), "the translated study selection never appeared");
    QVERIFY(pressUntilGone(session, selection, studySelection, QStringLiteral("Return")));
    const QString main = session.waitForWindow(QStringLiteral("^ZELVANO$"), Guard);
    QVERIFY2(!main.isEmpty(), "the main window never appeared");

    const QString notes = pressUntilShown(session, main, QStringLiteral("ctrl+shift+n"), releaseNotes);
    QVERIFY2(!notes.isEmpty(), "the release notes did not open");
    QVERIFY(pressUntilGone(session, notes, releaseNotes, QStringLiteral("Escape")));

    const QString guide = pressUntilShown(session, main, QStringLiteral("F1"), QStringLiteral("^Zelvano$"));
    QVERIFY2(!guide.isEmpty(), "the guide did not open");
    const QRect area = session.windowGeometry(guide);
    QVERIFY(area.width() > 200 && area.height() > 200);
    // The first page: text on white, not one flat colour.
    const QRect page(area.left() + area.width() / 4, area.top() + area.height() / 8, area.width() / 2,
                     area.height() / 2);
    QImage screen;
    QElapsedTimer painted;
    painted.start();
    do {
        QTest::qWait(250);
        screen = session.screenshot();
    } while ((screen.isNull() || greySpread(screen, page) <= 5) && painted.elapsed() < Guard);
    QVERIFY2(greySpread(screen, page) > 5, "the guide's first page is blank");
    QVERIFY(pressUntilGone(session, guide, QStringLiteral("^Zelvano$"), QStringLiteral("Escape")));

    // The dump lists the current image of the current box: a click in the
    // middle of the window selects the image under it.
    const QRect window = session.windowGeometry(main);
    session.run("xdotool",
                {"mousemove", QString::number(window.center().x()), QString::number(window.center().y()),
                 "click", "1"},
                5000);
    const QString shown = pressUntilShown(session, main, QStringLiteral("ctrl+i"), dump);
    QVERIFY2(!shown.isEmpty(), "the DICOM dump did not open");
    QVERIFY(pressUntilGone(session, shown, dump, QStringLiteral("Escape")));

    QCOMPARE(viewer.state(), QProcess::Running);
}

QTEST_GUILESS_MAIN(TstE2eHelp)
#include "tst_e2e_help.moc"
