#include "simulator/shipped_settings.h"

#include <algorithm>

#include "shipped_settings_bytes.inc"

namespace wm::sim {

std::string_view ShippedSettingsText() {
    return {reinterpret_cast<const char*>(ShippedSettingsBytes), sizeof ShippedSettingsBytes};
}

std::vector<int32_t> StoredValues(const ProfileFile& file) {
    std::vector<int32_t> values;
    for (const SettingKey& k : AllSettingKeys())
        values.push_back(StoredValue(k.kind, file.GetInt(k.section, k.key, k.defaultValue)));
    return values;
}

std::vector<ChangedSetting> ChangesFromShipped(const std::vector<int32_t>& values) {
    static const std::vector<int32_t> shipped = StoredValues(ProfileFile::FromText(std::string(ShippedSettingsText())));
    const auto keys = AllSettingKeys();
    std::vector<ChangedSetting> changes;
    for (size_t i = 0; i < keys.size() && i < values.size(); ++i) {
        if (values[i] == shipped[i]) continue;
        ChangedSetting c{&keys[i], values[i], shipped[i], {}};
        for (const TuningRowInfo& row : TuningRowTable) {
            const std::span<const SettingId> rowKeys = TuningKeys(row.id);
            if (std::find(rowKeys.begin(), rowKeys.end(), static_cast<SettingId>(i)) != rowKeys.end()) c.rows.push_back(row.id);
        }
        changes.push_back(std::move(c));
    }
    return changes;
}

}  // namespace wm::sim
