#include "host/script.h"

namespace wm {

void UpdatePlayerFalls() {}
void ResetPlayerFallState() {}

}  // namespace wm
