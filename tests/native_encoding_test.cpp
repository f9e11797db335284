#include <gtest/gtest.h>

#include <type_traits>

#include "fixture.h"
#include "host/natives.h"
#include "host/wrappers.h"

namespace wm::test {
namespace {

// Whether Call accepts these argument types for this native.
template <auto N, class... Args>
concept CallCompiles = requires(Args... args) { Call(N, args...); };

// A call compiles only with the declared number of arguments, each of its declared kind, and its
// result has the declared type.
static_assert(CallCompiles<native::RandomInt, int32_t, int32_t>);
static_assert(CallCompiles<native::PedHasModel, Ped, uint32_t>);
static_assert(CallCompiles<native::SetFallPain, Ped, bool>);
static_assert(CallCompiles<native::GroundHeight, float, float, float, float*, int32_t>);
static_assert(CallCompiles<native::PlaySpeechLine, Ped, const SpeechLine*>);
static_assert(!CallCompiles<native::RandomInt, int32_t>);                    // too few
static_assert(!CallCompiles<native::RandomInt, int32_t, int32_t, int32_t>);  // too many
static_assert(!CallCompiles<native::GameTimer, int32_t>);
static_assert(!CallCompiles<native::RandomInt, int32_t, float>);             // a float for an integer
static_assert(!CallCompiles<native::PlaceIdAt, float, int32_t, float>);      // an integer for a float
static_assert(!CallCompiles<native::PlaceIdAt, float, double, float>);       // no slot layout for double
static_assert(!CallCompiles<native::PedHasModel, Ped, int64_t>);             // nor for 64-bit integers
static_assert(!CallCompiles<native::HashName, Ped>);                         // an integer for a string
static_assert(!CallCompiles<native::GroundHeight, float, float, float, const float*, int32_t>);
static_assert(!CallCompiles<native::PlaySpeechLine, Ped, const char*>);      // a string for a record
static_assert(std::is_same_v<decltype(Call(native::IsPlayingAnim, 1, "d", "c", 1)), int32_t>);
static_assert(std::is_same_v<decltype(Call(native::PedSpeed, 1)), float>);
static_assert(std::is_same_v<decltype(Call(native::PedPosition, 1, 0, 0)), Vector3>);
static_assert(std::is_same_v<decltype(Call(native::SetVomitPose, 1, 0)), void>);

// Runs one native call from the script's side of the seam, outside the loop.
class EncodingTest : public ScriptTest {
protected:
    void SetUp() override { Load(); }
};

TEST_F(EncodingTest, EachArgumentTypeHasItsOwnSlotLayout) {
    const char* name = "speech_params_force";
    Call(native::OffsetFromPed, int32_t{-5}, 0.5f, 0.0f, 0.0f);
    Call(native::HashName, name);
    const auto calls = Calls(native::OffsetFromPed);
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
    const Vector3 p = Call(native::PedPosition, 7, 0, 0);
    // The next call overwrites the host's result area; the copy must not change.
    const float d = Call(native::PedDrunkenness, 7);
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
    EXPECT_EQ(Call(native::RandomInt, 0, 10), -2);
}

TEST_F(EncodingTest, NullResultAreaReadsAsZero) {
    host.OnFloat(native::PedDrunkenness, 0.9f);
    host.OnPosition(native::PedPosition, 1, 2, 3);
    host.nullResultPointer = true;
    EXPECT_EQ(Call(native::PedDrunkenness, 7), 0.0f);
    EXPECT_EQ(Call(native::RandomInt, 1, 2), 0);
    const Vector3 p = Call(native::PedPosition, 7, 0, 0);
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
