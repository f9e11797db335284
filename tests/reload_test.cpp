// The reload key on the stand-in host: which key messages make a reload, when it happens, what it
// changes, and that a reload leaves the script exactly as a fresh load with the new file would.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "config/settings_check.h"
#include "config/settings_log.h"
#include "fixture.h"
#include "host/keyboard.h"
#include "script/reload.h"
#include "script/script_state.h"
#include "player/player_falls.h"

namespace wm::test {
namespace {

constexpr uint32_t ReloadKey = 120;  // F9
constexpr Ped Player = 7;

// What the log writer was handed, copied out of the call.
struct Logged {
    uint32_t number = 0;
    uint64_t pass = 0;
    uint32_t pressTick = 0;
    bool fileRead = false;
    SettingValues before{}, after{};
};
std::vector<Logged> Records;

void Capture(const ReloadRecord& r) {
    Records.push_back({r.number, r.pass, r.pressTick, r.fileRead, *r.before, *r.after});
}

// Slow walking falls, and the reload key set.
const std::string FirstFile =
    "[GENERAL]\nRELOAD_KEY=120\n"
    "[MODERATELY_DRUNK]\nMIN_TIME=100\nMAX_TIME=100\nSTAY_DOWN_MIN=1\nSTAY_DOWN_MAX=1\n";
// The same with quick falls and a longer stay-down.
const std::string QuickFalls =
    "[GENERAL]\nRELOAD_KEY=120\n"
    "[MODERATELY_DRUNK]\nMIN_TIME=2\nMAX_TIME=2\nSTAY_DOWN_MIN=4\nSTAY_DOWN_MAX=4\n";

class ReloadTest : public ScriptTest {
protected:
    ReloadTest() {
        Records.clear();
        WriteReloadLog = &Capture;
    }
    ~ReloadTest() override { WriteReloadLog = nullptr; }

    // A moderately drunk player walking; every draw answers its maximum. The first pass starts
    // the script.
    void Start(const std::string& ini) {
        Load(ini);
        ReadyPlayer(Player, 0.6f);
        host.On(native::RandomInt, [](const NativeArgs& a) { return NativeResult::Int(a.Int(1)); });
        Pass();
    }

    // The player saves a new file.
    void Save(const std::string& ini) { host.profile = ProfileFile::FromText(ini); }

    // Each press comes a little later than anything before it: presses are told apart by their
    // time stamps.
    void Press() {
        host.tickCount += 100;
        host.SendKey(ReloadKey, false);
    }
    void Repeat() {
        host.tickCount += 30;
        host.SendKey(ReloadKey, false, false, /*wasDown=*/true);
    }
    void Release() { host.SendKey(ReloadKey, true, false, true); }

