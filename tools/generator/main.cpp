// zegen: makes real DICOM images (an analytic head phantom or test patterns)
// for the sample medium and the test fixtures. See tools/README.md.

#include "ZeGenGeometry.h"
#include "ZeGenOptions.h"
#include "ZeGenPdf.h"
#include "ZeGenPixels.h"
#include "ZeGenReport.h"
#include "ZeGenWriter.h"

#include "dcmtk/config/osconfig.h"
#include "dcmtk/dcmdata/dcdict.h"
#include "dcmtk/oflog/oflog.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace {

// Printed through a "%s%s" format, so a percent sign in this text needs no escaping; the image
// options from ZeGenOptions::imageHelp() follow right after its closing blank line.
const char* usage = R"(usage: zegen <command> [options]

commands:
  image  --out FILE [image options]      one DICOM image (single- or multi-frame)
  series --out-dir DIR --count N [--prefix IM] [--digits 4] [--jobs J] [image options]
                                         N slices stacked along the plane normal around
                                         --slice-offset, files DIR/<prefix><0001..>, one
                                         study/series/frame of reference, instance numbers
                                         from --instance
  pnm    --out FILE [--frame K] [image options]
                                         the same pixels as a binary PGM (grey) or PPM (RGB)
                                         file, e.g. as input for opj_compress (unsigned only)
  pdf    --out FILE [--title T] [--line TEXT]...   a small one-page PDF document
  sr     --out FILE --ref IMAGE... [--title T] [--text T]... [--concept MEANING] [--encode] [--series-number N]
         [--series-uid UID] [--series-description D] [--instance N] [--partial] [--verified]
                                         a Basic Text SR in the study of the first image,
                                         referencing the images
  ko     --out FILE --ref IMAGE... [--text DESCRIPTION] [...as sr]
                                         a Key Object Selection document over the images
  uid    [N]                             print N (1) new DICOM UIDs
  help                                   this text

)";

// Returns the exit status 1, so that a command can report its error and leave in one statement.
int fail(const std::string& message)
{
    std::fprintf(stderr, "zegen: %s\n", message.c_str());
    return 1;
}

// The && keeps the order: complete() runs only on a request that parsed, and the ZeGenWriter
// constructor needs a completed one. On false, error holds the text for fail().
bool prepare(const std::vector<std::string>& args, ZeGenRequest& request, std::string& error)
{
    return ZeGenOptions::parse(args, request, error) && ZeGenOptions::complete(request, error);
}

int cmdImage(const std::vector<std::string>& args)
{
    ZeGenRequest request;
    std::string error;
    if (!prepare(args, request, error))
        return fail(error);
    if (request.out.empty())
        return fail("image needs --out FILE");
    // Overrides a count given on the command line, so that the request agrees with the "instance 0
    // of 1" passed to write().
    request.count = 1;
    const ZeGenWriter writer(request);
    return writer.write(request.out, 0, 1, error) ? 0 : fail(error);
}

