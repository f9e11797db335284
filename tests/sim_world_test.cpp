// The simulated world: the same seed gives the same evening, each native answers as the world's
// state says, and what the script makes happen shows up on the timeline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "script/script.h"
#include "script/script_state.h"
#include "player/bar_counters.h"
#include "simulator/whole_native_calls.h"
#include "player/stumble_steering.h"
#include "host/wrappers.h"
#include "simulator/evening.h"
#include "simulator/format.h"
#include "simulator/report.h"
#include "simulator/evening_host.h"
#include "standin/native_catalog.h"

namespace wm::sim {
namespace {

// A settings file that gives every situation a pace a player would pick.
constexpr const char* TunedIni = R"(
[GENERAL]
ADD_DRUNK_TIME_LEVEL_1=60
ADD_DRUNK_TIME_LEVEL_2=60
ADD_DRUNK_TIME_LEVEL_3=60
ADD_DRUNK_TIME_LEVEL_4=60
ADD_DRUNK_TIME_LEVEL_5=60
COMBINE_DRUNK_TIME_LEVELS=1
DRUNK_SOUNDS=1
AIR_RAGDOLL=1
[MODERATELY_DRUNK]
MIN_TIME=60
MAX_TIME=120
STAY_DOWN_MIN=3
STAY_DOWN_MAX=6
MIN_TIME_RUNNING=30
MAX_TIME_RUNNING=60
STAY_DOWN_MIN_RUN=4
STAY_DOWN_MAX_RUN=8
DRUNK_SOUNDS_MIN=20
DRUNK_SOUNDS_MAX=60
MIN_TIME_START_VOMITING=60
MAX_TIME_START_VOMITING=180
MIN_TIME_VOMITING=4
MAX_TIME_VOMITING=8
[VERY_DRUNK]
MIN_TIME=30
MAX_TIME=90
STAY_DOWN_MIN=5
STAY_DOWN_MAX=10
MIN_TIME_RUNNING=15
MAX_TIME_RUNNING=45
STAY_DOWN_MIN_RUN=6
STAY_DOWN_MAX_RUN=12
MIN_TIME_BAR=60
MAX_TIME_BAR=120
DRUNK_SOUNDS_MIN=15
DRUNK_SOUNDS_MAX=45
MIN_TIME_START_VOMITING=60
MAX_TIME_START_VOMITING=120
MIN_TIME_VOMITING=5
MAX_TIME_VOMITING=10
[ON_HORSE]
MIN_TIME=60
MAX_TIME=180
STAY_DOWN_MIN=4
STAY_DOWN_MAX=8
[AI_MODERATELY_DRUNK]
MIN_TIME=40
MAX_TIME=120
STAY_DOWN_MIN=3
STAY_DOWN_MAX=6
MIN_TIME_START_VOMITING=60
MAX_TIME_START_VOMITING=200
MIN_TIME_VOMITING=4
MAX_TIME_VOMITING=8
[AI_VERY_DRUNK]
MIN_TIME=20
MAX_TIME=60
STAY_DOWN_MIN=4
STAY_DOWN_MAX=8
MIN_TIME_START_VOMITING=40
MAX_TIME_START_VOMITING=120
MIN_TIME_VOMITING=5
MAX_TIME_VOMITING=10
)";

// Thirteen minutes: drinking at the bar, then on the street with a small crowd, then a ride.
constexpr const char* ShortEvening = R"({
  "name": "short",
  "seed": 7,
  "world": { "start_drunkenness": 0.6 },
  "timeline": [
    { "activity": "bar", "spot": 1, "for": "4:00", "drink_every": "0:40", "drink": 0.1 },
    { "activity": "walking", "for": "3:00", "sing": ["0:30"] },
    { "activity": "running", "for": "3:00" },
    { "activity": "riding", "for": "3:00" }
  ],
  "crowd": [ { "count": 6, "bartenders": 1, "drunk": [0.6, 0.95], "sober_share": 0, "moving_share": 0.8,
               "drink_every": "1:00", "drink": 0.1 } ]
})";

std::vector<std::string> Lines(const RunResult& r) {
    std::vector<std::string> out;
    for (const Event& e : r.events) out.push_back(Clock(e.atMs) + " " + Describe(e));
    return out;
}

