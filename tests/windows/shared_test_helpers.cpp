// The portable few of the helpers in support/test_helpers.h, for the tests
// that the Windows suite shares with the POSIX one; the rest of that file
// starts POSIX processes.
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "support/test_helpers.h"

std::string read_test_data(const std::string& name)
{
    std::ifstream file(std::string(BST_TEST_DATA) + "/" + name, std::ios::binary);
    if (!file) {
        throw std::runtime_error("cannot read test data " + name);
    }
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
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
