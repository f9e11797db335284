#include <gtest/gtest.h>

#include <cstdint>

#include "fixture.h"
#include "script/script_state.h"
#include "player/bar_counters.h"

namespace wm::test {
namespace {

// Two spots written out as the bar plans give them, independent of the script's own table.
constexpr Vector3 FirstSpot{-311.63992f, 805.49005f, 118.97997f};
constexpr Vector3 LastSpot{-5516.02f, -2906.96f, -1.7513056f};

class BarCountersTest : public ScriptTest {
protected:
    // The position test answers yes only for this spot.
    void StandAt(const Vector3& spot) {
        host.On(native::PedAtPosition, [spot](const NativeArgs& a) {
            return NativeResult::Int(a.Float(1) == spot.x && a.Float(2) == spot.y && a.Float(3) == spot.z);
        });
    }

    // One pass after the start, so the test sees the ped sampled by the pass before.
    void SamplePass() {
        Pass();
        ClearCalls();
        Pass();
    }
};

TEST_F(BarCountersTest, TheTestStopsAtTheFirstSpotThePlayerStandsAt) {
    struct Case {
        const char* name;
        bool atFirst;
        bool atLast;
        size_t expectedCalls;
        bool expectedClear;
    };
    const Case cases[] = {
        {"at spot 1", true, false, 1, false},
        {"at none", false, false, 36, true},
        {"at spot 36 only", false, true, 36, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::UnloadLinkedScript(host);
        Load();
        ReadyPlayer(7, 0.0f);
        if (c.atFirst) StandAt(FirstSpot);
        else if (c.atLast) StandAt(LastSpot);
        else host.Clear(native::PedAtPosition);
        SamplePass();
        EXPECT_EQ(Count(native::PedAtPosition), c.expectedCalls) << Trace();
        EXPECT_EQ(State.player.clearOfBarCounters, c.expectedClear);
    }
}

TEST_F(BarCountersTest, EachSpotIsTestedInTableOrderWithTheTenArguments) {
    Load();
    ReadyPlayer(42, 0.0f);
    SamplePass();
    const auto calls = Calls(native::PedAtPosition);
    const auto spots = BarCounterSpotList();
    ASSERT_EQ(calls.size(), 36u);
    ASSERT_EQ(spots.size(), 36u);
    for (size_t k = 0; k < calls.size(); ++k) {
        SCOPED_TRACE(k + 1);
        const HostCall& c = calls[k];
        ASSERT_EQ(c.raw.size(), 10u);
        EXPECT_EQ(c.Int(0), 42);  // the ped sampled by the previous pass
        EXPECT_EQ(c.Float(1), spots[k].x);
        EXPECT_EQ(c.Float(2), spots[k].y);
        EXPECT_EQ(c.Float(3), spots[k].z);
        EXPECT_EQ(c.Float(4), 1.0f);
        EXPECT_EQ(c.Float(5), 1.0f);
        EXPECT_EQ(c.Float(6), 2.0f);
        for (int i = 7; i < 10; ++i) EXPECT_EQ(c.raw[i], 0u);
    }
    EXPECT_EQ(host.malformedSlots, 0);
}

}  // namespace
}  // namespace wm::test
