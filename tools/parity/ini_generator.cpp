#include "parity/ini_generator.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "config/settings.h"

namespace wm::parity {

uint64_t Rng::Next() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t Rng::Below(uint32_t n) { return n == 0 ? 0 : static_cast<uint32_t>(Next() % n); }

namespace {

// Every draw from the generator is a statement of its own, or an operand whose order C++ fixes
// (&&, ||, ?:, the arguments of a call before its body): the order in which the operands of +, or
// the arguments of one call, are evaluated is the compiler's choice, and a file must not depend on
// the compiler.

using Lines = std::vector<std::string>;

// ---- Names ----

std::vector<std::string_view> SectionNames() {
    std::vector<std::string_view> names;
    for (const SettingKey& k : AllSettingKeys()) {
        if (names.empty() || names.back() != k.section) names.emplace_back(k.section);
    }
    return names;
}

const SettingKey& AnyKey(Rng& r) {
    const std::span<const SettingKey> keys = AllSettingKeys();
    return keys[r.Below(static_cast<uint32_t>(keys.size()))];
}

// Characters that are not ASCII but that a reader comparing names by Unicode case rules could take
// for an ASCII letter: dotless i and long s upper-case to I and S, the dotted capital I and the
// Kelvin sign lower-case to i and k.
std::string LookAlike(Rng& r, char c) {
    const char upper = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper == 'I' && r.Percent(60)) return r.Percent(50) ? "\xC4\xB1" : "\xC4\xB0";
    if (upper == 'S' && r.Percent(60)) return "\xC5\xBF";
    if (upper == 'K' && r.Percent(60)) return "\xE2\x84\xAA";
    if (upper >= 'A' && upper <= 'Z') {
        switch (r.Below(3)) {
            case 0: {  // full-width letter, U+FF21 onwards
                const unsigned cp = 0xFF21u + static_cast<unsigned>(upper - 'A');
                return {static_cast<char>(0xE0 | (cp >> 12)), static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                        static_cast<char>(0x80 | (cp & 0x3F))};
            }
            case 1: return std::string(1, static_cast<char>(0xC0 + (upper - 'A') % 0x1F));  // Latin-1 byte
            default: return std::string(1, static_cast<char>(upper + ('a' - 'A')));
        }
    }
    if (c == '_') return r.Percent(50) ? "\xEF\xBC\xBF" : "\xA0";
    return std::string(1, c);
}

constexpr const char* Blanks[] = {" ", "\t", "  ", "\v", "\f", "\x1a", "\t \t", "\xA0", "\xC2\xA0", "\x01",
                                  "\x1f", "\x7f", "\xE3\x80\x80", "\r", "\x0b\x0c"};

std::string NameVariant(Rng& r, std::string_view name) {
    std::string s(name);
    if (s.empty()) return s;
    switch (r.Below(24)) {
        case 0:
            for (char& c : s) {
                if (c >= 'A' && c <= 'Z' && r.Percent(50)) c = static_cast<char>(c - 'A' + 'a');
            }
            break;
        case 1:
            for (char& c : s) {
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            }
            break;
        case 2: {  // a NUL ends the name for the platform; what follows it must not matter
            static constexpr const char* tails[] = {"", "x", "JUNK", "_2", " ", "]"};
            s += '\0';
            s += r.Pick(tails);
            break;
        }
        case 3: {
            const size_t at = r.Below(static_cast<uint32_t>(s.size()));
            s = s.substr(0, at) + LookAlike(r, s[at]) + s.substr(at + 1);
            break;
        }
        case 4: {
            const size_t at = r.Below(static_cast<uint32_t>(s.size() + 1));
            s.insert(at, r.Pick(Blanks));
            break;
        }
        case 5: {
            const char* after = r.Pick(Blanks);
            const char* before = r.Pick(Blanks);
            s = before + s + after;
            break;
        }
        case 6: s.pop_back(); break;
        case 7: s += static_cast<char>(r.Percent(50) ? 'S' : '_'); break;
        default: break;  // most names as the script asks for them, or nothing would be found
    }
    return s;
}

// ---- Values ----

std::string Digits(Rng& r, size_t count, std::string_view alphabet) {
    std::string s;
    s.reserve(count);
    for (size_t i = 0; i < count; ++i) s += alphabet[r.Below(static_cast<uint32_t>(alphabet.size()))];
    return s;
}

size_t DigitCount(Rng& r) {
    const uint32_t band = r.Below(100);
    if (band < 30) return r.Between(0, 3);
    if (band < 70) return r.Between(1, 11);
    if (band < 92) return r.Between(25, 34);  // around the platform's 30-character buffer
    return r.Between(35, 300);
}

std::string Value(Rng& r) {
    if (r.Percent(6)) {  // anything at all
        std::string junk;
        const uint32_t n = r.Between(0, 40);
        for (uint32_t i = 0; i < n; ++i) junk += static_cast<char>(r.Below(256));
        return junk;
    }
    static constexpr const char* signs[] = {"-", "+", "--", "+-", "-+", " -", "- ", "\t+"};
    static constexpr const char* prefixes[] = {"0x", "0X", "0o", "0O", "0b", "0B", "0", "00", "0x0", "x", "0h", "0d"};
    static constexpr std::string_view trails[] = {" ; the T key", "abc", "\xEF\xBC\x91", "\xC2\xB2", "\xD9\xA3",
                                                  "\xB9", std::string_view("\0" "99", 3), "=5", " 7", "\"", "'",
                                                  "\x01", ".5", "e3", "h", "\xE2\x80\x8B" "1", "k", "_1",
                                                  // UTF-8 sequences cut short, right before the line end
                                                  "\xC3", "\xE2\x80", "\xF0\x9F"};
    static constexpr std::string_view alphabets[] = {"0123456789", "0123456789abcdefABCDEF", "01", "01234567",
                                                     "0123456789abcdefghijklmnopqrstuvwxyzXYZ"};
    std::string v;
    if (r.Percent(20)) v += r.Pick(Blanks);
    if (r.Percent(15)) v += r.Pick(signs);
    const bool prefixed = r.Percent(20);
    if (prefixed) v += r.Pick(prefixes);
    const size_t count = DigitCount(r);
    if (r.Percent(4)) {  // full-width or Arabic-Indic digits: text for some readers, numbers for others
        for (size_t i = 0; i < count; ++i) {
            const unsigned d = r.Below(10);
            if (r.Percent(50)) {
                v += "\xEF\xBC";
                v += static_cast<char>(0x90 + d);
            } else {
                v += "\xD9";
                v += static_cast<char>(0xA0 + d);
            }
        }
    } else {
        v += Digits(r, count, prefixed && r.Percent(70) ? alphabets[1 + r.Below(3)] : r.Percent(90) ? alphabets[0] : alphabets[4]);
    }
    if (r.Percent(20)) v += r.Pick(trails);
    const uint32_t quoting = r.Below(100);
    if (quoting < 10) v = "\"" + v + "\"";
    else if (quoting < 15) v = "'" + v + "'";
    else if (quoting < 18) v = "\"" + v;
    else if (quoting < 20) v += "\"";
    else if (quoting < 22) v = "\"" + v + "'";
    else if (quoting < 23) v = "\"\"" + v + "\"\"";
    else if (quoting < 24) v = "\"" + std::string(r.Pick(Blanks)) + v + "\"";
    return v;
}

// ---- Lines ----

std::string MaybeBlank(Rng& r, uint32_t percent) { return r.Percent(percent) ? r.Pick(Blanks) : ""; }

std::string KeyLine(Rng& r, std::string_view key) {
    const std::string afterName = MaybeBlank(r, 10);
    const std::string name = NameVariant(r, key);
    std::string line = MaybeBlank(r, 10) + name + afterName;
    const uint32_t sep = r.Below(100);
    if (sep < 93) line += '=';
    else if (sep < 96) line += ':';
    else if (sep < 98) line += "==";
    else return line;  // a key without a value
    const std::string afterValue = MaybeBlank(r, 10);
    const std::string value = Value(r);
    return line + MaybeBlank(r, 10) + value + afterValue;
}

std::string SectionLine(Rng& r, std::string_view section) {
    const std::string afterName = MaybeBlank(r, 8);
    const std::string variant = NameVariant(r, section);
    const std::string name = MaybeBlank(r, 8) + variant + afterName;
    static constexpr const char* afters[] = {" ; comment", "]", " x ]", "[x]", "junk", "\x01", " =5", "\t;]"};
    const uint32_t shape = r.Below(100);
    std::string line;
    if (shape < 82) line = "[" + name + "]";
    else if (shape < 87) line = "[" + name;  // no closing bracket
    else if (shape < 90) line = "[[" + name + "]]";
    else if (shape < 93) line = "[" + name.substr(0, name.size() / 2) + "]" + name.substr(name.size() / 2) + "]";
    else if (shape < 96) line = "[" + name + "]" + r.Pick(afters);
    else line = "[" + name + " ]" + r.Pick(afters);
    return MaybeBlank(r, 8) + line;
}

std::string OtherLine(Rng& r) {
    static constexpr const char* others[] = {"", " ", ";", "; a comment", "# a comment", "=5", "=", "[", "]", "[]",
                                             "[ ]", "x", "SING_KEY", "\x1a", "\x1a\x1a", "\xEF\xBB\xBF", "\xFF\xFE",
                                             "\xEF\xBB\xBF[GENERAL]", "\xEF\xBB\xBFSING_KEY=70", "\"", "'=1"};
    if (r.Percent(15)) {
        std::string junk;
        const uint32_t n = r.Between(1, 60);
        for (uint32_t i = 0; i < n; ++i) junk += static_cast<char>(r.Below(256));
        return junk;
    }
    return r.Pick(others);
}

// Where a key line's '=' is, so that a mutation can rewrite the value after it.
size_t EqualsIn(const std::string& line) { return line.find('='); }

void MutateLines(Rng& r, Lines& lines, const std::vector<std::string_view>& sections) {
    auto at = [&](bool end) { return r.Below(static_cast<uint32_t>(lines.size() + (end ? 1 : 0))); };
    const uint32_t count = r.Percent(10) ? 0 : r.Between(1, r.Percent(20) ? 40 : 10);
    for (uint32_t m = 0; m < count; ++m) {
        switch (r.Below(13)) {
            case 0: {
                std::string line = KeyLine(r, AnyKey(r).key);
                lines.insert(lines.begin() + at(true), std::move(line));
                break;
            }
            case 1: {  // a key of the section it lands in, when there is one
                const size_t i = at(false);
                if (i < lines.size() && !lines[i].empty() && lines[i][0] == '[') {
                    const std::string name = lines[i].substr(1, lines[i].find(']') - 1);
                    for (const SettingKey& k : AllSettingKeys()) {
                        if (k.section == name && r.Percent(30)) {
                            lines.insert(lines.begin() + static_cast<long>(i) + 1, KeyLine(r, k.key));
                            break;
                        }
                    }
                }
                break;
            }
            case 2: {
                std::string line =
                    SectionLine(r, r.Percent(85) ? sections[r.Below(static_cast<uint32_t>(sections.size()))]
                                                 : std::string_view(r.Percent(50) ? "OTHER" : ""));
                lines.insert(lines.begin() + at(true), std::move(line));
                break;
            }
            case 3:
                if (!lines.empty()) {
                    const size_t i = at(false);
                    lines.insert(lines.begin() + at(true), std::string(lines[i]));
                }
                break;
            case 4:
                if (!lines.empty()) lines.erase(lines.begin() + at(false));
                break;
            case 5:
                if (lines.size() > 1) {
                    const size_t a = at(false);
                    const size_t b = at(false);
                    std::swap(lines[a], lines[b]);
                }
                break;
            case 6:
            case 7:
                if (!lines.empty()) {
                    std::string& line = lines[at(false)];
                    const size_t eq = EqualsIn(line);
                    if (eq != std::string::npos) line = line.substr(0, eq + 1) + Value(r);
                }
                break;
            case 8: {
                std::string line = OtherLine(r);
                lines.insert(lines.begin() + at(true), std::move(line));
                break;
            }
            case 9:
                if (!lines.empty()) {  // a block of lines, a whole section with luck, once more elsewhere
                    const size_t from = at(false);
                    const size_t n = r.Between(1, 25);
                    const size_t to = from + n < lines.size() ? from + n : lines.size();
                    const Lines block(lines.begin() + static_cast<long>(from), lines.begin() + static_cast<long>(to));
                    lines.insert(lines.begin() + at(true), block.begin(), block.end());
                }
                break;
            case 10:
                if (!lines.empty()) {
                    std::string& line = lines[at(false)];
                    line.insert(r.Below(static_cast<uint32_t>(line.size() + 1)), 1, '\0');
                }
                break;
            case 11:
                if (!lines.empty()) {
                    std::string& line = lines[at(false)];
                    const char* blank = r.Pick(Blanks);
                    line.insert(r.Below(static_cast<uint32_t>(line.size() + 1)), blank);
                }
                break;
            default:
                if (!lines.empty()) {  // a name on an existing line in another spelling
                    std::string& line = lines[at(false)];
                    const size_t eq = EqualsIn(line);
                    if (!line.empty() && line[0] == '[') {
                        const size_t close = line.rfind(']');
                        if (close != std::string::npos && close > 1)
                            line = "[" + NameVariant(r, line.substr(1, close - 1)) + line.substr(close);
                    } else if (eq != std::string::npos) {
                        line = NameVariant(r, line.substr(0, eq)) + line.substr(eq);
                    }
                }
                break;
        }
    }
}

// Rare, large things: very long lines, names and values, many sections, many keys.
void Stress(Rng& r, Lines& lines, const std::vector<std::string_view>& sections) {
    auto at = [&] { return lines.begin() + r.Below(static_cast<uint32_t>(lines.size() + 1)); };
    const uint32_t kind = r.Below(100);
    if (kind < 3) {
        const uint32_t n = r.Percent(80) ? r.Between(30, 4000) : r.Between(4000, 100000);
        std::string value = r.Percent(50) ? std::string(n, ' ') + "70" : Digits(r, n, "0123456789");
        std::string line = NameVariant(r, AnyKey(r).key) + "=" + value;
        lines.insert(at(), std::move(line));
    } else if (kind < 5) {
        const uint32_t n = r.Percent(80) ? r.Between(100, 4000) : r.Between(4000, 70000);
        std::string name = Digits(r, n, "ABCDEFGHIJKLMNOPQRSTUVWXYZ_");
        std::string line = r.Percent(50) ? "[" + name + "]" : name + "=1";
        lines.insert(at(), std::move(line));
        if (r.Percent(50)) {
            const std::string value = Value(r);
            line = std::string(AnyKey(r).key) + "=" + value;
            lines.insert(at(), std::move(line));
        }
    } else if (kind < 8) {
        const uint32_t n = r.Between(50, 2000);
        Lines many;
        for (uint32_t i = 0; i < n; ++i) {
            many.push_back(r.Percent(70) ? "[S" + std::to_string(i) + "]"
                                         : SectionLine(r, sections[r.Below(static_cast<uint32_t>(sections.size()))]));
            if (r.Percent(30)) many.push_back(KeyLine(r, AnyKey(r).key));
        }
        lines.insert(at(), many.begin(), many.end());
    } else if (kind < 10) {
        const uint32_t n = r.Between(100, 3000);
        Lines many;
        for (uint32_t i = 0; i < n; ++i)
            many.push_back(r.Percent(80) ? "K" + std::to_string(i) + "=" + std::to_string(i) : KeyLine(r, AnyKey(r).key));
        lines.insert(at(), many.begin(), many.end());
    }
}

Lines FromScratch(Rng& r, const std::vector<std::string_view>& sections) {
    Lines lines;
    if (r.Percent(15)) {
        for (uint32_t n = r.Between(1, 4); n > 0; --n) lines.push_back(KeyLine(r, AnyKey(r).key));
    }
    for (uint32_t s = r.Between(1, 9); s > 0; --s) {
        const std::string_view section = r.Percent(85) ? sections[r.Below(static_cast<uint32_t>(sections.size()))] : "OTHER";
        lines.push_back(SectionLine(r, section));
        for (const SettingKey& k : AllSettingKeys()) {
            if ((k.section == section && r.Percent(60)) || r.Percent(2)) lines.push_back(KeyLine(r, k.key));
        }
        if (r.Percent(20)) lines.push_back(OtherLine(r));
    }
    return lines;
}

// ---- Encodings ----

// Code points of text taken as UTF-8; a byte that starts no valid sequence stands for itself.
std::vector<uint32_t> CodePoints(std::string_view s) {
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
        const unsigned c = b(i);
        size_t len = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 0;
        bool ok = len > 0 && i + len <= s.size();
        for (size_t k = 1; ok && k < len; ++k) ok = (b(i + k) & 0xC0) == 0x80;
        if (!ok) {
            out.push_back(c);
            ++i;
            continue;
        }
        uint32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (b(i + k) & 0x3F);
        out.push_back(cp);
        i += len;
    }
    return out;
}

