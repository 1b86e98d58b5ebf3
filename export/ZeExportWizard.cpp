/*
 * Builds the export pages, then turns what the user entered into a signal for the chosen
 * destination. The pages and this class share values through QWizard's registered fields, looked
 * up by name, so the strings used here must match those the pages register. accept() is the hub:
 * it validates the current page, works out the target, emits the signal belonging to the current
 * page id and then hands over to the base class.
 */
#include "ZeExportWizard.h"

#include "ZeDialogPlacement.h"
#include "ZeExportPages.h"
#include "ZePacsSettings.h"

#include <QAbstractButton>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

ZeExportWizard::ZeExportWizard(bool contentAnalysed, bool videoPossible, bool pacsPossible, bool measures,
                               bool annotations, QWidget* parent, ZeSetup* setup)
    : QWizard(parent), contentAnalysed(contentAnalysed)
{
    // Closing deletes the object, so a wizard has to be created with new, not on the stack.
    setAttribute(Qt::WA_DeleteOnClose);
    node = new NodePage(contentAnalysed, videoPossible, pacsPossible);
    image = new ImagePage(measures, annotations);
    dicom = new DicomPage;
    video = new VideoPage(measures, annotations);
    pacs = new PacsPage(setup);
    // setPage() makes the wizard the owner of the page. The ids matter beyond navigation: accept()
    // picks the signal by the id of the current page.
    setPage(Node, node);
    setPage(Image, image);
    setPage(Dicom, dicom);
    setPage(Video, video);
    setPage(Pacs, pacs);
    setStartId(Node);
    setButtonText(QWizard::BackButton, tr("Back"));
    setButtonText(QWizard::NextButton, tr("Next"));
    setButtonText(QWizard::FinishButton, tr("Export"));
    setWindowTitle(tr("Export"));
    connect(this, &ZeExportWizard::enableEspanded, node, &NodePage::enableExportExam);
}

QString ZeExportWizard::askForFolder(QWidget* parent)
{
    QString start = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // The desktop path can be empty or name a folder that does not exist; either case falls back
    // to home.
    if (start.isEmpty() || !QDir(start).exists())
        start = QDir::homePath();
    QFileDialog dialog(parent, tr("Choose directory to export"), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks);
    // The desktop's own chooser, where it has one, is left as it is; the
    // toolkit's chooser gets columns as wide as their translated labels.
    widenColumnsToLabels(&dialog);
    if (dialog.exec() != QDialog::Accepted)
        return QString();
    // value(0) gives an empty string for an empty list, where at(0) would assert.
    return dialog.selectedFiles().value(0);
}

// Only the change from false to true emits the signal. Going back to false updates the flag alone,
// and a repeated value does nothing.
void ZeExportWizard::setEspanded(bool on)
{
    if (on == contentAnalysed)
        return;
    contentAnalysed = on;
    if (on)
        emit enableEspanded();
}

// Asks the pages first because QWizard::field() warns about an unknown name and returns an invalid
// value. A field that is registered but empty yields its own empty value, not the fallback.
QVariant ZeExportWizard::fieldOr(const QString& name, const QVariant& fallback) const
{
    for (int id : pageIds()) {
        const auto* page = dynamic_cast<const ZeWizardPage*>(this->page(id));
        if (page && page->fieldNames().contains(name))
            return field(name);
    }
    return fallback;
}

// A missing field and an empty one both give the translated placeholder, so the result does not
// tell them apart.
QString ZeExportWizard::anonymous(const QString& fieldName) const
{
    const QString text = fieldOr(fieldName, QString()).toString();
    return text.isEmpty() ? tr("ANONIMOUS") : text;
}

// The page is validated first because QWizard::accept() checks it only while closing, after the
// signal has gone out.
void ZeExportWizard::accept()
{
    // A page that refuses what was typed keeps the wizard open, before the
    // folder is asked for.
    if (!validateCurrentPage())
        return;
    int target = -1;
    // The index is the target code sent with the signal: imageTarget is 0, seriesTarget 2, and -1
    // means none is set. Reordering the list changes what receivers get.
    const QStringList targets{QStringLiteral("imageTarget"), QStringLiteral("vistaTarget"),
                              QStringLiteral("seriesTarget"), QStringLiteral("examTarget")};
    for (int i = 0; i < targets.size(); ++i) {
        if (fieldOr(targets.at(i), false).toBool()) {
            target = i;
            break;
        }
    }
    const int id = currentId();
    QString folder;
    if (id != Pacs)
        folder = folderChooser ? folderChooser(this) : askForFolder(this);

    switch (id) {
    case Image: {
        const bool measures = fieldOr(QStringLiteral("misure"), false).toBool();
        const bool annotations = fieldOr(QStringLiteral("annotations"), false).toBool();
        const bool email = fieldOr(QStringLiteral("emailImage"), false).toBool();
        const bool bmp = fieldOr(QStringLiteral("bmp"), false).toBool();
        const bool jpeg = fieldOr(QStringLiteral("jpeg"), false).toBool();
        const bool tiff = fieldOr(QStringLiteral("tiff"), false).toBool();
        const int quality = fieldOr(QStringLiteral("quality"), 90).toInt();
        // The first set flag wins, in the order bmp, jpeg, tiff; with none set the format is a
        // null string.
        const QString format = bmp ? QStringLiteral("bmp")
                                   : jpeg ? QStringLiteral("jpeg") : tiff ? QStringLiteral("tiff") : QString();
        emit exportImageName(folder, format, target, measures, annotations, quality, email);
        break;
    }
    case Video: {
        const bool measures = fieldOr(QStringLiteral("video_misure"), false).toBool();
        const bool annotations = fieldOr(QStringLiteral("video_annotations"), false).toBool();
        const QString format = fieldOr(QStringLiteral("MPEG4"), false).toBool() ? QStringLiteral("mp4") : QString();
        emit exportVideo(folder, format, measures, annotations);
        break;
    }
    case Dicom: {
        const bool email = fieldOr(QStringLiteral("emailDicom"), false).toBool();
        QMap<QString, QString> map;
        map.insert(QStringLiteral("PatientsName"), anonymous(QStringLiteral("name")));
        map.insert(QStringLiteral("PatientId"), anonymous(QStringLiteral("id")));
        map.insert(QStringLiteral("PatientsBirthDate"), anonymous(QStringLiteral("birthdate")));
        map.insert(QStringLiteral("InstitutionName"), anonymous(QStringLiteral("institute")));
        emit exportDicomName(map, folder, target, email);
        break;
    }
    case Pacs: {
        const QString sender = fieldOr(QStringLiteral("senderAETitle"), QString()).toString();
        const QString receiver = fieldOr(QStringLiteral("receiverAETitle"), QString()).toString();
        const QString address = fieldOr(QStringLiteral("pacsAddress"), QString()).toString();
        const int port = fieldOr(QStringLiteral("pacsPort"), QString()).toString().toInt();
        // This class keeps no pointer to the settings and gives them no parent, so freeing them
        // falls to the receiving side.
        emit exportPacs(new ZePacsSettings(sender, receiver, address, port), target);
        break;
    }
    default: break;
    }
    QWizard::accept();
}
