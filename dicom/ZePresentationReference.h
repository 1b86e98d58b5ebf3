#pragma once

#include <QString>

// A grayscale softcopy presentation state listed in a DICOMDIR and the image it applies to.
struct ZePresentationReference
{
    QString gspsFilePath;
    QString referencedSopInstanceUid;
};
