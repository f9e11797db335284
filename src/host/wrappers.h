// Named wrappers around the natives that several sections call, the player's and the bystanders'
// alike. Each takes only the arguments that vary; the fixed ones are written here once.
#pragma once

#include <cstdint>

#include "host/natives.h"

namespace wm {

// The two vomiting animations. The clip names differ in case and are passed exactly as written.
inline constexpr const char* PukeDictionary = "amb_misc@world_human_puke@male_a@base";
inline constexpr const char* PukeClip = "BASE";
inline constexpr const char* BraceWallDictionary = "amb_rest_drunk@world_human_drunk_brace_wall@vomit@male_a@base";
inline constexpr const char* BraceWallClip = "base";
// The line a ped says as it starts to vomit, the player's and the bystanders' alike.
inline constexpr const char* VomitLine = "VOMIT";

inline int32_t GameTime() { return Call(native::GameTimer); }
inline Ped GetPlayerPed() { return Call(native::GetPlayerPed); }
inline float GetPedDrunkenness(Ped ped) { return Call(native::PedDrunkenness, ped); }
inline int32_t RandomInt(int32_t min, int32_t max) { return Call(native::RandomInt, min, max); }
// Hashed afresh at every use; the script never caches a hash. The hash is the result's bits.
inline uint32_t HashName(const char* name) { return static_cast<uint32_t>(Call(native::HashName, name)); }
inline void PlaySpeechLine(Ped ped, const SpeechLine& line) { Call(native::PlaySpeechLine, ped, &line); }
inline bool PedHasModel(Ped ped, uint32_t modelHash) { return Call(native::PedHasModel, ped, modelHash) != 0; }

// Any of the natives that ask one thing of a ped and answer non-zero for yes.
using PedQuery = Native<ResultKind::Int, "i">;
inline bool PedTest(PedQuery query, Ped ped) { return Call(query, ped) != 0; }

// Knocks a ped to the ground for stayDownMs. The native's result is handed back; no caller uses it.
int32_t RequestFall(Ped ped, int32_t stayDownMs, int32_t secondMs);

void PlayAnimation(Ped ped, const char* dictionary, const char* clip, int32_t durationMs);
bool IsPlayingAnimation(Ped ped, const char* dictionary, const char* clip);

Vector3 GetPedPosition(Ped ped, int32_t a, int32_t b);
Vector3 GetOffsetFromPed(Ped ped, float x, float y);

// The ground height below a point. The native's own answer is never looked at; only the float it
// writes counts, and that float starts as ifNoGround so a probe that finds nothing still gives a
// defined height.
float GetGroundHeight(float x, float y, float z, int32_t flag, float ifNoGround);

float GetDistance(float x1, float y1, float z1, float x2, float y2, float z2);

// Switches a numbered ped switch on.
void SetPedSwitch(Ped ped, int32_t number);

// Whether the ped is playing either vomiting animation: braced against a wall, asked first, or bent
// over. The second is asked only when the first answers no.
inline bool IsVomiting(Ped ped) {
    return IsPlayingAnimation(ped, BraceWallDictionary, BraceWallClip) || IsPlayingAnimation(ped, PukeDictionary, PukeClip);
}

// Reads and writes of a script global. A null slot from the host reads as 0 and takes no write.
uint64_t ReadGlobal(int32_t index);
void WriteGlobal(int32_t index, uint64_t value);

}  // namespace wm
