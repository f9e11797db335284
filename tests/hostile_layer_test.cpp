// The hostile layer over a scripted world, and the trouble generator it draws from.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <random>
#include <set>
#include <vector>

#include "host/natives.h"
#include "standin/hostile_layer.h"
#include "standin/scripted_world.h"

namespace wm::standin {
namespace {

// Compares the draws one at a time, so a divergence reports the seed and the first draw that
// differs. std::mt19937_64 refills its 312-word state every 312 draws, so 2000 draws span about
// six refills.
TEST(TroubleTest, OwnTwisterDrawsWhatTheStandardOneDraws) {
    // Past the first few regenerations of the state.
    for (uint64_t seed : {0ull, 1ull, 5489ull, 0x9E3779B97F4A7C15ull, ~0ull}) {
        MersenneTwister64 own(seed);
        std::mt19937_64 standard(seed);
        for (int i = 0; i < 2000; ++i) ASSERT_EQ(own(), standard()) << "seed " << seed << ", draw " << i;
    }
}

// Draws 50000 values of each kind from Trouble seeded with 42, over both table sets. It checks
// that every table entry and every class of made-up value turns up at least once. The seed is
// fixed, so the outcome is the same on each run.
TEST(TroubleTest, EveryTableValueAndEveryKindOfTroubleTurnsUp) {
    constexpr Ped player = 7;
    for (const TroubleTables* tables : {&StandardTrouble(), &WideTrouble()}) {
        SCOPED_TRACE(tables == &StandardTrouble() ? "standard tables" : "wide tables");
        Trouble t(42, *tables);
        std::set<uint32_t> ints, floats;
        std::set<uint64_t> globals;
        std::set<int32_t> handles;
        for (int i = 0; i < 50000; ++i) {
            ints.insert(t.Int());
            // Floats are kept by bit pattern, so NaNs, which never compare equal, and the two
            // zeros count as distinct set members.
            floats.insert(std::bit_cast<uint32_t>(t.Float()));
            globals.insert(t.Global());
            handles.insert(t.Handle(player));
        }
        // Each table value must have been drawn at least once, and floats are matched by their
        // bits.
        for (uint32_t v : tables->ints) EXPECT_TRUE(ints.count(v)) << v;
        for (float v : tables->floats) EXPECT_TRUE(floats.count(std::bit_cast<uint32_t>(v))) << v;
        for (uint64_t v : tables->globals) EXPECT_TRUE(globals.count(v)) << v;
        for (int32_t v : tables->noPed) EXPECT_TRUE(handles.count(v)) << v;

        // Pool handles run from firstHandle to firstHandle + handleCount - 1; for example,
        // firstHandle 100 with 50 handles ends at 149, and 150 must never be drawn.
        const int32_t lastInPool = tables->firstHandle + static_cast<int32_t>(tables->handleCount) - 1;
        for (int32_t v : {player, 0, tables->firstHandle, lastInPool}) EXPECT_TRUE(handles.count(v)) << v;
        EXPECT_FALSE(handles.count(lastInPool + 1));
        // At least one drawn handle must lie above the pool or below -1.
        EXPECT_TRUE(std::any_of(handles.begin(), handles.end(), [&](int32_t h) {
            return h > lastInPool || h < -1;  // made up
        }));

        // Turns each stored bit pattern back into a float and hands the predicate both the float
        // and its bits.
        auto anyFloat = [&](auto pred) {
            return std::any_of(floats.begin(), floats.end(), [&](uint32_t bits) { return pred(std::bit_cast<float>(bits), bits); });
        };
        constexpr float inf = std::numeric_limits<float>::infinity();
        EXPECT_TRUE(anyFloat([](float f, uint32_t) { return std::isnan(f); }));
        EXPECT_TRUE(anyFloat([&](float f, uint32_t) { return f == inf; }));
        EXPECT_TRUE(anyFloat([&](float f, uint32_t) { return f == -inf; }));
        // fpclassify gives no sign, so bit 31 tells positive subnormals from negative ones.
        EXPECT_TRUE(anyFloat([](float f, uint32_t bits) { return std::fpclassify(f) == FP_SUBNORMAL && bits >> 31 == 0; }));
        EXPECT_TRUE(anyFloat([](float f, uint32_t bits) { return std::fpclassify(f) == FP_SUBNORMAL && bits >> 31 == 1; }));
        EXPECT_TRUE(anyFloat([](float f, uint32_t) { return f == std::numeric_limits<float>::max(); }));
        EXPECT_TRUE(anyFloat([](float f, uint32_t) { return f == std::numeric_limits<float>::lowest(); }));
        // A finite magnitude between 1e9 and 1e10, a band that straddles the int32_t limit of
        // about 2.1e9.
        EXPECT_TRUE(anyFloat([](float f, uint32_t) { return std::fabs(f) > 1e9f && std::isfinite(f) && std::fabs(f) < 1e10f; }));

        // Int draws are unsigned, so the cast makes -20 match its two's-complement pattern.
        EXPECT_TRUE(std::any_of(ints.begin(), ints.end(), [](uint32_t v) { return static_cast<int32_t>(v) == -20; }));
        // Some global must have a nonzero upper half without being a table entry.
        EXPECT_TRUE(std::any_of(globals.begin(), globals.end(), [&](uint64_t g) {
            return g >> 32 != 0 && std::find(tables->globals.begin(), tables->globals.end(), g) == tables->globals.end();
        }));
        // Random contents that read as a plain float pattern: the wide tables only.
        const bool narrowRandom = std::any_of(globals.begin(), globals.end(), [&](uint64_t g) {
            // A made-up global whose upper 32 bits are zero.
            return g >> 32 == 0 && std::find(tables->globals.begin(), tables->globals.end(), g) == tables->globals.end();
        });
        // The check runs both ways: the standard tables must not produce such a value in 50000
        // draws either.
        EXPECT_EQ(narrowRandom, tables->narrowRandomGlobals);
    }
}

// One native call as the script makes it: the result area, or null.
const uint64_t* Ask(StandInHost& host, uint64_t hash, std::initializer_list<uint64_t> args) {
    // Follows the native call sequence the script uses: init with the hash, one push per argument
    // in order, then the call that returns the result area.
    host.NativeInit(hash);
    for (uint64_t a : args) host.NativePush64(a);
    return host.NativeCall();
}

// A float result fills the low 32 bits of the slot and leaves the upper bits zero; for example,
// 1.5f gives 0x3FC00000.
uint64_t FloatSlot(float f) { return std::bit_cast<uint32_t>(f); }

// Each test gets a fresh host, world and layer. The layer seed 2024 fixes the sequence of
// misbehaviour, so the counts asserted below repeat from run to run.
class HostileLayerTest : public ::testing::Test {
protected:
    StandInHost host;
    ScriptedWorld world;
    HostileLayer layer{2024};