    // The stay-down times of the falls in the drunk ticks to come, 0 for a tick without a fall.
    std::vector<int32_t> FallsOverDrunkTicks(int ticks) {
        std::vector<int32_t> out;
        for (int i = 0; i < ticks; ++i) {
            ClearCalls();
            DrunkTickPass();
            const std::vector<HostCall> falls = Calls(native::MakePedFall);
            out.push_back(falls.empty() ? 0 : falls.front().Int(1));
        }
        return out;
    }
};

TEST_F(ReloadTest, APressReloadsOnceAndTheFallsThenFollowTheNewTimings) {
    Start(FirstFile);
    // Fifty ticks towards a threshold of 100: without the reset the first tick after the reload
    // would already be past the new threshold.
    EXPECT_EQ(FallsOverDrunkTicks(50), std::vector<int32_t>(50, 0));

    Save(QuickFalls);
    // Saving alone changes nothing.
    EXPECT_EQ(FallsOverDrunkTicks(3), std::vector<int32_t>(3, 0));
    EXPECT_TRUE(Records.empty());

    Press();
    Pass();
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_TRUE(Records[0].fileRead);
    EXPECT_EQ(Records[0].number, 1u);
    EXPECT_EQ(Records[0].pressTick, host.tickCount);
    EXPECT_EQ(MODERATELY_DRUNK.MIN_TIME, 2);
    EXPECT_EQ(MODERATELY_DRUNK.STAY_DOWN_MAX, 4000);
    EXPECT_EQ(State.falls.moderate.walkThreshold, 2);
    EXPECT_EQ(State.falls.moderate.counter, 0);

    // The counter starts over: past the threshold of 2 on the third tick, and again three later.
    // The key is still held all the while, and reloads nothing more.
    EXPECT_EQ(FallsOverDrunkTicks(6), (std::vector<int32_t>{0, 0, 4000, 0, 0, 4000}));
    EXPECT_EQ(Records.size(), 1u);
}

// Each case is a string of events: P press, R auto-repeat, U release, A the tick count ages by the
// whole key window, '.' a pass.
TEST_F(ReloadTest, EachPressReloadsExactlyOnce) {
    struct Case {
        const char* name;
        const char* events;
        size_t reloads;
    };
    const Case cases[] = {
        {"a press", "P.", 1},
        {"held over many passes", "P........", 1},
        {"auto-repeat while held", "P.R.R.R.R.RU.", 1},
        {"auto-repeat before the first look", "PRRR.", 0},
        {"released and pressed again", "P.U.P.U.", 2},
        {"two presses between passes", "PUP.", 1},
        {"pressed and released between passes", "PU.", 0},
        {"a press older than the key window", "PA.", 0},
        {"a press taken, then aged out and released", "P.A.U.", 1},
        {"no key at all", "....", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::UnloadLinkedScript(host);
        host.tickCount = 100000;
        Records.clear();
        Start(FirstFile);
        for (const char* e = c.events; *e; ++e) {
            switch (*e) {
                case 'P': Press(); break;
                case 'R': Repeat(); break;
                case 'U': Release(); break;
                case 'A': host.tickCount += KeyHoldWindowMs; break;
                default: Pass(); break;
            }
        }
        EXPECT_EQ(Records.size(), c.reloads);
    }
}

TEST_F(ReloadTest, APressWhileSuspendedReloadsOnTheFirstPassThatIsNot) {
    Start(FirstFile);
    Save(QuickFalls);
    host.OnInt(native::IsSuspended, 1);
    Press();
    Pass();
    Release();
    // A long pause: far past the key window, the press is still owed its reload.
    host.tickCount += 10 * KeyHoldWindowMs;
    for (int i = 0; i < 5; ++i) Pass();
    EXPECT_TRUE(Records.empty());
    EXPECT_EQ(MODERATELY_DRUNK.MIN_TIME, 100);

    host.OnInt(native::IsSuspended, 0);
    ClearCalls();
    Pass();
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_EQ(MODERATELY_DRUNK.MIN_TIME, 2);
    // Noticed on the script's second pass, reloaded on its eighth.
    EXPECT_EQ(Records[0].pass, 8u);
    for (int i = 0; i < 5; ++i) Pass();
    EXPECT_EQ(Records.size(), 1u);
}

TEST_F(ReloadTest, AFileThatAnswersNoKeyKeepsTheSettingsAndTheStateInUse) {
    struct Case {
        const char* name;
        ProfileFile file;
    };
    const Case cases[] = {
        {"no file", ProfileFile{}},
        {"an empty file", ProfileFile::FromText("")},
        {"only comments and a header", ProfileFile::FromText("; saved half-way\r\n[GENERAL]\r\n")},
        {"not a settings file", ProfileFile::FromText(std::string("\x7F" "ELF\x02\x01\x01\0\0\0", 10))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        standin::UnloadLinkedScript(host);
        Records.clear();
        Start(QuickFalls);
        // Two ticks counted towards the threshold of 2.
        EXPECT_EQ(FallsOverDrunkTicks(2), (std::vector<int32_t>{0, 0}));

        host.profile = c.file;
        Press();
        Pass();
        Release();
        ASSERT_EQ(Records.size(), 1u);
        EXPECT_FALSE(Records[0].fileRead);
        EXPECT_EQ(Records[0].before, Records[0].after);
        EXPECT_EQ(Records[0].after, CurrentSettingValues());
        EXPECT_EQ(GENERAL.RELOAD_KEY, 120);
        EXPECT_EQ(MODERATELY_DRUNK.STAY_DOWN_MIN, 4000);
        // Nothing was reset: the count goes on and the third tick falls.
        EXPECT_EQ(FallsOverDrunkTicks(1), std::vector<int32_t>{4000});

        // The file back: the next press reloads it.
        Save("[GENERAL]\nRELOAD_KEY=120\n[MODERATELY_DRUNK]\nSTAY_DOWN_MIN=7\n");
        Pass();
        Press();
        Pass();
        ASSERT_EQ(Records.size(), 2u);
        EXPECT_TRUE(Records[1].fileRead);
        EXPECT_EQ(MODERATELY_DRUNK.STAY_DOWN_MIN, 7000);
        EXPECT_EQ(MODERATELY_DRUNK.MIN_TIME, 0);  // absent from the new file: its default
    }
}

TEST_F(ReloadTest, AKeyTheFileSaysIsTheProbeValueIsStillReadAsWritten) {
    Start(FirstFile);
    Save("[GENERAL]\nRELOAD_KEY=120\nROLL_FORCE_AIR=-2147483648\n");
    Press();
    Pass();
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_TRUE(Records[0].fileRead);
    EXPECT_EQ(GENERAL.ROLL_FORCE_AIR, INT32_MIN);
    EXPECT_EQ(GENERAL.ROLL_FORCE_GROUND, 0);
}

// With no reload key, no key message of any kind makes the script behave differently from a run
// without key messages: the same host calls, and the settings of the first file.
TEST_F(ReloadTest, WithoutAReloadKeyNoKeyReloads) {
    const char* const reloadLines[] = {
        "", "RELOAD_KEY=0\n", "RELOAD_KEY=-120\n", "RELOAD_KEY=255\n",
        "RELOAD_KEY=376\n",  // 376 = 256 + 120: only its low byte is the F9 key
    };
    for (const char* line : reloadLines) {
        SCOPED_TRACE(line);
        // No singing, so that every key may be pressed.
        const std::string ini =
            std::string("[GENERAL]\nSING_KEY=-1\n") + line + "[MODERATELY_DRUNK]\nMIN_TIME=3\n";
        std::vector<std::string> traces;
        for (const bool keys : {false, true}) {
            standin::UnloadLinkedScript(host);
            host.calls.clear();
            host.gameTime = 0;
            Records.clear();
            Start(ini);
            Save("[MODERATELY_DRUNK]\nMIN_TIME=1\n");
            for (int round = 0; round < 3; ++round) {
                for (uint32_t key = 0; keys && key < 300; ++key) {
                    if (round == 0) host.SendKey(key, false);
                    if (round == 1) host.SendKey(key, false, false, true);
                    if (round == 2) host.SendKey(key, true, false, true);
                }
                for (int i = 0; i < 3; ++i) DrunkTickPass();
            }
            EXPECT_TRUE(Records.empty());
            EXPECT_EQ(MODERATELY_DRUNK.MIN_TIME, 3);
            traces.push_back(Trace());
        }
        EXPECT_EQ(traces[0], traces[1]);
    }
}

// A reload is a load in all but the keyboard table and the interval times. With every interval
// block just run, the passes after a reload call the host exactly as the passes after a fresh load
// of the new file.
TEST_F(ReloadTest, AfterAReloadTheScriptRunsAsAFreshLoadOfTheNewFileWould) {
    const std::string second =
        "[GENERAL]\nRELOAD_KEY=120\nDRUNK_SOUNDS=1\nADD_DRUNK_TIME_LEVEL_2=3\nSING_KEY=71\n"
        "[AI_GENERAL]\nFALL_WHEN_MOVING_ONLY=0\nVOMIT_WHEN_MOVING_ONLY=0\n"
        "[MODERATELY_DRUNK]\nMIN_TIME=2\nMAX_TIME=5\nSTAY_DOWN_MIN=2\nSTAY_DOWN_MAX=3\nDRUNK_SOUNDS_MIN=1\n"
        "DRUNK_SOUNDS_MAX=4\nMIN_TIME_START_VOMITING=3\nMAX_TIME_START_VOMITING=6\nMIN_TIME_VOMITING=2\n"
        "MAX_TIME_VOMITING=3\n"
        "[AI_MODERATELY_DRUNK]\nMIN_TIME=1\nMAX_TIME=3\nSTAY_DOWN_MIN=1\nSTAY_DOWN_MAX=2\n"
        "MIN_TIME_START_VOMITING=2\nMAX_TIME_START_VOMITING=4\nMIN_TIME_VOMITING=1\nMAX_TIME_VOMITING=2\n";
    // A drunk player among drunk bystanders; the drunk level global follows the player.
    auto world = [this] {
        ReadyPlayer(Player, 0.65f);
        host.globals[DrunkLevelGlobalIndex] = 0x3F266666u;  // 0.65f
        host.peds = {Player, 31, 32, 33};
        host.On(native::PedDrunkenness,
                [](const NativeArgs& a) { return NativeResult::Float(a.Int(0) == Player ? 0.65f : 0.7f); });
        host.On(native::RandomInt, [](const NativeArgs& a) { return NativeResult::Int(a.Int(0)); });
        host.OnInt(native::AnimDictLoaded, 1);
    };
    // Long enough for every interval block to be due.
    constexpr int32_t AllDue = 6000;
    constexpr int AfterPasses = 60;

    // A fresh load of the second file: the first pass comes with every block seeded at its time.
    host.gameTime = 1000000;
    Load(second);
    world();
    Pass(0);
    ClearCalls();
    for (int i = 0; i < AfterPasses; ++i) Pass(i % 3 == 0 ? 1004 : 250);
    const std::string fresh = Trace();

    // The first file for a while, then the second reloaded in a pass right after one that ran every
    // block, so that every block again counts from the same time.
    standin::UnloadLinkedScript(host);
    host.calls.clear();
    host.gameTime = 0;
    Load("[GENERAL]\nRELOAD_KEY=120\n[MODERATELY_DRUNK]\nMIN_TIME=1\nMAX_TIME=2\n"
         "MIN_TIME_START_VOMITING=1\nMAX_TIME_START_VOMITING=1\n");
    world();
    Pass(0);
    for (int i = 0; i < 40; ++i) Pass(i % 2 == 0 ? 1004 : 300);
    host.gameTime = 1000000 - AllDue;
    Pass(AllDue);
    Save(second);
    Press();
    Pass(0);
    ASSERT_EQ(Records.size(), 1u);
    ClearCalls();
    for (int i = 0; i < AfterPasses; ++i) Pass(i % 3 == 0 ? 1004 : 250);
    EXPECT_EQ(Trace(), fresh);
}

// Whatever every section holds, a reload leaves it exactly as a state made afresh from the new file,
// with that file's start values; the roster's index too, after it had grown onto the heap. The
// reload is run on its own, so that no pass samples or counts after it.
TEST_F(ReloadTest, AReloadPutsEverySectionBackToItsLoadValues) {
    Start(FirstFile);
    State.player = {.id = 3, .ped = 9, .drunkenness = 0.9f, .clearOfBarCounters = true, .drunkLevel = 2.0f,
                    .heightAboveGround = 4.0f};
    State.regulation.zeroHold = true;
    State.regulation.zeroHoldSteps = 4;
    for (DrunkBand& band : State.regulation.bands) band = {.done = true, .steps = 2};
    State.falls = {.horse = {1, 2}, .bar = {3, 4}, .moderate = {5, 6, 7}, .very = {8, 9, 10}};
    State.sounds = {.elapsedMs = 3000, .delayMs = 4000};
    State.vomiting = {.moderate = {1, 2}, .very = {3, 4}};
    State.singing.firstSongNext = false;
    State.tracking = {.latched = true, .latchAge = 3};
    for (Ped p = 1000; p < 4000; ++p) State.roster.bystanders.push_back({.ped = p, .fallCounter = 1});
    State.roster.bartenders = {71, 72};
    State.roster.bystanderIndex.Rebuild(State.roster.bystanders);
    State.roster.bartenderIndex.Rebuild(State.roster.bartenders);

    Save("[GENERAL]\nRELOAD_KEY=120\n[ON_HORSE]\nMIN_TIME=11\n"
         "[MODERATELY_DRUNK]\nMIN_TIME=12\nMIN_TIME_RUNNING=13\nMIN_TIME_START_VOMITING=14\n"
         "[VERY_DRUNK]\nMIN_TIME=15\nMIN_TIME_RUNNING=16\nMIN_TIME_BAR=17\nMIN_TIME_START_VOMITING=18\n");
    ReloadSettings();
    ASSERT_EQ(Records.size(), 1u);
    ASSERT_TRUE(Records[0].fileRead);

    // Made now, from the settings the reload stored; the reload key's own state is what it keeps.
    ScriptState fresh;
    fresh.reload = State.reload;
    EXPECT_TRUE(State == fresh);
    EXPECT_EQ(State.reload.reloadCount, 1u);
    EXPECT_EQ(State.falls, (PlayerFallState{.horse = {0, 11}, .bar = {0, 17}, .moderate = {0, 12, 13},
                                            .very = {0, 15, 16}}));
    EXPECT_EQ(State.vomiting, (PlayerVomitState{.moderate = {0, 14}, .very = {0, 18}}));
}

// The checker: a reload key that is the singing key is an error (on the reload key's line, whether
// the singing key is written or left at its default); a code that cannot be a key is a warning.
TEST(ReloadKeyCheck, TheSingingKeyIsAnErrorAndACodeOutOfRangeANote) {
    struct Case {
        const char* ini;
        int line;  // 0: no finding
        Finding::Severity severity;
        const char* says;
    };
    using S = Finding::Severity;
    const Case cases[] = {
        {"[GENERAL]\nSING_KEY=120\nRELOAD_KEY=120\n", 3, S::Error, "RELOAD_KEY = 120 is also the singing key (SING_KEY)"},
        {"[GENERAL]\nRELOAD_KEY=84\n", 2, S::Error, "is also the singing key (SING_KEY, by default)"},
        {"[GENERAL]\nRELOAD_KEY=0x54\nSING_KEY=84\n", 2, S::Error, "RELOAD_KEY = 84 is also the singing key"},
        {"[GENERAL]\nRELOAD_KEY=120\n", 0, S::Error, ""},
        {"[GENERAL]\nRELOAD_KEY=0\nSING_KEY=0\n", 0, S::Error, ""},
        {"[GENERAL]\nRELOAD_KEY=255\n", 2, S::Note, "RELOAD_KEY = 255: no key has that code, so there is no reload key"},
        {"[GENERAL]\nRELOAD_KEY=-1\n", 2, S::Note, "there is no reload key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ini);
        // A file this short draws the missing timings' findings too: only the reload key's count here.
        std::vector<Finding> findings = CheckSettingsText(c.ini);
        std::erase_if(findings, [](const Finding& f) { return f.key != "RELOAD_KEY"; });
        if (c.line == 0) {
            EXPECT_TRUE(findings.empty());
            continue;
        }
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].line, c.line);
        EXPECT_EQ(findings[0].severity, c.severity);
        EXPECT_NE(findings[0].message.find(c.says), std::string::npos) << findings[0].message;
    }
}

// The reload's section of Wobblemere.log.
TEST(ReloadLogText, SaysWhenWhatChangedAndWhatTheCheckerFound) {
    const auto keys = AllSettingKeys();
    auto index = [&](std::string_view section, std::string_view key) {
        for (size_t i = 0; i < keys.size(); ++i)
            if (section == keys[i].section && key == keys[i].key) return i;
        ADD_FAILURE() << key;
        return size_t{0};
    };
    SettingValues before{}, after{};
    before[index("GENERAL", "RELOAD_KEY")] = after[index("GENERAL", "RELOAD_KEY")] = 120;
    before[index("VERY_DRUNK", "STAY_DOWN_MAX")] = 4000;
    after[index("VERY_DRUNK", "STAY_DOWN_MAX")] = 2500;
    after[index("GENERAL", "DRUNK_SOUNDS")] = 1;
    const std::string ini = "[GENERAL]\r\nRELOAD_KEY=120\r\nDRUNK_SOUNDS=1\r\n[VERY_DRUNK]\r\nSTAY_DOWN_MAX=2.5\r\n";

    ReloadFacts f;
    f.number = 2;
    f.pass = 43210;
    f.pressTick = 987654;
    f.localTime = "2024-05-01 21:13:05";
    f.settingsPath = "C:\\Games\\RDR2\\Wobblemere.ini";
    f.fileRead = true;
    f.settingsText = ini;
    f.before = before;
    f.after = after;
    std::string expected =
        "\r\n"
        "Reload 2 of the settings (RELOAD_KEY) at 2024-05-01 21:13:05\r\n"
        "  Key pressed at tick count 987654 ms; reloaded on pass 43210 of the script.\r\n"
        "Settings file: C:\\Games\\RDR2\\Wobblemere.ini\r\n"
        "  Read again: every setting, and everything the script counts or has drawn, is back to its load value.\r\n"
        "\r\n"
        "Settings changed by this reload (2):\r\n"
        "  [GENERAL] DRUNK_SOUNDS = 1 (was 0)\r\n"
        "  [VERY_DRUNK] STAY_DOWN_MAX = 2.5 s (was 4 s)\r\n"
        "\r\n"
        "Check of the settings file: ";
    // The checker's part is the load log's own (tested there): here, that it follows and names the
    // line the game misreads ("2.5" reads as 2).
    const std::string log = ComposeReloadLog(f);
    EXPECT_EQ(log.substr(0, expected.size()), expected);
    EXPECT_NE(log.find("Wobblemere.ini:5: error: STAY_DOWN_MAX = 2.5 is read by the game as 2"), std::string::npos) << log;

    // Nothing changed, and no wall-clock time to give.
    f.localTime = {};
    f.after = before;
    const std::string same = ComposeReloadLog(f);
    EXPECT_NE(same.find("Reload 2 of the settings (RELOAD_KEY)\r\n"), std::string::npos) << same;
    EXPECT_NE(same.find("Settings changed by this reload: none.\r\n"), std::string::npos) << same;

    // Not read: no changes and no check to report.
    f.fileRead = false;
    f.settingsText.reset();
    const std::string kept = ComposeReloadLog(f);
    EXPECT_NE(kept.find("  Not read: it is missing, cannot be read or holds no setting. The settings in use are kept "
                        "unchanged.\r\n"),
              std::string::npos)
        << kept;
    EXPECT_EQ(kept.find("Settings changed"), std::string::npos) << kept;
    EXPECT_EQ(kept.find("Check of the settings file"), std::string::npos) << kept;
}

}  // namespace
}  // namespace wm::test
