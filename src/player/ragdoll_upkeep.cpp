// The ragdoll upkeep, on the upkeep tick: the game is told whether the player holds a vomiting
// pose, and a drunk player whom the game's own stumble has hold of is knocked down.
#include "player/ragdoll_upkeep.h"

#include "host/wrappers.h"
#include "host/drunk_levels.h"

namespace wm {

void RunRagdollUpkeep(const PlayerSample& player) {
    Call(native::SetVomitPose, player.ped, IsVomiting(player.ped) ? 1 : 0);
    if (player.drunkenness >= ModeratelyDrunkFrom && PedTest(native::PedStateQuery, player.ped))
        RequestFall(player.ped, StumbleFallStayDownMs, StumbleFallSecondMs);
}

}  // namespace wm
