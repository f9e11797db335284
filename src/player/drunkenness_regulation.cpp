#include "host/script.h"

namespace wm {

void RegulateDrunkenness() {}
void ResetDrunkennessRegulationState() {}

}  // namespace wm
