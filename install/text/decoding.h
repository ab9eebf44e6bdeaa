// The one reading of 8-bit text: UTF-8 when the bytes are valid UTF-8 throughout, otherwise Windows-1252.
#pragma once

#include <string>
#include <string_view>

namespace install {

// Text itself when it is valid UTF-8, otherwise Text read as Windows-1252 and written as UTF-8: bytes 0x80 to
// 0x9F are the code page's characters (the five it leaves unassigned become U+FFFD), bytes from 0xA0 up are
// Latin-1.
std::string Utf8FromLegacyText(std::string_view Text);

// The characters of Text as Utf8FromLegacyText reads them, one code point each.
std::u32string CodePoints(std::string_view Text);

} // namespace install
