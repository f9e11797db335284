/*
 * Gives the shipped settings file as text from its embedded bytes, and reads a profile file into
 * one stored value per setting key, in the order of AllSettingKeys().
 */
#include "config/shipped_settings.h"

#include "config/settings.h"
#include "shipped_settings_bytes.inc"

namespace wm {

std::string_view ShippedSettingsText() {
    return {reinterpret_cast<const char*>(ShippedSettingsBytes), sizeof ShippedSettingsBytes};
}

std::vector<int32_t> StoredValues(const ProfileFile& file) {
    std::vector<int32_t> values;
    values.reserve(SettingKeyCount);
    for (const SettingKey& k : AllSettingKeys())
        values.push_back(StoredValue(k.kind, file.GetInt(k.section, k.key, k.defaultValue)));
    return values;
}

std::vector<int32_t> ShippedSettingValues() { return StoredValues(ProfileFile::FromText(ShippedSettingsText())); }

}  // namespace wm
