/*
 * Builds the whole PDF in one string and writes it in a single step: page text first, then the
 * numbered objects around it, then the cross-reference table. Byte offsets are read from the
 * growing string, so nothing may be inserted ahead of an object once its offset is recorded.
 */
#include "ZeGenPdf.h"

#include <cstdio>
#include <fstream>

std::string ZeGenPdf::escape(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // Brackets delimit a PDF string and the backslash starts an escape, so "a(b" must become
        // "a\(b".
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return out;
}

bool ZeGenPdf::write(const std::string& path, const std::string& title, const std::vector<std::string>& lines,
                     std::string& error)
{
    // Td moves relative to the previous line start: title at 770, first line at 742, the next at
    // 727.
    std::string content = "BT\n/F1 18 Tf\n72 770 Td\n(" + escape(title) + ") Tj\n/F1 11 Tf\n0 -28 Td\n";
    for (const std::string& l : lines)
        content += "(" + escape(l) + ") Tj\n0 -15 Td\n";
    content += "ET\n";

    // Position fixes the object number: index 4 becomes object 5, which "/Contents 5 0 R" relies
    // on.
    std::vector<std::string> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R >> >> "
        "/Contents 5 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "endstream",
        "<< /Title (" + escape(title) + ") /Producer (zegen) >>",
    };
    std::string pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char buf[32];
        // A table entry must be exactly 20 bytes, hence the space before the newline.
        std::snprintf(buf, sizeof buf, "%010zu 00000 n \n", o);
        pdf += buf;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) +
           " /Root 1 0 R /Info 6 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";

    std::ofstream out(path, std::ios::binary);
    out << pdf;
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
