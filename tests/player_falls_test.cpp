#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "fixture.h"
#include "script/script_state.h"
#include "player/player_falls.h"

namespace wm::test {
namespace {

// Every situation with timings of its own, so each draw shows which settings it came from.
// Stay-down times are seconds here and milliseconds in the calls.
const char* const DistinctTimings =
    "[ON_HORSE]\nMIN_TIME=2\nMAX_TIME=5\nSTAY_DOWN_MIN=1\nSTAY_DOWN_MAX=3\n"
    "[MODERATELY_DRUNK]\nMIN_TIME=3\nMAX_TIME=9\nSTAY_DOWN_MIN=2\nSTAY_DOWN_MAX=4\n"
    "MIN_TIME_RUNNING=1\nMAX_TIME_RUNNING=6\nSTAY_DOWN_MIN_RUN=1\nSTAY_DOWN_MAX_RUN=7\n"
    "[VERY_DRUNK]\nMIN_TIME=2\nMAX_TIME=8\nSTAY_DOWN_MIN=3\nSTAY_DOWN_MAX=5\n"
    "MIN_TIME_RUNNING=0\nMAX_TIME_RUNNING=4\nSTAY_DOWN_MIN_RUN=6\nSTAY_DOWN_MAX_RUN=9\n"
    "MIN_TIME_BAR=4\nMAX_TIME_BAR=11\n";

// Thresholds far away, for tests that only watch the counters move.
const char* const NoFallsSoon =
    "[ON_HORSE]\nMIN_TIME=100\n"
    "[MODERATELY_DRUNK]\nMIN_TIME=100\nMIN_TIME_RUNNING=100\n"
    "[VERY_DRUNK]\nMIN_TIME=100\nMIN_TIME_RUNNING=100\nMIN_TIME_BAR=100\n";

// The ped the ready player gets; fall, exclamation and query arguments are all checked against it.
constexpr Ped Player = 7;

struct Gait {
    bool riding = false;
    bool atBar = false;
    bool runningFirstTest = false;   // the first running test answers yes
    bool runningSecondTest = false;  // only the second running test answers yes
};

class PlayerFallsTest : public ScriptTest {
protected:
    // Start's handler reads this at each call, so setting it after Start still decides the next
    // exclamation.
    int32_t roll = 0;  // the exclamation's draw

    // A ready player at this drunkenness; every range draw answers its maximum, the exclamation's
    // draw answers `roll`. The first pass starts the script.
    void Start(const std::string& ini, float drunkenness, Gait gait = {}) {
        Load(ini);
        ReadyPlayer(Player, drunkenness);
        // The exclamation's draw is told apart by its range 0..100000; any other draw returns its
        // upper bound, so with DistinctTimings a riding fall redraws the horse threshold from 2..5
        // to 5 and its stay-down from 1000..3000 ms to 3000.
        host.On(native::RandomInt, [this](const NativeArgs& a) {
            if (a.Int(0) == 0 && a.Int(1) == 100000) return NativeResult::Int(roll);
            return NativeResult::Int(a.Int(1));
        });
        Move(gait);
        Pass();
    }

    void Move(Gait gait) {
        // The bools reach the host as 0 or 1.
        host.OnInt(native::PedIsRiding, gait.riding);
        host.OnInt(native::PedAtPosition, gait.atBar);  // the first spot already answers
        host.OnInt(native::PedIsRunningA, gait.runningFirstTest);
        host.OnInt(native::PedIsRunningB, gait.runningSecondTest);
    }

    // One drunk tick; returns the native calls of its fall routine.
    std::vector<HostCall> DrunkTick() {
        ClearCalls();
        DrunkTickPass();
        return FallRoutine();
    }

    // The calls between the drunk tick's player-ready check and the game-timer read that closes
    // the tick. With nobody in the bystander roster, they are the player fall controller's alone.
    std::vector<HostCall> FallRoutine() const {
        std::vector<HostCall> out;
        // A pass whose drunk tick found the player ready asks the second ready query twice; any
        // other count means there is no fall routine to cut out.
        if (Count(native::PlayerReadyB) != 2) {
            ADD_FAILURE() << "no drunk tick in this pass\n" << Trace();
            return out;
        }
        bool inside = false;
        for (const HostCall& c : host.calls) {
            if (c.kind != HostCall::Kind::Native) continue;
            if (!inside) {
                // Only native calls count: the first second-ready query opens the slice and is
                // left out, and the first game-timer read after it closes the slice.
                inside = c.hash == native::PlayerReadyB;
            } else if (c.hash == native::GameTimer) {
                return out;
            } else {
                out.push_back(c);
            }
        }
        // Reaching the end means no timer read followed the opening query.
        ADD_FAILURE() << "drunk tick not closed\n" << Trace();
        return out;
    }

