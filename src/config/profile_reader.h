// A portable reader of Windows profile (INI) files, for builds where the platform's
// GetPrivateProfileIntA is not available (the stand-in host, the simulator), and for the settings
// checker everywhere. It answers integer keys exactly as the platform reader does, quirks included,
// so that a settings file means the same on Linux as in the game; the Wine check holds the two to
// that over a corpus of awkward files (tests/ini-corpus). Besides lookups it lists every line as the
// platform reads it (section, key, value, the number it gives, whether a lookup can reach it), so
// that the checker judges the file the platform sees, in whatever encoding it was saved.
//
// How the platform reads a file:
//   - Text: a UTF-8 or UTF-16 (either byte order) byte-order mark selects that encoding; otherwise
//     bytes. Lines end at LF, CR or CRLF. Blanks (space, tab, VT, FF, CR, LF and ^Z) are trimmed
//     around lines, names and values.
//   - NUL characters: only the mark chooses the encoding, so a NUL never changes how the file as a
//     whole is read, whatever the file's size, its length being odd or even, or the number and
//     places of its NULs (the platform's "is this UTF-16?" statistics would call many such files
//     UTF-16; its reader does not ask them). A NUL ends the name or value it stands in (below), and
//     a NUL before a header's '[' makes that line an ordinary one, so the lines under it stay in the
//     section above. In a UTF-16 file a NUL is a zero unit; a single stray zero byte instead moves
//     every later byte into the other half of a character, line ends included, up to the next
//     stray byte.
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

// How the bytes of a file were taken, chosen by its byte-order mark.
enum class ProfileEncoding { Bytes, Utf8Bom, Utf16Le, Utf16Be };

class ProfileFile {
public:
    ProfileFile() = default;
    // Parses the bytes of a profile file.
    static ProfileFile FromText(std::string_view text);
    // Reads a file; a file that cannot be read behaves as an empty one, so every key gives its
    // default, exactly like the platform reader.
    static ProfileFile FromPath(const std::string& path);

    // A key line: every line that is neither blank nor a section header, comments included.
    struct Line {
        int number = 0;               // 1-based line number in the file
        std::string section;          // the section it sits in, trimmed, without brackets ("" before any)
        int header = 0;               // the line of that section's header, 0 before any
        bool sectionSearched = true;  // false when lookups never search this section: its header
                                      // repeats an earlier name, or its name is empty
        std::string key;              // as written, trimmed
        bool hasEquals = false;
        std::string value;            // as written, trimmed; empty when the line has no '='
        // GetPrivateProfileIntA's answer when this is the line it finds; none when it gives the
        // caller's default (no '=', an empty value, empty quotes, a value starting with NUL).
        std::optional<uint32_t> integer;
        // The line of the first key of the same name in the same section, which lookups find
        // instead of this one; 0 when this is that first key.
        int earlier = 0;

        // The names as lookups compare them (without regard to case): up to a NUL.
        std::string_view Name() const { return std::string_view(key).substr(0, key.find('\0')); }
        std::string_view SectionName() const { return std::string_view(section).substr(0, section.find('\0')); }
    };
    struct SectionLine {
        int number = 0;
        std::string name;  // trimmed, without brackets
        // The line of the first header of the same name, the only one lookups search; 0 when this
        // is that first header.
        int earlier = 0;

        std::string_view Name() const { return std::string_view(name).substr(0, name.find('\0')); }
    };

    // What a NUL character on a line changes in the platform's reading. The text after the NUL in
    // that name or value is never read; a line can hold one in its key's name and one in its value.
    enum class NulCut {
        SectionName,  // the header's name is read up to the NUL
        KeyName,      // the key's name is read up to the NUL (comment lines are keys too)
        Value,        // the value is read up to the NUL
        Header,       // a NUL before the '[' of a header: the line is no header, so the lines
                      // below it belong to the section above (or to none, before the first header)
    };
    struct NulSite {
        int number = 0;  // the line
        NulCut cut = NulCut::Value;
    };

    ProfileEncoding Encoding() const { return encoding_; }
    // Every key line and every section header, each in file order.
    const std::vector<Line>& KeyLines() const { return lines_; }
    const std::vector<SectionLine>& SectionLines() const { return sections_; }
    // Every name or value that a NUL character cuts short, and every header it hides, in line
    // order. A NUL after a header's last ']' is in text the platform ignores anyway: not listed.
    const std::vector<NulSite>& NulSites() const { return nuls_; }

    // The line the platform finds for this section and key, or null when there is none. Only the
    // first section of a name and the first key of a name in it count; see above.
    const Line* Find(std::string_view section, std::string_view key) const;
    // GetPrivateProfileIntA's answer for a key.
    uint32_t GetInt(std::string_view section, std::string_view key, int32_t defaultValue) const;

private:
    ProfileEncoding encoding_ = ProfileEncoding::Bytes;
    std::vector<Line> lines_;
    std::vector<SectionLine> sections_;
    std::vector<NulSite> nuls_;
};

// The part of a value text the platform hands to its number parser: up to a NUL, one pair of
// matching quotes dropped, at most 29 characters, with the platform's way of dropping the closing
// quote (see above). The rest of a longer value is never read.
std::string_view ProfileIntegerText(std::string_view value);

// The platform's conversion of a value text to an unsigned integer: leading characters up to and
// including the space skipped, one sign, a lower-case "0x", "0o" or "0b" prefix choosing base 16, 8
// or 2 (else base 10), then digits up to the first character that is not one, the result wrapping
// modulo 2^32 and negated for '-'. Text without digits is 0.
uint32_t ParseProfileNumber(std::string_view value);

// That conversion told in full, for a reader of the file who wants to know what the text seems to
// say besides what the platform reads: where the digits are and what they spell. The platform's
// answer is `wrapped`, negated for `negative`.
struct ProfileNumberScan {
    bool negative = false;
    uint32_t base = 10;
    size_t digitsBegin = 0;  // after the skipped characters, the sign and the prefix
    size_t digitsEnd = 0;    // the first character that is not a digit; digitsBegin when none is
    uint32_t wrapped = 0;    // the digits' value modulo 2^32
    uint64_t wide = 0;       // the digits' value, while it fits 64 bits
    bool fits = true;        // false when the digits spell more than 64 bits hold
};
ProfileNumberScan ScanProfileNumber(std::string_view value);

}  // namespace wm
