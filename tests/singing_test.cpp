#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "fixture.h"
#include "host/wrappers.h"

namespace wm::test {
namespace {

constexpr uint32_t SingKey = 84;

const std::vector<std::string> FirstSong = {
    "ARTSO_AAAA", "ARTSO_AAAB", "ARTSO_AAAC", "ARTSO_AAAD", "ARTSO_AAAE", "ARTSO_AAAF", "ARTSO_AAAG",
    "ARTSO_AAAH", "ARTSO_AAAI", "ARTSO_AAAJ", "ARTSO_AAAK", "ARTSO_AAAL", "ARTSO_AAAM", "ARTSO_AAAN",
};
const std::vector<std::string> SecondSong = {
    "ARTSO_ABAA", "ARTSO_ABAB", "ARTSO_ABAC", "ARTSO_ABAD", "ARTSO_ABAE",
    "ARTSO_ABAF", "ARTSO_ABAG", "ARTSO_ABAH", "ARTSO_ABAI",
};

// Passes here never advance game time past the first one, so no interval block runs and the only
// speech in them is the singing's.
class SingingTest : public ScriptTest {
protected:
    // Each line the game accepts keeps the ped speaking for this many further questions.
    int speakingQuestions = 2;
    int speakingLeft = 0;

    void SetUpSinger(float drunkenness, const std::string& ini = "") {
        speakingLeft = 0;
        Load(ini);
        ReadyPlayer(7, drunkenness);
        host.OnInt(native::SpeechTestA, 1);
        host.On(native::PlaySpeechLine, [this](const NativeArgs&) {
            speakingLeft = speakingQuestions;
            return NativeResult{};
        });
        host.On(native::PedIsSpeaking, [this](const NativeArgs&) {
            if (speakingLeft == 0) return NativeResult::Int(0);
            --speakingLeft;
            return NativeResult::Int(1);
        });
        Pass();  // starts the script and samples the player
        ClearCalls();
    }

    // The singing's own calls, one token each, in order, with the pass-ending wait as "wait" too.
    std::vector<std::string> SingingTokens() const {
        static const std::set<std::string> names = {"speech_params_force_frontend", "speech_params_force_shouted",
                                                    "player_zero"};
        std::vector<std::string> out;
        for (const HostCall& c : host.calls) {
            if (c.kind == HostCall::Kind::ScriptWait) {
                out.push_back("wait");
                continue;
            }
            if (c.kind != HostCall::Kind::Native) continue;
            const int32_t result = static_cast<int32_t>(c.result.slots[0]);
            if (c.hash == native::HashName && names.count(c.Str(0))) out.push_back("hash " + c.Str(0));
            if (c.hash == native::SpeechTestA) out.push_back("A " + std::to_string(c.Int(0)));
            if (c.hash == native::SpeechTestB) out.push_back("B " + std::to_string(c.Int(0)));
            if (c.hash == native::PedIsSpeaking) out.push_back("speaking " + std::to_string(result));
            if (c.hash == native::IsPlayingAnim) out.push_back("anim " + c.Str(0));
            if (c.hash == native::RandomInt)
                out.push_back("random " + std::to_string(c.Int(0)) + " " + std::to_string(c.Int(1)));
            if (c.hash == native::PedHasModel) out.push_back("model " + std::to_string(c.Int(0)));
            if (c.hash == native::PlaySpeechLine) out.push_back("play " + std::to_string(c.Int(0)) + " " + c.speech[0].line);
        }
        return out;
    }

    std::vector<standin::SpeechRecord> SungRecords() const {
        std::vector<standin::SpeechRecord> out;
        for (const HostCall& c : Calls(native::PlaySpeechLine)) out.push_back(c.speech[0]);
        return out;
    }