    static std::vector<uint64_t> Hashes(const std::vector<HostCall>& calls) {
        std::vector<uint64_t> out;
        for (const HostCall& c : calls) out.push_back(c.hash);
        return out;
    }

    // Keeps the calls in their recorded order; a hash listed twice would copy its calls twice.
    static std::vector<HostCall> Only(const std::vector<HostCall>& calls, std::initializer_list<uint64_t> hashes) {
        std::vector<HostCall> out;
        for (const HostCall& c : calls) {
            for (uint64_t h : hashes) {
                if (c.hash == h) out.push_back(c);
            }
        }
        return out;
    }

    // The fall takes seven integer arguments: the player, the stay-down in ms, then the fixed 0,
    // 0, 1, 1, 0.
    static void ExpectFall(const HostCall& c, int32_t stayDownMs) {
        ASSERT_EQ(c.hash, native::MakePedFall);
        ASSERT_EQ(c.raw.size(), 7u);
        const int32_t expected[] = {Player, stayDownMs, 0, 0, 1, 1, 0};
        for (int i = 0; i < 7; ++i) EXPECT_EQ(c.Int(i), expected[i]) << "argument " << i;
    }

    static void ExpectDraw(const HostCall& c, int32_t min, int32_t max) {
        ASSERT_EQ(c.hash, native::RandomInt);
        EXPECT_EQ(c.Int(0), min);
        EXPECT_EQ(c.Int(1), max);
    }

