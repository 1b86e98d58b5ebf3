#pragma once

#include "ZeNode.h"

#include <QPointer>

class ZeDicom;
class ZeDicomImage;

// A node of the DICOMDIR tree with what the cache worker adds while loading:
// the DICOM object (shared by all frame nodes of one multi-frame object,
// guarded so that it reads null once deleted) and the image object (not owned).
class ZeDicomDirNode : public ZeNode
{
public:
    explicit ZeDicomDirNode(QObject* parent = nullptr);

    void clear() override;

    int loadNumber() const;
    void setLoadNumber(int value);
    int copyNumber() const;
    void setCopyNumber(int value);
    ZeDicomImage* image() const;
    void setImage(ZeDicomImage* value);
    ZeDicom* dicom() const;
    void setDicom(ZeDicom* value);
    int reserved1() const;
    void setReserved1(int value);
    int reserved2() const;
    void setReserved2(int value);
    bool mammographyArranged() const;
    void setMammographyArranged(bool value);
    bool evictable() const;
    void setEvictable(bool value);
    int mammographyViewMode() const;
    void setMammographyViewMode(int value);

    // A full copy, DICOM object and image included.
    ZeDicomDirNode* clone() const;
    // As clone(), without DICOM object and image.
    ZeDicomDirNode* cloneUnloaded() const;
    // As cloneUnloaded(), without local copy and not yet examined or loaded.
    ZeDicomDirNode* cloneDescription() const;

private:
    struct DirFields
    {
        int loadNumber{0};
        int copyNumber{0};
        ZeDicomImage* image{nullptr};
        QPointer<ZeDicom> dicom;
        int reserved1{1};
        int reserved2{0};
        bool mammographyArranged{true};
        bool evictable{true};
        int mammographyViewMode{0};
    };
    DirFields m_dir;
};
