// Every file of the pydicom test corpus (DICOM written by other systems over
// the years) through the program's own road: load, frame access, the image
// object's frame and its display image of frame 0. Where DCMTK's dcmj2pnm
// renders the file, ours equals its rendering within one grey level; where it
// does not, the cell shows the undecodable placeholder with a reason. No file
// crashes, hangs or leaves the cell empty.
#include "DisplayTestSupport.h"

#include "ZeCodecs.h"
#include "ZeDicom.h"
#include "ZeDicomImage.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QScopedPointer>
#include <QTemporaryDir>
#include <QtTest>

using namespace display;

namespace {

// Generous: only a hang should ever come near it.
const qint64 kBoundMs = 20000;

enum Outcome {
    Match,       // shown; equals dcmj2pnm with the options given
    Placeholder, // an image we cannot show: the placeholder with this reason
    NotImage,    // no image at all: the load error or the frame's reason
};

struct Entry
{
    const char* file;
    Outcome outcome;
    // Match: dcmj2pnm's window options ("" for colour); otherwise the text
    // the reason must contain.
    const char* detail;
};

// clang-format off
const Entry kCorpus[] = {
    {"CT_small.dcm", Match, "+Wi 1"},
};
// clang-format on

} // namespace

Q_DECLARE_METATYPE(Outcome)

class tst_CorpusReference : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void everyFileIsListed();
    void corpus_data();
    void corpus();

private:
    const QString m_root = QStringLiteral(ZE_PYDICOM_TESTFILES);
    QScopedPointer<ZeCodecScope> m_codecs;
    QTemporaryDir m_out;
};

void tst_CorpusReference::initTestCase()
{
    QVERIFY2(QDir(m_root).exists(), qPrintable(m_root));
    QVERIFY(m_out.isValid());
    m_codecs.reset(new ZeCodecScope);
}

void tst_CorpusReference::cleanupTestCase()
{
    m_codecs.reset();
}

// The table covers the corpus as installed: a file added by a newer corpus
// gets its expected outcome written down rather than going untested.
void tst_CorpusReference::everyFileIsListed()
{
    QStringList listed;
    for (const Entry& entry : kCorpus)
        listed << QString::fromLatin1(entry.file);
    QStringList missing;
    QDirIterator it(m_root, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(m_root).relativeFilePath(it.next());
        if (!listed.contains(relative))
            missing << relative;
    }
    QVERIFY2(missing.isEmpty(), qPrintable("not in the table: " + missing.join(", ")));
}

void tst_CorpusReference::corpus_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("detail");
    if (qEnvironmentVariableIsSet("ZE_CORPUS_EXPLORE")) {
        QDirIterator it(m_root, QDir::Files, QDirIterator::Subdirectories);
        QStringList all;
        while (it.hasNext())
            all << QDir(m_root).relativeFilePath(it.next());
        all.sort();
        for (const QString& f : all)
            QTest::newRow(qPrintable(f)) << f << NotImage << QString("EXPLORE");
        return;
    }
    for (const Entry& entry : kCorpus)
        QTest::newRow(entry.file) << QString::fromLatin1(entry.file) << entry.outcome
                                  << QString::fromLatin1(entry.detail);
}

void tst_CorpusReference::corpus()
{
    QFETCH(QString, file);
    QFETCH(Outcome, outcome);
    QFETCH(QString, detail);
    const QString path = m_root + QLatin1Char('/') + file;
    QVERIFY2(QFileInfo(path).isFile(), qPrintable(path));

    QElapsedTimer timer;
    timer.start();

    auto* dicom = new ZeDicom(path);
    QString loadError;
    try {
        dicom->load(&loadError);
    } catch (const QString& error) {
        loadError = error;
    }
    if (!loadError.isEmpty()) {
        delete dicom;
        qInfo("%s: load error \"%s\"", qPrintable(file), qPrintable(loadError));
        if (detail == "EXPLORE") { qInfo("EXPLORE %s loaderror '%s'", qPrintable(file), qPrintable(loadError)); return; }
        QVERIFY(timer.elapsed() < kBoundMs);
        QVERIFY2(outcome == NotImage, qPrintable("load error: " + loadError));
        QVERIFY2(loadError.contains(detail), qPrintable(loadError));
        return;
    }

    // The item as the cache worker builds it.
    QScopedPointer<ZeDicomImage> item(new ZeDicomImage(dicom));
    item->setFrame(0);
    item->setDisplayImage(item->renderImage(true, false));
    const QImage shown = item->displayImage();
    QVERIFY2(timer.elapsed() < kBoundMs, qPrintable(QString::number(timer.elapsed()) + " ms"));
    QVERIFY2(!shown.isNull(), "empty cell");

    const QString out = m_out.filePath(QString(file).replace('/', '_') + ".pnm");
    if (!item->hasDicomImage()) {
        const QString reason = dicom->lastFrameError();
        qInfo("%s: placeholder \"%s\"", qPrintable(file), qPrintable(reason));
        if (detail == "EXPLORE") {
            QString err;
            const QImage ref = runTool("dcmj2pnm", QStringList() << "+op" << path << out, &err);
            qInfo("EXPLORE %s placeholder '%s' dcmj2pnm %s", qPrintable(file), qPrintable(reason), ref.isNull() ? qPrintable(err.simplified().left(200)) : "renders");
            return;
        }
        QVERIFY2(outcome != Match, qPrintable("placeholder: " + reason));
        QVERIFY2(!reason.isEmpty(), "placeholder without a reason");
        QVERIFY2(reason.contains(detail), qPrintable(reason));
        QCOMPARE(shown, item->undecodablePlaceholder());
        return;
    }

    if (detail == "EXPLORE") {
        QString line = "EXPLORE " + file + " shown " + QString::number(shown.width()) + "x" + QString::number(shown.height()) + " fmt " + QString::number(shown.format());
        const QList<QStringList> opts = {{}, {"+Wi", "1"}, {"+Wl", "1"}, {"+Wm"}};
        for (const QStringList& o : opts) {
            QString err;
            const QImage ref = runTool("dcmj2pnm", QStringList(o) << "+op" << path << out, &err);
            line += " [" + o.join(" ") + "]=" + (ref.isNull() ? QString("fail") : QString::number(maxDifference(shown, ref)));
        }
        qInfo("%s", qPrintable(line));
        return;
    }
    QVERIFY2(outcome == Match, "shown as an image");
    QStringList arguments = detail.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    arguments << "+op" << path << out;
    QString error;
    const QImage reference = runTool(QStringLiteral("dcmj2pnm"), arguments, &error);
    QVERIFY2(!reference.isNull(), qPrintable(error));
    const int difference = maxDifference(shown, reference);
    qInfo("%s: shown, largest difference %d against dcmj2pnm %s", qPrintable(file), difference,
          qPrintable(detail));
    QVERIFY2(difference >= 0, qPrintable(QStringLiteral("sizes differ: %1x%2 against %3x%4")
                                             .arg(shown.width())
                                             .arg(shown.height())
                                             .arg(reference.width())
                                             .arg(reference.height())));
    QVERIFY(difference <= 1);
}

QTEST_MAIN(tst_CorpusReference)
#include "tst_corpus_reference.moc"