std::string Utf16(std::string_view text, bool littleEndian) {
    std::string out;
    out.reserve(text.size() * 2);
    auto unit = [&](uint32_t u) {
        const char lo = static_cast<char>(u & 0xFF), hi = static_cast<char>((u >> 8) & 0xFF);
        out += littleEndian ? lo : hi;
        out += littleEndian ? hi : lo;
    };
    for (uint32_t cp : CodePoints(text)) {
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            unit(0xD800 + ((cp - 0x10000) >> 10));
            unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            unit(cp & 0xFFFF);
        }
    }
    return out;
}

// Text back from a seed file: UTF-16 with a byte-order mark becomes UTF-8, a UTF-8 mark goes (the
// encoding step chooses again).
std::string SeedText(std::string_view bytes) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") return std::string(bytes.substr(3));
    const bool le = bytes.substr(0, 2) == "\xFF\xFE";
    if (!le && bytes.substr(0, 2) != "\xFE\xFF") return std::string(bytes);
    std::string out;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        const uint32_t a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        const uint32_t u = le ? a | (b << 8) : (a << 8) | b;
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return out;
}

Lines SplitLines(std::string_view text) {
    Lines lines;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') continue;
        lines.emplace_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.emplace_back(text.substr(start));
    return lines;
}

std::string JoinLines(Rng& r, const Lines& lines) {
    // The last two are line ends elsewhere (NEL, LINE SEPARATOR) but text to a profile reader.
    static constexpr const char* ends[] = {"\n",   "\r\n", "\r",         "\n\r",          "\r\r\n",
                                           "\r\r", "\n\n", "\r\n\r\n", "\xC2\x85\n", "\xE2\x80\xA8"};
    const uint32_t policy = r.Below(100);
    const char* fixed = policy < 35 ? "\n" : policy < 68 ? "\r\n" : policy < 78 ? "\r" : nullptr;
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || r.Percent(80)) text += fixed ? fixed : r.Pick(ends);
    }
    return text;
}

