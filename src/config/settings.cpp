#include "config/settings.h"

#include <array>
#include <limits>

#include "host/host_api.h"

namespace wm {

GeneralSettings GENERAL;
DrunkLevelSettings MODERATELY_DRUNK;
DrunkLevelSettings VERY_DRUNK;
HorseSettings ON_HORSE;
AiGeneralSettings AI_GENERAL;
AiDrunkLevelSettings AI_MODERATELY_DRUNK;
AiDrunkLevelSettings AI_VERY_DRUNK;

namespace {

using K = SettingKind;

// Where each key is stored. A switch lands in a bool, everything else in an int32_t.
struct Slot {
    bool* flag;
    int32_t* value;
};

struct Entry {
    SettingKey key;
    Slot slot;
};

Slot Flag(bool& b) { return {&b, nullptr}; }
Slot Value(int32_t& v) { return {nullptr, &v}; }

// The drunkenness sections share their key names; each adds its keys in the same order.
#define WM_TIME(S, sec, k) Entry{{sec, #k, K::Integer, 0}, Value(S.k)}
#define WM_DURATION(S, sec, k) Entry{{sec, #k, K::Duration, 0}, Value(S.k)}

// Read order: [GENERAL], [AI_GENERAL], then the drunkenness sections one by one, each key in the
// order of the key table (MIN/MAX_TIME, STAY_DOWN, running, bar, sounds, vomiting).
const std::array<Entry, SettingKeyCount>& Entries() {
    static const std::array<Entry, SettingKeyCount> entries = {{
        {{"GENERAL", "ENABLE_FALLING", K::Switch, 1}, Flag(GENERAL.ENABLE_FALLING)},
        {{"GENERAL", "ENABLE_FALLING_BEHIND_BAR", K::Switch, 1}, Flag(GENERAL.ENABLE_FALLING_BEHIND_BAR)},
        {{"GENERAL", "ADD_DRUNK_TIME_LEVEL_1", K::Integer, 0}, Value(GENERAL.ADD_DRUNK_TIME_LEVEL_1)},
        {{"GENERAL", "ADD_DRUNK_TIME_LEVEL_2", K::Integer, 0}, Value(GENERAL.ADD_DRUNK_TIME_LEVEL_2)},
        {{"GENERAL", "ADD_DRUNK_TIME_LEVEL_3", K::Integer, 0}, Value(GENERAL.ADD_DRUNK_TIME_LEVEL_3)},
        {{"GENERAL", "ADD_DRUNK_TIME_LEVEL_4", K::Integer, 0}, Value(GENERAL.ADD_DRUNK_TIME_LEVEL_4)},
        {{"GENERAL", "ADD_DRUNK_TIME_LEVEL_5", K::Integer, 0}, Value(GENERAL.ADD_DRUNK_TIME_LEVEL_5)},
        {{"GENERAL", "COMBINE_DRUNK_TIME_LEVELS", K::Switch, 0}, Flag(GENERAL.COMBINE_DRUNK_TIME_LEVELS)},
        {{"GENERAL", "DRUNK_SOUNDS", K::Switch, 0}, Flag(GENERAL.DRUNK_SOUNDS)},
        {{"GENERAL", "AIR_RAGDOLL", K::Switch, 0}, Flag(GENERAL.AIR_RAGDOLL)},
        {{"GENERAL", "ENABLE_DURING_MISSIONS", K::Switch, 0}, Flag(GENERAL.ENABLE_DURING_MISSIONS)},
        {{"GENERAL", "ENABLE_VOMITING", K::Switch, 1}, Flag(GENERAL.ENABLE_VOMITING)},
        {{"GENERAL", "DISABLE_DRUNK_SCREEN_EFFECT", K::Integer, 1}, Value(GENERAL.DISABLE_DRUNK_SCREEN_EFFECT)},
        {{"GENERAL", "SING_KEY", K::Integer, 84}, Value(GENERAL.SING_KEY)},
        {{"GENERAL", "FALL_PAIN_SCREAM", K::Integer, 1}, Value(GENERAL.FALL_PAIN_SCREAM)},
        {{"GENERAL", "ROLL_FORCE_AIR", K::Integer, 0}, Value(GENERAL.ROLL_FORCE_AIR)},
        {{"GENERAL", "ROLL_FORCE_GROUND", K::Integer, 0}, Value(GENERAL.ROLL_FORCE_GROUND)},
        {{"GENERAL", "WRITE_LOG", K::Switch, 1}, Flag(GENERAL.WRITE_LOG)},
        {{"GENERAL", "RELOAD_KEY", K::Integer, 0}, Value(GENERAL.RELOAD_KEY)},

        {{"AI_GENERAL", "ENABLE_AI_FALL", K::Switch, 1}, Flag(AI_GENERAL.ENABLE_AI_FALL)},
        {{"AI_GENERAL", "FALL_WHEN_MOVING_ONLY", K::Switch, 1}, Flag(AI_GENERAL.FALL_WHEN_MOVING_ONLY)},
        {{"AI_GENERAL", "ENABLE_AI_VOMITING", K::Switch, 1}, Flag(AI_GENERAL.ENABLE_AI_VOMITING)},
        {{"AI_GENERAL", "VOMIT_WHEN_MOVING_ONLY", K::Switch, 1}, Flag(AI_GENERAL.VOMIT_WHEN_MOVING_ONLY)},

        WM_TIME(MODERATELY_DRUNK, "MODERATELY_DRUNK", MIN_TIME),
        WM_TIME(MODERATELY_DRUNK, "MODERATELY_DRUNK", MAX_TIME),
        WM_DURATION(MODERATELY_DRUNK, "MODERATELY_DRUNK", STAY_DOWN_MIN),
        WM_DURATION(MODERATELY_DRUNK, "MODERATELY_DRUNK", STAY_DOWN_MAX),
        WM_TIME(MODERATELY_DRUNK, "MODERATELY_DRUNK", MIN_TIME_RUNNING),
        WM_TIME(MODERATELY_DRUNK, "MODERATELY_DRUNK", MAX_TIME_RUNNING),
        WM_DURATION(MODERATELY_DRUNK, "MODERATELY_DRUNK", STAY_DOWN_MIN_RUN),
        WM_DURATION(MODERATELY_DRUNK, "MODERATELY_DRUNK", STAY_DOWN_MAX_RUN),
        WM_DURATION(MODERATELY_DRUNK, "MODERATELY_DRUNK", DRUNK_SOUNDS_MIN),
        WM_DURATION(MODERATELY_DRUNK, "MODERATELY_DRUNK", DRUNK_SOUNDS_MAX),
        WM_TIME(MODERATELY_DRUNK, "MODERATELY_DRUNK", MIN_TIME_START_VOMITING),
        WM_TIME(MODERATELY_DRUNK, "MODERATELY_DRUNK", MAX_TIME_START_VOMITING),
        WM_DURATION(MODERATELY_DRUNK, "MODERATELY_DRUNK", MIN_TIME_VOMITING),
        WM_DURATION(MODERATELY_DRUNK, "MODERATELY_DRUNK", MAX_TIME_VOMITING),

        WM_TIME(VERY_DRUNK, "VERY_DRUNK", MIN_TIME),
        WM_TIME(VERY_DRUNK, "VERY_DRUNK", MAX_TIME),
        WM_DURATION(VERY_DRUNK, "VERY_DRUNK", STAY_DOWN_MIN),
        WM_DURATION(VERY_DRUNK, "VERY_DRUNK", STAY_DOWN_MAX),
        WM_TIME(VERY_DRUNK, "VERY_DRUNK", MIN_TIME_RUNNING),
        WM_TIME(VERY_DRUNK, "VERY_DRUNK", MAX_TIME_RUNNING),
        WM_DURATION(VERY_DRUNK, "VERY_DRUNK", STAY_DOWN_MIN_RUN),
        WM_DURATION(VERY_DRUNK, "VERY_DRUNK", STAY_DOWN_MAX_RUN),
        WM_TIME(VERY_DRUNK, "VERY_DRUNK", MIN_TIME_BAR),
        WM_TIME(VERY_DRUNK, "VERY_DRUNK", MAX_TIME_BAR),
        WM_DURATION(VERY_DRUNK, "VERY_DRUNK", DRUNK_SOUNDS_MIN),
        WM_DURATION(VERY_DRUNK, "VERY_DRUNK", DRUNK_SOUNDS_MAX),
        WM_TIME(VERY_DRUNK, "VERY_DRUNK", MIN_TIME_START_VOMITING),
        WM_TIME(VERY_DRUNK, "VERY_DRUNK", MAX_TIME_START_VOMITING),
        WM_DURATION(VERY_DRUNK, "VERY_DRUNK", MIN_TIME_VOMITING),
        WM_DURATION(VERY_DRUNK, "VERY_DRUNK", MAX_TIME_VOMITING),

        WM_TIME(ON_HORSE, "ON_HORSE", MIN_TIME),
        WM_TIME(ON_HORSE, "ON_HORSE", MAX_TIME),
        WM_DURATION(ON_HORSE, "ON_HORSE", STAY_DOWN_MIN),
        WM_DURATION(ON_HORSE, "ON_HORSE", STAY_DOWN_MAX),

        WM_TIME(AI_MODERATELY_DRUNK, "AI_MODERATELY_DRUNK", MIN_TIME),
        WM_TIME(AI_MODERATELY_DRUNK, "AI_MODERATELY_DRUNK", MAX_TIME),
        WM_DURATION(AI_MODERATELY_DRUNK, "AI_MODERATELY_DRUNK", STAY_DOWN_MIN),
        WM_DURATION(AI_MODERATELY_DRUNK, "AI_MODERATELY_DRUNK", STAY_DOWN_MAX),
        WM_TIME(AI_MODERATELY_DRUNK, "AI_MODERATELY_DRUNK", MIN_TIME_START_VOMITING),
        WM_TIME(AI_MODERATELY_DRUNK, "AI_MODERATELY_DRUNK", MAX_TIME_START_VOMITING),
        WM_DURATION(AI_MODERATELY_DRUNK, "AI_MODERATELY_DRUNK", MIN_TIME_VOMITING),
        WM_DURATION(AI_MODERATELY_DRUNK, "AI_MODERATELY_DRUNK", MAX_TIME_VOMITING),

        WM_TIME(AI_VERY_DRUNK, "AI_VERY_DRUNK", MIN_TIME),
        WM_TIME(AI_VERY_DRUNK, "AI_VERY_DRUNK", MAX_TIME),
        WM_DURATION(AI_VERY_DRUNK, "AI_VERY_DRUNK", STAY_DOWN_MIN),
        WM_DURATION(AI_VERY_DRUNK, "AI_VERY_DRUNK", STAY_DOWN_MAX),
        WM_TIME(AI_VERY_DRUNK, "AI_VERY_DRUNK", MIN_TIME_START_VOMITING),
        WM_TIME(AI_VERY_DRUNK, "AI_VERY_DRUNK", MAX_TIME_START_VOMITING),
        WM_DURATION(AI_VERY_DRUNK, "AI_VERY_DRUNK", MIN_TIME_VOMITING),
        WM_DURATION(AI_VERY_DRUNK, "AI_VERY_DRUNK", MAX_TIME_VOMITING),
    }};
    return entries;
}

#undef WM_TIME
#undef WM_DURATION

const std::array<SettingKey, SettingKeyCount>& Keys() {
    static const std::array<SettingKey, SettingKeyCount> keys = [] {
        std::array<SettingKey, SettingKeyCount> k{};
        for (size_t i = 0; i < k.size(); ++i) k[i] = Entries()[i].key;
        return k;
    }();
    return keys;
}

}  // namespace

std::span<const SettingKey> AllSettingKeys() { return Keys(); }

int32_t StoredValue(SettingKind kind, uint32_t fileValue) {
    const int32_t value = static_cast<int32_t>(fileValue);
    switch (kind) {
        case SettingKind::Switch:
            return value != 0 ? 1 : 0;
        case SettingKind::Integer:
            return value;
        case SettingKind::Duration: {
            // Seconds to milliseconds without overflow: a value beyond the 32-bit range stays at
            // its end rather than wrapping into a nonsense time.
            const int64_t ms = int64_t{value} * 1000;
            if (ms > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
            if (ms < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
            return static_cast<int32_t>(ms);
        }
    }
    return value;
}

namespace {

uint32_t ProfileInt(const SettingKey& k, int32_t defaultValue) {
    return Host.getProfileInt ? Host.getProfileInt(k.section, k.key, defaultValue, SettingsPath)
                              : static_cast<uint32_t>(defaultValue);
}

void Store(const Slot& slot, int32_t stored) {
    if (slot.flag) *slot.flag = stored != 0;
    else *slot.value = stored;
}

int32_t Stored(const Slot& slot) { return slot.flag ? (*slot.flag ? 1 : 0) : *slot.value; }

// The default a reread asks with first. No key has it as its default, and a file that really says
// it only costs that key a second question.
constexpr int32_t AbsentProbe = std::numeric_limits<int32_t>::min();

}  // namespace

void ReadSettings() {
    for (const Entry& e : Entries()) Store(e.slot, StoredValue(e.key.kind, ProfileInt(e.key, e.key.defaultValue)));
}

SettingsReread RereadSettings() {
    SettingsReread r;
    const auto& entries = Entries();
    for (size_t i = 0; i < entries.size(); ++i) {
        const SettingKey& k = entries[i].key;
        uint32_t raw = ProfileInt(k, AbsentProbe);
        bool found = raw != static_cast<uint32_t>(AbsentProbe);
        if (!found) {
            // Either the file lacks the key or it says exactly the probe: asking with the key's own
            // default tells the two apart.
            raw = ProfileInt(k, k.defaultValue);
            found = raw == static_cast<uint32_t>(AbsentProbe);
        }
        r.values[i] = StoredValue(k.kind, raw);
        if (found) ++r.keysFound;
    }
    return r;
}

void StoreSettings(const SettingValues& values) {
    const auto& entries = Entries();
    for (size_t i = 0; i < entries.size(); ++i) Store(entries[i].slot, values[i]);
}

int32_t CurrentSettingValue(size_t index) { return Stored(Entries().at(index).slot); }

SettingValues CurrentSettingValues() {
    SettingValues values{};
    const auto& entries = Entries();
    for (size_t i = 0; i < entries.size(); ++i) values[i] = Stored(entries[i].slot);
    return values;
}

}  // namespace wm