int cmdSeries(const std::vector<std::string>& args)
{
    ZeGenRequest request;
    std::string error;
    if (!prepare(args, request, error))
        return fail(error);
    if (request.outDir.empty())
        return fail("series needs --out-dir DIR");
    // Checked before any directory is made, so a refused command leaves nothing on disk.
    if (!request.sopUid.empty())
        return fail("--sop-uid names one instance; a series makes new ones");
    // Creates the parent directories one by one. The search starts at 1 to skip the root slash:
    // "/a/b/c" makes "/a", then "/a/b", and the call after the loop makes the full path.
    for (size_t slash = request.outDir.find('/', 1); slash != std::string::npos;
         slash = request.outDir.find('/', slash + 1))
        ::mkdir(request.outDir.substr(0, slash).c_str(), 0755);
    ::mkdir(request.outDir.c_str(), 0755);
    // The mkdir results are ignored because a directory that already exists also makes mkdir fail;
    // only this test decides whether the path is usable.
    struct stat st;
    if (::stat(request.outDir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail("cannot create " + request.outDir);

    // One writer is built before the threads start, since its constructor generates the missing
    // study, series and frame-of-reference UIDs. A writer for each thread would split the slices
    // over several series.
    const ZeGenWriter writer(request);
    const int count = request.count;
    int jobs = request.jobs > 0 ? request.jobs : static_cast<int>(std::thread::hardware_concurrency());
    // hardware_concurrency() may return 0, which the lower bound lifts to 1. More threads than
    // slices would find no work: 8 cores and 3 slices give 3 jobs.
    jobs = std::max(1, std::min(jobs, count));
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorLock;
    auto work = [&]() {
        // The atomic increment hands each index to one worker only. After a failure no worker
        // starts another slice, but those in progress run to their end and files already written
        // stay.
        for (int k = next++; k < count && !failed; k = next++) {
            char name[16];
            // The index is zero-based and file numbers start at 1: with 4 digits, k = 0 gives
            // "0001". The width is a minimum, so 2 digits and k = 99 give "100".
            std::snprintf(name, sizeof name, "%0*d", request.digits, k + 1);
            const std::string path = request.outDir + "/" + request.prefix + name;
            std::string e;
            if (!writer.write(path, k, count, e)) {
                // Several workers can fail at once; the lock keeps their assignments to error
                // apart, and the last one is reported.
                std::lock_guard<std::mutex> lock(errorLock);
                error = e;
                failed = true;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < jobs; ++t)
        threads.emplace_back(work);
    // All threads must be joined before error is read below without the lock, and before the
    // locals captured by reference go away.
    for (std::thread& t : threads)
        t.join();
    return failed ? fail(error) : 0;
}

int cmdPnm(const std::vector<std::string>& args)
{
    ZeGenRequest request;
    std::string error;
    if (!prepare(args, request, error))
        return fail(error);
    if (request.out.empty())
        return fail("pnm needs --out FILE");
    if (request.pixelRepresentation != 0)
        return fail("PGM/PPM holds unsigned samples only; add --unsigned");
    if (request.frameIndex < 0 || request.frameIndex >= request.frames)
        return fail("--frame must lie in 0..frames-1");
    // PPM wants the samples of a pixel side by side and in RGB, so both settings are forced before
    // ZeGenPixels is built from the request.
    request.planar = 0;
    if (request.photometric == "YBR_FULL" || request.photometric == "YBR_FULL_422")
        request.photometric = "RGB";
    const ZeGenPixels pixels(request);
    std::vector<uint8_t> data(pixels.frameBytes());
    const ZeGenGeometry g(request, request.frameIndex, request.frames);
    pixels.fill(g, request.frameIndex, data.data());
    if (request.bitsAllocated == 16) // PNM stores words most significant byte first
        for (size_t i = 0; i + 1 < data.size(); i += 2)
            std::swap(data[i], data[i + 1]);
    std::ofstream out(request.out, std::ios::binary);
    // The header's last number is the largest sample value: 12 stored bits give 4095.
    out << (request.samples == 3 ? "P6\n" : "P5\n") << request.cols << " " << request.rows << "\n"
        << ((1u << request.bitsStored) - 1u) << "\n";
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    // A failed open shows up here too, because the stream keeps its error state through the
    // writes.
    return out ? 0 : fail("cannot write " + request.out);
}

int cmdPdf(const std::vector<std::string>& args)
{
    std::string out, title = "Report";
    std::vector<std::string> lines;
    // Options come in name and value pairs; the bound i + 1 keeps a trailing name without a value
    // out of the loop.
    for (size_t i = 0; i + 1 < args.size(); i += 2) {
        if (args[i] == "--out")
            out = args[i + 1];
        else if (args[i] == "--title")
            title = args[i + 1];
        else if (args[i] == "--line")
            lines.push_back(args[i + 1]);
        else
            return fail("unknown option " + args[i]);
    }
    // With "--out a.pdf --title" the loop stops after the first pair, and the odd count of 3 names
    // "--title" here. An odd count also means that back() has an element.
    if (args.size() % 2 != 0)
        return fail("missing value after " + args.back());
    if (out.empty())
        return fail("pdf needs --out FILE");
    std::string error;
    return ZeGenPdf::write(out, title, lines, error) ? 0 : fail(error);
}

int cmdReport(const std::vector<std::string>& args, bool keyObjects)
{
    ZeGenReport::Options options;
    std::string error;
    if (!ZeGenReport::parse(args, options, error))
        return fail(error);
    const bool ok = keyObjects ? ZeGenReport::writeKeyObjects(options, error)
                               : ZeGenReport::writeTextReport(options, error);
    return ok ? 0 : fail(error);
}

int cmdUid(const std::vector<std::string>& args)
{
    int n = 1;
    // atoi gives 0 for text that is not a number, so such input is refused along with zero and
    // negative counts.
    if (!args.empty() && (n = std::atoi(args[0].c_str())) < 1)
        return fail("uid takes a positive count");
    for (int i = 0; i < n; ++i)
        std::printf("%s\n", ZeGenWriter::newUid().c_str());
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    OFLog::configure(OFLogger::ERROR_LOG_LEVEL);
    // Handled before the dictionary check, so that help works without a DICOM dictionary. A
    // missing command prints the same text but exits with 1.
    if (argc < 2 || std::strcmp(argv[1], "help") == 0 || std::strcmp(argv[1], "--help") == 0) {
        std::printf("%s%s", usage, ZeGenOptions::imageHelp());
        return argc < 2 ? 1 : 0;
    }
    if (!dcmDataDict.isDictionaryLoaded())
        return fail("no DICOM data dictionary loaded (set DCMDICTPATH)");
    const std::string cmd = argv[1];
    const std::vector<std::string> args(argv + 2, argv + argc);
    if (cmd == "image")
        return cmdImage(args);
    if (cmd == "series")
        return cmdSeries(args);
    if (cmd == "pnm")
        return cmdPnm(args);
    if (cmd == "pdf")
        return cmdPdf(args);
    if (cmd == "sr")
        return cmdReport(args, false);
    if (cmd == "ko")
        return cmdReport(args, true);
    if (cmd == "uid")
        return cmdUid(args);
    return fail("unknown command " + cmd + " (try zegen help)");
}
