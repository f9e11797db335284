#include "host/script.h"

namespace wm {

void RunSinging() {}
void ResetSingingState() {}

}  // namespace wm
