// The program's texts as its tests expect them, and the locales the tests
// run it under: written once here for every suite, the Windows one too.
#pragma once

#include <string>
#include <vector>

// The program's texts, GB2312 with CR LF, from its message tables; the
// comments show them in UTF-8.  A terminal shows them converted or as they
// are (see gb2312_as_utf8 and lf_as_cr_lf in support/test_helpers.h).
namespace texts {
inline const std::string opening =  // 请输入11个数
    "\xC7\xEB\xCA\xE4\xC8\xEB"
    "11"
    "\xB8\xF6\xCA\xFD\r\n";
inline const std::string prompt = "\xC7\xEB\xCA\xE4\xC8\xEBK:";  // 请输入K:
inline const std::string heading =                               // 这个查找树的中序遍历结果是:
    "\r\n\xD5\xE2\xB8\xF6\xB2\xE9\xD5\xD2\xCA\xF7\xB5\xC4\xD6\xD0\xD0\xF2\xB1\xE9\xC0\xFA\xBD\xE1\xB9\xFB\xCA\xC7:\r\n";
// The found and the miss message up to the number.
inline const std::string found = "\xB2\xE9\xD5\xD2\xB3\xC9\xB9\xA6K=";                  // 查找成功K=
inline const std::string missed = "\xB2\xE9\xD5\xD2\xCA\xA7\xB0\xDC!\xB2\xE5\xC8\xEB";  // 查找失败!插入
}  // namespace texts

// Locales as changes to the environment (see changed_environment): each
// first removes the variables that could outrank the one it sets.
inline const std::vector<std::string> utf8_locale = {"LC_ALL", "LC_CTYPE", "LANG=C.UTF-8"};
inline const std::vector<std::string> plain_locale = {"LC_ALL", "LC_CTYPE", "LANG=C"};
inline const std::vector<std::string> bogus_locale = {"LC_ALL", "LC_CTYPE", "LANG=xx_YY.bogus"};

inline std::vector<std::string> locale_named(const std::string& name)
{
    return {"LC_ALL", "LC_CTYPE", "LANG=" + name};
}

// Locales a machine may lack; each test that needs one says how to make it.
inline const char* const gb2312_locale_name = "zh_CN.GB2312";
// A set without Chinese, in which no message converts.
inline const char* const latin1_locale_name = "en_US.ISO-8859-1";