TEST(SimWorld, SameSeedAndInputsGiveTheSameEveningAndAnotherSeedAnother) {
    const EveningPlan s = ParseScenario(ShortEvening);
    const ProfileFile ini = ProfileFile::FromText(TunedIni);
    const RunResult a = RunEvening(s, ini, true);
    const RunResult b = RunEvening(s, ini, true);
    ASSERT_FALSE(a.events.empty());
    EXPECT_EQ(Lines(a), Lines(b));
    ASSERT_EQ(a.samples.size(), b.samples.size());
    for (size_t i = 0; i < a.samples.size(); ++i) {
        EXPECT_EQ(a.samples[i].drunkenness, b.samples[i].drunkenness) << i;
        EXPECT_EQ(a.samples[i].level, b.samples[i].level) << i;
    }
    EXPECT_EQ(a.bandMs, b.bandMs);
    EXPECT_EQ(a.nativeCalls, b.nativeCalls);

    EveningPlan other = s;
    other.world.seed = 8;
    EXPECT_NE(Lines(RunEvening(other, ini, true)), Lines(a));
}

// The simulator takes each native call whole from the script; the game's host gets it slot by slot.
// Both must make the same evening.
TEST(SimWorld, NativesHandedOverWholeMakeTheSameEveningAsSlotBySlot) {
    const EveningPlan plan = ParseScenario(ShortEvening);
    auto run = [&](bool whole) {
        EveningHost host(plan);
        host.profile = ProfileFile::FromText(TunedIni);
        if (!whole) host.wholeCalls = nullptr;
        LoadScriptBeside(host);
        EXPECT_EQ(WholeNativeCalls.call != nullptr, whole);
        host.Begin();
        while (host.Step()) {
        }
        host.Finish();
        UnloadScriptBeside(host);
        std::vector<std::string> lines;
        for (const Event& e : host.Log().Events()) lines.push_back(Clock(e.atMs) + " " + Describe(e));
        lines.push_back("native calls: " + std::to_string(host.NativeCalls()) + ", unknown: " + std::to_string(host.UnknownCalls()));
        return lines;
    };
    const std::vector<std::string> whole = run(true);
    ASSERT_GT(whole.size(), 20u);
    EXPECT_EQ(whole, run(false));
}

// The switches a key serves, as the settings table gives them, are the ones the script obeys: the
// checker asks for no timing while a switch it needs is off. So with such a switch off, changing
// every key that needs it changes nothing in an evening; with it on, the same change shows, so the
// evening does reach those keys.
TEST(SimWorld, KeysChangeNothingWhileASwitchTheyNeedIsOff) {
    EveningPlan plan = ParseScenario(ShortEvening);
    plan.world.passRate = 15;  // nineteen evenings: fewer passes a second keep them quick
    const ProfileFile tuned = ProfileFile::FromText(TunedIni);
    // Every key at its tuned value (or its default), but for the changes.
    auto evening = [&](const std::map<SettingId, int32_t>& changes) {
        std::string ini, section;
        for (const SettingKey& k : AllSettingKeys()) {
            if (section != k.section) ini += "[" + (section = k.section) + "]\n";
            const auto change = changes.find(IdOf(k));
            const uint32_t value = change != changes.end() ? static_cast<uint32_t>(change->second)
                                                           : tuned.GetInt(k.section, k.key, k.defaultValue);
            ini += std::string(k.key) + "=" + std::to_string(static_cast<int32_t>(value)) + "\n";
        }
        return Lines(RunEvening(plan, ProfileFile::FromText(ini), true));
    };
    // Another value a player might pick: a switch turned over, a timing about three times as long.
    auto otherValue = [&](const SettingKey& k) {
        const int32_t v = static_cast<int32_t>(tuned.GetInt(k.section, k.key, k.defaultValue));
        return k.kind == SettingKind::Switch ? 1 - v : v * 3 + 7;
    };
    std::set<SettingId> switches;
    for (const SettingKey& k : AllSettingKeys()) switches.insert(k.needs.begin(), k.needs.end());
    const std::vector<std::string> asTuned = evening({});
    for (const SettingId s : switches) {
        std::map<SettingId, int32_t> changes;
        std::string names;
        for (const SettingKey& k : AllSettingKeys())
            if (std::find(k.needs.begin(), k.needs.end(), s) != k.needs.end()) {
                changes[IdOf(k)] = otherValue(k);
                names += std::string(" [") + k.section + "] " + k.key;
            }
        SCOPED_TRACE(std::string(KeyOf(s).key) + ", needed by" + names);
        EXPECT_NE(evening(changes), asTuned) << "with the switch on, the change should show";
        changes[s] = 0;
        EXPECT_TRUE(evening(changes) == evening({{s, 0}})) << "with the switch off, a key that needs it changed the evening";
    }
}

