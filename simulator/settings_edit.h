// One value of a settings file changed in its text, as the tuner page's form changes it: the rest
// of the file - comments, key order, blanks, line ends - stays byte for byte as it was, so that a
// player who saves gets back their own file with only the value they set. Where the value goes is
// the profile reader's answer (config/profile_reader.h), so the page edits the very line the game
// reads, duplicates, NULs and odd sections included.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"

namespace wm::sim {

// `text` with [section] key set to `value`:
//   - on the line the game reads the key from, the text after its '=' (blanks around it kept)
//     replaced, or "=value" added to a line that has no '=';
//   - when the game finds no such key, on a new line after the last non-blank line of the section
//     it searches (right after the header when the section is empty);
//   - when the file has no such section, a new "[section]" with the key at the end of the file.
// A new line ends with the line end the file uses most (CRLF when it has none). The text is taken as
// the profile reader takes bytes without a UTF-16 byte-order mark: a page hands it over as UTF-8,
// whatever the file's own encoding, and encodes the answer back itself.
// Nothing when `value` cannot stand on one line (a CR, an LF or a NUL in it) or names are empty.
std::optional<std::string> WithSettingValue(std::string_view text, std::string_view section, std::string_view key,
                                            std::string_view value);

// Several of the settings table's keys at once, as the search's proposal is saved (on the command
// line and, through the WebAssembly entry, on the tuner page). None, with the reason in `problem`,
// for bytes in UTF-16 (a byte-order mark), which are not rewritten here.
struct ValueChange {
    SettingId key;
    int value;
};
std::optional<std::string> WithValues(std::string_view text, const std::vector<ValueChange>& changes, std::string& problem);

// Whether bytes start with a UTF-16 byte-order mark (either order), and what a player is told then.
bool IsUtf16(std::string_view text);
inline constexpr std::string_view Utf16Refused =
    "the settings file is in UTF-16: save it as UTF-8 or ANSI to have the proposal written into it";

}  // namespace wm::sim
