// The pieces of the header that start or feed POSIX processes, and the
// GB2312 conversion, which takes iconv.
#include "support/test_helpers.h"

#include <fcntl.h>
#include <iconv.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

// Environment strings go from changed_environment, which owns its copies, to environment_pointers,
// which only borrows them, so the first vector must outlive the spawn or exec that uses the
// second. The functions taking descriptors leave closing to the caller, and memory_file hands its
// caller a new one to close. Conversion and file creation throw std::runtime_error on failure,
// while set_nonblocking and write_fully return without a report.
std::string gb2312_as_utf8(const std::string& text)
{
    iconv_t to_utf8 = iconv_open("UTF-8", "GB2312");
    // Twice the input is room enough: an ASCII byte stays one byte, and a two-byte character
    // becomes at most three. Two hanzi, 4 bytes, need 6 of the 8.
    std::string converted(text.size() * 2, '\0');
    char* in = const_cast<char*>(text.data());
    std::size_t in_left = text.size();
    char* out = converted.data();
    std::size_t out_left = converted.size();
    const std::size_t result = iconv(to_utf8, &in, &in_left, &out, &out_left);
    iconv_close(to_utf8);
    if (result == static_cast<std::size_t>(-1)) {
        throw std::runtime_error("not GB2312 text");
    }
    // iconv has lowered out_left by what it wrote, so this cuts the unused tail.
    converted.resize(converted.size() - out_left);
    return converted;
}

std::vector<std::string> changed_environment(const std::vector<std::string>& changes)
{
    std::vector<std::string> environment;
    for (char** variable = environ; *variable != nullptr; ++variable) {
        environment.emplace_back(*variable);
    }
    for (const std::string& change : changes) {
        const std::string name = change.substr(0, change.find('='));
        // The comparison includes the '=', so changing TERM leaves TERMINFO alone.
        std::erase_if(environment,
                      [&](const std::string& v) { return v.compare(0, name.size() + 1, name + "=") == 0; });
        // "TERM" is no longer than its name, so it only removes; "TERM=" is longer and sets an
        // empty value.
        if (change.size() > name.size()) {
            environment.push_back(change);
        }
    }
    return environment;
}

std::vector<char*> environment_pointers(const std::vector<std::string>& environment)
{
    std::vector<char*> pointers;
    pointers.reserve(environment.size() + 1);
    for (const std::string& variable : environment) {
        pointers.push_back(const_cast<char*>(variable.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

int memory_file(const std::string& bytes)
{
    const int fd = memfd_create("bst-file", MFD_CLOEXEC);
    // The write leaves the offset at the end, and a duplicate in a child shares that offset, so
    // without the seek the child would read nothing.
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        lseek(fd, 0, SEEK_SET) != 0) {
        throw std::runtime_error("cannot make a file");
    }
    return fd;
}

void set_nonblocking(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0) {
        fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    }
}

void write_fully(int fd, const void* data, std::size_t size)
{
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = write(fd, next, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return;
        }
        next += written;
        size -= static_cast<std::size_t>(written);
    }
}
