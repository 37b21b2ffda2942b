// The flags that the backend gives each conversion, against those that
// Windows documents for its code page (MultiByteToWideChar and
// WideCharToMultiByte, "dwFlags").  Windows fails a call with any other
// flag (ERROR_INVALID_FLAGS); wine accepts some of them, so no test that
// converts under wine would notice.
#include "console/windows/code_page.h"

#include <gtest/gtest.h>

#include <ios>

namespace {

// The code pages that take no flag at all: the ISO-2022 ones, ISCII,
// UTF-7 and Symbol.
bool takes_no_flags(UINT code_page)
{
    const bool iso_2022 = code_page == 50220 || code_page == 50221 || code_page == 50222 || code_page == 50225 ||
                          code_page == 50227 || code_page == 50229;
    const bool iscii = code_page >= 57002 && code_page <= 57011;
    return iso_2022 || iscii || code_page == CP_UTF7 || code_page == CP_SYMBOL;
}

// UTF-8 and GB18030, which take only the flag that fails on what is invalid.
bool takes_only_invalid_check(UINT code_page)
{
    return code_page == CP_UTF8 || code_page == 54936;
}

DWORD documented_multibyte_to_wide_flags(UINT code_page)
{
    if (takes_no_flags(code_page)) {
        return 0;
    }
    if (takes_only_invalid_check(code_page)) {
        return MB_ERR_INVALID_CHARS;
    }
    return MB_PRECOMPOSED | MB_COMPOSITE | MB_USEGLYPHCHARS | MB_ERR_INVALID_CHARS;
}

// WC_ERR_INVALID_CHARS is for UTF-8 and GB18030 alone.
DWORD documented_wide_to_multibyte_flags(UINT code_page)
{
    if (takes_no_flags(code_page)) {
        return 0;
    }
    if (takes_only_invalid_check(code_page)) {
        return WC_ERR_INVALID_CHARS;
    }
    return WC_COMPOSITECHECK | WC_DEFAULTCHAR | WC_DISCARDNS | WC_SEPCHARS | WC_NO_BEST_FIT_CHARS;
}

bool within(DWORD flags, DWORD allowed)
{
    return (flags & ~allowed) == 0;
}

TEST(CodePageFlags, GbkToUtf16UsesOnlyDocumentedFlags)
{
    EXPECT_EQ(gbk_to_utf16.code_page, 936U);
    EXPECT_TRUE(within(gbk_to_utf16.flags, documented_multibyte_to_wide_flags(gbk_to_utf16.code_page)))
        << "flags 0x" << std::hex << gbk_to_utf16.flags;
}

TEST(CodePageFlags, Utf16ToGbkUsesOnlyDocumentedFlags)
{
    EXPECT_EQ(utf16_to_gbk.code_page, 936U);
    EXPECT_TRUE(within(utf16_to_gbk.flags, documented_wide_to_multibyte_flags(utf16_to_gbk.code_page)))
        << "flags 0x" << std::hex << utf16_to_gbk.flags;
}

// The table itself refuses what Windows refuses (WC_ERR_INVALID_CHARS with
// code page 936 among them, which wine takes): one that allowed every flag
// would pass the tests above whatever the backend asks.
TEST(CodePageFlags, TableRefusesWhatWindowsRefuses)
{
    EXPECT_FALSE(within(WC_ERR_INVALID_CHARS, documented_wide_to_multibyte_flags(936)));
    EXPECT_FALSE(within(WC_NO_BEST_FIT_CHARS, documented_wide_to_multibyte_flags(CP_UTF8)));
    EXPECT_FALSE(within(MB_PRECOMPOSED, documented_multibyte_to_wide_flags(CP_UTF8)));
    EXPECT_FALSE(within(MB_ERR_INVALID_CHARS, documented_multibyte_to_wide_flags(50220)));
    EXPECT_TRUE(within(WC_ERR_INVALID_CHARS, documented_wide_to_multibyte_flags(54936)));
}

}  // namespace
