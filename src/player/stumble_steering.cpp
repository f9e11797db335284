// The first section of every pass: the fall-pain setting, ped switch 1 at a handful of listed
// places while drunk, and the roll force that each held movement input puts on the player's body.
#include <cstdint>

#include "config/settings.h"
#include "player/stumble_steering.h"
#include "host/wrappers.h"
#include "host/drunk_levels.h"

namespace wm {

namespace {

// Places where a drunk player gets ped switch 1: the player's place id is compared with the
// place id at each of these positions.
constexpr Vector3 SwitchPlaces[] = {
    {-279.21127f, 779.71313f, 119.50399f},   {-322.39218f, 801.8988f, 117.8817f},
    {-285.35623f, 806.4428f, 119.38596f},    {2946.4626f, 1321.0967f, 44.820248f},
    {2722.4026f, -1229.9653f, 49.729916f},   {2550.6118f, -1164.6002f, 53.683525f},
    {2826.3032f, -1317.1896f, 46.755676f},   {2714.994f, -1285.4167f, 49.585575f},
    {1327.332f, -1292.2913f, 77.02489f},     {1324.6168f, -1321.2354f, 77.889854f},
    {-1792.2556f, -386.95657f, 160.33221f},  {-761.266f, -1290.6543f, 43.8577f},
    {-783.28827f, -1324.4221f, 43.88416f},   {-3685.2065f, -2624.5872f, -13.431159f},
    {-5488.1113f, -2938.348f, -0.38821745f}, {-5509.1426f, -2963.3171f, -0.630682f},
};

// Which way a force component points, in units of the chosen roll force.
enum class Push { None, Minus, Plus };

struct SteeringInput {
    const char* name;
    double heightLimit;  // above this the air force applies, otherwise the ground force
    Push first;
    Push second;
};

// Tested in this order. Left has its own, higher limit.
constexpr SteeringInput SteeringInputs[] = {
    {MoveLeftInput, 1.1, Push::None, Push::Minus},
    {MoveRightInput, 0.8, Push::None, Push::Plus},
    {MoveUpInput, 0.8, Push::Minus, Push::None},
    {MoveDownInput, 0.8, Push::Plus, Push::None},
};

// A force component from the integer setting. The negation is done in 64 bits, so the most
// negative setting turns into +2147483648.0 rather than overflowing.
float ForceComponent(Push push, int32_t force) {
    switch (push) {
        case Push::Minus: return static_cast<float>(-static_cast<int64_t>(force));
        case Push::Plus: return static_cast<float>(force);
        case Push::None: break;
    }
    return 0.0f;
}

void ApplyRollForce(Ped ped, float first, float second) {
    Call(native::ApplyForce, ped, 4, first, second, 0.0f, 0, 0, 0, 0, 1, 0, 1, 0, 0);
}

bool IsAtSwitchPlace(Ped ped) {
    const int32_t own = Call(native::PlaceIdOfPed, ped);
    // Every listed place is asked, even after a match.
    bool match = false;
    for (const Vector3& place : SwitchPlaces) {
        if (Call(native::PlaceIdAt, place.x, place.y, place.z) == own) match = true;
    }
    return match;
}

}  // namespace

std::span<const Vector3> SwitchPlaceList() { return SwitchPlaces; }

void UpdateStumbleSteering(const PlayerSample& player) {
    Call(native::SetFallPain, player.ped, GENERAL.FALL_PAIN_SCREAM);

    if (player.drunkenness >= ModeratelyDrunkFrom && IsAtSwitchPlace(player.ped)) SetPedSwitch(player.ped, PlaceSwitch);

    if (Call(native::PedStateQuery, player.ped) != 0) return;

    // Last pass's height, widened: a height equal to a limit counts as on the ground.
    const double height = player.heightAboveGround;
    for (const SteeringInput& input : SteeringInputs) {
        const uint32_t inputHash = HashName(input.name);
        if (Call(native::ControlActive, 0, inputHash) == 0) continue;
        const int32_t force = height > input.heightLimit ? GENERAL.ROLL_FORCE_AIR : GENERAL.ROLL_FORCE_GROUND;
        ApplyRollForce(player.ped, ForceComponent(input.first, force), ForceComponent(input.second, force));
    }
}

}  // namespace wm
