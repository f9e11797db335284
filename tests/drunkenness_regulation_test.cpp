#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "fixture.h"
#include "script/script_state.h"
#include "player/drunkenness_regulation.h"

namespace wm::test {
namespace {

// The levels the regulation pins the game's drunk level to, as the game stores them.
constexpr uint64_t Band1Level = 0x3F0CCCC0;
constexpr uint64_t Band2Level = 0x3F266640;
constexpr uint64_t Band3Level = 0x3F3FFFC0;
constexpr uint64_t Band4Level = 0x3F599980;
constexpr uint64_t Band5Level = 0x3F72FB20;

// Levels long enough that no band finishes its extension during a short test.
constexpr const char* LongLevels =
    "[GENERAL]\nADD_DRUNK_TIME_LEVEL_1=100\nADD_DRUNK_TIME_LEVEL_2=100\nADD_DRUNK_TIME_LEVEL_3=100\n"
    "ADD_DRUNK_TIME_LEVEL_4=100\nADD_DRUNK_TIME_LEVEL_5=100\n";

float Below(float f) { return std::nextafter(f, 0.0f); }
float Above(float f) { return std::nextafter(f, 2.0f); }

std::string FloatText(float f) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(f));
    return buf;
}

class RegulationTest : public ScriptTest {
protected:
    // Loads with these settings and runs the first pass (which starts the script; no drunk tick).
    void Start(const std::string& ini) {
        Load(ini);
        ReadyPlayer(7, 0.0f);
        Pass(0);
    }

    uint64_t& DrunkLevelGlobal() { return host.globals[DrunkLevelGlobalIndex]; }

    // Runs one drunk tick at drunkenness d and names the values the script wrote into the drunk
    // level global during it, in order ("0", "band1".."band5", or hex), space-separated.
    //
    // Every write asks for the slot afresh, so each getGlobalPtr(1935445) after the pass's sampling
    // read is one write; the value it stored shows as the GlobalChanged entry the stand-in notes
    // before the next host call, and a write that left the value as it was shows none.
    std::string TickWrites(float d) {
        host.OnFloat(native::PedDrunkenness, d);
        uint64_t current = DrunkLevelGlobal();
        ClearCalls();
        DrunkTickPass();

        std::vector<uint64_t> writes;
        bool sampled = false;
        bool lastWasWrite = false;
        for (const HostCall& c : host.calls) {
            if (c.value != DrunkLevelGlobalIndex) {
                if (c.kind != HostCall::Kind::GlobalChanged) lastWasWrite = false;
                continue;
            }
            if (c.kind == HostCall::Kind::GlobalChanged) {
                current = c.globalValue;
                if (lastWasWrite) writes.back() = current;
            } else if (c.kind == HostCall::Kind::GetGlobalPtr) {
                lastWasWrite = sampled;
                if (sampled) writes.push_back(current);
                sampled = true;
            } else {
                lastWasWrite = false;
            }
        }
        std::string out;
        for (uint64_t w : writes) {
            if (!out.empty()) out += ' ';
            out += Name(w);
        }
        return out;
    }

    static std::string Name(uint64_t v) {
        switch (v) {
            case 0: return "0";
            case Band1Level: return "band1";
            case Band2Level: return "band2";
            case Band3Level: return "band3";
            case Band4Level: return "band4";
            case Band5Level: return "band5";
        }
        char buf[32];
        std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
        return buf;
    }

    static std::vector<int32_t> BandSteps() {
        std::vector<int32_t> steps;
        for (const DrunkBand& band : State.regulation.bands) steps.push_back(band.steps);
        return steps;
    }
    static std::vector<bool> BandsDone() {
        std::vector<bool> done;
        for (const DrunkBand& band : State.regulation.bands) done.push_back(band.done);
        return done;
    }
};

// ---- Where each drunkenness falls, and whether it is held ----

struct BoundaryCase {
    float d;
    int band;            // 0: below the bands
    const char* writes;  // in the first tick, with every band armed and far from finishing
};

void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << "d=" << FloatText(c.d); }

class BandBoundaryTest : public RegulationTest, public ::testing::WithParamInterface<BoundaryCase> {};

