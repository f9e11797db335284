#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.h"
#include "script/script_state.h"

namespace wm::test {
namespace {

class LoopTest : public ScriptTest {
protected:
    // Game-timer reads in the recorded calls: one per interval test, plus one after each block
    // that ran (its last-run time is set from a fresh read).
    size_t TimerReads() const { return Count(native::GameTimer); }

    bool Called(uint64_t hash) const { return Count(hash) > 0; }

    size_t HostCalls(HostCall::Kind kind) const {
        return static_cast<size_t>(std::count_if(host.calls.begin(), host.calls.end(),
                                                 [kind](const HostCall& c) { return c.kind == kind; }));
    }
};

TEST_F(LoopTest, AttachRegistersEntryThenKeyboardAndDetachWithdrawsInTheSameOrder) {
    Load();
    ASSERT_GE(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].kind, HostCall::Kind::ScriptRegister);
    EXPECT_EQ(host.calls[1].kind, HostCall::Kind::KeyboardHandlerRegister);
    ClearCalls();
    standin::UnloadLinkedScript(host);
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].kind, HostCall::Kind::ScriptUnregister);
    EXPECT_EQ(host.calls[1].kind, HostCall::Kind::KeyboardHandlerUnregister);
    EXPECT_FALSE(host.ScriptRegistered());
}

