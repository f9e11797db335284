// The Linux half of the generated-files parity check (scripts/ini-parity.sh): writes a batch of
// generated settings files, and later holds the portable reader's answers for them against the
// platform's, dumped under Wine by wobblemere-profile-dump.exe.
//
//   wobblemere-ini-parity generate <run seed> <first> <count> <folder> [hand-made file...]
//   wobblemere-ini-parity check <folder> <first> <count> <platform dump> [<folder for differing files>]
//
// check prints every key whose answers differ (a few files' worth) and copies each differing file
// aside, so that it can be looked at and turned into a corpus file. A UTF-16 file of odd length
// has two right answers (see OddLengthUtf16).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/profile_reader.h"
#include "config/settings.h"
#include "parity/ini_generator.h"
#include "parity/parity_dump.h"

namespace {

using namespace wm;

bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    out = buffer.str();
    return true;
}

bool ParseCount(const char* text, uint64_t& out) {
    char* end = nullptr;
    out = std::strtoull(text, &end, 0);
    return end != text && *end == '\0';
}

int Generate(uint64_t seed, uint64_t first, uint64_t count, const std::string& folder, char** seedPaths, int seedCount) {
    std::vector<std::string> seeds;
    for (int i = 0; i < seedCount; ++i) {
        std::string bytes;
        if (!ReadFile(seedPaths[i], bytes)) {
            std::fprintf(stderr, "cannot read %s\n", seedPaths[i]);
            return 1;
        }
        seeds.push_back(std::move(bytes));
    }
    std::filesystem::create_directories(folder);
    for (uint64_t i = first; i < first + count; ++i) {
        const std::string bytes = parity::GenerateSettingsFile(seed, i, seeds);
        const std::string path = folder + "/" + parity::FileName(i);
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}

struct Answers {
    std::vector<uint32_t> withDefault, withSentinel;
    bool operator==(const Answers&) const = default;
};

Answers Portable(std::string_view bytes) {
    const ProfileFile file = ProfileFile::FromText(bytes);
    Answers a;
    for (const SettingKey& k : AllSettingKeys()) {
        a.withDefault.push_back(file.GetInt(k.section, k.key, k.defaultValue));
        a.withSentinel.push_back(file.GetInt(k.section, k.key, parity::Sentinel));
    }
    return a;
}

// A UTF-16 file with an odd number of bytes. The platform reads its last byte together with the
// byte after its copy of the file in memory, whatever that holds: a zero makes the last byte a
// character of its own (the portable reader's reading), anything else a character outside ASCII.
// Which one a process gets depends on its heap, so either answer is the platform's.
bool OddLengthUtf16(std::string_view bytes) {
    return bytes.size() % 2 == 1 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF");
}

// The file as the platform reads it when the byte after it is not zero: its last byte replaced by
// a character outside ASCII (U+0100; every such character reads alike).
std::string WithNonZeroLastHalf(std::string_view bytes) {
    std::string other(bytes.substr(0, bytes.size() - 1));
    other += bytes.substr(0, 2) == "\xFF\xFE" ? std::string_view("\x00\x01", 2) : std::string_view("\x01\x00", 2);
    return other;
}

// The platform's answers back from its dump line; false when the line is not one for `name`.
bool ParseDumpLine(const std::string& line, const std::string& name, Answers& out) {
    if (line.compare(0, name.size(), name) != 0) return false;
    const char* p = line.c_str() + name.size();
    for (size_t i = 0; i < AllSettingKeys().size(); ++i) {
        unsigned long a = 0, b = 0;
        int used = 0;
        if (std::sscanf(p, " %lu/%lu%n", &a, &b, &used) != 2) return false;
        out.withDefault.push_back(static_cast<uint32_t>(a));
        out.withSentinel.push_back(static_cast<uint32_t>(b));
        p += used;
    }
    return *p == '\0';
}

int Check(const std::string& folder, uint64_t first, uint64_t count, const std::string& dumpPath, const char* keep) {
    std::ifstream dump(dumpPath, std::ios::binary);
    if (!dump) {
        std::fprintf(stderr, "cannot read %s\n", dumpPath.c_str());
        return 1;
    }
    constexpr int MaxShown = 40;
    int shown = 0;
    uint64_t differing = 0;
    uint64_t otherHalf = 0;
    std::string line;
    for (uint64_t i = first; i < first + count; ++i) {
        const std::string name = parity::FileName(i);
        Answers platform;
        if (!std::getline(dump, line) || !ParseDumpLine(line, name, platform)) {
            std::fprintf(stderr, "the platform's dump has no answers for %s\n", name.c_str());
            return 1;
        }
        std::string bytes;
        if (!ReadFile(folder + "/" + name, bytes)) {
            std::fprintf(stderr, "cannot read %s\n", name.c_str());
            return 1;
        }
        const Answers portable = Portable(bytes);
        if (portable == platform) continue;
        if (OddLengthUtf16(bytes) && Portable(WithNonZeroLastHalf(bytes)) == platform) {
            ++otherHalf;
            continue;
        }
        ++differing;
        for (size_t k = 0; k < AllSettingKeys().size(); ++k) {
            if (portable.withDefault[k] == platform.withDefault[k] && portable.withSentinel[k] == platform.withSentinel[k])
                continue;
            if (++shown > MaxShown) break;
            const SettingKey& key = AllSettingKeys()[k];
            std::printf("%s [%s] %s: portable %u/%u, platform %u/%u\n", name.c_str(), key.section, key.key,
                        portable.withDefault[k], portable.withSentinel[k], platform.withDefault[k],
                        platform.withSentinel[k]);
        }
        if (keep) {
            std::filesystem::create_directories(keep);
            std::filesystem::copy_file(folder + "/" + name, std::string(keep) + "/" + name,
                                       std::filesystem::copy_options::overwrite_existing);
        }
    }
    if (otherHalf > 0) {
        std::printf("%llu UTF-16 files of odd length read with a non-zero byte after their last byte\n",
                    static_cast<unsigned long long>(otherHalf));
    }
    if (differing > 0) {
        std::printf("%llu of %llu files read differently (answers: with the key's default/with %d)\n",
                    static_cast<unsigned long long>(differing), static_cast<unsigned long long>(count), parity::Sentinel);
        return 1;
    }
    return 0;
}

int Usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s generate <run seed> <first> <count> <folder> [hand-made file...]\n"
                 "       %s check <folder> <first> <count> <platform dump> [<folder for differing files>]\n",
                 self, self);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t a = 0, b = 0, c = 0;
    if (argc >= 6 && std::strcmp(argv[1], "generate") == 0 && ParseCount(argv[2], a) && ParseCount(argv[3], b) &&
        ParseCount(argv[4], c))
        return Generate(a, b, c, argv[5], argv + 6, argc - 6);
    if ((argc == 6 || argc == 7) && std::strcmp(argv[1], "check") == 0 && ParseCount(argv[3], b) &&
        ParseCount(argv[4], c))
        return Check(argv[2], b, c, argv[5], argc == 7 ? argv[6] : nullptr);
    return Usage(argv[0]);
}
