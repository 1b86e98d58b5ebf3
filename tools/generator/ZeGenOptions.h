#pragma once

#include "ZeGenRequest.h"

#include <string>
#include <vector>

// Command-line parsing for the image-making subcommands and the modality
// defaults that complete a partly given description.
class ZeGenOptions
{
public:
    // Parses "--name value" pairs and flags into request. Returns false and sets
    // error on an unknown option, a missing or malformed value.
    static bool parse(const std::vector<std::string>& args, ZeGenRequest& request, std::string& error);
    // Fills every unset field from the modality's defaults and checks the
    // combination. Returns false and sets error when it cannot be written.
    static bool complete(ZeGenRequest& request, std::string& error);
    // Usage text of the image options.
    static const char* imageHelp();

private:
    static bool parseNumbers(const std::string& text, double* out, int count);
};
