// The dining check, on the dining tick: while the player is in either of the two busy states, the
// game is told about saloon dining.
#include "player/dining_check.h"
#include "host/wrappers.h"

namespace wm {

void RunDiningCheck(const PlayerSample& player) {
    if (PedTest(native::PedStateB, player.ped) || PedTest(native::PedStateA, player.ped)) {
        Call(native::SaloonDining, HashName("saloon_dining"));
    }
}

}  // namespace wm
