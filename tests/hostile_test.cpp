// What a misbehaving host can hand the script, case by case. The long randomised soak lives in
// tests/soak; these are the focused cases it is built from.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include "bystanders/roster.h"
#include "fixture.h"
#include "host/keyboard.h"
#include "script/script_state.h"
#include "standin/hostile_host.h"
#include "standin/hostile_layer.h"
#include "standin/scripted_world.h"

namespace wm::test {
namespace {

const char* EverySwitchOn =
    "[GENERAL]\nDRUNK_SOUNDS=1\nAIR_RAGDOLL=1\nCOMBINE_DRUNK_TIME_LEVELS=1\nENABLE_DURING_MISSIONS=1\n"
    "ROLL_FORCE_AIR=-2147483648\nROLL_FORCE_GROUND=2147483647\nADD_DRUNK_TIME_LEVEL_3=2147483647\n";

class HostileTest : public ScriptTest {};

TEST_F(HostileTest, EveryKeyboardMessageLeavesTheTableSound) {
    Load();
    // Every code from 0 to 65535 in every combination of the four flags.
    for (uint32_t key = 0; key <= 65535; ++key) {
        for (int flags = 0; flags < 16; ++flags) {
            RecordKeyEvent(key, static_cast<uint16_t>(key), static_cast<uint8_t>(key), flags & 1, (flags >> 1) & 1,
                           (flags >> 2) & 1, (flags >> 3) & 1);
        }
        // The last message of each key was a release, so no key is left down.
        EXPECT_FALSE(IsKeyDown(key)) << key;
    }
    for (uint32_t key = 0; key < KeyCount; ++key) EXPECT_EQ(KeyStateTable[key].released, 1) << key;
    // Codes from 255 up never reach the table nor count as down.
    host.SendKey(300, /*released=*/false);
    EXPECT_FALSE(IsKeyDown(300));
    EXPECT_FALSE(IsKeyDown(0xFFFFFFFFu));
}

TEST_F(HostileTest, NullResultAreaOnEveryCallReadsAsZeroEverywhere) {
    Load(EverySwitchOn);
    host.nullResultPointer = true;
    host.peds = {7, 8, 9};
    host.SendKey(84, false);
    for (int i = 0; i < 40; ++i) Pass(600);
    // Everything read as zero: ped 0, drunkenness 0.0, sober and idle, nobody enumerated with data.
    EXPECT_EQ(State.player.ped, 0);
    EXPECT_EQ(State.player.drunkenness, 0.0f);
    EXPECT_EQ(host.malformedSlots, 0);
}

TEST_F(HostileTest, NullGlobalSlotIsNeverWrittenThrough) {
    Load("[GENERAL]\nADD_DRUNK_TIME_LEVEL_5=100\n");
    ReadyPlayer(7, 0.99f);  // above 0.97 the top band writes every tick
    host.nullGlobalPointer = true;
    for (int i = 0; i < 5; ++i) DrunkTickPass();
    EXPECT_TRUE(host.globals.empty() || host.globals[DrunkLevelGlobalIndex] == 0u);
    // With the slot back, the same ticks write.
    host.nullGlobalPointer = false;
    DrunkTickPass();
    EXPECT_EQ(host.globals[DrunkLevelGlobalIndex], 0x3F72FB20u);
}

TEST_F(HostileTest, NonNumbersFromTheGameAreHandledWithoutUndefinedBehaviour) {
    // NaN, infinities, denormals and huge values for every float the script reads; the sanitize
    // build turns any undefined conversion into a failure.
    const float values[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::denorm_min(),
                            3.0e38f, -3.0e38f, 2147483648.0f};
    for (float v : values) {
        standin::UnloadLinkedScript(host);
        host.calls.clear();
        Load(EverySwitchOn);
        ReadyPlayer(7, v);
        host.OnFloat(native::PedSpeed, v);
        host.OnFloat(native::Distance, v);
        host.OnPosition(native::PedPosition, v, v, v);
        host.OnPosition(native::OffsetFromPed, v, v, v);
        host.OnInt(native::AnimDictLoaded, 1);
        host.OnInt(native::ControlActive, 1);
        host.peds = {7, 100, 101};
        for (int i = 0; i < 12; ++i) Pass(1100);
        EXPECT_EQ(host.malformedSlots, 0) << v;
    }
}

TEST_F(HostileTest, HostileHostAnswersKeepEveryInvariantForAShortRun) {
    // The soak's odds (bystanders mostly busy and let go) and the hostile trace's (mostly free, so
    // they stay listed, fall and vomit under trouble).
    for (uint32_t pedTestOdds : {1u, 10u}) {
        SCOPED_TRACE(testing::Message() << "ped tests answer trouble once in " << pedTestOdds);
        standin::HostileHost hostile(1234);
        hostile.hostile.pedTestOdds = pedTestOdds;
        hostile.profile = ProfileFile::FromText(EverySwitchOn);
        standin::LoadLinkedScript(hostile);
        for (int i = 0; i < 3000; ++i) {
            hostile.HostileTick();
            for (const Bystander& b : State.roster.bystanders) ASSERT_NE(b.ped, hostile.playerPed());
        }
        EXPECT_EQ(hostile.callsOutsideScript, 0);
        EXPECT_EQ(hostile.malformedSlots, 0);
        EXPECT_EQ(hostile.malformedPointers, 0);
        EXPECT_EQ(hostile.unknownNatives, 0);
        standin::UnloadLinkedScript(hostile);
    }
}

// An evening whose next pass is the busiest there is: the player very drunk, three drunk bystanders
// walking, already listed and due to fall and vomit, every section switched on, and a step past
// every interval. The
// world answers under a hostile layer that misbehaves only when told to.
constexpr int32_t PastEveryInterval = 5100;

struct BusyEvening {
    standin::StandInHost host;
    standin::ScriptedWorld world;
    standin::HostileLayer layer{1};

