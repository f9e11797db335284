#include "config/profile_reader.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>

namespace wm {

namespace {

// The platform reads values into a buffer of this many characters, the terminating NUL included.
constexpr size_t ValueBufferChars = 30;

// What the platform trims: the ASCII white space and ^Z (an old end-of-file mark). Other control
// characters and every non-ASCII character, Unicode spaces included, count as text.
bool IsProfileBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsProfileBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsProfileBlank(s.back())) s.remove_suffix(1);
    return s;
}

// The platform's strings end at a NUL character, whatever follows it on the line.
std::string_view UpToNul(std::string_view s) { return s.substr(0, s.find('\0')); }

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) return false;
    }
    return true;
}

void AppendUtf8(std::string& out, uint32_t unit) {
    if (unit < 0x80) {
        out += static_cast<char>(unit);
    } else if (unit < 0x800) {
        out += static_cast<char>(0xC0 | (unit >> 6));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (unit >> 12));
        out += static_cast<char>(0x80 | ((unit >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (unit & 0x3F));
    }
}

// The file's text as bytes in which every ASCII character stands for itself. A UTF-16 file is
// converted unit by unit (non-ASCII units become UTF-8 sequences; no name or number the reader
// looks for contains one); an odd last byte is a character of its own, in either byte order. The
// platform pairs that byte with whatever follows its copy of the file in memory, which reads the
// same only when that is a zero; nothing here can know (docs/settings-reader.md).
std::string DecodeText(std::string_view bytes, ProfileEncoding& encoding) {
    const bool littleEndian = bytes.substr(0, 2) == "\xFF\xFE";
    const bool bigEndian = bytes.substr(0, 2) == "\xFE\xFF";
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") {
        encoding = ProfileEncoding::Utf8Bom;
        return std::string(bytes.substr(3));
    }
    if (!littleEndian && !bigEndian) {
        encoding = ProfileEncoding::Bytes;
        return std::string(bytes);
    }
    encoding = littleEndian ? ProfileEncoding::Utf16Le : ProfileEncoding::Utf16Be;
    std::string out;
    out.reserve(bytes.size() / 2);
    for (size_t i = 2; i < bytes.size(); i += 2) {
        const uint32_t first = static_cast<unsigned char>(bytes[i]);
        if (i + 1 == bytes.size()) {
            AppendUtf8(out, first);
            break;
        }
        const uint32_t second = static_cast<unsigned char>(bytes[i + 1]);
        AppendUtf8(out, littleEndian ? first | (second << 8) : (first << 8) | second);
    }
    return out;
}

// GetPrivateProfileIntA's answer for a value text, or nothing when it gives the caller's default.
std::optional<uint32_t> IntegerOf(std::string_view value) {
    const std::string_view text = ProfileIntegerText(value);
    if (text.empty()) return std::nullopt;
    return ParseProfileNumber(text);
}

// Names as lookups compare them (up to a NUL, without regard to case), for telling the first line
// of a name from later ones. The views point into the decoded text, so no name is copied.
struct NameHash {
    size_t operator()(std::string_view name) const {
        uint64_t h = 14695981039346656037u;  // FNV-1a over the lower-case name
        for (const char c : UpToNul(name)) h = (h ^ static_cast<unsigned char>(Lower(c))) * 1099511628211u;
        return static_cast<size_t>(h);
    }
};
struct SameName {
    bool operator()(std::string_view a, std::string_view b) const { return EqualsNoCase(UpToNul(a), UpToNul(b)); }
};
using FirstLines = std::unordered_map<std::string_view, int, NameHash, SameName>;

// A line that would be a section header but for the NULs before its '[': the platform's header
// test looks at the line's first character, and a NUL is not a blank.
bool HeaderBehindNul(std::string_view line) {
    if (line.empty() || line.front() != '\0') return false;  // a trimmed line: a NUL comes first
    size_t i = 0;
    while (i < line.size() && (line[i] == '\0' || IsProfileBlank(line[i]))) ++i;
    return i < line.size() && line[i] == '[' && line.find(']', i + 1) != std::string_view::npos;
}

}  // namespace

