// The figures to tune by, each measured on evenings made for it. The built-in evening is a picture
// of a whole evening: four minutes of very drunk walking, under two of running, a minute of
// moderately drunk walking, so its figures rest on one or two events. Here each figure gets its
// situation (walking very drunk, riding, at the bar above 0.91, a crowd of moderately drunk
// bystanders...) held for long enough that the figure is precise, on several seeds, and comes with
// a 90% interval for its true rate.
//
// The plans are generated from a short description of each situation (what the player does, how
// drunk, who is about), not written out per figure; the drunkenness stays where it starts (no
// decay, no drinks) so that the whole evening is spent in the situation.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "config/profile_reader.h"
#include "simulator/scenario.h"
#include "simulator/tuning.h"

namespace wm::sim {

// A situation the figures are measured in; several figures may share one.
enum class FigureSituation : uint8_t {
    WalkingVeryDrunk,
    RunningVeryDrunk,
    WalkingModeratelyDrunk,
    RunningModeratelyDrunk,
    Riding,
    AtBar,
    OnFootVeryDrunk,      // walking and running in turn, as an evening on foot very drunk goes
    Drunk,                // moderately drunk, then very drunk, walking: both levels' drunk sounds
    BystandersModerately, // a sober player among moderately drunk bystanders
    BystandersVery,       // among very drunk bystanders
};
inline constexpr int FigureSituationCount = 10;

FigureSituation SituationOf(TuningRowId id);
const char* SituationText(FigureSituation s);  // "walking very drunk (0.95)"

// How hard to measure: evenings per situation and each evening's length in minutes.
struct MeasureEffort {
    int evenings = 6;
    int minutes = 20;
};
// The longest evening a situation gets, however long its keys make the waits.
inline constexpr int MaxEveningMinutes = 120;
// The bounds of an effort asked for (from the environment or a search's request).
inline constexpr int FewestEvenings = 2, MostEvenings = 100, ShortestEveningMinutes = 2;
// What the command line and the tuner measure with unless told otherwise.
inline constexpr MeasureEffort DefaultEffort{6, 20};

// The effort the previews measure with: DefaultEffort, or WOBBLEMERE_FIGURE_EFFORT="EVENINGSxMINUTES"
// from the environment (2 to 100 evenings, 2 to 120 minutes), which the sanitizer builds' tests set
// to keep their run time within the test command's.
MeasureEffort PreviewEffort();

// Which rows to measure: by row index, true to measure.
using RowMask = std::array<bool, TuningRowCount>;
inline constexpr RowMask AllRows = [] {
    RowMask m{};
    for (bool& b : m) b = true;
    return m;
}();

// The situations whose evenings the rows of `rows` are measured on.
using SituationMask = std::array<bool, FigureSituationCount>;
SituationMask NeededSituations(const RowMask& rows);

// Called after each evening with the evenings done so far and the number to do.
using EveningDone = std::function<void(int done, int total)>;

// One evening of a measurement, and a way to run many at once elsewhere (the command line runs
// them in child processes, one a core): given the settings file's bytes and the evenings, each
// evening's sums in the same order, calling `done` with the number finished; none when they could
// not be run, and then they run here one after another.
struct SituationEvening {
    FigureSituation situation = FigureSituation::WalkingVeryDrunk;
    int minutes = 20;
    uint32_t seed = 1;
};
TuningSums RunSituationEvening(const ProfileFile& settings, const SituationEvening& e);
using EveningRunner = std::function<std::optional<std::vector<TuningSums>>(
    const std::string& settingsText, const std::vector<SituationEvening>& evenings, const std::function<void(int)>& done)>;

// The evenings' sums in the order given: through `runner` where there is one and it runs them all,
// else here one after another, calling `done` with the number finished. Stops between two evenings
// once `cancel` is set; an evening not run then has none.
std::vector<std::optional<TuningSums>> RunEvenings(const ProfileFile& settings, const std::string& settingsText,
                                                   const std::vector<SituationEvening>& evenings, const EveningRunner& runner,
                                                   const std::function<void(int)>& done, const std::atomic<bool>* cancel);

struct FigureMeasurement {
    std::vector<TuningFigure> figures;  // every row, in table order; a row not measured has no time
    int evenings = 0;                   // evenings simulated
    bool cancelled = false;
    // Each seed's sums, its rows taken from their own situation's evening: what `figures` is made
    // of, so that the rows can be held to other targets without running the evenings again.
    std::vector<TuningSums> seeds;
    // Each situation's evening length in minutes: the effort's, or longer where the keys' waits are
    // (0 for a situation not measured).
    std::array<int, FigureSituationCount> minutes{};
};

// The seed the figures' evenings start from in every preview.
inline constexpr uint32_t FigureSeed = 1;

// A measurement in two halves, so that its evenings can run anywhere and in any order (the command
// line's child processes, the page's workers) and the figures be shown as they arrive. Every
// measurement goes through these two: the command line's, the search's and the page's.
//
// The plan: every evening to run, situation by situation and seed by seed (seeds firstSeed,
// firstSeed + 1, ...), and each situation's evening length. A situation's evenings hold at least
// four of the longest mean wait its rows' keys set, so that a figure of waits longer than the
// effort's evening is not cut short by it.
struct FigurePlan {
    std::vector<SituationEvening> jobs;
    // Each situation's evening length in minutes; 0 for a situation not measured.
    std::array<int, FigureSituationCount> minutes{};
    uint32_t firstSeed = FigureSeed;
    int evenings = 0;  // a situation's evenings: the effort's
};
FigurePlan PlanFigureEvenings(const ProfileFile& settings, const RowMask& rows, MeasureEffort effort, uint32_t firstSeed);

// The rows of `rows` from the plan's evenings that are done: `sums` holds the sums of each of
// plan.jobs in turn, none for an evening not run (yet); the jobs may stand in any order, as each
// situation's evenings are taken in seed order. Each row stands on the evenings of its own
// situation that are done, in seed order, and on no others: a row whose situation has none done
// is not measured. With every evening done this is the whole measurement. The `seeds` it gives
// hold no time for an evening not run, which TuningFigures reads as no evening at all, so that
// the rows judged again from them are these.
FigureMeasurement FiguresFromEvenings(const FigurePlan& plan, const RowMask& rows, const TuningTargets& targets,
                                      std::span<const std::optional<TuningSums>> sums);

// The rows of `rows`, each on its situation's evenings (seeds firstSeed, firstSeed + 1, ...), with
// these settings, held to `targets`. Stops between two evenings once `cancel` is set.
FigureMeasurement MeasureFigures(const ProfileFile& settings, const RowMask& rows, const TuningTargets& targets,
                                 MeasureEffort effort, uint32_t firstSeed, const EveningDone& done = {},
                                 const std::atomic<bool>* cancel = nullptr);
// The same through a runner, given the settings file's bytes (`settings` is what they read as).
FigureMeasurement MeasureFigures(const ProfileFile& settings, const std::string& settingsText, const EveningRunner& runner,
                                 const RowMask& rows, const TuningTargets& targets, MeasureEffort effort, uint32_t firstSeed,
                                 const EveningDone& done = {}, const std::atomic<bool>* cancel = nullptr);

}  // namespace wm::sim
