// Export: the export command and its wizard, the image export of one image,
// a view, a series or a box, the DICOM copies with replaced patient data, the
// pictures drawn for export, and the messages that report the outcome.
#include "ZeWindow.h"

#include "ZeAnnotationSettings.h"
#include "ZeCoreController.h"
#include "ZeDicom.h"
#include "ZeDicomDirNode.h"
#include "ZeDicomImage.h"
#include "ZeExportNaming.h"
#include "ZeExportPages.h"
#include "ZeExportRendering.h"
#include "ZeExportWizard.h"
#include "ZeGridBoxItem.h"
#include "ZeMeasureRecord.h"
#include "ZeMeasureShapes.h"
#include "ZePacsSettings.h"
#include "ZePlatform.h"
#include "ZeProgressDialog.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>



namespace {

// Clears the running flag however the export slot returns.
struct ExportRun
{
    // The flag is set without a test, so callers check exportRunning first; a second run inside
    // the first would clear the flag too early. The object must be a named local, as a temporary
    // would end with its own statement.
    explicit ExportRun(bool* flag) : flag(flag) { *flag = true; }
    ~ExportRun() { *flag = false; }
    bool* flag;
};

// The four attributes replaced in a DICOM copy, by the wizard's keys.
const struct
{
    // Two columns are needed because the spellings differ: the wizard's PatientId is the dataset's
    // PatientID.
    const char* key;
    const char* keyword;
} anonymisedAttributes[] = {{"PatientsName", "PatientName"},
                            {"PatientId", "PatientID"},
                            {"InstitutionName", "InstitutionName"},
                            {"PatientsBirthDate", "PatientBirthDate"}};

} // namespace

// ---- Seams ---------------------------------------------------------------------------------

QString ZeWindow::askForExportFolder(QWidget* parent)
{
    return ZeExportWizard::askForFolder(parent);
}

QDateTime ZeWindow::exportClock() const
{
    return QDateTime::currentDateTime();
}

bool ZeWindow::writeExportImage(const QImage& picture, const QString& file, const QByteArray& format, int quality)
{
    // With a null format QImage picks the format from the file's suffix, so an empty format asks
    // for a file name that has one.
    return picture.save(file, format.isEmpty() ? nullptr : format.constData(), quality);
}

void ZeWindow::openExportFolder(const QString& folder)
{
    ZePlatform::openFolder(folder);
}

// ---- The export command ------------------------------------------------------------------

void ZeWindow::exportImage()
{
    // No wizard is offered while an export runs, nor when the current box shows no image.
    if (exportRunning)
        return;
    ZeGridBoxItem* box = getCurrentBox();
    ZeDicomImage* shown = box ? box->shownImage() : nullptr;
    if (!shown)
        return;
    // An open wizard is brought to the front with the choices already made in it, instead of being
    // replaced by a second one.
    if (exportWizard) {
        exportWizard->show();
        exportWizard->raise();
        exportWizard->activateWindow();
        return;
    }
    // A cine loop of a multi-frame object can become a video; the sender
    // must be there for the PACS destination.
    const bool videoPossible = box->currentMode() == ZeGridBoxItem::Cine && shown->isMultiFrame();
    // The PACS choice depends on the sender's program being a real file on this machine, tested
    // anew each time a wizard is made.
    const bool pacsPossible = QFileInfo(pacsSender().program).isFile();
    auto* wizard = new ZeExportWizard(expansionDone, videoPossible, pacsPossible, exportMeasure == 1,
                                      exportAnnotation == 1, this, setupReaderForWindow());
    // The wizard asks the window for the folder, so a replaced askForExportFolder also takes
    // effect inside the wizard.
    wizard->setFolderChooser([this](QWidget* parent) { return askForExportFolder(parent); });
    // A direct connection runs the slot inside the wizard's emit, before the wizard goes on.
    // QOverload is needed because exportImage also exists without arguments, as the command above.
    connect(wizard, &ZeExportWizard::exportImageName, this,
            QOverload<QString, QString, int, bool, bool, int, bool>::of(&ZeWindow::exportImage), Qt::DirectConnection);
    connect(wizard, &ZeExportWizard::exportDicomName, this, &ZeWindow::exportDicom, Qt::DirectConnection);
    connect(wizard, &ZeExportWizard::exportVideo, this, &ZeWindow::exportVideo, Qt::DirectConnection);
    connect(wizard, &ZeExportWizard::exportPacs, this, &ZeWindow::exportPacs, Qt::DirectConnection);
    exportWizard = wizard;
    // The window stays usable behind the wizard, so the current box can change meanwhile; the
    // export slots therefore look it up again and do not rely on the one tested here.
    wizard->setModal(false);
    wizard->show();
}

