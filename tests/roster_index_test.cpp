// The roster's membership tests at the sizes where a linear search would hurt: whole enumerations
// of new handles, rosters past what one enumeration can list, handles that repeat, and entries put
// into the lists between refreshes; and copies of the index, which a reset makes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <vector>

#include "bystander_world.h"
#include "script/script_state.h"
#include "bystanders/roster.h"

namespace wm::test {
namespace {

using Handles = std::vector<int32_t>;

class RosterIndexTest : public BystanderTest {
protected:
    void SetUp() override {
        LoadWorld();
        host.recording = false;  // tens of thousands of calls; the arrays say what happened
    }

    // n distinct handles that no earlier draw gave, scattered over the whole 32-bit range (but
    // never the player's ped), each made drunk.
    Handles FreshDrunkHandles(size_t n) {
        Handles out;
        while (out.size() < n) {
            const auto h = static_cast<int32_t>(rng());
            if (h == world.player.ped || !used.insert(h).second) continue;
            world[h].drunkenness = 0.6f;
            out.push_back(h);
        }
        return out;
    }

    void Enumerate(const Handles& handles) { host.peds = handles; }

    static void ExpectDistinct() {
        const Handles peds = RosterPeds();
        EXPECT_EQ(std::set<int32_t>(peds.begin(), peds.end()).size(), peds.size());
    }

