/*
 * Builds the wizard's pages: a first one to choose destination and target, and one page of options
 * for each kind of destination. Each constructor creates its controls and registers them under
 * string names through addField(), so the wizard reads the answers as fields and needs no access
 * to the widgets. The first page's nextId() turns the checked destination into the id of the
 * options page to show, and the options pages end the wizard. Controls that do not apply are left
 * null and unregistered, so code that uses them tests the pointer first.
 */
#include "ZeExportPages.h"

#include "ZeExportNaming.h"
#include "ZePacsSettings.h"
#include "ZeSetup.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImageWriter>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <QVBoxLayout>

// ---- Destination and target --------------------------------------------------------------

NodePage::NodePage(bool contentAnalysed, bool videoPossible, bool pacsPossible, QWidget* parent)
    : ZeWizardPage(parent), analysed(contentAnalysed)
{
    setTitle(tr("Destionation Node"));

    // Radio buttons exclude one another among siblings of the same parent, so the two group boxes
    // give two independent choices: one destination and one target.
    auto* destinations = new QGroupBox(tr("Export destination"), this);
    auto* destinationLayout = new QVBoxLayout(destinations);
    imageNode = new QRadioButton(tr("IMAGE"), destinations);
    dicomNode = new QRadioButton(QStringLiteral("DICOM"), destinations);
    destinationLayout->addWidget(imageNode);
    destinationLayout->addWidget(dicomNode);
    // Without video the button is never created: videoNode stays null, no field is registered for
    // it, and nextId() tests the pointer. The PACS button follows the same rule.
    if (videoPossible) {
        videoNode = new QRadioButton(tr("VIDEO"), destinations);
        destinationLayout->addWidget(videoNode);
        connect(videoNode, &QRadioButton::toggled, this, &NodePage::videoNodeSelected);
    }
    if (pacsPossible) {
        pacsNode = new QRadioButton(tr("PACS"), destinations);
        destinationLayout->addWidget(pacsNode);
    }
    // The video button is still unchecked here, so this emits nothing from it and
    // videoNodeSelected() cannot run before the target buttons below exist.
    imageNode->setChecked(true);
    addField(QStringLiteral("imageNode"), imageNode);
    addField(QStringLiteral("dicomNode"), dicomNode);
    if (videoNode)
        addField(QStringLiteral("videoNode"), videoNode);
    if (pacsNode)
        addField(QStringLiteral("pacsNode"), pacsNode);

    auto* targets = new QGroupBox(tr("&Target"), this);
    auto* targetLayout = new QVBoxLayout(targets);
    imageTarget = new QRadioButton(tr("Current image"), targets);
    vistaTarget = new QRadioButton(tr("Current view"), targets);
    seriesTarget = new QRadioButton(tr("Current series"), targets);
    examTarget = new QRadioButton(tr("Series on current box"), targets);
    for (QRadioButton* button : {imageTarget, vistaTarget, seriesTarget, examTarget})
        targetLayout->addWidget(button);
    // Series and box exports need the analysed content; until enableExportExam() is called these
    // two stay disabled.
    seriesTarget->setEnabled(analysed);
    examTarget->setEnabled(analysed);
    imageTarget->setChecked(true);
    addField(QStringLiteral("imageTarget"), imageTarget);
    addField(QStringLiteral("vistaTarget"), vistaTarget);
    addField(QStringLiteral("seriesTarget"), seriesTarget);
    addField(QStringLiteral("examTarget"), examTarget);

    hint = new QLabel(tr("It is possible to export the current series or series on box once the CD content is "
                         "analyzed.") +
                          QLatin1Char('\n') + tr("Check the progress bar below on the left side"),
                      this);
    hint->setWordWrap(true);
    hint->setVisible(!analysed);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(destinations);
    layout->addWidget(targets);
    layout->addWidget(hint);
}

