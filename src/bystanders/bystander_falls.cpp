#include "host/script.h"

namespace wm {

void UpdateBystanderFalls() {}

}  // namespace wm