// A simulated evening with the script loaded and sober, so the script changes nothing while the
// test asks the natives itself between passes.
class WorldNatives : public ::testing::Test {
protected:
    void Start(const std::string& scenarioJson) {
        plan_ = ParseScenario(scenarioJson);
        host_ = std::make_unique<EveningHost>(plan_);
        LoadScriptBeside(*host_);
        host_->Begin();
        host_->Step();
    }
    ~WorldNatives() override {
        if (host_) UnloadScriptBeside(*host_);
    }
    // Runs passes until `ms` of game time have gone by.
    void Wait(int64_t ms) {
        const int64_t until = host_->NowMs() + ms;
        while (host_->NowMs() < until && host_->Step()) {
        }
    }
    int32_t Int(PedQuery query, int32_t ped) { return Call(query, ped); }

    static constexpr int32_t Player = GameModel::PlayerHandle;
    EveningPlan plan_;
    std::unique_ptr<EveningHost> host_;
};

constexpr const char* SoberStanding = R"({
  "world": { "speech_seconds": 2, "dictionary_load_seconds": 0.5, "minimum_down_seconds": 1, "get_up_seconds": 1 },
  "timeline": [ { "activity": "standing", "for": "1:00" }, { "activity": "riding", "for": "1:00" } ],
  "crowd": [ { "count": 2, "bartenders": 1, "to": "0:30", "sober_share": 0 } ]
})";

TEST_F(WorldNatives, ARequestedFallPutsThePedDownForItsStayDownThenItGetsUp) {
    Start(SoberStanding);
    EXPECT_EQ(Int(native::PedStateB, Player), 0);
    RequestFall(Player, 3000, 0);
    EXPECT_TRUE(host_->Model().PlayerDown());
    EXPECT_EQ(Int(native::PedStateB, Player), 1);   // down
    EXPECT_EQ(Int(native::SpeechTestA, Player), 0);  // no speaking from the ground
    Wait(2900);
    EXPECT_EQ(Int(native::PedStateB, Player), 1);
    Wait(200);
    EXPECT_EQ(Int(native::PedStateB, Player), 0);
    EXPECT_EQ(Int(native::PedStateC, Player), 1);  // getting up
    Wait(1100);
    EXPECT_EQ(Int(native::PedStateC, Player), 0);
    // A stay-down of 0 still knocks the ped over for the shortest fall.
    RequestFall(Player, 0, 0);
    EXPECT_EQ(Int(native::PedStateB, Player), 1);
    Wait(1100);
    EXPECT_EQ(Int(native::PedStateB, Player), 0);
}

TEST_F(WorldNatives, ADictionaryLoadsAfterItsDelayAndAVomitPlaysForItsDuration) {
    Start(SoberStanding);
    EXPECT_EQ(Call(native::AnimDictLoaded, PukeDictionary), 0);
    Call(native::RequestAnimDict, PukeDictionary);
    EXPECT_EQ(Call(native::AnimDictLoaded, PukeDictionary), 0);
    Wait(400);
    EXPECT_EQ(Call(native::AnimDictLoaded, PukeDictionary), 0);
    Wait(200);
    EXPECT_EQ(Call(native::AnimDictLoaded, PukeDictionary), 1);
    EXPECT_EQ(Call(native::AnimDictLoaded, BraceWallDictionary), 0);

    PlayAnimation(Player, PukeDictionary, PukeClip, 4000);
    EXPECT_TRUE(IsPlayingAnimation(Player, PukeDictionary, PukeClip));
    EXPECT_FALSE(IsPlayingAnimation(Player, BraceWallDictionary, BraceWallClip));
    Wait(3900);
    EXPECT_TRUE(IsPlayingAnimation(Player, PukeDictionary, PukeClip));
    Wait(200);
    EXPECT_FALSE(IsPlayingAnimation(Player, PukeDictionary, PukeClip));
    // Not loaded: nothing plays.
    PlayAnimation(Player, BraceWallDictionary, BraceWallClip, 4000);
    EXPECT_FALSE(IsPlayingAnimation(Player, BraceWallDictionary, BraceWallClip));
}