// ---- Names -------------------------------------------------------------------------------

QString ZeWindow::exportFolderNameFor(ZeGridBoxItem* box) const
{
    QString id;
    QString name;
    if (box) {
        const ZeGridBoxItem::SeriesLists lists = box->seriesList();
        // The patient is taken from the first node of the first series. The tests run from the
        // outside in, and a missing link leaves both texts empty, so the name is still built from
        // them and the time.
        if (!lists.isEmpty() && lists.first() && !lists.first()->isEmpty() && lists.first()->first()) {
            id = lists.first()->first()->patientId();
            name = lists.first()->first()->patientName();
        }
    }
    return zeExportFolderName(id, name, exportClock());
}

bool ZeWindow::createExportDir(const QString& parent, QString& path, const QString& name)
{
    return zeCreateExportDir(parent, path, name);
}

QString ZeWindow::createExportFileName(const QString& folder, const QString& extension)
{
    return zeCreateExportFileName(folder, extension);
}

// ---- Reporters ---------------------------------------------------------------------------

void ZeWindow::exportSuccess(const QString& folder, bool email)
{
    // The message comes first; after it the folder is either handed to the mail or opened, not
    // both.
    showMessage(QStringLiteral("EXPORT"), tr("Succesfull export to") + QLatin1Char(' ') + folder);
    if (email)
        mailExportFolder(folder);
    else
        openExportFolder(folder);
}

namespace {

// The images not exported, below the message that reports them: the first
// ten, and how many more.
QString withFailedImages(const QString& text, const QStringList& failed)
{
    if (failed.isEmpty())
        return text;
    // With 13 failures the text holds ten lines and "and 3 more"; with ten or fewer, mid() takes
    // them all and the extra line is left out.
    constexpr int shown = 10;
    QString list = failed.mid(0, shown).join(QLatin1Char('\n'));
    if (failed.size() > shown)
        list += QLatin1Char('\n') + QCoreApplication::translate("ZeWindow", "and %1 more").arg(failed.size() - shown);
    // translate() with the window's context is used because a free function has no tr(); the texts
    // are thus looked up with those of the class.
    return text + QLatin1Char('\n') + QCoreApplication::translate("ZeWindow", "Images not exported:") +
           QLatin1Char('\n') + list;
}

} // namespace

// Works in two ways. With a file name it reports that one image while an export is under way and
// opens nothing; without one it is the closing report, which lists the failed images and opens the
// folder.
void ZeWindow::exportWithErrors(const QString& folder, const QString& file, const QStringList& failed)
{
    if (!file.isEmpty()) {
        showMessage(QStringLiteral("WARNING"), tr("There was an error on saving the image") + QLatin1Char(' ') +
                                                   file + QStringLiteral(". ") + tr("to") + QLatin1Char(' ') +
                                                   folder + QStringLiteral(". "));
        return;
    }
    showMessage(QStringLiteral("WARNING"),
                withFailedImages(tr("Export with errors to") + QLatin1Char(' ') + folder, failed));
    openExportFolder(folder);
}