    // Slot 0 is left unchecked here; the line itself is checked through r.line, and slot 3 must
    // hold the hash of the forced front-end speech parameters.
    static void ExpectExclamation(const HostCall& c, const char* line) {
        ASSERT_EQ(c.hash, native::PlaySpeechLine);
        EXPECT_EQ(c.Int(0), Player);
        ASSERT_EQ(c.speech.size(), 1u);
        const standin::SpeechRecord& r = c.speech[0];
        EXPECT_EQ(r.line, line);
        EXPECT_FALSE(r.hasVoice);
        const uint64_t slots[8] = {r.slots[0], 0, 0, Hash("speech_params_force_frontend"), 0, 1, 0, 0};
        for (int k = 1; k < 8; ++k) EXPECT_EQ(r.slots[k], slots[k]) << "slot " << k;
    }
};

// ---- The first fall of each situation ----

struct SituationCase {
    const char* name;
    float drunkenness;
    Gait gait;
    int32_t* counter;
    int32_t* threshold;
    int32_t minTime, maxTime;          // the threshold's range
    int32_t stayDownMin, stayDownMax;  // ms
    bool atBarCounter;
};

// The script's fall timers.
PlayerFallState& Falls = State.falls;
int32_t* const AllCounters[] = {&Falls.horse.counter, &Falls.bar.counter, &Falls.moderate.counter, &Falls.very.counter};
int32_t* const AllThresholds[] = {&Falls.horse.threshold,        &Falls.bar.threshold,
                                  &Falls.moderate.walkThreshold, &Falls.moderate.runThreshold,
                                  &Falls.very.walkThreshold,     &Falls.very.runThreshold};
// The MIN settings of DistinctTimings, in the order of AllThresholds.
const int32_t StartThresholds[] = {2, 4, 3, 1, 2, 0};

class SituationTest : public PlayerFallsTest, public ::testing::WithParamInterface<SituationCase> {};

// The counter must exceed its threshold: riding with MIN_TIME=2 counts ticks 1 and 2 without a
// fall and falls on tick 3.
TEST_P(SituationTest, FirstFallComesAfterMinTimePlusOneQualifyingTicks) {
    const SituationCase& s = GetParam();
    Start(DistinctTimings, s.drunkenness, s.gait);
    for (int32_t tick = 1; tick <= s.minTime; ++tick) {
        SCOPED_TRACE(tick);
        EXPECT_TRUE(Only(DrunkTick(), {native::MakePedFall}).empty()) << Trace();
        // Only the situation under test counts; every other counter stays at zero.
        for (int32_t* counter : AllCounters) EXPECT_EQ(*counter, counter == s.counter ? tick : 0);
    }

    const auto falls = Only(DrunkTick(), {native::RandomInt, native::BeforeBarFall, native::MakePedFall,
                                          native::PlaySpeechLine});
    // The bar path has two draws, the preparation and the fall; the others add the exclamation's
    // draw and line instead of the preparation.
    ASSERT_EQ(falls.size(), s.atBarCounter ? 4u : 5u) << Trace();
    ExpectDraw(falls[0], s.minTime, s.maxTime);
    ExpectDraw(falls[1], s.stayDownMin, s.stayDownMax);
    if (s.atBarCounter) {
        ASSERT_EQ(falls[2].hash, native::BeforeBarFall);
        EXPECT_EQ(falls[2].raw, (std::vector<uint64_t>{Player, 0, 0}));
        ExpectFall(falls[3], s.stayDownMax);
    } else {
        ExpectFall(falls[2], s.stayDownMax);
        ExpectDraw(falls[3], 0, 100000);
        // roll is still 0, which falls below 50000 and picks the first line.
        ExpectExclamation(falls[4], "JUMP");
    }
    // The counter starts over; only this situation's threshold was redrawn.
    for (int32_t* counter : AllCounters) EXPECT_EQ(*counter, 0);
    for (size_t i = 0; i < std::size(AllThresholds); ++i) {
        // The redrawn threshold is its range's maximum because every range draw answers its upper
        // bound.
        EXPECT_EQ(*AllThresholds[i], AllThresholds[i] == s.threshold ? s.maxTime : StartThresholds[i]) << i;
    }
}

// 0.6 is moderately drunk, 0.9 very drunk and 0.95 high enough for the bar counter; the last case
// has MIN_TIME_RUNNING=0, so its loop runs no tick and the first tick falls.
INSTANTIATE_TEST_SUITE_P(
    EverySituation, SituationTest,
    ::testing::Values(
        SituationCase{"Riding", 0.6f, {.riding = true}, &Falls.horse.counter, &Falls.horse.threshold, 2, 5, 1000, 3000,
                      false},
        SituationCase{"AtBarCounter", 0.95f, {.atBar = true}, &Falls.bar.counter, &Falls.bar.threshold, 4, 11, 3000, 5000,
                      true},
        SituationCase{"ModeratelyDrunkWalking", 0.6f, {}, &Falls.moderate.counter, &Falls.moderate.walkThreshold, 3, 9,
                      2000, 4000, false},
        SituationCase{"ModeratelyDrunkRunning", 0.6f, {.runningFirstTest = true}, &Falls.moderate.counter,
                      &Falls.moderate.runThreshold, 1, 6, 1000, 7000, false},
        SituationCase{"VeryDrunkWalking", 0.9f, {}, &Falls.very.counter, &Falls.very.walkThreshold, 2, 8, 3000, 5000,
                      false},
        SituationCase{"VeryDrunkRunningBySecondTest", 0.9f, {.runningSecondTest = true}, &Falls.very.counter,
                      &Falls.very.runThreshold, 0, 4, 6000, 9000, false}),
    [](const ::testing::TestParamInfo<SituationCase>& info) { return std::string(info.param.name); });

// ---- Order of calls and the exclamation ----

TEST_F(PlayerFallsTest, WalkingFallAsksTheTestsThenDrawsFallsAndExclaims) {
    struct Roll {
        int32_t value;
        const char* line;
    };
    // 49999 and 50000 sit on either side of the split of the 0..100000 draw between the two lines.
    for (Roll r : {Roll{49999, "JUMP"}, Roll{50000, "GASP_SURPRISED"}}) {
        SCOPED_TRACE(r.value);
        standin::UnloadLinkedScript(host);
        Start("", 0.6f);  // every MIN_TIME 0: the first qualifying tick falls
        roll = r.value;
        const auto calls = DrunkTick();
        EXPECT_EQ(Hashes(calls),
                  (std::vector<uint64_t>{native::PedIsRiding, native::PedStateA, native::PedStateB, native::PedIsRiding,
                                         native::PedStateC, native::PedIsRunningA, native::PedIsRunningB,
                                         native::RandomInt, native::RandomInt, native::MakePedFall, native::RandomInt,
                                         native::HashName, native::PlaySpeechLine}))
            << Trace();
        // A wrong sequence already failed above; the index checks below would run out of range on
        // a shorter list.
        if (calls.size() != 13) continue;
        for (size_t i = 0; i < 7; ++i) EXPECT_EQ(calls[i].Int(0), Player) << i;
        // With empty settings the stay-down range tops out at 0 ms.
        ExpectFall(calls[9], 0);
        ExpectDraw(calls[10], 0, 100000);
        EXPECT_EQ(calls[11].Str(0), "speech_params_force_frontend");
        ExpectExclamation(calls[12], r.line);
    }
}

// ---- Walking and running share a counter ----

TEST_F(PlayerFallsTest, GaitPicksTheThresholdOfTheSharedCounterAndOnlyThatOneIsRedrawn) {
    // redrawnTo is the MAX of the range fallen on, otherKeeps the MIN the other threshold started
    // with, and stayDownMs the stay-down MAX that applies.
    struct Case {
        const char* name;
        const char* ini;
        float drunkenness;
        Gait before, atFall;
        int32_t ticksBefore;  // without a fall
        int32_t* counter;
        int32_t* fallThreshold;
        int32_t* otherThreshold;
        int32_t redrawnTo, otherKeeps, stayDownMs;
    };
    const Case cases[] = {
        // Walks 10 ticks against a walking threshold of 12 (passing the running one of 5 unharmed),
        // then runs in the 11th and falls on the running threshold.
        {"very drunk, walks then runs",
         "[VERY_DRUNK]\nMIN_TIME=12\nMAX_TIME=20\nMIN_TIME_RUNNING=5\nMAX_TIME_RUNNING=8\nSTAY_DOWN_MAX_RUN=2\n", 0.85f,
         {}, {.runningFirstTest = true}, 10, &Falls.very.counter, &Falls.very.runThreshold, &Falls.very.walkThreshold, 8,
         12, 2000},
        // The other way round: runs 6 ticks against 9, passing the walking threshold of 2, then
        // walks in the 7th and falls on the walking threshold.
        {"moderately drunk, runs then walks",
         "[MODERATELY_DRUNK]\nMIN_TIME=2\nMAX_TIME=7\nMIN_TIME_RUNNING=9\nMAX_TIME_RUNNING=30\nSTAY_DOWN_MAX=3\n", 0.7f,
         {.runningSecondTest = true}, {}, 6, &Falls.moderate.counter, &Falls.moderate.walkThreshold,
         &Falls.moderate.runThreshold, 7, 9, 3000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::UnloadLinkedScript(host);
        Start(c.ini, c.drunkenness, c.before);
        // Walking and running ticks add to the one shared counter, so the count here is the same
        // whichever threshold it is checked against.
        for (int32_t tick = 1; tick <= c.ticksBefore; ++tick) {
            EXPECT_TRUE(Only(DrunkTick(), {native::MakePedFall}).empty()) << "tick " << tick;
        }
        EXPECT_EQ(*c.counter, c.ticksBefore);
        // The gait changes only for the falling tick, so the threshold of the new gait decides the
        // fall.
        Move(c.atFall);
        const auto falls = Only(DrunkTick(), {native::MakePedFall});
        ASSERT_EQ(falls.size(), 1u) << Trace();
        ExpectFall(falls[0], c.stayDownMs);
        EXPECT_EQ(*c.counter, 0);
        EXPECT_EQ(*c.fallThreshold, c.redrawnTo);
        EXPECT_EQ(*c.otherThreshold, c.otherKeeps);
    }
}

// ---- Two falls in one tick ----

TEST_F(PlayerFallsTest, RidingPlayerAtABarSpotFallsTwiceInOneTickRidingFallFirst) {
    // Both MIN_TIME values left at 0 make both the riding and the bar counter fall on the first
    // tick.
    Start("[ON_HORSE]\nSTAY_DOWN_MAX=2\n[VERY_DRUNK]\nSTAY_DOWN_MAX=6\nMAX_TIME_BAR=3\n", 0.95f,
          {.riding = true, .atBar = true});
    const auto calls = DrunkTick();
    // Riding fall with its exclamation; then the bar fall, prepared and silent; then the on-foot
    // checks stop at the riding test.
    ASSERT_EQ(Hashes(calls),
              (std::vector<uint64_t>{native::PedIsRiding, native::RandomInt, native::RandomInt, native::MakePedFall,
                                     native::RandomInt, native::HashName, native::PlaySpeechLine, native::PedStateB,
                                     native::PedStateA, native::RandomInt, native::RandomInt, native::BeforeBarFall,
                                     native::MakePedFall, native::PedStateA, native::PedStateB, native::PedIsRiding}))
        << Trace();
    ExpectFall(calls[3], 2000);
    ExpectExclamation(calls[6], "JUMP");
    ExpectDraw(calls[9], 0, 3);
    ExpectDraw(calls[10], 0, 6000);
    EXPECT_EQ(calls[11].raw, (std::vector<uint64_t>{Player, 0, 0}));
    ExpectFall(calls[12], 6000);
    // Each threshold holds the top of its range; the riding redraw answered 0.
    EXPECT_EQ(Falls.horse.threshold, 0);
    EXPECT_EQ(Falls.bar.threshold, 3);
    // The on-foot checks stop at the riding test, so neither on-foot counter moved.
    EXPECT_EQ(Falls.moderate.counter, 0);
    EXPECT_EQ(Falls.very.counter, 0);
}

// ---- Switched off ----

TEST_F(PlayerFallsTest, FallingSwitchedOffCallsNothingAndCountsNothing) {
    Start("[GENERAL]\nENABLE_FALLING=0\n", 0.95f, {.riding = true, .atBar = true});
    for (int tick = 0; tick < 3; ++tick) EXPECT_TRUE(DrunkTick().empty()) << Trace();
    for (int32_t* counter : AllCounters) EXPECT_EQ(*counter, 0);
}

// 0.3 is below the lowest level of 0.5, so nothing past the riding query is asked.
TEST_F(PlayerFallsTest, SoberPlayerIsAskedOnlyWhetherRiding) {
    Start("", 0.3f);
    EXPECT_EQ(Hashes(DrunkTick()), std::vector<uint64_t>{native::PedIsRiding}) << Trace();
}

TEST_F(PlayerFallsTest, BarFallsSwitchedOffLeaveOnlyTheRidingCounterRunning) {
    Start(std::string(NoFallsSoon) + "[GENERAL]\nENABLE_FALLING_BEHIND_BAR=0\n", 0.95f,
          {.riding = true, .atBar = true});
    const auto calls = DrunkTick();
    // With bar falls off, the bar check no longer asks this query; only the on-foot check does,
    // where the two-fall test saw it twice.
    EXPECT_EQ(Only(calls, {native::PedStateB}).size(), 1u) << Trace();  // only the on-foot check asks it
    EXPECT_EQ(Falls.horse.counter, 1);
    EXPECT_EQ(Falls.bar.counter, 0);
    EXPECT_EQ(Falls.moderate.counter + Falls.very.counter, 0);
}

// ---- Where the drunkenness levels begin ----

TEST_F(PlayerFallsTest, DrunkennessBoundariesInTheirOwnPrecision) {
    // Every comparison with NaN is false, so a NaN drunkenness counts in no situation.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        float drunkenness;
        Gait gait;
        int32_t horse, bar, moderate, very;  // counters after one tick
    };
    // The levels begin at 0.5 for riding and moderately drunk, 0.8f for very drunk and 0.91f for
    // the bar spot; nextafter gives the float just below each, so the boundaries are checked in
    // float precision.
    const Case cases[] = {
        {"just below 0.5, riding", std::nextafter(0.5f, 0.0f), {.riding = true}, 0, 0, 0, 0},
        {"0.5, riding", 0.5f, {.riding = true}, 1, 0, 0, 0},
        {"just below 0.5, on foot", std::nextafter(0.5f, 0.0f), {}, 0, 0, 0, 0},
        {"0.5, on foot", 0.5f, {}, 0, 0, 1, 0},
        {"just below 0.8f, on foot", std::nextafter(0.8f, 0.0f), {}, 0, 0, 1, 0},
        {"0.8f, on foot", 0.8f, {}, 0, 0, 0, 1},
        {"0.8f, running", 0.8f, {.runningFirstTest = true}, 0, 0, 0, 1},
        {"just below 0.91f, at a bar spot", std::nextafter(0.91f, 0.0f), {.atBar = true}, 0, 0, 0, 0},
        {"0.91f, at a bar spot", 0.91f, {.atBar = true}, 0, 1, 0, 0},
        {"0.91f, riding at a bar spot", 0.91f, {.riding = true, .atBar = true}, 1, 1, 0, 0},
        {"not a number, riding at a bar spot", nan, {.riding = true, .atBar = true}, 0, 0, 0, 0},
        {"not a number, on foot", nan, {}, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::UnloadLinkedScript(host);
        Start(NoFallsSoon, c.drunkenness, c.gait);
        DrunkTick();
        EXPECT_EQ(Falls.horse.counter, c.horse);
        EXPECT_EQ(Falls.bar.counter, c.bar);
        EXPECT_EQ(Falls.moderate.counter, c.moderate);
        EXPECT_EQ(Falls.very.counter, c.very);
    }
}

// ---- Counters over time ----

TEST_F(PlayerFallsTest, LeavingTheSituationNeitherResetsNorAdvancesItsCounter) {
    // MIN_TIME=3: two ticks here and two after returning make four, and the fourth is the first
    // above 3.
    Start("[MODERATELY_DRUNK]\nMIN_TIME=3\n", 0.6f);
    DrunkTick();
    DrunkTick();
    ASSERT_EQ(Falls.moderate.counter, 2);
    // Sobers up, then stands at a bar, then mounts: the walking count waits.
    host.OnFloat(native::PedDrunkenness, 0.3f);
    EXPECT_TRUE(Only(DrunkTick(), {native::MakePedFall}).empty());
    host.OnFloat(native::PedDrunkenness, 0.6f);
    // 0.6 is below the bar level, so this tick neither counts walking nor the bar.
    Move({.atBar = true});
    EXPECT_TRUE(Only(DrunkTick(), {native::MakePedFall}).empty());
    Move({.riding = true});
    DrunkTick();
    EXPECT_EQ(Falls.moderate.counter, 2);
    Move({});
    EXPECT_TRUE(Only(DrunkTick(), {native::MakePedFall}).empty());
    // The first tick after returning brings the counter to 3, which is not above 3; this one
    // brings it to 4 and falls.
    EXPECT_EQ(Only(DrunkTick(), {native::MakePedFall}).size(), 1u) << Trace();
    EXPECT_EQ(Falls.moderate.counter, 0);
}

TEST_F(PlayerFallsTest, ThresholdsStartAtTheirMinSettingsAndCountersAtZeroOnEveryLoad) {
    // Loading alone sets every threshold to its MIN setting and every counter to zero, before any
    // pass.
    Load(DistinctTimings);
    for (size_t i = 0; i < std::size(AllThresholds); ++i) EXPECT_EQ(*AllThresholds[i], StartThresholds[i]) << i;
    for (int32_t* counter : AllCounters) EXPECT_EQ(*counter, 0);

    ReadyPlayer(Player, 0.6f);
    Pass();
    DrunkTickPass();
    // One drunk tick walking at 0.6 has moved the moderate counter, so the reload below must reset
    // it.
    ASSERT_EQ(Falls.moderate.counter, 1);

    standin::UnloadLinkedScript(host);
    // A negative MIN_TIME is taken as it stands, and an unset one gives 0.
    Load("[ON_HORSE]\nMIN_TIME=-4\n[VERY_DRUNK]\nMIN_TIME_BAR=40\n");
    EXPECT_EQ(Falls.horse.threshold, -4);
    EXPECT_EQ(Falls.bar.threshold, 40);
    EXPECT_EQ(Falls.moderate.walkThreshold, 0);
    for (int32_t* counter : AllCounters) EXPECT_EQ(*counter, 0);
}

TEST_F(PlayerFallsTest, CounterAtTheTopOfItsRangeStaysThereWithoutFalling) {
    // The counter is already at the largest int32 and cannot exceed a threshold of the same value,
    // so no fall comes and the counter must not wrap past it.
    Start("[ON_HORSE]\nMIN_TIME=2147483647\n", 0.6f, {.riding = true});
    Falls.horse.counter = std::numeric_limits<int32_t>::max();
    EXPECT_TRUE(Only(DrunkTick(), {native::MakePedFall}).empty());
    EXPECT_EQ(Falls.horse.counter, std::numeric_limits<int32_t>::max());
}

}  // namespace
}  // namespace wm::test
