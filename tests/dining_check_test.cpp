/*
 * Checks that RunDiningCheck asks the player ped's PedStateB first and PedStateA only when B is
 * false, and that whenever either holds it hashes "saloon_dining" through HashName and hands that
 * hash to SaloonDining.
 */
#include <gtest/gtest.h>

#include <vector>

#include "bystander_world.h"
#include "script/script_state.h"
#include "player/dining_check.h"

namespace wm::test {
namespace {

// The player's two states are answered from the same small world the bystander suites use.
class DiningCheckTest : public BystanderTest {
protected:
    void SetUp() override { LoadWorld(); }
};

TEST_F(DiningCheckTest, PassesTheSaloonDiningHashWhileEitherPlayerStateHolds) {
    struct Case {
        bool stateB, stateA;
        std::vector<uint64_t> calls;
    };
    // With stateB true, PedStateA is never asked, so rows two and three expect the same calls;
    // with both false, no hash is made and SaloonDining is not called.
    const Case cases[] = {
        {false, false, {native::PedStateB, native::PedStateA}},
        {true, false, {native::PedStateB, native::HashName, native::SaloonDining}},
        {true, true, {native::PedStateB, native::HashName, native::SaloonDining}},
        {false, true, {native::PedStateB, native::PedStateA, native::HashName, native::SaloonDining}},
    };
    // Ped 9 differs from the world's player ped 7, so the checks below prove the state queries
    // take State.player.ped.
    State.player.ped = 9;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stateB " << c.stateB << " stateA " << c.stateA);
        world[9].stateA = c.stateA;
        world[9].stateB = c.stateB;
        ClearCalls();
        RunDiningCheck(State.player);
        EXPECT_EQ(NativeSequence(), c.calls) << Trace();
        for (uint64_t h : {native::PedStateA, native::PedStateB})
            for (const HostCall& q : Calls(h)) EXPECT_EQ(q.Int(0), 9);
        for (const HostCall& d : Calls(native::SaloonDining)) {
            EXPECT_EQ(static_cast<uint32_t>(d.Int(0)), Hash("saloon_dining"));
            EXPECT_EQ(Calls(native::HashName)[0].Str(0), "saloon_dining");
        }
    }
}

}  // namespace
}  // namespace wm::test
