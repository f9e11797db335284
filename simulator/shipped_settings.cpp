/*
 * Pairs each setting that differs from the shipped file with every tuning row whose keys include
 * it, keeping the differences in the order SettingsChangedFromShipped gives them.
 */
#include "simulator/shipped_settings.h"

#include <algorithm>

#include "config/settings_log.h"

namespace wm::sim {

std::vector<ChangedSetting> ChangesFromShipped(const std::vector<int32_t>& values) {
    std::vector<ChangedSetting> changes;
    for (const SettingDifference& d : SettingsChangedFromShipped(values)) {
        ChangedSetting c{d.key, d.value, d.shipped, {}};
        for (const TuningRowInfo& row : TuningRowTable) {
            const std::span<const SettingId> rowKeys = TuningKeys(row.id);
            // Each row is added at most once per change, in TuningRowTable's order, when any of
            // its keys is the changed one.
            if (std::find(rowKeys.begin(), rowKeys.end(), IdOf(*d.key)) != rowKeys.end()) c.rows.push_back(row.id);
        }
        changes.push_back(std::move(c));
    }
    return changes;
}

}  // namespace wm::sim
