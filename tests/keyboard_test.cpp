#include <gtest/gtest.h>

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
    for (const KeyState& k : KeyStateTable) EXPECT_EQ(k.seen, 0);
}

TEST_F(KeyboardTest, HandlerKeepsTheMessageFlags) {
    host.tickCount = 777;
    host.SendKey(65, /*released=*/false, /*alt=*/true, /*wasDown=*/true);
    EXPECT_EQ(KeyStateTable[65].time, 777u);
    EXPECT_EQ(KeyStateTable[65].alt, 1);
    EXPECT_EQ(KeyStateTable[65].wasDown, 1);
    EXPECT_EQ(KeyStateTable[65].released, 0);
    EXPECT_TRUE(IsKeyDown(65));
    EXPECT_FALSE(IsKeyDown(66));
}

}  // namespace
}  // namespace wm::test
