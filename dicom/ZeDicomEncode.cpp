/*
 * Converts texts between UTF-8 and the bytes of DICOM character sets, with one table mapping each
 * defined term to an iconv codec. Encoding first passes through what needs no conversion, then
 * tries the single-byte and multi-byte sets coded as a whole, and last the code extensions, where
 * the text is cut at delimiters and each run is coded separately. Decoding uses the same table but
 * covers only the sets without code extension.
 */
#include "ZeDicomEncode.h"

#include <iconv.h>

#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace {
namespace encode {

// Converts in one iconv call and assigns out only on success, so a failed conversion leaves it
// untouched. An unknown codec name, an invalid sequence or one cut off at the end all give false.
bool convert(const std::string& in, const char* to, std::string& out, const char* from = "UTF-8")
{
    iconv_t cd = iconv_open(to, from);
    if (cd == iconv_t(-1))
        return false;
    // A byte of a single set is at most three bytes of UTF-8, a character
    // of UTF-8 at most four bytes of a set.
    std::vector<char> buffer(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = buffer.data();
    size_t dstLeft = buffer.size();
    bool ok = iconv(cd, &src, &srcLeft, &dst, &dstLeft) != size_t(-1);
    // Shift states (ISO-2022-JP) return to ASCII at the end.
    ok = ok && iconv(cd, nullptr, nullptr, &dst, &dstLeft) != size_t(-1);
    iconv_close(cd);
    if (ok)
        out.assign(buffer.data(), buffer.size() - dstLeft);
    return ok;
}

bool ascii(const std::string& text)
{
    for (const unsigned char c : text) {
        if (c >= 0x80)
            return false;
    }
    return true;
}

// Strips spaces only, at both ends; a text of nothing but spaces becomes empty.
std::string trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Whether every escape of `bytes` is one of `allowed` (each the bytes after
// ESC).
bool onlyEscapes(const std::string& bytes, std::initializer_list<const char*> allowed)
{
    // An ESC as the last byte is compared with an empty rest and so counts as unknown.
    for (size_t at = bytes.find('\x1b'); at != std::string::npos; at = bytes.find('\x1b', at + 1)) {
        bool known = false;
        for (const char* escape : allowed)
            known = known || bytes.compare(at + 1, std::strlen(escape), escape) == 0;
        if (!known)
            return false;
    }
    return true;
}

} // namespace encode
} // namespace

bool zeDicomDecode(const std::string& bytes, const std::string& characterSet, std::string& utf8)
{
    const std::string set = encode::trimmed(characterSet);
    for (const ZeDicomCharacterSet& entry : zeDicomCharacterSets()) {
        // Code extensions are skipped, so their terms end in false, as do ISO_IR 192 and an empty
        // set, which the table does not hold.
        if (!entry.codeExtension && set == entry.term)
            return encode::convert(bytes, "UTF-8", utf8, entry.iconvName);
    }
    return false;
}

const std::vector<ZeDicomCharacterSet>& zeDicomCharacterSets()
{
    static const std::vector<ZeDicomCharacterSet> sets{
        {"ISO_IR 100", "ISO-8859-1", false, ""},
        {"ISO_IR 101", "ISO-8859-2", false, ""},
        {"ISO_IR 109", "ISO-8859-3", false, ""},
        {"ISO_IR 110", "ISO-8859-4", false, ""},
        {"ISO_IR 144", "ISO-8859-5", false, ""},
        {"ISO_IR 127", "ISO-8859-6", false, ""},
        {"ISO_IR 126", "ISO-8859-7", false, ""},
        {"ISO_IR 138", "ISO-8859-8", false, ""},
        {"ISO_IR 148", "ISO-8859-9", false, ""},
        {"ISO_IR 203", "ISO-8859-15", false, ""},
        {"ISO_IR 166", "TIS-620", false, ""},
        {"GB18030", "GB18030", false, ""},
        {"GBK", "GBK", false, ""},
        {"ISO 2022 IR 87", "ISO-2022-JP", true, ""},
        {"ISO 2022 IR 149", "EUC-KR", true, "\x1b$)C"},
        {"ISO 2022 IR 58", "EUC-CN", true, "\x1b$)A"},
    };
    return sets;
}

bool zeDicomEncode(const std::string& utf8, const std::string& characterSet, std::string& out, std::string& error)
{
    using namespace encode;
    const std::string set = trimmed(characterSet);
    // Plain ASCII is accepted before the set is looked up, so it succeeds even under a set the
    // table does not know.
    if (set.empty() || set == "ISO_IR 6" || set == "ISO_IR 192" || ascii(utf8)) {
        out = utf8;
        return true;
    }
    for (const ZeDicomCharacterSet& entry : zeDicomCharacterSets()) {
        if (!entry.codeExtension && set == entry.term) {
            if (convert(utf8, entry.iconvName, out))
                return true;
            error = "the text cannot be written in " + set;
            return false;
        }
    }
    // Code extensions: the last named set codes what is not ASCII.
    const std::string last = trimmed(set.substr(set.find_last_of('\\') + 1));
    // For "\ISO 2022 IR 87" the last term is "ISO 2022 IR 87". A value without a backslash is
    // taken whole, since npos + 1 wraps to 0.
    const ZeDicomCharacterSet* extension = nullptr;
    for (const ZeDicomCharacterSet& entry : zeDicomCharacterSets()) {
        if (entry.codeExtension && last == entry.term)
            extension = &entry;
    }
    if (!extension) {
        error = "unknown character set " + set;
        return false;
    }
    const char* iconvName = extension->iconvName;
    const std::string designation = extension->designation;
    // From here out grows run by run, so a failure further down leaves the part already coded in
    // it.
    out.clear();
    std::string run;
    // Appends the pending run and empties it. The designation is repeated for every run that is
    // not ASCII, because each must be readable by itself. With "\ISO 2022 IR 149", "Kim^민" gives
    // "Kim" and "^" unchanged, then ESC $ ) C and the two bytes of the last character.
    auto flush = [&]() {
        if (ascii(run)) {
            out += run;
        } else {
            std::string coded;
            if (!convert(run, iconvName, coded))
                return false;
            // glibc's ISO-2022-JP writes JIS X 0201 Roman (ESC ( J) for a
            // yen sign, a set "ISO 2022 IR 87" does not name.
            if (!onlyEscapes(coded, {"$B", "(B"}))
                return false;
            out += designation + coded;
        }
        run.clear();
        return true;
    };
    // Going byte by byte cannot cut a character: in UTF-8 the bytes of a multi-byte character are
    // all 0x80 or above, so none equals a delimiter.
    for (const char c : utf8) {
        if (c == '\\' || c == '^' || c == '=' || c == '\r' || c == '\n') {
            if (!flush()) {
                error = "the text cannot be written in " + set;
                return false;
            }
            out += c;
        } else {
            run += c;
        }
    }
    // The last run has no delimiter after it and is still pending here.
    if (!flush()) {
        error = "the text cannot be written in " + set;
        return false;
    }
    return true;
}
