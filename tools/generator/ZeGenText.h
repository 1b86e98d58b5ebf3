#pragma once

#include <string>

// Texts given to the generator in UTF-8 written in the bytes of a DICOM
// character set (the defined terms of SpecificCharacterSet):
// - ISO_IR 100, 101, 109, 110, 126, 127, 138, 144, 148, 166, 203, GB18030,
//   GBK: the set's bytes;
// - ISO_IR 192, none or ISO_IR 6: the text as it is;
// - the code extensions "\ISO 2022 IR 87" (Japanese, JIS X 0208: ESC $ B ...
//   ESC ( B), "\ISO 2022 IR 149" (Korean) and "\ISO 2022 IR 58" (Chinese),
//   both in DICOM's 8-bit form (ESC $ ) C or ESC $ ) A, then the 8-bit
//   bytes), each run between delimiters (the value's "\", a name's "^" and
//   "=", line breaks) coded by itself and plain ASCII runs left as they are,
//   as in the standard's own examples.
// False, with a message, for a set it does not know or a character the set
// cannot hold.
bool zeGenEncode(const std::string& utf8, const std::string& characterSet, std::string& out, std::string& error);