ProfileFile ProfileFile::FromText(std::string_view bytes) {
    ProfileFile file;
    const std::string decoded = DecodeText(bytes, file.encoding_);
    std::string_view text = decoded;
    // The first header of each name, and the first key of each name in the current section.
    FirstLines firstHeader;
    FirstLines firstKey;
    std::string current;
    int header = 0;
    bool searched = true;
    int number = 0;
    while (!text.empty()) {
        size_t end = text.find_first_of("\r\n");
        std::string_view line = text.substr(0, end);
        if (end == std::string_view::npos) {
            text = {};
        } else {
            // CRLF is one line end; a lone CR or LF is one too.
            if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
            text.remove_prefix(end + 1);
        }
        ++number;
        line = Trim(line);
        if (line.empty()) continue;
        if (line.front() == '[') {
            const size_t close = line.rfind(']');
            if (close != std::string_view::npos && close > 0) {
                const std::string_view name = Trim(line.substr(1, close - 1));
                current = std::string(name);
                header = number;
                const auto [first, fresh] = firstHeader.emplace(name, number);
                // A lookup names a section, so one without a name is never searched.
                searched = fresh && !UpToNul(name).empty();
                firstKey.clear();
                file.sections_.push_back({number, current, fresh ? 0 : first->second});
                if (name.find('\0') != std::string_view::npos) file.nuls_.push_back({number, NulCut::SectionName});
                continue;
            }
        }
        const bool hidesHeader = HeaderBehindNul(line);
        if (hidesHeader) file.nuls_.push_back({number, NulCut::Header});
        Line entry;
        entry.number = number;
        entry.section = current;
        entry.header = header;
        entry.sectionSearched = searched;
        const size_t eq = line.find('=');
        entry.hasEquals = eq != std::string_view::npos;
        const std::string_view key = entry.hasEquals ? Trim(line.substr(0, eq)) : line;
        entry.key = std::string(key);
        if (entry.hasEquals) entry.value = std::string(Trim(line.substr(eq + 1)));
        entry.integer = IntegerOf(entry.value);
        if (!hidesHeader && key.find('\0') != std::string_view::npos) file.nuls_.push_back({number, NulCut::KeyName});
        if (entry.value.find('\0') != std::string::npos) file.nuls_.push_back({number, NulCut::Value});
        const auto [first, fresh] = firstKey.emplace(key, number);
        entry.earlier = fresh ? 0 : first->second;
        file.lines_.push_back(std::move(entry));
    }
    return file;
}

ProfileFile ProfileFile::FromPath(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in) return {};
    std::string bytes;
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, in)) > 0;) bytes.append(chunk, n);
    std::fclose(in);
    return FromText(bytes);
}

const ProfileFile::Line* ProfileFile::Find(std::string_view section, std::string_view key) const {
    const std::string_view wantedSection = Trim(section);
    const std::string_view wantedKey = Trim(key);
    // The lines of a section are those between its header and the next one. Lines before the first
    // header form a section without a name, which comes before every other.
    int header = 0;
    if (!wantedSection.empty()) {
        const auto s = std::find_if(sections_.begin(), sections_.end(),
                                    [&](const SectionLine& h) { return EqualsNoCase(h.Name(), wantedSection); });
        if (s == sections_.end()) return nullptr;
        header = s->number;
    }
    auto l = std::lower_bound(lines_.begin(), lines_.end(), header,
                              [](const Line& line, int h) { return line.header < h; });
    for (; l != lines_.end() && l->header == header; ++l) {
        if (EqualsNoCase(l->Name(), wantedKey)) return &*l;
    }
    return nullptr;
}

std::string_view ProfileIntegerText(std::string_view value) {
    value = UpToNul(value);
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    if (quoted) value.remove_prefix(1);
    std::string_view copied = value.substr(0, ValueBufferChars - 1);
    // The platform drops the last copied character whenever the rest of a quoted value fit the
    // buffer. That is the closing quote, except for a value of exactly 30 characters, which was cut
    // before its closing quote and so loses its last digit instead.
    if (quoted && value.size() <= ValueBufferChars) copied.remove_suffix(1);
    return copied;
}

ProfileNumberScan ScanProfileNumber(std::string_view value) {
    ProfileNumberScan scan;
    size_t i = 0;
    while (i < value.size() && static_cast<unsigned char>(value[i]) <= ' ') ++i;
    if (i < value.size() && (value[i] == '+' || value[i] == '-')) {
        scan.negative = value[i] == '-';
        ++i;
    }
    if (i + 1 < value.size() && value[i] == '0') {
        const char prefix = value[i + 1];
        scan.base = prefix == 'x' ? 16 : prefix == 'o' ? 8 : prefix == 'b' ? 2 : 10;
        if (scan.base != 10) i += 2;
    }
    scan.digitsBegin = i;
    for (; i < value.size(); ++i) {
        const char c = value[i];
        uint32_t digit = 36;
        if (c >= '0' && c <= '9') digit = static_cast<uint32_t>(c - '0');
        else if (c >= 'a' && c <= 'z') digit = static_cast<uint32_t>(c - 'a') + 10;
        else if (c >= 'A' && c <= 'Z') digit = static_cast<uint32_t>(c - 'A') + 10;
        if (digit >= scan.base) break;
        scan.wrapped = scan.wrapped * scan.base + digit;  // unsigned: wraps, as the platform's does
        if (scan.fits && scan.wide <= (UINT64_MAX - digit) / scan.base) scan.wide = scan.wide * scan.base + digit;
        else scan.fits = false;
    }
    scan.digitsEnd = i;
    return scan;
}

uint32_t ParseProfileNumber(std::string_view value) {
    const ProfileNumberScan scan = ScanProfileNumber(value);
    return scan.negative ? 0u - scan.wrapped : scan.wrapped;
}

uint32_t ProfileFile::GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const {
    const Line* line = Find(section, key);
    return line && line->integer ? *line->integer : static_cast<uint32_t>(defaultValue);
}

}  // namespace wm
