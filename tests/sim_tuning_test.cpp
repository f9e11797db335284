// The figures to tune by: the time each situation took per event, judged against a target only
// where the evening could show it.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "config/profile_reader.h"
#include "simulator/evening.h"
#include "simulator/figure_evenings.h"
#include "simulator/scenario.h"
#include "simulator/spread.h"
#include "simulator/tuning.h"

namespace wm::sim {
namespace {

constexpr int64_t Minute = 60000;

TuningSums Sums(std::initializer_list<std::pair<TuningRowId, TuningSum>> rows) {
    TuningSums s{};
    for (const auto& [id, sum] : rows) s[static_cast<size_t>(id)] = sum;
    return s;
}

const TuningFigure& Row(const std::vector<TuningFigure>& figures, TuningRowId id) {
    return figures[static_cast<size_t>(id)];
}

TEST(SimTuning, EventsAndTimeBecomeTheFigurePlayersTuneBy) {
    struct Case {
        const char* what;
        TuningRowId id;
        TuningSum sum;
        const char* text;
        bool judged;   // whether the evening could show the target
        bool outside;  // against the shipped file's targets
    };
    const Case cases[] = {
        {"two falls in four minutes", TuningRowId::FallWalkingVeryDrunk, {2, 4 * Minute}, "every 2:00", true, false},
        {"a fall a minute is too often", TuningRowId::FallWalkingVeryDrunk, {4, 4 * Minute}, "every 1:00", true, true},
        {"none in a minute cannot be judged", TuningRowId::FallWalkingModeratelyDrunk, {0, Minute}, "never in 1:00", false, false},
        {"none in twenty minutes is too rare", TuningRowId::FallWalkingModeratelyDrunk, {0, 20 * Minute}, "never in 20:00", true, true},
        {"no time in the situation", TuningRowId::FallRiding, {0, 0}, "-", false, false},
        {"milliseconds down as a share", TuningRowId::DownVeryDrunkOnFoot, {30000, 10 * Minute}, "5.0%", true, false},
        {"bouts an hour", TuningRowId::VomitingVeryDrunk, {1, 10 * Minute}, "6.0 an hour", true, true},
        {"seconds between sounds", TuningRowId::DrunkSounds, {10, 10 * Minute}, "every 60 s", true, false},
        {"no target, never outside", TuningRowId::FallRunningModeratelyDrunk, {9, Minute}, "every 0:07", false, false},
    };
    for (const Case& c : cases) {
        const TuningSums evening = Sums({{c.id, c.sum}});
        const std::vector<TuningFigure> figures = TuningFigures(std::span(&evening, 1), TargetSet::Shipped);
        EXPECT_EQ(TuningText(Row(figures, c.id)), c.text) << c.what;
        EXPECT_EQ(Row(figures, c.id).outside, c.outside) << c.what;
        EXPECT_EQ(TuningRangeText(Row(figures, c.id)), "") << c.what << ": one evening has no range";
        EXPECT_EQ(Row(figures, c.id).judged, c.judged) << c.what;
    }
}

TEST(SimTuning, ManyEveningsPoolTheirTimeAndShowTheRangeAsWaits) {
    // Falls every 1, 2, 3, 4 and 5 minutes in five evenings of 20 minutes each.
    std::vector<TuningSums> evenings;
    for (int every = 1; every <= 5; ++every)
        evenings.push_back(Sums({{TuningRowId::FallRiding, {20.0 / every, 20 * Minute}}}));
    const std::vector<TuningFigure> figures = TuningFigures(evenings, TargetSet::Shipped);
    const TuningFigure& riding = Row(figures, TuningRowId::FallRiding);
    EXPECT_EQ(riding.total.ms, 100 * Minute);
    EXPECT_EQ(TuningText(riding), "every 2:11");  // 100 minutes, 45.67 falls
    // The short wait first. The percentiles are of the rates (a fall a minute down to one in five
    // minutes): the 90th, 0.8 a minute, is a fall every 1:15; the 10th, 0.22, every 4:33.
    EXPECT_EQ(TuningRangeText(riding), "1:15-4:33");
    EXPECT_TRUE(riding.outside);  // the shipped file aims at 3 to 6 minutes
    // The same figures against the wild preset's 1.5 to 3 minutes.
    EXPECT_FALSE(Row(TuningFigures(evenings, TargetSet::Wild), TuningRowId::FallRiding).outside);
}

TEST(SimTuning, PresetsAreHeldToTheirOwnTargetsByName) {
    EXPECT_EQ(TargetSetFor("presets/mild.ini"), TargetSet::Mild);
    EXPECT_EQ(TargetSetFor("C:\\Games\\RDR2\\Presets\\WILD.INI"), TargetSet::Wild);
    EXPECT_EQ(TargetSetFor("Wobblemere.ini"), TargetSet::Shipped);
    EXPECT_EQ(TargetSetFor("mild.ini.bak"), TargetSet::Shipped);
    EXPECT_EQ(KeysText(TuningRowId::DrunkSounds),
              "[MODERATELY_DRUNK] DRUNK_SOUNDS_MIN, DRUNK_SOUNDS_MAX, [VERY_DRUNK] DRUNK_SOUNDS_MIN, DRUNK_SOUNDS_MAX");
}

// A real evening: the time in each situation is the time the plan spends there, and the figures
// survive the trip through an evening's JSON that the spread takes from a child process.
TEST(SimTuning, AnEveningCountsTheTimeWhereTheTimersCount) {
    const EveningPlan plan = ParseScenario(R"({
      "name": "tuning", "seed": 3,
      "world": { "start_drunkenness": 0.95 },
      "timeline": [
        { "activity": "walking", "for": "5:00" },
        { "activity": "paused", "for": "2:00" },
        { "activity": "riding", "for": "3:00" }
      ],
      "crowd": []
    })");
    const RunResult run = RunEvening(plan, ProfileFile::FromText("[GENERAL]\nENABLE_FALLING=1\n"), true);
    const auto ms = [&](Situation s) { return run.situationMs[static_cast<size_t>(s)]; };
    EXPECT_NEAR(static_cast<double>(ms(Situation::WalkingVeryDrunk) + ms(Situation::WalkingModeratelyDrunk)), 5 * Minute, 1000);
    EXPECT_NEAR(static_cast<double>(ms(Situation::Riding)), 3 * Minute, 1000);
    EXPECT_NEAR(static_cast<double>(ms(Situation::Drunk)), 8 * Minute, 1000) << "paused time counts nowhere";
    EXPECT_EQ(ms(Situation::AtBar), 0);

