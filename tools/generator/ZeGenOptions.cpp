/*
 * Turns command-line arguments into a checked image request. parse() only stores what was given,
 * through tables that map each option to a setter, and leaves other fields alone. complete() must
 * follow it: it fills the fields still marked as unset from a table of modalities, then tests the
 * combinations, which can't be judged until all options and defaults are known. Both stop at the
 * first problem, return false and describe it in the error string.
 */
#include "ZeGenOptions.h"
#include "ZeDicomEncode.h"

#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>

namespace {

// Accepts whole decimal numbers up to one thousand million either way and writes v only on
// success. "12x" and an empty text fail. A number too large for long is clamped by strtol, so the
// range test catches it where long is 64 bits wide.
bool toInt(const std::string& s, int& v)
{
    char* end = nullptr;
    const long l = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || l < -1000000000L || l > 1000000000L)
        return false;
    v = static_cast<int>(l);
    return true;
}

// The whole text must be a number. Unlike toInt, this writes v even when it returns false.
bool toDouble(const std::string& s, double& v)
{
    char* end = nullptr;
    v = std::strtod(s.c_str(), &end);
    return !s.empty() && *end == '\0';
}

// Changes only the ASCII letters a to z, so the result doesn't depend on the locale and other
// bytes pass through untouched.
std::string upper(std::string s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return s;
}

} // namespace

// Succeeds only with exactly count numbers separated by backslashes: "0.7\0.7" fits a count of 2
// but not 3. Numbers read before a failure stay in out, so callers that must keep old values on
// failure read into a local array.
bool ZeGenOptions::parseNumbers(const std::string& text, double* out, int count)
{
    std::string part;
    std::istringstream in(text);
    int n = 0;
    while (std::getline(in, part, '\\')) {
        // The count is tested first, so a surplus number is refused before it could be written
        // past the end of out.
        if (n >= count || !toDouble(part, out[n]))
            return false;
        ++n;
    }
    return n == count;
}

