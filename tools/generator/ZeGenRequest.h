#pragma once

#include <string>
#include <utility>
#include <vector>

// Everything one generated DICOM image (or series of them) is made from. The
// option parser fills it; unset values (empty strings, negative numbers) are
// completed from the modality's defaults by ZeGenOptions::complete().
struct ZeGenRequest
{
    // Image kind
    std::string modality = "CT";
    std::string sopClass;                  // UID; empty: from modality, frames and `enhanced`
    bool enhanced = false;                 // enhanced multi-frame with functional groups
    std::string imageType;                 // e.g. ORIGINAL\PRIMARY\AXIAL
    std::string transferSyntax = "little"; // little | big | implicit | deflated

    // Pixel layout
    int rows = -1;
    int cols = -1;
    int bitsStored = -1;
    int bitsAllocated = -1;
    int pixelRepresentation = -1; // 0 unsigned, 1 signed
    int samples = -1;             // 1 or 3
    std::string photometric;      // MONOCHROME1/2, PALETTE COLOR, RGB, YBR_FULL, YBR_FULL_422
    int planar = 0;               // PlanarConfiguration for colour
    bool voiLut = false;          // a VOI LUT Sequence (one table) in place of a window
    int frames = 1;

    // Content
    std::string pattern = "phantom"; // phantom | gradient | checker | bars | constant
    double value = 0;                // constant pattern value (stored value)
    int checkerSize = 32;            // the side of the checker pattern's squares, in pixels
    double noise = 0;                // deterministic noise amplitude (HU / stored units)
    // Single pixels of given stored values written over the pattern, in every
    // frame: column, row and one value (grey) or three (colour samples).
    struct Marker
    {
        int column = 0;
        int row = 0;
        int values[3] = {0, 0, 0};
        int count = 0;
    };
    std::vector<Marker> markers;

    // Geometry (millimetres, LPS)
    std::string plane = "axial"; // axial | coronal | sagittal
    bool havePosition = false;
    double position[3] = {0, 0, 0};
    bool haveOrientation = false;
    double orientation[6] = {1, 0, 0, 0, 1, 0};
    double fov = 250;                  // field of view across the columns
    double pixelSpacing[2] = {-1, -1}; // row spacing \ column spacing
    double thickness = -1;             // SliceThickness
    double spacing = -1;               // distance between slices / frames (default: thickness)
    double sliceOffset = 0;            // offset of the (centre) slice along the normal
    bool geometry = true;              // write Image Plane attributes (false for US, SC, XA)

    // Display
    bool haveWindow = false;
    double windowCenter = 0, windowWidth = 0;
    bool haveRescale = false;
    double slope = 1, intercept = 0;
    double frameTime = 40; // ms, multi-frame cine

    // Identity
    std::string patientName = "PHANTOM^HEAD";
    std::string patientId = "ZE0001";
    std::string birthDate = "19700101";
    std::string sex = "O";
    std::string studyUid, seriesUid, sopUid, frameOfReferenceUid;
    std::string studyId = "1";
    std::string accession = "ACC0001";
    std::string studyDate = "20190305";
    std::string studyTime = "101530";
    std::string studyDescription = "Phantom study";
    std::string seriesDescription;
    int seriesNumber = 1;
    int instanceNumber = 1;
    std::string bodyPart = "HEAD";
    std::string charset = "ISO_IR 100";
    bool encode = false; // the identity texts are UTF-8 and written in the bytes of `charset`
    std::string manufacturer = "Zelvano Phantom Works";
    std::string institution = "Phantom Hospital";
    std::string referringPhysician = "REFERRING^DOCTOR";

    // Zero bytes written after the dataset, as some scanners pad their files
    // (DCMTK reads them as empty (0000,0000) elements and drops all but one).
    int trailingZeros = 0;

    // Free edits applied last: path=value (DCMTK path syntax) and paths to delete.
    std::vector<std::pair<std::string, std::string>> sets;
    std::vector<std::string> deletes;

    // Output
    std::string out;           // image: file
    std::string outDir;        // series: folder
    std::string prefix = "IM"; // series: file name prefix
    int digits = 4;            // series: digits after the prefix
    int count = 1;             // series: number of slices
    int jobs = 0;              // series: threads (0: hardware)
    int frameIndex = 0;        // pnm: frame to write
};
