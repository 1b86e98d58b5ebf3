#pragma once

#include "ZeCodecs.h"
#include "ZeDicomObject.h"
#include "ZePresentationReference.h"
#include "ZeReportEntry.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVector>

#include "dcmtk/dcmdata/dcxfer.h"

class DcmItem;
class DicomImage;
class ZeDicomDirNode;
class ZeNode;
class ZeSetup;

// The per-file access object everything else works with: attribute readers
// and writers by keyword and, when its file is a DICOMDIR, the DICOMDIR reader.
//
// The readers never throw. They report failure by result and by DCMTK's
// condition text in the error argument; texts from the dataset are decoded as
// UTF-8 when valid, else as Latin-1, and texts written into it are Latin-1.
// Every reader and writer holds the object's lock (dcmtkLock()).
class ZeDicom : public ZeDicomObject
{
    Q_OBJECT

public:
    explicit ZeDicom(const QString& path, QObject* parent = nullptr);
    explicit ZeDicom(QObject* parent = nullptr);

    // --- Attribute readers and writers -----------------------------------
    QString stringValue(const char* keyword, QString* error = nullptr, bool searchIntoSub = false);
    QString stringValue(const QString& keyword, QString* error = nullptr, bool searchIntoSub = false);
    bool readString(const char* keyword, QString* value, QString* error = nullptr);
    bool readString(const QString& keyword, QString* value, QString* error = nullptr);
    bool readMetaString(const char* keyword, QString* value, QString* error = nullptr);
    bool readMetaString(const QString& keyword, QString* value, QString* error = nullptr);
    // The first value; on failure *value is left untouched.
    bool readFloat(const char* keyword, float* value, QString* error = nullptr);
    bool readFloat(const QString& keyword, float* value, QString* error = nullptr);
    // Values first .. first + count - 1 as doubles (nested sequences searched
    // too with searchIntoSub); false when one of them cannot be read.
    bool readFloat64Values(const char* keyword, int first, int count, double* values, bool searchIntoSub = false);
    // The first value; false, *value untouched, when it cannot be read.
    bool readUint16(const char* keyword, quint16* value);
    // 0 on failure, which cannot be told apart from a stored 0.
    quint16 uint16Value(const char* keyword);
    quint16 uint16Value(const QString& keyword);
    // The VR name ("DA", "PN", ...), empty when the attribute is absent.
    QString valueRepresentation(const char* keyword, QString* error = nullptr);
    QString valueRepresentation(const QString& keyword, QString* error = nullptr);
    // The attribute searched anywhere inside the first item of the sequence,
    // the sequence being searched in item (the dataset when null), nested
    // sequences included.
    QString itemValue(const QString& sequenceKeyword, const QString& attributeKeyword, QString* error = nullptr,
                      DcmItem* item = nullptr);
    // itemValue() inside item number `frame` of PerFrameFunctionalGroupsSequence.
    QString perFrameValue(int frame, const QString& macroKeyword, const QString& attributeKeyword,
                          QString* error = nullptr);
    // A keyword, "Sequence.Attribute" (first item) or
    // "PerFrameFunctionalGroupsSequence.Macro.Attribute" (the frame's item).
    QString frameStringValue(const char* keyword, int frame, QString* error = nullptr);
    QString frameStringValue(const QString& keyword, int frame, QString* error = nullptr);
    bool setStringValue(const char* keyword, const char* value, QString* error = nullptr);
    bool setStringValue(const char* keyword, const QString& value, QString* error = nullptr);
    bool setStringValue(const QString& keyword, const char* value, QString* error = nullptr);
    bool setStringValue(const QString& keyword, const QString& value, QString* error = nullptr);
    // A text typed by the user: written in the dataset's character set when
    // that set can hold it; otherwise every text of the dataset is first
    // converted to UTF-8 (SpecificCharacterSet "ISO_IR 192"), then the value
    // is written as UTF-8. False, and nothing written, when the dataset
    // refuses the value.
    bool setTextValue(const char* keyword, const QString& value, QString* error = nullptr);
    // Every text of the dataset (the VRs a character set applies to, in
    // sequences too) decoded by the set that applies to it and written back
    // as UTF-8; SpecificCharacterSet becomes "ISO_IR 192" wherever it is.
    void convertTextsToUtf8();

    // --- Settings --------------------------------------------------------
    // "modalityLUT" of the setup file's "LUT" section is not 0 (1 when absent).
    void readLutSetting();
    bool useModalityLut() const;
    // The setup reader this object consults: the process-wide one unless replaced.
    void setSetup(ZeSetup* setup);

    // --- DICOMDIR --------------------------------------------------------
    // Reads fileName() as a DICOMDIR into patients -> series -> nodes. `folder`
    // is the DICOMDIR's folder on the medium (with its trailing separator);
    // file references resolve inside it only. Throws the QString
    // "DICOMDIR is not valid" when nothing usable is found (followed by ": "
    // and the reason when the file is refused before DCMTK reads it: nested
    // too deeply, too large once inflated, a read error). Never writes to
    // the file. The caller owns the returned lists and nodes.
    QList<QList<QList<ZeDicomDirNode*>*>*> readDicomDir(const QString& folder, QString* error = nullptr);
    QList<ZeReportEntry> reports() const;
    QList<ZePresentationReference> presentationReferences() const;
    void addPresentationReference(ZeNode* presentationNode, const QString& referencedUid);

private:
    QList<ZePresentationReference> m_presentationReferences;
    QList<ZeReportEntry> m_reports;
    bool m_useModalityLut = true;
    ZeSetup* m_setup = nullptr;

