#include "host/script.h"

namespace wm {

void UpdateBystanderVomiting() {}

}  // namespace wm
