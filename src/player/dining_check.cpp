// The dining check, on the dining tick: while the player is in either of the two busy states, the
// game is told about saloon dining.
#include "host/script.h"
#include "host/script_state.h"
#include "host/wrappers.h"

namespace wm {

void RunDiningCheck() {
    if (PedTest(native::PedStateB, State.player.ped) || PedTest(native::PedStateA, State.player.ped)) {
        Call(native::SaloonDining, HashName("saloon_dining"));
    }
}

}  // namespace wm
