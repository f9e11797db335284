/*
 * Runs the simulator for a preview. SettingsFile::FromText parses the settings text once into a
 * profile and checker findings. PreviewEvening runs one plan twice, holds on and holds off, and
 * may also measure the tuning figures. RunEvenings runs the plan over consecutive seeds and keeps
 * each evening's figures.
 */
#include "simulator/preview.h"

#include <utility>

namespace wm::sim {

SettingsFile SettingsFile::FromText(std::string path, std::optional<std::string> text) {
    SettingsFile s;
    s.path = std::move(path);
    s.text = std::move(text);
    // Without text, the profile and findings stay at their defaults.
    if (s.text) {
        s.profile = ProfileFile::FromText(*s.text);
        s.findings = CheckSettingsText(*s.text);
    }
    return s;
}

Report PreviewEvening(const EveningPlan& plan, std::string_view scenarioPath, const SettingsFile& settings,
                      const Progress& progress, bool figures, const EveningRunner& runner) {
    auto part = [&](double from) -> Progress {
        if (!progress) return {};
        // Each run reports half of the whole: the first from 0 to 0.5, the second from 0.5 to 1.
        // The callback refers to the caller's progress, so it is only good during this call.
        return [&progress, from](double share) { progress(from + share / 2); };
    };
    Report r;
    r.header = HeaderOf(plan, scenarioPath, settings.path, settings.Found());
    r.plan = plan;
    r.with = RunEvening(plan, settings.profile, true, part(0.0));
    r.without = RunEvening(plan, settings.profile, false, part(0.5));
    if (figures)
        r.figures = MeasureFigures(settings.profile, settings.text.value_or(""), runner, AllRows,
                                   TargetsOf(TargetSetFor(settings.path)), DefaultEffort, FigureSeed);
    return r;
}

// Unsigned addition, so a seed near the top wraps round to 0.
uint32_t SeedOf(const EveningPlan& plan, int k) { return plan.world.seed + static_cast<uint32_t>(k); }

std::vector<EveningFigures> RunEvenings(const EveningPlan& plan, const SettingsFile& settings, int runs,
                                        const Progress& progress) {
    std::vector<EveningFigures> evenings;
    for (int k = 0; k < runs; ++k) {
        EveningPlan p = plan;
        p.world.seed = SeedOf(plan, k);
        Progress part;
        if (progress) part = [&](double share) { progress((k + share) / runs); };
        evenings.push_back(FiguresOf(RunEvening(p, settings.profile, true, part), p.world.seed, p.durationMs));
        // Each evening ends at exactly (k + 1) / runs, whatever its own run last reported.
        if (progress) progress(static_cast<double>(k + 1) / runs);
    }
    return evenings;
}

}  // namespace wm::sim
