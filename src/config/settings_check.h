// Checks a settings file before the game reads it: what the script would silently ignore, refuse
// or misread, and what a setting will really do where that differs from what the file seems to say,
// with the line it is on. The file is read line by line through the portable profile reader, so the
// checker judges what the game's reader sees, in any encoding it tells apart.
// Standard library only and no streams, so the script itself can run it.
//
// Three severities. An error: the game will do something other than what the file says or plainly
// means (a timing it reads as 0, a number it reads differently, a file it cannot use). A warning:
// odd, but the game does what the file says. A note: a deliberate choice with a consequence worth
// knowing (a singing key no keyboard has switches singing off).
#pragma once

#include <string>
#include <optional>
#include <string_view>
#include <vector>

namespace wm {

struct Finding {
    // Note comes last so that the first two keep their values.
    enum class Severity { Warning, Error, Note };
    int line = 0;  // 1-based; 0 when the finding is about the file as a whole
    Severity severity = Severity::Error;
    std::string message;
    // The setting or section the finding is about, as the settings table names it (as the file
    // writes it when the table has no such name); empty when it is about no one setting.
    std::string section;
    std::string key;
    // The finding that leads to this one, as its index in the same list: a misspelt section or key
    // leaves keys missing, and the "missing" findings are its consequences. It always comes before
    // them, and they follow it directly. None for a finding that stands on its own.
    std::optional<size_t> cause;
};

// "error", "warning" or "note", as the findings are printed.
const char* SeverityName(Finding::Severity severity);

// Every finding for the bytes of a settings file: those about the whole file first, then in line
// order, each followed by the findings it leads to. Messages hold no control characters: a NUL or
// another control byte quoted from the file shows as its picture (U+2400 to U+2421, a NUL as "␀"),
// and none runs past 600 bytes (a longer one keeps its start and its end around " ... "). A section
// the file lacks altogether is one finding about the whole file, with the pairs it leaves at 0
// under it. finding_text.h words a finding for every view.
std::vector<Finding> CheckSettingsText(std::string_view text);

// The finding for a settings file that cannot be read at all; `why` is the system's reason.
std::vector<Finding> CheckUnreadableSettingsFile(std::string_view why);

// What the game does with no settings file at all, as one line for the top of every preview and of
// the load log; `path` is where the file was looked for.
std::string NoSettingsFileLine(std::string_view path);

// The known name nearest to `name` among `candidates` (case does not count), or "".
std::string NearestName(std::string_view name, const std::vector<std::string>& candidates);

}  // namespace wm
