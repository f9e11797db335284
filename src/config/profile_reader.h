// A portable reader of Windows profile (INI) files, for builds where the platform's
// GetPrivateProfileIntA is not available (the stand-in host, the simulator, the linter). It answers
// integer keys exactly as the platform reader does, quirks included, so that a settings file means
// the same on Linux as in the game; the Wine check holds the two to that over a corpus of awkward
// files (tests/ini-corpus).
//
// How the platform reads a file:
//   - Text: a UTF-8 or UTF-16 (either byte order) byte-order mark selects that encoding; otherwise
//     bytes. Lines end at LF, CR or CRLF. Blanks (space, tab, VT, FF, CR, LF and ^Z) are trimmed
//     around lines, names and values.
//   - "[name]" starts a section named by the trimmed text up to the last ']' on the line; anything
//     after it is ignored. A line starting with '[' but without a later ']' is an ordinary line.
//   - Every other line is a key: the trimmed text before the first '=' is its name, the trimmed text
//     after it its value. A line without '=' is a key without a value. Lines starting with ';' are
//     no exception: they are keys whose names no lookup asks for.
//   - Names compare without regard to case, up to a NUL byte. Only the first section of a name is
//     searched, and in it only the first key of a name: later duplicates are never seen.
//   - Integer value: one pair of matching quotes around the value is dropped, then only the first
//     29 characters count (the platform reads into a 30-character buffer and, for a quoted value,
//     then drops the last character it copied when the value with its closing quote was at most 30
//     characters long: so a closing quote, or a digit at exactly 30). An empty result, a key
//     without '=' or a missing key gives the default; otherwise the number is parsed as below.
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
    // Parses the bytes of a profile file.
    static ProfileFile FromText(std::string_view text);
    // Reads a file; a file that cannot be read behaves as an empty one, so every key gives its
    // default, exactly like the platform reader.
    static ProfileFile FromPath(const std::string& path);

    // The value text of the key the platform finds for this section and key (trimmed, as written;
    // empty for a key line without '='), or nothing when there is none.
    std::optional<std::string> RawValue(std::string_view section, std::string_view key) const;
    // GetPrivateProfileIntA's answer for a key.
    uint32_t GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const;

    struct Line {
        int number = 0;            // 1-based line number in the file
        std::string section;       // the section it sits in, trimmed, without brackets ("" before any)
        std::string key;           // as written, trimmed
        std::string value;         // as written, trimmed; empty when the line has no '='
    };
    // Every key line in file order, with the section it sits in (for the linter). Only the first
    // section of a name and the first key of a name in it count; see above.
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

// The platform's conversion of a value text to an unsigned integer: leading characters up to and
// including the space skipped, one sign, a lower-case "0x", "0o" or "0b" prefix choosing base 16, 8
// or 2 (else base 10), then digits up to the first character that is not one, the result wrapping
// modulo 2^32 and negated for '-'. Text without digits is 0.
uint32_t ParseProfileNumber(std::string_view value);

}  // namespace wm
