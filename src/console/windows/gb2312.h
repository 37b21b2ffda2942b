// GB2312 and UTF-16, the console's own text, on Windows.  Code page 936
// (GBK) does the converting; GBK is wider than GB2312, so what it alone
// holds is told apart here.
#pragma once

#include <cstddef>

// Converts GB2312 text to UTF-16 into out, which has room for capacity
// units; returns how many it wrote, or 0 if the text does not convert.
std::size_t gb2312_to_utf16(const char* gb2312, std::size_t size, wchar_t* out, std::size_t capacity);

// The first byte of the GB2312 code of a character that is not ASCII, or 0
// where GB2312 lacks it (GBK's own characters, the private use area, and
// anything outside the Basic Multilingual Plane, which comes as surrogates).
int gb2312_lead_byte_of(wchar_t character);

// Converts text typed at the console to the bytes the number read takes:
// ASCII as it is, the rest as code page 936 holds it, and what it lacks as
// '?'.  Only exact matches: no "best fit", which would type `²` as 2 and a
// soft hyphen as a minus sign.  Returns how many bytes it wrote into out,
// which has room for size; 0 if they do not fit.
std::size_t typed_to_gbk(const wchar_t* typed, std::size_t count, unsigned char* out, std::size_t size);
