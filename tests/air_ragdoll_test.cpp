/*
 * Checks how a pass hands the air-ragdoll switch to the player and to listed bystanders. The
 * fixture's probes answer the player's position and the ground below it, and each pass stores the
 * height above ground in State.player.heightAboveGround. The next pass compares that stored
 * height, not a fresh one, with the threshold. Each case unloads the linked script and loads its
 * own ini, runs passes and reads back the recorded host calls in order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "bystanders/roster.h"
#include "fixture.h"
#include "script/script_state.h"
#include "player/air_ragdoll.h"

namespace wm::test {
namespace {

// The probes read these fields at call time, so a test can change them between passes without
// installing the probes again.
class AirRagdollTest : public ScriptTest {
protected:
    // The player's position and the ground below it, as the probes answer them.
    float playerZ = 0.0f;
    // When false, the ground probe returns 0 and leaves its output slot unwritten.
    bool groundFound = true;
    // Height above ground comes out as playerZ minus this, e.g. 57.25 - 50 = 7.25.
    float groundZ = 0.0f;
    float presetSeen = NAN;  // the value the ground probe's output held when it was called

    // Readies ped 7 as the player, then installs both probes over whatever the load set up.
    void SetUpWorld(const std::string& ini) {
        Load(ini);
        ReadyPlayer(7, 0.0f);
        // Fixed x and y of 3 and 4 let the order test see that the ground probe is asked at the
        // player's own position.
        host.On(native::PedPosition, [this](const NativeArgs&) { return NativeResult::Position(3.0f, 4.0f, playerZ); });
        host.On(native::GroundHeight, [this](const NativeArgs& a) {
            // Reads the output slot before writing it, so a test can see what the script preset it
            // to.
            presetSeen = *a.OutFloat(3);
            if (groundFound) *a.OutFloat(3) = groundZ;
            return NativeResult::Int(groundFound ? 1 : 0);
        });
    }

    // Peds given the air-ragdoll switch, in call order; calls for any other switch id are ignored.
    std::vector<int32_t> SwitchedPeds() const {
        std::vector<int32_t> out;
        for (const HostCall& c : Calls(native::SetPedSwitchOn)) {
            if (c.Int(1) == AirRagdollSwitch) out.push_back(c.Int(0));
        }
        return out;
    }
};

// Each case runs two passes. The first must not switch, because it compares the height held since
// load, 0. The second compares the height the first one measured.
TEST_F(AirRagdollTest, ThePlayerGetsTheSwitchOnlyAboveTheHeightMeasuredLastPass) {
    const float nearest = 0.8f;  // just above 0.8 once widened
    // The float just below 0.8f must fall short, so the threshold sits exactly between these two
    // floats.
    const float below = std::nextafter(nearest, 0.0f);
    struct Case {
        const char* name;
        bool setting;
        int32_t playerState;
        float height;
        bool switched;
    };
    // The last two cases show that the switch needs both the setting and a yes from the player's
    // state test.
    const Case cases[] = {
        {"float nearest 0.8", true, 1, nearest, true},
        {"next float down", true, 1, below, false},
        {"high up", true, 1, 25.0f, true},
        {"setting off", false, 1, 25.0f, false},
        {"state test no", true, 0, 25.0f, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh load per case, so neither the setting nor a measured height carries over from
        // the case before.
        standin::UnloadLinkedScript(host);
        SetUpWorld(std::string("[GENERAL]\nAIR_RAGDOLL=") + (k.setting ? "1" : "0") + "\n");
        host.OnInt(native::PedStateB, k.playerState);
        playerZ = k.height;
        groundZ = 0.0f;
        ClearCalls();
        Pass();
        EXPECT_TRUE(SwitchedPeds().empty()) << "the first pass sees the load value 0";
        // With the ground at 0, the measured height equals the player's z exactly.
        EXPECT_EQ(State.player.heightAboveGround, k.height);
        ClearCalls();
        Pass(0);
        EXPECT_EQ(SwitchedPeds(), k.switched ? std::vector<int32_t>{7} : std::vector<int32_t>{}) << Trace();
        // The setting is looked at before the game is asked anything.
        EXPECT_EQ(Count(native::PedStateB), k.setting ? 1u : 0u);
    }
}

// With the setting off, the player is skipped, but every listed bystander is still tested and
// switched, and the height is measured last either way.
TEST_F(AirRagdollTest, PlayerCheckThenRosterWhateverTheSettingThenTheHeight) {
    for (const bool setting : {true, false}) {
        SCOPED_TRACE(setting ? "AIR_RAGDOLL on" : "AIR_RAGDOLL off");
        standin::UnloadLinkedScript(host);
        SetUpWorld(std::string("[GENERAL]\nENABLE_VOMITING=0\nAIR_RAGDOLL=") + (setting ? "1" : "0") + "\n");
        playerZ = 12.0f;
        groundZ = 10.0f;
        // This pass measures 12 - 10 = 2, so with the setting on, the next pass switches the
        // player.
        Pass();
        // Written straight into the state, so the next pass sees exactly these four bystanders in
        // this order.
        State.roster.bystanders = {{.ped = 41}, {.ped = 42}, {.ped = 43}, {.ped = 44}};
        // Ped 43 fails the first state test and is asked nothing more.
        host.On(native::PedStateB, [](const NativeArgs& a) { return NativeResult::Int(a.Int(0) != 43 ? 1 : 0); });
        // Ped 42 passes the first test but fails the second, so it is tested twice and not
        // switched.
        host.On(native::PedStateE, [](const NativeArgs& a) {
            return NativeResult::Int(a.Int(0) != 42 && a.Int(1) == 1 ? 1 : 0);
        });
        ClearCalls();
        Pass(0);
        std::vector<std::string> seen;
        // Only the natives on the ragdoll path are turned into text, in call order.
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
        // The player's entry appears only with the setting on, and always before any bystander.
        if (setting) expected = {"B 7", "switch 7,225,1"};
        // The ground probe is asked at 3, 4, 12, the player's position, with 1 as its fifth
        // argument.
        expected.insert(expected.end(), {"B 41", "E 41,1", "switch 41,225,1", "B 42", "E 42,1", "B 43", "B 44",
                                         "E 44,1", "switch 44,225,1", "position 7,1,1",
                                         "ground 3.000000,4.000000,12.000000,1"});
        EXPECT_EQ(seen, expected) << Trace();
        // Measured again from the same probe answers, so it is still 12 - 10 = 2.
        EXPECT_EQ(State.player.heightAboveGround, 2.0f);
    }
}

// Ground found gives playerZ minus groundZ, no ground gives 0, and a suspended pass keeps the last
// height.
TEST_F(AirRagdollTest, NoGroundUnderThePlayerMeasuresAHeightOfZero) {
    SetUpWorld("");
    playerZ = 57.25f;
    groundFound = true;
    groundZ = 50.0f;
    Pass();
    EXPECT_EQ(State.player.heightAboveGround, 7.25f);
    groundFound = false;
    Pass(0);
    // The probe's output arrives holding the player's own z, not the previous ground height of 50.
    EXPECT_EQ(presetSeen, 57.25f);
    EXPECT_EQ(State.player.heightAboveGround, 0.0f);
    // A suspended pass measures nothing and keeps the last height.
    groundFound = true;
    host.OnInt(native::IsSuspended, 1);
    ClearCalls();
    Pass(0);
    // groundFound is true again, so any measurement would have given 7.25; a height still at 0
    // shows none was made.
    EXPECT_EQ(Count(native::GroundHeight), 0u);
    EXPECT_EQ(State.player.heightAboveGround, 0.0f);
}

}  // namespace
}  // namespace wm::test
