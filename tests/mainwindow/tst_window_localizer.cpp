// Localizer pictures through the real window: a medium with an axial CT
// series and two scouts of its study (and a scout of a second study) opened
// as the program opens it.
#include "ZeDicomImage.h"
#include "ZeGridBoxItem.h"
#include "ZeGridItem.h"
#include "ZeLocalizer.h"
#include "ZeLocalizerDialog.h"
#include "ZeLocalizerImage.h"
#include "ZeResources.h"
#include "ZeView.h"
#include "ZeWindowTestKit.h"

#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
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

int yellowPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            n += qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60 ? 1 : 0;
        }
    }
    return n;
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

        // The view shows the yellow middle lines.
        QTRY_VERIFY_WITH_TIMEOUT(yellowPixels(box->view()->viewport()->grab().toImage()) >= 4 * 10, 5000);

        // "Choose localizer": the study's scouts (and the current slice the
        // command adds), never the other study's scout; a double click on
        // the second scout makes it the active one.
        window.localizerSlot();
        QPointer<ZeLocalizerDialog> dialog = window.currentLocalizerDialog();
        QVERIFY(dialog);
        QStringList listed;
        for (ZeListItem* row : dialog->rows())
            listed << row->sopInstanceUid();
        QVERIFY(listed.contains(kRoot + QStringLiteral(".30.2.1")));
        QVERIFY(listed.contains(kRoot + QStringLiteral(".30.3.1")));
        QVERIFY(!listed.contains(kRoot + QStringLiteral(".31.1.1")));
        const QString second = first == kRoot + QStringLiteral(".30.2.1") ? kRoot + QStringLiteral(".30.3.1")
                                                                          : kRoot + QStringLiteral(".30.2.1");
        ZeListItem* secondRow = dialog->rows().at(listed.indexOf(second));
        QTest::mouseDClick(secondRow, Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        QPointer<ZeLocalizer> active = findActiveLocalizer(box->localizers(), kRoot + QStringLiteral(".30"));
        QVERIFY(active);
        QCOMPARE(active->image->sopInstanceUid(), second);
        // The three scouts of the patient stay; the chosen slice went again.
        QCOMPARE(box->localizers().size(), 3);
        for (ZeDicomImage* slice : shownSlices(box))
            QCOMPARE(slice->localizerImage()->sopInstanceUid(), second);

        // Cancel emits noLocalizerSelected.
        window.localizerSlot();
        dialog = window.currentLocalizerDialog();
        QVERIFY(dialog);
        QSignalSpy cancelled(dialog.data(), &ZeLocalizerDialog::noLocalizerSelected);
        QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
        QCOMPARE(cancelled.count(), 1);
        QTRY_VERIFY(!dialog);
    }
};

QTEST_MAIN(TestWindowLocalizer)
#include "tst_window_localizer.moc"