void ZeWindow::exportNotComplete(const QString& folder, const QString& errorText)
{
    // The export stops here, without exportDone: the video gets finished.
    finishVideoExport();
    // An error text names what failed and leaves the folder closed; without one the user gets the
    // general message and sees what was written so far.
    if (!errorText.isEmpty()) {
        showMessage(QStringLiteral("WARNING"), tr("There was an error on saving the image") + QLatin1Char(' ') +
                                                   errorText + QStringLiteral(". ") + tr("to") +
                                                   QLatin1Char(' ') + folder + QStringLiteral(". "));
        return;
    }
    showMessage(QStringLiteral("WARNING"), tr("Export not complete to") + QLatin1Char(' ') + folder);
    openExportFolder(folder);
}

// The report for an export that wrote nothing: it names no folder and opens none.
void ZeWindow::exportError(const QStringList& failed)
{
    showMessage(QStringLiteral("WARNING"),
                withFailedImages(tr("There was an error on saving the image. The image was not save it."), failed));
}

QString ZeWindow::failedImageText(ZeDicomImage* image) const
{
    if (!image)
        return QString();
    // A frame without an error text of its own gets a general reason, so the line does not end
    // after the colon.
    const QString reason = image->frameError().isEmpty() ? tr("the image cannot be decoded") : image->frameError();
    return failedImageName(image) + QStringLiteral(": ") + reason;
}

// Looks for the most useful name in steps: the source path, then the dataset's file name; for an
// image without a dataset the file that could not be read; and if all are empty, the SOP instance
// UID.
QString ZeWindow::failedImageName(ZeDicomImage* image) const
{
    if (!image)
        return QString();
    QString path;
    if (image->dicom()) {
        path = image->dicom()->sourcePath();
        if (path.isEmpty())
            path = image->dicom()->fileName();
    } else {
        path = image->unreadableFile();
    }
    QString text = path.isEmpty() ? image->sopInstanceUid() : QDir::toNativeSeparators(path);
    // Frames count from 0 inside and from 1 for the user, so frame number 0 is reported as frame
    // 1.
    if (image->isMultiFrame())
        text += QLatin1Char(' ') + tr("frame %1").arg(image->frameNumber() + 1);
    return text;
}

// ---- Pictures ----------------------------------------------------------------------------

QImage ZeWindow::getImageForExport(ZeDicomImage* image, bool measures, bool annotations)
{
    if (!image)
        return QImage();
    ZeExportPicture picture = zeExportPictureOf(image);
    // Measures are taken from the current box, while the annotations below come from whichever box
    // holds the image; the two need not be the same box.
    if (picture.onMedium && measures) {
        if (ZeGridBoxItem* current = getCurrentBox()) {
            QList<const ZeMeasureRecord*> records;
            // Copied one by one because a list of plain pointers does not convert to a list of
            // pointers to const.
            for (const ZeMeasureRecord* record : current->listOfMeasures())
                records << record;
            picture.measures = zeMeasureShapes(image, records);
            picture.withMeasures = true;
        }
    }
    if (picture.onMedium && annotations) {
        // The first box whose series hold the image lends its texts.
        for (ZeGridBoxItem* box : gridBoxList) {
            if (!box)
                continue;
            bool holds = false;
            for (const QList<ZeDicomDirNode*>* series : box->seriesList()) {
                // A null series is read as an empty one, so the loop needs no branch for it.
                for (const ZeDicomDirNode* node : series ? *series : QList<ZeDicomDirNode*>()) {
                    // All three values must agree: the UID alone would also match another frame of
                    // the same object.
                    if (node && node->referencedSopInstanceUid() == image->sopInstanceUid() &&
                        node->frameNumber() == image->frameNumber() &&
                        node->directoryRecordType() == image->directoryRecordType()) {
                        holds = true;
                        break;
                    }
                }
                // The inner break leaves only the node loop; this one ends the search through the
                // remaining series of the box.
                if (holds)
                    break;
            }
            if (!holds)
                continue;
            // Font, colour and recorded changes come from the box found, so the texts follow that
            // box's settings and not those of the current one.
            picture.annotations = ZeGridBoxItem::getAnnotations(image, getSeriesImageCount(image),
                                                                box->annotationFont(), box->annotationColor(),
                                                                box->listOfChanges());
            picture.annotationFont = box->annotationFont();
            picture.withAnnotations = true;
            break;
        }
    }
    return zeRenderExportPicture(picture);
}