int NodePage::nextId() const
{
    // The numbers are the ids under which the wizard must hold the option pages: 2 for image
    // files, 3 for video, 4 for DICOM files, 5 for PACS. Changing one here means changing the id
    // used when the page is added. With no destination checked, -1 makes this the last page.
    if (imageNode->isChecked())
        return 2;
    if (dicomNode->isChecked())
        return 4;
    if (videoNode && videoNode->isChecked())
        return 3;
    if (pacsNode && pacsNode->isChecked())
        return 5;
    return -1;
}

QRadioButton* NodePage::targetButton(int target) const
{
    // Targets are numbered in the order the buttons appear, from 0 for the current image to 3 for
    // the series on the current box. Any other number gives null, which the caller has to check.
    switch (target) {
    case 0: return imageTarget;
    case 1: return vistaTarget;
    case 2: return seriesTarget;
    case 3: return examTarget;
    default: return nullptr;
    }
}

void NodePage::enableExportExam()
{
    // The flag is kept as well as the buttons being enabled, because videoNodeSelected() consults
    // it when the user leaves the video destination.
    analysed = true;
    examTarget->setEnabled(true);
    seriesTarget->setEnabled(true);
    hint->hide();
}

void NodePage::videoNodeSelected(bool checked)
{
    // Video always exports the current series, so that target is checked and all four are locked.
    // Checking from code works on a disabled button too, so this holds before the content is
    // analysed.
    if (checked) {
        seriesTarget->setChecked(true);
        for (QRadioButton* button : {imageTarget, vistaTarget, seriesTarget, examTarget})
            button->setEnabled(false);
        return;
    }
    // The target chosen before video is not restored: going from "Current view" to VIDEO and on to
    // DICOM ends at "Current image", the choice that is available even without analysed content.
    imageTarget->setChecked(true);
    imageTarget->setEnabled(true);
    vistaTarget->setEnabled(true);
    seriesTarget->setEnabled(analysed);
    examTarget->setEnabled(analysed);
}

// ---- Image files -------------------------------------------------------------------------

