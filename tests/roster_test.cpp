#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "bystander_world.h"
#include "script/script_state.h"
#include "bystanders/roster.h"

namespace wm::test {
namespace {

using Handles = std::vector<int32_t>;

constexpr uint32_t NeverListedModel = 0xBDB43F31;

const char* const BartenderModels[] = {
    "U_M_M_ValBartender_01", "U_F_M_TljBartender_01", "U_F_M_VHTBARTENDER_01", "U_M_M_NbxBartender_01",
    "U_M_M_NbxBartender_02", "U_M_M_RhdBartender_01", "U_M_M_TumBartender_01", "U_M_O_ARMBARTENDER_01",
    "U_M_O_BlWBartender_01", "U_M_O_ValBartender_01",
};

class RosterTest : public BystanderTest {
protected:
    void SetUp() override { LoadWorld(); }

    void Drunk(Ped ped, float drunkenness = 0.6f) {
        world[ped].drunkenness = drunkenness;
        host.peds.push_back(ped);
    }

    size_t WorldQueries() const {
        return static_cast<size_t>(std::count_if(host.calls.begin(), host.calls.end(), [](const HostCall& c) {
            return c.kind == HostCall::Kind::WorldGetAllPeds;
        }));
    }
};

TEST_F(RosterTest, OneDrunkPedJoinsWithItsCallsInOrderAndItsRecordFilledInTurn) {
    Drunk(11);
    JoinDraws() = {4, 7};
    // What the roster holds at each of the join's calls: the ped is listed before its fall pain is
    // set, with fresh counters; its fall threshold is drawn first, then its vomit threshold.
    std::vector<Bystander> atFallPain, atDraws;
    host.On(native::SetFallPain, [&](const NativeArgs&) {
        atFallPain = State.roster.bystanders;
        return NativeResult{};
    });
    host.On(native::RandomInt, [&](const NativeArgs& a) {
        atDraws.insert(atDraws.end(), State.roster.bystanders.begin(), State.roster.bystanders.end());
        return world.Answer(a);
    });
    ClearCalls();

    RefreshBystanderRoster(State.roster);

    std::vector<uint64_t> expected;
    for (int k = 0; k < 10; ++k) {
        expected.push_back(native::HashName);
        expected.push_back(native::PedHasModel);
    }
    expected.insert(expected.end(), {native::GetPlayerPed, native::PedDrunkenness, native::PedHasModel,
                                     native::SetFallPain, native::RandomInt, native::RandomInt,
                                     // pruning
                                     native::PedDrunkenness, native::RemoveFromRoster});
    EXPECT_EQ(NativeSequence(), expected) << Trace();

    const auto hashes = Calls(native::HashName);
    const auto models = Calls(native::PedHasModel);
    ASSERT_EQ(hashes.size(), 10u);
    for (int k = 0; k < 10; ++k) {
        EXPECT_EQ(hashes[k].Str(0), BartenderModels[k]);
        EXPECT_EQ(models[k].Int(0), 11);
        EXPECT_EQ(static_cast<uint32_t>(models[k].Int(1)), Hash(BartenderModels[k]));
    }
    EXPECT_EQ(models[10].Int(0), 11);
    EXPECT_EQ(static_cast<uint32_t>(models[10].Int(1)), NeverListedModel);
    const auto pain = Calls(native::SetFallPain);
    EXPECT_EQ(pain[0].Int(0), 11);
    EXPECT_EQ(pain[0].Int(1), 1);
    for (const HostCall& c : Calls(native::RandomInt)) {
        EXPECT_EQ(c.Int(0), 1);
        EXPECT_EQ(c.Int(1), 10);
    }

    // {ped, fall counter, fall threshold, vomit counter, vomit threshold}
    EXPECT_EQ(atFallPain, (std::vector<Bystander>{{11, 0, 0, 0, 0}}));
    EXPECT_EQ(atDraws, (std::vector<Bystander>{{11, 0, 0, 0, 0}, {11, 0, 4, 0, 0}}));
    EXPECT_EQ(State.roster.bystanders, (std::vector<Bystander>{{11, 0, 4, 0, 7}}));
    EXPECT_TRUE(State.roster.bartenders.empty());
}

TEST_F(RosterTest, PruningInTheMiddleKeepsEachLaterBystanderWithItsOwnCountersAndThresholds) {
    for (Ped p : {21, 22, 23, 24}) Drunk(p);
    JoinDraws() = {1, 2, 3, 4, 5, 6, 7, 8};
    RefreshBystanderRoster(State.roster);
    ASSERT_EQ(RosterPeds(), (Handles{21, 22, 23, 24}));
    EXPECT_EQ(RosterColumn(&Bystander::fallThreshold), (Handles{1, 3, 5, 7}));
    EXPECT_EQ(RosterColumn(&Bystander::vomitThreshold), (Handles{2, 4, 6, 8}));
    // Time passes: the falls and vomiting sections have counted.
    const int32_t fallCounts[] = {10, 20, 30, 40};
    const int32_t vomitCounts[] = {11, 21, 31, 41};
    for (size_t i = 0; i < State.roster.bystanders.size(); ++i) {
        State.roster.bystanders[i].fallCounter = fallCounts[i];
        State.roster.bystanders[i].vomitCounter = vomitCounts[i];
    }

    // 22 sobers up, the game lets 24 go, 25 turns up drunk and joins before the pruning.
    world[22].drunkenness = 0.4f;
    world[24].removable = true;
    Drunk(25);
    JoinDraws() = {9, 10};
    ClearCalls();
    RefreshBystanderRoster(State.roster);

    // {ped, fall counter, fall threshold, vomit counter, vomit threshold}
    EXPECT_EQ(State.roster.bystanders,
              (std::vector<Bystander>{{21, 10, 1, 11, 2}, {23, 30, 5, 31, 6}, {25, 0, 9, 0, 10}}));

    // The pruning walk asks each listed ped once, in roster order; the removal test only of the
    // peds still drunk enough.
    std::vector<std::pair<uint64_t, int32_t>> pruning;
    const auto& calls = host.calls;
    const auto lastJoinDraw = std::find_if(calls.rbegin(), calls.rend(), [](const HostCall& c) {
        return c.kind == HostCall::Kind::Native && c.hash == native::RandomInt;
    });
    for (auto it = lastJoinDraw.base(); it != calls.end(); ++it) {
        if (it->kind == HostCall::Kind::Native) pruning.emplace_back(it->hash, it->Int(0));
    }
    const std::vector<std::pair<uint64_t, int32_t>> expected = {
        {native::PedDrunkenness, 21}, {native::RemoveFromRoster, 21}, {native::PedDrunkenness, 22},
        {native::PedDrunkenness, 23}, {native::RemoveFromRoster, 23}, {native::PedDrunkenness, 24},
        {native::RemoveFromRoster, 24}, {native::PedDrunkenness, 25}, {native::RemoveFromRoster, 25},
    };
    EXPECT_EQ(pruning, expected) << Trace();

    // 22 drinks again: it rejoins at the end with fresh values.
    world[22].drunkenness = 0.7f;
    world[24].removable = false;
    world[24].drunkenness = 0.0f;
    JoinDraws() = {3, 4};
    RefreshBystanderRoster(State.roster);
    EXPECT_EQ(State.roster.bystanders, (std::vector<Bystander>{
                          {21, 10, 1, 11, 2}, {23, 30, 5, 31, 6}, {25, 0, 9, 0, 10}, {22, 0, 3, 0, 4}}));
}

TEST_F(RosterTest, DrunkennessBarIsHalfInSinglePrecisionForJoiningAndStaying) {
    const float belowHalf = std::nextafter(0.5f, 0.0f);
    Drunk(31, 0.5f);
    Drunk(32, belowHalf);
    // A drunkenness that is not a number is not below the bar, so it neither stops a join nor
    // drops the ped.
    Drunk(33, std::numeric_limits<float>::quiet_NaN());
    RefreshBystanderRoster(State.roster);
    EXPECT_EQ(RosterPeds(), (Handles{31, 33}));
    RefreshBystanderRoster(State.roster);
    EXPECT_EQ(RosterPeds(), (Handles{31, 33}));
    world[31].drunkenness = belowHalf;
    world[33].drunkenness = belowHalf;
    RefreshBystanderRoster(State.roster);
    EXPECT_TRUE(State.roster.bystanders.empty());
}

TEST_F(RosterTest, PlayerNeverJoinsAndIsReadAfreshForEveryHandle) {
    for (Ped p : {41, 42, 43}) Drunk(p, 0.9f);
    // The player's ped changes from one handle to the next: each handle is the player when it is
    // looked at, so none may join. A player ped sampled once would let two of them in.
    State.player.ped = 41;
    host.OnIntSequence(native::GetPlayerPed, {41, 42, 43});
    ClearCalls();
    RefreshBystanderRoster(State.roster);
    EXPECT_TRUE(State.roster.bystanders.empty());
    EXPECT_EQ(Count(native::GetPlayerPed), 3u);
    EXPECT_EQ(Count(native::SetFallPain), 0u);
    // Nothing else is asked about the player's ped once it is recognised.
    EXPECT_EQ(Count(native::PedDrunkenness), 0u) << Trace();

    // A steady player ped among drunk bystanders: only the others join.
    host.OnInt(native::GetPlayerPed, 42);
    RefreshBystanderRoster(State.roster);
    EXPECT_EQ(RosterPeds(), (Handles{41, 43}));
}

TEST_F(RosterTest, PedOfTheExcludedModelNeverJoinsHoweverDrunk) {
    Drunk(51, 1.0f);
    world[51].model = NeverListedModel;
    Drunk(52, 1.0f);
    ClearCalls();
    RefreshBystanderRoster(State.roster);
    RefreshBystanderRoster(State.roster);
    EXPECT_EQ(RosterPeds(), Handles{52});
    EXPECT_EQ(CountFor(native::SetFallPain, 51), 0u);
}

TEST_F(RosterTest, HandleListedTwiceInOneEnumerationJoinsOnce) {
    Drunk(61);
    host.peds.push_back(61);
    ClearCalls();
    RefreshBystanderRoster(State.roster);
    EXPECT_EQ(RosterPeds(), Handles{61});
    EXPECT_EQ(Count(native::SetFallPain), 1u);
    EXPECT_EQ(Count(native::RandomInt), 2u);
}

TEST_F(RosterTest, BartendersAreListedOnceDrunkOrSoberAndNeverPruned) {
    // A drunk bartender of the sixth model, listed twice; a sober bartender of the last model.
    Drunk(71, 0.9f);
    world[71].model = Hash("U_M_M_RhdBartender_01");
    host.peds.push_back(71);
    Drunk(72, 0.1f);
    world[72].model = Hash("U_M_O_ValBartender_01");
    ClearCalls();
    RefreshBystanderRoster(State.roster);

    EXPECT_EQ(State.roster.bartenders, (Handles{71, 72}));
    EXPECT_EQ(RosterPeds(), Handles{71});
    // The model tests stop at the first match: six for 71 (each time it is listed), all ten for 72;
    // then 71 is asked once more, about the excluded model, when it joins.
    const auto bartenderTests = [this](Ped p) {
        size_t n = 0;
        for (const HostCall& c : CallsFor(p)) n += c.hash == native::PedHasModel && static_cast<uint32_t>(c.Int(1)) != NeverListedModel;
        return n;
    };
    EXPECT_EQ(bartenderTests(71), 12u);
    EXPECT_EQ(bartenderTests(72), 10u);
    EXPECT_EQ(Count(native::HashName), 22u);

    // Both leave the world and 71 sobers: it leaves the roster, but the bartender list keeps both.
    host.peds.clear();
    world[71].drunkenness = 0.0f;
    RefreshBystanderRoster(State.roster);
    EXPECT_TRUE(State.roster.bystanders.empty());
    EXPECT_EQ(State.roster.bartenders, (Handles{71, 72}));
}

TEST_F(RosterTest, EmptyOrNegativeEnumerationStillPrunesAndAddsNobody) {
    struct Case {
        const char* name;
        bool overrideCount;
        int32_t count;
    };
    for (const Case& c : {Case{"empty world", false, 0}, Case{"count -1", true, -1},
                          Case{"count INT32_MIN", true, INT32_MIN}}) {
        SCOPED_TRACE(c.name);
        State.roster = RosterState{};
        host.peds.clear();
        host.overridePedCount = false;
        world.Clear();
        for (Ped p : {81, 82, 83}) Drunk(p);
        RefreshBystanderRoster(State.roster);
        ASSERT_EQ(RosterPeds(), (Handles{81, 82, 83}));

        // 82 sobers, 83 is let go, and a newcomer is drunk, but the host lists nobody.
        world[82].drunkenness = 0.2f;
        world[83].removable = true;
        Drunk(84);
        host.overridePedCount = c.overrideCount;
        host.pedCount = c.count;
        if (!c.overrideCount) host.peds.clear();
        ClearCalls();
        RefreshBystanderRoster(State.roster);
        EXPECT_EQ(RosterPeds(), Handles{81});
            EXPECT_EQ(Count(native::GetPlayerPed), 0u);
        EXPECT_EQ(Count(native::HashName), 0u);
    }
}

TEST_F(RosterTest, HostReportingMoreThanTheBufferHoldsIsReadOnlyUpToTheBuffer) {
    // 1100 drunk peds and a count far beyond them; the host writes no more than the capacity it is
    // given, and the script must not look past its 1024 entries.
    for (int32_t i = 0; i < 1100; ++i) Drunk(1000 + i);
    host.overridePedCount = true;
    host.pedCount = 50000;
    ClearCalls();
    RefreshBystanderRoster(State.roster);
    EXPECT_EQ(Count(native::GetPlayerPed), static_cast<size_t>(PedBufferSize));
    ASSERT_EQ(State.roster.bystanders.size(), static_cast<size_t>(PedBufferSize));
    EXPECT_EQ(State.roster.bystanders.front().ped, 1000);
    EXPECT_EQ(State.roster.bystanders.back().ped, 1000 + PedBufferSize - 1);
}

// Through the running script: bystanders are collected only behind the vomiting switch, so with it
// off nobody ever falls or vomits whatever the bystander switches say; with it on the same crowd
// joins on the roster tick and then falls and vomits on its drunk ticks.
TEST_F(RosterTest, VomitingSwitchDecidesWhetherTheCrowdIsEverListed) {
    for (bool vomiting : {false, true}) {
        SCOPED_TRACE(vomiting ? "ENABLE_VOMITING=1" : "ENABLE_VOMITING=0");
        standin::UnloadLinkedScript(host);
        host.calls.clear();
        host.peds.clear();
        world.Clear();
        host.gameTime = 0;
        // The player, ped 7, sober and ready; the brace-wall dictionary loaded.
        LoadWorld(std::string("[GENERAL]\nENABLE_VOMITING=") + (vomiting ? "1" : "0") +
                  "\n[AI_GENERAL]\nENABLE_AI_FALL=1\nFALL_WHEN_MOVING_ONLY=0\nENABLE_AI_VOMITING=1\n"
                  "VOMIT_WHEN_MOVING_ONLY=0\n");
        host.peds.push_back(world.player.ped);
        for (Ped p : {91, 92}) {
            Drunk(p, 0.9f);
            world[p].speed = 3.0f;
        }
        JoinDraws() = {0, 0, 0, 0};  // fall and vomit in every drunk tick once listed

        Pass(0);
        for (int i = 0; i < 40; ++i) {
            Pass(500);
            Pass(504);
        }

        const size_t falls = CountFor(native::MakePedFall, 91) + CountFor(native::MakePedFall, 92);
        const size_t lines = CountFor(native::PlaySpeechLine, 91) + CountFor(native::PlaySpeechLine, 92);
        const size_t anims = CountFor(native::PlayAnim, 91) + CountFor(native::PlayAnim, 92);
        if (!vomiting) {
            EXPECT_EQ(WorldQueries(), 0u);
            EXPECT_TRUE(State.roster.bystanders.empty());
            EXPECT_TRUE(State.roster.bartenders.empty());
            EXPECT_EQ(falls + lines + anims, 0u);
        } else {
            EXPECT_GT(WorldQueries(), 0u);
            EXPECT_EQ(RosterPeds(), (Handles{91, 92}));
            EXPECT_GT(falls, 0u);
            EXPECT_GT(lines, 0u);
            EXPECT_GT(anims, 0u);
            // In one drunk tick each bystander falls before any of them starts vomiting.
            const auto seq = HashesFor(91);
            const auto firstFall = std::find(seq.begin(), seq.end(), native::MakePedFall);
            const auto firstLine = std::find(seq.begin(), seq.end(), native::PlaySpeechLine);
            EXPECT_LT(firstFall, firstLine);
        }
    }
}

}  // namespace
}  // namespace wm::test
