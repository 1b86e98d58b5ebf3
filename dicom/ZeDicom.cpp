/*
 * Keeps a file object's setup reader with the modality LUT choice read from it, and collects
 * presentation references. The choice is read at construction and again when the setup is
 * replaced; in between, queries return the kept value.
 */
#include "ZeDicom.h"

#include "ZeNode.h"
#include "ZeSetup.h"

ZeDicom::ZeDicom(const QString& path, QObject* parent)
    : ZeDicomObject(path, parent), m_setup(ZeSetup::instance())
{
    readLutSetting();
}

ZeDicom::ZeDicom(QObject* parent) : ZeDicom(QString(), parent) {}

void ZeDicom::readLutSetting()
{
    // Read outside the file's lock: a setup read may wait for another thread.
    const QMap<QString, int> lut = m_setup ? m_setup->lutSettings() : QMap<QString, int>();
    m_useModalityLut = zeSetupValue(lut, QStringLiteral("modalityLUT"), 1) != 0;
}

bool ZeDicom::useModalityLut() const
{
    return m_useModalityLut;
}

void ZeDicom::setSetup(ZeSetup* setup)
{
    m_setup = setup;
    readLutSetting();
}

QList<ZeReportEntry> ZeDicom::reports() const
{
    return m_reports;
}

QList<ZePresentationReference> ZeDicom::presentationReferences() const
{
    return m_presentationReferences;
}

void ZeDicom::addPresentationReference(ZeNode* presentationNode, const QString& referencedUid)
{
    if (!presentationNode)
        return;
    // Built from the node's path rather than its pointer; repeated calls add repeated entries.
    m_presentationReferences.append({presentationNode->filePath(), referencedUid});
}
