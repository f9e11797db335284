// The simulator without its command line: what a program calls (the command line, the tuner's
// WebAssembly entry, a test) to preview a settings file over an evening or over many. Nothing
// here reads or writes a file or prints: the caller hands the settings file's bytes in and gives
// what comes back to the views (report.h, report_html.h, spread.h).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/profile_reader.h"
#include "config/settings_check.h"
#include "simulator/evening.h"
#include "simulator/figure_evenings.h"
#include "simulator/report.h"
#include "simulator/scenario.h"
#include "simulator/spread.h"

namespace wm::sim {

// A settings file as a preview takes it, read once: the profile the script reads and the
// checker's findings.
struct SettingsFile {
    std::string path;                 // as the views show it
    std::optional<std::string> text;  // its bytes; none: there was no file, the built-in defaults stand in
    ProfileFile profile;
    std::vector<Finding> findings;    // none without a file

    static SettingsFile FromText(std::string path, std::optional<std::string> text);
    bool Found() const { return text.has_value(); }
};

// One evening with these settings, run twice: as they are and with the drunkenness holds off.
// `scenarioPath` names the file the plan came from, for an evening without a name ("" for none).
// With `figures`, the figures to tune by are measured too, each on its own evenings at the default
// effort (figure_evenings.h): some sixty evenings more.
Report PreviewEvening(const EveningPlan& plan, std::string_view scenarioPath, const SettingsFile& settings,
                      const Progress& progress = {}, bool figures = false, const EveningRunner& runner = {});

// The seed of the k-th of many evenings: the plan's, then one up each (wrapping round).
uint32_t SeedOf(const EveningPlan& plan, int k);
// `runs` evenings with these settings on the seeds from the plan's on, one after another in this
// process; the holds stay on. The header of their views is HeaderOf(plan, ..., runs).
std::vector<EveningFigures> RunEvenings(const EveningPlan& plan, const SettingsFile& settings, int runs,
                                        const Progress& progress = {});

}  // namespace wm::sim
