#pragma once

#include <string>
#include <vector>

// Structured reports over existing images with DCMTK's dcmsr: a Basic Text SR
// (title, text paragraphs, image references) or a Key Object Selection
// document. Both join the study and patient of the first referenced image.
class ZeGenReport
{
public:
    struct Options
    {
        std::string out;
        std::vector<std::string> refs; // referenced DICOM files
        std::string title = "Radiology report";
        std::vector<std::string> texts;
        std::string seriesUid;
        std::string seriesDescription;
        int seriesNumber = 100;
        int instanceNumber = 1;
        std::string concept; // the meaning of the document's title (the root container's concept name)
        bool completed = true;
        bool verified = false;
        bool encode = false; // texts given in UTF-8, written in the set of the first referenced image
    };

    static bool parse(const std::vector<std::string>& args, Options& options, std::string& error);
    static bool writeTextReport(const Options& options, std::string& error);
    static bool writeKeyObjects(const Options& options, std::string& error);

private:
    static bool write(const Options& options, bool keyObjects, std::string& error);
};
