// GB2312 through code page 936.  What GBK adds to GB2312 is kept out of the
// key codes; typed text for the number read keeps it, as only ASCII counts
// there.
#include "gb2312.h"

#include <windows.h>

#include "code_page.h"

namespace {

// GB2312's rows, in EUC-CN bytes: symbols A1-A9, hanzi B0-F7, and cells
// A1-FE in each.  GBK puts its own characters below A1 in the second byte,
// or in the rows between and after these.
bool in_gb2312_rows(unsigned lead, unsigned trail)
{
    const bool symbol_row = lead >= 0xA1 && lead <= 0xA9;
    const bool hanzi_row = lead >= 0xB0 && lead <= 0xF7;
    return (symbol_row || hanzi_row) && trail >= 0xA1 && trail <= 0xFE;
}

// The few cells of GB2312's rows that are empty in GB2312 and that GBK
// fills: small roman numerals, vertical punctuation, and pinyin letters.
bool gbk_only_cell(unsigned lead, unsigned trail)
{
    const unsigned code = lead << 8U | trail;
    return (code >= 0xA2A1 && code <= 0xA2AA) || (code >= 0xA6E0 && code <= 0xA6F5) ||
           (code >= 0xA8BB && code <= 0xA8C0);
}

bool is_private_use(wchar_t character)
{
    return character >= 0xE000 && character <= 0xF8FF;
}

bool is_surrogate(wchar_t character)
{
    return character >= 0xD800 && character <= 0xDFFF;
}

}  // namespace

std::size_t gb2312_to_utf16(const char* gb2312, std::size_t size, wchar_t* out, std::size_t capacity)
{
    if (size == 0) {
        return 0;
    }
    const int converted = MultiByteToWideChar(gbk_to_utf16.code_page, gbk_to_utf16.flags, gb2312,
                                              static_cast<int>(size), out, static_cast<int>(capacity));
    return converted > 0 ? static_cast<std::size_t>(converted) : 0;
}

int gb2312_lead_byte_of(wchar_t character)
{
    // Two cells of row 1 have two Unicode names: GB2312's own table gives
    // these, code page 936 the middle dot U+00B7 and the em dash U+2014.
    if (character == 0x30FB || character == 0x2015) {
        return 0xA1;
    }
    // Code page 936 gives the private use area GB2312's empty cells.
    if (is_private_use(character) || is_surrogate(character)) {
        return 0;
    }
    char bytes[2];
    BOOL used_default = FALSE;
    const int size = WideCharToMultiByte(utf16_to_gbk.code_page, utf16_to_gbk.flags, &character, 1, bytes, sizeof bytes,
                                         nullptr, &used_default);
    if (size != 2 || used_default != FALSE) {
        return 0;  // no code at all, or a single byte (0x80 is the euro sign)
    }
    const unsigned lead = static_cast<unsigned char>(bytes[0]);
    const unsigned trail = static_cast<unsigned char>(bytes[1]);
    if (!in_gb2312_rows(lead, trail) || gbk_only_cell(lead, trail)) {
        return 0;
    }
    return static_cast<int>(lead);
}

std::size_t typed_to_gbk(const wchar_t* typed, std::size_t count, unsigned char* out, std::size_t size)
{
    if (count == 0) {
        return 0;
    }
    const int bytes = WideCharToMultiByte(utf16_to_gbk.code_page, utf16_to_gbk.flags, typed, static_cast<int>(count),
                                          reinterpret_cast<char*>(out), static_cast<int>(size), nullptr, nullptr);
    return bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
}
