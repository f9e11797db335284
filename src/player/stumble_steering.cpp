#include "host/script.h"

namespace wm {

void UpdateStumbleSteering() {}

}  // namespace wm
