#include "config/settings_check_sniff.h"

#include <algorithm>

namespace wm::check {

namespace {

// Bytes that no text file holds: control characters other than the blanks and ^Z.
bool IsBinaryByte(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r' && c != 0x1A) || c == 0x7F; }

}  // namespace

std::string NotASettingsFile(std::string_view bytes, ProfileEncoding encoding) {
    if (encoding == ProfileEncoding::Utf16Le || encoding == ProfileEncoding::Utf16Be) return "";
    // UTF-16 text without a byte-order mark: mostly ASCII, so every other byte is a zero.
    const size_t pairs = bytes.size() / 2;
    size_t zeroEven = 0, zeroOdd = 0, binary = 0;
    for (size_t i = 0; i < bytes.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c == 0) ++(i % 2 == 0 ? zeroEven : zeroOdd);
        if (IsBinaryByte(c)) ++binary;
    }
    if (pairs >= 2 && (zeroOdd * 5 >= pairs * 4 || zeroEven * 5 >= pairs * 4) && std::min(zeroEven, zeroOdd) * 10 < pairs)
        return "UTF-16 text without a byte-order mark: the game reads it as single bytes and finds no section in it (save it "
               "as ANSI or UTF-8)";
    if (binary > 0 && (zeroEven + zeroOdd > 0 || binary * 20 >= bytes.size()))
        return "not a settings file: it holds binary bytes (" + std::to_string(binary) +
               " control characters) and no section the game reads";
    return "";
}

}  // namespace wm::check
