// The Windows half of the generated-files parity check, run under Wine: asks the platform's
// GetPrivateProfileIntA for every key of the settings table in each file of a batch, all in one
// process, and writes one dump line per file for wobblemere-ini-parity to compare.
//
//   wobblemere-profile-dump <dump file> <folder> <first> <count>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/settings.h"
#include "parity/parity_dump.h"

namespace {

std::string FullPath(const char* path) {
    char buf[MAX_PATH * 4];
    const DWORD n = GetFullPathNameA(path, sizeof buf, buf, nullptr);
    return n > 0 && n < sizeof buf ? std::string(buf, n) : std::string(path);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5) {
        std::fprintf(stderr, "usage: %s <dump file> <folder> <first> <count>\n", argv[0]);
        return 2;
    }
    const std::string folder = FullPath(argv[2]);
    const unsigned long long first = std::strtoull(argv[3], nullptr, 10);
    const unsigned long long count = std::strtoull(argv[4], nullptr, 10);
    std::FILE* out = std::fopen(argv[1], "wb");
    if (!out) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    // What is being compared against: Wine's reader (not Windows') and the ANSI code page it reads
    // files without a byte-order mark in.
    using WineVersionFn = const char* (*)();
    const FARPROC wineVersion = GetProcAddress(GetModuleHandleA("ntdll.dll"), "wine_get_version");
    std::printf("platform reader: %s%s, ANSI code page %u\n", wineVersion ? "Wine " : "Windows",
                wineVersion ? reinterpret_cast<WineVersionFn>(reinterpret_cast<void*>(wineVersion))() : "",
                static_cast<unsigned>(GetACP()));
    const auto keys = wm::AllSettingKeys();
    std::vector<uint32_t> withDefault(keys.size()), withSentinel(keys.size());
    for (unsigned long long i = first; i < first + count; ++i) {
        const std::string name = wm::parity::FileName(i);
        const std::string path = folder + "\\" + name;
        if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
            std::fprintf(stderr, "no file %s\n", path.c_str());
            std::fclose(out);
            return 1;
        }
        for (size_t k = 0; k < keys.size(); ++k) {
            withDefault[k] = GetPrivateProfileIntA(keys[k].section, keys[k].key, keys[k].defaultValue, path.c_str());
            withSentinel[k] = GetPrivateProfileIntA(keys[k].section, keys[k].key, wm::parity::Sentinel, path.c_str());
        }
        const std::string line = wm::parity::DumpLine(name, withDefault, withSentinel);
        std::fprintf(out, "%s\n", line.c_str());
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