TEST_F(WorldNatives, ALineKeepsThePedSpeakingForAWhile) {
    Start(SoberStanding);
    const SpeechLine line = MakeSpeechLine("BURP", nullptr, HashName("speech_params_force"));
    PlaySpeechLine(Player, line);
    EXPECT_EQ(Int(native::PedIsSpeaking, Player), 1);
    EXPECT_EQ(Int(native::SpeechTestB, Player), 1);  // busy: no second line over it
    Wait(1900);
    EXPECT_EQ(Int(native::PedIsSpeaking, Player), 1);
    Wait(200);
    EXPECT_EQ(Int(native::PedIsSpeaking, Player), 0);
    EXPECT_EQ(Int(native::SpeechTestA, Player), 1);
}

TEST_F(WorldNatives, RidingCrowdModelsAndDepartureAnswerAsTheWorldIs) {
    Start(SoberStanding);
    const int32_t first = GameModel::FirstBystanderHandle;
    const int32_t bartender = first + 2;
    EXPECT_EQ(Call(native::PedHasModel, bartender, NameHash("U_M_M_ValBartender_01")), 1);
    EXPECT_EQ(Call(native::PedHasModel, first, NameHash("U_M_M_ValBartender_01")), 0);
    EXPECT_EQ(Int(native::RemoveFromRoster, first), 0);
    EXPECT_EQ(Call(native::GetPlayerPed), Player);
    Wait(31000);  // the group leaves at 0:30
    EXPECT_EQ(Int(native::RemoveFromRoster, first), 1);
    EXPECT_EQ(Call(native::PedDrunkenness, first), 0.0f);
    EXPECT_EQ(host_->peds, std::vector<int32_t>{Player});

    EXPECT_EQ(Int(native::PedIsRiding, Player), 0);
    Wait(30000);
    EXPECT_EQ(host_->Model().CurrentActivity(), Activity::Riding);
    EXPECT_EQ(Int(native::PedIsRiding, Player), 1);
    RequestFall(Player, 2000, 0);  // thrown off the horse
    EXPECT_EQ(Int(native::PedIsRiding, Player), 0);
    // Still in the air for a moment: the height probe sees the ped above the ground.
    Wait(100);
    const Vector3 p = GetPedPosition(Player, 1, 1);
    EXPECT_GT(p.z - GetGroundHeight(p.x, p.y, p.z, 1, p.z), 0.8f);
    Wait(4000);
    EXPECT_EQ(Int(native::PedIsRiding, Player), 1);  // back in the saddle
}

TEST_F(WorldNatives, TheBarSpotTestHitsOnlyTheSpotThePlayerStandsAt) {
    Start(R"({ "timeline": [ { "activity": "bar", "spot": 5, "for": "1:00" } ] })");
    const auto spots = BarCounterSpotList();
    auto at = [&](size_t i) {
        const Vector3& s = spots[i];
        return Call(native::PedAtPosition, Player, s.x, s.y, s.z, 1.0f, 1.0f, 2.0f, 0, 0, 0);
    };
    EXPECT_EQ(at(4), 1);
    EXPECT_EQ(at(0), 0);
    EXPECT_EQ(at(35), 0);
    Wait(100);
    EXPECT_FALSE(State.player.clearOfBarCounters);  // what the script sampled
}

TEST_F(WorldNatives, EveryNativeTheScriptKnowsHasAnAnswerAndAnyOtherIsCountedUnknown) {
    Start(R"({ "timeline": [ { "activity": "standing", "for": "1:00" } ] })");
    // Ped 0 and null pointers: every answer copes with a ped that does not exist.
    const uint64_t zeros[32] = {};
    for (const NativeInfo& n : standin::AllNatives()) {
        const int64_t before = host_->UnknownCalls();
        host_->Answer(NativeArgs{n.hash, zeros, static_cast<int>(std::strlen(n.args))});
        EXPECT_EQ(host_->UnknownCalls(), before) << n.name << " is not answered by the simulated world";
    }
    for (const uint64_t stranger : {uint64_t{0}, uint64_t{0x0123456789ABCDEF}, native::GameTimer ^ 1}) {
        const int64_t before = host_->UnknownCalls();
        EXPECT_EQ(host_->Answer(NativeArgs{stranger, zeros, 0}).slots[0], 0u);
        EXPECT_EQ(host_->UnknownCalls(), before + 1) << std::hex << stranger;
    }
}

