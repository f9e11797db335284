#include "config/settings_check_text.h"

#include <cctype>

namespace wm::check {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Not inside a UTF-8 character: a byte that is no continuation byte starts one.
size_t CharacterStart(std::string_view text, size_t at) {
    while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
    return at;
}

}  // namespace

std::string Upper(std::string_view s) {
    std::string out(s);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Text from the file as a message shows it: a control character (a NUL above all, which cuts the
// text short in a terminal and in many editors) shows as its picture, U+2400 to U+241F and U+2421,
// so that what the player reads is what the file holds. A tab stays a tab.
std::string Shown(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\t') || u == 0x7F) {
            const unsigned picture = u == 0x7F ? 0x2421 : 0x2400 + u;  // three UTF-8 bytes: E2 90 xx
            out += '\xE2';
            out += static_cast<char>(0x80 | ((picture >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (picture & 0x3F));
        } else {
            out += c;
        }
    }
    return out;
}

std::string WithoutNuls(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c != '\0') out += c;
    return out;
}

std::string Shortened(std::string message) {
    if (message.size() <= MaxMessageBytes) return message;
    // Most of the room to the end, which says what the game does and what to do.
    const size_t head = CharacterStart(message, MaxMessageBytes / 3);
    const size_t tail = CharacterStart(message, message.size() - (MaxMessageBytes - MaxMessageBytes / 3 - 5));
    return message.substr(0, head) + " ... " + message.substr(tail);
}

}  // namespace wm::check
