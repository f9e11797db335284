#include "simulator/markup.h"

namespace wm::sim {

namespace {

// U+FFFD, the replacement character, in UTF-8: what stands in for a character not shown.
constexpr std::string_view Replacement = "\xEF\xBF\xBD";

// Walks UTF-8 text, calling emit(code point, bytes) for each well-formed character and
// emit(-1, bytes) for each ill-formed piece. A piece is the longest start of a valid sequence (at
// least one byte), so one bad byte costs one U+FFFD and never swallows the character after it:
// what browsers show for the same bytes.
template <typename Emit>
void DecodeUtf8(std::string_view s, Emit&& emit) {
    size_t i = 0;
    while (i < s.size()) {
        const auto lead = static_cast<unsigned char>(s[i]);
        if (lead < 0x80) {
            emit(static_cast<long>(lead), s.substr(i, 1));
            ++i;
            continue;
        }
        int more = 0;
        long cp = 0;
        unsigned char low = 0x80, high = 0xBF;  // the allowed range of the next byte
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            cp = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            cp = lead & 0x0F;
            if (lead == 0xE0) low = 0xA0;   // no overlong forms
            if (lead == 0xED) high = 0x9F;  // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            cp = lead & 0x07;
            if (lead == 0xF0) low = 0x90;   // no overlong forms
            if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
        } else {
            emit(-1L, s.substr(i, 1));
            ++i;
            continue;
        }
        size_t j = i + 1;
        bool whole = true;
        for (int k = 0; k < more; ++k, ++j) {
            if (j >= s.size()) {
                whole = false;
                break;
            }
            const auto c = static_cast<unsigned char>(s[j]);
            if (c < low || c > high) {
                whole = false;
                break;
            }
            low = 0x80;
            high = 0xBF;
            cp = (cp << 6) | (c & 0x3F);
        }
        emit(whole ? cp : -1L, s.substr(i, j - i));
        i = j;
    }
}

// Control characters would be invisible or garble the page; tabs and line breaks are whitespace.
bool Shown(long cp) {
    if (cp < 0) return false;
    if (cp == '\t' || cp == '\n' || cp == '\r') return true;
    return cp >= 0x20 && !(cp >= 0x7F && cp <= 0x9F);
}

}  // namespace

std::string ValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    DecodeUtf8(text, [&](long cp, std::string_view bytes) {
        if (Shown(cp)) out += bytes;
        else out += Replacement;
    });
    return out;
}

std::string HtmlText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    DecodeUtf8(text, [&](long cp, std::string_view bytes) {
        switch (cp) {
            case '&': out += "&amp;"; return;
            case '<': out += "&lt;"; return;
            case '>': out += "&gt;"; return;
            case '"': out += "&quot;"; return;
            case '\'': out += "&#39;"; return;
            default: break;
        }
        if (Shown(cp)) out += bytes;
        else out += Replacement;
    });
    return out;
}

}  // namespace wm::sim
