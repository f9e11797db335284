/*
 * Tests the bystander fall timer. On each tick, every listed bystander that is eligible counts up.
 * Once the new count exceeds its threshold, the script draws a new threshold and a stay-down time
 * from the level of drunkenness, resets the counter and asks the game to make the ped fall.
 * FALL_WHEN_MOVING_ONLY picks the eligibility rule: speed alone, or else the two ped states. The
 * tests call UpdateBystanderFalls directly on State.roster, set ped traits through the world map
 * and read back roster columns and recorded natives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "bystander_world.h"
#include "script/script_state.h"
#include "bystanders/bystander_falls.h"

namespace wm::test {
namespace {

using Handles = std::vector<int32_t>;

// Distinct timings per level, so each draw shows which level was chosen (durations in seconds
// here, milliseconds in the script).
constexpr const char* Timings =
    "[AI_MODERATELY_DRUNK]\nMIN_TIME=3\nMAX_TIME=6\nSTAY_DOWN_MIN=2\nSTAY_DOWN_MAX=4\n"
    "[AI_VERY_DRUNK]\nMIN_TIME=11\nMAX_TIME=13\nSTAY_DOWN_MIN=5\nSTAY_DOWN_MAX=7\n";

// Every load carries both levels' timings, so a drawn value shows which level was used.
class BystanderFallsTest : public BystanderTest {
protected:
    // Turns falls on and picks the eligibility mode; extra goes after the timings.
    void LoadFalls(bool movingOnly, const char* extra = "") {
        LoadWorld(std::string("[AI_GENERAL]\nENABLE_AI_FALL=1\nFALL_WHEN_MOVING_ONLY=") + (movingOnly ? "1" : "0") +
                  "\n" + Timings + extra);
    }

    // A listed bystander walking at a good pace, moderately drunk.
    void Walker(Ped ped, int32_t threshold, float drunkenness = 0.6f) {
        // Below 0.8 is moderately drunk.
        world[ped].drunkenness = drunkenness;
        world[ped].speed = 2.0f;
        // Fall threshold as given, vomit threshold 100.
        Enlist(ped, threshold, 100);
    }
};

TEST_F(BystanderFallsTest, NewBystanderFallsInTheTickAfterItsThresholdAndThenCountsAfresh) {
    LoadFalls(true);
    // The counter goes up before the test. Threshold 3 gives counts 1, 2, 3, 4 and a fall on tick
    // 4; a threshold of 0 or below falls on tick 1.
    struct Case {
        int32_t threshold;
        std::vector<int> fallTicks;  // 1-based eligible ticks with a fall, over eight ticks
    };
    // After a fall the moderate MIN_TIME of 3 is drawn, so the next fall is four ticks later.
    const Case cases[] = {
        {0, {1, 5}},
        {-4, {1, 5}},
        {1, {2, 6}},
        {3, {4, 8}},
        {7, {8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold);
        // A fresh roster per case, so no counter or threshold carries over.
        State.roster = RosterState{};
        Walker(101, c.threshold);
        std::vector<int> fallTicks;
        for (int tick = 1; tick <= 8; ++tick) {
            ClearCalls();
            UpdateBystanderFalls(State.roster);
            if (CountFor(native::MakePedFall, 101) == 1) fallTicks.push_back(tick);
            // At most one fall request per bystander per tick.
            EXPECT_LE(CountFor(native::MakePedFall, 101), 1u);
        }
        EXPECT_EQ(fallTicks, c.fallTicks);
    }
}

TEST_F(BystanderFallsTest, TicksWhenTheBystanderIsNotEligibleAreNotCounted) {
    LoadFalls(true);
    Walker(102, 2);
    // Only the two ticks at speed 2 count, since 0.5 is under a whole unit. The counter reaches 2,
    // which does not exceed the threshold of 2.
    const float speeds[] = {2.0f, 0.0f, 2.0f, 0.5f, 0.0f};
    for (float s : speeds) {
        world[102].speed = s;
        UpdateBystanderFalls(State.roster);
    }
    EXPECT_EQ(RosterColumn(&Bystander::fallCounter), Handles{2});
    EXPECT_EQ(Count(native::MakePedFall), 0u);
    // One more eligible tick makes the count 3, past 2, and the fall comes.
    world[102].speed = 2.0f;
    UpdateBystanderFalls(State.roster);
    EXPECT_EQ(Count(native::MakePedFall), 1u);
}

// The level switches at 0.8: the float just below still uses the moderate timings.
TEST_F(BystanderFallsTest, FallDrawsThresholdAndStayDownFromTheLevelOfDrunkennessThenRequestsTheFall) {
    LoadFalls(false);
    struct Case {
        float drunkenness;
        int32_t threshold, stayDownMin, stayDownMax;
    };
    const Case cases[] = {
        {0.6f, 3, 2000, 4000},
        {std::nextafter(0.8f, 0.0f), 3, 2000, 4000},
        {0.8f, 11, 5000, 7000},
        {1.0f, 11, 5000, 7000},
        // Sobered below the roster's bar but still listed until the next refresh.
        {0.2f, 3, 2000, 4000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drunkenness " << c.drunkenness);
        State.roster = RosterState{};
        world[103].drunkenness = c.drunkenness;
        Enlist(103, 0, 100);
        // A counter of 9 against threshold 0 makes the first tick fall.
        State.roster.bystanders[0].fallCounter = 9;
        // RandomInt answers one under its second argument, so each stored value can be traced back
        // to the draw's bounds.
        host.On(native::RandomInt, [](const NativeArgs& a) { return NativeResult::Int(a.Int(1) - 1); });
        ClearCalls();
        UpdateBystanderFalls(State.roster);

        // Standing mode asks both states first. Drunkenness is asked only once a fall is due, and
        // the threshold is drawn before the stay-down time.
        EXPECT_EQ(NativeSequence(), (std::vector<uint64_t>{native::PedStateA, native::PedStateB, native::PedDrunkenness,
                                                            native::RandomInt, native::RandomInt, native::MakePedFall}))
            << Trace();
        const auto draws = Calls(native::RandomInt);
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].Int(0), c.threshold);
        EXPECT_EQ(draws[1].Int(0), c.stayDownMin);
        // Stay-down bounds are the ini seconds times 1000.
        EXPECT_EQ(draws[1].Int(1), c.stayDownMax);
        const HostCall fall = Calls(native::MakePedFall).at(0);
        // The request carries the ped and the stay-down time just drawn, e.g. 3999 for moderate,
        // then fixed arguments.
        EXPECT_EQ(fall.raw, (std::vector<uint64_t>{103, static_cast<uint64_t>(c.stayDownMax - 1), 0, 0, 1, 1, 0}));
        // The new threshold is the first draw's answer, and the counter restarts at 0.
        EXPECT_EQ(RosterColumn(&Bystander::fallThreshold), Handles{draws[0].Int(1) - 1});
        EXPECT_EQ(RosterColumn(&Bystander::fallCounter), Handles{0});
    }
}

TEST_F(BystanderFallsTest, MovingOnlyModeCountsWholeUnitsOfSpeedWithoutAskingTheStates) {
    LoadFalls(true);
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float speed;
        bool counts;
    };
    // From 1.0 upward counts, infinity included. Anything under one, any NaN and any negative
    // value never counts, however large.
    const Case cases[] = {
        {0.0f, false},
        {0.9f, false},
        {std::nextafter(1.0f, 0.0f), false},
        {1.0f, true},
        {1.5f, true},
        {3.0e9f, true},  // beyond the 32-bit integer range
        {std::numeric_limits<float>::max(), true},
        {inf, true},
        {std::numeric_limits<float>::quiet_NaN(), false},
        {-std::numeric_limits<float>::quiet_NaN(), false},
        {-inf, false},
        {-2.0f, false},
        {-3.0e9f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "speed " << c.speed);
        State.roster = RosterState{};
        // Traits reset so nothing set in the previous case remains.
        world[104] = PedTraits{};
        world[104].speed = c.speed;
        // Either state would stop a standing bystander; here only the speed is looked at.
        world[104].stateA = true;
        world[104].stateB = true;
        // Threshold 100 keeps a fall out of the sequence, so only the eligibility natives are
        // recorded.
        Enlist(104, 100, 100);
        ClearCalls();
        UpdateBystanderFalls(State.roster);
        EXPECT_EQ(RosterColumn(&Bystander::fallCounter), Handles{c.counts ? 1 : 0});
        // PedSpeed is the only native asked, so moving-only mode never looks at the states.
        EXPECT_EQ(NativeSequence(), std::vector<uint64_t>{native::PedSpeed}) << Trace();
        // CountsAsMoving gives the same answer for each speed as the tick did.
        EXPECT_EQ(CountsAsMoving(c.speed), c.counts);
    }
}

TEST_F(BystanderFallsTest, StandingModeCountsBystandersInNeitherStateWithoutAskingTheSpeed) {
    LoadFalls(false);
    struct Case {
        bool stateA, stateB;
        bool counts;
        std::vector<uint64_t> asked;
    };
    // A yes from state A ends the checks, so state B is not asked.
    const Case cases[] = {
        {false, false, true, {native::PedStateA, native::PedStateB}},
        {true, false, false, {native::PedStateA}},
        {true, true, false, {native::PedStateA}},
        {false, true, false, {native::PedStateA, native::PedStateB}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stateA " << c.stateA << " stateB " << c.stateB);
        State.roster = RosterState{};
        world[105].stateA = c.stateA;
        world[105].stateB = c.stateB;
        // Speed 0 would fail the moving rule, so counting here shows speed is not consulted.
        world[105].speed = 0.0f;
        Enlist(105, 100, 100);
        ClearCalls();
        UpdateBystanderFalls(State.roster);
        EXPECT_EQ(RosterColumn(&Bystander::fallCounter), Handles{c.counts ? 1 : 0});
        EXPECT_EQ(NativeSequence(), c.asked) << Trace();
    }
}

TEST_F(BystanderFallsTest, EachBystanderKeepsItsOwnTimer) {
    LoadFalls(true);
    // Over two ticks: 111 falls on tick 1 and gets the moderate threshold 3. 112 reaches 2, not
    // past 2. 113 never moves. 114 falls on tick 2 and, at 0.9, gets the very drunk threshold 11.
    Walker(111, 0);
    Walker(112, 2);
    world[113].speed = 0.0f;
    Enlist(113, 0, 100);
    Walker(114, 1, 0.9f);
    UpdateBystanderFalls(State.roster);
    EXPECT_EQ(RosterColumn(&Bystander::fallCounter), (Handles{0, 1, 0, 1}));
    EXPECT_EQ(RosterColumn(&Bystander::fallThreshold), (Handles{3, 2, 0, 1}));
    UpdateBystanderFalls(State.roster);
    EXPECT_EQ(RosterColumn(&Bystander::fallCounter), (Handles{1, 2, 0, 0}));
    EXPECT_EQ(RosterColumn(&Bystander::fallThreshold), (Handles{3, 2, 0, 11}));
    EXPECT_EQ(CountFor(native::MakePedFall, 111), 1u);
    EXPECT_EQ(CountFor(native::MakePedFall, 112), 0u);
    EXPECT_EQ(CountFor(native::MakePedFall, 113), 0u);
    EXPECT_EQ(CountFor(native::MakePedFall, 114), 1u);
    // The bystander sections never change who is listed, and leave the vomit timers alone.
    EXPECT_EQ(RosterPeds(), (Handles{111, 112, 113, 114}));
    EXPECT_EQ(RosterColumn(&Bystander::vomitCounter), (Handles{0, 0, 0, 0}));
}

TEST_F(BystanderFallsTest, SwitchedOffLeavesEveryTimerAloneAndAsksNothing) {
    LoadWorld("[AI_GENERAL]\nENABLE_AI_FALL=0\n");
    Walker(121, 0);
    State.roster.bystanders[0].fallCounter = 5;
    ClearCalls();
    for (int i = 0; i < 5; ++i) UpdateBystanderFalls(State.roster);
    // Not even the eligibility natives are asked.
    EXPECT_TRUE(host.calls.empty()) << Trace();
    // The counter of 5 already exceeds threshold 0, yet nothing falls while the setting is off.
    EXPECT_EQ(RosterColumn(&Bystander::fallCounter), Handles{5});
    EXPECT_EQ(RosterColumn(&Bystander::fallThreshold), Handles{0});
}

TEST_F(BystanderFallsTest, CounterAtTheTopOfItsRangeStaysThereWhenTheThresholdCannotBePassed) {
    LoadFalls(true);
    constexpr int32_t top = std::numeric_limits<int32_t>::max();
    Walker(131, top);
    State.roster.bystanders[0].fallCounter = top - 1;
    // The first tick takes the counter to the top; later ticks keep it there instead of wrapping
    // to a negative value.
    for (int i = 0; i < 3; ++i) UpdateBystanderFalls(State.roster);
    EXPECT_EQ(RosterColumn(&Bystander::fallCounter), Handles{top});
    EXPECT_EQ(Count(native::MakePedFall), 0u);
}

}  // namespace
}  // namespace wm::test
