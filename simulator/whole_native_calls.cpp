#include "simulator/whole_native_calls.h"

namespace wm {

WholeNativeCallHost WholeNativeCalls;

}  // namespace wm
