// A settings text saved in each encoding the profile reader tells apart, so that tests can hold
// every encoding to the same reading.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/profile_reader.h"

namespace wm::test {

inline constexpr ProfileEncoding AllProfileEncodings[] = {ProfileEncoding::Bytes, ProfileEncoding::Utf8Bom,
                                                          ProfileEncoding::Utf16Le, ProfileEncoding::Utf16Be};

inline const char* EncodingName(ProfileEncoding e) {
    switch (e) {
        case ProfileEncoding::Bytes: return "bytes";
        case ProfileEncoding::Utf8Bom: return "UTF-8 with BOM";
        case ProfileEncoding::Utf16Le: return "UTF-16 LE with BOM";
        case ProfileEncoding::Utf16Be: return "UTF-16 BE with BOM";
    }
    return "?";
}

// `utf8` (characters of the Basic Multilingual Plane only) as a file in encoding `e`, with its
// byte-order mark; "bytes" keeps the UTF-8 as it is.
inline std::string Encoded(std::string_view utf8, ProfileEncoding e) {
    if (e == ProfileEncoding::Bytes) return std::string(utf8);
    if (e == ProfileEncoding::Utf8Bom) return "\xEF\xBB\xBF" + std::string(utf8);
    const bool little = e == ProfileEncoding::Utf16Le;
    std::string out = little ? "\xFF\xFE" : "\xFE\xFF";
    auto at = [&](size_t i) { return static_cast<uint32_t>(static_cast<unsigned char>(utf8.at(i))); };
    for (size_t i = 0; i < utf8.size();) {
        const uint32_t lead = at(i);
        uint32_t unit = lead;
        if (lead >= 0xE0) {
            unit = ((lead & 0x0F) << 12) | ((at(i + 1) & 0x3F) << 6) | (at(i + 2) & 0x3F);
            i += 3;
        } else if (lead >= 0xC0) {
            unit = ((lead & 0x1F) << 6) | (at(i + 1) & 0x3F);
            i += 2;
        } else {
            i += 1;
        }
        const char low = static_cast<char>(unit & 0xFF), high = static_cast<char>(unit >> 8);
        out += little ? low : high;
        out += little ? high : low;
    }
    return out;
}

}  // namespace wm::test
