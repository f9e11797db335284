/*
 * Measures the tuning figures by running short synthetic evenings, each holding the player or a
 * crowd in one fixed situation. The rows asked for are mapped to situations with SituationOf;
 * PlanFigureEvenings then lists one job per needed situation and seed, with evenings lengthened to
 * fit the settings' timers. RunEvenings runs the jobs, through an external runner when one is
 * given and succeeds, else one by one here, leaving unrun jobs empty. FiguresFromEvenings gathers
 * each situation's finished sums in seed order into the figures of that situation's rows, and
 * MeasureFigures chains the three and flags the measurement as cancelled when any job went unrun.
 */
#include "simulator/figure_evenings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "simulator/evening.h"

namespace wm::sim {

namespace {

// What a situation is: the player's activity (or two in turn), how drunk, and the crowd.
struct SituationInfo {
    const char* text;
    Activity activity;
    // When it equals activity, the evening is a single stretch of that activity.
    Activity second;          // in turn with the first, a third of the time (same: none)
    double drunkenness;
    double laterDrunkenness;  // from half-way on (same: no change)
    int bystanders;
    double bystanderLow, bystanderHigh;
};

// Drunkenness well inside each level, clear of the edges where the regulation's holds step in:
// 0.65 is moderately drunk, 0.95 very drunk and above the bar's 0.91. The bystanders spread over
// their level.
constexpr std::array<SituationInfo, FigureSituationCount> Situations = {{
    {"walking very drunk (0.95)", Activity::Walking, Activity::Walking, 0.95, 0.95, 0, 0, 0},
    {"running very drunk (0.95)", Activity::Running, Activity::Running, 0.95, 0.95, 0, 0, 0},
    {"walking moderately drunk (0.65)", Activity::Walking, Activity::Walking, 0.65, 0.65, 0, 0, 0},
    {"running moderately drunk (0.65)", Activity::Running, Activity::Running, 0.65, 0.65, 0, 0, 0},
    {"riding drunk (0.9)", Activity::Riding, Activity::Riding, 0.9, 0.9, 0, 0, 0},
    {"at the bar counter (0.96)", Activity::Bar, Activity::Bar, 0.96, 0.96, 0, 0, 0},
    {"walking and running very drunk (0.95)", Activity::Walking, Activity::Running, 0.95, 0.95, 0, 0, 0},
    {"walking moderately drunk (0.65), then very drunk (0.95)", Activity::Walking, Activity::Walking, 0.65, 0.95, 0, 0, 0},
    {"sober among 20 moderately drunk bystanders (0.55-0.75)", Activity::Standing, Activity::Standing, 0, 0, 20, 0.55, 0.75},
    {"sober among 20 very drunk bystanders (0.85-1)", Activity::Standing, Activity::Standing, 0, 0, 20, 0.85, 1.0},
}};

}  // namespace

FigureSituation SituationOf(TuningRowId id) {
    using R = TuningRowId;
    using S = FigureSituation;
    switch (id) {
        case R::FallWalkingVeryDrunk: return S::WalkingVeryDrunk;
        case R::FallRunningVeryDrunk: return S::RunningVeryDrunk;
        case R::FallWalkingModeratelyDrunk: return S::WalkingModeratelyDrunk;
        case R::FallRunningModeratelyDrunk: return S::RunningModeratelyDrunk;
        case R::FallRiding: return S::Riding;
        case R::FallAtBar: return S::AtBar;
        case R::DownVeryDrunkOnFoot: return S::OnFootVeryDrunk;
        case R::VomitingVeryDrunk: return S::WalkingVeryDrunk;
        case R::DrunkSounds: return S::Drunk;
        case R::BystanderFallsModerately:
        case R::BystanderVomitsModerately: return S::BystandersModerately;
        case R::BystanderFallsVery:
        case R::BystanderVomitsVery: return S::BystandersVery;
    }
    // Reached only for an id outside the enumerators.
    return S::WalkingVeryDrunk;
}

// Indexes the table directly, so s must be a valid situation.
const char* SituationText(FigureSituation s) { return Situations[static_cast<size_t>(s)].text; }

namespace {

// The plan of one evening in a situation, on this seed.
EveningPlan SituationPlan(FigureSituation s, int minutes, uint32_t seed) {
    const SituationInfo& info = Situations[static_cast<size_t>(s)];
    EveningPlan plan;
    plan.name = std::string("Figures: ") + info.text;
    plan.world.seed = seed;
    // No decay keeps the drunkenness where the plan puts it for the whole evening.
    plan.world.decayPerMinute = 0;
    plan.world.startDrunkenness = info.drunkenness;
    const int64_t length = static_cast<int64_t>(minutes) * 60000;
    // In turn: two minutes of the first, one of the second.
    const int64_t stretch = info.second == info.activity ? length : 60000;
    int64_t t = 0;
    for (int i = 0; t < length; ++i) {
        Segment seg;
        // In a mixed situation every third minute is the second activity: a five-minute evening
        // goes first, first, second, first, first.
        const bool second = info.second != info.activity && i % 3 == 2;
        seg.activity = second ? info.second : info.activity;
        if (seg.activity == Activity::Bar) seg.spot = 0;
        seg.startMs = t;
        seg.endMs = std::min(length, t + stretch);
        t = seg.endMs;
        plan.segments.push_back(seg);
    }
    if (info.laterDrunkenness != info.drunkenness)
        plan.drinks.push_back({length / 2, info.laterDrunkenness - info.drunkenness});
    if (info.bystanders > 0) {
        CrowdGroup g;
        g.name = "drunk bystanders";
        g.toMs = length;
        g.count = info.bystanders;
        g.drunkMin = info.bystanderLow;
        g.drunkMax = info.bystanderHigh;
        // Every bystander is drunk within the given range, and none drinks during the evening.
        g.soberShare = 0;
        g.drinkEverySeconds = 0;
        plan.crowd.push_back(g);
    }
    plan.durationMs = length;
    return plan;
}

}  // namespace

MeasureEffort PreviewEffort() {
    const char* text = std::getenv("WOBBLEMERE_FIGURE_EFFORT");
    if (!text) return DefaultEffort;
    int evenings = 0, minutes = 0;
    char x = 0;
    // The text must read like "8x20": 8 evenings of 20 minutes each, both clamped to their limits;
    // any other form gives the default effort.
    if (std::sscanf(text, "%d%c%d", &evenings, &x, &minutes) != 3 || x != 'x') return DefaultEffort;
    return {std::clamp(evenings, FewestEvenings, MostEvenings), std::clamp(minutes, ShortestEveningMinutes, MaxEveningMinutes)};
}

TuningSums RunSituationEvening(const ProfileFile& settings, const SituationEvening& e) {
    return TuningSumsOf(RunEvening(SituationPlan(e.situation, e.minutes, e.seed), settings, true));
}

SituationMask NeededSituations(const RowMask& rows) {
    SituationMask needed{};
    for (const TuningRowInfo& info : TuningRowTable)
        if (rows[static_cast<size_t>(info.id)]) needed[static_cast<size_t>(SituationOf(info.id))] = true;
    return needed;
}

FigureMeasurement MeasureFigures(const ProfileFile& settings, const RowMask& rows, const TuningTargets& targets,
                                 MeasureEffort effort, uint32_t firstSeed, const EveningDone& done,
                                 const std::atomic<bool>* cancel) {
    return MeasureFigures(settings, std::string(), EveningRunner(), rows, targets, effort, firstSeed, done, cancel);
}

FigurePlan PlanFigureEvenings(const ProfileFile& settings, const RowMask& rows, MeasureEffort effort, uint32_t firstSeed) {
    FigurePlan plan;
    plan.firstSeed = firstSeed;
    plan.evenings = std::max(0, effort.evenings);
    const SituationMask needed = NeededSituations(rows);
    std::array<int, FigureSituationCount> minutes{};
    minutes.fill(effort.minutes);
    for (const TuningRowInfo& info : TuningRowTable) {
        // Percent rows set no length; the rest are timer rows whose first two keys are taken as a
        // range of seconds, negatives counting as zero.
        if (!rows[static_cast<size_t>(info.id)] || info.unit == TuningUnit::Percent) continue;
        const std::span<const SettingId> keys = TuningKeys(info.id);
        const auto value = [&](SettingId id) {
            const SettingKey& k = KeyOf(id);
            return static_cast<double>(std::max<int32_t>(0, static_cast<int32_t>(settings.GetInt(k.section, k.key, k.defaultValue))));
        };
        // A tick is about a second.
        const double meanSeconds = (value(keys[0]) + value(keys[1])) / 2;
        int& m = minutes[static_cast<size_t>(SituationOf(info.id))];
        // Up to six times the effort's own length (120 minutes at the default).
        const int longest = std::max(effort.minutes, std::min(MaxEveningMinutes, 6 * effort.minutes));
        // Four times the mean timer, in whole minutes, never shorter than the length already set
        // and never longer than longest; a mean of 600 s at the default effort gives 40 minutes.
        // Rows sharing a situation keep the longest they ask for.
        m = std::clamp(static_cast<int>(std::ceil(4 * meanSeconds / 60)), m, longest);
    }
    for (int s = 0; s < FigureSituationCount; ++s) {
        if (!needed[static_cast<size_t>(s)]) continue;
        plan.minutes[static_cast<size_t>(s)] = minutes[static_cast<size_t>(s)];
        // Each needed situation gets the same seeds, firstSeed onward, one per evening.
        for (int k = 0; k < plan.evenings; ++k)
            plan.jobs.push_back({static_cast<FigureSituation>(s), minutes[static_cast<size_t>(s)], firstSeed + static_cast<uint32_t>(k)});
    }
    return plan;
}

FigureMeasurement FiguresFromEvenings(const FigurePlan& plan, const RowMask& rows, const TuningTargets& targets,
                                      std::span<const std::optional<TuningSums>> sums) {
    FigureMeasurement m;
    m.minutes = plan.minutes;
    // Starts from the figures of no evenings, so rows without finished evenings keep those.
    m.figures = TuningFigures(std::span<const TuningSums>(), targets);
    m.seeds.assign(static_cast<size_t>(plan.evenings), TuningSums{});
    // Sums beyond the job list are ignored, and empty entries (jobs not run) are skipped.
    const size_t done = std::min(sums.size(), plan.jobs.size());
    for (int s = 0; s < FigureSituationCount; ++s) {
        if (plan.minutes[static_cast<size_t>(s)] == 0) continue;
        // This situation's evenings that are done, in seed order.
        std::vector<size_t> mine;
        for (size_t j = 0; j < done; ++j)
            if (sums[j] && static_cast<int>(plan.jobs[j].situation) == s) mine.push_back(j);
        std::stable_sort(mine.begin(), mine.end(), [&](size_t a, size_t b) { return plan.jobs[a].seed < plan.jobs[b].seed; });
        std::vector<TuningSums> evenings;
        for (size_t j : mine) evenings.push_back(*sums[j]);
        const std::vector<TuningFigure> figures = TuningFigures(evenings, targets);
        for (const TuningRowInfo& info : TuningRowTable) {
            const size_t r = static_cast<size_t>(info.id);
            if (!rows[r] || static_cast<int>(SituationOf(info.id)) != s) continue;
            m.figures[r] = figures[r];
            for (size_t j : mine) {
                // The seed's offset from the first seed picks its slot; the unsigned subtraction
                // wraps for a seed below firstSeed, and the bounds check then drops it.
                const size_t k = plan.jobs[j].seed - plan.firstSeed;
                if (k < m.seeds.size()) m.seeds[k][r] = (*sums[j])[r];
            }
        }
        // Counts finished evenings over all situations, not per seed.
        m.evenings += static_cast<int>(mine.size());
    }
    return m;
}

std::vector<std::optional<TuningSums>> RunEvenings(const ProfileFile& settings, const std::string& settingsText,
                                                   const std::vector<SituationEvening>& evenings, const EveningRunner& runner,
                                                   const std::function<void(int)>& done, const std::atomic<bool>* cancel) {
    std::vector<std::optional<TuningSums>> sums(evenings.size());
    if (runner && !(cancel && cancel->load())) {
        const std::optional<std::vector<TuningSums>> all = runner(settingsText, evenings, done);
        // The runner's answer is used only when it covers every job; anything else falls back to
        // running all jobs here.
        if (all && all->size() == evenings.size()) {
            std::copy(all->begin(), all->end(), sums.begin());
            return sums;
        }
    }
    for (size_t j = 0; j < evenings.size(); ++j) {
        // Cancelling stops before the next evening, leaving it and the rest empty.
        if (cancel && cancel->load()) break;
        sums[j] = RunSituationEvening(settings, evenings[j]);
        if (done) done(static_cast<int>(j + 1));
    }
    return sums;
}

FigureMeasurement MeasureFigures(const ProfileFile& settings, const std::string& settingsText, const EveningRunner& runner,
                                 const RowMask& rows, const TuningTargets& targets, MeasureEffort effort, uint32_t firstSeed,
                                 const EveningDone& done, const std::atomic<bool>* cancel) {
    const FigurePlan plan = PlanFigureEvenings(settings, rows, effort, firstSeed);
    const int total = static_cast<int>(plan.jobs.size());
    const std::vector<std::optional<TuningSums>> sums = RunEvenings(settings, settingsText, plan.jobs, runner, [&](int n) {
        if (done) done(n, total);
    }, cancel);
    FigureMeasurement m = FiguresFromEvenings(plan, rows, targets, sums);
    // Any empty entry means some job never ran.
    m.cancelled = std::any_of(sums.begin(), sums.end(), [](const std::optional<TuningSums>& s) { return !s; });
    return m;
}

}  // namespace wm::sim
