// The air ragdoll, in every unsuspended pass: the air-ragdoll switch for a player in the falling
// state high above the ground (as measured last pass) and for every listed bystander in that state
// that the game also reports in the air; then the player's height above the ground, which the next
// pass's steering and air-ragdoll checks read.
#include "player/air_ragdoll.h"

#include "bystanders/roster.h"
#include "config/settings.h"
#include "host/wrappers.h"

namespace wm {

namespace {

inline constexpr double AirHeight = 0.8;

}  // namespace

void RunAirRagdoll(PlayerSample& player, const RosterState& roster) {
    // The height is last pass's; compared widened, so the float nearest 0.8 (just above it) counts.
    if (GENERAL.AIR_RAGDOLL && PedTest(native::PedStateB, player.ped) &&
        static_cast<double>(player.heightAboveGround) > AirHeight)
        SetPedSwitch(player.ped, AirRagdollSwitch);

    for (const Bystander& b : roster.bystanders) {
        if (PedTest(native::PedStateB, b.ped) && Call(native::PedStateE, b.ped, 1) != 0)
            SetPedSwitch(b.ped, AirRagdollSwitch);
    }

    // Where the probe finds no ground the output keeps the ped's own z, so the height reads 0.
    const Vector3 p = GetPedPosition(player.ped, 1, 1);
    const float ground = GetGroundHeight(p.x, p.y, p.z, 1, p.z);
    player.heightAboveGround = p.z - ground;
}

}  // namespace wm
