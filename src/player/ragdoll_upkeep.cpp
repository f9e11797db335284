// The ragdoll upkeep, on the upkeep tick: the game is told whether the player holds a vomiting
// pose, and a drunk player whom the game's own stumble has hold of is knocked down.
#include "player/ragdoll_upkeep.h"

#include "host/script.h"
#include "host/wrappers.h"
#include "host/drunk_levels.h"

namespace wm {

void RunRagdollUpkeep() {
    const bool vomiting = IsPlayingAnimation(PlayerPed, BraceWallDictionary, BraceWallClip) ||
                          IsPlayingAnimation(PlayerPed, PukeDictionary, PukeClip);
    Call(native::SetVomitPose, PlayerPed, vomiting ? 1 : 0);
    if (PlayerDrunkenness >= ModeratelyDrunkFrom && PedTest(native::PedStateQuery, PlayerPed))
        RequestFall(PlayerPed, StumbleFallStayDownMs, StumbleFallSecondMs);
}

}  // namespace wm
