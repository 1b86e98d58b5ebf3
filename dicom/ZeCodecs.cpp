#include "ZeCodecs.h"

#include <QMutex>
#include <QMutexLocker>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcrledrg.h"
#include "dcmtk/dcmjpeg/djdecode.h"

namespace {
QMutex codecMutex;
int codecUsers = 0;
} // namespace

void ZeCodecs::acquire()
{
    QMutexLocker lock(&codecMutex);
    if (codecUsers++ > 0)
        return;
    DcmRLEDecoderRegistration::registerCodecs();
    DJDecoderRegistration::registerCodecs(EDC_photometricInterpretation, EUC_default, EPC_default, OFFalse);
    // JPEG 2000 decoder registration goes here (ZE_HAVE_DJPEG2K).
}

void ZeCodecs::release()
{
    QMutexLocker lock(&codecMutex);
    if (codecUsers == 0)
        return;
    if (--codecUsers > 0)
        return;
    // JPEG 2000 decoder cleanup goes here (ZE_HAVE_DJPEG2K).
    DJDecoderRegistration::cleanup();
    DcmRLEDecoderRegistration::cleanup();
}

int ZeCodecs::users()
{
    QMutexLocker lock(&codecMutex);
    return codecUsers;
}