ImagePage::ImagePage(bool measures, bool annotations, QWidget* parent) : ZeWizardPage(parent)
{
    setTitle(tr("Export format"));
    QRadioButton* bmp = nullptr;
    QRadioButton* jpeg = nullptr;
    QRadioButton* tiff = nullptr;
    auto* formats = new QGroupBox(tr("Destination node"), this);
    // The image plugins may list one format under several names, such as "jpg" and "jpeg", so the
    // null tests keep it to one button and one field per format.
    for (const QByteArray& name : QImageWriter::supportedImageFormats()) {
        const QByteArray format = name.toLower();
        if (format == "bmp" && !bmp) {
            bmp = new QRadioButton(QStringLiteral("BMP"), formats);
            addField(QStringLiteral("bmp"), bmp);
        } else if ((format == "jpeg" || format == "jpg") && !jpeg) {
            jpeg = new QRadioButton(QStringLiteral("JPEG"), formats);
            connect(jpeg, &QRadioButton::toggled, this, &ImagePage::jpegSelected);
            addField(QStringLiteral("jpeg"), jpeg);
        } else if ((format == "tiff" || format == "tif") && !tiff) {
            tiff = new QRadioButton(QStringLiteral("TIFF"), formats);
            addField(QStringLiteral("tiff"), tiff);
        }
    }
    auto* layout = new QVBoxLayout(this);
    // With none of the three formats writable the page stays blank. slider and sliderValue remain
    // null and the option fields are never registered, so they do not appear in fieldNames()
    // either.
    if (!bmp && !jpeg && !tiff) {
        delete formats;
        return;
    }
    auto* formatLayout = new QVBoxLayout(formats);
    for (QRadioButton* button : {bmp, jpeg, tiff}) {
        if (button)
            formatLayout->addWidget(button);
    }

    auto* options = new QGroupBox(tr("Export options"), this);
    auto* optionLayout = new QVBoxLayout(options);
    auto* measuresBox = new QCheckBox(tr("Export measures"), options);
    auto* annotationsBox = new QCheckBox(tr("Export annotations"), options);
    auto* emailBox = new QCheckBox(tr("Prepare email with attachment"), options);
    optionLayout->addWidget(measuresBox);
    optionLayout->addWidget(annotationsBox);
    optionLayout->addWidget(emailBox);
    optionLayout->addWidget(new QLabel(tr("Image quality"), options));
    auto* row = new QHBoxLayout;
    slider = new QSlider(Qt::Horizontal, options);
    slider->setRange(0, 100);
    slider->setValue(90);
    // The label takes its first text from the slider directly, since valueChanged is connected
    // after the value has been set.
    sliderValue = new QLabel(QString::number(slider->value()), options);
    // Room for the widest value keeps the slider from shifting when the number goes from two
    // digits to three.
    sliderValue->setMinimumWidth(sliderValue->fontMetrics().horizontalAdvance(QStringLiteral("100")));
    connect(slider, &QSlider::valueChanged, this, &ImagePage::changeQuality);
    row->addWidget(sliderValue);
    row->addWidget(slider);
    optionLayout->addLayout(row);
    addField(QStringLiteral("quality"), slider);

    // BMP is preferred, then JPEG, then TIFF. The early return above guarantees that at least one
    // of them exists.
    QRadioButton* first = bmp ? bmp : (jpeg ? jpeg : tiff);
    first->setChecked(true);
    // Needed when another format comes first: with BMP checked, the JPEG button never toggles,
    // jpegSelected() does not run, and the slider would stay enabled for a format the page offers
    // no quality for.
    slider->setEnabled(first == jpeg);

    measuresBox->setChecked(measures);
    annotationsBox->setChecked(annotations);
    emailBox->setChecked(false);
    addField(QStringLiteral("misure"), measuresBox);
    addField(QStringLiteral("annotations"), annotationsBox);
    addField(QStringLiteral("emailImage"), emailBox);

    layout->addWidget(formats);
    layout->addWidget(options);
}

void ImagePage::changeQuality(int value)
{
    // The label is null on a page without formats, and the slot is public.
    if (sliderValue)
        sliderValue->setText(QString::number(value));
}

void ImagePage::jpegSelected(bool checked)
{
    // The JPEG button is connected before the slider is created, so the pointer can still be null
    // here.
    if (slider)
        slider->setEnabled(checked);
}

// ---- Video -------------------------------------------------------------------------------

VideoPage::VideoPage(bool measures, bool annotations, QWidget* parent) : ZeWizardPage(parent)
{
    setTitle(tr("Export format"));
    auto* formats = new QGroupBox(tr("Video format"), this);
    auto* formatLayout = new QVBoxLayout(formats);
    // There is a single format, but it is a checked button with a field, so the wizard can read it
    // the same way as the image formats.
    auto* mpeg4 = new QRadioButton(QStringLiteral("MPEG4"), formats);
    mpeg4->setChecked(true);
    formatLayout->addWidget(mpeg4);
    addField(QStringLiteral("MPEG4"), mpeg4);

    auto* options = new QGroupBox(tr("Export options"), this);
    auto* optionLayout = new QVBoxLayout(options);
    auto* measuresBox = new QCheckBox(tr("Export measures"), options);
    auto* annotationsBox = new QCheckBox(tr("Export annotations"), options);
    measuresBox->setChecked(measures);
    annotationsBox->setChecked(annotations);
    optionLayout->addWidget(measuresBox);
    optionLayout->addWidget(annotationsBox);
    // Field names are shared by the whole wizard, so these carry a prefix to keep them apart from
    // the "misure" and "annotations" fields of the image page.
    addField(QStringLiteral("video_misure"), measuresBox);
    addField(QStringLiteral("video_annotations"), annotationsBox);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(formats);
    layout->addWidget(options);
}

