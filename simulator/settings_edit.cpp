#include "simulator/settings_edit.h"

#include <algorithm>
#include <cctype>

#include "config/profile_reader.h"

namespace wm::sim {

namespace {

struct TextLine {
    std::string body, end;
};

std::vector<TextLine> SplitLines(std::string_view text) {
    std::vector<TextLine> lines;
    size_t at = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        const size_t endLength = text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n' ? 2 : 1;
        lines.push_back({std::string(text.substr(at, i - at)), std::string(text.substr(i, endLength))});
        i += endLength - 1;
        at = i + 1;
    }
    if (at < text.size() || lines.empty()) lines.push_back({std::string(text.substr(at)), ""});
    return lines;
}

std::string Join(const std::vector<TextLine>& lines) {
    std::string out;
    for (const TextLine& l : lines) out += l.body + l.end;
    return out;
}

// The line end most lines have (CRLF when they tie, as the game's own files are written).
std::string UsualEnd(const std::vector<TextLine>& lines) {
    int crlf = 0, lf = 0, cr = 0;
    for (const TextLine& l : lines) {
        crlf += l.end == "\r\n";
        lf += l.end == "\n";
        cr += l.end == "\r";
    }
    return lf > crlf && lf >= cr ? "\n" : cr > crlf && cr > lf ? "\r" : "\r\n";
}

bool Blank(char c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || c == '\x1a'; }

std::string Upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return s;
}

}  // namespace

std::optional<std::string> WithValues(std::string_view text, const std::vector<ValueChange>& changes, std::string& problem) {
    if (text.size() >= 2 && ((text[0] == '\xFF' && text[1] == '\xFE') || (text[0] == '\xFE' && text[1] == '\xFF'))) {
        problem = "the file is in UTF-16: save it as UTF-8 or ANSI to have the proposal written into it";
        return std::nullopt;
    }
    std::string current(text);
    for (const ValueChange& c : changes) {
        const SettingKey& key = KeyOf(c.key);
        const std::string value = std::to_string(c.value);
        const ProfileFile file = ProfileFile::FromText(current);
        const ProfileFile::Line* line = file.Find(key.section, key.key);
        std::vector<TextLine> lines = SplitLines(current);
        if (line && line->number >= 1 && static_cast<size_t>(line->number) <= lines.size()) {
            std::string& body = lines[static_cast<size_t>(line->number - 1)].body;
            const size_t eq = body.find('=');
            if (eq == std::string::npos) {
                size_t to = body.size();
                while (to > 0 && Blank(body[to - 1])) --to;
                body = body.substr(0, to) + "=" + value;
            } else {
                size_t from = eq + 1, to = body.size();
                while (from < to && Blank(body[from])) ++from;
                while (to > from && Blank(body[to - 1])) --to;
                body = body.substr(0, from) + value + body.substr(to);
            }
            current = Join(lines);
            continue;
        }
        const std::string eol = UsualEnd(lines);
        int header = 0;  // 1-based line of the section's (first) header
        for (const ProfileFile::SectionLine& s : file.SectionLines())
            if (s.earlier == 0 && Upper(std::string(s.Name())) == key.section) header = s.number;
        const TextLine added{std::string(key.key) + "=" + value, eol};
        if (header == 0) {
            if (!lines.back().body.empty() && lines.back().end.empty()) lines.back().end = eol;
            if (lines.back().body.empty() && lines.back().end.empty()) lines.pop_back();
            lines.push_back({std::string("[") + key.section + "]", eol});
            lines.push_back(added);
        } else {
            size_t end = static_cast<size_t>(header);  // index of the line after the header
            auto isHeader = [](const std::string& b) {
                size_t s = 0;
                while (s < b.size() && Blank(b[s])) ++s;
                return s < b.size() && b[s] == '[' && b.find(']', s) != std::string::npos;
            };
            while (end < lines.size() && !isHeader(lines[end].body)) ++end;
            size_t at = end;
            while (at > static_cast<size_t>(header) &&
                   lines[at - 1].body.find_first_not_of(" \t\v\f\x1a") == std::string::npos)
                --at;
            if (at > 0 && lines[at - 1].end.empty()) lines[at - 1].end = eol;
            lines.insert(lines.begin() + static_cast<long>(at), added);
        }
        current = Join(lines);
    }
    return current;
}

}  // namespace wm::sim
