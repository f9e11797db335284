// Calling the game's native functions through the host.
//
// Which natives there are, and the kinds of their arguments and results, is declared once in
// host/native_table.h. A native call is nativeInit(hash), one nativePush64 per argument, then
// nativeCall(). Every argument travels in one 64-bit slot, and the slot's layout is chosen by the
// C++ type of the argument, so a float can never be pushed as an integer by mistake:
//   - 32-bit integers, handles, hashes and bools: zero-extended into the low half;
//   - float: its IEEE-754 bit pattern in the low half, high half zero;
//   - pointers (strings, records, output floats): the whole slot.
// Results are read at once, before any other native call can overwrite the host's result area.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "host/host_api.h"
#include "host/native_table.h"
#include "host/native_transport.h"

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

// The argument kind each C++ type is encoded as. Anything else (double, 64-bit integers, other
// pointers) has no agreed slot layout and matches no kind.
template <class T>
inline constexpr char KindOf = '?';
template <>
inline constexpr char KindOf<int32_t> = 'i';
template <>
inline constexpr char KindOf<uint32_t> = 'i';
template <>
inline constexpr char KindOf<bool> = 'i';
template <>
inline constexpr char KindOf<float> = 'f';
template <>
inline constexpr char KindOf<const char*> = 's';
template <>
inline constexpr char KindOf<const SpeechLine*> = 'r';
template <>
inline constexpr char KindOf<float*> = 'o';

// True when the arguments are as many as the declared kinds and each has its declared kind.
template <KindString Kinds, class... Args>
constexpr bool ArgumentsMatch() {
    if (sizeof...(Args) != Kinds.size()) return false;
    const char given[] = {KindOf<Args>..., '\0'};
    for (std::size_t i = 0; i < Kinds.size(); ++i)
        if (given[i] != Kinds.text[i]) return false;
    return true;
}

template <ResultKind K>
struct ResultOf;
template <>
struct ResultOf<ResultKind::None> {
    using type = void;
};
template <>
struct ResultOf<ResultKind::Int> {
    using type = int32_t;
};
template <>
struct ResultOf<ResultKind::Float> {
    using type = float;
};
template <>
struct ResultOf<ResultKind::Position> {
    using type = Vector3;
};

template <class R>
R Decode(const uint64_t* r);

template <>
inline int32_t Decode<int32_t>(const uint64_t* r) {
    return r ? static_cast<int32_t>(static_cast<uint32_t>(r[0])) : 0;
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

// Calls a native and reads its result at once, as the type its declaration names (none: the
// result is ignored). A null result area reads as zero. A call whose arguments differ from the
// declaration in number or in kind does not compile.
//
// Every slot is encoded before the first host call: a float then travels as its bit pattern in an
// integer register instead of being parked on the stack across each host call. How the slots reach
// the host is host/native_transport.h's business.
template <ResultKind Result, KindString Kinds, class... Args>
    requires(detail::ArgumentsMatch<Kinds, Args...>())
WM_NATIVE_CALL_INLINE typename detail::ResultOf<Result>::type Call(Native<Result, Kinds> called, Args... args) {
    using R = typename detail::ResultOf<Result>::type;
    const uint64_t slots[sizeof...(Args) + 1] = {detail::Encode(args)..., 0};
    uint64_t* result = detail::TransmitNative<sizeof...(Args)>(called.hash, slots);
    if constexpr (std::is_void_v<R>) {
        (void)result;
    } else {
        return detail::Decode<R>(result);
    }
}

}  // namespace wm
