// What a player's file changes from the shipped Wobblemere.ini (config/shipped_settings.h), with the
// figures to tune by each change moves: what a player tuning from the shipped file wants to see,
// rather than every key that differs from the built-in defaults.
#pragma once

#include <cstdint>
#include <vector>

#include "config/settings.h"
#include "config/shipped_settings.h"
#include "simulator/tuning.h"

namespace wm::sim {

// A key whose value differs from the shipped file's, and the figures to tune by it sets.
struct ChangedSetting {
    const SettingKey* key = nullptr;
    int32_t value = 0;    // as stored (durations in ms)
    int32_t shipped = 0;  // the shipped file's, stored the same way
    std::vector<TuningRowId> rows;
};
// The keys of `values` (one per key of AllSettingKeys(), as StoredValues gives them) that differ
// from the shipped file, in read order: the ones the load log lists, with their rows.
std::vector<ChangedSetting> ChangesFromShipped(const std::vector<int32_t>& values);

}  // namespace wm::sim
