// The one export of the Windows stand-in host beyond the script host's ten functions: the runner
// reaches the stand-in that lives inside ScriptHookRDR2.dll through it.
#pragma once

#include "standin/standin_host.h"

// Exported with C linkage, so under its plain name.
using WobblemereStandInHostFn = wm::standin::StandInHost* (*)();
inline constexpr const char* WobblemereStandInHostExport = "WobblemereStandInHost";
