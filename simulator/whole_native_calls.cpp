#include "simulator/whole_native_calls.h"

#include "standin/standin_host.h"

namespace wm {

WholeNativeCallHost WholeNativeCalls;

// The host that takes whole calls is always a stand-in (LoadScriptBeside sets it).
void WholeScriptWait(uint32_t ms) { static_cast<standin::StandInHost*>(WholeNativeCalls.context)->ScriptWait(ms); }

}  // namespace wm
