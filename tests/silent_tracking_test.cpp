#include <gtest/gtest.h>

#include <vector>

#include "bystanders/roster.h"
#include "fixture.h"
#include "script/script_state.h"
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
        State.roster.bartenders = {31, 32, 33};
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
            EXPECT_EQ(State.tracking.latched, !silent) << "drunk tick " << tick;
            // Between drunk ticks the line keeps playing, or keeps still.
            ClearCalls();
            Pass(0);
            EXPECT_EQ(SilentListeners(), silent ? std::vector<int32_t>{} : bartenders) << "after drunk tick " << tick;
        }
        EXPECT_EQ(State.tracking.latchAge, 0);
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
    EXPECT_EQ(State.tracking.latchAge, 0);
}

TEST_F(SilentTrackingTest, AnEmptyBartenderListPlaysNothing) {
    SetUpTracking();
    State.roster.bartenders.clear();
    trackingState = true;
    ClearCalls();
    Pass(0);
    EXPECT_TRUE(State.tracking.latched);
    EXPECT_TRUE(SilentListeners().empty());
}

}  // namespace
}  // namespace wm::test