TEST_F(LoopTest, StartSeedsFiveIntervalTimesThenEveryPassEndsWithAWait) {
    Load();
    ReadyPlayer();
    host.gameTime = 5000;
    ClearCalls();
    host.Tick();
    // The five seeds come first, before the first pass.
    const auto seq = NativeSequence();
    ASSERT_GE(seq.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(seq[i], native::GameTimer) << Trace();
    EXPECT_EQ(host.calls.back().kind, HostCall::Kind::ScriptWait);
    EXPECT_EQ(host.calls.back().value, 0);
    ClearCalls();
    Pass();
    EXPECT_EQ(HostCalls(HostCall::Kind::ScriptWait), 1u);
}

TEST_F(LoopTest, EachIntervalBlockRunsOnlyWhenStrictlyMoreThanItsIntervalHasPassed) {
    // Passes come at the start, at exactly one interval I after it, and at I + 1. At I every block
    // with a shorter interval runs (one extra timer read each); at I + 1 those have just run, so
    // the single extra read is the block whose interval is I.
    const int32_t intervals[] = {10, 506, 1003, 1009, 5023};
    for (int32_t interval : intervals) {
        standin::UnloadLinkedScript(host);
        host.calls.clear();
        host.gameTime = 0;
        Load();
        ReadyPlayer();
        Pass(0);
        ClearCalls();
        Pass(interval);
        const size_t shorter = static_cast<size_t>(
            std::count_if(std::begin(intervals), std::end(intervals), [&](int32_t i) { return i < interval; }));
        EXPECT_EQ(TimerReads(), 5u + shorter) << "interval " << interval << "\n" << Trace();
        ClearCalls();
        Pass(1);
        EXPECT_EQ(TimerReads(), 6u) << "interval " << interval << "\n" << Trace();
    }
}

TEST_F(LoopTest, IntervalsAreMeasuredAcrossTheGameTimerWrap) {
    Load("[GENERAL]\nENABLE_VOMITING=0\n");
    ReadyPlayer();
    host.gameTime = INT32_MAX - 500;
    Pass(0);
    ClearCalls();
    host.gameTime = INT32_MIN + 503;  // 1004 ms later, past the wrap
    Pass(0);
    EXPECT_EQ(TimerReads(), 2u) << Trace();  // the drunk tick ran
}

TEST_F(LoopTest, SuspendedPassRunsOnlySteeringScreenEffectSingingAndTheWait) {
    Load();
    ReadyPlayer(7, 0.9f);
    host.OnInt(native::IsSuspended, 1);
    Pass(0);
    ClearCalls();
    Pass(2000);
    for (uint64_t hash : std::initializer_list<uint64_t>{native::GetPlayerId, native::GetPlayerPed,
                                                         native::PedDrunkenness, native::IsMissionActive,
                                                         native::PlayerReadyA, native::PlayerReadyB,
                                                         native::GameTimer, native::PedAtPosition}) {
        EXPECT_FALSE(Called(hash)) << std::hex << hash << "\n" << Trace();
    }
    EXPECT_EQ(HostCalls(HostCall::Kind::GetGlobalPtr), 0u);
    EXPECT_TRUE(Called(native::StopScreenEffect));
    EXPECT_EQ(Calls(native::StopScreenEffect)[0].Str(0), "PlayerDrunk01");
    EXPECT_EQ(host.calls.back().kind, HostCall::Kind::ScriptWait);
}

TEST_F(LoopTest, ScreenEffectSwitchOffFollowsItsSetting) {
    Load("[GENERAL]\nDISABLE_DRUNK_SCREEN_EFFECT=0\n");
    ReadyPlayer();
    Pass(0);
    EXPECT_FALSE(Called(native::StopScreenEffect));
}

TEST_F(LoopTest, SamplingReadsPlayerAndGlobalsInOrder) {
    Load();
    ReadyPlayer(42, 0.6f);
    host.globals[DrunkLevelGlobalIndex] = 1165300033;
    host.globals[ClearedGlobalIndex] = 0x1234;
    Pass(0);
    const auto seq = NativeSequence();
    auto at = [&](uint64_t h) { return std::find(seq.begin(), seq.end(), h) - seq.begin(); };
    EXPECT_LT(at(native::IsSuspended), at(native::PedAtPosition));
    EXPECT_LT(at(native::PedAtPosition), at(native::GetPlayerId));
    EXPECT_LT(at(native::GetPlayerId), at(native::GetPlayerPed));
    EXPECT_LT(at(native::GetPlayerPed), at(native::PedDrunkenness));
    EXPECT_LT(at(native::PedDrunkenness), at(native::IsMissionActive));
    EXPECT_EQ(Calls(native::PedDrunkenness)[0].Int(0), 42);
    EXPECT_EQ(State.player.ped, 42);
    EXPECT_EQ(State.player.id, 1);
    EXPECT_EQ(State.player.drunkenness, 0.6f);
    EXPECT_EQ(State.player.drunkLevel, 1165300033.0f);
    EXPECT_EQ(host.globals[ClearedGlobalIndex], 0u);
    // The bar test of the first pass still saw ped 0: it runs before the ped is read.
    EXPECT_EQ(Calls(native::PedAtPosition)[0].Int(0), 0);
    ClearCalls();
    Pass();
    EXPECT_EQ(Calls(native::PedAtPosition)[0].Int(0), 42);
}

TEST_F(LoopTest, NullGlobalPointerSamplesZeroAndWritesNothing) {
    Load();
    ReadyPlayer();
    host.nullGlobalPointer = true;
    Pass(0);
    Pass(2000);
    EXPECT_EQ(State.player.drunkLevel, 0.0f);
}

TEST_F(LoopTest, ClosedMissionGateHoldsBackTheDrunkTickAndItsTime) {
    Load("[GENERAL]\nENABLE_VOMITING=0\n");
    ReadyPlayer();
    host.OnInt(native::IsMissionActive, 1);
    Pass(0);
    ClearCalls();
    Pass(3000);
    EXPECT_EQ(TimerReads(), 0u) << Trace();
    EXPECT_TRUE(Called(native::IsMissionActive));
    EXPECT_FALSE(Called(native::PlayerReadyA));
    host.OnInt(native::IsMissionActive, 0);
    ClearCalls();
    Pass(1);  // the drunk tick's time was not advanced, so it is due at once
    EXPECT_EQ(TimerReads(), 2u) << Trace();
}

TEST_F(LoopTest, MissionQueryIsNotAskedWhenMissionsAreAllowed) {
    Load("[GENERAL]\nENABLE_DURING_MISSIONS=1\n");
    ReadyPlayer();
    host.OnInt(native::IsMissionActive, 1);
    Pass(0);
    Pass(2000);
    EXPECT_FALSE(Called(native::IsMissionActive));
    EXPECT_TRUE(Called(native::PlayerReadyA));
}

TEST_F(LoopTest, VomitingSwitchOffKeepsTheFourVomitingBlocksShut) {
    Load("[GENERAL]\nENABLE_VOMITING=0\n");
    ReadyPlayer();
    Pass(0);
    ClearCalls();
    Pass(6000);
    // Only the drunk tick's test and its fresh read after the block.
    EXPECT_EQ(TimerReads(), 2u) << Trace();
    // The player-ready queries are still asked, before the switch is looked at.
    EXPECT_EQ(Count(native::PlayerReadyA), 2u);  // fall routine, then the vomiting gate
    EXPECT_EQ(host.calls.back().kind, HostCall::Kind::ScriptWait);
}

TEST_F(LoopTest, PlayerReadyAsksItsSecondQueryOnlyWhenTheFirstPasses) {
    Load();
    ReadyPlayer();
    host.OnInt(native::PlayerReadyA, 0);
    Pass(0);
    ClearCalls();
    Pass(6000);
    EXPECT_EQ(Count(native::PlayerReadyA), 2u);
    EXPECT_EQ(Count(native::PlayerReadyB), 0u);
    // The drunk tick ran regardless (its test and its fresh read); no vomiting block did.
    EXPECT_EQ(TimerReads(), 2u) << Trace();
    EXPECT_EQ(Calls(native::PlayerReadyA)[0].Int(0), 1);  // asked with the sampled player id

    host.OnInt(native::PlayerReadyA, 1);
    host.OnInt(native::PlayerReadyB, 1);  // the second query must answer 0 for a ready player
    ClearCalls();
    Pass(6000);
    EXPECT_EQ(Count(native::PlayerReadyB), 2u);
    EXPECT_EQ(TimerReads(), 2u) << Trace();
}

}  // namespace
}  // namespace wm::test