// ---- DICOM files -------------------------------------------------------------------------

DicomPage::DicomPage(QWidget* parent) : ZeWizardPage(parent)
{
    setTitle(tr("Export options"));
    auto* group = new QGroupBox(tr("Anonimyze"), this);
    auto* grid = new QGridLayout(group);
    // One row per patient detail: the field name the wizard reads and the label shown. The name
    // "birthdate" is also compared below to find the edit that validatePage() checks, so it must
    // change in both places.
    const struct
    {
        const char* field;
        QString label;
    } rows[] = {{"name", tr("Patient Name")},
                {"id", tr("Patient ID")},
                {"birthdate", tr("Patient BirthDate")},
                {"institute", tr("Institution Name")}};
    int r = 0;
    for (const auto& row : rows) {
        // The default is translated in this class's context, which is one of the spellings
        // zeExportBirthDate() accepts as "no birth date". Changing the word here without changing
        // it there would make the untouched page fail its own validation.
        auto* edit = new QLineEdit(tr("ANONIMOUS"), group);
        grid->addWidget(new QLabel(row.label, group), r, 0);
        grid->addWidget(edit, r, 1);
        addField(QString::fromLatin1(row.field), edit);
        if (qstrcmp(row.field, "birthdate") == 0)
            birthDate = edit;
        ++r;
    }
    refusal = new QLabel(this);
    refusal->setWordWrap(true);
    refusal->setStyleSheet(QStringLiteral("color: #c00000;"));
    refusal->hide();
    // textEdited is emitted for the user's typing and not for setText(), so the message disappears
    // as soon as a correction starts.
    connect(birthDate, &QLineEdit::textEdited, refusal, &QLabel::hide);
    // The box is never shown, but it is registered, so reading "emailDicom" gives false instead of
    // naming an unknown field.
    auto* email = new QCheckBox(tr("Prepare email with attachment"), this);
    email->setChecked(false);
    email->hide();
    addField(QStringLiteral("emailDicom"), email);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(refusal);
    layout->addSpacing(20);
    layout->addWidget(email);
}

bool DicomPage::validatePage()
{
    const QString typed = birthDate->text();
    // Needed for the call alone: the page checks that the text can be converted and discards the
    // result. "01.02.1980" passes, while "31/02/1980" is no real date and is refused. A field of
    // blanks is refused as well, because it is not empty here and matches no format once trimmed.
    QString date;
    // An empty field means the default, as the wizard reads it.
    if (typed.isEmpty() || zeExportBirthDate(typed, &date)) {
        refusal->hide();
        return true;
    }
    refusal->setText(birthDateRefusal(typed));
    refusal->show();
    // Focus and selection let the user type the new date straight over the refused one.
    birthDate->setFocus();
    birthDate->selectAll();
    return false;
}

QString DicomPage::birthDateRefusal(const QString& typed)
{
    return tr("The birth date \"%1\" is not a date. Type it as YYYYMMDD or DD/MM/YYYY, or leave ANONIMOUS to "
              "export no birth date.")
        .arg(typed);
}

// ---- PACS node ---------------------------------------------------------------------------

