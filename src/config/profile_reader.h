// A portable reader of Windows profile (INI) files, for builds where the platform's
// GetPrivateProfileIntA is not available (the stand-in host, the simulator, the linter). It answers
// integer keys the way the platform reader does for everything the settings need.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wm {

class ProfileFile {
public:
    ProfileFile() = default;
    // Parses the text of a profile file (LF or CRLF line ends, optional UTF-8 byte-order mark).
    static ProfileFile FromText(std::string_view text);
    // Reads a file; a file that cannot be read behaves as an empty one, so every key gives its
    // default, exactly like the platform reader.
    static ProfileFile FromPath(const std::string& path);

    // The raw value text of a key, as the platform would hand it to its number parser.
    std::optional<std::string> RawValue(std::string_view section, std::string_view key) const;
    // GetPrivateProfileIntA's answer for a key.
    uint32_t GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const;

    struct Line {
        int number = 0;            // 1-based line number in the file
        std::string section;       // as written, without brackets
        std::string key;           // as written, trimmed
        std::string value;         // as written, trimmed
    };
    // Every key line in file order, with the section it sits in (for the linter).
    const std::vector<Line>& KeyLines() const { return lines_; }
    struct SectionLine {
        int number = 0;
        std::string name;
    };
    const std::vector<SectionLine>& SectionLines() const { return sections_; }

private:
    std::vector<Line> lines_;
    std::vector<SectionLine> sections_;
};

// The platform's conversion of a value text to an unsigned integer (sign, digits, wrap-around).
uint32_t ParseProfileNumber(std::string_view value);

}  // namespace wm
