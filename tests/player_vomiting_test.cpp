/*
 * Tests the script's vomiting step through a scripted host that records every native call. The
 * fixture's Start loads the settings text, readies the player and answers the step's natives, and
 * runs a first pass. VomitTick then runs a later pass and cuts out the vomit step's calls, using
 * the PlayerReadyB and GameTimer reads as markers. UpkeepStep cuts out the upkeep step around
 * SetVomitPose in the same way. The tests compare the hashes against the six gate queries and what
 * follows them, and read the per-level counters and thresholds from State.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "fixture.h"
#include "script/script_state.h"
#include "player/player_vomiting.h"
#include "host/wrappers.h"

namespace wm::test {
namespace {

// Ped handle that ReadyPlayer readies; the tests expect it as the first argument of the gate
// queries, the probes, the speech and the animation.
constexpr Ped Player = 7;
// GetPlayerId's answer, which the first gate, PlayerReadyA, receives as its argument.
constexpr int32_t PlayerIdValue = 3;
// Where the ped stands and the point ahead of it, as the position probes answer.
constexpr Vector3 PedAt{1.0f, 2.0f, 3.0f};
// OffsetFromPed answers this point, and the second ground probe is made at it (its y reaches
// GroundHeight as argument 1).
constexpr Vector3 AheadAt{4.0f, 5.0f, 6.0f};

// Builds on ScriptTest by scripting the natives' answers and adding helpers that slice the
// recorded host calls into steps.
class PlayerVomitingTest : public ScriptTest {
protected:
    // Ground heights the probes find; nullopt: no ground there (the probe writes nothing).
    std::optional<float> groundUnderPed = 2.5f;
    // With both at 2.5 the heights match, so by default the puke animation is chosen rather than
    // the brace-wall one.
    std::optional<float> groundAhead = 2.5f;
    // The distance native's answer; nullopt: the real distance between the two points.
    std::optional<float> distanceAnswer;

    // A ready player at this drunkenness, standing on level ground with both animations loaded;
    // every range draw answers its maximum. The first pass starts the script.
    void Start(const std::string& ini, float drunkenness) {
        // Load must come before the handlers, since the cases that unload the script call Start
        // again with new field values.
        Load(ini);
        ReadyPlayer(Player, drunkenness);
        host.OnInt(native::GetPlayerId, PlayerIdValue);
        // Each RandomInt answers its argument 1, the upper bound, so draws are predictable: MIN 2
        // and MAX 6 give 6, as the first test's new threshold shows.
        host.On(native::RandomInt, [](const NativeArgs& a) { return NativeResult::Int(a.Int(1)); });
        host.OnPosition(native::PedPosition, PedAt.x, PedAt.y, PedAt.z);
        host.OnPosition(native::OffsetFromPed, AheadAt.x, AheadAt.y, AheadAt.z);
        host.On(native::GroundHeight, [this](const NativeArgs& a) {
            // Argument 4 equal to 1 marks the probe under the ped (the first test sees 1 there and
            // 0 for the ahead probe). When the field is nullopt the out-float is left unwritten,
            // so the script must fall back to a height of its own.
            const std::optional<float>& ground = a.Int(4) == 1 ? groundUnderPed : groundAhead;
            if (ground) *a.OutFloat(3) = *ground;
            return NativeResult{};
        });
        host.On(native::Distance, [this](const NativeArgs& a) {
            if (distanceAnswer) return NativeResult::Float(*distanceAnswer);
            // Arguments 0 to 2 and 3 to 5 are the two points; the script passes x and y as zero,
            // so in practice this is the height difference.
            const float dx = a.Float(0) - a.Float(3), dy = a.Float(1) - a.Float(4), dz = a.Float(2) - a.Float(5);
            return NativeResult::Float(std::sqrt(dx * dx + dy * dy + dz * dz));
        });
        host.OnInt(native::AnimDictLoaded, 1);
        // This first pass starts the script; the passes the tests inspect come later.
        Pass();
    }

    // A pass late enough for the vomit tick (and the drunk tick); returns the vomit step's calls.
    std::vector<HostCall> VomitTick() {
        // Clearing first keeps earlier passes' PlayerReadyB and GameTimer reads from being taken
        // as markers.
        ClearCalls();
        Pass(1010);
        return VomitStep();
    }

    // The calls between the vomit tick's interval read (the first game-timer read after the
    // vomiting gate's player-ready check) and the read that records its time.
    std::vector<HostCall> VomitStep() const {
        // Starts at size so that, with no PlayerReadyB recorded, Between reports a missing marker.
        // The loop keeps the last PlayerReadyB, so any earlier one in the pass is passed over.
        size_t gate = host.calls.size();
        for (size_t i = 0; i < host.calls.size(); ++i) {
            if (IsNative(host.calls[i], native::PlayerReadyB)) gate = i;
        }
        return Between(gate, native::GameTimer);
    }

    // The calls of the upkeep step: from the game-timer read before its pose switch to the one
    // after it.
    std::vector<HostCall> UpkeepStep() const {
        size_t pose = host.calls.size(), timer = host.calls.size();
        // Stops at the first SetVomitPose; timer is then the last GameTimer read at or before it,
        // the start of the upkeep slice.
        for (size_t i = 0; i < host.calls.size() && pose == host.calls.size(); ++i) {
            if (IsNative(host.calls[i], native::GameTimer)) timer = i;
            if (IsNative(host.calls[i], native::SetVomitPose)) pose = i;
        }
        if (pose == host.calls.size()) {
            ADD_FAILURE() << "no upkeep in this pass\n" << Trace();
            return {};
        }
        std::vector<HostCall> out;
        // Only native calls up to the next GameTimer read are kept; other kinds of recorded calls
        // are dropped.
        for (size_t i = timer + 1; i < host.calls.size() && !IsNative(host.calls[i], native::GameTimer); ++i) {
            if (host.calls[i].kind == HostCall::Kind::Native) out.push_back(host.calls[i]);
        }
        return out;
    }

    // The kind check matters because non-native host calls are recorded in the same list.
    static bool IsNative(const HostCall& c, uint64_t hash) {
        return c.kind == HostCall::Kind::Native && c.hash == hash;
    }

    // Native calls after the first `marker` read that follows index `from`, up to the next one.
    std::vector<HostCall> Between(size_t from, uint64_t marker) const {
        std::vector<HostCall> out;
        size_t i = from;
        while (i < host.calls.size() && !IsNative(host.calls[i], marker)) ++i;
        if (i == host.calls.size()) {
            ADD_FAILURE() << "marker not found\n" << Trace();
            return out;
        }
        for (++i; i < host.calls.size() && !IsNative(host.calls[i], marker); ++i) {
            if (host.calls[i].kind == HostCall::Kind::Native) out.push_back(host.calls[i]);
        }
        return out;
    }

    static std::vector<uint64_t> Hashes(const std::vector<HostCall>& calls) {
        std::vector<uint64_t> out;
        for (const HostCall& c : calls) out.push_back(c.hash);
        return out;
    }

    // Returns the first match, pointing into the given vector, so that vector must outlive the
    // pointer.
    static const HostCall* Find(const std::vector<HostCall>& calls, uint64_t hash) {
        for (const HostCall& c : calls) {
            if (c.hash == hash) return &c;
        }
        return nullptr;
    }
};

// The six queries a running vomit step asks first, in this order;
// EachGateStopsTheStepAtItsOwnQuery shows each can end the step.
const std::vector<uint64_t> Gates = {native::PlayerReadyA, native::PedStateA, native::PedStateB,
                                     native::PedIsRiding,  native::PedStateD, native::PedStateC};

std::vector<uint64_t> GatesThen(std::initializer_list<uint64_t> rest) {
    std::vector<uint64_t> out = Gates;
    out.insert(out.end(), rest);
    return out;
}

// ---- A vomit from start to end ----

TEST_F(PlayerVomitingTest, FirstVomitComesAfterMinTimePlusOneQualifyingRuns) {
    // The threshold starts at MIN_TIME_START_VOMITING (2). Ticks 1 and 2 only count, and tick 3
    // takes the count to 3, past 2, so the vomit starts.
    Start("[MODERATELY_DRUNK]\nMIN_TIME_START_VOMITING=2\nMAX_TIME_START_VOMITING=6\n"
          "MIN_TIME_VOMITING=3\nMAX_TIME_VOMITING=5\n",
          0.6f);
    for (int32_t run = 1; run <= 2; ++run) {
        EXPECT_EQ(Hashes(VomitTick()), Gates) << Trace();
        EXPECT_EQ(State.vomiting.moderate.counter, run);
    }

    const auto calls = VomitTick();
    // Indices: 0 to 5 are gates, 6 and 7 the draws, 8 to 12 the position, probes and distance, 13
    // to 15 the dictionary and speech-parameter hash, 16 to 19 the two player-ped reads with their
    // speech and animation.
    ASSERT_EQ(Hashes(calls),
              GatesThen({native::RandomInt, native::RandomInt, native::PedPosition, native::GroundHeight,
                         native::OffsetFromPed, native::GroundHeight, native::Distance, native::RequestAnimDict,
                         native::AnimDictLoaded, native::HashName, native::GetPlayerPed, native::PlaySpeechLine,
                         native::GetPlayerPed, native::PlayAnim}))
        << Trace();
    EXPECT_EQ(calls[0].Int(0), PlayerIdValue);
    for (size_t i = 1; i < 6; ++i) EXPECT_EQ(calls[i].Int(0), Player) << i;
    // The next threshold is drawn from the start settings as written (2 to 6).
    EXPECT_EQ(calls[6].raw, (std::vector<uint64_t>{2, 6}));
    // The duration is drawn from the vomiting-time settings times 1000 (3 to 5 gives 3000 to
    // 5000); the maximum, 5000, reappears as the animation's argument 5.
    EXPECT_EQ(calls[7].raw, (std::vector<uint64_t>{3000, 5000}));
    EXPECT_EQ(calls[8].raw, (std::vector<uint64_t>{Player, 0, 0}));
    EXPECT_EQ(calls[9].Float(0), PedAt.x);
    EXPECT_EQ(calls[9].Float(2), PedAt.z);
    EXPECT_EQ(calls[9].Int(4), 1);
    EXPECT_EQ(calls[10].Int(0), Player);
    EXPECT_EQ(calls[10].Float(1), 0.23f);
    EXPECT_EQ(calls[10].Float(2), 0.63f);
    EXPECT_EQ(calls[10].Float(3), 0.0f);
    EXPECT_EQ(calls[11].Float(1), AheadAt.y);
    EXPECT_EQ(calls[11].Int(4), 0);
    EXPECT_EQ(calls[13].Str(0), PukeDictionary);
    EXPECT_EQ(calls[14].Str(0), PukeDictionary);
    EXPECT_EQ(calls[15].Str(0), "speech_params_force");

    const HostCall& speech = calls[17];
    EXPECT_EQ(speech.Int(0), Player);
    ASSERT_EQ(speech.speech.size(), 1u);
    EXPECT_EQ(speech.speech[0].line, "VOMIT");
    EXPECT_FALSE(speech.speech[0].hasVoice);
    // Slot 0 is not compared (the loop starts at 1); slot 3 holds the hash of the same name
    // HashName was asked for at index 15.
    const uint64_t slots[8] = {0, 0, 0, Hash("speech_params_force"), 0, 1, 0, 0};
    for (int k = 1; k < 8; ++k) EXPECT_EQ(speech.speech[0].slots[k], slots[k]) << "slot " << k;

    const HostCall& anim = calls[19];
    // 13 raw arguments, of which 8 to 12 must all be zero.
    ASSERT_EQ(anim.raw.size(), 13u);
    EXPECT_EQ(anim.Int(0), Player);
    EXPECT_EQ(anim.Str(0), PukeDictionary);
    EXPECT_EQ(anim.Str(1), PukeClip);
    EXPECT_EQ(anim.Float(3), 0.5f);
    EXPECT_EQ(anim.Float(4), 0.5f);
    EXPECT_EQ(anim.Int(5), 5000);
    EXPECT_EQ(anim.Int(6), 1);
    EXPECT_EQ(anim.Float(7), 0.0f);
    for (int i = 8; i < 13; ++i) EXPECT_EQ(anim.raw[i], 0u) << i;

    // After the vomit the count starts over and the threshold is the first draw's maximum, 6.
    EXPECT_EQ(State.vomiting.moderate.counter, 0);
    EXPECT_EQ(State.vomiting.moderate.threshold, 6);
    EXPECT_EQ(host.malformedSlots, 0);
}

TEST_F(PlayerVomitingTest, SpeechAndAnimationEachGoToAFreshReadOfThePlayerPed) {
    Start("", 0.6f);
    // Every read of the player ped hands out a new handle, so each use shows which read it took.
    int32_t next = 100;
    // Captures next by reference; it lives until the end of the test, as long as the handler is
    // used.
    host.On(native::GetPlayerPed, [&next](const NativeArgs&) { return NativeResult::Int(next++); });
    const auto calls = VomitTick();
    // Six gates plus fourteen further calls, the same shape as in the first test.
    ASSERT_EQ(calls.size(), 20u) << Trace();
    const int32_t sampled = State.player.ped;
    EXPECT_EQ(calls[1].Int(0), sampled);  // the gates use the pass's sample
    ASSERT_EQ(calls[16].hash, native::GetPlayerPed);
    ASSERT_EQ(calls[18].hash, native::GetPlayerPed);
    const int32_t forSpeech = static_cast<int32_t>(calls[16].result.slots[0]);
    const int32_t forAnim = static_cast<int32_t>(calls[18].result.slots[0]);
    // Both handles differ from the pass's sample and from each other, so the speech and the
    // animation each took a read of their own rather than the sampled ped.
    EXPECT_NE(forSpeech, sampled);
    EXPECT_NE(forAnim, forSpeech);
    EXPECT_EQ(calls[17].Int(0), forSpeech);
    EXPECT_EQ(calls[19].Int(0), forAnim);
}

TEST_F(PlayerVomitingTest, DictionaryNotYetLoadedKeepsTheCountAndTheNewThreshold) {
    // With no VERY_DRUNK minimum the threshold is 0, so the first count (1) already passes it and
    // the step goes as far as the dictionary check.
    Start("[VERY_DRUNK]\nMAX_TIME_START_VOMITING=3\n", 0.9f);
    host.OnInt(native::AnimDictLoaded, 0);
    const auto attempt = VomitTick();
    EXPECT_EQ(Hashes(attempt), GatesThen({native::RandomInt, native::RandomInt, native::PedPosition,
                                          native::GroundHeight, native::OffsetFromPed, native::GroundHeight,
                                          native::Distance, native::RequestAnimDict, native::AnimDictLoaded}))
        << Trace();
    // The failed load still kept the draws: the count stays 1 and the threshold becomes 3, the
    // maximum.
    EXPECT_EQ(State.vomiting.very.counter, 1);
    EXPECT_EQ(State.vomiting.very.threshold, 3);

    // The next attempt waits until the count passes the new threshold.
    host.OnInt(native::AnimDictLoaded, 1);
    EXPECT_EQ(Hashes(VomitTick()), Gates);
    EXPECT_EQ(Hashes(VomitTick()), Gates);
    // Counts 2 and 3 do not pass 3; the fourth tick, at 4, vomits and resets the count.
    EXPECT_EQ(State.vomiting.very.counter, 3);
    const auto vomit = VomitTick();
    EXPECT_NE(Find(vomit, native::PlayAnim), nullptr) << Trace();
    EXPECT_EQ(State.vomiting.very.counter, 0);
}

// ---- Which animation ----

TEST_F(PlayerVomitingTest, GroundInFrontPicksTheAnimationAndMissingGroundCountsAsLevel) {
    // Cases: step up ahead gives 0.1 and the brace wall. With no ground under the ped its own z,
    // 3, is used, giving 0.5 and the brace wall. With no ground ahead the under-ped height is
    // reused, so the result is level. A difference of 0.02f still picks puke; the next float up
    // picks the brace wall.
    const float justBelow = 0.02f;  // the float nearest 0.02 lies a little below it
    const float nextUp = std::nextafter(0.02f, 1.0f);
    struct Case {
        const char* name;
        std::optional<float> underPed, ahead, distance;
        float heightAheadPassed, heightUnderPassed;  // to the distance native
        bool braceWall;
    };
    const Case cases[] = {
        {"level", 2.5f, 2.5f, std::nullopt, 2.5f, 2.5f, false},
        {"step up ahead", 2.5f, 2.6f, std::nullopt, 2.6f, 2.5f, true},
        {"no ground under the ped: its own height", std::nullopt, 2.5f, std::nullopt, 2.5f, PedAt.z, true},
        {"no ground ahead: level", 2.5f, std::nullopt, std::nullopt, 2.5f, 2.5f, false},
        {"no ground anywhere: level", std::nullopt, std::nullopt, std::nullopt, PedAt.z, PedAt.z, false},
        {"difference just below 0.02", 2.5f, 2.5f, justBelow, 2.5f, 2.5f, false},
        {"difference next float up", 2.5f, 2.5f, nextUp, 2.5f, 2.5f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unloading between cases lets Start load the script afresh with the new probe fields.
        standin::UnloadLinkedScript(host);
        groundUnderPed = c.underPed;
        groundAhead = c.ahead;
        distanceAnswer = c.distance;
        Start("", 0.6f);
        const auto calls = VomitTick();
        const HostCall* distance = Find(calls, native::Distance);
        const HostCall* anim = Find(calls, native::PlayAnim);
        const HostCall* request = Find(calls, native::RequestAnimDict);
        ASSERT_TRUE(distance && anim && request) << Trace();
        EXPECT_EQ(distance->Float(2), c.heightAheadPassed);
        EXPECT_EQ(distance->Float(5), c.heightUnderPassed);
        // x and y go to the distance native as zero, so only the heights decide the animation.
        for (int i : {0, 1, 3, 4}) EXPECT_EQ(distance->Float(i), 0.0f);
        const char* dictionary = c.braceWall ? BraceWallDictionary : PukeDictionary;
        EXPECT_EQ(request->Str(0), dictionary);
        EXPECT_EQ(anim->Str(0), dictionary);
        EXPECT_EQ(anim->Str(1), c.braceWall ? BraceWallClip : PukeClip);
    }
}

// ---- When the counters grow ----

TEST_F(PlayerVomitingTest, EachLevelCountsOnItsOwnFromWhereItLeftOff) {
    // NaN, like 0.3, matches no level. Below 0.5 gives none, 0.5 up to just under 0.8 is moderate,
    // and 0.8 and above is very drunk.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Step {
        float drunkenness;
        int32_t moderate, very;  // counters after the run
    };
    const Step steps[] = {
        {std::nextafter(0.5f, 0.0f), 0, 0}, {0.5f, 1, 0}, {std::nextafter(0.8f, 0.0f), 2, 0},
        {0.8f, 2, 1},                       {nan, 2, 1},  {0.3f, 2, 1},
        {0.6f, 3, 1},                       {1.0f, 3, 2},
    };
    int32_t moderateBefore = 0, veryBefore = 0;
    // Minimums of 100 keep either count from passing its threshold, so no vomit interrupts the
    // counting.
    Start("[MODERATELY_DRUNK]\nMIN_TIME_START_VOMITING=100\n[VERY_DRUNK]\nMIN_TIME_START_VOMITING=100\n", 0.0f);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.drunkenness);
        host.OnFloat(native::PedDrunkenness, s.drunkenness);
        const auto calls = VomitTick();
        EXPECT_EQ(State.vomiting.moderate.counter, s.moderate);
        EXPECT_EQ(State.vomiting.very.counter, s.very);
        // Without a level nothing is asked; with one, the gates are.
        const bool counted = s.moderate != moderateBefore || s.very != veryBefore;
        EXPECT_EQ(Hashes(calls), counted ? Gates : std::vector<uint64_t>{}) << Trace();
        moderateBefore = s.moderate;
        veryBefore = s.very;
    }
}

TEST_F(PlayerVomitingTest, EachGateStopsTheStepAtItsOwnQuery) {
    struct Case {
        const char* name;
        uint64_t closedBy;  // 0: the bar-counter gate
        size_t queriesAsked;
    };
    const Case cases[] = {
        {"no longer ready", native::PlayerReadyA, 1}, {"state A", native::PedStateA, 2},
        {"state B", native::PedStateB, 3},            {"riding", native::PedIsRiding, 4},
        {"state D", native::PedStateD, 5},            {"state C", native::PedStateC, 6},
        {"at a bar counter", 0, 6},
    };
    int asked = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::UnloadLinkedScript(host);
        // Clearing the gate answers stops a gate closed in an earlier case from staying closed in
        // this one.
        for (uint64_t gate : Gates) host.Clear(gate);
        host.Clear(native::PedAtPosition);
        Start("", 0.6f);
        asked = 0;
        if (c.closedBy == native::PlayerReadyA) {
            // Ready for the drunk tick and the loop's vomiting gate, no longer when the step asks.
            host.On(native::PlayerReadyA, [&asked](const NativeArgs&) { return NativeResult::Int(++asked != 3); });
        } else if (c.closedBy != 0) {
            // For the other gates a true answer closes the gate.
            host.OnInt(c.closedBy, 1);
        } else {
            host.OnInt(native::PedAtPosition, 1);
        }
        const auto calls = VomitTick();
        EXPECT_EQ(Hashes(calls), std::vector<uint64_t>(Gates.begin(), Gates.begin() + c.queriesAsked)) << Trace();
        // Whichever gate closes, no count is taken.
        EXPECT_EQ(State.vomiting.moderate.counter, 0);
    }
}

TEST_F(PlayerVomitingTest, ThresholdsStartAtTheirMinSettingsAndCountersAtZeroOnEveryLoad) {
    // Thresholds take the minimum settings as written, even a negative one.
    Start("[MODERATELY_DRUNK]\nMIN_TIME_START_VOMITING=30\n[VERY_DRUNK]\nMIN_TIME_START_VOMITING=-2\n", 0.6f);
    EXPECT_EQ(State.vomiting.moderate.threshold, 30);
    EXPECT_EQ(State.vomiting.very.threshold, -2);
    VomitTick();
    ASSERT_EQ(State.vomiting.moderate.counter, 1);
    standin::UnloadLinkedScript(host);
    // After a reload without a MODERATELY_DRUNK section the moderate threshold falls back to 0,
    // and both counters restart at 0.
    Load("[VERY_DRUNK]\nMIN_TIME_START_VOMITING=5\n");
    EXPECT_EQ(State.vomiting.moderate.counter, 0);
    EXPECT_EQ(State.vomiting.moderate.threshold, 0);
    EXPECT_EQ(State.vomiting.very.counter, 0);
    EXPECT_EQ(State.vomiting.very.threshold, 5);
}

TEST_F(PlayerVomitingTest, CounterAtTheTopOfItsRangeStaysThere) {
    Start("[MODERATELY_DRUNK]\nMIN_TIME_START_VOMITING=2147483647\n", 0.6f);
    // The threshold is also the int32 maximum, so the count can never pass it. The count is not
    // pushed past the maximum either: it neither wraps nor vomits.
    State.vomiting.moderate.counter = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(Hashes(VomitTick()), Gates);
    EXPECT_EQ(State.vomiting.moderate.counter, std::numeric_limits<int32_t>::max());
}

// ---- Ragdoll upkeep ----

TEST_F(PlayerVomitingTest, UpkeepReportsTheVomitingPoseAndKnocksDownOnlyFromHalfDrunk) {
    // The pose is 1 when either animation plays, and the puke check is skipped when the brace wall
    // already plays. PedStateQuery is asked only from 0.5 drunkenness up, and MakePedFall follows
    // only when it answers true.
    struct Case {
        const char* name;
        bool braceWallPlays, pukePlays;
        float drunkenness;
        bool queryHolds;
        std::vector<uint64_t> calls;
        int32_t pose;
    };
    namespace n = native;
    const std::vector<uint64_t> brace = {n::IsPlayingAnim, n::SetVomitPose};
    const std::vector<uint64_t> both = {n::IsPlayingAnim, n::IsPlayingAnim, n::SetVomitPose};
    const Case cases[] = {
        {"brace wall, sober", true, false, 0.3f, true, brace, 1},
        {"puke, sober", false, true, 0.3f, true, both, 1},
        {"neither, just below 0.5", false, false, std::nextafter(0.5f, 0.0f), true, both, 0},
        {"neither, 0.5, query says no", false, false, 0.5f, false,
         {n::IsPlayingAnim, n::IsPlayingAnim, n::SetVomitPose, n::PedStateQuery}, 0},
        {"neither, 0.5, query holds", false, false, 0.5f, true,
         {n::IsPlayingAnim, n::IsPlayingAnim, n::SetVomitPose, n::PedStateQuery, n::MakePedFall}, 0},
        {"brace wall, very drunk, query holds", true, false, 0.9f, true,
         {n::IsPlayingAnim, n::SetVomitPose, n::PedStateQuery, n::MakePedFall}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::UnloadLinkedScript(host);
        Start("", c.drunkenness);
        // Captures the case by reference; the handler is used only during this iteration's pass.
        host.On(native::IsPlayingAnim, [&c](const NativeArgs& a) {
            const std::string dictionary = a.Str(1);
            return NativeResult::Int(dictionary == BraceWallDictionary ? c.braceWallPlays : c.pukePlays);
        });
        host.OnInt(native::PedStateQuery, c.queryHolds);
        ClearCalls();
        Pass(507);  // the upkeep tick, before the drunk and vomit ticks
        const auto calls = UpkeepStep();
        ASSERT_EQ(Hashes(calls), c.calls) << Trace();
        EXPECT_EQ(calls[0].Int(0), Player);
        EXPECT_EQ(calls[0].Str(0), BraceWallDictionary);
        EXPECT_EQ(calls[0].Str(1), BraceWallClip);
        EXPECT_EQ(calls[0].Int(3), 1);
        if (!c.braceWallPlays) {
            EXPECT_EQ(calls[1].Str(0), PukeDictionary);
            EXPECT_EQ(calls[1].Str(1), PukeClip);
        }
        const HostCall* pose = Find(calls, native::SetVomitPose);
        // SetVomitPose receives the player and the pose flag, 0 or 1.
        EXPECT_EQ(pose->raw, (std::vector<uint64_t>{Player, static_cast<uint64_t>(c.pose)}));
        if (const HostCall* fall = Find(calls, native::MakePedFall)) {
            // The knock-down always gets the same fixed arguments after the player.
            EXPECT_EQ(fall->raw, (std::vector<uint64_t>{Player, 1000, 3000, 0, 1, 1, 0}));
        }
    }
}

}  // namespace
}  // namespace wm::test
