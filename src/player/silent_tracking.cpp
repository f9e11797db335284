#include "host/script.h"

namespace wm {

void RunSilentTracking() {}
void RunAirRagdoll() {}
void AgeSilentTrackingLatch() {}
void ResetSilentTrackingState() {}

}  // namespace wm
