/*
 * Each wrapper fills in the fixed arguments of one native and passes the varying ones through
 * Call, whose kind check rejects a mismatched argument count or type at compile time.
 */
#include "host/wrappers.h"

namespace wm {

int32_t RequestFall(Ped ped, int32_t stayDownMs, int32_t secondMs) {
    return Call(native::MakePedFall, ped, stayDownMs, secondMs, 0, 1, 1, 0);
}

void PlayAnimation(Ped ped, const char* dictionary, const char* clip, int32_t durationMs) {
    // The literals 0.5f, 0.5f and 0.0f must stay floats: an integer literal in their place would
    // change the argument kind and stop the call compiling.
    Call(native::PlayAnim, ped, dictionary, clip, 0.5f, 0.5f, durationMs, 1, 0.0f, 0, 0, 0, 0, 0);
}

bool IsPlayingAnimation(Ped ped, const char* dictionary, const char* clip) {
    return Call(native::IsPlayingAnim, ped, dictionary, clip, 1) != 0;
}

Vector3 GetPedPosition(Ped ped, int32_t a, int32_t b) {
    return Call(native::PedPosition, ped, a, b);
}

Vector3 GetOffsetFromPed(Ped ped, float x, float y) {
    return Call(native::OffsetFromPed, ped, x, y, 0.0f);
}

float GetGroundHeight(float x, float y, float z, int32_t flag, float ifNoGround) {
    float height = ifNoGround;
    // The height is passed by address, which encodes as an output slot rather than a float value.
    Call(native::GroundHeight, x, y, z, &height, flag);
    return height;
}

float GetDistance(float x1, float y1, float z1, float x2, float y2, float z2) {
    return Call(native::Distance, x1, y1, z1, x2, y2, z2);
}

void SetPedSwitch(Ped ped, int32_t number) { Call(native::SetPedSwitchOn, ped, number, 1); }

uint64_t ReadGlobal(int32_t index) {
    const uint64_t* slot = Host.getGlobalPtr(index);
    return slot ? *slot : 0u;
}

void WriteGlobal(int32_t index, uint64_t value) {
    if (uint64_t* slot = Host.getGlobalPtr(index)) *slot = value;
}

}  // namespace wm
