#include <gtest/gtest.h>

#include <limits>

#include "fixture.h"
#include "host/keyboard.h"

namespace wm::test {
namespace {

class KeyboardTest : public ScriptTest {
protected:
    void SetUp() override { Load(); }
    void Press(uint32_t key) { host.SendKey(key, /*released=*/false); }
    void Release(uint32_t key) { host.SendKey(key, /*released=*/true); }
};

TEST_F(KeyboardTest, HeldKeyIsDownUntilReleasedOrFiveSecondsPass) {
    host.tickCount = 20000;
    Press(84);
    EXPECT_TRUE(IsKeyDown(84));
    host.tickCount = 24999;
    EXPECT_TRUE(IsKeyDown(84));
    host.tickCount = 25000;  // 5000 ms after the latest key-down message
    EXPECT_FALSE(IsKeyDown(84));
    Press(84);  // auto-repeat restarts the window
    host.tickCount = 29000;
    EXPECT_TRUE(IsKeyDown(84));
    Release(84);
    EXPECT_FALSE(IsKeyDown(84));
}

TEST_F(KeyboardTest, KeyThatNeverProducedAMessageIsUp) {
    // Right after system start the tick count is below 5000; an empty entry still means up.
    for (uint32_t tick : {0u, 1u, 4999u, 100000u}) {
        host.tickCount = tick;
        EXPECT_FALSE(IsKeyDown(84)) << tick;
    }
}

TEST_F(KeyboardTest, WindowHoldsAcrossTheTickCountWrap) {
    host.tickCount = 0xFFFFFFFFu - 1000;  // pressed 1001 ms before the wrap
    Press(84);
    host.tickCount = 2000;  // 3001 ms later, after the wrap
    EXPECT_TRUE(IsKeyDown(84));
    host.tickCount = 3998;  // 4999 ms
    EXPECT_TRUE(IsKeyDown(84));
    host.tickCount = 3999;  // 5000 ms
    EXPECT_FALSE(IsKeyDown(84));
}

TEST_F(KeyboardTest, CodesFrom255UpAreIgnoredAndNeverDown) {
    for (uint32_t key : {255u, 256u, 65535u, 0xFFFFFFFFu}) {
        Press(key);
        EXPECT_FALSE(IsKeyDown(key)) << key;
    }
    // Nothing in the table changed.
    for (uint32_t key = 0; key < KeyCount; ++key) EXPECT_EQ(KeyStateTable[key].seen, 0) << key;
}

TEST_F(KeyboardTest, HandlerKeepsTheWholeMessage) {
    // Flags as the host may hand them: any nonzero value is set.
    struct Case {
        uint32_t tick;
        int32_t alt, wasDown, isUp;
        bool down;
    };
    const Case cases[] = {
        {777, 1, 1, 0, true},
        {0, 0, 0, 0, true},
        {0xFFFFFFFFu, 0, 1, 1, false},
        {4242, -1, 0, 2, false},
        {123456, 0, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(), false},
        {99, 7, -7, 0, true},
    };
    for (const Case& c : cases) {
        host.tickCount = c.tick;
        RecordKeyEvent(65, /*repeats=*/3, /*scanCode=*/30, /*extended=*/1, c.alt, c.wasDown, c.isUp);
        const KeyState s = KeyStateTable[65];
        EXPECT_EQ(s.time, c.tick) << c.tick;
        EXPECT_EQ(s.alt, c.alt != 0 ? 1 : 0) << c.tick;
        EXPECT_EQ(s.wasDown, c.wasDown != 0 ? 1 : 0) << c.tick;
        EXPECT_EQ(s.released, c.isUp != 0 ? 1 : 0) << c.tick;
        EXPECT_EQ(s.seen, 1) << c.tick;
        EXPECT_EQ(IsKeyDown(65), c.down) << c.tick;
        // Only that key's entry was written.
        EXPECT_EQ(KeyStateTable[64].seen, 0);
        EXPECT_EQ(KeyStateTable[66].seen, 0);
        EXPECT_FALSE(IsKeyDown(66));
    }
}

}  // namespace
}  // namespace wm::test