void ZeWindow::paintExportAnnotations(QPainter* painter, QList<tag_Annotation> list, double width, double height,
                                      double lineHeight)
{
    zePaintExportAnnotations(painter, list, width, height, lineHeight);
}

bool ZeWindow::writeExportPicture(ZeDicomImage* image, const QString& file, const QString& format, bool measures,
                                  bool annotations, int quality)
{
    // A frame that cannot be decoded has only the picture of its message:
    // that is no export of the image.
    if (!image || image->isUndecodable())
        return false;
    // Turned as its cell shows it; the display picture itself otherwise.
    const QImage picture = (measures || annotations)
                               ? getImageForExport(image, measures, annotations)
                               : zeTurnedPicture(image->displayImage(), zeExportPictureOf(image).rotation);
    // Without a picture the export counts as failed before a file is opened, so no file is written
    // for it.
    if (picture.isNull())
        return false;
    return writeExportImage(picture, file, format.toLatin1(), quality);
}

// ---- Image export ------------------------------------------------------------------------

// The start of the exports into a folder: the wizard closes; a cancelled
// folder question, an export still running or no current box end it here,
// with nothing made.
ZeGridBoxItem* ZeWindow::folderExportBox(const QString& folder)
{
    // The wizard is closed even if the export is then refused, as its choices have been handed
    // over by now.
    if (exportWizard)
        exportWizard->close();
    if (exportRunning || folder.isEmpty())
        return nullptr;
    return getCurrentBox();
}

void ZeWindow::exportImage(QString folder, QString format, int target, bool misure, bool annotations, int quality,
                           bool email)
{
    ZeGridBoxItem* box = folderExportBox(folder);
    if (!box)
        return;
    ExportRun run(&exportRunning);
    const QString name = exportFolderNameFor(box);
    QString exportDir;
    // Target 0 is the image shown, 1 the current view, 2 the current series and 3 the whole box.
    // The first two are written here; the others go through the box, which delivers its images to
    // addImageOnMovie.
    switch (target) {
    case 0: {
        if (!createExportDir(folder, exportDir, name)) {
            exportError();
            return;
        }
        // The name is made after the folder, because it is chosen for that folder.
        const QString file = createExportFileName(exportDir, format);
        // The frame on screen, also while a cine loop shows it.
        ZeDicomImage* image = box->shownImage();
        if (image && writeExportPicture(image, file, format, misure, annotations, quality))
            exportSuccess(exportDir, email);
        else
            exportError(image && image->isUndecodable() ? QStringList{failedImageText(image)} : QStringList());
        return;
    }
    case 1: {
        if (!createExportDir(folder, exportDir, name)) {
            exportError();
            return;
        }
        const QList<ZeDicomImage*> images = box->getCurrentViewDicomImages(false);
        // Runs inside this slot: closing the dialog must not stop a box's road.
        showProgressDialog(box->boxNumber(), images.size(), false, tr("Exporting images") + QStringLiteral("..."));
        int failures = 0;
        QStringList undecodable;
        for (ZeDicomImage* image : images) {
            const QString file = createExportFileName(exportDir, format);
            const bool written = writeExportPicture(image, file, format, misure, annotations, quality);
            // Sent for failed pictures as well, so the number of signals matches the total given
            // to the progress dialog.
            emit imageExported();
            if (!written) {
                ++failures;
                // An image that cannot be decoded is named by its own file:
                // its number goes to the next picture written.
                const bool notDecoded = image && image->isUndecodable();
                if (notDecoded)
                    undecodable << failedImageText(image);
                // Each failure is reported at once and closes the progress display, but the loop
                // goes on with the remaining images.
                exportWithErrors(exportDir, notDecoded ? failedImageName(image) : QFileInfo(file).completeBaseName());
                if (progressDialog)
                    progressDialog->close();
            }
        }
        // The closing report depends on the share of failures: of four images, none failed is a
        // success, one to three an export with errors, and four an error without a folder.
        if (failures == 0)
            exportSuccess(exportDir, email);
        else if (failures < images.size())
            exportWithErrors(exportDir, QString(), undecodable);
        else
            exportError(undecodable);
        return;
    }
    case 2:
    case 3:
        // The choices are kept in members because the pictures are written later, in
        // addImageOnMovie, which receives nothing but the images and the folder.
        exportBaseDir = folder;
        exportFormat = format;
        exportWithMeasures = misure;
        exportWithAnnotations = annotations;
        exportQuality = quality;
        exportEmail = email;
        // Must be cleared here, since an earlier exportVideo leaves it set and the images would
        // then be added to a video.
        exportToVideo = false;
        if (target == 2)
            getImagesForExport(true, name);
        else
            getExamsForExport(true, name);
        return;
    default: exportError(); return;
    }
}

