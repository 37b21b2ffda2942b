// version_probe FILE
//
// Writes FILE's version resource as Windows hands it to Explorer's
// Properties and to PowerShell's VersionInfo: the fixed file and product
// version numbers, then the strings of its first translation, one
// "Name=value" line each ("Name missing" for one it lacks).  Exits 1 when
// FILE has no readable version resource.
#include <windows.h>

#include <cstdio>
#include <vector>

namespace {

// The strings Properties and VersionInfo show that bst.exe fills in.
constexpr const char* string_names[] = {"ProductName",    "ProductVersion", "FileDescription", "FileVersion",
                                        "LegalCopyright", "Comments",       "InternalName",    "OriginalFilename"};

// One entry of \VarFileInfo\Translation.
struct translation {
    WORD language;
    WORD code_page;
};

void print_numbers(const char* name, DWORD high, DWORD low)
{
    (void)std::printf("%s numbers=%u.%u.%u.%u\n", name, HIWORD(high), LOWORD(high), HIWORD(low), LOWORD(low));
}

// The value under PATH in the resource DATA, or nullptr.
const void* query(std::vector<char>& data, const char* path, UINT& length)
{
    void* value = nullptr;
    length = 0;
    if (VerQueryValueA(data.data(), path, &value, &length) == FALSE || length == 0) {
        return nullptr;
    }
    return value;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        (void)std::fputs("usage: version_probe FILE\n", stderr);
        return 2;
    }
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeA(argv[1], &ignored);
    std::vector<char> data(size);
    if (size == 0 || GetFileVersionInfoA(argv[1], 0, size, data.data()) == FALSE) {
        (void)std::fprintf(stderr, "version_probe: %s has no version resource (error %lu)\n", argv[1], GetLastError());
        return 1;
    }

    UINT length = 0;
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(query(data, "\\", length));
    const auto* translations = static_cast<const translation*>(query(data, "\\VarFileInfo\\Translation", length));
    if (fixed == nullptr || translations == nullptr) {
        (void)std::fprintf(stderr, "version_probe: %s's version resource lacks its fixed part or a translation\n",
                           argv[1]);
        return 1;
    }
    print_numbers("FileVersion", fixed->dwFileVersionMS, fixed->dwFileVersionLS);
    print_numbers("ProductVersion", fixed->dwProductVersionMS, fixed->dwProductVersionLS);
    (void)std::printf("Translation=%04x%04x\n", translations->language, translations->code_page);

    for (const char* name : string_names) {
        char path[96];
        (void)std::snprintf(path, sizeof path, "\\StringFileInfo\\%04x%04x\\%s", translations->language,
                            translations->code_page, name);
        const auto* value = static_cast<const char*>(query(data, path, length));
        if (value == nullptr) {
            (void)std::printf("%s missing\n", name);
        } else {
            (void)std::printf("%s=%s\n", name, value);
        }
    }
    return 0;
}
