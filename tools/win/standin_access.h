// The exports of the Windows stand-in host beyond the script host's ten functions: the runner and
// the load cycles reach the stand-in that lives inside ScriptHookRDR2.dll through them.
#pragma once

#include <cstdint>

#include "standin/standin_host.h"

// Exported with C linkage, so under its plain name.
using WobblemereStandInHostFn = wm::standin::StandInHost* (*)();
inline constexpr const char* WobblemereStandInHostExport = "WobblemereStandInHost";

// Who withdrew the script and its keyboard handler, and how often, since the counts were last set
// to zero: the host's contract is that both come inside FreeLibrary, on the thread that calls it.
struct WobblemereWithdrawals {
    int scriptUnregisters = 0;
    int keyboardUnregisters = 0;
    uint32_t scriptThread = 0;    // the thread of the latest scriptUnregister
    uint32_t keyboardThread = 0;  // the thread of the latest keyboardHandlerUnregister
};
using WobblemereWithdrawalsFn = WobblemereWithdrawals* (*)();
inline constexpr const char* WobblemereWithdrawalsExport = "WobblemereStandInWithdrawals";