    // What a whole song looks like: each line hashed, tested and played, then waits while the ped
    // speaks, except after the last line, where the pass ends at once.
    std::vector<std::string> ExpectedSong(const std::vector<std::string>& lines) const {
        std::vector<std::string> out;
        for (size_t i = 0; i < lines.size(); ++i) {
            out.insert(out.end(), {"hash speech_params_force_frontend", "A 7", "B 7", "play 7 " + lines[i]});
            if (i + 1 == lines.size()) break;
            for (int q = 0; q < speakingQuestions; ++q) out.insert(out.end(), {"speaking 1", "wait"});
            out.push_back("speaking 0");
        }
        out.push_back("wait");
        return out;
    }

    // Host ticks until the pass that is under way has ended (bounded, so a song that never ends
    // fails rather than hangs). Answers the number of ticks taken.
    int TickUntilPassEnds() {
        for (int ticks = 1; ticks <= 500; ++ticks) {
            host.Tick();
            if (PassEnded()) return ticks;
        }
        ADD_FAILURE() << "the pass never ended";
        return -1;
    }

    // The last wait ends the pass unless the script asked just before it whether the ped speaks.
    bool PassEnded() const {
        for (auto it = host.calls.rbegin(); it != host.calls.rend(); ++it) {
            if (it->kind == HostCall::Kind::ScriptWait) continue;
            if (it->kind == HostCall::Kind::Native) return it->hash != native::PedIsSpeaking;
        }
        return false;
    }
};

TEST_F(SingingTest, SoberSingingsAlternateTheTwoSongsWaitingBetweenLinesButNotAfterTheLast) {
    SetUpSinger(0.0f);
    host.SendKey(SingKey, false);
    // The key stays held: every pass after a song starts the next one.
    for (const auto* song : {&FirstSong, &SecondSong, &FirstSong}) {
        ClearCalls();
        const int ticks = TickUntilPassEnds();
        EXPECT_EQ(SingingTokens(), ExpectedSong(*song)) << Trace();
        // One tick for the pass itself and one more for each wait inside the song.
        EXPECT_EQ(ticks, 1 + static_cast<int>(song->size() - 1) * speakingQuestions);
        for (const standin::SpeechRecord& r : SungRecords()) {
            EXPECT_FALSE(r.hasVoice);
            EXPECT_EQ(r.slots[2], 0u);
            EXPECT_EQ(r.slots[3], Hash("speech_params_force_frontend"));
            EXPECT_EQ(r.slots[4], 0u);
            EXPECT_EQ(r.slots[5], 1u);
            EXPECT_EQ(r.slots[6], 0u);
            EXPECT_EQ(r.slots[7], 0u);
        }
    }
}

TEST_F(SingingTest, ASongHoldsThePassSoNothingElseRunsUntilItEnds) {
    SetUpSinger(0.0f);
    host.SendKey(SingKey, false);
    host.Tick();  // the pass runs up to the song's first wait
    ASSERT_EQ(host.calls.back().kind, HostCall::Kind::ScriptWait);
    const size_t firstWait = host.calls.size();
    // Game time runs on while the song lasts: every interval block is due, yet none may run.
    int guard = 0;
    while (!PassEnded() && ++guard < 100) {
        host.gameTime += 6000;
        host.Tick();
    }
    const std::set<uint64_t> singing = {native::HashName, native::SpeechTestA, native::SpeechTestB,
                                        native::PlaySpeechLine, native::PedIsSpeaking};
    size_t lines = 0;
    for (size_t i = firstWait; i < host.calls.size(); ++i) {
        const HostCall& c = host.calls[i];
        if (c.kind == HostCall::Kind::ScriptWait) continue;
        ASSERT_EQ(c.kind, HostCall::Kind::Native) << standin::RenderCall(c);
        EXPECT_TRUE(singing.count(c.hash)) << "during the song: " << standin::RenderCall(c);
        if (c.hash == native::HashName) {
            EXPECT_EQ(c.Str(0), "speech_params_force_frontend");
        }
        if (c.hash == native::PlaySpeechLine) ++lines;
    }
    EXPECT_EQ(lines, FirstSong.size() - 1);
    // The next pass starts afresh, with its first section, and the interval blocks now run.
    ClearCalls();
    host.SendKey(SingKey, true);
    host.Tick();
    ASSERT_FALSE(NativeSequence().empty());
    EXPECT_EQ(NativeSequence().front(), native::SetFallPain);
    EXPECT_GT(Count(native::GameTimer), 0u);
}

TEST_F(SingingTest, LinesTheGameRefusesAreSkippedWithoutWaitingAndTheSongStillCounts) {
    SetUpSinger(0.0f);
    host.OnIntSequence(native::SpeechTestA, {1, 0});  // only the first line may start
    host.SendKey(SingKey, false);
    const int ticks = TickUntilPassEnds();
    std::vector<std::string> expected = {"hash speech_params_force_frontend", "A 7", "B 7", "play 7 ARTSO_AAAA",
                                         "speaking 1", "wait", "speaking 1", "wait", "speaking 0"};
    for (size_t i = 1; i < FirstSong.size(); ++i) {
        expected.insert(expected.end(), {"hash speech_params_force_frontend", "A 7"});
        if (i + 1 < FirstSong.size()) expected.push_back("speaking 0");
    }
    expected.push_back("wait");
    EXPECT_EQ(SingingTokens(), expected) << Trace();
    EXPECT_EQ(ticks, 1 + speakingQuestions);

    // The second test refusing skips the line too; the next singing is the second song.
    host.OnInt(native::SpeechTestA, 1);
    host.OnInt(native::SpeechTestB, 1);
    ClearCalls();
    EXPECT_EQ(TickUntilPassEnds(), 1);
    EXPECT_EQ(Count(native::PlaySpeechLine), 0u);
    EXPECT_EQ(Count(native::SpeechTestB), SecondSong.size());
    EXPECT_EQ(Count(native::PedIsSpeaking), SecondSong.size() - 1);
}

TEST_F(SingingTest, DrunkSingingShoutsOneLineChosenByModelAndDraw) {
    struct Case {
        float drunkenness;
        bool playerZero;
        int32_t draw;
        const char* line;
        const char* voice;
    };
    const Case cases[] = {
        {0.5f, true, 4999, "PLAYER_DRUNK_WASTED_SINGING", "DEVUZU_WASTED"},
        {0.5f, true, 5000, "PLAYER_DRUNK_MERRY_SINGING", "DEVUZU_WASTED"},
        {0.9f, false, 0, "PLAYER_DRUNK_WASTED_SINGING", "JOHN_PLAYER_WASTED"},
        {1.0f, false, 9999, "PLAYER_DRUNK_WASTED_SINGING", "JOHN_PLAYER_WASTED"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.line) + " draw " + std::to_string(k.draw));
        standin::UnloadLinkedScript(host);
        host.calls.clear();
        SetUpSinger(k.drunkenness);
        host.OnInt(native::RandomInt, k.draw);
        host.OnInt(native::PedHasModel, k.playerZero ? 1 : 0);
        host.SendKey(SingKey, false);
        Pass(0);
        const std::vector<std::string> expected = {
            "anim " + std::string(BraceWallDictionary), "anim " + std::string(PukeDictionary),
            "A 7", "B 7", "random 0 10000", "hash player_zero", "model 7",
            "hash speech_params_force_shouted", "play 7 " + std::string(k.line), "wait"};
        EXPECT_EQ(SingingTokens(), expected) << Trace();
        EXPECT_EQ(Calls(native::PedHasModel).at(0).Int(1), static_cast<int32_t>(Hash("player_zero")));
        const standin::SpeechRecord r = SungRecords().at(0);
        EXPECT_TRUE(r.hasVoice);
        EXPECT_EQ(r.voice, k.voice);
        EXPECT_EQ(r.slots[3], Hash("speech_params_force_shouted"));
        EXPECT_EQ(r.slots[5], 1u);
        // No song was started, so a sober singing now still begins with the first song.
        host.OnFloat(native::PedDrunkenness, 0.0f);
        ClearCalls();
        TickUntilPassEnds();
        ASSERT_FALSE(SungRecords().empty());
        EXPECT_EQ(SungRecords().front().line, FirstSong.front());
    }
}

TEST_F(SingingTest, DrunkSingingStopsAtVomitingAndAtEitherSpeechTest) {
    struct Case {
        const char* name;
        const char* playingDictionary;  // null: no animation plays
        int32_t testA;
        int32_t testB;
        std::vector<std::string> tokens;
    };
    const std::string brace = "anim " + std::string(BraceWallDictionary);
    const std::string puke = "anim " + std::string(PukeDictionary);
    const Case cases[] = {
        {"brace wall", BraceWallDictionary, 1, 0, {brace, "wait"}},
        {"puke", PukeDictionary, 1, 0, {brace, puke, "wait"}},
        {"first test no", nullptr, 0, 0, {brace, puke, "A 7", "wait"}},
        {"second test yes", nullptr, 1, 1, {brace, puke, "A 7", "B 7", "wait"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        standin::UnloadLinkedScript(host);
        host.calls.clear();
        SetUpSinger(0.7f);
        const std::string playing = k.playingDictionary ? k.playingDictionary : "";
        host.On(native::IsPlayingAnim, [playing](const NativeArgs& a) {
            return NativeResult::Int(playing == a.Str(1) ? 1 : 0);
        });
        host.OnInt(native::SpeechTestA, k.testA);
        host.OnInt(native::SpeechTestB, k.testB);
        host.SendKey(SingKey, false);
        Pass(0);
        EXPECT_EQ(SingingTokens(), k.tokens) << Trace();
    }
}

TEST_F(SingingTest, AHeldKeyShoutsAFreshLineOnEveryPassTheSpeechTestsAllow) {
    SetUpSinger(0.8f);
    // Allowed on passes 1, 2 and 4 only.
    host.OnIntSequence(native::SpeechTestA, {1, 1, 0, 1, 1, 1, 1});
    host.SendKey(SingKey, false);
    std::vector<size_t> linesPerPass;
    for (int pass = 0; pass < 4; ++pass) {
        ClearCalls();
        Pass(0);
        linesPerPass.push_back(Count(native::PlaySpeechLine));
    }
    EXPECT_EQ(linesPerPass, (std::vector<size_t>{1, 1, 0, 1}));

    // A suspended pass still sings, for the ped sampled last, even if the game now names another.
    host.OnInt(native::IsSuspended, 1);
    host.OnInt(native::GetPlayerPed, 8);
    ClearCalls();
    Pass(0);
    ASSERT_EQ(Count(native::PlaySpeechLine), 1u);
    EXPECT_EQ(Calls(native::PlaySpeechLine)[0].Int(0), 7);
    host.OnInt(native::IsSuspended, 0);
    host.OnInt(native::GetPlayerPed, 7);

    // Still held 4999 ms after the key-down message; at 5000 ms without a new one it counts as up.
    host.tickCount += 4999;
    ClearCalls();
    Pass(0);
    EXPECT_EQ(Count(native::PlaySpeechLine), 1u);
    host.tickCount += 1;
    ClearCalls();
    Pass(0);
    EXPECT_EQ(Count(native::PlaySpeechLine), 0u);
    // The keyboard's auto-repeat renews it; the release ends it at once.
    host.SendKey(SingKey, false, false, true);
    ClearCalls();
    Pass(0);
    EXPECT_EQ(Count(native::PlaySpeechLine), 1u);
    host.SendKey(SingKey, true);
    ClearCalls();
    Pass(0);
    EXPECT_EQ(Count(native::PlaySpeechLine), 0u);
}

TEST_F(SingingTest, ASingKeyOutsideTheKeyTableNeverSings) {
    // 340 and -172 share their low byte with the pressed key 84; only 84 itself may sing.
    struct Case {
        const char* setting;
        bool sings;
    };
    const Case cases[] = {{"84", true}, {"255", false}, {"340", false}, {"-172", false}, {"-1", false}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.setting);
        standin::UnloadLinkedScript(host);
        host.calls.clear();
        SetUpSinger(0.9f, std::string("[GENERAL]\nSING_KEY=") + k.setting + "\n");
        host.SendKey(SingKey, false);
        host.SendKey(255, false);
        Pass(0);
        EXPECT_EQ(Count(native::IsPlayingAnim) > 0, k.sings) << Trace();
        EXPECT_EQ(Count(native::PlaySpeechLine), k.sings ? 1u : 0u);
    }
}

TEST_F(SingingTest, ADrunkennessThatIsNotANumberSingsNothingAndLeavesTheSongOrder) {
    SetUpSinger(std::numeric_limits<float>::quiet_NaN());
    host.SendKey(SingKey, false);
    Pass(0);
    EXPECT_EQ(SingingTokens(), std::vector<std::string>{"wait"}) << Trace();

    host.OnFloat(native::PedDrunkenness, 0.2f);
    ClearCalls();
    TickUntilPassEnds();
    ASSERT_FALSE(SungRecords().empty());
    EXPECT_EQ(SungRecords().front().line, FirstSong.front());
}

// The stand-in serves a run of waits with a frame of host work, on the script's context, without
// handing control back between them; a test steps with one tick per wait. Both must make the same
// calls, in the same order, from the same side: here across whole songs and the passes between
// them, keys pressed and released and the host asking a native of its own between two waits.
TEST(SingingDrive, ARunOfFramesMakesTheSameCallsAsATickPerWait) {
    constexpr int Waits = 400;
    struct Drive {
        standin::StandInHost host;
        int speakingLeft = 0;
        int wait = 0;
        std::vector<bool> frameInScript;

        // The host's work before the script goes on past wait number `wait`.
        void Between() {
            host.gameTime += wait % 50 == 49 ? 1004 : 16;
            if (wait == 0 || wait == 250) host.SendKey(SingKey, false);
            if (wait == 180) host.SendKey(SingKey, true);
            if (wait == 120) GameTime();  // the host's own question, not the script's
            frameInScript.push_back(host.InScript());
            ++wait;
        }
        static bool Frame(void* self) {
            auto& d = *static_cast<Drive*>(self);
            if (d.wait == Waits) return false;
            d.Between();
            return true;
        }
        std::vector<std::string> Trace(bool frames) {
            standin::LoadLinkedScript(host);
            host.OnInt(native::GetPlayerPed, 7);
            host.OnInt(native::GetPlayerId, 1);
            host.OnFloat(native::PedDrunkenness, 0.0f);
            host.OnInt(native::PlayerReadyA, 1);
            host.OnInt(native::SpeechTestA, 1);
            host.On(native::PlaySpeechLine, [this](const NativeArgs&) {
                speakingLeft = 2;
                return NativeResult{};
            });
            host.On(native::PedIsSpeaking, [this](const NativeArgs&) {
                if (speakingLeft == 0) return NativeResult::Int(0);
                --speakingLeft;
                return NativeResult::Int(1);
            });
            host.gameTime = 5000;
            if (frames) {
                EXPECT_TRUE(host.Run(&Frame, this));
            } else {
                host.Tick();
                while (wait < Waits) {
                    Between();
                    host.Tick();
                }
            }
            standin::UnloadLinkedScript(host);
            std::vector<std::string> lines;
            for (const HostCall& c : host.calls)
                lines.push_back((c.fromScript ? "script: " : "host: ") + standin::RenderCall(c));
            lines.push_back("calls outside the script: " + std::to_string(host.callsOutsideScript));
            return lines;
        }
    };
    Drive ticks, frames;
    const std::vector<std::string> byTicks = ticks.Trace(false);
    const std::vector<std::string> byFrames = frames.Trace(true);
    EXPECT_EQ(byFrames, byTicks);
    EXPECT_EQ(std::count(byTicks.begin(), byTicks.end(), "script: scriptWait(0)"), Waits + 1);
    EXPECT_GE(std::count_if(byTicks.begin(), byTicks.end(),
                            [](const std::string& l) { return l.find("ARTSO_ABA") != std::string::npos; }),
              1)
        << "the run should reach the second song";
    EXPECT_EQ(frames.frameInScript, std::vector<bool>(Waits, false)) << "a frame is the host's work";
}

}  // namespace
}  // namespace wm::test
