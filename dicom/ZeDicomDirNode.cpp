/*
 * Implements the tree node's loading fields and three kinds of copy, each built on the one before
 * by resetting more fields. The fields sit in one struct, so clearing and copying act on all of
 * them at once.
 */
#include "ZeDicomDirNode.h"

#include "ZeDicom.h"

ZeDicomDirNode::ZeDicomDirNode(QObject* parent) : ZeNode(parent)
{
    ZeDicomDirNode::clear();
}

void ZeDicomDirNode::clear()
{
    ZeNode::clear();
    // A fresh struct restores the declared defaults, which are not all zero: reserved1 returns to
    // 1, mammographyArranged and evictable to true.
    m_dir = DirFields();
}

ZeDicomDirNode* ZeDicomDirNode::clone() const
{
    // The copy gets no parent, so the caller owns it. It shares the image and the DICOM object by
    // pointer; neither is duplicated.
    auto* copy = new ZeDicomDirNode;
    copy->m_node = m_node;
    copy->m_dir = m_dir;
    return copy;
}

ZeDicomDirNode* ZeDicomDirNode::cloneUnloaded() const
{
    ZeDicomDirNode* copy = clone();
    // Drops only the copy's pointers; the objects and the source node stay as they are.
    copy->m_dir.dicom.clear();
    copy->m_dir.image = nullptr;
    return copy;
}

ZeDicomDirNode* ZeDicomDirNode::cloneDescription() const
{
    ZeDicomDirNode* copy = cloneUnloaded();
    copy->m_node.localCopyPath.clear();
    // Fields not reset here, such as loadNumber, keep the source's values.
    copy->m_dir.copyNumber = 0;
    copy->m_node.expanded = false;
    copy->m_node.informationLoaded = false;
    return copy;
}

int ZeDicomDirNode::loadNumber() const
{
    return m_dir.loadNumber;
}

void ZeDicomDirNode::setLoadNumber(int value)
{
    m_dir.loadNumber = value;
}

int ZeDicomDirNode::copyNumber() const
{
    return m_dir.copyNumber;
}

void ZeDicomDirNode::setCopyNumber(int value)
{
    m_dir.copyNumber = value;
}

ZeDicomImage* ZeDicomDirNode::image() const
{
    return m_dir.image;
}

void ZeDicomDirNode::setImage(ZeDicomImage* value)
{
    m_dir.image = value;
}

ZeDicom* ZeDicomDirNode::dicom() const
{
    return m_dir.dicom.data();
}

void ZeDicomDirNode::setDicom(ZeDicom* value)
{
    m_dir.dicom = value;
}

int ZeDicomDirNode::reserved1() const
{
    return m_dir.reserved1;
}

void ZeDicomDirNode::setReserved1(int value)
{
    m_dir.reserved1 = value;
}

int ZeDicomDirNode::reserved2() const
{
    return m_dir.reserved2;
}

void ZeDicomDirNode::setReserved2(int value)
{
    m_dir.reserved2 = value;
}

bool ZeDicomDirNode::mammographyArranged() const
{
    return m_dir.mammographyArranged;
}

void ZeDicomDirNode::setMammographyArranged(bool value)
{
    m_dir.mammographyArranged = value;
}

bool ZeDicomDirNode::evictable() const
{
    return m_dir.evictable;
}

void ZeDicomDirNode::setEvictable(bool value)
{
    m_dir.evictable = value;
}

int ZeDicomDirNode::mammographyViewMode() const
{
    return m_dir.mammographyViewMode;
}

void ZeDicomDirNode::setMammographyViewMode(int value)
{
    m_dir.mammographyViewMode = value;
}