bool ZeGenOptions::parse(const std::vector<std::string>& args, ZeGenRequest& s, std::string& error)
{
    using Setter = std::function<bool(const std::string&)>;
    // The setters hold references to fields of the request, not copies. The table is therefore
    // built anew in each call and must not outlive s.
    auto str = [](std::string& field) {
        return Setter([&field](const std::string& v) {
            field = v;
            return true;
        });
    };
    auto num = [](int& field) { return Setter([&field](const std::string& v) { return toInt(v, field); }); };
    auto real = [](double& field) {
        return Setter([&field](const std::string& v) { return toDouble(v, field); });
    };

    const std::map<std::string, Setter> valued = {
        {"--modality",
         [&s](const std::string& v) {
             s.modality = upper(v);
             return true;
         }},
        {"--sop-class", str(s.sopClass)},
        {"--image-type", str(s.imageType)},
        {"--ts", str(s.transferSyntax)},
        {"--rows", num(s.rows)},
        {"--cols", num(s.cols)},
        {"--bits", num(s.bitsStored)},
        {"--bits-allocated", num(s.bitsAllocated)},
        {"--samples", num(s.samples)},
        {"--photometric",
         [&s](const std::string& v) {
             s.photometric = upper(v);
             return true;
         }},
        {"--planar", num(s.planar)},
        {"--frames", num(s.frames)},
        {"--pattern", str(s.pattern)},
        {"--value", real(s.value)},
        {"--checker-size", num(s.checkerSize)},
        {"--noise", real(s.noise)},
        {"--marker",
         [&s](const std::string& v) {
             // COLUMN\ROW\VALUE or COLUMN\ROW\R\G\B, stored values.
             double n[5] = {0, 0, 0, 0, 0};
             // Tries the one-value form, then the colour form. "10\20\300" matches the first.
             // "10\20\255\0\0" fails there at its fourth number, and the second attempt overwrites
             // all five entries.
             const int count = parseNumbers(v, n, 3) ? 3 : parseNumbers(v, n, 5) ? 5 : 0;
             if (count == 0)
                 return false;
             ZeGenRequest::Marker m;
             m.column = static_cast<int>(n[0]);
             m.row = static_cast<int>(n[1]);
             // Two of the numbers are the position, which leaves 1 or 3 sample values.
             m.count = count - 2;
             for (int k = 0; k < m.count; ++k) {
                 // Stored values are whole numbers, so 12.5 is refused instead of being cut to 12.
                 if (n[2 + k] != static_cast<int>(n[2 + k]))
                     return false;
                 m.values[k] = static_cast<int>(n[2 + k]);
             }
             // Only whole, non-negative positions pass. The upper limits are left to complete(),
             // because --rows and --cols may come later on the command line or be filled in from
             // the defaults.
             if (n[0] != m.column || n[1] != m.row || m.column < 0 || m.row < 0)
                 return false;
             s.markers.push_back(m);
             return true;
         }},
        {"--plane", str(s.plane)},
        {"--position",
         [&s](const std::string& v) { return s.havePosition = parseNumbers(v, s.position, 3); }},
        {"--orientation",
         [&s](const std::string& v) { return s.haveOrientation = parseNumbers(v, s.orientation, 6); }},
        {"--fov", real(s.fov)},
        {"--pixel-spacing", [&s](const std::string& v) { return parseNumbers(v, s.pixelSpacing, 2); }},
        {"--thickness", real(s.thickness)},
        {"--spacing", real(s.spacing)},
        {"--slice-offset", real(s.sliceOffset)},
        {"--window",
         [&s](const std::string& v) {
             // Read into a local pair first, so a malformed value leaves the centre and width of
             // the request unchanged.
             double w[2];
             if (!parseNumbers(v, w, 2))
                 return false;
             s.windowCenter = w[0];
             s.windowWidth = w[1];
             // The assignment marks the window as given, and its value, true, also reports
             // success.
             return s.haveWindow = true;
         }},
        {"--rescale",
         [&s](const std::string& v) {
             // The same pattern as for the window: slope and intercept change together or not at
             // all.
             double r[2];
             if (!parseNumbers(v, r, 2))
                 return false;
             s.slope = r[0];
             s.intercept = r[1];
             return s.haveRescale = true;
         }},
        {"--frame-time", real(s.frameTime)},
        {"--patient", str(s.patientName)},
        {"--patient-id", str(s.patientId)},
        {"--birth-date", str(s.birthDate)},
        {"--sex", str(s.sex)},
        {"--study-uid", str(s.studyUid)},
        {"--series-uid", str(s.seriesUid)},
        {"--sop-uid", str(s.sopUid)},
        {"--for-uid", str(s.frameOfReferenceUid)},
        {"--study-id", str(s.studyId)},
        {"--accession", str(s.accession)},
        {"--study-date", str(s.studyDate)},
        {"--study-time", str(s.studyTime)},
        {"--study-description", str(s.studyDescription)},
        {"--series-description", str(s.seriesDescription)},
        {"--series-number", num(s.seriesNumber)},
        {"--instance", num(s.instanceNumber)},
        {"--body-part", str(s.bodyPart)},
        {"--charset", str(s.charset)},
        {"--manufacturer", str(s.manufacturer)},
        {"--institution", str(s.institution)},
        {"--referring", str(s.referringPhysician)},
        {"--set",
         [&s](const std::string& v) {
             // Splits at the first equals sign, so the value may contain others: "A=b=c" sets A to
             // "b=c". An empty value is allowed, an empty path isn't.
             const auto eq = v.find('=');
             if (eq == std::string::npos || eq == 0)
                 return false;
             s.sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
             return true;
         }},
        {"--delete",
         [&s](const std::string& v) {
             s.deletes.push_back(v);
             return !v.empty();
         }},
        {"--out", str(s.out)},
        {"--out-dir", str(s.outDir)},
        {"--prefix", str(s.prefix)},
        {"--digits", num(s.digits)},
        {"--count", num(s.count)},
        {"--jobs", num(s.jobs)},
        {"--frame", num(s.frameIndex)},
        {"--trailing-zeros", num(s.trailingZeros)},
    };
    // Options without a value. They live in a table of their own so that the loop below knows not
    // to consume the next argument.
    const std::map<std::string, std::function<void()>> flags = {
        {"--signed", [&s] { s.pixelRepresentation = 1; }},
        {"--unsigned", [&s] { s.pixelRepresentation = 0; }},
        {"--enhanced", [&s] { s.enhanced = true; }},
        {"--no-geometry", [&s] { s.geometry = false; }},
        {"--voi-lut", [&s] { s.voiLut = true; }},
        {"--encode", [&s] { s.encode = true; }},
    };

    // Options are applied in the order given, so a repeated one replaces the earlier value, except
    // --marker, --set and --delete, which add to lists.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto f = flags.find(a);
        if (f != flags.end()) {
            f->second();
            continue;
        }
        const auto o = valued.find(a);
        if (o == valued.end()) {
            error = "unknown option " + a;
            return false;
        }
        // Must come before the value is read, since the step to the next argument below isn't
        // checked again.
        if (i + 1 >= args.size()) {
            error = "missing value after " + a;
            return false;
        }
        // Moves on to the value and consumes it whatever it looks like, so "--slice-offset -5"
        // works. In the message below, args[i] is therefore the value and a is still the option.
        if (!o->second(args[++i])) {
            error = "bad value for " + a + ": " + args[i];
            return false;
        }
    }
    return true;
}