PacsPage::PacsPage(ZeSetup* setup, QWidget* parent) : ZeWizardPage(parent), setupReader(setup)
{
    setTitle(tr("Export options"));
    auto* group = new QGroupBox(tr("Pacs info"), this);
    auto* groupLayout = new QVBoxLayout(group);
    presets = new QComboBox(group);
    // Entries 0 to 3 are presets 1 to 4 and entry 4 is "Add new"; handleSelectionChanged() depends
    // on these positions.
    for (int n = 1; n <= 4; ++n)
        presets->addItem(tr("Predefined settings") + QStringLiteral(" %1").arg(n));
    presets->addItem(tr("Add new") + QStringLiteral("..."));
    groupLayout->addWidget(presets);

    auto* grid = new QGridLayout;
    sender = new QLineEdit(group);
    receiver = new QLineEdit(group);
    address = new QLineEdit(group);
    port = new QLineEdit(group);
    const QStringList labels{tr("Sender AETitle"), tr("Receiver AETitle"), tr("Pacs address"), tr("Pacs port")};
    // Labels and edits are paired by index, so both lists must keep the same order.
    const QList<QLineEdit*> edits = nodeEdits();
    for (int r = 0; r < edits.size(); ++r) {
        grid->addWidget(new QLabel(labels.at(r), group), r, 0);
        grid->addWidget(edits.at(r), r, 1);
    }
    groupLayout->addLayout(grid);
    addField(QStringLiteral("senderAETitle"), sender);
    addField(QStringLiteral("receiverAETitle"), receiver);
    addField(QStringLiteral("pacsAddress"), address);
    addField(QStringLiteral("pacsPort"), port);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);

    // Connected after the combo box is filled: adding its first item changes the current index,
    // which would run the slot before the edits exist. The direct call then loads preset 1.
    connect(presets, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &PacsPage::handleSelectionChanged);
    handleSelectionChanged(0);
}

QList<QLineEdit*> PacsPage::nodeEdits() const
{
    // Sender, receiver, address, port: the constructor's labels and the values in
    // handleSelectionChanged() are matched to this order.
    return {sender, receiver, address, port};
}

QString PacsPage::defaultAddress()
{
    return QStringLiteral("127.0.0.1");
}

ZePacsSettings* PacsPage::loadPreset(int n) const
{
    ZeSetup* setup = setupReader ? setupReader : ZeSetup::instance();
    const QMap<QString, QVariant> values = setup ? setup->pacsSettings(n) : QMap<QString, QVariant>();
    // The test is for the key, not for its content, so a value stored as empty stays empty and is
    // not replaced by the default.
    const QString senderTitle = values.contains(QStringLiteral("sender_aetitle"))
                                    ? values.value(QStringLiteral("sender_aetitle")).toString()
                                    : QStringLiteral("SENDER%1").arg(n);
    const QString receiverTitle = values.contains(QStringLiteral("receiver_aetitle"))
                                      ? values.value(QStringLiteral("receiver_aetitle")).toString()
                                      : QStringLiteral("RECEIVER%1").arg(n);
    const QString host = values.contains(QStringLiteral("pacs_address"))
                             ? values.value(QStringLiteral("pacs_address")).toString()
                             : defaultAddress();
    // A stored port that does not parse as a number becomes 0.
    const int number = values.contains(QStringLiteral("pacs_port"))
                           ? values.value(QStringLiteral("pacs_port")).toString().toInt()
                           : 9999 + n;
    return new ZePacsSettings(senderTitle, receiverTitle, host, number);
}

void PacsPage::handleSelectionChanged(int index)
{
    // "Add new" empties the edits and unlocks them for typing.
    if (index == 4) {
        for (QLineEdit* edit : nodeEdits()) {
            edit->clear();
            edit->setEnabled(true);
        }
        return;
    }
    // A combo box reports -1 when nothing is selected; the edits then keep what they show.
    if (index < 0 || index > 3)
        return;
    ZePacsSettings* preset = loadPreset(index + 1);
    // The values are copied into the list first, because the preset belongs to this method and is
    // deleted before the edits are filled.
    const QStringList values{preset->senderAETitle(), preset->receiverAETitle(), preset->address(),
                             QString::number(preset->port())};
    delete preset;
    const QList<QLineEdit*> edits = nodeEdits();
    for (int i = 0; i < edits.size(); ++i) {
        // Presets are shown but cannot be edited. A disabled edit keeps its text, so the wizard
        // still reads the fields.
        edits.at(i)->setEnabled(false);
        edits.at(i)->setText(values.at(i));
    }
}
