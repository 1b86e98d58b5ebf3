#pragma once

#include <QStringList>
#include <QWizardPage>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSlider;
class ZePacsSettings;
class ZeSetup;

// The pages of the export wizard: the destination and target, then the
// options of the chosen destination. Every value is a wizard field.

// A page that remembers the fields it registered, so that the wizard reads
// only fields that exist.
class ZeWizardPage : public QWizardPage
{
public:
    using QWizardPage::QWizardPage;
    QStringList fieldNames() const { return names; }

protected:
    void addField(const QString& name, QWidget* widget)
    {
        registerField(name, widget);
        names << name;
    }

private:
    QStringList names;
};

class NodePage : public ZeWizardPage
{
    Q_OBJECT

public:
    NodePage(bool contentAnalysed, bool videoPossible, bool pacsPossible, QWidget* parent = nullptr);
    int nextId() const override;

    QRadioButton* videoButton() const { return videoNode; }
    QRadioButton* pacsButton() const { return pacsNode; }
    QRadioButton* targetButton(int target) const;
    QLabel* hintLabel() const { return hint; }

public slots:
    void enableExportExam();
    void videoNodeSelected(bool checked);

private:
    bool analysed = false;
    QRadioButton* imageNode = nullptr;
    QRadioButton* dicomNode = nullptr;
    QRadioButton* videoNode = nullptr;
    QRadioButton* pacsNode = nullptr;
    QRadioButton* imageTarget = nullptr;
    QRadioButton* vistaTarget = nullptr;
    QRadioButton* seriesTarget = nullptr;
    QRadioButton* examTarget = nullptr;
    QLabel* hint = nullptr;
};

class ImagePage : public ZeWizardPage
{
    Q_OBJECT

public:
    ImagePage(bool measures, bool annotations, QWidget* parent = nullptr);
    int nextId() const override { return -1; }

    QSlider* qualitySlider() const { return slider; }
    QLabel* qualityLabel() const { return sliderValue; }

public slots:
    void changeQuality(int value);
    void jpegSelected(bool checked);

private:
    QSlider* slider = nullptr;
    QLabel* sliderValue = nullptr;
};

class VideoPage : public ZeWizardPage
{
    Q_OBJECT

public:
    VideoPage(bool measures, bool annotations, QWidget* parent = nullptr);
    int nextId() const override { return -1; }
};

class DicomPage : public ZeWizardPage
{
    Q_OBJECT

public:
    explicit DicomPage(QWidget* parent = nullptr);
    int nextId() const override { return -1; }
    // Refuses a typed birth date that is not a date, with the message on the
    // page, so that the wizard stays open with everything typed.
    bool validatePage() override;
    // The words that refuse `typed` as a birth date.
    static QString birthDateRefusal(const QString& typed);
    QLineEdit* birthDateEdit() const { return birthDate; }
    QLabel* refusalLabel() const { return refusal; }

private:
    QLineEdit* birthDate = nullptr;
    QLabel* refusal = nullptr;
};

class PacsPage : public ZeWizardPage
{
    Q_OBJECT

public:
    // Presets are read from `setup` (null: the process-wide reader).
    explicit PacsPage(ZeSetup* setup, QWidget* parent = nullptr);
    int nextId() const override { return -1; }

    // Preset n (1 to 4) from the "PACS<n>" section, missing keys at their
    // defaults. The caller deletes it.
    ZePacsSettings* loadPreset(int n) const;
    // The address of a preset that names none.
    static QString defaultAddress();

    QComboBox* presetBox() const { return presets; }
    QList<QLineEdit*> nodeEdits() const;

public slots:
    void handleSelectionChanged(int index);

private:
    ZeSetup* setupReader = nullptr;
    QComboBox* presets = nullptr;
    QLineEdit* sender = nullptr;
    QLineEdit* receiver = nullptr;
    QLineEdit* address = nullptr;
    QLineEdit* port = nullptr;
};