// Defaults come first and checks second, so defaults are tested like given values. A negative
// number or an empty text marks a field as not given. The order of the defaults matters, because
// several are derived from fields filled just before.
bool ZeGenOptions::complete(ZeGenRequest& s, std::string& error)
{
    struct Defaults
    {
        int rows, cols, bits, pixelRep, samples;
        const char* photometric;
        const char* imageType;
        bool geometry;
        double thickness;
    };
    // One row for each supported modality. A modality without a row is rejected below, so a new
    // one needs an entry here first.
    static const std::map<std::string, Defaults> table = {
        {"CT", {512, 512, 16, 1, 1, "MONOCHROME2", "ORIGINAL\\PRIMARY\\AXIAL", true, 1.5}},
        {"MR", {256, 256, 12, 0, 1, "MONOCHROME2", "ORIGINAL\\PRIMARY\\OTHER", true, 4.0}},
        {"US", {480, 640, 8, 0, 3, "RGB", "ORIGINAL\\PRIMARY", false, 1.0}},
        {"XA", {512, 512, 8, 0, 1, "MONOCHROME2", "ORIGINAL\\PRIMARY\\SINGLE PLANE", false, 1.0}},
        {"CR", {512, 512, 12, 0, 1, "MONOCHROME2", "ORIGINAL\\PRIMARY", false, 1.0}},
        {"DX", {512, 512, 12, 0, 1, "MONOCHROME2", "ORIGINAL\\PRIMARY", false, 1.0}},
        {"OT", {256, 256, 8, 0, 1, "MONOCHROME2", "DERIVED\\SECONDARY", false, 1.0}},
        {"SC", {256, 256, 8, 0, 1, "MONOCHROME2", "DERIVED\\SECONDARY", false, 1.0}},
        {"PT", {128, 128, 16, 0, 1, "MONOCHROME2", "ORIGINAL\\PRIMARY", true, 3.0}},
    };
    // The modality was put in capitals by parse(), so "ct" finds the CT row.
    const auto d = table.find(s.modality);
    if (d == table.end()) {
        error = "unsupported modality " + s.modality;
        return false;
    }
    const Defaults& def = d->second;
    if (s.rows < 0)
        s.rows = def.rows;
    if (s.cols < 0)
        s.cols = def.cols;
    // A given photometric interpretation decides before the modality does: CT with RGB gets 3
    // samples, US with MONOCHROME2 gets 1. The rfind call with position 0 is a test for the
    // prefix.
    if (s.samples < 0) {
        if (s.photometric.empty())
            s.samples = def.samples;
        else
            s.samples = (s.photometric.rfind("MONO", 0) == 0 || s.photometric == "PALETTE COLOR") ? 1 : 3;
    }
    // Needs the sample count from above. A CT image turned to RGB gets 8 bits, not the 16 of its
    // row.
    if (s.bitsStored < 0)
        s.bitsStored = s.samples == 3 ? 8 : def.bits;
    // Follows the stored bits: 8 stay in 8, while the 12 of MR need 16.
    if (s.bitsAllocated < 0)
        s.bitsAllocated = s.bitsStored <= 8 ? 8 : 16;
    // The sign of the modality holds only for one sample, so colour images are unsigned unless
    // --signed was given.
    if (s.pixelRepresentation < 0)
        s.pixelRepresentation = s.samples == 1 ? def.pixelRep : 0;
    if (s.photometric.empty())
        s.photometric = s.samples == 3 ? "RGB" : def.photometric;
    if (s.imageType.empty())
        s.imageType = def.imageType;
    if (s.thickness < 0)
        s.thickness = def.thickness;
    // Must follow the thickness default, so that slices touch when no spacing is given: CT gets
    // 1.5 for both.
    if (s.spacing < 0)
        s.spacing = s.thickness;
    // The modality can only switch the geometry off here; where its row says true, an earlier
    // --no-geometry stays in force.
    if (!def.geometry)
        s.geometry = false;
    // Comes after the modality rule and overrides it, and --no-geometry as well: an enhanced
    // object always carries geometry.
    if (s.enhanced)
        s.geometry = true;
    // One value is used for both directions, so the pixels are square: a field of view of 256 over
    // 512 columns gives 0.5. If either spacing isn't positive, both are replaced.
    if (s.pixelSpacing[0] <= 0 || s.pixelSpacing[1] <= 0)
        s.pixelSpacing[0] = s.pixelSpacing[1] = s.fov / s.cols;
    // Built from the final modality and plane, for example "CT axial enhanced".
    if (s.seriesDescription.empty())
        s.seriesDescription = s.modality + " " + s.plane + (s.enhanced ? " enhanced" : "");

    // From here on nothing is filled in. These limits come first because the size computation and
    // the marker test below rely on a sensible matrix.
    if (s.rows < 1 || s.cols < 1 || s.rows > 16384 || s.cols > 16384) {
        error = "rows and columns must lie in 1..16384";
        return false;
    }
    if (s.frames < 1 || s.frames > 10000 || s.count < 1 || s.count > 100000) {
        error = "frames must lie in 1..10000 and count in 1..100000";
        return false;
    }
    // Zero is allowed with each transfer syntax, since it adds nothing; only a positive number is
    // refused for a deflated dataset.
    if (s.trailingZeros < 0 || s.trailingZeros % 8 != 0 || (s.trailingZeros > 0 && s.transferSyntax == "deflated")) {
        error = "--trailing-zeros takes a multiple of 8 bytes, after an uncompressed dataset";
        return false;
    }
    if (s.samples != 1 && s.samples != 3) {
        error = "samples must be 1 or 3";
        return false;
    }
    if (s.bitsAllocated != 8 && s.bitsAllocated != 16) {
        error = "bits allocated must be 8 or 16";
        return false;
    }
    if (s.bitsStored < 1 || s.bitsStored > s.bitsAllocated) {
        error = "bits stored must lie in 1..bits allocated";
        return false;
    }
    // Computed in double, because the product can exceed the range of int. A 512 x 512 image with
    // 16 bits takes 524288 bytes, so 4095 frames pass and 4096 reach 2147483648 and fail.
    const double bytes = double(s.rows) * s.cols * s.samples * (s.bitsAllocated / 8) * s.frames;
    if (bytes > 2147483647.0) {
        error = "pixel data above 2 GiB; use fewer frames or a smaller matrix";
        return false;
    }
    if (s.samples == 3 && s.photometric != "RGB" && s.photometric != "YBR_FULL" &&
        s.photometric != "YBR_FULL_422") {
        error = "colour images are RGB, YBR_FULL or YBR_FULL_422";
        return false;
    }
    // Pairs of neighbouring pixels share their chroma, so a row can't end in half a pair.
    if (s.photometric == "YBR_FULL_422" && (s.bitsAllocated != 8 || s.planar != 0 || s.cols % 2 != 0)) {
        error = "YBR_FULL_422 needs 8 bits, --planar 0 and an even number of columns";
        return false;
    }
    if (s.samples == 1 && s.photometric != "MONOCHROME1" && s.photometric != "MONOCHROME2" &&
        s.photometric != "PALETTE COLOR") {
        error = "one-sample images are MONOCHROME1, MONOCHROME2 or PALETTE COLOR";
        return false;
    }
    if (s.photometric == "PALETTE COLOR" && (s.bitsAllocated != 8 || s.pixelRepresentation != 0)) {
        error = "PALETTE COLOR images are 8-bit unsigned (256-entry tables of 16-bit entries)";
        return false;
    }
    // The matrix and the sample count are final now, so the markers stored by parse() can be
    // tested. Columns and rows count from 0: in a 512 wide image, 511 is the last valid column.
    for (const ZeGenRequest::Marker& m : s.markers) {
        if (m.column >= s.cols || m.row >= s.rows) {
            error = "a marker lies outside the image";
            return false;
        }
        // A marker with one value fits only a one-sample image, one with three only a colour
        // image. With shared chroma, a single pixel has no three values of its own.
        if (m.count != s.samples || s.photometric == "YBR_FULL_422") {
            error = "a marker gives one value a sample (not for YBR_FULL_422)";
            return false;
        }
    }
    // The one-sample test isn't enough, because palette images also have one sample but hold
    // indices.
    if (s.voiLut && (s.samples != 1 || s.photometric == "PALETTE COLOR")) {
        error = "--voi-lut needs a monochrome image";
        return false;
    }
    // An explicit SOP class lifts this rule and the next one; the caller then answers for the
    // choice of class.
    if (s.frames > 1 && !s.enhanced && (s.modality == "CT" || s.modality == "MR") && s.sopClass.empty()) {
        error = "multi-frame CT or MR needs --enhanced (or --sop-class)";
        return false;
    }
    if (s.enhanced && s.modality != "CT" && s.modality != "MR" && s.sopClass.empty()) {
        error = "--enhanced makes Enhanced CT or MR; give --sop-class for another class";
        return false;
    }
    if (s.plane != "axial" && s.plane != "coronal" && s.plane != "sagittal") {
        error = "plane must be axial, coronal or sagittal";
        return false;
    }
    // The names are compared exactly and in lower case. A new pattern must be added here and in
    // the help text.
    static const char* patterns[] = {"phantom", "gradient", "checker", "bars", "block", "spine", "constant"};
    bool known = false;
    for (const char* p : patterns)
        known = known || s.pattern == p;
    if (!known) {
        error = "unknown pattern " + s.pattern;
        return false;
    }
    if (s.transferSyntax != "little" && s.transferSyntax != "big" && s.transferSyntax != "implicit" &&
        s.transferSyntax != "deflated") {
        error = "transfer syntax must be little, big, implicit or deflated";
        return false;
    }
    // The first test makes sure that digits is positive before it is cast to an unsigned type.
    // Prefix "IM" with 4 digits makes 6 characters and passes; "SLICE" with 4 makes 9 and fails.
    if (s.digits < 1 || s.digits > 8 || s.prefix.size() + static_cast<size_t>(s.digits) > 8) {
        error = "prefix plus digits must make a file name of at most 8 characters";
        return false;
    }
    // Runs after all other checks, so a request refused by them keeps its UTF-8 texts. The texts
    // are replaced in place, so a second call on the same request would encode them again.
    if (s.encode) {
        // The identity texts, given in UTF-8, in the bytes of --charset.
        for (std::string* text : {&s.patientName, &s.patientId, &s.studyDescription, &s.seriesDescription,
                                  &s.institution, &s.referringPhysician, &s.manufacturer, &s.accession}) {
            // Each text is coded into a separate string and replaced only on success. If a later
            // one fails, those before it are already converted, so the request shouldn't be used
            // after an error.
            std::string coded;
            if (!zeDicomEncode(*text, s.charset, coded, error))
                return false;
            *text = coded;
        }
    }
    return true;
}

