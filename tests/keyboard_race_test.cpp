// The keyboard path on its own thread against the script loop, as the game runs them: one thread
// sends key messages through the registered handler as fast as it can while the script, on the
// stand-in host, asks about the singing key pass after pass. Under ThreadSanitizer (preset tsan)
// any unsynchronised access to the table fails the run, whether or not the two threads happened to
// overlap; in every build each snapshot of the table must be one whole message, which catches a
// torn table whenever they do overlap.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fixture.h"
#include "host/host_api.h"
#include "host/keyboard.h"
#include "host/wrappers.h"

namespace wm::test {
namespace {

constexpr uint32_t SingKey = 84;  // the default singing key
constexpr int Passes = 5000;
constexpr int LooksPerPass = 8;
// Close below the wrap, so the tick count wraps while the messages fly.
constexpr uint32_t FirstTick = 0xFFFFFFFFu - 3000;

// The tick count both threads read: the keyboard thread advances it before each message, so a
// message's time stamp says which message it was.
std::atomic<uint32_t> Clock{FirstTick};
uint32_t ClockTick() { return Clock.load(std::memory_order_relaxed); }

// Message i is a release when i is odd; its Alt and was-down flags are bits 1 and 2 of i.
bool ReleasedOf(uint32_t i) { return (i & 1u) != 0; }
bool AltOf(uint32_t i) { return (i & 2u) != 0; }
bool WasDownOf(uint32_t i) { return (i & 4u) != 0; }

class KeyboardRaceTest : public ScriptTest {};

TEST_F(KeyboardRaceTest, ScriptLoopNeverSeesHalfAMessage) {
    Load();
    // Drunk: each pass that finds the key down shouts one line and goes on, so a line played is the
    // script's own answer for that pass.
    ReadyPlayer(7, 1.0f);
    host.OnInt(native::SpeechTestA, 1);
    int linesPlayed = 0;  // counted on the script's side only
    host.On(native::PlaySpeechLine, [&](const NativeArgs&) {
        ++linesPlayed;
        return NativeResult{};
    });
    host.recording = false;  // many passes; nothing here needs the record
    Pass();                  // starts the script
    Clock.store(FirstTick, std::memory_order_relaxed);
    Host.getTickCount = &ClockTick;

    std::atomic<bool> stop{false};
    std::atomic<uint32_t> sent{0};
    std::thread keyboard([&] {
        for (uint32_t i = 0; !stop.load(std::memory_order_relaxed); ++i) {
            Clock.store(FirstTick + i, std::memory_order_relaxed);
            host.SendKey(SingKey, ReleasedOf(i), AltOf(i), WasDownOf(i));
            sent.store(i + 1, std::memory_order_relaxed);
        }
    });
    // Relaxed: an acquire here would order the keyboard thread's first writes before every pass
    // and hide part of the race from ThreadSanitizer.
    while (sent.load(std::memory_order_relaxed) == 0) std::this_thread::yield();

    uint32_t previous = 0;
    int mixed = 0, backwards = 0;
    for (int pass = 0; pass < Passes; ++pass) {
        Pass(0);
        // Between passes the test looks too, a few times, as another reader of the table would.
        for (int look = 0; look < LooksPerPass; ++look) {
            const KeyState s = KeyStateTable[SingKey];
            const uint32_t i = s.time - FirstTick;
            if (s.seen != 1 || (s.released != 0) != ReleasedOf(i) || (s.alt != 0) != AltOf(i) ||
                (s.wasDown != 0) != WasDownOf(i))
                ++mixed;
            // One writer: a later look never finds an older message.
            if (i < previous) ++backwards;
            previous = i;
        }
    }
    stop.store(true, std::memory_order_relaxed);
    keyboard.join();
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(backwards, 0);

    // Once the keyboard is quiet the table holds its last message, and the script acts on it.
    const uint32_t last = sent.load(std::memory_order_relaxed) - 1;  // the join ordered it
    EXPECT_EQ(KeyStateTable[SingKey].time, FirstTick + last);
    EXPECT_EQ(IsKeyDown(SingKey), !ReleasedOf(last));
    const int before = linesPlayed;
    Pass(0);
    EXPECT_EQ(linesPlayed - before, ReleasedOf(last) ? 0 : 1);
}

}  // namespace
}  // namespace wm::test