void ZeWindow::getImagesForExport(bool on, const QString& name)
{
    // The flag alone decides whether anything happens; the two callers in this file pass true. The
    // last argument tells one series from the whole box.
    if (on)
        startBoxExport(name, false);
}

void ZeWindow::getExamsForExport(bool on, const QString& name)
{
    if (on)
        startBoxExport(name, true);
}

// The series (or every series of the box) goes through the box's export
// road into a new folder.
void ZeWindow::startBoxExport(const QString& name, bool wholeBox)
{
    ZeGridBoxItem* box = getCurrentBox();
    if (!box)
        return;
    // A new export starts clean, whatever an aborted one left behind.
    exportResult = -1;
    exportAnyWritten = false;
    exportFailedImages.clear();
    box->setReloadOnResize(false);
    box->resetExportDir();
    QString exportDir;
    // The folder has to exist before the box is told to load, and a failure ends the export with
    // nothing loaded.
    if (!createExportDir(exportBaseDir, exportDir, name)) {
        exportError();
        return;
    }
    box->setExportDir(exportDir);
    // From here the box drives the export: its images are written in addImageOnMovie and the
    // outcome is reported by exportDone.
    if (wholeBox)
        box->loadingExamsForExport();
    else
        box->loadingImagesForExport();
}

// Writes a batch of images as video frames or as single files. The results are kept in members, so
// an export may arrive in several batches and still end in one report.
void ZeWindow::addImageOnMovie(const QList<ZeDicomImage*>& images, const QString& exportDir)
{
    for (ZeDicomImage* image : images) {
        if (!image)
            continue;
        bool written = false;
        if (exportToVideo) {
            written = addVideoFrame(image, exportDir);
        } else {
            const QString file = createExportFileName(exportDir, exportFormat);
            written = writeExportPicture(image, file, exportFormat, exportWithMeasures, exportWithAnnotations,
                                         exportQuality);
        }
        // Only images that cannot be decoded are listed by name; a picture that could not be
        // written shows up in the result alone.
        if (!written && image->isUndecodable())
            exportFailedImages << failedImageText(image);
        emit imageExported();
        // The image is released last, once the picture and the text of a failure have been taken
        // from it.
        image->release();
        if (written) {
            exportAnyWritten = true;
            // The result is -1 without a failure, 1 for a partial export and 2 when nothing was
            // written. A failure followed by a success goes from 2 to 1, a success followed by a
            // failure from -1 to 1, and failures alone stay at 2.
            if (exportResult == 2)
                exportResult = 1;
        } else {
            exportResult = exportAnyWritten ? 1 : 2;
        }
    }
}