    void SetUp() override {
        host.recording = false;
        world.Install(host);
        world.player.drunkenness = 0.6f;
        world[101].speed = 1.5f;
        host.layer = &layer;
    }
    // Members are destroyed in reverse order, so the layer goes before the host; clearing
    // host.layer here leaves no dangling pointer while the host is destroyed.
    void TearDown() override { host.layer = nullptr; }
};

// Only the masked native misbehaves, while speed and player ped keep the world's answers in every
// one of the 400 rounds.
TEST_F(HostileLayerTest, OnlyTheNativesOfTheMaskMisbehaveOverTheWorldsAnswers) {
    layer.Misbehave(native::PedDrunkenness);
    EXPECT_TRUE(layer.Misbehaves(native::PedDrunkenness));
    EXPECT_FALSE(layer.Misbehaves(native::PedSpeed));
    int troubled = 0, nulls = 0;
    for (int i = 0; i < 400; ++i) {
        const uint64_t* speed = Ask(host, native::PedSpeed, {101});
        ASSERT_NE(speed, nullptr);
        EXPECT_EQ(speed[0], FloatSlot(1.5f));
        const uint64_t* player = Ask(host, native::GetPlayerPed, {});
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player[0], 7u);
        const uint64_t* drunk = Ask(host, native::PedDrunkenness, {7});
        if (!drunk) ++nulls;
        else troubled += drunk[0] != FloatSlot(0.6f);
    }
    // A misbehaving answer can still happen to equal 0.6, so the bound allows up to 10 of the 400
    // answers to match the world.
    EXPECT_GT(nulls, 0);
    EXPECT_GT(troubled + nulls, 390);