    explicit BusyEvening(bool record) {
        host.recording = record;
        host.checkCalls = true;
        host.profile = ProfileFile::FromText(std::string(EverySwitchOn) +
                                             "ENABLE_VOMITING=1\n[AI_GENERAL]\nENABLE_AI_FALL=1\nFALL_WHEN_MOVING_ONLY=0\n"
                                             "ENABLE_AI_VOMITING=1\nVOMIT_WHEN_MOVING_ONLY=0\n");
        world.Install(host);
        host.layer = &layer;
        world.player.drunkenness = 0.9f;
        for (Ped p : {101, 102, 103}) world.Add(p, {.drunkenness = 0.85f, .speed = 2.0f});
        world.DrawsFor(1, 10) = {0, 0, 0, 0, 0, 0};  // each bystander falls and vomits in its first drunk tick
        world.ListPeds();
        standin::LoadLinkedScript(host);
        Pass(0);
        Pass(PastEveryInterval);  // the bystanders join
    }
    ~BusyEvening() {
        standin::UnloadLinkedScript(host);
        host.layer = nullptr;
    }
    void Pass(int32_t ms) {
        host.gameTime += ms;
        host.Tick();
    }
};

// Each native call of the busiest pass failing on its own, as a null result area or as trouble of
// its kind: that pass and the ones after it keep every invariant, and the sanitize build catches
// anything read wrongly.
TEST(HostileFaultTest, AnyOneFailingCallOfTheBusiestPassLeavesTheScriptSound) {
    std::vector<uint64_t> busyHashes;  // the natives of the busiest pass, in order
    {
        BusyEvening dry(true);
        const size_t from = dry.host.calls.size();
        dry.Pass(PastEveryInterval);
        // The pass makes every listed bystander fall and enumerates the world.
        std::set<int32_t> asked;
        bool enumerated = false;
        for (size_t i = from; i < dry.host.calls.size(); ++i) {
            const HostCall& c = dry.host.calls[i];
            if (c.kind == HostCall::Kind::Native) busyHashes.push_back(c.hash);
            enumerated |= c.kind == HostCall::Kind::WorldGetAllPeds;
            if (c.kind == HostCall::Kind::Native && c.hash == native::MakePedFall) asked.insert(c.Int(0));
        }
        EXPECT_TRUE(enumerated);
        for (Ped p : {101, 102, 103}) EXPECT_TRUE(asked.count(p)) << p;
    }
    const auto busyCalls = static_cast<int64_t>(busyHashes.size());
    using F = standin::HostileLayer::Failure;
    for (F how : {F::NullResult, F::Trouble}) {
        for (int64_t n = 1; n <= busyCalls; ++n) {
            SCOPED_TRACE(testing::Message() << (how == F::NullResult ? "null result" : "trouble") << " at call " << n
                                            << " of " << busyCalls);
            BusyEvening e(false);
            e.layer.FailCall(n, how);
            for (int i = 0; i < 4; ++i) e.Pass(PastEveryInterval);
            ASSERT_EQ(e.layer.failedCalls(), 1);
            // A failed question for the player's ped may let the player in; nothing else may.
            if (busyHashes[static_cast<size_t>(n - 1)] != native::GetPlayerPed) {
                for (const Bystander& b : State.roster.bystanders) ASSERT_NE(b.ped, e.world.player.ped);
            }
            ASSERT_EQ(e.host.callsOutsideScript, 0);
            ASSERT_EQ(e.host.malformedSlots, 0);
            ASSERT_EQ(e.host.malformedPointers, 0);
            ASSERT_EQ(e.host.unknownNatives, 0);
        }
    }
}

}  // namespace
}  // namespace wm::test
