// Every native the script calls, declared once: its hash, a readable name, the kind of each
// argument slot and the kind of its result.
//
// From the one list below come
//   - the script's named natives, `native::PedDrunkenness` and so on: typed descriptors whose type
//     carries the argument and result kinds, so that Call (host/natives.h) knows the result type
//     and refuses to compile a call whose arguments do not match;
//   - NativeCatalog, the same facts as plain data, which the stand-in host, the benchmarks and the
//     simulator read to decode and render recorded calls.
//
// Argument kinds, one letter per slot:
//   i  32-bit integer, handle, hash or flag (low half; the high half is zero)
//   f  32-bit float by bit pattern (low half; the high half is zero)
//   s  pointer to a NUL-terminated string
//   r  pointer to a speech-line record (eight 8-byte slots)
//   o  pointer to a float the native writes
// Result kinds: None (none used), Int (32-bit integer), Float, Position (three float slots).
#pragma once

#include <cstddef>
#include <cstdint>

namespace wm {

enum class ResultKind : char { None = 'n', Int = 'i', Float = 'f', Position = 'v' };

// A string literal usable as a template argument: a native's argument kinds, in its type.
template <std::size_t N>
struct KindString {
    char text[N];

    constexpr KindString(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) text[i] = s[i];
    }
    static constexpr std::size_t size() { return N - 1; }
};

constexpr bool IsArgumentKind(char k) { return k == 'i' || k == 'f' || k == 's' || k == 'r' || k == 'o'; }

// A native as the script names it. Natives with the same argument and result kinds share a type,
// so a helper can take any one of them (PedTest takes any yes-or-no test of a ped). It reads as
// its hash wherever a hash is wanted: the stand-in's handlers, recorded calls, switch labels.
template <ResultKind Result, KindString Args>
struct Native {
    static_assert([] {
        for (std::size_t i = 0; i < Args.size(); ++i)
            if (!IsArgumentKind(Args.text[i])) return false;
        return true;
    }(), "an argument kind is one of i, f, s, r, o");

    uint64_t hash;

    constexpr operator uint64_t() const { return hash; }
};

// One native as plain data: the letters of its argument kinds and of its result kind ('n', 'i',
// 'f' or 'v').
struct NativeInfo {
    uint64_t hash;
    const char* name;
    const char* args;
    char result;
};

// Names describe what the script uses each native for.
//   name              hash                arguments          result
#define WM_NATIVES(X)                                                   \
    X(GameTimer,        0x4F67E8ECA7D3F667, "",               Int)      \
    X(GetPlayerPed,     0x096275889B8E0EE0, "",               Int)      \
    X(GetPlayerId,      0x217E9DC48139933D, "",               Int)      \
    X(PedDrunkenness,   0x6FB76442469ABD68, "i",              Float)    \
    X(RandomInt,        0xD53343AA4FB7DD28, "ii",             Int)      \
    X(HashName,         0xFD340785ADF8CFB7, "s",              Int)      \
    X(PlaySpeechLine,   0x8E04FEDD28D42462, "ir",             None)     \
    X(PedHasModel,      0xC9D55B1A358A5BF7, "ii",             Int)      \
    X(PedStateA,        0x2A74E1D5F2F00EEC, "i",              Int)      \
    X(PedStateB,        0x47E4E977581C5B55, "i",              Int)      \
    X(PedIsRiding,      0x460BC76A0E10655E, "i",              Int)      \
    X(PedStateC,        0x84D0BF2B21862059, "i",              Int)      \
    X(PedStateD,        0x1D46B417F926D34D, "i",              Int)      \
    X(PedStateE,        0x886E37EC497200B6, "ii",             Int)      \
    X(StopScreenEffect, 0xB4FD7446BAB2F394, "s",              None)     \
    X(IsSuspended,      0x71D4BF5890659B0C, "",               Int)      \
    X(IsMissionActive,  0xB15CD1CF58771DE1, "",               Int)      \
    X(PlayerReadyA,     0x7964097FCE4C244B, "i",              Int)      \
    X(PlayerReadyB,     0x20389408F0E93B9A, "",               Int)      \
    X(PedAtPosition,    0x5E58342602E94718, "iffffffiii",     Int)      \
    X(SetFallPain,      0xA9A41C1E940FB0E8, "ii",             None)     \
    X(PlaceIdOfPed,     0xB417689857646F61, "i",              Int)      \
    X(PlaceIdAt,        0xCDD36C9E5C469070, "fff",            Int)      \
    X(SetPedSwitchOn,   0xC1E8A365BF3B29F2, "iii",            None)     \
    X(PedStateQuery,    0xCEDABC5900A0BF97, "i",              Int)      \
    X(ControlActive,    0xF3A21BCD95725A4A, "ii",             Int)      \
    X(ApplyForce,       0xF15E8F5D333F09C4, "iifffiiiiiiiii", None)     \
    X(PedIsSpeaking,    0x729072355FA39EC9, "i",              Int)      \
    X(SpeechTestA,      0xBDD9C235D8D1052E, "i",              Int)      \
    X(SpeechTestB,      0x4E209B2C1EAD5159, "i",              Int)      \
    X(PlayAnim,         0xEA47FE3719165B94, "issffiifiiiii",  None)     \
    X(IsPlayingAnim,    0xDEE49D5CA6C49148, "issi",           Int)      \
    X(PedPosition,      0xA86D5F069399F44D, "iii",            Position) \
    X(OffsetFromPed,    0x1899F328B0E12848, "ifff",           Position) \
    X(GroundHeight,     0x24FA4267BB8D2431, "fffoi",          None)     \
    X(Distance,         0x2A488C176D52CCA5, "ffffff",         Float)    \
    X(RequestAnimDict,  0xA862A2AD321F94B4, "s",              None)     \
    X(AnimDictLoaded,   0x27FF6FE8009B40CA, "s",              Int)      \
    X(SetVomitPose,     0x9D64D7405520E3D3, "ii",             None)     \
    X(MakePedFall,      0xAE99FB955581844A, "iiiiiii",        Int)      \
    X(BeforeBarFall,    0xAAA34F8A7CB32098, "iii",            None)     \
    X(PedIsRunningA,    0xC5286FFC176F28A2, "i",              Int)      \
    X(PedIsRunningB,    0x57E457CD2C0FC168, "i",              Int)      \
    X(PedSpeed,         0xFB6BA510A533DF81, "i",              Float)    \
    X(RemoveFromRoster, 0x7D5B1F88E7504BBA, "i",              Int)      \
    X(SaloonDining,     0x7423F7835770F619, "i",              None)

// Notes on single natives: PedStateE's second argument is always 1; PlayerReadyA answers non-zero
// and PlayerReadyB zero when the player is ready; SpeechTestA answers non-zero and SpeechTestB
// zero when a line may start.
namespace native {
#define WM_DECLARE_NATIVE(name, hash, args, result) inline constexpr Native<ResultKind::result, args> name{hash};
WM_NATIVES(WM_DECLARE_NATIVE)
#undef WM_DECLARE_NATIVE
}  // namespace native

inline constexpr NativeInfo NativeCatalog[] = {
#define WM_CATALOG_ENTRY(name, hash, args, result) {hash, #name, args, static_cast<char>(ResultKind::result)},
    WM_NATIVES(WM_CATALOG_ENTRY)
#undef WM_CATALOG_ENTRY
};

static_assert([] {
    for (const NativeInfo& a : NativeCatalog)
        for (const NativeInfo& b : NativeCatalog)
            if (&a != &b && a.hash == b.hash) return false;
    return true;
}(), "every native is listed once");

#undef WM_NATIVES

}  // namespace wm
