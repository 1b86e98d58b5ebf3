#pragma once

#include <string>
#include <vector>

// A text in UTF-8 written in the bytes of a DICOM character set (the defined
// terms of SpecificCharacterSet). Plain C++ over iconv, so that the fixture
// generator, which has no Qt, writes its texts with the same code:
// - ISO_IR 100, 101, 109, 110, 126, 127, 138, 144, 148, 166, 203, GB18030,
//   GBK: the set's bytes;
// - ISO_IR 192, none or ISO_IR 6: the text as it is;
// - the code extensions "\ISO 2022 IR 87" (Japanese, JIS X 0208: ESC $ B ...
//   ESC ( B), "\ISO 2022 IR 149" (Korean) and "\ISO 2022 IR 58" (Chinese),
//   both in DICOM's 8-bit form (ESC $ ) C or ESC $ ) A, then the 8-bit
//   bytes), each run between delimiters (the value's "\", a name's "^" and
//   "=", line breaks) coded by itself and plain ASCII runs left as they are,
//   as in the standard's own examples; a code extension holds only the
//   escapes its set names (no JIS X 0201 Roman, for instance).
// False, with a message, for a set it does not know or a character the set
// cannot hold.
bool zeDicomEncode(const std::string& utf8, const std::string& characterSet, std::string& out, std::string& error);

// The sets zeDicomEncode writes in, each once: the defined term, the iconv
// name of its bytes and, for a code extension (the term named last in the
// value of SpecificCharacterSet), the escape that starts each run it codes
// (empty for ISO 2022 IR 87, whose escapes iconv writes itself). ISO_IR 192,
// ISO_IR 6 and no set at all need no table: their texts are written as they are.
struct ZeDicomCharacterSet
{
    const char* term;
    const char* iconvName;
    bool codeExtension;
    const char* designation;
};
const std::vector<ZeDicomCharacterSet>& zeDicomCharacterSets();

// The bytes of a text in one of the sets above that is no code extension,
// given as its defined term, in UTF-8: the same table and the same codec
// as the encoder, so that a text written in a set reads back as typed.
// False for any other set and for bytes the set does not define.
bool zeDicomDecode(const std::string& bytes, const std::string& characterSet, std::string& utf8);
