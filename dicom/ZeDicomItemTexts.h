#pragma once

#include <QByteArray>
#include <QString>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcvr.h"

class DcmItem;
class DcmStack;
class DcmTagKey;

// Values of DCMTK items as the viewer shows them, each decoded by the
// character set that applies to it.

// Whether a SpecificCharacterSet applies to values of the VR (the texts that
// may leave the default repertoire: SH, LO, ST, LT, PN, UC, UT).
bool zeCharacterSetApplies(DcmEVR vr);

// The item's own SpecificCharacterSet (its whole value, such as
// "\ISO 2022 IR 87"), or empty.
QByteArray zeCharacterSetOf(DcmItem* item);

// The set a value at the top of a DCMTK walk's stack is written in: that of
// the nearest enclosing item that names one (an item of a sequence may),
// else the dataset's. The file meta information has none.
QByteArray zeCharacterSetAt(DcmStack& stack);

// A value of the VR as text: by `characterSet` when it applies to the VR,
// else as read without a set (dicomText()).
QString zeValueText(DcmEVR vr, const char* value, int length, const QByteArray& characterSet);

// The item's element `tag` (the first one found below it when searchIntoSub)
// as text by `characterSet`; empty when it is absent or cannot be read.
QString zeItemText(DcmItem* item, const DcmTagKey& tag, const QByteArray& characterSet,
                   bool searchIntoSub = false);
