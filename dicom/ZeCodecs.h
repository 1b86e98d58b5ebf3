#pragma once

// Counted registration of the DCMTK decoders in DCMTK's process-wide codec
// list. The first acquire() registers the RLE, JPEG and JPEG 2000 decoders;
// the last release() removes them. The cache worker, the DICOMDIR writer and
// the tests all go through these calls, so none of them can remove what
// another one still uses. JPEG-LS is never registered.
class ZeCodecs
{
public:
    static void acquire();
    static void release();
    static int users();
    // JPEG frames (and whole datasets) decoded so far by the registered JPEG
    // decoders of the baseline, extended and lossless processes.
    static long jpegDecodes();
};

// Holds one acquire() for its lifetime.
class ZeCodecScope
{
public:
    ZeCodecScope() { ZeCodecs::acquire(); }
    ~ZeCodecScope() { ZeCodecs::release(); }
    ZeCodecScope(const ZeCodecScope&) = delete;
    ZeCodecScope& operator=(const ZeCodecScope&) = delete;
};
