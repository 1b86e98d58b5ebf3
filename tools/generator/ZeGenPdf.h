#pragma once

#include <string>
#include <vector>

// Writes a small, valid one-page PDF document with lines of text (Helvetica),
// enough for encapsulated-PDF fixtures.
class ZeGenPdf
{
public:
    static bool write(const std::string& path, const std::string& title,
                      const std::vector<std::string>& lines, std::string& error);

private:
    static std::string escape(const std::string& text);
};