std::string Encode(Rng& r, const std::string& text) {
    const uint32_t e = r.Below(100);
    std::string out;
    if (e < 52) out = text;
    else if (e < 64) out = "\xEF\xBB\xBF" + text;
    else if (e < 76) out = "\xFF\xFE" + Utf16(text, true);
    else if (e < 82) out = "\xFE\xFF" + Utf16(text, false);
    else if (e < 90) out = Utf16(text, true);  // UTF-16 without a byte-order mark
    else if (e < 93) out = Utf16(text, false);
    else if (e < 95) out = "\xEF\xBB\xBF\xEF\xBB\xBF" + text;
    else if (e < 97) out = "\xFF\xFE\xFF\xFE" + Utf16(text, true);
    else if (e < 98) out = "\xFF\xFE" + text;  // a mark that lies about what follows
    else out = "\xEF\xBB\xBF\xFF\xFE" + Utf16(text, true);
    if (e >= 64 && e < 93 && r.Percent(10)) out += static_cast<char>(r.Percent(50) ? '\n' : r.Below(256));
    return out;
}

void MutateBytes(Rng& r, std::string& bytes, uint32_t count) {
    static constexpr std::string_view inserts[] = {std::string_view("\0", 1), std::string_view("\0\0", 2), "\xFF\xFE",
                                                   "\xFE\xFF", "\xEF\xBB\xBF", "\x1a", "\r", "\n", "=", "[", "]",
                                                   "\"", "\xC0\x80", "\xED\xA0\x80", "\xC3", "\xE2\x80"};
    for (uint32_t m = 0; m < count; ++m) {
        const size_t at = r.Below(static_cast<uint32_t>(bytes.size() + 1));
        switch (r.Below(7)) {
            case 0:
                if (at < bytes.size()) bytes[at] = static_cast<char>(r.Below(256));
                break;
            case 1: bytes.insert(at, 1, static_cast<char>(r.Below(256))); break;
            case 2:
            case 3: bytes.insert(at, r.Pick(inserts)); break;
            case 4: bytes.erase(at, r.Between(1, 16)); break;
            case 5:
                if (r.Percent(30)) bytes.resize(at);
                break;
            default:
                if (at < bytes.size()) {
                    const std::string piece = bytes.substr(at, r.Between(1, 64));
                    bytes.insert(r.Below(static_cast<uint32_t>(bytes.size() + 1)), piece);
                }
                break;
        }
    }
}

