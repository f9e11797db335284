// The Wobblemere.ini the release ships, built into every program that compares a player's file with
// it: the load log and the report page list the settings a player changed from it. The bytes are
// the file itself, embedded at build time, so the values cannot drift from what ships.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "config/profile_reader.h"

namespace wm {

// The shipped file, byte for byte.
std::string_view ShippedSettingsText();

// What the script stores for each key reading `file` as the game reads it (a key the file lacks
// takes its built-in default), in the order of AllSettingKeys().
std::vector<int32_t> StoredValues(const ProfileFile& file);

// The same for the shipped file.
std::vector<int32_t> ShippedSettingValues();

}  // namespace wm
