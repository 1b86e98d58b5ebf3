// JPEG 2000 decode time per frame through the project's DCMTK codec, next to
// opj_decompress on the same code-stream and next to one partial-access frame of a
// 100-frame object.
//
//   bench_jpeg2k [repetitions] [damaged.dcm...]
//
// Each further file is a JPEG 2000 object the decoder should refuse: the time of
// that refusal (load and whole-dataset decode) is printed per file.
//
// Needs opj_compress and opj_decompress (package libopenjp2-tools) on the PATH.
// Works in a private folder under /tmp that it removes at the end.

#include "DJPEG2KDecoderRegistration.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dctk.h"
#include "dcmtk/dcmdata/dcpxitem.h"
#include "dcmtk/dcmimgle/dcmimage.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// One test image, whose pixels take two bytes each however many bits they store. The first two
// letters of the name become its file names, so they must differ between subjects.
struct Subject
{
    const char* name;
    int width;
    int height;
    // Sets the highest pixel value, 12 giving 4095 and 14 giving 16383. Both lie above 255, which
    // is what makes a PGM hold two bytes per pixel.
    int bitsStored;
};

std::vector<Uint8> readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<Uint8>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

/// A 16-bit PGM with round structures and noise, something like a CT slice or a DX.
void writePhantom(const fs::path& path, const Subject& s, unsigned seed)
{
    const int maxval = (1 << s.bitsStored) - 1;
    std::ofstream out(path, std::ios::binary);
    out << "P5\n" << s.width << " " << s.height << "\n" << maxval << "\n";
    unsigned state = seed;
    // The large disc fills 90 % of the shorter side. For 512 x 512 the centre is (256, 256) and r
    // is 230.4.
    const double cx = s.width / 2.0, cy = s.height / 2.0, r = std::min(s.width, s.height) * 0.45;
    std::vector<char> line(size_t(s.width) * 2);
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            const double d = std::hypot(x - cx, y - cy) / r;
            // Values are fractions of maxval: 0.30 to 0.80 inside the large disc, 0.05 outside it.
            double v = d < 1.0 ? 0.55 + 0.25 * std::cos(d * 9.0) * std::sin(x * 0.02) : 0.05;
            // A small bright disc up and left of the centre. For 512 x 512 it lies at (179.2,
            // 204.8) with a radius of about 34.6.
            if (std::hypot(x - cx * 0.7, y - cy * 0.8) < r * 0.15)
                v = 0.9;
            // A linear congruential generator that relies on unsigned wrap-around. The same seed
            // gives the same noise, so runs compress identical images. The upper half of the state
            // yields 0 to 999, which adds less than 0.03.
            state = state * 1664525u + 1013904223u;
            v += ((state >> 16) % 1000) / 1000.0 * 0.03;
            const int value = std::clamp(int(v * maxval), 0, maxval);
            // PGM wants the high byte first: 1000 is written as 0x03, 0xE8.
            line[2 * size_t(x)] = char(value >> 8);
            line[2 * size_t(x) + 1] = char(value & 0xFF);
        }
        out.write(line.data(), std::streamsize(line.size()));
    }
}

// Runs a shell command and is true only when it exits with code 0. The text it printed goes to
// output, if given, even when it fails.
bool run(const std::string& command, std::string* output = nullptr)
{
    // Standard error is merged in, so the tools' messages reach the caller's text and stay out of
    // the result table.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe)
        return false;
    char buffer[512];
    std::string text;
    // Reads to the end before pclose, so the command can't stall on a full pipe or be cut off
    // while it still writes.
    while (fgets(buffer, sizeof buffer, pipe))
        text += buffer;
    if (output)
        *output = text;
    return pclose(pipe) == 0;
}

