#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bystanders/roster.h"
#include "fixture.h"
#include "player/silent_tracking.h"

namespace wm::test {
namespace {

// Vomiting is switched off throughout so that no roster refresh rewrites the lists the tests fill.
const char* const NoVomiting = "[GENERAL]\nENABLE_VOMITING=0\n";

class SilentTrackingTest : public ScriptTest {
protected:
    bool trackingState = false;  // the player's answer to the tracking state test

    void SetUpTracking() {
        Load(NoVomiting);
        ReadyPlayer(7, 0.0f);
        host.On(native::PedStateA, [this](const NativeArgs& a) {
            return NativeResult::Int(a.Int(0) == 7 && trackingState ? 1 : 0);
        });
        Pass();
        BartenderPeds = {31, 32, 33};
    }

    // The peds the silent line was played on, in order.
    std::vector<int32_t> SilentListeners() const {
        std::vector<int32_t> out;
        for (const HostCall& c : Calls(native::PlaySpeechLine)) {
            if (c.speech.at(0).line == "SILENT_TRACKING_DRAW_PATH") out.push_back(c.Int(0));
        }
        return out;
    }
};

TEST_F(SilentTrackingTest, TheSilentLinePlaysOnEveryBartenderUntilTheLatchAgesOut) {
    // The player's state is held in one pass, then through the passes of the first `held` drunk
    // ticks after it. The age counts on across a renewed latch, so the line stops at the sixth
    // drunk tick of the latch's life, or the twelfth when the state outlives the first six.
    struct Case {
        int held;
        int silentFrom;
    };
    const Case cases[] = {{0, 6}, {5, 6}, {6, 12}, {7, 12}};
    const std::vector<int32_t> bartenders = {31, 32, 33};
    for (const Case& k : cases) {
        SCOPED_TRACE("held through drunk tick " + std::to_string(k.held));
        standin::UnloadLinkedScript(host);
        trackingState = false;
        SetUpTracking();
        ClearCalls();
        Pass(0);
        EXPECT_TRUE(SilentListeners().empty()) << "nothing before the state";

        trackingState = true;
        ClearCalls();
        Pass(0);
        EXPECT_EQ(SilentListeners(), bartenders);
        const HostCall line = Calls(native::PlaySpeechLine).at(0);
        EXPECT_FALSE(line.speech[0].hasVoice);
        EXPECT_EQ(line.speech[0].slots[3], Hash("speech_params_force_frontend"));
        EXPECT_EQ(line.speech[0].slots[5], 1u);

        for (int tick = 1; tick <= 14; ++tick) {
            trackingState = tick <= k.held;
            ClearCalls();
            DrunkTickPass();
            const bool silent = tick >= k.silentFrom;
            EXPECT_EQ(SilentListeners(), silent ? std::vector<int32_t>{} : bartenders) << "drunk tick " << tick;
            EXPECT_EQ(SilentTrackingLatch, !silent) << "drunk tick " << tick;
            // Between drunk ticks the line keeps playing, or keeps still.
            ClearCalls();
            Pass(0);
            EXPECT_EQ(SilentListeners(), silent ? std::vector<int32_t>{} : bartenders) << "after drunk tick " << tick;
        }
        EXPECT_EQ(SilentTrackingLatchAge, 0);
    }
}

TEST_F(SilentTrackingTest, TheLatchIsNotAgedWhileTheMissionGateHoldsTheDrunkTickBack) {
    SetUpTracking();
    trackingState = true;
    Pass(0);
    trackingState = false;
    host.OnInt(native::IsMissionActive, 1);
    for (int i = 0; i < 10; ++i) {
        ClearCalls();
        DrunkTickPass();
        EXPECT_EQ(SilentListeners().size(), 3u);
    }
    EXPECT_EQ(SilentTrackingLatchAge, 0);
}

TEST_F(SilentTrackingTest, AnEmptyBartenderListPlaysNothing) {
    SetUpTracking();
    BartenderPeds.clear();
    trackingState = true;
    ClearCalls();
    Pass(0);
    EXPECT_TRUE(SilentTrackingLatch);
    EXPECT_TRUE(SilentListeners().empty());
}

class AirRagdollTest : public ScriptTest {
protected:
    // The player's position and the ground below it, as the probes answer them.
    float playerZ = 0.0f;
    bool groundFound = true;
    float groundZ = 0.0f;
    float presetSeen = NAN;  // the value the ground probe's output held when it was called

    void SetUpWorld(const std::string& ini) {
        Load(ini);
        ReadyPlayer(7, 0.0f);
        host.On(native::PedPosition, [this](const NativeArgs&) { return NativeResult::Position(3.0f, 4.0f, playerZ); });
        host.On(native::GroundHeight, [this](const NativeArgs& a) {
            presetSeen = *a.OutFloat(3);
            if (groundFound) *a.OutFloat(3) = groundZ;
            return NativeResult::Int(groundFound ? 1 : 0);
        });
    }

