#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWizard>

#include <functional>

class NodePage;
class ImagePage;
class VideoPage;
class DicomPage;
class PacsPage;
class ZePacsSettings;
class ZeSetup;

// The export wizard: the destination (image files, DICOM files, a video or a
// PACS node) and the target on the first page, the destination's options on
// the second. "Export" asks for a folder (not for PACS), emits one export
// signal with the chosen values and closes. It exports nothing itself.
// It deletes itself when it closes.
class ZeExportWizard : public QWizard
{
    Q_OBJECT

public:
    enum PageId { Node = 0, Image = 2, Video = 3, Dicom = 4, Pacs = 5 };

    // `setup` is where PACS presets are read (null: the process-wide reader).
    ZeExportWizard(bool contentAnalysed, bool videoPossible, bool pacsPossible, bool measures, bool annotations,
                   QWidget* parent, ZeSetup* setup = nullptr);

    // The folder question of "Export" (parent: the wizard); an empty answer
    // means the user cancelled. Unset: the toolkit's folder dialog.
    using FolderChooser = std::function<QString(QWidget* parent)>;
    void setFolderChooser(FolderChooser chooser) { folderChooser = std::move(chooser); }
    // The toolkit's folder dialog, starting in the desktop folder (else home).
    static QString askForFolder(QWidget* parent);

    void setEspanded(bool on);
    bool espanded() const { return contentAnalysed; }

    NodePage* nodePage() const { return node; }
    ImagePage* imagePage() const { return image; }
    DicomPage* dicomPage() const { return dicom; }
    VideoPage* videoPage() const { return video; }
    PacsPage* pacsPage() const { return pacs; }

public slots:
    void accept() override;

signals:
    void exportImageName(QString folder, QString format, int target, bool measures, bool annotations, int quality,
                         bool email);
    void exportDicomName(QMap<QString, QString> map, QString folder, int target, bool email);
    void exportVideo(QString folder, QString format, bool measures, bool annotations);
    void exportPacs(ZePacsSettings* node, int target);
    void enableEspanded();

private:
    // A registered field's value; `fallback` when no page registered it.
    QVariant fieldOr(const QString& name, const QVariant& fallback) const;
    QString anonymous(const QString& fieldName) const;

    bool contentAnalysed = false;
    FolderChooser folderChooser;
    NodePage* node = nullptr;
    ImagePage* image = nullptr;
    DicomPage* dicom = nullptr;
    VideoPage* video = nullptr;
    PacsPage* pacs = nullptr;
};
