// The Wobblemere.ini the release ships, carried inside the simulator, and what a player's file
// changes from it: what a player tuning from the shipped file wants to see, rather than every
// key that differs from the built-in defaults.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "config/profile_reader.h"
#include "config/settings.h"
#include "simulator/tuning.h"

namespace wm::sim {

// The shipped file, byte for byte.
std::string_view ShippedSettingsText();

// What the script stores for each key, in the order of AllSettingKeys(), reading this file the
// way the game reads it.
std::vector<int32_t> StoredValues(const ProfileFile& file);

// A key whose value differs from the shipped file's, and the figures to tune by it sets.
struct ChangedSetting {
    const SettingKey* key = nullptr;
    int32_t value = 0;    // as stored (durations in ms)
    int32_t shipped = 0;  // the shipped file's, stored the same way
    std::vector<TuningRowId> rows;
};
// The keys of `values` (one per key of AllSettingKeys(), as StoredValues gives them) that differ
// from the shipped file, in read order.
std::vector<ChangedSetting> ChangesFromShipped(const std::vector<int32_t>& values);

}  // namespace wm::sim
