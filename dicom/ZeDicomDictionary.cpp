/*
 * Fills DCMTK's global data dictionary from a file when it has none.
 */
#include "ZeDicomDictionary.h"

#include <QFile>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdict.h"

namespace ZeDicomDictionary {

bool ensureLoaded(const QString& file)
{
    if (!dcmDataDict.isDictionaryLoaded()) {
        const QByteArray name = QFile::encodeName(file);
        DcmDataDictionary& dictionary = dcmDataDict.wrlock();
        dictionary.loadDictionary(name.constData(), OFTrue);
        // Unlocked before the final check, which takes the dictionary's read lock itself.
        dcmDataDict.wrunlock();
    }
    return dcmDataDict.isDictionaryLoaded();
}

} // namespace ZeDicomDictionary