// A short file with NUL characters in it: a header or two, a few keys of their sections and NULs
// where they change what is read (a value, a key's name, a header's name, before a header's '[')
// and where they should change nothing (after a header's ']', in a comment, a line of them, the
// first and the last byte, a run of them). Such files must read line by line like any other,
// whatever their length: odd and even lengths are made on purpose, and a quarter get a long
// comment that takes them past the first 256 or 512 bytes, where a statistical "is this UTF-16?"
// test stops looking. Some are UTF-16, with NULs as zero units or a stray zero byte that moves
// every later byte into the other half of a character.
std::string NulFile(Rng& r, const std::vector<std::string_view>& sections) {
    Lines lines;
    for (uint32_t s = r.Percent(75) ? 1 : 2; s > 0; --s) {
        const std::string_view section = sections[r.Below(static_cast<uint32_t>(sections.size()))];
        lines.push_back("[" + std::string(section) + "]");
        std::vector<const SettingKey*> here;
        for (const SettingKey& k : AllSettingKeys()) {
            if (k.section == section) here.push_back(&k);
        }
        for (uint32_t n = r.Between(1, 4); n > 0 && !here.empty(); --n) {
            const SettingKey& k = *here[r.Below(static_cast<uint32_t>(here.size()))];
            const uint32_t value = r.Below(300);
            lines.push_back(r.Percent(80) ? std::string(k.key) + "=" + std::to_string(value) : KeyLine(r, k.key));
        }
        if (r.Percent(30)) lines.push_back("; a note");
    }
    // A line of a kind picked at random, and a place on it.
    auto lineOf = [&](bool header) -> std::string& {
        std::vector<size_t> matching;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (!lines[i].empty() && (lines[i][0] == '[') == header) matching.push_back(i);
        }
        return lines[matching.empty() ? 0 : matching[r.Below(static_cast<uint32_t>(matching.size()))]];
    };
    auto between = [&](size_t from, size_t to) { return from + r.Below(static_cast<uint32_t>(to - from + 1)); };
    bool first = false, last = false;
    for (uint32_t n = r.Between(1, 3); n > 0; --n) {
        const std::string nul = r.Percent(85) ? std::string(1, '\0') : std::string(r.Between(2, 40), '\0');
        switch (r.Below(10)) {
            case 0:
            case 1:
            case 2: {  // in a value, at its start, inside it or at its end
                std::string& line = lineOf(false);
                const size_t eq = line.find('=');
                if (eq != std::string::npos) line.insert(between(eq + 1, line.size()), nul);
                break;
            }
            case 3: {  // in a key's name
                std::string& line = lineOf(false);
                const size_t eq = line.find('=');
                line.insert(between(0, eq == std::string::npos ? line.size() : eq), nul);
                break;
            }
            case 4: {  // in a header's name, before its '[' or after its ']'
                std::string& line = lineOf(true);
                const uint32_t where = r.Below(3);
                line.insert(where == 0 ? between(1, line.size() - 1) : where == 1 ? 0 : line.size(), nul);
                break;
            }
            case 5: lines.insert(lines.begin() + between(0, lines.size()), "; " + nul + " a note"); break;
            case 6: lines.insert(lines.begin() + between(1, lines.size()), nul); break;
            case 7: first = true; break;
            default: last = true; break;
        }
    }
    if (r.Percent(25)) {  // a long comment, before or after the NULs
        static constexpr uint32_t sizes[] = {252, 508, 1020};
        const uint32_t size = r.Pick(sizes);
        const uint32_t more = r.Below(9);
        std::string pad = "; " + std::string(size + more, 'x');
        lines.insert(lines.begin() + between(0, lines.size()), std::move(pad));
    }
    static constexpr const char* ends[] = {"\n", "\r\n", "\r"};
    const char* end = r.Pick(ends);
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i];
        if (i + 1 < lines.size() || r.Percent(70)) text += end;
    }
    if (first) text.insert(0, 1, '\0');
    if (last) text += '\0';
    const uint32_t encoding = r.Below(100);
    if (encoding < 70) {
        // An odd or an even length, whichever was not there: a byte that changes nothing.
        if (r.Percent(50)) {
            static constexpr std::string_view flips[] = {"\n", " ", std::string_view("\0", 1), "\r"};
            text += r.Pick(flips);
        }
        return text;
    }
    if (encoding < 82) return "\xEF\xBB\xBF" + text;
    const bool little = r.Percent(60);
    std::string bytes = (little ? "\xFF\xFE" : "\xFE\xFF") + Utf16(text, little);
    for (uint32_t stray = r.Percent(50) ? r.Between(1, 2) : 0; stray > 0; --stray)
        bytes.insert(between(2, bytes.size()), 1, '\0');
    return bytes;
}

