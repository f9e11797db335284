/*
 * Tests the bystander vomit timer, which counts and draws like the fall timer but on its own
 * counter and threshold. Once the count passes the threshold, the script draws a new threshold and
 * asks for the brace-wall animation dictionary. Only when the dictionary is loaded does it draw a
 * duration, play the VOMIT speech line and then the animation, and reset the counter. A bystander
 * in either ped state or riding never counts, and with VOMIT_WHEN_MOVING_ONLY it must also move at
 * a whole unit of speed. The fall columns must stay as they were.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "bystander_world.h"
#include "script/script_state.h"
#include "host/wrappers.h"
#include "bystanders/bystander_falls.h"
#include "bystanders/bystander_vomiting.h"

namespace wm::test {
namespace {

using Handles = std::vector<int32_t>;

// Distinct timings per level (vomiting durations in seconds here, milliseconds in the script).
constexpr const char* Timings =
    "[AI_MODERATELY_DRUNK]\nMIN_TIME_START_VOMITING=4\nMAX_TIME_START_VOMITING=6\n"
    "MIN_TIME_VOMITING=7\nMAX_TIME_VOMITING=8\n"
    "[AI_VERY_DRUNK]\nMIN_TIME_START_VOMITING=14\nMAX_TIME_START_VOMITING=16\n"
    "MIN_TIME_VOMITING=9\nMAX_TIME_VOMITING=10\n";

// Fixture whose world reports the animation dictionary loaded after each load, unless a test
// clears it.
class BystanderVomitingTest : public BystanderTest {
protected:
    void LoadVomiting(bool movingOnly, const char* extra = "") {
        LoadWorld(std::string("[AI_GENERAL]\nENABLE_AI_VOMITING=1\nVOMIT_WHEN_MOVING_ONLY=") +
                  (movingOnly ? "1" : "0") + "\n" + Timings + extra);
        world.animDictLoaded = true;
    }

    // A listed bystander walking at a good pace, moderately drunk.
    void Walker(Ped ped, int32_t threshold, float drunkenness = 0.6f) {
        world[ped].drunkenness = drunkenness;
        world[ped].speed = 2.0f;
        // Fall threshold 100, vomit threshold as given.
        Enlist(ped, 100, threshold);
    }

    // One speech line per vomit, so counting lines counts vomits.
    size_t Vomits(Ped ped) const { return CountFor(native::PlaySpeechLine, ped); }
};

TEST_F(BystanderVomitingTest, NewBystanderVomitsInTheTickAfterItsThresholdAndThenCountsAfresh) {
    LoadVomiting(true);
    struct Case {
        int32_t threshold;
        std::vector<int> vomitTicks;  // 1-based eligible ticks with vomiting, over ten ticks
    };
    // After vomiting the moderate MIN_TIME_START_VOMITING of 4 is drawn: five ticks to the next.
    const Case cases[] = {
        {0, {1, 6}},
        {-1, {1, 6}},
        {2, {3, 8}},
        {9, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "threshold " << c.threshold);
        State.roster = RosterState{};
        Walker(201, c.threshold);
        std::vector<int> vomitTicks;
        for (int tick = 1; tick <= 10; ++tick) {
            ClearCalls();
            UpdateBystanderVomiting(State.roster);
            // The speech line and the animation come together: each tick has both or neither.
            EXPECT_EQ(Vomits(201), CountFor(native::PlayAnim, 201));
            if (Vomits(201) == 1) vomitTicks.push_back(tick);
        }
        EXPECT_EQ(vomitTicks, c.vomitTicks);
    }
}

TEST_F(BystanderVomitingTest, VomitingDrawsFromTheLevelOfDrunkennessAndSpeaksBeforeTheAnimation) {
    LoadVomiting(true);
    struct Case {
        float drunkenness;
        int32_t startMin, durationMin, durationMax;
    };
    // The level switches at 0.8 as for falls; 0.3 still uses the moderate timings.
    const Case cases[] = {
        {0.6f, 4, 7000, 8000},
        {std::nextafter(0.8f, 0.0f), 4, 7000, 8000},
        {0.8f, 14, 9000, 10000},
        {0.3f, 4, 7000, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "drunkenness " << c.drunkenness);
        State.roster = RosterState{};
        Walker(202, 0, c.drunkenness);
        // RandomInt answers one under its upper bound, e.g. a duration of 7999 for moderate.
        host.On(native::RandomInt, [](const NativeArgs& a) { return NativeResult::Int(a.Int(1) - 1); });
        ClearCalls();
        UpdateBystanderVomiting(State.roster);

        // Checks run in the order A, B, riding, speed, then drunkenness. The threshold is drawn
        // before the dictionary is asked for, and the duration only after the dictionary is loaded
        // and the speech parameter name is hashed.
        const std::vector<uint64_t> expected = {
            native::PedStateA,       native::PedStateB,      native::PedIsRiding, native::PedSpeed,
            native::PedDrunkenness,  native::RandomInt,      native::RequestAnimDict, native::AnimDictLoaded,
            native::HashName,        native::RandomInt,      native::PlaySpeechLine,  native::PlayAnim,
        };
        EXPECT_EQ(NativeSequence(), expected) << Trace();
        const auto draws = Calls(native::RandomInt);
        ASSERT_EQ(draws.size(), 2u);
        EXPECT_EQ(draws[0].Int(0), c.startMin);
        EXPECT_EQ(draws[1].Int(0), c.durationMin);
        EXPECT_EQ(draws[1].Int(1), c.durationMax);
        EXPECT_EQ(Calls(native::RequestAnimDict).at(0).Str(0), BraceWallDictionary);
        EXPECT_EQ(Calls(native::AnimDictLoaded).at(0).Str(0), BraceWallDictionary);
        EXPECT_EQ(Calls(native::HashName).at(0).Str(0), "speech_params_force");

        const HostCall line = Calls(native::PlaySpeechLine).at(0);
        EXPECT_EQ(line.Int(0), 202);
        ASSERT_EQ(line.speech.size(), 1u);
        // No voice is given, and slot 3 carries the hash of speech_params_force.
        EXPECT_EQ(line.speech[0].line, "VOMIT");
        EXPECT_FALSE(line.speech[0].hasVoice);
        EXPECT_EQ(line.speech[0].slots[2], 0u);
        EXPECT_EQ(line.speech[0].slots[3], Hash("speech_params_force"));
        EXPECT_EQ(line.speech[0].slots[4], 0u);
        EXPECT_EQ(line.speech[0].slots[5], 1u);
        EXPECT_EQ(line.speech[0].slots[6], 0u);
        EXPECT_EQ(line.speech[0].slots[7], 0u);

        const HostCall anim = Calls(native::PlayAnim).at(0);
        EXPECT_EQ(anim.Int(0), 202);
        EXPECT_EQ(anim.Str(0), BraceWallDictionary);
        EXPECT_EQ(anim.Str(1), "base");
        // The animation's duration argument is the drawn duration.
        EXPECT_EQ(anim.Int(5), c.durationMax - 1);

        EXPECT_EQ(RosterColumn(&Bystander::vomitThreshold), Handles{draws[0].Int(1) - 1});
        EXPECT_EQ(RosterColumn(&Bystander::vomitCounter), Handles{0});
    }
}

TEST_F(BystanderVomitingTest, DictionaryNotYetLoadedPutsVomitingOffButKeepsTheCountAndTheNewThreshold) {
    LoadVomiting(true);
    world.animDictLoaded = false;
    Walker(203, 2);
    for (int i = 0; i < 3; ++i) UpdateBystanderVomiting(State.roster);
    // Third tick: the counter passed 2, a new threshold (4) was drawn, the dictionary was asked for
    // and was not there.
    EXPECT_EQ(Count(native::RequestAnimDict), 1u);
    // The threshold was drawn before the dictionary was found missing, so it stands, and the
    // counter is not reset.
    EXPECT_EQ(Vomits(203), 0u);
    EXPECT_EQ(Count(native::PlayAnim), 0u);
    EXPECT_EQ(RosterColumn(&Bystander::vomitCounter), Handles{3});
    EXPECT_EQ(RosterColumn(&Bystander::vomitThreshold), Handles{4});

    world.animDictLoaded = true;
    ClearCalls();
    UpdateBystanderVomiting(State.roster);  // counter 4, not past 4
    // The dictionary is asked for only once the count passes the threshold.
    EXPECT_EQ(Count(native::RequestAnimDict), 0u);
    EXPECT_EQ(RosterColumn(&Bystander::vomitCounter), Handles{4});
    UpdateBystanderVomiting(State.roster);  // counter 5
    // The count of 5 passes 4, the dictionary is there, and the vomit goes through.
    EXPECT_EQ(Vomits(203), 1u);
    EXPECT_EQ(CountFor(native::PlayAnim, 203), 1u);
    EXPECT_EQ(RosterColumn(&Bystander::vomitCounter), Handles{0});
}

TEST_F(BystanderVomitingTest, BystanderInEitherStateOrRidingNeverCounts) {
    LoadVomiting(true);
    struct Case {
        bool stateA, stateB, riding;
        std::vector<uint64_t> asked;
    };
    // The first yes ends the checks, so riding is asked only once both states say no.
    const Case cases[] = {
        {true, false, false, {native::PedStateA}},
        {true, true, true, {native::PedStateA}},
        {false, true, false, {native::PedStateA, native::PedStateB}},
        {false, true, true, {native::PedStateA, native::PedStateB}},
        {false, false, true, {native::PedStateA, native::PedStateB, native::PedIsRiding}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stateA " << c.stateA << " stateB " << c.stateB << " riding " << c.riding);
        State.roster = RosterState{};
        // Threshold 0 means an eligible bystander would vomit on the first tick.
        Walker(204, 0);
        world[204].stateA = c.stateA;
        world[204].stateB = c.stateB;
        world[204].riding = c.riding;
        ClearCalls();
        for (int i = 0; i < 3; ++i) UpdateBystanderVomiting(State.roster);
        EXPECT_EQ(RosterColumn(&Bystander::vomitCounter), Handles{0});
        EXPECT_EQ(Vomits(204), 0u);
        ClearCalls();
        // One more tick, to record which natives the checks ask.
        UpdateBystanderVomiting(State.roster);
        EXPECT_EQ(NativeSequence(), c.asked) << Trace();
    }
}

TEST_F(BystanderVomitingTest, MovingOnlyModeCountsWholeUnitsOfSpeedAndTheOtherModeNeverAsks) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        float speed;
        bool counts;
    };
    const Case cases[] = {
        {0.0f, false},
        {0.9f, false},
        {std::nextafter(1.0f, 0.0f), false},
        {1.0f, true},
        {5.5f, true},
        {1.0e20f, true},
        {inf, true},
        {std::numeric_limits<float>::quiet_NaN(), false},
        {-inf, false},
        {-1.0f, false},
    };
    // With moving-only off, PedSpeed is never asked and every speed counts.
    for (bool movingOnly : {true, false}) {
        standin::UnloadLinkedScript(host);
        LoadVomiting(movingOnly);
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "moving only " << movingOnly << ", speed " << c.speed);
            State.roster = RosterState{};
            world[205].speed = c.speed;
            Enlist(205, 100, 100);
            ClearCalls();
            UpdateBystanderVomiting(State.roster);
            EXPECT_EQ(RosterColumn(&Bystander::vomitCounter), Handles{!movingOnly || c.counts ? 1 : 0});
            EXPECT_EQ(Count(native::PedSpeed), movingOnly ? 1u : 0u);
        }
    }
}

TEST_F(BystanderVomitingTest, SwitchedOffVomitingLeavesItsTimersAloneWhileBystandersStillFall) {
    LoadWorld("[AI_GENERAL]\nENABLE_AI_FALL=1\nFALL_WHEN_MOVING_ONLY=1\nENABLE_AI_VOMITING=0\n");
    world.animDictLoaded = true;
    Walker(206, 0);
    // Fall threshold 0 so falls do happen, while vomit threshold 0 would vomit at once if vomiting
    // were on.
    State.roster.bystanders[0].fallThreshold = 0;
    ClearCalls();
    for (int i = 0; i < 3; ++i) {
        UpdateBystanderFalls(State.roster);
        UpdateBystanderVomiting(State.roster);
    }
    EXPECT_GT(CountFor(native::MakePedFall, 206), 0u);
    EXPECT_EQ(Vomits(206), 0u);
    EXPECT_EQ(Count(native::RequestAnimDict), 0u);
    EXPECT_EQ(RosterColumn(&Bystander::vomitCounter), Handles{0});
    EXPECT_EQ(RosterColumn(&Bystander::vomitThreshold), Handles{0});
}

TEST_F(BystanderVomitingTest, EachBystanderKeepsItsOwnTimerAndTheRosterIsLeftAsItIs) {
    LoadVomiting(false);
    Walker(211, 0);
    Walker(212, 1, 0.9f);
    Walker(213, 5);
    world[213].riding = true;
    // 211 vomits on tick 1, gets threshold 4 and counts 1 on tick 2. 212 at 0.9 passes 1 on tick 2
    // and gets the very drunk 14. 213 rides, so it never counts and keeps its threshold of 5.
    for (int i = 0; i < 2; ++i) UpdateBystanderVomiting(State.roster);
    EXPECT_EQ(Vomits(211), 1u);
    EXPECT_EQ(Vomits(212), 1u);
    EXPECT_EQ(Vomits(213), 0u);
    EXPECT_EQ(RosterColumn(&Bystander::vomitCounter), (Handles{1, 0, 0}));
    EXPECT_EQ(RosterColumn(&Bystander::vomitThreshold), (Handles{4, 14, 5}));
    EXPECT_EQ(RosterPeds(), (Handles{211, 212, 213}));
    EXPECT_EQ(RosterColumn(&Bystander::fallCounter), (Handles{0, 0, 0}));
    // The fall columns keep the 0 counter and 100 threshold that Enlist set.
    EXPECT_EQ(RosterColumn(&Bystander::fallThreshold), (Handles{100, 100, 100}));
}

}  // namespace
}  // namespace wm::test
