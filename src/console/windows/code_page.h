// Each conversion between code page 936 and UTF-16 that the backend makes,
// its code page and flags named together, so that a test can hold the flags
// against the set that Windows documents for that code page: Windows fails
// a call with a flag outside it (ERROR_INVALID_FLAGS), where wine may not.
#pragma once

#include <windows.h>

struct code_page_conversion {
    UINT code_page;
    DWORD flags;
};

// Windows' GB2312 and GBK code page.  (20936, GB2312 alone, is missing from
// many installations and from wine.)
constexpr UINT gbk_code_page = 936;

// MultiByteToWideChar: GB2312 text to UTF-16, failing on bytes that are no
// code.
constexpr code_page_conversion gbk_to_utf16{gbk_code_page, MB_ERR_INVALID_CHARS};

// WideCharToMultiByte: UTF-16 to GBK, exact matches only ("best fit" would
// turn `²` into 2).
constexpr code_page_conversion utf16_to_gbk{gbk_code_page, WC_NO_BEST_FIT_CHARS};
