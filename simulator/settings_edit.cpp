#include "simulator/settings_edit.h"

#include <vector>

#include "config/profile_reader.h"

namespace wm::sim {

namespace {

// The blanks the reader trims around names and values.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a'; }

// A line of the text as the reader splits it: its body, then its line end (LF, CR or CRLF; none on
// a last line without one). A line end at the very end of the text starts no further line.
struct TextLine {
    size_t begin = 0;
    size_t bodyEnd = 0;
    size_t end = 0;
};

std::vector<TextLine> SplitLines(std::string_view text) {
    std::vector<TextLine> lines;
    size_t at = 0;
    while (at < text.size()) {
        TextLine line;
        line.begin = at;
        const size_t brk = text.find_first_of("\r\n", at);
        line.bodyEnd = brk == std::string_view::npos ? text.size() : brk;
        line.end = line.bodyEnd;
        if (line.end < text.size()) line.end += text[line.end] == '\r' && line.end + 1 < text.size() && text[line.end + 1] == '\n' ? 2 : 1;
        lines.push_back(line);
        at = line.end;
    }
    return lines;
}

// The line end most of the file's lines have; CRLF, the Windows one, when it is a tie or none.
std::string_view UsualLineEnd(std::string_view text, const std::vector<TextLine>& lines) {
    size_t crlf = 0, lf = 0, cr = 0;
    for (const TextLine& l : lines) {
        const std::string_view end = text.substr(l.bodyEnd, l.end - l.bodyEnd);
        crlf += end == "\r\n";
        lf += end == "\n";
        cr += end == "\r";
    }
    if (lf > crlf && lf >= cr) return "\n";
    if (cr > crlf && cr > lf) return "\r";
    return "\r\n";
}

bool IsBlankLine(std::string_view body) {
    for (const char c : body)
        if (!IsBlank(c)) return false;
    return true;
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

// The value replaced on the line the reader finds the key on.
std::string ReplacedOnLine(std::string_view text, const TextLine& line, std::string_view value) {
    const std::string_view body = text.substr(line.begin, line.bodyEnd - line.begin);
    std::string out(text.substr(0, line.begin));
    const size_t eq = body.find('=');
    if (eq == std::string_view::npos) {
        size_t to = body.size();
        while (to > 0 && IsBlank(body[to - 1])) --to;
        out.append(body.substr(0, to)).append("=").append(value);
    } else {
        size_t from = eq + 1;
        size_t to = body.size();
        while (from < to && IsBlank(body[from])) ++from;
        while (to > from && IsBlank(body[to - 1])) --to;
        out.append(body.substr(0, from)).append(value).append(body.substr(to));
    }
    out.append(text.substr(line.bodyEnd));
    return out;
}

// `insert` put in after byte `at`, the line before it given a line end when it had none.
std::string InsertedAt(std::string_view text, size_t at, std::string_view eol, const std::string& insert) {
    std::string out(text.substr(0, at));
    if (!out.empty() && out.back() != '\n' && out.back() != '\r') out.append(eol);
    out.append(insert);
    out.append(text.substr(at));
    return out;
}

}  // namespace

std::optional<std::string> WithSettingValue(std::string_view text, std::string_view section, std::string_view key,
                                            std::string_view value) {
    if (value.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos || section.empty() || key.empty())
        return std::nullopt;
    const ProfileFile file = ProfileFile::FromText(text);
    const std::vector<TextLine> lines = SplitLines(text);
    if (const ProfileFile::Line* found = file.Find(section, key))
        return ReplacedOnLine(text, lines[static_cast<size_t>(found->number - 1)], value);

    const std::string_view eol = UsualLineEnd(text, lines);
    const std::string keyLine = std::string(key) + "=" + std::string(value) + std::string(eol);
    // The section lookups search is the first header of the name.
    const std::vector<ProfileFile::SectionLine>& headers = file.SectionLines();
    size_t h = 0;
    while (h < headers.size() && !SameName(headers[h].Name(), section)) ++h;
    if (h == headers.size())
        return InsertedAt(text, text.size(), eol, "[" + std::string(section) + "]" + std::string(eol) + keyLine);

    // After the section's last line that is not blank, before the next header.
    const size_t first = static_cast<size_t>(headers[h].number);  // 0-based: the line after the header
    const size_t next = h + 1 < headers.size() ? static_cast<size_t>(headers[h + 1].number - 1) : lines.size();
    size_t after = first;
    for (size_t i = first; i < next; ++i)
        if (!IsBlankLine(text.substr(lines[i].begin, lines[i].bodyEnd - lines[i].begin))) after = i + 1;
    return InsertedAt(text, lines[after - 1].end, eol, keyLine);
}

bool IsUtf16(std::string_view text) {
    return text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'));
}

std::optional<std::string> WithValues(std::string_view text, const std::vector<ValueChange>& changes, std::string& problem) {
    if (IsUtf16(text)) {
        problem = Utf16Refused;
        return std::nullopt;
    }
    std::string current(text);
    for (const ValueChange& c : changes) {
        const SettingKey& key = KeyOf(c.key);
        std::optional<std::string> next = WithSettingValue(current, key.section, key.key, std::to_string(c.value));
        if (!next) {
            problem = "cannot set " + std::string(key.key);
            return std::nullopt;
        }
        current = std::move(*next);
    }
    return current;
}

}  // namespace wm::sim
