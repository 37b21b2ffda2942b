// The few library functions that a freestanding build must supply itself:
// malloc for the tree's nodes, and the memory functions that the compiler
// may emit calls to.  The simplest code that is correct; no more of a libc.
#include <cstddef>
#include <cstdlib>

namespace {

// The tree takes eleven nodes at most and never frees one, so a fixed arena
// handed out in order serves; it is far larger than that need.
alignas(8) unsigned char arena[1024];
std::size_t arena_used = 0;

}  // namespace

extern "C" {

void* malloc(std::size_t size) noexcept
{
    // Rounded up so that every block stays aligned for any record.
    const std::size_t rounded = (size + 7) & ~static_cast<std::size_t>(7);
    if (rounded < size || rounded > sizeof arena - arena_used) {
        return nullptr;
    }
    void* block = arena + arena_used;
    arena_used += rounded;
    return block;
}

void* memcpy(void* destination, const void* source, std::size_t size) noexcept
{
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    while (size-- > 0) {
        *to++ = *from++;
    }
    return destination;
}

void* memmove(void* destination, const void* source, std::size_t size) noexcept
{
    auto* to = static_cast<unsigned char*>(destination);
    const auto* from = static_cast<const unsigned char*>(source);
    if (to < from) {
        return memcpy(destination, source, size);
    }
    while (size-- > 0) {
        to[size] = from[size];
    }
    return destination;
}

void* memset(void* destination, int value, std::size_t size) noexcept
{
    auto* to = static_cast<unsigned char*>(destination);
    while (size-- > 0) {
        *to++ = static_cast<unsigned char>(value);
    }
    return destination;
}

int memcmp(const void* left, const void* right, std::size_t size) noexcept
{
    const auto* a = static_cast<const unsigned char*>(left);
    const auto* b = static_cast<const unsigned char*>(right);
    for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return 0;
}

}  // extern "C"