/// An encapsulated JPEG 2000 dataset of frames copies of one code-stream, one fragment each.
void fillDataset(DcmDataset* ds, const Subject& s, const std::vector<Uint8>& stream, int frames, bool lossy)
{
    char uid[100];
    ds->putAndInsertString(DCM_SOPClassUID, UID_SecondaryCaptureImageStorage);
    ds->putAndInsertString(DCM_SOPInstanceUID, dcmGenerateUniqueIdentifier(uid, SITE_INSTANCE_UID_ROOT));
    ds->putAndInsertUint16(DCM_Rows, Uint16(s.height));
    ds->putAndInsertUint16(DCM_Columns, Uint16(s.width));
    ds->putAndInsertUint16(DCM_SamplesPerPixel, 1);
    ds->putAndInsertString(DCM_PhotometricInterpretation, "MONOCHROME2");
    ds->putAndInsertUint16(DCM_BitsAllocated, 16);
    ds->putAndInsertUint16(DCM_BitsStored, Uint16(s.bitsStored));
    // The stored bits sit at the low end of the 16-bit word, so 12 bits stored means high bit 11.
    ds->putAndInsertUint16(DCM_HighBit, Uint16(s.bitsStored - 1));
    ds->putAndInsertUint16(DCM_PixelRepresentation, 0);
    if (frames > 1)
        ds->putAndInsertString(DCM_NumberOfFrames, std::to_string(frames).c_str());
    // DICOM fragments must have an even length. An odd code-stream gets one zero byte after its
    // end, in a copy that leaves the caller's stream and its printed size alone.
    std::vector<Uint8> item = stream;
    if (item.size() & 1)
        item.push_back(0);
    DcmPixelSequence* seq = new DcmPixelSequence(DCM_PixelSequenceTag);
    // The first item of a pixel sequence is the offset table, left empty here. Frame f is
    // therefore item f + 1.
    seq->insert(new DcmPixelItem(DCM_PixelItemTag));
    for (int f = 0; f < frames; ++f) {
        DcmPixelItem* pi = new DcmPixelItem(DCM_PixelItemTag);
        pi->putUint8Array(item.data(), Uint32(item.size()));
        seq->insert(pi);
    }
    DcmPixelData* pd = new DcmPixelData(DCM_PixelData);
    // Makes the compressed sequence the element's original representation, which then owns it. The
    // lossless-only syntax is kept for streams that are lossless.
    pd->putOriginalRepresentation(lossy ? EXS_JPEG2000 : EXS_JPEG2000LosslessOnly, nullptr, seq);
    // The dataset takes ownership of the element, so nothing is deleted here.
    ds->insert(pd, OFTrue);
}

// Sorts its own copy, so the caller's times keep the order they were measured in. An even count
// gives the upper of the two middle values: of 1, 2, 3, 4 it returns 3. Empty input gives 0.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// Median time of one decodeFrame of frame 0 through DCMTK's partial access.
double codecFrameMs(DcmDataset* ds, int repetitions)
{
    DcmElement* element = nullptr;
    ds->findAndGetElement(DCM_PixelData, element);
    DcmPixelData* pd = OFstatic_cast(DcmPixelData*, element);
    Uint32 frameSize = 0;
    pd->getUncompressedFrameSize(ds, frameSize);
    std::vector<char> buffer(frameSize + 1);
    std::vector<double> times;
    for (int i = 0; i < repetitions; ++i) {
        // Zero leaves finding the frame's fragment to DCMTK. The call moves this value on, so it
        // is reset for each repetition.
        Uint32 start = 0;
        OFString model;
        const auto t = Clock::now();
        const OFCondition c =
            pd->getUncompressedFrame(ds, 0, start, buffer.data(), Uint32(buffer.size()), model);
        times.push_back(msSince(t));
        if (c.bad()) {
            std::fprintf(stderr, "decode failed: %s\n", c.text());
            // A failed decode ends the measurement, and the table then shows -1.0 in the codec
            // column.
            return -1;
        }
    }
    return median(times);
}

/// Median of opj_decompress's own "decode time" and of its whole run (process included).
void opjDecompressMs(const fs::path& stream, const fs::path& out, int repetitions, double* decodeMs,
                     double* wallMs)
{
    std::vector<double> decode, wall;
    for (int i = 0; i < repetitions; ++i) {
        std::string text;
        const auto t = Clock::now();
        run("opj_decompress -i '" + stream.string() + "' -o '" + out.string() + "'", &text);
        wall.push_back(msSince(t));
        const size_t at = text.find("decode time:");
        // Skips the 12 characters of "decode time:"; atof passes over the blanks and stops at the
        // unit. If no run printed such a line, the decode time is reported as -1.
        if (at != std::string::npos)
            decode.push_back(std::atof(text.c_str() + at + 12));
    }
    *decodeMs = decode.empty() ? -1 : median(decode);
    *wallMs = median(wall);
}

} // namespace

