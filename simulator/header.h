// What every view of a preview says first: which evening, how it ran, with which settings. The
// text, the JSON, the plot, the report page, the spread and the comparison all render this one
// header, so they call the evening and the settings the same.
#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <string_view>

#include "simulator/scenario.h"

namespace wm::sim {

// Said after the settings file's path when there was no file there.
inline constexpr std::string_view NotFoundNote = " (not found: built-in defaults)";

struct PreviewHeader {
    std::string scenario;      // the plan's own name; may be empty
    std::string scenarioPath;  // the file the plan came from; empty for the built-in evening
    int64_t durationMs = 0;
    int passRate = 0;
    uint32_t seed = 0;  // the (first) evening's
    int runs = 1;       // evenings, one a seed from `seed` on
    std::string settingsPath;
    bool settingsFound = true;

    // What the evening is called: its name, else its file, else "your evening".
    std::string Title() const;
    // "Wobblemere.ini", or "Wobblemere.ini (not found: built-in defaults)".
    std::string SettingsText() const;
    // "45:00 of game time, 60 passes a second".
    std::string RunText() const;
    // "seed 1", or "seeds 1 to 8" for several evenings.
    std::string SeedsText() const;
};

PreviewHeader HeaderOf(const EveningPlan& plan, std::string_view scenarioPath, std::string_view settingsPath,
                       bool settingsFound, int runs = 1);

// The text views' first lines, and the blank line after them.
void WriteHeaderText(std::ostream& out, const PreviewHeader& h);        // one evening
void WriteSpreadHeaderText(std::ostream& out, const PreviewHeader& h);  // many evenings
void WriteCompareHeaderText(std::ostream& out, const PreviewHeader& a, const PreviewHeader& b);

// The JSON views' first fields: the evening's seed for one evening, the number of evenings and
// the first seed for many (also when --runs asks for one).
enum class Evenings { One, Many };
nlohmann::ordered_json HeaderJson(const PreviewHeader& h, Evenings evenings);

}  // namespace wm::sim