    // --- Frame access and transfer syntaxes (ZeDicom_frames.cpp) ---------
public:
    // The DCMTK image of one frame (0-based), with its first window; null
    // when no usable image can be made, the reason then in lastFrameError().
    // The caller owns the result. Holds the file's lock. A non-square pixel
    // aspect is corrected by scaling one axis up (more rows when rows lie
    // farther apart than columns, more columns otherwise), so that every
    // stored row and column stays on screen; `correctAspect` false gives the
    // frame as stored, one pixel per dataset pixel.
    DicomImage* dicomImageForFrame(int frame, bool correctAspect = true);
    QString lastFrameError() const;
    // Why no image of the frame can be made, as far as the dataset tells
    // without decoding (pixel data shorter than its attributes announce, a
    // JPEG or RLE stream that does not match them); empty when nothing is
    // found. The checks dicomImageForFrame makes first. Holds the file's lock.
    QString frameProblem(int frame);
    // NumberOfFrames: 1 when missing or empty, 0 when it is no number.
    int numberOfFrames();
    // 1 implicit, 2 explicit, 3 big endian, 4..19 the compressions, 0 unknown.
    int transferSyntaxCode();
    bool isCompressed();
    // PhotometricInterpretation read as DCMTK reads it: MONOCHROME1 or
    // MONOCHROME2 after normalisedPhotometric().
    bool isMonochrome();
    // DCMTK's form of a PhotometricInterpretation text: its first value,
    // letters and digits only, in upper case ("monochrome2" and
    // " MONOCHROME2\MONOCHROME2" give "MONOCHROME2", "YBR_FULL" "YBRFULL").
    // DCMTK's name of a transfer syntax UID ("RLE Lossless"); the UID when
    // DCMTK does not know it.
    static QString transferSyntaxName(const QString& uid);
    static QString normalisedPhotometric(const QString& photometric);
    static bool isMonochromePhotometric(const QString& photometric);
    // Bits one native frame takes: Rows x Columns x samples stored x
    // BitsAllocated, with 4:2:2 colour at two samples a pixel; 0 when an
    // attribute is missing or zero. Below 2^56. Call under the file's lock.
    static quint64 nativeFrameBits(DcmItem* data);
    DicomImage* createSingleFrameImage(DcmDataset* dataset, int frame, bool correctAspect = true);
    DicomImage* createMultiFrameImage(DcmDataset* dataset, int frame, bool correctAspect = true);
    DicomImage* createDicomImage(int code, DcmDataset* dataset, QString* error, bool rescale, float slope,
                                 float intercept);
    // partialAccess: frame 0 only, decoded into the image from the
    // dataset's own encapsulated syntax.
    DicomImage* createImage(DcmDataset* dataset, E_TransferSyntax syntax, bool rescale, bool ybr, float slope,
                            float intercept, bool partialAccess = false);
    bool isYbrPhotometric();
    bool shouldIgnoreModalityTransformation(DcmItem* item);
    bool readXRay3DRescale(float* slope, float* intercept);
    void showOverlays(DicomImage* image);
    bool applyInitialWindow(DicomImage* image, int frame);
    // What one frame of an enhanced multi-frame object takes from its
    // functional groups (its own, else the shared ones): the Frame VOI LUT
    // window, the Pixel Value Transformation and the Pixel Measures spacing.
    struct FrameGroups
    {
        bool hasWindow = false;
        double windowCenter = 0.0, windowWidth = 0.0;
        bool hasRescale = false;
        double rescaleSlope = 1.0, rescaleIntercept = 0.0;
        bool hasSpacing = false;
        double rowSpacing = 0.0, columnSpacing = 0.0;
    };
    // The groups are read once per loaded content, for all frames at once.
    // False when the dataset reads as no enhanced object or has no such frame.
    bool frameGroups(int frame, FrameGroups* groups);
    // The stored window of the first two rules of applyInitialWindow (the
    // top-level one, else a craniofacial image's nested one), when the
    // dataset holds one DCMTK accepts: both values numbers, width >= 1.
    bool storedInitialWindow(double* center, double* width);
    // Every fragment of the encapsulated pixel data after the offset table,
    // joined in order (an MPEG-2 stream). False, *data untouched, when the
    // dataset is not encapsulated or has no pixel data.
    bool loadVideoData(QByteArray* data);
    // The setup reader this object consults, and the modality text of a copy.
    ZeSetup* setup() const;
    void setModality(const QString& modality);

private:
    DicomImage* finishImage(DicomImage* image, int frame, bool correctAspect);
    // The picture of `image` with its pixel aspect corrected; `image` itself
    // when no correction is needed or it is out of bounds; null (with the
    // reason in lastFrameError) when DCMTK fails at it. Takes `image`.
    DicomImage* aspectCorrected(DicomImage* image);
    // Gives `image` the pixel aspect of the frame's own Pixel Measures when
    // the top level has no spacing (DCMTK reads the top level and the shared
    // groups only), so that the picture has the proportions its measures use.
    void applyGroupAspect(DicomImage* image, int frame);
    bool unusablePixelData(QString* reason);
    // The frame's rescale from its groups when the top level has none.
    bool groupRescale(int frame, float* slope, float* intercept);
    QString m_lastFrameError;
    // Whether the file was read through after a frame failed, and the read
    // error that it met (with the file), if any.
    bool m_readChecked = false;
    QString m_readFailure;
    QVector<FrameGroups> m_frameGroups;
    quint64 m_frameGroupsGeneration = 0;
    bool m_frameGroupsRead = false;
    // The decoded colour model of the file's JPEG frames, for this content.
    ZeJpegColourMemo* jpegColourMemo();
    ZeJpegColourMemo m_jpegColour;
    quint64 m_jpegColourGeneration = 0;
    // --- end of frame access ---------------------------------------------
};