TEST(SimWorld, ThePlaceAtAPositionIsTheSameHoweverOftenAndInWhateverOrderItIsAsked) {
    uint64_t level = 0;
    const GameModel model(DefaultEveningPlan(), level);
    // The places' own rule, worked out here: within 15 m across and 6 m up or down of a listed
    // place, the first such place.
    auto expected = [](float x, float y, float z) {
        const auto places = SwitchPlaceList();
        for (size_t k = 0; k < places.size(); ++k) {
            const float dx = x - places[k].x, dy = y - places[k].y, dz = z - places[k].z;
            if (dx * dx + dy * dy <= 225.0f && std::fabs(dz) <= 6.0f) return 101 + static_cast<int>(k);
        }
        return 0;
    };
    // Lines through every place along each axis, across its edge: far more points than answers
    // remembered, so points that differ in one coordinate only share memory slots.
    std::vector<Vector3> points;
    for (const Vector3& p : SwitchPlaceList())
        for (int step = -200; step <= 200; ++step) {
            const float d = 0.1f * static_cast<float>(step);  // -20 to 20 m
            points.push_back({p.x + d, p.y + 1.0f, p.z});
            points.push_back({p.x - 2.0f, p.y + d, p.z + 1.0f});
            points.push_back({p.x + 3.0f, p.y - 4.0f, p.z + d / 2.0f});
        }
    for (int round = 0; round < 2; ++round) {
        for (size_t i = 0; i < points.size(); ++i) {
            const Vector3& p = round == 0 ? points[i] : points[points.size() - 1 - i];
            ASSERT_EQ(model.PlaceAt(p.x, p.y, p.z), expected(p.x, p.y, p.z)) << p.x << " " << p.y << " " << p.z;
        }
    }
}

TEST_F(WorldNatives, TheDrunkLevelGlobalDrivesDrunkennessAndDecays) {
    Start(R"({ "world": { "decay_per_minute": 0.1, "follow_seconds": 0, "start_drunkenness": 0.0 },
               "timeline": [ { "activity": "standing", "for": "5:00" } ] })");
    EXPECT_EQ(host_->Model().PlayerDrunkenness(), 0.0f);
    // The game keeps the level as a float in the low half of the slot.
    host_->globals[DrunkLevelGlobalIndex] = 0x3F3FFFC0;  // 0.7499962
    Wait(100);
    EXPECT_NEAR(host_->Model().PlayerDrunkenness(), 0.75f, 0.001f);
    EXPECT_NEAR(Call(native::PedDrunkenness, Player), 0.75f, 0.001f);
    Wait(60000);
    EXPECT_NEAR(host_->Model().PlayerDrunkenness(), 0.65f, 0.002f);
    EXPECT_NEAR(host_->Model().DrunkLevel(), 0.65f, 0.002f);
}

TEST(SimWorld, TheDefaultEveningShowsEveryKindOfEvent) {
    const RunResult r = RunEvening(DefaultEveningPlan(), ProfileFile::FromText(TunedIni), true);
    auto count = [&](EventKind k) {
        return std::count_if(r.events.begin(), r.events.end(), [k](const Event& e) { return e.kind == k; });
    };
    for (EventKind k : {EventKind::Fall, EventKind::Vomit, EventKind::Sound, EventKind::DrunkSinging,
                        EventKind::BystanderFall, EventKind::BystanderVomit, EventKind::BandHold})
        EXPECT_GT(count(k), 0) << EventKindName(k);
    EXPECT_EQ(count(EventKind::Song), 2);  // sober at the start and at the end
    // Falls in the situations the evening passes through.
    for (FallSituation s : {FallSituation::Bar, FallSituation::Riding, FallSituation::VeryWalking})
        EXPECT_TRUE(std::any_of(r.events.begin(), r.events.end(),
                                [s](const Event& e) { return e.kind == EventKind::Fall && e.situation == s; }))
            << FallSituationName(s);
    EXPECT_EQ(r.unknownCalls, 0);
}

