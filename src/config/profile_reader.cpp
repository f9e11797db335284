#include "config/profile_reader.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace wm {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

}  // namespace

ProfileFile ProfileFile::FromText(std::string_view text) {
    ProfileFile file;
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::string current;
    bool inSection = false;
    int number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        line = Trim(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '[') {
            const size_t close = line.find(']');
            std::string_view name = line.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1);
            current = std::string(Trim(name));
            inSection = true;
            file.sections_.push_back({number, current});
            continue;
        }
        if (!inSection) continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos) continue;
        file.lines_.push_back({number, current, std::string(Trim(line.substr(0, eq))),
                               std::string(Trim(line.substr(eq + 1)))});
    }
    return file;
}

ProfileFile ProfileFile::FromPath(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return {};
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return FromText(buffer.str());
}

std::optional<std::string> ProfileFile::RawValue(std::string_view section, std::string_view key) const {
    for (const Line& l : lines_) {
        if (EqualsNoCase(l.section, Trim(section)) && EqualsNoCase(l.key, Trim(key))) return l.value;
    }
    return std::nullopt;
}

uint32_t ParseProfileNumber(std::string_view value) {
    value = Trim(value);
    bool negative = false;
    if (!value.empty() && (value.front() == '+' || value.front() == '-')) {
        negative = value.front() == '-';
        value.remove_prefix(1);
    }
    uint32_t result = 0;  // unsigned: a number beyond 32 bits wraps, as the platform's does
    for (char c : value) {
        if (c < '0' || c > '9') break;
        result = result * 10u + static_cast<uint32_t>(c - '0');
    }
    return negative ? 0u - result : result;
}

uint32_t ProfileFile::GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const {
    const std::optional<std::string> raw = RawValue(section, key);
    if (!raw) return static_cast<uint32_t>(defaultValue);
    return ParseProfileNumber(*raw);
}

}  // namespace wm