    std::mt19937 rng{20240610};
    std::set<int32_t> used;
};

TEST_F(RosterIndexTest, EveryDrunkHandleJoinsOnceAsTheRosterOutgrowsOneEnumeration) {
    const Handles a = FreshDrunkHandles(PedBufferSize);
    Enumerate(a);
    RefreshBystanderRoster(State.roster);
    EXPECT_EQ(RosterPeds(), a);
    RefreshBystanderRoster(State.roster);  // all of them listed already
    EXPECT_EQ(RosterPeds(), a);

    // A whole new crowd while the first stays drunk out of sight: 2048 listed.
    const Handles b = FreshDrunkHandles(PedBufferSize);
    Enumerate(b);
    RefreshBystanderRoster(State.roster);
    Handles ab = a;
    ab.insert(ab.end(), b.begin(), b.end());
    EXPECT_EQ(RosterPeds(), ab);
    ExpectDistinct();

    // A mixed enumeration: listed handles from both crowds, some twice, and a few new ones, also
    // twice. Only the new ones join, once each, in the order they are first seen.
    const Handles fresh = FreshDrunkHandles(100);
    Handles mixed;
    for (size_t i = 0; i < 400; ++i) {
        mixed.push_back(a[i * 2]);
        mixed.push_back(b[1023 - i]);
        if (i < fresh.size()) mixed.push_back(fresh[i]);
        if (i % 7 == 0) mixed.push_back(a[i * 2]);
    }
    for (Ped p : fresh) mixed.push_back(p);
    mixed.resize(std::min(mixed.size(), static_cast<size_t>(PedBufferSize)));
    Enumerate(mixed);
    RefreshBystanderRoster(State.roster);
    Handles expected = ab;
    expected.insert(expected.end(), fresh.begin(), fresh.end());
    EXPECT_EQ(RosterPeds(), expected);
    ExpectDistinct();
}

TEST_F(RosterIndexTest, ListsChangedBetweenRefreshesAreSeenByTheNextOne) {
    const Handles crowd = FreshDrunkHandles(300);
    Enumerate(crowd);
    RefreshBystanderRoster(State.roster);
    ASSERT_EQ(RosterPeds(), crowd);

    // Cleared and partly refilled from outside the refresh (as a reload does, or a test): the
    // handles put back are not joined again, the rest rejoin.
    State.roster = RosterState{};
    const Handles kept(crowd.begin(), crowd.begin() + 100);
    for (Ped p : kept) Enlist(p, 9, 9, 5, 5);
    RefreshBystanderRoster(State.roster);
    EXPECT_EQ(RosterPeds(), crowd);
    EXPECT_EQ(State.roster.bystanders[99].fallCounter, 5);  // kept entries keep their counters
    EXPECT_EQ(State.roster.bystanders[100].fallCounter, 0);
    ExpectDistinct();

    // After a prune the survivors sit at new positions; the next refresh still knows them.
    for (size_t i = 0; i < crowd.size(); i += 2) world[crowd[i]].drunkenness = 0.1f;
    RefreshBystanderRoster(State.roster);
    Handles odd;
    for (size_t i = 1; i < crowd.size(); i += 2) odd.push_back(crowd[i]);
    EXPECT_EQ(RosterPeds(), odd);
    for (size_t i = 0; i < crowd.size(); i += 2) world[crowd[i]].drunkenness = 0.6f;
    RefreshBystanderRoster(State.roster);
    Handles rejoined = odd;
    for (size_t i = 0; i < crowd.size(); i += 2) rejoined.push_back(crowd[i]);
    EXPECT_EQ(RosterPeds(), rejoined);
    ExpectDistinct();

    // A bartender put on the list from outside is not listed again when the game shows it.
    const Ped bartender = FreshDrunkHandles(1)[0];
    world[bartender].model = Hash("U_M_M_ValBartender_01");
    State.roster.bartenders.push_back(bartender);
    Enumerate({bartender});
    RefreshBystanderRoster(State.roster);
    EXPECT_EQ(State.roster.bartenders, Handles{bartender});
}

TEST_F(RosterIndexTest, BartendersPastOneEnumerationAreEachListedOnce) {
    const uint32_t model = Hash("U_M_M_ValBartender_01");
    Handles all;
    for (int round = 0; round < 3; ++round) {
        Handles crowd = FreshDrunkHandles(PedBufferSize);
        for (Ped p : crowd) {
            world[p].model = model;
            world[p].drunkenness = 0.0f;  // sober bartenders: the bartender list only
        }
        all.insert(all.end(), crowd.begin(), crowd.end());
        Enumerate(crowd);
        RefreshBystanderRoster(State.roster);
        RefreshBystanderRoster(State.roster);
    }
    // The first crowd once more, after the list has grown past 2048.
    Enumerate(Handles(all.begin(), all.begin() + PedBufferSize));
    RefreshBystanderRoster(State.roster);
    EXPECT_EQ(State.roster.bartenders, all);
    EXPECT_TRUE(State.roster.bystanders.empty());
}

// The index's table points into its own storage. A copy, made or assigned over an index of either
// size, must answer from a table of its own: the same answers as its source, however the source
// changes afterwards or when it is gone.
TEST(HandleIndexCopy, ACopyAnswersFromItsOwnTable) {
    auto handles = [](size_t n, Ped first) {
        Handles list(n);
        std::iota(list.begin(), list.end(), first);
        return list;
    };
    // 10 handles keep the table inside the index; 3000 put it on the heap.
    const Handles small = handles(10, 100), large = handles(3000, 100);
    struct Target {
        const char* name;
        bool made;              // copy-constructed rather than assigned
        const Handles* before;  // what the index assigned over held, if anything
    };
    const Target targets[] = {
        {"made", true, nullptr},
        {"assigned over a fresh index", false, nullptr},
        {"assigned over a small table", false, &small},
        {"assigned over a large table", false, &large},
    };
    for (const Handles* source : {&small, &large}) {
        for (const Target& t : targets) {
            SCOPED_TRACE(testing::Message() << source->size() << " handles, " << t.name);
            auto original = std::make_unique<HandleIndex>();
            original->Rebuild(*source);
            std::unique_ptr<HandleIndex> copy;
            if (t.made) {
                copy = std::make_unique<HandleIndex>(*original);
            } else {
                copy = std::make_unique<HandleIndex>();
                if (t.before) copy->Rebuild(*t.before);
                *copy = *original;
            }
            EXPECT_TRUE(*copy == *original);

            // The source refilled with other handles at the other size, then gone.
            original->Rebuild(handles(source == &small ? 3000 : 10, 900000));
            original.reset();
            size_t found = 0;
            for (Ped p : *source) found += copy->Contains(*source, p);
            EXPECT_EQ(found, source->size());
            EXPECT_FALSE(copy->Contains(*source, 99));
            EXPECT_FALSE(copy->Contains(*source, 900000));
        }
    }
}

}  // namespace
}  // namespace wm::test
