#pragma once

#include <string>
#include <vector>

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

// Marks the decodes of the calling thread, for its lifetime, as background
// work nobody waits for: the JPEG 2000 decoder then runs on every processor
// the process may use (otherwise on all but one, left to the GUI thread).
class ZeBackgroundDecodeScope
{
public:
    ZeBackgroundDecodeScope();
    ~ZeBackgroundDecodeScope();
    ZeBackgroundDecodeScope(const ZeBackgroundDecodeScope&) = delete;
    ZeBackgroundDecodeScope& operator=(const ZeBackgroundDecodeScope&) = delete;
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

// What the JPEG decoders learnt of one file's decoded colour model. DCMTK's
// image asks for it before every frame it reads, and DCMTK's decoders answer
// by decoding the first frame: each colour frame cost a second decode. With
// the file's memo in scope (ZeJpegColourScope) the first answer serves the
// file's later questions, and the first frame decoded for it serves the read
// of that frame that follows the question. Grey images need neither.
struct ZeJpegColourMemo
{
    bool known = false;
    std::string model;
    // The first frame decoded for the answer, until the read of the first
    // frame takes it or the scope ends; and the fragment after it.
    std::vector<unsigned char> firstFrame;
    unsigned firstFrameEnd = 0;
};

// Makes `memo` the one the JPEG decoders of this thread use for its lifetime;
// the caller holds the file's lock. The kept first frame goes at the end.
class ZeJpegColourScope
{
public:
    explicit ZeJpegColourScope(ZeJpegColourMemo* memo);
    ~ZeJpegColourScope();
    ZeJpegColourScope(const ZeJpegColourScope&) = delete;
    ZeJpegColourScope& operator=(const ZeJpegColourScope&) = delete;

private:
    ZeJpegColourMemo* m_memo;
    ZeJpegColourMemo* m_outer;
};