int main(int argc, char** argv)
{
    // Text that is no number counts as 0 and is raised to 1, so every list of times below has at
    // least one entry.
    const int repetitions = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    // A writable array, since mkdtemp replaces the X characters in place.
    char pattern[] = "/tmp/bench_jpeg2k_XXXXXX";
    if (!mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const fs::path dir(pattern);
    // Must come before the first decode, as DCMTK finds the decoder through its codec list. The
    // cleanup at the end undoes it.
    DJPEG2KDecoderRegistration::registerCodecs();

    const Subject subjects[] = {{"CT 512x512 16-bit", 512, 512, 12}, {"DX 2000x2500 16-bit", 2000, 2500, 14}};
    std::printf("JPEG 2000 decode time per frame (median of %d; the codec on OpenJPEG's threads, one fewer "
                "than the processors; opj_decompress single-threaded)\n",
                repetitions);
    std::printf("%-22s %-9s %9s %12s %14s %14s\n", "image", "stream", "bytes", "codec ms", "opj_dec ms",
                "opj_dec run ms");

    std::vector<Uint8> ctLossless;
    for (const Subject& s : subjects) {
        const fs::path pgm = dir / (std::string(s.name).substr(0, 2) + ".pgm");
        writePhantom(pgm, s, 7);
        for (int lossy = 0; lossy < 2; ++lossy) {
            const fs::path j2k = dir / (pgm.stem().string() + (lossy ? "_lossy.j2k" : "_lossless.j2k"));
            // The lossy variant uses the irreversible transform at a compression ratio of 10.
            // Without these options opj_compress works losslessly.
            if (!run("opj_compress -i '" + pgm.string() + "' -o '" + j2k.string() + "'" +
                     (lossy ? " -I -r 10" : ""))) {
                std::fprintf(stderr, "opj_compress failed\n");
                return 1;
            }
            const std::vector<Uint8> stream = readFile(j2k);
            // The 512-wide lossless stream is kept for the 100-frame object further down.
            if (!lossy && s.width == 512)
                ctLossless = stream;
            DcmDataset ds;
            fillDataset(&ds, s, stream, 1, lossy);
            const double codec = codecFrameMs(&ds, repetitions);
            double opjDecode = 0, opjWall = 0;
            opjDecompressMs(j2k, dir / "out.rawl", repetitions, &opjDecode, &opjWall);
            std::printf("%-22s %-9s %9zu %12.1f %14.1f %14.1f\n", s.name, lossy ? "lossy" : "lossless",
                        stream.size(), codec, opjDecode, opjWall);
        }
    }

    // One frame of a 100-frame lossless CT object, read from disk by partial access.
    {
        const Subject ct = subjects[0];
        const fs::path file = dir / "multiframe.dcm";
        {
            // This scope frees the object built in memory before the timed loop loads it back from
            // disk.
            DcmFileFormat ff;
            fillDataset(ff.getDataset(), ct, ctLossless, 100, false);
            if (ff.saveFile(file.c_str(), EXS_JPEG2000LosslessOnly).bad()) {
                std::fprintf(stderr, "cannot write the 100-frame object\n");
                return 1;
            }
        }
        std::vector<double> times;
        for (int i = 0; i < repetitions; ++i) {
            DcmFileFormat ff;
            const auto t = Clock::now();
            ff.loadFile(file.c_str());
            // Frames count from 0, so 50, 1 selects the 51st frame alone and the other 99 are not
            // decoded.
            DicomImage image(ff.getDataset(), ff.getDataset()->getOriginalXfer(),
                             CIF_UsePartialAccessToPixelData, 50, 1);
            // Asking for the 8-bit output makes the image render, so the time covers what a viewer
            // would need. The checks stop at the first failure.
            const bool ok = image.getStatus() == EIS_Normal && image.setMinMaxWindow() &&
                            image.getOutputData(8) != nullptr;
            times.push_back(msSince(t));
            if (!ok) {
                std::fprintf(stderr, "partial access failed: %s\n", DicomImage::getString(image.getStatus()));
                return 1;
            }
        }
        std::printf("%-22s %-9s %9llu %12.1f   (load + DicomImage of frame 50 + 8-bit output)\n",
                    "CT 100 frames", "lossless", static_cast<unsigned long long>(fs::file_size(file)),
                    median(times));
    }

    // Objects the decoder refuses: each repetition loads the file again, so each one
    // is a new object for the decoder.
    for (int arg = 2; arg < argc; ++arg) {
        std::vector<double> times;
        OFCondition status;
        for (int i = 0; i < repetitions; ++i) {
            DcmFileFormat ff;
            const auto t = Clock::now();
            ff.loadFile(argv[arg]);
            // Asking for an uncompressed syntax makes DCMTK decode the pixel data of the whole
            // dataset, not one frame.
            status = ff.getDataset()->chooseRepresentation(EXS_LittleEndianExplicit, nullptr);
            times.push_back(msSince(t));
        }
        // The first time is shown beside the median because it can include one-time costs. The
        // status text is that of the last repetition.
        std::printf("%-40s refused in %.2f ms (first %.2f ms): %s\n", fs::path(argv[arg]).filename().c_str(),
                    median(times), times.front(), status.text());
    }

    DJPEG2KDecoderRegistration::cleanup();
    fs::remove_all(dir);
    return 0;
}
