// The pieces of support/test_helpers.h that need nothing but the C++
// library: shared by the POSIX suite and the Windows one.
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/test_helpers.h"

// Each function makes one pass over its input and keeps nothing between calls. Files are read in
// binary mode, so line ends reach the tests exactly as stored.
std::string read_test_data(const std::string& name)
{
    std::ifstream file(std::string(BST_TEST_DATA) + "/" + name, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read test data " + name);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

std::size_t count_of(const std::string& text, const std::string& part)
{
    std::size_t count = 0;
    // The search resumes after the whole match: "aa" is counted twice in "aaaa". part must not be
    // empty, or the position would never advance.
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
        ++count;
    }
    return count;
}

std::string lf_as_cr_lf(const std::string& text)
{
    std::string converted;
    for (const char c : text) {
        if (c == '\n') {
            // A CR already there is not looked for, so CR LF becomes CR CR LF.
            converted += '\r';
        }
        converted += c;
    }
    return converted;
}

std::string test_name(const char* what)
{
    std::string name;
    for (const char* p = what; *p != '\0'; ++p) {
        const char c = *p;
        name += (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ? c : '_';
    }
    return name;
}