    std::vector<int32_t> SwitchedPeds() const {
        std::vector<int32_t> out;
        for (const HostCall& c : Calls(native::SetPedSwitchOn)) {
            if (c.Int(1) == 225) out.push_back(c.Int(0));
        }
        return out;
    }
};

TEST_F(AirRagdollTest, ThePlayerGetsTheSwitchOnlyAboveTheHeightMeasuredLastPass) {
    const float nearest = 0.8f;  // just above 0.8 once widened
    const float below = std::nextafter(nearest, 0.0f);
    struct Case {
        const char* name;
        bool setting;
        int32_t playerState;
        float height;
        bool switched;
    };
    const Case cases[] = {
        {"float nearest 0.8", true, 1, nearest, true},
        {"next float down", true, 1, below, false},
        {"high up", true, 1, 25.0f, true},
        {"setting off", false, 1, 25.0f, false},
        {"state test no", true, 0, 25.0f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        standin::UnloadLinkedScript(host);
        SetUpWorld(std::string("[GENERAL]\nAIR_RAGDOLL=") + (k.setting ? "1" : "0") + "\n");
        host.OnInt(native::PedStateB, k.playerState);
        playerZ = k.height;
        groundZ = 0.0f;
        ClearCalls();
        Pass();
        EXPECT_TRUE(SwitchedPeds().empty()) << "the first pass sees the load value 0";
        EXPECT_EQ(HeightAboveGround, k.height);
        ClearCalls();
        Pass(0);
        EXPECT_EQ(SwitchedPeds(), k.switched ? std::vector<int32_t>{7} : std::vector<int32_t>{}) << Trace();
        // The setting is looked at before the game is asked anything.
        EXPECT_EQ(Count(native::PedStateB), k.setting ? 1u : 0u);
    }
}

TEST_F(AirRagdollTest, PlayerCheckThenRosterWhateverTheSettingThenTheHeight) {
    for (const bool setting : {true, false}) {
        SCOPED_TRACE(setting ? "AIR_RAGDOLL on" : "AIR_RAGDOLL off");
        standin::UnloadLinkedScript(host);
        SetUpWorld(std::string("[GENERAL]\nENABLE_VOMITING=0\nAIR_RAGDOLL=") + (setting ? "1" : "0") + "\n");
        playerZ = 12.0f;
        groundZ = 10.0f;
        Pass();
        BystanderPeds = {41, 42, 43, 44};
        host.On(native::PedStateB, [](const NativeArgs& a) { return NativeResult::Int(a.Int(0) != 43 ? 1 : 0); });
        host.On(native::PedStateE, [](const NativeArgs& a) {
            return NativeResult::Int(a.Int(0) != 42 && a.Int(1) == 1 ? 1 : 0);
        });
        ClearCalls();
        Pass(0);
        std::vector<std::string> seen;
        for (const HostCall& c : host.calls) {
            if (c.kind != HostCall::Kind::Native) continue;
            if (c.hash == native::PedStateB) seen.push_back("B " + std::to_string(c.Int(0)));
            if (c.hash == native::PedStateE) seen.push_back("E " + std::to_string(c.Int(0)) + "," + std::to_string(c.Int(1)));
            if (c.hash == native::SetPedSwitchOn)
                seen.push_back("switch " + std::to_string(c.Int(0)) + "," + std::to_string(c.Int(1)) + "," + std::to_string(c.Int(2)));
            if (c.hash == native::PedPosition)
                seen.push_back("position " + std::to_string(c.Int(0)) + "," + std::to_string(c.Int(1)) + "," + std::to_string(c.Int(2)));
            if (c.hash == native::GroundHeight)
                seen.push_back("ground " + std::to_string(c.Float(0)) + "," + std::to_string(c.Float(1)) + "," +
                               std::to_string(c.Float(2)) + "," + std::to_string(c.Int(4)));
        }
        std::vector<std::string> expected;
        if (setting) expected = {"B 7", "switch 7,225,1"};
        expected.insert(expected.end(), {"B 41", "E 41,1", "switch 41,225,1", "B 42", "E 42,1", "B 43", "B 44",
                                         "E 44,1", "switch 44,225,1", "position 7,1,1",
                                         "ground 3.000000,4.000000,12.000000,1"});
        EXPECT_EQ(seen, expected) << Trace();
        EXPECT_EQ(HeightAboveGround, 2.0f);
    }
}

TEST_F(AirRagdollTest, NoGroundUnderThePlayerMeasuresAHeightOfZero) {
    SetUpWorld("");
    playerZ = 57.25f;
    groundFound = true;
    groundZ = 50.0f;
    Pass();
    EXPECT_EQ(HeightAboveGround, 7.25f);
    groundFound = false;
    Pass(0);
    EXPECT_EQ(presetSeen, 57.25f);
    EXPECT_EQ(HeightAboveGround, 0.0f);
    // A suspended pass measures nothing and keeps the last height.
    groundFound = true;
    host.OnInt(native::IsSuspended, 1);
    ClearCalls();
    Pass(0);
    EXPECT_EQ(Count(native::GroundHeight), 0u);
    EXPECT_EQ(HeightAboveGround, 0.0f);
}

}  // namespace
}  // namespace wm::test
