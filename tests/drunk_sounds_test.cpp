#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "fixture.h"
#include "script/script_state.h"
#include "player/drunk_sounds.h"
#include "host/wrappers.h"

namespace wm::test {
namespace {

constexpr Ped Player = 7;
constexpr const char* BraceWall = "amb_rest_drunk@world_human_drunk_brace_wall@vomit@male_a@base";
constexpr const char* Puke = "amb_misc@world_human_puke@male_a@base";

// Sounds on; the next delay is 5 s while moderately drunk and 7 s while very drunk.
constexpr const char* SoundsOn =
    "[GENERAL]\nDRUNK_SOUNDS=1\n"
    "[MODERATELY_DRUNK]\nDRUNK_SOUNDS_MIN=5\nDRUNK_SOUNDS_MAX=6\n"
    "[VERY_DRUNK]\nDRUNK_SOUNDS_MIN=7\nDRUNK_SOUNDS_MAX=8\n";

class DrunkSoundsTest : public ScriptTest {
protected:
    bool playerZero = true;    // the player ped has the "player_zero" model
    int32_t soundDraw = 0;     // the game's answer to the sound draw
    bool speaking = false;
    std::string playingDictionary;  // the animation the player ped is playing, if any

    // Loads, puts a ready player at drunkenness d, and runs the first pass (no drunk tick yet).
    // The game answers every other random draw (the delays) with its lower bound.
    void Start(const std::string& ini, float d) {
        Load(ini);
        ReadyPlayer(Player, d);
        // Answers 1 only when playerZero is set and the model asked about is the hash of
        // "player_zero"; any other model gets 0.
        host.On(native::PedHasModel, [this](const NativeArgs& a) {
            return NativeResult::Int(playerZero && static_cast<uint32_t>(a.Int(1)) == Hash("player_zero") ? 1 : 0);
        });
        host.On(native::RandomInt, [this](const NativeArgs& a) {
            // The sound draw is told apart by its range, 0 to 10000 or 0 to 2500000; every other
            // draw, such as the delay RandomInt(5000, 6000), gets its minimum, so the delay is the
            // setting's MIN seconds times 1000.
            const bool soundRange = a.Int(0) == 0 && (a.Int(1) == 10000 || a.Int(1) == 2500000);
            return NativeResult::Int(soundRange ? soundDraw : a.Int(0));
        });
        host.On(native::PedIsSpeaking, [this](const NativeArgs&) { return NativeResult::Int(speaking ? 1 : 0); });
        // True only for the dictionary stored in playingDictionary, so setting BraceWall or Puke
        // makes just that one of the two animation checks hold.
        host.On(native::IsPlayingAnim, [this](const NativeArgs& a) {
            return NativeResult::Int(!playingDictionary.empty() && playingDictionary == a.Str(1) ? 1 : 0);
        });
        // After this pass delayMs and elapsedMs are still 0, so the first TickDraws in every test
        // draws.
        Pass(0);
    }

    void SetDrunkenness(float d) { host.OnFloat(native::PedDrunkenness, d); }

    // The native calls the sounds made in the drunk tick of the last pass. They are the first
    // thing the tick does (right after its game-timer test), and end at the first call of
    // another kind.
    std::vector<HostCall> SoundCalls() const {
        static const uint64_t ours[] = {native::PedIsSpeaking, native::IsPlayingAnim, native::HashName,
                                        native::PedHasModel,   native::RandomInt,     native::PlaySpeechLine};
        std::vector<HostCall> out;
        // Skips to IsMissionActive and then to the GameTimer call after it; the section's calls
        // start right after that timer test, and the loop below stops at the first call that is
        // not a native from the list.
        size_t i = 0;
        while (i < host.calls.size() && !IsNative(host.calls[i], native::IsMissionActive)) ++i;
        while (i < host.calls.size() && !IsNative(host.calls[i], native::GameTimer)) ++i;
        for (++i; i < host.calls.size(); ++i) {
            const HostCall& c = host.calls[i];
            if (c.kind != HostCall::Kind::Native || std::find(std::begin(ours), std::end(ours), c.hash) == std::end(ours))
                break;
            out.push_back(c);
        }
        return out;
    }

    static bool IsNative(const HostCall& c, uint64_t hash) { return c.kind == HostCall::Kind::Native && c.hash == hash; }

