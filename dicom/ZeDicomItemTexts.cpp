/*
 * Finds the character set a DICOM value is written in and turns the value into text by it. The set
 * is looked up separately and handed in, so zeItemText() decodes by what its caller passes and
 * ends in zeValueText().
 */
#include "ZeDicomItemTexts.h"

#include "ZeDicomTexts.h"

#include "dcmtk/dcmdata/dcdeftag.h"
#include "dcmtk/dcmdata/dcelem.h"
#include "dcmtk/dcmdata/dcitem.h"
#include "dcmtk/dcmdata/dcstack.h"

bool zeCharacterSetApplies(DcmEVR vr)
{
    return vr == EVR_SH || vr == EVR_LO || vr == EVR_ST || vr == EVR_LT || vr == EVR_PN || vr == EVR_UC ||
           vr == EVR_UT;
}

QByteArray zeCharacterSetOf(DcmItem* item)
{
    OFString set;
    if (!item || item->findAndGetOFStringArray(DCM_SpecificCharacterSet, set, OFFalse).bad())
        return QByteArray();
    return QByteArray(set.c_str(), int(set.length())).trimmed();
}

QByteArray zeCharacterSetAt(DcmStack& stack)
{
    // Element 0 is the top of the stack, the value itself, so the search starts at what encloses
    // it.
    for (unsigned long i = 1; i < stack.card(); ++i) {
        DcmObject* level = stack.elem(i);
        // Sequences are on the stack too but are no DcmItem; this test keeps the cast below valid.
        if (!level || (level->ident() != EVR_item && level->ident() != EVR_dataset))
            continue;
        const QByteArray set = zeCharacterSetOf(static_cast<DcmItem*>(level));
        // An item without a set defers to the next one out, while the dataset ends the search even
        // with none.
        if (!set.isEmpty() || level->ident() == EVR_dataset)
            return set;
    }
    return QByteArray();
}

QString zeValueText(DcmEVR vr, const char* value, int length, const QByteArray& characterSet)
{
    if (!zeCharacterSetApplies(vr) || !needsCharacterSet(value, length))
        return dicomText(value, length);
    return dicomText(value, length, characterSet, vr == EVR_PN);
}

QString zeItemText(DcmItem* item, const DcmTagKey& tag, const QByteArray& characterSet, bool searchIntoSub)
{
    DcmElement* element = nullptr;
    if (!item || item->findAndGetElement(tag, element, searchIntoSub).bad() || !element)
        return QString();
    char* value = nullptr;
    if (element->getString(value).bad() || !value)
        return QString();
    return zeValueText(element->getTag().getEVR(), value, int(element->getLength()), characterSet);
}
