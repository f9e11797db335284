// What the two halves of the generated-files parity check agree on: the name of file i of a run,
// and one dump line per file holding a reader's answers for every key of the settings table. Shared
// by the Linux program (the portable reader) and the Windows one (GetPrivateProfileIntA under Wine).
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

namespace wm::parity {

// Every key is asked twice: with its own default, and with one no file says, so that "missing" and
// "read as that value" can be told apart.
inline constexpr int32_t Sentinel = -7;

// Unique per index, so the platform's cache of recently read files never answers for an older file
// of the same name.
inline std::string FileName(uint64_t index) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "g%08llu.ini", static_cast<unsigned long long>(index));
    return buf;
}

// "<file> a/b a/b ...": for each key in table order, the answer with the key's default and the
// answer with the sentinel.
inline std::string DumpLine(std::string_view file, std::span<const uint32_t> withDefault,
                            std::span<const uint32_t> withSentinel) {
    std::string line(file);
    char buf[32];
    for (size_t i = 0; i < withDefault.size() && i < withSentinel.size(); ++i) {
        std::snprintf(buf, sizeof buf, " %u/%u", withDefault[i], withSentinel[i]);
        line += buf;
    }
    return line;
}

}  // namespace wm::parity
