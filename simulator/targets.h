// What a player wants a figure to be, as they type it: "every 3:00", "every 2 to 4 min",
// "at most 8%", "3 an hour", "every 60 s". One parser for the command line's targets file and the
// tuner page, so that both read a target the same way.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "simulator/tuning.h"

namespace wm::sim {

// A target in a row's own unit: the range that meets it (an open end is 0 or OpenEnd) and the value
// the search aims at. A single value ("every 3:00") is met within 10% either side.
inline constexpr double OpenEnd = 1e12;
inline constexpr double SingleValueTolerance = 0.10;
struct PlayerTarget {
    TuningRowId row = TuningRowId::FallWalkingVeryDrunk;
    TuningTarget range;
    double aim = 0;
    std::string text;  // as the player wrote it, trimmed
};

// The target in `text` for a row, or none with the reason in `problem` (one sentence, naming
// the forms that work for the row).
std::optional<PlayerTarget> ParseTarget(TuningRowId row, std::string_view text, std::string& problem);

// The row of a name as the JSON outputs write it ("fall_walking_very_drunk"); none for another.
std::optional<TuningRowId> TuningRowNamed(std::string_view name);

// The targets file: an ini-like text
//
//     [targets]
//     fall_walking_very_drunk = every 3:00
//     bystander_vomits_very_drunk = every 16 to 24 min
//
// with ; or # comments. Every problem names its line ("line 3: ..."); none are returned when the
// file has one.
struct TargetsFile {
    std::vector<PlayerTarget> targets;  // in table order
    std::vector<std::string> problems;  // "line 3: ...", in line order
};
TargetsFile ParseTargetsFile(std::string_view text);

// The targets of {"fall_walking_very_drunk": "every 3:00", ...}, as a search's request and the
// tuner page's figures table write them, in table order. A blank target is left alone; a name that
// is no figure's, a target that is not text or one that does not read is a problem ("drunk_sounds:
// ..."), and left out. Anything but an object reads as no targets. Throws nothing.
std::vector<PlayerTarget> TargetsFromJson(const nlohmann::json& targets, std::vector<std::string>& problems);

// "every 2:42 to 3:18" and the like: the range a target is met in, in the row's unit.
std::string RangeText(TuningRowId row, const TuningTarget& range);

}  // namespace wm::sim