TEST(SimWorld, WithoutTheRegulationTheLevelIsNeverHeldInTheLowerBands) {
    const EveningPlan s = ParseScenario(ShortEvening);
    const ProfileFile ini = ProfileFile::FromText(TunedIni);
    const RunResult with = RunEvening(s, ini, true);
    const RunResult without = RunEvening(s, ini, false);
    auto holds = [](const RunResult& r, int band) {
        return std::count_if(r.events.begin(), r.events.end(),
                             [band](const Event& e) { return e.kind == EventKind::BandHold && e.band == band; });
    };
    int withLower = 0;
    for (int b = 1; b <= 4; ++b) {
        withLower += static_cast<int>(holds(with, b));
        EXPECT_EQ(holds(without, b), 0) << b;
    }
    EXPECT_GT(withLower, 0);
}

TEST(SimWorld, AHoldShowsTheDrunkennessItStartsAt) {
    const RunResult r = RunEvening(ParseScenario(ShortEvening), ProfileFile::FromText(TunedIni), true);
    int holds = 0;
    for (const Event& e : r.events) {
        if (e.kind != EventKind::BandHold || e.band == 0) continue;
        ++holds;
        // The regulation holds the band the player has just entered; by the hold's end the player
        // may be well past it.
        EXPECT_EQ(BandOf(static_cast<float>(e.drunkenness)), e.band) << Clock(e.atMs) << " " << Describe(e);
    }
    EXPECT_GT(holds, 1);
}

TEST(SimWorld, TheBandTimesAddUpToTheEveningAtAnyPassRate) {
    const ProfileFile ini = ProfileFile::FromText(TunedIni);
    for (const int rate : {60, 7, 240}) {
        for (const char* length : {"\"2:00\"", "61.3"}) {  // the last stretch's
            std::string json = ShortEvening;
            json.replace(json.find("\"3:00\" }\n  ]"), 6, length);
            EveningPlan plan = ParseScenario(json);
            plan.world.passRate = rate;
            for (const bool regulation : {true, false}) {
                const RunResult r = RunEvening(plan, ini, regulation);
                int64_t sum = 0;
                for (int64_t ms : r.bandMs) sum += ms;
                EXPECT_EQ(sum, plan.durationMs) << rate << " passes a second, last stretch " << length;
            }
        }
    }
}

TEST(SimWorld, TheCompactTimelineSumsTheCrowdUpBetweenThePlayersEvents) {
    EveningPlan plan;
    plan.durationMs = 8 * 60000;
    RunResult run;
    auto add = [&](int64_t atMs, EventKind kind, int32_t ped, const char* detail) {
        Event e;
        e.atMs = atMs;
        e.kind = kind;
        e.ped = ped;
        e.detail = detail;
        e.ms = 3000;
        run.events.push_back(e);
    };
    add(0, EventKind::Activity, GameModel::PlayerHandle, "walking");
    add(70000, EventKind::BystanderFall, 5, "very drunk");
    add(120000, EventKind::BystanderVomit, 6, "very drunk, puke");
    add(180000, EventKind::Fall, GameModel::PlayerHandle, "");
    add(360000, EventKind::BystanderFall, 5, "very drunk");
    add(361000, EventKind::AirRagdoll, 5, "");
    Report report;
    report.plan = plan;
    report.with = run;
    auto timeline = [&](TimelineMode mode) {
        std::ostringstream out;
        WriteTimeline(out, report, mode);
        std::vector<std::string> lines;
        std::istringstream in(out.str());
        for (std::string l; std::getline(in, l);)
            if (!l.empty() && l.rfind("Timeline", 0) != 0) lines.push_back(l.substr(0, l.find_last_not_of(' ') + 1));
        return lines;
    };
    const std::vector<std::string> compact = timeline(TimelineMode::Compact);
    ASSERT_EQ(compact.size(), 4u);
    EXPECT_EQ(compact[0].rfind("    0:00  now walking", 0), 0u) << compact[0];
    EXPECT_EQ(compact[1].rfind("    3:00  FALLS", 0), 0u) << compact[1];
    EXPECT_EQ(compact[2], "    5:00  crowd since 0:00: 1 fall, 1 vomit");
    EXPECT_EQ(compact[3], "    8:00  crowd since 5:00: 1 fall, 1 air ragdoll switch");
    EXPECT_EQ(timeline(TimelineMode::Full).size(), 6u);
    EXPECT_EQ(timeline(TimelineMode::Player).size(), 2u);
}

}  // namespace
}  // namespace wm::sim
