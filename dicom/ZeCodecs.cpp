#include "ZeCodecs.h"

#include <QMutex>
#include <QMutexLocker>

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcrledrg.h"
#include "dcmtk/dcmjpeg/djdecode.h"

#ifdef ZE_HAVE_DJPEG2K
#include "DJPEG2KDecoderRegistration.h"
#endif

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
#ifdef ZE_HAVE_DJPEG2K
    DJPEG2KDecoderRegistration::registerCodecs();
#endif
}

void ZeCodecs::release()
{
    QMutexLocker lock(&codecMutex);
    if (codecUsers == 0)
        return;
    if (--codecUsers > 0)
        return;
#ifdef ZE_HAVE_DJPEG2K
    DJPEG2KDecoderRegistration::cleanup();
#endif
    DJDecoderRegistration::cleanup();
    DcmRLEDecoderRegistration::cleanup();
}

int ZeCodecs::users()
{
    QMutexLocker lock(&codecMutex);
    return codecUsers;
}