    static std::vector<uint64_t> Hashes(const std::vector<HostCall>& calls) {
        std::vector<uint64_t> out;
        for (const HostCall& c : calls) out.push_back(c.hash);
        return out;
    }

    // One drunk tick; true when it drew (it asks for the player's model only then).
    bool TickDraws() {
        ClearCalls();
        DrunkTickPass();
        for (const HostCall& c : SoundCalls())
            if (c.hash == native::PedHasModel) return true;
        return false;
    }
};

// ---- How often ----

TEST_F(DrunkSoundsTest, DrawComesAfterTheDelayCountedInWholeTicks) {
    // Each tick adds 1000 ms, and a draw comes only once the count is past the delay and resets it
    // to 0. With 5000, the ticks after a draw count 1000 to 6000 and draw on the sixth. A delay of
    // 0 or below is passed by every tick.
    const struct {
        int32_t delaySeconds;
        std::vector<int> drawTicks;  // of 13 qualifying ticks
    } cases[] = {
        {5, {1, 7, 13}},  // 5000 ms: every sixth tick
        {0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
        {-3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.delaySeconds);
        // Unloads the previous case's script before Start loads it again.
        standin::UnloadLinkedScript(host);
        const std::string n = std::to_string(c.delaySeconds);
        Start("[GENERAL]\nDRUNK_SOUNDS=1\n[MODERATELY_DRUNK]\nDRUNK_SOUNDS_MIN=" + n + "\nDRUNK_SOUNDS_MAX=" + n + "\n",
              0.6f);
        std::vector<int> draws;
        for (int tick = 1; tick <= 13; ++tick)
            if (TickDraws()) draws.push_back(tick);
        EXPECT_EQ(draws, c.drawTicks);
    }
}

TEST_F(DrunkSoundsTest, DelayNearTheTopOfTheRangeIsPassedWithoutTheCountWrapping) {
    Start(SoundsOn, 0.6f);
    ASSERT_TRUE(TickDraws());
    // As if 2147482 ticks had been counted towards a delay of INT32_MAX ms.
    State.sounds.delayMs = std::numeric_limits<int32_t>::max();
    State.sounds.elapsedMs = 2147482000;
    EXPECT_FALSE(TickDraws());
    // 2147483000 is still below INT32_MAX, 2147483647, so there is no draw yet.
    EXPECT_EQ(State.sounds.elapsedMs, 2147483000);
    EXPECT_TRUE(TickDraws());  // 2147484000 ms counted: past the delay
    EXPECT_EQ(State.sounds.elapsedMs, 0);
    // The moderately drunk minimum of 5 s, since the delay draw answers its lower bound.
    EXPECT_EQ(State.sounds.delayMs, 5000);
}

// ---- What ----

struct SoundCase {
    bool playerZero;
    int32_t draw;
    const char* line;   // null: silent
    const char* voice;  // null: no voice name
};

void PrintTo(const SoundCase& c, std::ostream* os) {
    *os << (c.playerZero ? "player_zero" : "other model") << ", draw " << c.draw;
}

class SoundTableTest : public DrunkSoundsTest, public ::testing::WithParamInterface<SoundCase> {};

TEST_P(SoundTableTest, ModelDecidesTheTableAndTheDrawTheLine) {
    const SoundCase& c = GetParam();
    playerZero = c.playerZero;
    soundDraw = c.draw;
    Start(SoundsOn, 0.6f);
    ClearCalls();
    DrunkTickPass();
    const std::vector<HostCall> calls = SoundCalls();

    // On a drawing tick: the speaking gate, the brace-wall and puke animation checks, hashing
    // "player_zero" for the model test, then the sound draw. A line adds the speech-parameters
    // hash and the speech call, and every draw ends with the next delay draw.
    std::vector<uint64_t> expected = {native::PedIsSpeaking, native::IsPlayingAnim, native::IsPlayingAnim,
                                      native::HashName,      native::PedHasModel,   native::RandomInt};
    if (c.line) {
        expected.push_back(native::HashName);
        expected.push_back(native::PlaySpeechLine);
    }
    expected.push_back(native::RandomInt);
    ASSERT_EQ(Hashes(calls), expected) << Trace();

    EXPECT_EQ(calls[0].Int(0), Player);
    EXPECT_EQ(calls[1].Int(0), Player);
    EXPECT_EQ(calls[1].Str(0), BraceWall);
    EXPECT_EQ(calls[1].Str(1), "base");
    EXPECT_EQ(calls[2].Str(0), Puke);
    EXPECT_EQ(calls[2].Str(1), "BASE");
    EXPECT_EQ(calls[3].Str(0), "player_zero");
    EXPECT_EQ(calls[4].Int(0), Player);
    EXPECT_EQ(static_cast<uint32_t>(calls[4].Int(1)), Hash("player_zero"));
    EXPECT_EQ(calls[5].Int(0), 0);
    // The sound draw's upper bound shows which table the model picked: 10000 for player_zero,
    // 2500000 for any other model.
    EXPECT_EQ(calls[5].Int(1), c.playerZero ? 10000 : 2500000);

    if (c.line) {
        EXPECT_EQ(calls[6].Str(0), "speech_params_force_frontend");
        const HostCall& speech = calls[7];
        EXPECT_EQ(speech.Int(0), Player);
        ASSERT_EQ(speech.speech.size(), 1u);
        const standin::SpeechRecord& r = speech.speech[0];
        EXPECT_EQ(r.line, c.line);
        EXPECT_EQ(r.hasVoice, c.voice != nullptr);
        if (c.voice) {
            EXPECT_EQ(r.voice, c.voice);
        }
        // Slots 2 to 7 of the speech record are the same for every line, with the hashed
        // parameters name in slot 3.
        const std::array<uint64_t, 6> tail = {0, Hash("speech_params_force_frontend"), 0, 1, 0, 0};
        for (size_t k = 0; k < tail.size(); ++k) EXPECT_EQ(r.slots[k + 2], tail[k]) << "slot " << k + 2;
    }
    // A silent draw still draws the next delay and starts counting afresh.
    EXPECT_EQ(calls.back().Int(0), 5000);
    EXPECT_EQ(calls.back().Int(1), 6000);
    // The draw tick resets the count to 0 and stores the drawn delay of 5000 ms.
    EXPECT_EQ(State.sounds.elapsedMs, 0);
    EXPECT_EQ(State.sounds.delayMs, 5000);
}

// Passed as the voice only with the two DRUNK_ lines; BURP and the laughs go without one.
constexpr const char* Devuzu = "VOCALIZATIONS_WAVELOADED_DEVUZU";

// Cases sit on each range's edges. For player_zero: merry to 2999, wasted to 5999, burp to 7999,
// low laugh to 8999, high laugh from 9000. For other models: silent below 1000000, burp to
// 1499999, low laugh to 1999999, high laugh from 2000000.
INSTANTIATE_TEST_SUITE_P(
    Lines, SoundTableTest,
    ::testing::ValuesIn(std::vector<SoundCase>{
        {true, 0, "DRUNK_MERRY_VOFX", Devuzu},
        {true, 2999, "DRUNK_MERRY_VOFX", Devuzu},
        {true, 3000, "DRUNK_WASTED_VOFX", Devuzu},
        {true, 5999, "DRUNK_WASTED_VOFX", Devuzu},
        {true, 6000, "BURP", nullptr},
        {true, 7999, "BURP", nullptr},
        {true, 8000, "LAUGH_LOW", nullptr},
        {true, 8999, "LAUGH_LOW", nullptr},
        {true, 9000, "LAUGH_HIGH", nullptr},
        {true, 10000, "LAUGH_HIGH", nullptr},
        {false, 0, nullptr, nullptr},
        {false, 999999, nullptr, nullptr},
        {false, 1000000, "BURP", nullptr},
        {false, 1499999, "BURP", nullptr},
        {false, 1500000, "LAUGH_LOW", nullptr},
        {false, 1999999, "LAUGH_LOW", nullptr},
        {false, 2000000, "LAUGH_HIGH", nullptr},
        {false, 2500000, "LAUGH_HIGH", nullptr},
    }));

// ---- When not ----

TEST_F(DrunkSoundsTest, FailingGateFreezesTheCountWhereItStands) {
    // Drunkenness below 0.5 or NaN closes the section before it asks anything. Speaking, bracing
    // and vomiting are checked in that order, and a closed gate stops before the checks after it,
    // as the asked lists show.
    const struct {
        const char* name;
        std::function<void()> close;
        std::vector<uint64_t> asked;  // the section's calls while the gate is closed
    } gates[] = {
        {"sober", [this] { SetDrunkenness(std::nextafter(0.5f, 0.0f)); }, {}},
        {"not a number", [this] { SetDrunkenness(std::numeric_limits<float>::quiet_NaN()); }, {}},
        {"speaking", [this] { speaking = true; }, {native::PedIsSpeaking}},
        {"bracing against a wall", [this] { playingDictionary = BraceWall; },
         {native::PedIsSpeaking, native::IsPlayingAnim}},
        {"vomiting", [this] { playingDictionary = Puke; },
         {native::PedIsSpeaking, native::IsPlayingAnim, native::IsPlayingAnim}},
    };
    for (const auto& g : gates) {
        SCOPED_TRACE(g.name);
        standin::UnloadLinkedScript(host);
        speaking = false;
        playingDictionary.clear();
        Start(SoundsOn, 0.6f);
        ASSERT_TRUE(TickDraws());  // delay now 5000 ms
        EXPECT_FALSE(TickDraws());
        EXPECT_FALSE(TickDraws());
        ASSERT_EQ(State.sounds.elapsedMs, 2000);

        // While the gate is closed, no tick adds to elapsedMs or draws, so the count resumes from
        // 2000 once it opens.
        g.close();
        for (int i = 0; i < 4; ++i) {
            EXPECT_FALSE(TickDraws());
            EXPECT_EQ(Hashes(SoundCalls()), g.asked) << Trace();
        }
        EXPECT_EQ(State.sounds.elapsedMs, 2000);
        EXPECT_EQ(State.sounds.delayMs, 5000);

        // Open again: three more ticks reach 5000, the fourth passes it.
        SetDrunkenness(0.6f);
        speaking = false;
        playingDictionary.clear();
        EXPECT_FALSE(TickDraws());
        EXPECT_FALSE(TickDraws());
        EXPECT_FALSE(TickDraws());
        EXPECT_TRUE(TickDraws());
    }
}

TEST_F(DrunkSoundsTest, SwitchedOffAsksNothingAndLeavesTheCountAlone) {
    // With DRUNK_SOUNDS=0, even a very drunk player makes the section ask nothing, and the count
    // and delay keep their initial 0.
    Start("[GENERAL]\nDRUNK_SOUNDS=0\n", 0.9f);
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(TickDraws());
        EXPECT_TRUE(SoundCalls().empty()) << Trace();
    }
    EXPECT_EQ(State.sounds.elapsedMs, 0);
    EXPECT_EQ(State.sounds.delayMs, 0);
}

// ---- The next delay ----

TEST_F(DrunkSoundsTest, NextDelayComesFromTheLevelAtTheDraw) {
    // From 0.5 to just below 0.8 the moderately drunk range applies, and from 0.8 upward the very
    // drunk range; the bounds are the settings' seconds times 1000.
    const struct {
        float d;
        int32_t min, max;
    } cases[] = {
        {0.5f, 5000, 6000},  // exactly 0.5 counts as drunk
        {std::nextafter(0.8f, 0.0f), 5000, 6000},
        {0.8f, 7000, 8000},  // exactly 0.8 is very drunk
        {1.0f, 7000, 8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        standin::UnloadLinkedScript(host);
        Start(SoundsOn, c.d);
        ASSERT_TRUE(TickDraws()) << Trace();
        const std::vector<HostCall> calls = SoundCalls();
        const HostCall& delay = calls.back();
        EXPECT_EQ(delay.hash, native::RandomInt);
        EXPECT_EQ(delay.Int(0), c.min);
        EXPECT_EQ(delay.Int(1), c.max);
    }
}

// The 7000 ms delay drawn while very drunk still governs after the level drops: the next seven
// ticks count up to 7000, and the one after, at 8000, draws, taking the next delay from the
// moderately drunk range.
TEST_F(DrunkSoundsTest, DelayDrawnAtOneLevelRunsOutAtAnother) {
    Start(SoundsOn, 0.9f);
    ASSERT_TRUE(TickDraws());  // very drunk: 7000 ms, so the eighth tick draws
    SetDrunkenness(0.6f);
    for (int i = 0; i < 7; ++i) EXPECT_FALSE(TickDraws()) << "tick " << i + 2;
    EXPECT_TRUE(TickDraws());
    EXPECT_EQ(State.sounds.delayMs, 5000);
}

}  // namespace
}  // namespace wm::test
