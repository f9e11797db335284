// The settings, read from ".\Wobblemere.ini" when the module loads, and again whenever the player
// presses the reload key (when one is set).
//
// Each section of the file is one object named after it, with one member per key named exactly as
// in the file, so `MODERATELY_DRUNK.STAY_DOWN_MIN` is the [MODERATELY_DRUNK] STAY_DOWN_MIN key.
// Switches hold 0 or 1; durations are seconds in the file and milliseconds here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace wm {

inline constexpr const char* SettingsPath = ".\\Wobblemere.ini";

struct GeneralSettings {
    bool ENABLE_FALLING = true;
    bool ENABLE_FALLING_BEHIND_BAR = true;
    int32_t ADD_DRUNK_TIME_LEVEL_1 = 0;
    int32_t ADD_DRUNK_TIME_LEVEL_2 = 0;
    int32_t ADD_DRUNK_TIME_LEVEL_3 = 0;
    int32_t ADD_DRUNK_TIME_LEVEL_4 = 0;
    int32_t ADD_DRUNK_TIME_LEVEL_5 = 0;
    bool COMBINE_DRUNK_TIME_LEVELS = false;
    bool DRUNK_SOUNDS = false;
    bool AIR_RAGDOLL = false;
    bool ENABLE_DURING_MISSIONS = false;
    bool ENABLE_VOMITING = true;
    int32_t DISABLE_DRUNK_SCREEN_EFFECT = 1;
    int32_t SING_KEY = 84;
    int32_t FALL_PAIN_SCREAM = 1;
    int32_t ROLL_FORCE_AIR = 0;
    int32_t ROLL_FORCE_GROUND = 0;
    // Write Wobblemere.log beside the settings file when the module loads (and add to it at each
    // reload).
    bool WRITE_LOG = true;
    // A virtual-key code that reads the settings file again; 0, a negative code or one from 255 up
    // means no reload key.
    int32_t RELOAD_KEY = 0;
};

struct AiGeneralSettings {
    bool ENABLE_AI_FALL = true;
    bool FALL_WHEN_MOVING_ONLY = true;
    bool ENABLE_AI_VOMITING = true;
    bool VOMIT_WHEN_MOVING_ONLY = true;
};

// [MODERATELY_DRUNK] and [VERY_DRUNK]; the bar timings exist in [VERY_DRUNK] only.
struct DrunkLevelSettings {
    int32_t MIN_TIME = 0;
    int32_t MAX_TIME = 0;
    int32_t STAY_DOWN_MIN = 0;  // ms
    int32_t STAY_DOWN_MAX = 0;  // ms
    int32_t MIN_TIME_RUNNING = 0;
    int32_t MAX_TIME_RUNNING = 0;
    int32_t STAY_DOWN_MIN_RUN = 0;  // ms
    int32_t STAY_DOWN_MAX_RUN = 0;  // ms
    int32_t MIN_TIME_BAR = 0;
    int32_t MAX_TIME_BAR = 0;
    int32_t DRUNK_SOUNDS_MIN = 0;  // ms
    int32_t DRUNK_SOUNDS_MAX = 0;  // ms
    int32_t MIN_TIME_START_VOMITING = 0;
    int32_t MAX_TIME_START_VOMITING = 0;
    int32_t MIN_TIME_VOMITING = 0;  // ms
    int32_t MAX_TIME_VOMITING = 0;  // ms
};

struct HorseSettings {
    int32_t MIN_TIME = 0;
    int32_t MAX_TIME = 0;
    int32_t STAY_DOWN_MIN = 0;  // ms
    int32_t STAY_DOWN_MAX = 0;  // ms
};

// [AI_MODERATELY_DRUNK] and [AI_VERY_DRUNK].
struct AiDrunkLevelSettings {
    int32_t MIN_TIME = 0;
    int32_t MAX_TIME = 0;
    int32_t STAY_DOWN_MIN = 0;  // ms
    int32_t STAY_DOWN_MAX = 0;  // ms
    int32_t MIN_TIME_START_VOMITING = 0;
    int32_t MAX_TIME_START_VOMITING = 0;
    int32_t MIN_TIME_VOMITING = 0;  // ms
    int32_t MAX_TIME_VOMITING = 0;  // ms
};

extern GeneralSettings GENERAL;
extern DrunkLevelSettings MODERATELY_DRUNK;
extern DrunkLevelSettings VERY_DRUNK;
extern HorseSettings ON_HORSE;
extern AiGeneralSettings AI_GENERAL;
extern AiDrunkLevelSettings AI_MODERATELY_DRUNK;
extern AiDrunkLevelSettings AI_VERY_DRUNK;

enum class SettingKind { Switch, Integer, Duration };

// One key of the file: where it lives, how it is stored, its default.
struct SettingKey {
    const char* section;
    const char* key;
    SettingKind kind;
    int32_t defaultValue;
};

inline constexpr size_t SettingKeyCount = 73;

// All keys, in the order they are read.
std::span<const SettingKey> AllSettingKeys();

// One value per key, in the order of AllSettingKeys(), as the script stores it (switches 0 or 1,
// durations in ms).
using SettingValues = std::array<int32_t, SettingKeyCount>;

// Stores a value as read from the file under the key's kind (durations: seconds to ms, clamped to
// the 32-bit range). Exposed for the tools that explain a file.
int32_t StoredValue(SettingKind kind, uint32_t fileValue);

// Reads every key through the host's profile reader from SettingsPath and stores it.
void ReadSettings();

// What reading the file afresh found, before anything is stored.
struct SettingsReread {
    SettingValues values{};  // every key as it would be stored; a key the file lacks has its default
    size_t keysFound = 0;    // how many keys the file holds: 0 when it is missing or unreadable
};

// Reads every key again through the host's profile reader and stores nothing. Unlike the load it
// tells a key the file holds from one it lacks, so that a file that has gone (or is half-saved to
// nothing) can be told from one that asks for every default: each key is asked with a default no
// setting uses, and only a key that answers that default is asked again with its own. No heap.
SettingsReread RereadSettings();

// Stores a full set of values, as ReadSettings would have stored them.
void StoreSettings(const SettingValues& values);

// The value currently stored for a key (for tools and tests), by index into AllSettingKeys().
int32_t CurrentSettingValue(size_t index);
// Every value currently stored.
SettingValues CurrentSettingValues();

}  // namespace wm
