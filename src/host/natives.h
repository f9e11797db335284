// Calling the game's native functions through the host.
//
// A native call is nativeInit(hash), one nativePush64 per argument, then nativeCall(). Every
// argument travels in one 64-bit slot, and the slot's layout is chosen by the C++ type of the
// argument, so a float can never be pushed as an integer by mistake:
//   - 32-bit integers, handles, hashes and bools: zero-extended into the low half;
//   - float: its IEEE-754 bit pattern in the low half, high half zero;
//   - pointers (strings, records, output floats): the whole slot.
// Results are read at once, before any other native call can overwrite the host's result area.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "host/host_api.h"

namespace wm {

using Ped = int32_t;

struct Vector3 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

// The record a speech native reads: eight 8-byte slots. Zero-initialised, so the halves the
// game does not look at are zero too.
struct SpeechLine {
    uint64_t slots[8] = {};
};

// Fills a speech-line record: line name, voice name (or null), 0, parameter-set hash, 0, 1, 0, 0.
SpeechLine MakeSpeechLine(const char* line, const char* voice, uint32_t paramsHash);

namespace native {
// Names describe what the script uses each native for.
inline constexpr uint64_t GameTimer = 0x4F67E8ECA7D3F667;
inline constexpr uint64_t GetPlayerPed = 0x096275889B8E0EE0;
inline constexpr uint64_t GetPlayerId = 0x217E9DC48139933D;
inline constexpr uint64_t PedDrunkenness = 0x6FB76442469ABD68;
inline constexpr uint64_t RandomInt = 0xD53343AA4FB7DD28;
inline constexpr uint64_t HashName = 0xFD340785ADF8CFB7;
inline constexpr uint64_t PlaySpeechLine = 0x8E04FEDD28D42462;
inline constexpr uint64_t PedHasModel = 0xC9D55B1A358A5BF7;
inline constexpr uint64_t PedStateA = 0x2A74E1D5F2F00EEC;
inline constexpr uint64_t PedStateB = 0x47E4E977581C5B55;
inline constexpr uint64_t PedIsRiding = 0x460BC76A0E10655E;
inline constexpr uint64_t PedStateC = 0x84D0BF2B21862059;
inline constexpr uint64_t PedStateD = 0x1D46B417F926D34D;
inline constexpr uint64_t PedStateE = 0x886E37EC497200B6;  // second argument always 1
inline constexpr uint64_t StopScreenEffect = 0xB4FD7446BAB2F394;
inline constexpr uint64_t IsSuspended = 0x71D4BF5890659B0C;
inline constexpr uint64_t IsMissionActive = 0xB15CD1CF58771DE1;
inline constexpr uint64_t PlayerReadyA = 0x7964097FCE4C244B;  // non-zero when ready
inline constexpr uint64_t PlayerReadyB = 0x20389408F0E93B9A;  // zero when ready
inline constexpr uint64_t PedAtPosition = 0x5E58342602E94718;
inline constexpr uint64_t SetFallPain = 0xA9A41C1E940FB0E8;
inline constexpr uint64_t PlaceIdOfPed = 0xB417689857646F61;
inline constexpr uint64_t PlaceIdAt = 0xCDD36C9E5C469070;
inline constexpr uint64_t SetPedSwitchOn = 0xC1E8A365BF3B29F2;
inline constexpr uint64_t PedStateQuery = 0xCEDABC5900A0BF97;
inline constexpr uint64_t ControlActive = 0xF3A21BCD95725A4A;
inline constexpr uint64_t ApplyForce = 0xF15E8F5D333F09C4;
inline constexpr uint64_t PedIsSpeaking = 0x729072355FA39EC9;
inline constexpr uint64_t SpeechTestA = 0xBDD9C235D8D1052E;  // non-zero allows a line
inline constexpr uint64_t SpeechTestB = 0x4E209B2C1EAD5159;  // zero allows a line
inline constexpr uint64_t PlayAnim = 0xEA47FE3719165B94;
inline constexpr uint64_t IsPlayingAnim = 0xDEE49D5CA6C49148;
inline constexpr uint64_t PedPosition = 0xA86D5F069399F44D;
inline constexpr uint64_t OffsetFromPed = 0x1899F328B0E12848;
inline constexpr uint64_t GroundHeight = 0x24FA4267BB8D2431;
inline constexpr uint64_t Distance = 0x2A488C176D52CCA5;
inline constexpr uint64_t RequestAnimDict = 0xA862A2AD321F94B4;
inline constexpr uint64_t AnimDictLoaded = 0x27FF6FE8009B40CA;
inline constexpr uint64_t SetVomitPose = 0x9D64D7405520E3D3;
inline constexpr uint64_t MakePedFall = 0xAE99FB955581844A;
inline constexpr uint64_t BeforeBarFall = 0xAAA34F8A7CB32098;
inline constexpr uint64_t PedIsRunningA = 0xC5286FFC176F28A2;
inline constexpr uint64_t PedIsRunningB = 0x57E457CD2C0FC168;
inline constexpr uint64_t PedSpeed = 0xFB6BA510A533DF81;
inline constexpr uint64_t RemoveFromRoster = 0x7D5B1F88E7504BBA;
inline constexpr uint64_t SaloonDining = 0x7423F7835770F619;
}  // namespace native

// Script globals the script touches.
inline constexpr int32_t DrunkLevelGlobalIndex = 1935445;
inline constexpr int32_t ClearedGlobalIndex = 1935465;

namespace detail {

inline uint64_t Encode(int32_t v) { return static_cast<uint32_t>(v); }
inline uint64_t Encode(uint32_t v) { return v; }
inline uint64_t Encode(bool v) { return v ? 1u : 0u; }
inline uint64_t Encode(float v) { return std::bit_cast<uint32_t>(v); }
inline uint64_t Encode(const char* v) { return reinterpret_cast<uintptr_t>(v); }
inline uint64_t Encode(const SpeechLine* v) { return reinterpret_cast<uintptr_t>(v); }
inline uint64_t Encode(float* v) { return reinterpret_cast<uintptr_t>(v); }
// Anything else (double, 64-bit integers, other pointers) has no agreed slot layout.
template <class T>
uint64_t Encode(T) = delete;

template <class R>
R Decode(const uint64_t* r);

template <>
inline int32_t Decode<int32_t>(const uint64_t* r) {
    return r ? static_cast<int32_t>(static_cast<uint32_t>(r[0])) : 0;
}
template <>
inline uint32_t Decode<uint32_t>(const uint64_t* r) {
    return r ? static_cast<uint32_t>(r[0]) : 0u;
}
template <>
inline float Decode<float>(const uint64_t* r) {
    return r ? std::bit_cast<float>(static_cast<uint32_t>(r[0])) : 0.0f;
}
template <>
inline Vector3 Decode<Vector3>(const uint64_t* r) {
    if (!r) return {};
    return {std::bit_cast<float>(static_cast<uint32_t>(r[0])),
            std::bit_cast<float>(static_cast<uint32_t>(r[1])),
            std::bit_cast<float>(static_cast<uint32_t>(r[2]))};
}

}  // namespace detail

// Calls a native and reads its result as R at once (void: the result is ignored). A null result
// area reads as zero.
//
// Every slot is encoded before the first host call, and the push function is read once after
// nativeInit: a float then travels as its bit pattern in an integer register instead of being
// parked on the stack across each host call, and the pushes are a straight run of calls through one
// register. The host still sees init, each slot in order, then the call.
template <class R = void, class... Args>
R Call(uint64_t hash, Args... args) {
    const uint64_t slots[sizeof...(Args) + 1] = {detail::Encode(args)..., 0};
    Host.nativeInit(hash);
    const auto push = Host.nativePush64;
    [&]<std::size_t... I>(std::index_sequence<I...>) { (push(slots[I]), ...); }(std::index_sequence_for<Args...>{});
    uint64_t* result = Host.nativeCall();
    if constexpr (std::is_void_v<R>) {
        (void)result;
    } else {
        return detail::Decode<R>(result);
    }
}

// ---- Natives shared by several sections ----

inline int32_t GameTime() { return Call<int32_t>(native::GameTimer); }
inline Ped GetPlayerPed() { return Call<Ped>(native::GetPlayerPed); }
inline float GetPedDrunkenness(Ped ped) { return Call<float>(native::PedDrunkenness, ped); }
inline int32_t RandomInt(int32_t min, int32_t max) {
    return Call<int32_t>(native::RandomInt, min, max);
}
// Hashed afresh at every use; the script never caches a hash.
inline uint32_t HashName(const char* name) { return Call<uint32_t>(native::HashName, name); }
inline void PlaySpeechLine(Ped ped, const SpeechLine& line) {
    Call(native::PlaySpeechLine, ped, &line);
}
inline bool PedHasModel(Ped ped, uint32_t modelHash) {
    return Call<int32_t>(native::PedHasModel, ped, modelHash) != 0;
}
inline bool PedTest(uint64_t hash, Ped ped) { return Call<int32_t>(hash, ped) != 0; }

}  // namespace wm