void ZeWindow::exportDone(const QString& exportDir)
{
    // The video is finished before the report, so the file is complete when the folder is opened.
    finishVideoExport();
    // Result and list are copied and the members reset before a message appears, so the report
    // does not depend on them while the message is open.
    const int result = exportResult;
    const QStringList failed = exportFailedImages;
    exportResult = -1;
    exportAnyWritten = false;
    exportFailedImages.clear();
    if (result == 1)
        exportWithErrors(exportDir, QString(), failed);
    else if (result == 2)
        exportError(failed);
    else
        exportSuccess(exportDir, exportEmail);
}

// ---- Video and PACS ----------------------------------------------------------------------

void ZeWindow::exportVideo(QString folder, QString format, bool misure, bool annotations)
{
    ZeGridBoxItem* box = folderExportBox(folder);
    if (!box)
        return;
    // The name is taken from the box before the export settings are changed.
    const QString name = exportFolderNameFor(box);
    // A video an earlier export left open is finished first.
    finishVideoExport();
    box->removeChildItems(box->getCurrentViewGridItems(box->currentMode(), true), false);
    exportBaseDir = folder;
    exportFormat = format;
    exportWithMeasures = misure;
    exportWithAnnotations = annotations;
    // Turns the series export into a video: the road through the box is the same, but
    // addImageOnMovie passes the images to addVideoFrame.
    exportToVideo = true;
    // The mail flag of an earlier image export is cleared, so exportDone opens the folder and does
    // not mail the video.
    exportEmail = false;
    getImagesForExport(true, name);
}

// ---- DICOM export ------------------------------------------------------------------------

bool ZeWindow::anonymizeDataset(const QMap<QString, QString>& map, ZeDicom* dicom)
{
    if (!dicom)
        return false;
    bool written = true;
    for (const auto& attribute : anonymisedAttributes) {
        // An attribute with no value in the map is skipped: the copy keeps the value of its file,
        // and this does not count as a failure.
        const QString value = map.value(QString::fromLatin1(attribute.key));
        if (value.isEmpty())
            continue;
        if (qstrcmp(attribute.keyword, "PatientBirthDate") == 0) {
            // A date or nothing; exportDicom refused any other text.
            QString date;
            // The earlier result stands last on purpose. Placed first, one failure would
            // short-circuit the test and the remaining attributes would not be written at all.
            written = zeExportBirthDate(value, &date) &&
                      dicom->setStringValue(attribute.keyword, date.toLatin1().constData()) && written;
            continue;
        }
        // In the file's own character set when it holds the text, else the
        // copy's texts become UTF-8: nothing the user typed is lost.
        written = dicom->setTextValue(attribute.keyword, value) && written;
    }
    // False as soon as one attribute could not be set, even if the later ones went well.
    return written;
}

namespace {

// A copy of the file at `path` read into memory (large values stay in the
// file until saved); null when it cannot be read.
ZeDicom* loadDicomCopy(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return nullptr;
    auto* copy = new ZeDicom(path);
    // load() reports failure by throwing, a QString among others. Both handlers delete the object
    // and return null, so callers only have to test the pointer, and they own what they get.
    try {
        copy->load();
    } catch (const QString&) {
        delete copy;
        return nullptr;
    } catch (...) {
        delete copy;
        return nullptr;
    }
    return copy;
}

} // namespace

// Takes over the copy it is given: the same pointer comes back when the values could be set, and
// it is deleted when they could not. A null copy passes through as null.
ZeDicom* ZeWindow::anonymizedCopy(const QMap<QString, QString>& map, ZeDicom* copy)
{
    // A copy that still holds any of the source's own values is not written.
    if (copy && !anonymizeDataset(map, copy)) {
        delete copy;
        return nullptr;
    }
    return copy;
}

ZeDicom* ZeWindow::createDicomFiles(const QMap<QString, QString>& map, ZeDicomImage* image)
{
    if (!image || image->isNotOnMedium() || !image->dicom())
        return nullptr;
    // The file is read again from disk, so the replaced values go into a separate dataset and the
    // one on screen is not changed.
    QString path = image->dicom()->sourcePath();
    if (path.isEmpty())
        path = image->dicom()->fileName();
    return anonymizedCopy(map, loadDicomCopy(path));
}