    // Passing false takes the native back out of the mask, so each answer is the world's value
    // again.
    layer.Misbehave(native::PedDrunkenness, false);
    for (int i = 0; i < 100; ++i) {
        const uint64_t* drunk = Ask(host, native::PedDrunkenness, {7});
        ASSERT_NE(drunk, nullptr);
        EXPECT_EQ(drunk[0], FloatSlot(0.6f));
    }
}

// With every native misbehaving, the player ped must come back as 55 on more than 1800 of 2000
// calls but not on all of them. When the timer is not null, it must equal host.gameTime.
TEST_F(HostileLayerTest, MisbehavingPlayerPedIsMostlyTheWorldsAndTheTimerJumpsOnTheHostsClock) {
    layer.MisbehaveAll();
    world.player.ped = 55;
    host.gameTime = 1000;
    int own = 0;
    std::set<int32_t> times;
    for (int i = 0; i < 2000; ++i) {
        const uint64_t* player = Ask(host, native::GetPlayerPed, {});
        if (player) own += static_cast<int32_t>(player[0]) == 55;
        const uint64_t* time = Ask(host, native::GameTimer, {});
        if (time) {
            EXPECT_EQ(static_cast<int32_t>(time[0]), host.gameTime);
            // The loop never advances gameTime, so any second value in times came from the layer
            // moving the host's clock.
            times.insert(host.gameTime);
        }
    }
    EXPECT_GT(own, 1800);
    EXPECT_LT(own, 2000);
    EXPECT_GT(times.size(), 1u);
}

TEST_F(HostileLayerTest, CountdownFailsTheNthCallOrEveryCallFromIt) {
    using F = HostileLayer::Failure;
    struct Case {
        int64_t n;
        F how;
        bool persist;
        std::vector<int> failing;  // 1-based, of eight calls
    };
    // Call n of the eight fails once (1-based), or, with persist, every call from n onward fails.
    // n 9 lies past the eight calls and n 0 fails none.
    const Case cases[] = {
        {1, F::NullResult, false, {1}},
        {5, F::NullResult, false, {5}},
        {5, F::NullResult, true, {5, 6, 7, 8}},
        {9, F::NullResult, false, {}},
        {0, F::NullResult, false, {}},
        {3, F::Trouble, false, {3}},
        {3, F::Trouble, true, {3, 4, 5, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n " << c.n << (c.how == F::Trouble ? " trouble" : " null")
                                        << (c.persist ? " persistent" : ""));
        // failedCalls is cumulative across cases, so each case measures the change from this
        // value.
        const int64_t before = layer.failedCalls();
        layer.FailCall(c.n, c.how, c.persist);
        std::vector<int> failing;
        for (int i = 1; i <= 8; ++i) {
            const uint64_t* drunk = Ask(host, native::PedDrunkenness, {7});
            if (c.how == F::Trouble) {
                ASSERT_NE(drunk, nullptr);
            }
            // Trouble still returns a result area, so it is recognised by a value other than the
            // world's 0.6; a null result is recognised by the null pointer.
            if (c.how == F::NullResult ? drunk == nullptr : drunk[0] != FloatSlot(0.6f)) failing.push_back(i);
        }
        EXPECT_EQ(failing, c.failing);
        EXPECT_EQ(layer.failedCalls() - before, static_cast<int64_t>(c.failing.size()));
        // Clears any persistent failure so the next case starts with calls succeeding, which the
        // check that follows confirms.
        layer.StopFailing();
        EXPECT_NE(Ask(host, native::PedDrunkenness, {7}), nullptr);
    }
}

}  // namespace
}  // namespace wm::standin
