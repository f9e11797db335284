// The text of Wobblemere.log: what the module found when it loaded, in words a player can act on.
//
// Composing the text is plain C++ over facts gathered by the platform entry; only writing the file
// is platform code. It runs at load, and for a reload of the settings in the pass that reloads.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"

namespace wm {

struct LoadFacts {
    std::string_view version;
    std::string_view hostModule;  // the script host's file name
    bool hostLoaded = false;      // the host module was in the process at all
    // The host functions that were not found, in the host's own names; empty when the host is
    // complete. Any one missing keeps the script inactive.
    std::span<const std::string_view> missingHostFunctions;
    std::string_view settingsPath;               // the full path the settings were looked for at
    std::optional<std::string_view> settingsText;  // the file's bytes; nothing when it was not there
    // The values the script stored at load, one per key of AllSettingKeys(), in its order.
    std::span<const int32_t> values;
};

// At most this many of the checker's findings are listed; the rest are counted.
inline constexpr size_t MaxLoggedFindings = 100;

// The whole log, CRLF line ends (it is read in Notepad).
std::string ComposeLoadLog(const LoadFacts& facts);

// A setting whose stored value is not the shipped file's.
struct SettingDifference {
    const SettingKey* key = nullptr;
    int32_t value = 0;    // as stored (durations in ms)
    int32_t shipped = 0;  // the shipped Wobblemere.ini's, stored the same way
};

// The keys whose value in `values` (one per key of AllSettingKeys(), in its order) differs from the
// shipped Wobblemere.ini's, in that order. The log and the simulator's report page list the same ones.
std::vector<SettingDifference> SettingsChangedFromShipped(std::span<const int32_t> values);

// A stored value as the file writes it: "71", or "2.5 s" for a duration kept as 2500 ms.
std::string SettingValueText(SettingKind kind, int32_t stored);

// What a reload of the settings (the reload key) found, for the section it adds to the log.
struct ReloadFacts {
    uint32_t number = 0;         // 1 for the first reload since the module loaded
    uint64_t pass = 0;           // the script's pass that reloaded, counting from 1
    uint32_t pressTick = 0;      // the system tick count (ms) when the key was pressed
    std::string_view localTime;  // the wall-clock time, when the platform gives one; may be empty
    std::string_view settingsPath;
    // False when the profile reader answered no key: the file was gone, unreadable or empty, and
    // the settings in use were kept.
    bool fileRead = false;
    std::optional<std::string_view> settingsText;  // the file's bytes as read for the check
    // The values before and after the reload, one per key of AllSettingKeys(), in its order.
    std::span<const int32_t> before;
    std::span<const int32_t> after;
};

// The reload's section, to be added at the end of the log: a blank line first, CRLF line ends.
std::string ComposeReloadLog(const ReloadFacts& facts);

// Where the log goes: beside the settings file, whose full path is given; "Wobblemere.log" alone
// for a path without a folder. For narrow (UTF-8) paths and for Windows' wide ones alike.
template <class Char>
std::basic_string<Char> LogPathBeside(std::basic_string_view<Char> settingsPath) {
    constexpr Char slashes[] = {Char('\\'), Char('/'), Char(0)};
    constexpr Char name[] = {Char('W'), Char('o'), Char('b'), Char('b'), Char('l'), Char('e'), Char('m'), Char('e'),
                             Char('r'), Char('e'), Char('.'), Char('l'), Char('o'), Char('g'), Char(0)};
    const size_t slash = settingsPath.find_last_of(slashes);
    std::basic_string<Char> path(slash == settingsPath.npos ? std::basic_string_view<Char>{} : settingsPath.substr(0, slash + 1));
    path += name;
    return path;
}
inline std::string LogPathBeside(std::string_view settingsPath) { return LogPathBeside<char>(settingsPath); }
inline std::wstring LogPathBeside(std::wstring_view settingsPath) { return LogPathBeside<wchar_t>(settingsPath); }

}  // namespace wm
