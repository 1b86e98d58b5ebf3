// Localizer pictures through the real window: a medium with an axial CT
// series and two scouts of its study (and a scout of a second study) opened
// as the program opens it.
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeLocalizer.h"
#include "ZeLocalizerImage.h"
#include "ZeResources.h"
#include "ZeWindowTestKit.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kRoot = QStringLiteral("1.2.826.0.1.3680043.2.1143.7");

bool copyFixture(const QString& medium, const QString& name)
{
    // File IDs of a medium are upper case.
    const QString target = medium + QLatin1Char('/') + name.toUpper();
    QDir().mkpath(QFileInfo(target).path());
    return QFile::copy(QStringLiteral(ZE_FIXTURES_DIR "/viewer/loc/") + name, target);
}

QList<ZeDicomImage*> shownSlices(ZeGridBoxItem* box)
{
    QList<ZeDicomImage*> slices;
    for (ZeDicomImage* image : box->getCurrentViewDicomImages(false)) {
        if (image && image->sopInstanceUid().startsWith(kRoot + QStringLiteral(".30.1.")))
            slices << image;
    }
    return slices;
}

} // namespace

class TestWindowLocalizer : public QObject
{
    Q_OBJECT

    QTemporaryDir work;
    QString medium;

private slots:
    void initTestCase()
    {
        ZeResources::init();
        QVERIFY(work.isValid());
        medium = work.path() + "/medium";
        for (int k = 1; k <= 4; ++k)
            QVERIFY(copyFixture(medium, QStringLiteral("ax/IM%1").arg(k, 4, 10, QLatin1Char('0'))));
        for (const char* name : {"cor/IM0001", "sag/IM0001", "other/IM0001"})
            QVERIFY(copyFixture(medium, QString::fromLatin1(name)));
        QVERIFY(makeDicomDir(medium));
    }

    // Every slice shows a picture of its study's first scout at the bottom
    // left of its cell; a press switches all of them to the second scout.
    void picturesInTheCells()
    {
        QTemporaryDir root;
        TestSetup setup(root.path(), "[LAYOUT]\nlayoutMode=0\nlocalizer=1\n");
        ScriptedWindow window(1000, 800);
        QString error;
        QVERIFY2(window.init(medium + "/DICOMDIR", error, ZeWindow::SourceCommandLine), qPrintable(error));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.openPatient();
        ZeGridBoxItem* box = window.getCurrentBox();
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(box->currentImage(), 30000);
        window.changeGridOnBox(box, 2, 2);
        auto allPictured = [box] {
            const QList<ZeDicomImage*> slices = shownSlices(box);
            for (ZeDicomImage* slice : slices) {
                if (!slice->localizerImage())
                    return false;
            }
            return slices.size() == 4;
        };
        QTRY_VERIFY_WITH_TIMEOUT(allPictured(), 30000);
        // Only this study's two scouts are localizers of the box.
        int ofStudy = 0;
        for (const QPointer<ZeLocalizer>& localizer : box->localizers())
            ofStudy += localizer && localizer->studyInstanceUid == kRoot + QStringLiteral(".30") ? 1 : 0;
        QCOMPARE(ofStudy, 2);
        const QString first = shownSlices(box).first()->localizerImage()->sopInstanceUid();
        for (ZeDicomImage* slice : shownSlices(box)) {
            ZeLocalizerImage* picture = slice->localizerImage();
            QCOMPARE(picture->sopInstanceUid(), first);
            auto* cell = dynamic_cast<ZeGridItem*>(slice->parentItem());
            QVERIFY(cell);
            const QRectF shown = picture->mapRectToParent(picture->boundingRect());
            QVERIFY(shown.left() < cell->boundingRect().center().x());
            QVERIFY(shown.top() > cell->boundingRect().center().y());
        }
        emit shownSlices(box).first()->localizerImage()->localizerPressed();
        for (ZeDicomImage* slice : shownSlices(box)) {
            QVERIFY(slice->localizerImage());
            QVERIFY(slice->localizerImage()->sopInstanceUid() != first);
        }
        emit shownSlices(box).first()->localizerImage()->localizerPressed();
        for (ZeDicomImage* slice : shownSlices(box))
            QCOMPARE(slice->localizerImage()->sopInstanceUid(), first);
    }
};

QTEST_MAIN(TestWindowLocalizer)
#include "tst_window_localizer.moc"