    const EveningFigures f = FiguresOf(run, 3, plan.durationMs);
    const EveningFigures back = FiguresFromJson(FiguresJson(f));
    for (size_t i = 0; i < TuningRowCount; ++i) {
        EXPECT_EQ(back.tuning[i].amount, f.tuning[i].amount) << TuningRowTable[i].name;
        EXPECT_EQ(back.tuning[i].ms, f.tuning[i].ms) << TuningRowTable[i].name;
    }
    EXPECT_GT(f.tuning[static_cast<size_t>(TuningRowId::FallRiding)].amount, 0) << "three minutes riding at 0.95";
}

// The exact Poisson interval stands in for few events: two-sided 90% (each tail 5%), its ends the
// textbook limits for n events (Garwood): 0 events up to 2.996, 10 events 5.425 to 16.962.
TEST(SimTuning, FewEventsGetTheTextbookPoissonInterval) {
    struct Case {
        double events, low, high;
    } cases[] = {{0, 0, 2.996}, {1, 0.0513, 4.744}, {3, 0.818, 7.754}, {10, 5.425, 16.962}};
    for (const Case& c : cases) {
        // Three evenings (too few to judge by their spread) of 4 hours in all.
        const std::optional<RateInterval> iv = RateInterval90({c.events, 0, 0}, {1, 1, 2}, true);
        ASSERT_TRUE(iv) << c.events;
        EXPECT_EQ(iv->method, IntervalMethod::Poisson);
        EXPECT_NEAR(iv->low * 4, c.low, 0.001) << c.events;
        EXPECT_NEAR(iv->high * 4, c.high, 0.001) << c.events;
        EXPECT_NEAR(GammaQuantile(c.events + 1, 0.95), c.high, 0.001) << c.events;
    }
}

// A figure of waits longer than the effort's evening is measured on longer evenings (four mean
// waits, up to six times the effort's), and the measurement says how long each situation's were:
// what the search tells a player about how long a bystander was about.
TEST(SimTuning, LongWaitsLengthenTheirSituationsEveningsAndTheMeasurementSaysBy) {
    RowMask rows{};
    rows[static_cast<size_t>(TuningRowId::FallRiding)] = true;
    const FigureMeasurement m = MeasureFigures(ProfileFile::FromText("[ON_HORSE]\nMIN_TIME=3000\nMAX_TIME=3000\n"), rows,
                                               TargetsOf(TargetSet::Shipped), MeasureEffort{1, 2}, FigureSeed);
    EXPECT_EQ(m.minutes[static_cast<size_t>(FigureSituation::Riding)], 12);
    EXPECT_EQ(m.minutes[static_cast<size_t>(FigureSituation::WalkingVeryDrunk)], 0) << "not measured";
}

// The figures from evenings that are done: each row stands on its own situation's evenings done
// and on nothing else, so a measurement half run reads as one made of just those evenings, and
// one all run is the whole measurement whatever order its evenings came in. The seeds it hands
// on judge again to the same rows.
TEST(SimTuning, FiguresFromTheEveningsDoneAreAMeasurementOfJustThose) {
    RowMask rows{};
    for (TuningRowId id : {TuningRowId::FallWalkingVeryDrunk, TuningRowId::VomitingVeryDrunk, TuningRowId::FallRiding})
        rows[static_cast<size_t>(id)] = true;
    const ProfileFile file = ProfileFile::FromText("");
    const TuningTargets targets = TargetsOf(TargetSet::Shipped);
    const MeasureEffort effort{4, 3};
    const FigurePlan plan = PlanFigureEvenings(file, rows, effort, 1);
    ASSERT_EQ(plan.jobs.size(), 8u);
    std::vector<std::optional<TuningSums>> all;
    for (const SituationEvening& e : plan.jobs) all.push_back(RunSituationEvening(file, e));
    const auto json = [](const std::vector<TuningFigure>& f) { return TuningJson(f, TargetSet::Shipped).dump(); };
    const auto rowJson = [&](const std::vector<TuningFigure>& f, TuningRowId id) { return json({Row(f, id)}); };

    const FigureMeasurement whole = MeasureFigures(file, rows, targets, effort, 1);
    const FigureMeasurement fromAll = FiguresFromEvenings(plan, rows, targets, all);
    EXPECT_EQ(json(fromAll.figures), json(whole.figures));
    EXPECT_EQ(fromAll.evenings, whole.evenings);
    ASSERT_EQ(fromAll.seeds.size(), whole.seeds.size());
    EXPECT_EQ(json(TuningFigures(fromAll.seeds, targets)), json(whole.figures));

    // Seed-major, as the page runs them.
    FigurePlan shuffled = plan;
    std::vector<std::optional<TuningSums>> shuffledSums;
    std::vector<size_t> order{0, 4, 1, 5, 2, 6, 3, 7};
    shuffled.jobs.clear();
    for (size_t j : order) {
        shuffled.jobs.push_back(plan.jobs[j]);
        shuffledSums.push_back(all[j]);
    }
    EXPECT_EQ(json(FiguresFromEvenings(shuffled, rows, targets, shuffledSums).figures), json(whole.figures));

    // Walking's seeds 2 and 3 done, riding's all four: walking reads as two evenings from seed 2.
    std::vector<std::optional<TuningSums>> some = all;
    some[0].reset();
    some[3].reset();
    const FigureMeasurement part = FiguresFromEvenings(plan, rows, targets, some);
    const FigureMeasurement twoFrom2 = MeasureFigures(file, rows, targets, MeasureEffort{2, 3}, 2);
    for (TuningRowId id : {TuningRowId::FallWalkingVeryDrunk, TuningRowId::VomitingVeryDrunk})
        EXPECT_EQ(rowJson(part.figures, id), rowJson(twoFrom2.figures, id));
    EXPECT_EQ(rowJson(part.figures, TuningRowId::FallRiding), rowJson(whole.figures, TuningRowId::FallRiding));
    EXPECT_EQ(part.evenings, 6);
    EXPECT_EQ(json(TuningFigures(part.seeds, targets)), json(part.figures));

    // Nothing done yet: every row unmeasured, none judged.
    const FigureMeasurement none = FiguresFromEvenings(plan, rows, targets, std::vector<std::optional<TuningSums>>(8));
    for (const TuningFigure& f : none.figures) {
        EXPECT_FALSE(f.Measured());
        EXPECT_FALSE(f.judged);
    }
}

}  // namespace
}  // namespace wm::sim
