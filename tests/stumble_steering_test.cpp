/*
 * Tests the script's steering: each pass it pushes the player ped once for each held movement
 * input, with the air roll force or the ground one depending on the ped's measured height above
 * ground. The fixture puts the player at a chosen height over ground at 0 and answers control
 * queries from a set of pressed input hashes. A pass's force calls can then be read back as pairs
 * of components. The cases pin down the height limits to the last float, the order of the input
 * table, the signs of extreme forces, what a pass calls before steering and that a busy ped is
 * left alone.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "fixture.h"
#include "script/script_state.h"

namespace wm::test {
namespace {

// The movement inputs in the order the script walks them; force calls follow this order whatever
// order the inputs are pressed in.
const char* const Left = "INPUT_MOVE_LEFT_ONLY";
const char* const Right = "INPUT_MOVE_RIGHT_ONLY";
const char* const Up = "INPUT_MOVE_UP_ONLY";
const char* const Down = "INPUT_MOVE_DOWN_ONLY";

// The two force components of force calls, in order.
using ForceList = std::vector<std::pair<float, float>>;

class StumbleSteeringTest : public ScriptTest {
protected:
    std::set<uint32_t> activeInputs;  // hashes of the inputs the player presses

    // Loads the script, lets a first pass measure `height` for the player (7) and clears the
    // record, so the next pass steers with that height.
    void SetUpPlayer(const std::string& ini, float height, float drunkenness = 0.0f) {
        Load(ini);
        ReadyPlayer(7, drunkenness);
        host.OnPosition(native::PedPosition, 0.0f, 0.0f, height);
        // Ground answers 0 with success, so the measured height above ground is exactly the ped's
        // z.
        host.On(native::GroundHeight, [](const NativeArgs& a) {
            *a.OutFloat(3) = 0.0f;
            return NativeResult::Int(1);
        });
        // The input's hash arrives as the second argument; the cast compares it as the unsigned
        // hash that Hash returns.
        host.On(native::ControlActive, [this](const NativeArgs& a) {
            return NativeResult::Int(activeInputs.count(static_cast<uint32_t>(a.Int(1))) ? 1 : 0);
        });
        Pass();
        // Exact equality matters: the nextafter cases only test the limits if the height survives
        // measurement unchanged.
        ASSERT_EQ(State.player.heightAboveGround, height);
        ClearCalls();
    }

    void Press(std::initializer_list<const char*> inputs) {
        activeInputs.clear();
        for (const char* name : inputs) activeInputs.insert(Hash(name));
    }

    ForceList RecordedForces() const {
        ForceList out;
        // Only the second and third arguments vary with the input; the first test checks that the
        // rest stay fixed.
        for (const HostCall& c : Calls(native::ApplyForce)) out.emplace_back(c.Float(2), c.Float(3));
        return out;
    }
};

TEST_F(StumbleSteeringTest, EachHeldInputPushesWithTheForceItsHeightLimitPicks) {
    const float nearest11 = 1.1f;  // just above 1.1 once widened
    const float nearest08 = 0.8f;   // just above 0.8 once widened
    struct Case {
        const char* name;
        float height;
        std::vector<const char*> inputs;
        ForceList forces;
    };
    // Air force 500, ground force 20.
    const Case cases[] = {
        {"0.9, left and up: ground left, air up", 0.9f, {Left, Up}, {{0.0f, -20.0f}, {-500.0f, 0.0f}}},
        {"air, up only", 3.0f, {Up}, {{-500.0f, 0.0f}}},
        {"air, all four in table order", 3.0f, {Down, Up, Right, Left},
         {{0.0f, -500.0f}, {0.0f, 500.0f}, {-500.0f, 0.0f}, {500.0f, 0.0f}}},
        {"ground, all four", 0.0f, {Left, Right, Up, Down},
         {{0.0f, -20.0f}, {0.0f, 20.0f}, {-20.0f, 0.0f}, {20.0f, 0.0f}}},
        {"float nearest 0.8 is above 0.8", nearest08, {Right}, {{0.0f, 500.0f}}},
        {"next float down is not", std::nextafter(nearest08, 0.0f), {Right}, {{0.0f, 20.0f}}},
        {"float nearest 1.1 is above 1.1", nearest11, {Left}, {{0.0f, -500.0f}}},
        {"next float down is not", std::nextafter(nearest11, 0.0f), {Left}, {{0.0f, -20.0f}}},
        {"nothing held", 3.0f, {}, {}},
    };
    // Each case unloads and reloads the script, so the height is sampled afresh and nothing from
    // the previous case carries over.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        standin::UnloadLinkedScript(host);
        SetUpPlayer("[GENERAL]\nROLL_FORCE_AIR=500\nROLL_FORCE_GROUND=20\n", k.height);
        activeInputs.clear();
        for (const char* name : k.inputs) activeInputs.insert(Hash(name));
        Pass(0);
        // Left and right switch to the air force only above 1.1, and up and down only above 0.8,
        // both strictly: at 0.9 the push is sideways with ground force and forward with air force.
        // Left and right set the second component (negative, positive), up and down the first
        // (negative, positive).
        EXPECT_EQ(RecordedForces(), k.forces) << Trace();
        for (const HostCall& c : Calls(native::ApplyForce)) {
            EXPECT_EQ(c.Int(0), 7);
            EXPECT_EQ(c.Int(1), 4);
            EXPECT_EQ(c.raw.at(4), 0u) << "third component +0.0";
            const std::vector<int32_t> tail = {0, 0, 0, 0, 1, 0, 1, 0, 0};
            for (size_t i = 0; i < tail.size(); ++i) EXPECT_EQ(c.Int(5 + static_cast<int>(i)), tail[i]);
        }
    }
}

TEST_F(StumbleSteeringTest, TheMostNegativeRollForceFlipsToItsMagnitude) {
    // Negating -2147483648 has no 32-bit answer; the force keeps its magnitude, 2147483648.0.
    SetUpPlayer("[GENERAL]\nROLL_FORCE_GROUND=-2147483648\nROLL_FORCE_AIR=2147483647\n", 0.0f);
    Press({Left, Right, Up, Down});
    Pass(0);
    // Height 0 picks the ground force; left negates it, so -2147483648 becomes +2147483648.0,
    // while right keeps its sign.
    const ForceList expected = {{0.0f, 2147483648.0f}, {0.0f, -2147483648.0f}, {2147483648.0f, 0.0f},
                             {-2147483648.0f, 0.0f}};
    EXPECT_EQ(RecordedForces(), expected) << Trace();

    // The largest positive force negates without trouble; as a float it rounds to 2^31.
    State.player.heightAboveGround = 5.0f;  // steer this pass as if in the air
    ClearCalls();
    // Steering comes before this pass samples the height again, so the stored 5.0 selects the air
    // force.
    Pass(0);
    ASSERT_EQ(RecordedForces().size(), 4u);
    // 2147483647 rounds to 2^31 as a float, so left's negated component is -2^31 and down's is
    // +2^31.
    EXPECT_EQ(RecordedForces()[0].second, -2147483648.0f);
    EXPECT_EQ(RecordedForces()[3].first, 2147483648.0f);
}

TEST_F(StumbleSteeringTest, FallPainFirstThenPlacesWhenDrunkThenTheStateQueryThenTheInputs) {
    // The player's place id is 77; the place list answers 77 at `matchAt` (1-based, 0: nowhere).
    struct Case {
        const char* name;
        float drunkenness;
        int matchAt;
        bool asksPlaces;
        bool switched;
    };
    const Case cases[] = {
        {"exactly 0.5, last place", 0.5f, 16, true, true},
        {"exactly 0.5, first place", 0.5f, 1, true, true},
        {"very drunk, nowhere", 0.9f, 0, true, false},
        {"just below 0.5", std::nextafter(0.5f, 0.0f), 16, false, false},
    };
    const float firstX = -279.21127f;
    const float lastX = -5509.1426f;
    // Shared by reference with the place handler and reset for each case: PlaceIdAt answers 77
    // only on its matchAt-th call and 5 otherwise, so matchAt 0 never matches.
    int asked = 0;
    int matchAt = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        standin::UnloadLinkedScript(host);
        SetUpPlayer("[GENERAL]\nFALL_PAIN_SCREAM=3\n", 0.0f, k.drunkenness);
        host.OnInt(native::PlaceIdOfPed, 77);
        asked = 0;
        matchAt = k.matchAt;
        host.On(native::PlaceIdAt, [&](const NativeArgs&) { return NativeResult::Int(++asked == matchAt ? 77 : 5); });
        Press({Up});
        Pass(0);
        // Steering is the first thing in a pass, so the pass opens with exactly these calls.
        std::vector<uint64_t> expected = {native::SetFallPain};
        // From drunkenness 0.5 up, the script asks the player's place and then all 16 place
        // entries, even after a match at the first one; the switch call follows only when one
        // matched.
        if (k.asksPlaces) {
            expected.push_back(native::PlaceIdOfPed);
            expected.insert(expected.end(), 16, native::PlaceIdAt);
        }
        if (k.switched) expected.push_back(native::SetPedSwitchOn);
        expected.push_back(native::PedStateQuery);
        // Four input rows, each hashing its name and asking about the control; only Up (row 2) is
        // held, so a single force call follows it.
        for (int row = 0; row < 4; ++row) {
            expected.push_back(native::HashName);
            expected.push_back(native::ControlActive);
            if (row == 2) expected.push_back(native::ApplyForce);
        }
        const std::vector<uint64_t> seq = NativeSequence();
        ASSERT_GE(seq.size(), expected.size()) << Trace();
        EXPECT_EQ(std::vector<uint64_t>(seq.begin(), seq.begin() + static_cast<long>(expected.size())), expected)
            << Trace();

        const HostCall pain = Calls(native::SetFallPain).at(0);
        EXPECT_EQ(pain.Int(0), 7);
        // The second argument is the FALL_PAIN_SCREAM setting, 3.
        EXPECT_EQ(pain.Int(1), 3);
        if (k.asksPlaces) {
            EXPECT_EQ(Calls(native::PlaceIdOfPed).at(0).Int(0), 7);
            const auto places = Calls(native::PlaceIdAt);
            EXPECT_EQ(places.front().Float(0), firstX);
            EXPECT_EQ(places.front().Float(1), 779.71313f);
            EXPECT_EQ(places.front().Float(2), 119.50399f);
            EXPECT_EQ(places.back().Float(0), lastX);
            EXPECT_EQ(places.back().Float(2), -0.630682f);
        }
        if (k.switched) {
            const HostCall sw = Calls(native::SetPedSwitchOn).at(0);
            EXPECT_EQ(std::vector<int32_t>({sw.Int(0), sw.Int(1), sw.Int(2)}), std::vector<int32_t>({7, 1, 1}));
        }
        std::vector<std::string> inputs;
        for (const HostCall& c : Calls(native::HashName)) inputs.push_back(c.Str(0));
        // Only the first four hashes belong to the input rows; later steps of the pass may hash
        // other names.
        inputs.resize(4);
        EXPECT_EQ(inputs, std::vector<std::string>({Left, Right, Up, Down}));
        const auto control = Calls(native::ControlActive);
        ASSERT_GE(control.size(), 4u);
        EXPECT_EQ(control[0].Int(0), 0);
        EXPECT_EQ(static_cast<uint32_t>(control[0].Int(1)), Hash(Left));
    }
}

TEST_F(StumbleSteeringTest, ABusyPedIsNotSteeredAndTheFirstPassActsOnPedZero) {
    Load("[GENERAL]\nROLL_FORCE_GROUND=20\n");
    ReadyPlayer(7, 0.9f);
    host.OnInt(native::ControlActive, 1);
    Pass();  // the first pass runs before anything is sampled
    const auto first = NativeSequence();
    ASSERT_GE(first.size(), 5u + 3u);
    EXPECT_EQ(first[5], native::SetFallPain) << Trace();  // after the five timer seeds
    // Nothing is sampled yet, so the first pass aims every call at ped handle 0.
    EXPECT_EQ(Calls(native::SetFallPain).at(0).Int(0), 0);
    EXPECT_EQ(Count(native::PlaceIdOfPed), 0u) << "drunkenness 0.0 until sampled";
    EXPECT_EQ(Calls(native::PedStateQuery).at(0).Int(0), 0);
    // ControlActive answers 1 for every input, so all four rows push.
    ASSERT_EQ(Count(native::ApplyForce), 4u);
    EXPECT_EQ(Calls(native::ApplyForce)[0].Int(0), 0);

    // A nonzero state query marks the ped busy: steering ends right after that query, with no
    // control queries and no force.
    host.OnInt(native::PedStateQuery, 1);
    ClearCalls();
    Pass(0);
    EXPECT_EQ(Count(native::PedStateQuery), 1u);
    EXPECT_EQ(Count(native::ControlActive), 0u);
    EXPECT_EQ(Count(native::ApplyForce), 0u);
    // Not even the input names are hashed once the ped is busy.
    for (const HostCall& c : Calls(native::HashName)) EXPECT_EQ(c.Str(0).rfind("INPUT_", 0), std::string::npos);
}

}  // namespace
}  // namespace wm::test