ZeDicom* ZeWindow::createDicomFile(const QMap<QString, QString>& map, ZeDicomDirNode* node)
{
    // Works from the node's file path alone, so series whose images are not loaded can be copied
    // too.
    if (!node || node->missing())
        return nullptr;
    return anonymizedCopy(map, loadDicomCopy(node->filePath()));
}

// Does not delete the copy, whatever the outcome; the callers do so right after the call.
bool ZeWindow::saveDicomCopy(ZeDicom* copy, const QString& file)
{
    if (!copy)
        return false;
    return copy->saveAs(file);
}

void ZeWindow::exportDicom(QMap<QString, QString> map, QString dir, int mode, bool email)
{
    if (exportWizard)
        exportWizard->close();
    if (exportRunning || dir.isEmpty())
        return;
    const QString birthDate = map.value(QStringLiteral("PatientsBirthDate"));
    QString date;
    // Checked before a folder or a copy is made, so a refused date leaves nothing behind.
    if (!birthDate.isEmpty() && !zeExportBirthDate(birthDate, &date)) {
        // The wizard's page refuses it first; a caller of this slot may not.
        showMessage(QStringLiteral("EXPORT"), DicomPage::birthDateRefusal(birthDate));
        return;
    }
    ZeGridBoxItem* box = getCurrentBox();
    QString id = map.value(QStringLiteral("PatientId"));
    QString name = map.value(QStringLiteral("PatientsName"));
    // The folder is named after the replacement values; the patient's own data fills in just the
    // empty ones. With an id typed and the name left blank, the folder gets the new id and the
    // name from the first node.
    if (box && (id.isEmpty() || name.isEmpty())) {
        const ZeGridBoxItem::SeriesLists lists = box->seriesList();
        if (!lists.isEmpty() && lists.first() && !lists.first()->isEmpty() && lists.first()->first()) {
            if (id.isEmpty())
                id = lists.first()->first()->patientId();
            if (name.isEmpty())
                name = lists.first()->first()->patientName();
        }
    }
    const QString folderName = zeExportFolderName(id, name, exportClock());
    if (!box)
        return;
    // The flag is set only now, after the checks, and is cleared by each return below.
    ExportRun run(&exportRunning);
    QString exportDir;
    switch (mode) {
    case 0: {
        ZeDicomImage* image = box->shownImage();
        // The copy is made before the folder, so a file that cannot be read or changed leaves no
        // empty folder.
        ZeDicom* copy = image ? createDicomFiles(map, image) : nullptr;
        if (!copy) {
            exportError();
            return;
        }
        if (!createExportDir(dir, exportDir, folderName)) {
            // The copy belongs to this branch, so each way out has to delete it.
            delete copy;
            exportError();
            return;
        }
        const bool saved = saveDicomCopy(copy, createExportFileName(exportDir, QString()));
        delete copy;
        if (saved)
            exportSuccess(exportDir, email);
        else
            exportError();
        return;
    }
    // Mode 1 copies the view, 2 the current series and 3 the whole box. Here the folder comes
    // first, because the files are read one after the other while the export runs.
    case 1:
        if (!createExportDir(dir, exportDir, folderName)) {
            exportError();
            return;
        }
        exportDicomView(map, exportDir, box, email);
        return;
    case 2:
    case 3:
        if (!createExportDir(dir, exportDir, folderName)) {
            exportError();
            return;
        }
        exportDicomNodes(map, exportDir, box, mode, email);
        return;
    default: exportError(); return;
    }
}

