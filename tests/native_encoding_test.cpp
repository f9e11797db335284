#include <gtest/gtest.h>

#include "fixture.h"
#include "host/natives.h"

namespace wm::test {
namespace {

// Runs one native call from the script's side of the seam, outside the loop.
class EncodingTest : public ScriptTest {
protected:
    void SetUp() override { Load(); }
};

TEST_F(EncodingTest, EachArgumentTypeHasItsOwnSlotLayout) {
    const char* name = "speech_params_force";
    Call(native::RandomInt, int32_t{-5}, 0.5f);
    Call(native::HashName, name);
    const auto calls = Calls(native::RandomInt);
    ASSERT_EQ(calls.size(), 1u);
    // A negative integer: its two's-complement low half, a zero high half.
    EXPECT_EQ(calls[0].raw[0], 0x00000000FFFFFFFBull);
    // A float: its bit pattern in the low half, never its integer value.
    EXPECT_EQ(calls[0].raw[1], 0x000000003F000000ull);
    // A pointer fills the whole slot.
    EXPECT_EQ(Calls(native::HashName)[0].raw[0], reinterpret_cast<uintptr_t>(name));
    EXPECT_EQ(Calls(native::HashName)[0].Str(0), "speech_params_force");
}

TEST_F(EncodingTest, ResultsAreReadAtOnceAndPositionsCopiedOut) {
    host.OnPosition(native::PedPosition, 1.5f, -2.25f, 100.0f);
    host.OnFloat(native::PedDrunkenness, 0.75f);
    const Vector3 p = Call<Vector3>(native::PedPosition, 7, 0, 0);
    // The next call overwrites the host's result area; the copy must not change.
    const float d = Call<float>(native::PedDrunkenness, 7);
    EXPECT_EQ(p.x, 1.5f);
    EXPECT_EQ(p.y, -2.25f);
    EXPECT_EQ(p.z, 100.0f);
    EXPECT_EQ(d, 0.75f);
}

TEST_F(EncodingTest, IntegerResultsAreTheLowHalfReadAsSigned) {
    host.On(native::RandomInt, [](const NativeArgs&) {
        NativeResult r;
        r.slots[0] = 0xDEADBEEFFFFFFFFEull;  // garbage above the 32-bit answer
        return r;
    });
    EXPECT_EQ(Call<int32_t>(native::RandomInt, 0, 10), -2);
}

TEST_F(EncodingTest, NullResultAreaReadsAsZero) {
    host.OnFloat(native::PedDrunkenness, 0.9f);
    host.OnPosition(native::PedPosition, 1, 2, 3);
    host.nullResultPointer = true;
    EXPECT_EQ(Call<float>(native::PedDrunkenness, 7), 0.0f);
    EXPECT_EQ(Call<int32_t>(native::RandomInt, 1, 2), 0);
    const Vector3 p = Call<Vector3>(native::PedPosition, 7, 0, 0);
    EXPECT_EQ(p.x, 0.0f);
    EXPECT_EQ(p.z, 0.0f);
}

TEST_F(EncodingTest, SpeechRecordHoldsItsEightSlots) {
    const SpeechLine line = MakeSpeechLine("BURP", nullptr, 0xCAFEF00Du);
    PlaySpeechLine(7, line);
    const auto calls = Calls(native::PlaySpeechLine);
    ASSERT_EQ(calls.size(), 1u);
    const standin::SpeechRecord& r = calls[0].speech.at(0);
    EXPECT_EQ(r.line, "BURP");
    EXPECT_FALSE(r.hasVoice);
    const std::array<uint64_t, 8> expected = {r.slots[0], 0, 0, 0xCAFEF00Du, 0, 1, 0, 0};
    EXPECT_EQ(r.slots, expected);
    EXPECT_EQ(host.malformedSlots, 0);
}

}  // namespace
}  // namespace wm::test