TEST_P(BandBoundaryTest, DrunkennessCountsInItsBandAndIsHeldOnlyBelowTheHoldLimit) {
    const BoundaryCase& c = GetParam();
    Start(LongLevels);
    EXPECT_EQ(TickWrites(c.d), c.writes) << Trace();
    std::vector<int32_t> expected(5, 0);
    if (c.band > 0) expected[c.band - 1] = 1;
    EXPECT_EQ(BandSteps(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Boundaries, BandBoundaryTest,
    ::testing::ValuesIn(std::vector<BoundaryCase>{
        {Below(0.5f), 0, ""},
        {0.5f, 1, "band1"},                 // the lower edge is a float comparison
        {Below(0.55f), 1, "band1"},
        {0.55f, 1, ""},                     // 0.550000012 is not below 0.55
        {Below(0.6f), 1, ""},
        {0.6f, 2, "band2"},
        {0.65f, 2, "band2"},                // 0.649999976 is below 0.65
        {Above(0.65f), 2, ""},
        {0.7f, 2, ""},                      // 0.699999988 is still band 2
        {Above(0.7f), 3, "band3"},
        {Below(0.75f), 3, "band3"},
        {0.75f, 3, ""},
        {Below(0.8f), 3, ""},
        {0.8f, 4, "band4"},                 // 0.800000012 is band 4
        {0.85f, 4, ""},                     // 0.850000024 is not below 0.85
        {0.9f, 4, ""},                      // 0.899999976 is still band 4
        {Above(0.9f), 5, "band5"},
        {0.95f, 5, "band5"},                // 0.949999988 is below 0.95
        {Above(0.95f), 5, ""},
        {Below(0.97f), 5, ""},
        {0.97f, 5, "band5"},                // 0.970000029 is above 0.97: pulled back, not held again
        {1.0f, 5, "band5"},
    }));

TEST_F(RegulationTest, DrunkennessThatIsNotANumberOnlyRearmsTheFirstBand) {
    Start(LongLevels);
    for (DrunkBand& band : State.regulation.bands) band.done = true;
    State.regulation.bands[1].steps = 4;
    EXPECT_EQ(TickWrites(std::numeric_limits<float>::quiet_NaN()), "");
    EXPECT_EQ(BandsDone(), (std::vector<bool>{false, true, true, true, true}));
    EXPECT_EQ(BandSteps(), (std::vector<int32_t>{0, 4, 0, 0, 0}));
}

// ---- The zero hold ----

TEST_F(RegulationTest, ZeroHoldStartsOnlyAboveTheLimitAfterConversionToFloat) {
    // 1165300032 rounds to the limit itself as a float; 1165300033 rounds past it.
    const struct {
        uint64_t sample;
        const char* writes;
    } cases[] = {{1165299968, ""}, {1165300032, ""}, {1165300033, "0 0"}, {0xFFFFFFFF00000000, "0 0"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sample);
        standin::UnloadLinkedScript(host);
        host.globals.clear();
        Start("");
        DrunkLevelGlobal() = c.sample;
        EXPECT_EQ(TickWrites(0.0f), c.writes) << Trace();
    }
}

TEST_F(RegulationTest, ZeroHoldWritesZeroForSixTicksAndARepeatedExcessDoesNotLengthenIt) {
    Start("");
    DrunkLevelGlobal() = 1165300033;
    EXPECT_EQ(TickWrites(0.0f), "0 0");
    EXPECT_EQ(TickWrites(0.0f), "0");
    DrunkLevelGlobal() = 1165300033;  // the game puts a large value back mid-hold
    EXPECT_EQ(TickWrites(0.0f), "0 0");
    EXPECT_EQ(TickWrites(0.0f), "0");
    EXPECT_EQ(TickWrites(0.0f), "0");
    EXPECT_EQ(TickWrites(0.0f), "0");
    EXPECT_EQ(TickWrites(0.0f), "");
    EXPECT_FALSE(State.regulation.zeroHold);
    EXPECT_EQ(State.regulation.zeroHoldSteps, 0);

    // A later excess gets a full hold again.
    DrunkLevelGlobal() = 1165300033;
    EXPECT_EQ(TickWrites(0.0f), "0 0");
    for (int i = 0; i < 5; ++i) EXPECT_EQ(TickWrites(0.0f), "0") << "tick " << i + 2;
    EXPECT_EQ(TickWrites(0.0f), "");
}

TEST_F(RegulationTest, BandHoldInAZeroHoldTickIsTheLastWriteAndWins) {
    Start("[GENERAL]\nADD_DRUNK_TIME_LEVEL_1=5\n");
    DrunkLevelGlobal() = 0xABCD00003F800000;
    EXPECT_EQ(TickWrites(0.54f), "0 0 band1");
    EXPECT_EQ(DrunkLevelGlobal(), Band1Level);
    // The hold carries on; the band keeps pinning the level over it.
    EXPECT_EQ(TickWrites(0.54f), "0 band1");
    EXPECT_EQ(DrunkLevelGlobal(), Band1Level);
}

// ---- Whole spells of drunkenness, tick by tick ----

struct Tick {
    float d;
    const char* writes;
};

struct Spell {
    const char* name;
    const char* ini;
    std::vector<Tick> ticks;
};

void PrintTo(const Spell& s, std::ostream* os) { *os << s.name; }

class SpellTest : public RegulationTest, public ::testing::WithParamInterface<Spell> {};

TEST_P(SpellTest, WritesIntoTheDrunkLevelTickByTick) {
    const Spell& s = GetParam();
    Start(s.ini);
    for (size_t i = 0; i < s.ticks.size(); ++i) {
        EXPECT_EQ(TickWrites(s.ticks[i].d), s.ticks[i].writes)
            << "tick " << i + 1 << ", d=" << FloatText(s.ticks[i].d) << "\n" << Trace();
    }
}

constexpr const char* ThreeTickLevels =
    "[GENERAL]\nADD_DRUNK_TIME_LEVEL_1=3\nADD_DRUNK_TIME_LEVEL_2=3\nADD_DRUNK_TIME_LEVEL_3=3\n";
constexpr const char* ThreeTickLevelsCombined =
    "[GENERAL]\nADD_DRUNK_TIME_LEVEL_1=3\nADD_DRUNK_TIME_LEVEL_2=3\nADD_DRUNK_TIME_LEVEL_3=3\n"
    "COMBINE_DRUNK_TIME_LEVELS=1\n";
constexpr const char* TwoTickLevelsCombined =
    "[GENERAL]\nADD_DRUNK_TIME_LEVEL_1=2\nADD_DRUNK_TIME_LEVEL_2=2\nADD_DRUNK_TIME_LEVEL_3=2\n"
    "ADD_DRUNK_TIME_LEVEL_4=2\nADD_DRUNK_TIME_LEVEL_5=2\nCOMBINE_DRUNK_TIME_LEVELS=1\n";
constexpr const char* TwoTickLevels =
    "[GENERAL]\nADD_DRUNK_TIME_LEVEL_1=2\nADD_DRUNK_TIME_LEVEL_2=2\nADD_DRUNK_TIME_LEVEL_3=2\n"
    "ADD_DRUNK_TIME_LEVEL_4=2\nADD_DRUNK_TIME_LEVEL_5=2\n";

INSTANTIATE_TEST_SUITE_P(
    Spells, SpellTest,
    ::testing::ValuesIn(std::vector<Spell>{
        // Sober, then straight into band 3, then sobering through bands 2 and 1. Each band's
        // extension ends on its third counted tick, which writes nothing.
        {"JumpIntoBand3AndSober_OnlyBand3Extended",
         ThreeTickLevels,
         {{0.3f, ""}, {0.74f, "band3"}, {0.74f, "band3"}, {0.74f, ""}, {0.64f, ""}, {0.64f, ""},
          {0.64f, ""}, {0.54f, ""}, {0.54f, ""}, {0.54f, ""}, {0.45f, ""}}},
        {"JumpIntoBand3AndSober_Combined_Bands3Then2Then1",
         ThreeTickLevelsCombined,
         {{0.3f, ""}, {0.74f, "band3"}, {0.74f, "band3"}, {0.74f, ""}, {0.64f, "band2"}, {0.64f, "band2"},
          {0.64f, ""}, {0.54f, "band1"}, {0.54f, "band1"}, {0.54f, ""}, {0.45f, ""}}},
        // From the top band down. Band 5 pins the level once more as it finishes.
        {"JumpIntoBand5AndSober_OnlyBand5Extended",
         TwoTickLevels,
         {{0.92f, "band5"}, {0.92f, "band5"}, {0.92f, ""}, {0.84f, ""}, {0.84f, ""}, {0.74f, ""},
          {0.74f, ""}, {0.64f, ""}, {0.54f, ""}, {0.4f, ""}}},
        {"JumpIntoBand5AndSober_Combined_EveryBandInTurn",
         TwoTickLevelsCombined,
         {{0.92f, "band5"}, {0.92f, "band5"}, {0.92f, ""}, {0.84f, "band4"}, {0.84f, ""}, {0.84f, ""},
          {0.74f, "band3"}, {0.74f, ""}, {0.64f, "band2"}, {0.64f, ""}, {0.54f, "band1"}, {0.54f, ""},
          {0.4f, ""}}},
        // A band left downwards keeps its partial count, and the dip below 0.5 re-arms it.
        {"PartlyCountedBandKeepsItsCountAcrossADip",
         ThreeTickLevels,
         {{0.54f, "band1"}, {0.45f, ""}, {0.54f, "band1"}, {0.54f, ""}, {0.54f, ""}, {0.45f, ""},
          {0.54f, "band1"}}},
        // A tick in the band above a partly counted band starts its count again (and band 4
        // does the same for band 5), so each return gets the band's whole extension.
        {"TickInTheBandAboveRestartsACount",
         "[GENERAL]\nADD_DRUNK_TIME_LEVEL_1=3\nADD_DRUNK_TIME_LEVEL_2=3\nADD_DRUNK_TIME_LEVEL_3=3\n"
         "ADD_DRUNK_TIME_LEVEL_4=3\nADD_DRUNK_TIME_LEVEL_5=3\nCOMBINE_DRUNK_TIME_LEVELS=1\n",
         {{0.54f, "band1"}, {0.54f, "band1"}, {0.64f, "band2"}, {0.54f, "band1"}, {0.64f, "band2"},
          {0.74f, "band3"}, {0.64f, "band2"}, {0.84f, "band4"}, {0.84f, "band4"}, {0.92f, "band5"},
          {0.84f, "band4"}, {0.92f, "band5"}, {0.92f, "band5"}, {0.92f, "band5"}, {0.92f, ""},
          {0.74f, "band3"}, {0.74f, "band3"}, {0.74f, ""}}},
        // A finished band is re-armed by any tick in the band below it, so drinking back up
        // into it extends it again; a tick in the band above marks it done once more.
        {"FinishedBandIsRearmedFromTheBandBelow",
         "[GENERAL]\nADD_DRUNK_TIME_LEVEL_3=3\nADD_DRUNK_TIME_LEVEL_4=2\n",
         {{0.74f, "band3"}, {0.74f, "band3"}, {0.74f, ""}, {0.84f, "band4"}, {0.84f, ""}, {0.74f, ""},
          {0.64f, ""}, {0.74f, "band3"}, {0.84f, "band4"}}},
        // Above 0.97 the level is pulled back every tick, whatever the flags, and band 5's count
        // starts over each time; just below, the band counts on to its end.
        {"AboveNinetySevenPercentPullsBackEveryTick",
         "[GENERAL]\nADD_DRUNK_TIME_LEVEL_5=3\n",
         {{0.98f, "band5"}, {0.98f, "band5"}, {0.98f, "band5"}, {0.93f, "band5"}, {0.93f, "band5"},
          {0.93f, ""}, {0.98f, "band5"}, {0.93f, ""}}},
        // With every level at its default of 0, bands 1 to 4 finish in their first tick without a
        // hold; band 5 still pins the level in the tick it finishes.
        {"DefaultLevelsHoldNothingBelowBand5",
         "",
         {{0.54f, ""}, {0.64f, ""}, {0.74f, ""}, {0.84f, ""}, {0.92f, "band5"}, {0.92f, ""},
          {0.98f, "band5"}, {0.84f, ""}, {0.98f, "band5 band5"}}},
    }),
    [](const ::testing::TestParamInfo<Spell>& info) { return std::string(info.param.name); });

// ---- Hostile values ----

TEST_F(RegulationTest, CounterAtTheTopOfItsRangeFinishesItsBand) {
    Start("[GENERAL]\nADD_DRUNK_TIME_LEVEL_3=2147483647\n");
    EXPECT_EQ(TickWrites(0.74f), "band3");
    State.regulation.bands[2].steps = std::numeric_limits<int32_t>::max() - 1;
    EXPECT_EQ(TickWrites(0.74f), "");  // reaches INT32_MAX: done, nothing written
    EXPECT_TRUE(State.regulation.bands[2].done);
    EXPECT_EQ(State.regulation.bands[2].steps, 0);
}

TEST_F(RegulationTest, NullGlobalSlotTakesNoWriteAndTheBandsCarryOn) {
    Start("[GENERAL]\nADD_DRUNK_TIME_LEVEL_1=2\n");
    host.nullGlobalPointer = true;
    ClearCalls();
    host.OnFloat(native::PedDrunkenness, 0.54f);
    DrunkTickPass();
    DrunkTickPass();
    EXPECT_EQ(State.regulation.bands[0].steps, 0);
    EXPECT_TRUE(State.regulation.bands[0].done);
    EXPECT_TRUE(host.globals.empty() || host.globals[DrunkLevelGlobalIndex] == 0);
}

}  // namespace
}  // namespace wm::test
