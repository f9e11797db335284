#include "host/script.h"

namespace wm {

void UpdateDrunkSounds() {}
void ResetDrunkSoundState() {}

}  // namespace wm
