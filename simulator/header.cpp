/*
 * Builds one PreviewHeader per preview from the plan and the command-line facts (HeaderOf), then
 * renders it either as text lines for a single evening, a spread or a comparison, or as the first
 * JSON fields. The text writers all take their title, run and seed wording from the struct's
 * methods, so every view names the evening and the settings alike. The single and spread views
 * print the missing-settings warning ahead of the title line.
 */
#include "simulator/header.h"

#include "config/settings_check.h"
#include "simulator/format.h"

namespace wm::sim {

std::string PreviewHeader::Title() const {
    if (!scenario.empty()) return scenario;
    if (!scenarioPath.empty()) return scenarioPath;
    return "your evening";
}

std::string PreviewHeader::SettingsText() const {
    return settingsPath + std::string(settingsFound ? "" : NotFoundNote);
}

std::string PreviewHeader::RunText() const {
    return Clock(durationMs) + " of game time, " + std::to_string(passRate) + " passes a second";
}

std::string PreviewHeader::SeedsText() const {
    // Zero or negative run counts say so instead of naming a range; seed 5 with runs 4 gives
    // "seeds 5 to 8", and seed 4294967295 with runs 3 gives "seeds 4294967295 to 1".
    if (runs <= 0) return "no seeds";
    if (runs == 1) return "seed " + std::to_string(seed);
    const uint32_t last = seed + static_cast<uint32_t>(runs - 1);  // the seeds wrap as RunEvenings counts them
    return "seeds " + std::to_string(seed) + " to " + std::to_string(last);
}

PreviewHeader HeaderOf(const EveningPlan& plan, std::string_view scenarioPath, std::string_view settingsPath,
                       bool settingsFound, int runs) {
    // The path arguments are views; assigning them to the std::string fields copies them, so the
    // header does not depend on the caller's strings staying alive.
    PreviewHeader h;
    h.scenario = plan.name;
    h.scenarioPath = scenarioPath;
    h.durationMs = plan.durationMs;
    h.passRate = plan.world.passRate;
    h.seed = plan.world.seed;
    h.runs = runs;
    h.settingsPath = settingsPath;
    h.settingsFound = settingsFound;
    return h;
}

namespace {

// A preview without a settings file shows the built-in defaults, which nobody plays with: that comes
// before anything else.
void WriteNoSettingsFile(std::ostream& out, const PreviewHeader& h) {
    if (!h.settingsFound) out << NoSettingsFileLine(h.settingsPath) << "\n\n";
}

}  // namespace

void WriteHeaderText(std::ostream& out, const PreviewHeader& h) {
    WriteNoSettingsFile(out, h);
    out << "Wobblemere preview: " << h.Title() << " (" << h.RunText() << ", " << h.SeedsText() << ")\n";
    out << "Settings: " << h.SettingsText() << "\n\n";
}

void WriteSpreadHeaderText(std::ostream& out, const PreviewHeader& h) {
    WriteNoSettingsFile(out, h);
    out << "Wobblemere preview: " << h.Title() << " (" << h.RunText() << "), " << h.runs << " evenings on "
        << h.SeedsText() << "\n";
    out << "Settings: " << h.SettingsText() << "\n\n";
}

void WriteCompareHeaderText(std::ostream& out, const PreviewHeader& a, const PreviewHeader& b) {
    // Only a's title, run text, run count and seeds are printed; b contributes just its settings
    // line, and no missing-settings warning is written here.
    out << "Wobblemere comparison: " << a.Title() << " (" << a.RunText() << "), " << a.runs << " evenings each on "
        << a.SeedsText() << "\n";
    out << "  A: " << a.SettingsText() << "\n";
    out << "  B: " << b.SettingsText() << "\n\n";
}

nlohmann::ordered_json HeaderJson(const PreviewHeader& h, Evenings evenings) {
    nlohmann::ordered_json j;
    j["scenario"] = h.scenario;  // the plan's own name, "" for none: a reader tells an unnamed evening by it
    j["duration_ms"] = h.durationMs;
    if (evenings == Evenings::One) j["seed"] = h.seed;
    j["pass_rate"] = h.passRate;
    j["settings"] = h.settingsPath;
    j["settings_found"] = h.settingsFound;
    if (evenings == Evenings::Many) {
        j["runs"] = h.runs;
        // Zero or negative runs give first_seed 0, matching SeedsText's "no seeds" case.
        j["first_seed"] = h.runs > 0 ? h.seed : 0;
    }
    return j;
}

}  // namespace wm::sim
