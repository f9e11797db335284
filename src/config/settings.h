// The settings, read from ".\Wobblemere.ini" when the module loads, and again whenever the player
// presses the reload key (when one is set).
//
// Each section of the file is one object named after it, with one member per key named exactly as
// in the file, so `MODERATELY_DRUNK.STAY_DOWN_MIN` is the [MODERATELY_DRUNK] STAY_DOWN_MIN key.
// Switches hold 0 or 1; durations are seconds in the file and milliseconds here. The keys are
// written down once, in settings_table.inc; everything here is built from it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <type_traits>

namespace wm {

inline constexpr const char* SettingsPath = ".\\Wobblemere.ini";

// What a key holds, which decides how it is stored, how the log writes it and what the checker
// asks of it.
enum class SettingKind : uint8_t {
    Switch,        // 1 on, 0 off, any other number on; kept as a bool
    NumberSwitch,  // on or off the same way, but kept as the number the file gives (the log shows it)
    Integer,       // a number handed on as it is
    Ticks,         // a count of the script's timer ticks, about a second each
    Seconds,       // seconds in the file, milliseconds here
    KeyCode,       // a Windows virtual-key code; no key sends 0 or a code from KeyCodeLimit up
};

// The first code no key sends. The settings need nothing of the host, so the key table (host/keyboard.h,
// KeyCount) keeps its size itself; the script, which sees both, holds the two equal at compile time.
inline constexpr int32_t KeyCodeLimit = 255;

// The member type of a key of that kind.
template <SettingKind Kind>
using SettingStorage = std::conditional_t<Kind == SettingKind::Switch, bool, int32_t>;

// A value as read from the file, stored under the key's kind (seconds to ms, clamped to the 32-bit
// range). Exposed for the tools that explain a file.
constexpr int32_t StoredValue(SettingKind kind, uint32_t fileValue) {
    const int32_t value = static_cast<int32_t>(fileValue);
    if (kind == SettingKind::Switch) return value != 0 ? 1 : 0;
    if (kind != SettingKind::Seconds) return value;
    // Seconds to milliseconds without overflow: a value beyond the 32-bit range stays at its end
    // rather than wrapping into a nonsense time.
    const int64_t ms = int64_t{value} * 1000;
    if (ms > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (ms < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(ms);
}

// The sections, one object each, with one member per key named exactly as in the file, built from
// the table in settings_table.inc.
#define WM_SECTION(NAME, Type, description) struct Type {
// A section that shares another's struct still lists its keys as members of a struct of its own,
// which nothing uses: one expansion of the table cannot leave rows out.
#define WM_SHARED_SECTION(NAME, Type, description) struct NAME##_KEYS {
#define WM_SECTION_END(NAME) };
#define WM_KEY(SECTION, NAME, Kind, defaultValue, needs, caveat, description) \
    SettingStorage<SettingKind::Kind> NAME = StoredValue(SettingKind::Kind, static_cast<uint32_t>(defaultValue));
#include "config/settings_table.inc"

#define WM_SECTION(NAME, Type, description) extern Type NAME;
#define WM_SHARED_SECTION(NAME, Type, description) extern Type NAME;
#include "config/settings_table.inc"

// Every key by name, SECTION_KEY, numbered in read order: the index into AllSettingKeys().
enum class SettingId : uint8_t {
#define WM_KEY(SECTION, NAME, ...) SECTION##_##NAME,
#include "config/settings_table.inc"
};

inline constexpr size_t SettingKeyCount = 0
#define WM_KEY(...) +1
#include "config/settings_table.inc"
    ;

inline constexpr size_t SettingRangeCount = 0
#define WM_RANGE(...) +1
#include "config/settings_table.inc"
    ;

inline constexpr size_t SettingSectionCount = 0
#define WM_SECTION(...) +1
#define WM_SHARED_SECTION(...) +1
#include "config/settings_table.inc"
    ;

// The switches a key serves: it matters only while all of them are on. At most two, the outermost
// first.
struct SettingNeeds {
    std::array<SettingId, 2> ids{};
    uint8_t count = 0;

    constexpr SettingNeeds() = default;
    constexpr explicit SettingNeeds(SettingId a) : ids{a, a}, count(1) {}
    constexpr SettingNeeds(SettingId a, SettingId b) : ids{a, b}, count(2) {}
    constexpr const SettingId* begin() const { return ids.data(); }
    constexpr const SettingId* end() const { return ids.data() + count; }
    constexpr bool empty() const { return count == 0; }
    constexpr bool operator==(const SettingNeeds& o) const {
        return count == o.count && (count < 1 || ids[0] == o.ids[0]) && (count < 2 || ids[1] == o.ids[1]);
    }
};

// What the checker says of an unusual value of a key, and how much it matters (see the table's
// comment for what counts as unusual for each kind). No text: nothing beyond what the kind says.
struct SettingCaveat {
    enum class Level : uint8_t { Note, Warning, Error };
    Level level = Level::Note;
    const char* text = "";

    constexpr bool empty() const { return text[0] == '\0'; }
};

// One key of the file: where it lives, how it is stored, its default, the switches it serves, what
// the checker says of an unusual value and a line for players.
struct SettingKey {
    const char* section;
    const char* key;
    SettingKind kind;
    int32_t defaultValue;  // as the file writes it (seconds for a Seconds key)
    SettingNeeds needs;
    SettingCaveat caveat;
    const char* description;
};

// A MIN/MAX pair of keys from which the script draws a value each time.
struct SettingRange {
    SettingId min;
    SettingId max;
    const char* what;    // what a value is drawn for: "the wait between ..."
    const char* atZero;  // what happens when both are 0
};

struct SettingSection {
    const char* name;
    const char* description;
};

#define WM_NEEDS(...) SettingNeeds(__VA_ARGS__)
#define WM_NO_CAVEAT SettingCaveat{}
#define WM_NOTE(text) SettingCaveat{SettingCaveat::Level::Note, text}
#define WM_WARNING(text) SettingCaveat{SettingCaveat::Level::Warning, text}
#define WM_ERROR(text) SettingCaveat{SettingCaveat::Level::Error, text}

// Every key, in read order.
inline constexpr std::array<SettingKey, SettingKeyCount> SettingKeyTable = [] {
    using enum SettingId;
    return std::array<SettingKey, SettingKeyCount>{{
#define WM_KEY(SECTION, NAME, Kind, defaultValue, needs, caveat, description) \
    {#SECTION, #NAME, SettingKind::Kind, defaultValue, needs, caveat, description},
#include "config/settings_table.inc"
    }};
}();

#undef WM_NEEDS
#undef WM_NO_CAVEAT
#undef WM_NOTE
#undef WM_WARNING
#undef WM_ERROR

// Every MIN/MAX pair, in read order.
inline constexpr std::array<SettingRange, SettingRangeCount> SettingRangeTable = {{
#define WM_RANGE(SECTION, MIN, MAX, what, atZero) {SettingId::SECTION##_##MIN, SettingId::SECTION##_##MAX, what, atZero},
#include "config/settings_table.inc"
}};

// Every section, in read order.
inline constexpr std::array<SettingSection, SettingSectionCount> SettingSectionTable = {{
#define WM_SECTION(NAME, Type, description) {#NAME, description},
#define WM_SHARED_SECTION(NAME, Type, description) {#NAME, description},
#include "config/settings_table.inc"
}};

// All keys, in the order they are read.
inline std::span<const SettingKey> AllSettingKeys() { return SettingKeyTable; }
inline std::span<const SettingRange> AllSettingRanges() { return SettingRangeTable; }
inline std::span<const SettingSection> AllSettingSections() { return SettingSectionTable; }

constexpr const SettingKey& KeyOf(SettingId id) { return SettingKeyTable[static_cast<size_t>(id)]; }
constexpr SettingId IdOf(const SettingKey& key) { return static_cast<SettingId>(&key - SettingKeyTable.data()); }

// The pair a key belongs to, or null.
constexpr const SettingRange* RangeOf(SettingId id) {
    for (const SettingRange& r : SettingRangeTable)
        if (r.min == id || r.max == id) return &r;
    return nullptr;
}

// One value per key, in the order of AllSettingKeys(), as the script stores it (switches 0 or 1,
// seconds in ms).
using SettingValues = std::array<int32_t, SettingKeyCount>;

// A reader of one key of a profile (INI) file, in the shape of GetPrivateProfileIntA: the key's value
// as an unsigned number, or defaultValue's bits where the file lacks it. The settings know no reader
// of their own: the script hands in the host's (Host.getProfileInt), a tool its own. A null reader
// answers every default, as a file with no keys does.
using ProfileIntReader = uint32_t (*)(const char* section, const char* key, int32_t defaultValue, const char* path);

// Reads every key through the reader from SettingsPath and stores it.
void ReadSettings(ProfileIntReader read);

// What reading the file afresh found, before anything is stored.
struct SettingsReread {
    SettingValues values{};  // every key as it would be stored; a key the file lacks has its default
    size_t keysFound = 0;    // how many keys the file holds: 0 when it is missing or unreadable
};

// Reads every key again through the reader and stores nothing. Unlike the load it
// tells a key the file holds from one it lacks, so that a file that has gone (or is half-saved to
// nothing) can be told from one that asks for every default: each key is asked with a default no
// setting uses, and only a key that answers that default is asked again with its own. No heap.
SettingsReread RereadSettings(ProfileIntReader read);

// Stores a full set of values, as ReadSettings would have stored them.
void StoreSettings(const SettingValues& values);

// The value currently stored for a key (for tools and tests), by index into AllSettingKeys().
int32_t CurrentSettingValue(size_t index);
// Every value currently stored.
SettingValues CurrentSettingValues();

}  // namespace wm
