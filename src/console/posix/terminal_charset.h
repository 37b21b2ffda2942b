// The character set the user's terminal shows, as the locale names it.
#pragma once

#include <cstddef>

#include "../backend.h"  // charset_kind

// Asks the environment's locale (LC_CTYPE) once, on first use; before that
// the program stays in the "C" locale, which nothing in it depends on.
charset_kind terminal_charset();

// The terminal's codeset name, for iconv.
const char* terminal_codeset();

// The first byte of the GB2312 form of one UTF-8 character, or 0 where
// GB2312 has no such character.
int gb2312_lead_byte(const unsigned char* utf8, std::size_t size);