// The seed with the most keys to read (the shipped file, which sets every one): most corpus files
// are small and hold a key or two.
const std::string& Richest(std::span<const std::string> seeds) {
    const std::string* richest = &seeds.front();
    for (const std::string& s : seeds) {
        if (std::count(s.begin(), s.end(), '=') > std::count(richest->begin(), richest->end(), '=')) richest = &s;
    }
    return *richest;
}

}  // namespace

std::string GenerateSettingsFile(uint64_t runSeed, uint64_t index, std::span<const std::string> seeds) {
    // Each file its own stream, so that one file can be made again without the ones before it.
    Rng r(runSeed ^ (index * 0xD1B54A32D192ED03ull));
    r.Next();
    static const std::vector<std::string_view> sections = SectionNames();

    const uint32_t origin = seeds.empty() ? 99 : r.Below(100);
    if (origin < 10) {  // a hand-made file as it is, bytes and encoding, with a few bytes changed
        std::string bytes = seeds[r.Below(static_cast<uint32_t>(seeds.size()))];
        MutateBytes(r, bytes, r.Between(1, 8));
        return bytes;
    }
    if (origin < 16) return NulFile(r, sections);
    Lines lines = origin < 35   ? SplitLines(SeedText(Richest(seeds)))
                  : origin < 65 ? SplitLines(SeedText(seeds[r.Below(static_cast<uint32_t>(seeds.size()))]))
                                : FromScratch(r, sections);
    MutateLines(r, lines, sections);
    Stress(r, lines, sections);
    std::string bytes = Encode(r, JoinLines(r, lines));
    if (r.Percent(20)) MutateBytes(r, bytes, r.Between(1, 6));
    return bytes;
}

}  // namespace wm::parity