void ZeWindow::exportDicomView(const QMap<QString, QString>& map, const QString& folder, ZeGridBoxItem* box,
                               bool email)
{
    const QList<ZeDicomImage*> images = box->getCurrentViewDicomImages(false);
    const QString label = tr("Exporting DICOM file") + QStringLiteral("...");
    showProgressDialog(box->boxNumber(), images.size(), false, label);
    int successes = 0;
    int failures = 0;
    for (ZeDicomImage* image : images) {
        // A cancel is noticed between two images. Files already written stay, and the report
        // depends on whether there are any.
        if (progressDialog && progressDialog->wasCanceled()) {
            if (successes > 0)
                exportWithErrors(folder, QString());
            else
                exportError();
            return;
        }
        ZeDicom* copy = createDicomFiles(map, image);
        // Remembered now because the pointer is no longer usable after the delete, and the report
        // below needs to know whether a file name was made.
        const bool hadCopy = copy != nullptr;
        QString file;
        bool saved = false;
        if (copy) {
            file = createExportFileName(folder, QString());
            saved = saveDicomCopy(copy, file);
            delete copy;
        }
        if (saved) {
            emit imageExported();
            ++successes;
        } else {
            ++failures;
            // Without a copy there is no file to name, and the empty name selects the closing form
            // of the report, which also opens the folder.
            exportWithErrors(folder, hadCopy ? QFileInfo(file).completeBaseName() : QString());
            if (progressDialog)
                progressDialog->close();
        }
    }
    if (failures == 0)
        exportSuccess(folder, email);
    else if (successes > 0)
        exportWithErrors(folder, QString());
    else
        exportError();
}

void ZeWindow::exportDicomNodes(const QMap<QString, QString>& map, const QString& folder, ZeGridBoxItem* box,
                                int mode, bool email)
{
    QList<QList<ZeDicomDirNode*>*> lists;
    if (mode == 2) {
        const ZeGridBoxItem::SeriesLists all = box->seriesList();
        const int current = box->currentSeries();
        // A current series outside the list leaves nothing to copy, so the range is tested before
        // the access.
        if (current >= 0 && current < all.size())
            lists << all.at(current);
    } else {
        lists = box->seriesList();
    }
    int steps = 0;
    for (const QList<ZeDicomDirNode*>* series : lists) {
        if (!series || series->isEmpty())
            continue;
        // A multi-frame series is one file and counts as one step. A series of 20 single images
        // and one with 60 frames make 21 steps, not 80.
        steps += (series->first() && series->first()->multiFrame()) ? 1 : series->size();
    }
    showProgressDialog(box->boxNumber(), steps, false, tr("Exporting DICOM file") + QStringLiteral("..."));
    int successes = 0;
    int failures = 0;
    bool stopped = false;
    for (const QList<ZeDicomDirNode*>* series : lists) {
        if (!series || stopped)
            continue;
        for (ZeDicomDirNode* node : *series) {
            if (progressDialog && progressDialog->wasCanceled()) {
                if (successes > 0)
                    exportWithErrors(folder, QString());
                else
                    exportError();
                return;
            }
            // A missing node or one without a path gives no copy and is counted as a failure
            // below, without stopping the others.
            ZeDicom* copy = node && !node->filePath().isEmpty() ? createDicomFile(map, node) : nullptr;
            if (copy) {
                const bool saved = saveDicomCopy(copy, createExportFileName(folder, QString()));
                delete copy;
                saved ? ++successes : ++failures;
            } else {
                ++failures;
            }
            // Sent for failures too, so the progress moves on by one for each node handled.
            emit imageExported();
            // One file holds every frame of a multi-frame object.
            if (node && node->multiFrame()) {
                // For a single series this ends the work, so the progress dialog is closed. In
                // mode 3 just this series is left, and the next one follows.
                if (mode == 2) {
                    if (progressDialog)
                        progressDialog->close();
                    stopped = true;
                }
                break;
            }
        }
    }
    // The same three outcomes as for a view, but the single failures were only counted, so this is
    // the first report the user gets about them.
    if (failures == 0)
        exportSuccess(folder, email);
    else if (successes > 0)
        exportWithErrors(folder, QString());
    else
        exportError();
}
