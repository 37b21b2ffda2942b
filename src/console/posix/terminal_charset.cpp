// Locale and iconv look-ups for the terminal's character set.
#include "terminal_charset.h"

#include <iconv.h>
#include <langinfo.h>

#include <clocale>
#include <cstring>

namespace {

constexpr const char* gb2312_codesets[] = {"GB2312", "EUCCN", "GBK", "CP936", "GB18030"};

// Compares codeset names as iconv does: case and '-'/'_' do not matter.
bool same_codeset(const char* a, const char* b)
{
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    for (;;) {
        while (*a == '-' || *a == '_') {
            ++a;
        }
        while (*b == '-' || *b == '_') {
            ++b;
        }
        if (fold(*a) != fold(*b)) {
            return false;
        }
        if (*a == '\0') {
            return true;
        }
        ++a;
        ++b;
    }
}

const char* codeset = nullptr;

}  // namespace

const char* terminal_codeset()
{
    if (codeset == nullptr) {
        // On failure the "C" locale stays.  Its codeset (ASCII) cannot show
        // Chinese, and a terminal today that runs under it is almost always
        // a UTF-8 one, so it is shown UTF-8.
        const char* locale = std::setlocale(LC_CTYPE, "");
        const bool plain = locale == nullptr || std::strcmp(locale, "C") == 0 || std::strcmp(locale, "POSIX") == 0;
        codeset = plain ? "UTF-8" : nl_langinfo(CODESET);
    }
    return codeset;
}

charset_kind terminal_charset()
{
    const char* name = terminal_codeset();
    for (const char* gb : gb2312_codesets) {
        if (same_codeset(name, gb)) {
            return charset_kind::gb2312;
        }
    }
    return same_codeset(name, "UTF8") ? charset_kind::utf8 : charset_kind::other;
}

int gb2312_lead_byte(const unsigned char* utf8, std::size_t size)
{
    iconv_t to_gb2312 = iconv_open("GB2312", "UTF-8");
    if (to_gb2312 == reinterpret_cast<iconv_t>(-1)) {  // NOLINT(performance-no-int-to-ptr): iconv's error value
        return 0;
    }
    // iconv's interface takes non-const pointers but does not write the input.
    char* in = const_cast<char*>(reinterpret_cast<const char*>(utf8));
    std::size_t in_left = size;
    char gb[4];
    char* out = gb;
    std::size_t out_left = sizeof gb;
    const bool converted =
        iconv(to_gb2312, &in, &in_left, &out, &out_left) != static_cast<std::size_t>(-1) && in_left == 0 && out != gb;
    iconv_close(to_gb2312);
    return converted ? static_cast<unsigned char>(gb[0]) : 0;
}