const char* ZeGenOptions::imageHelp()
{
    // A raw string, so the backslashes between values are printed as they stand. Nothing ties it
    // to the tables above: a changed option or default has to be changed here by hand.
    return R"(Image options (defaults depend on --modality):
  --modality CT|MR|US|XA|CR|DX|SC|OT|PT     (CT)
  --sop-class UID        override the SOP class (default from modality/frames/--enhanced)
  --enhanced             enhanced multi-frame object with shared and per-frame functional groups
  --image-type V         ImageType, e.g. ORIGINAL\PRIMARY\LOCALIZER
  --ts little|big|implicit|deflated            uncompressed transfer syntax (little)
  --rows N --cols N      matrix (CT 512x512, MR 256x256, US 480x640)
  --bits N               BitsStored (CT 16, MR 12, US/XA/SC 8); --bits-allocated 8|16
  --signed | --unsigned  PixelRepresentation (CT signed)
  --samples 1|3  --photometric MONOCHROME1|MONOCHROME2|PALETTE COLOR|RGB|YBR_FULL|YBR_FULL_422
                         --planar 0|1 (PALETTE COLOR: 8-bit indices, 256-entry tables of 16-bit
                         entries; YBR_FULL_422: 8-bit, pixel pairs share their chroma)
  --voi-lut              a VOI LUT Sequence with one table over the stored range, no window
  --frames N             NumberOfFrames (multi-frame when N > 1 or --enhanced)
  --pattern phantom|gradient|checker|bars|block|spine|constant   (phantom); --value V for constant,
                         --checker-size N for the checker's squares (32 pixels)
  --noise A              deterministic noise of amplitude A
  --marker C\R\V  --marker C\R\R\G\B   one pixel (column C, row R) of the given stored
                         value(s) in every frame, over the pattern (repeatable)
  --plane axial|coronal|sagittal   plane through the phantom (axial)
  --slice-offset MM      offset of the (centre) slice along the plane normal (0)
  --position X\Y\Z  --orientation R1\R2\R3\C1\C2\C3   explicit geometry of the (first) slice
  --fov MM  --pixel-spacing ROW\COL  --thickness MM  --spacing MM  (slice/frame distance)
  --no-geometry          leave out the Image Plane attributes
  --window C\W  --rescale SLOPE\INTERCEPT  --frame-time MS
  --patient NAME --patient-id ID --birth-date YYYYMMDD --sex M|F|O
  --study-uid --series-uid --sop-uid --for-uid UID   (generated when absent)
  --study-id --accession --study-date --study-time --study-description
  --series-description --series-number N --instance N --body-part --charset
  --encode               the texts above, given in UTF-8, written in the bytes of --charset
                         (ISO_IR 100...203, GB18030, GBK, \ISO 2022 IR 87, IR 149, IR 58)
  --manufacturer --institution --referring
  --set PATH=VALUE       set any attribute, DCMTK path syntax, e.g.
                         --set "PixelAspectRatio=2\1"
                         --set "PerFrameFunctionalGroupsSequence[1].PixelMeasuresSequence[0].PixelSpacing=0.7\0.7"
  --delete PATH          remove an attribute (e.g. --delete Modality)
)";
}
