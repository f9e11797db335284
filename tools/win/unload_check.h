// What a host may rely on once FreeLibrary of the script has returned: the module is gone, and the
// script and its keyboard handler were withdrawn inside that call, on the thread that made it.
#pragma once

#include <windows.h>

#include <string>

#include "win/standin_access.h"

namespace wm::win {

// Whether the image at `module` has left the process, asked without touching its reference count.
inline bool ModuleGone(HMODULE module) {
    HMODULE still = nullptr;
    return !GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                               reinterpret_cast<LPCWSTR>(module), &still);
}

// The stand-in host's record of withdrawals, or null when the host has none (the partial host has it
// too; a host that is not loaded does not).
inline WobblemereWithdrawals* HostWithdrawals(HMODULE host) {
    FARPROC get = host ? GetProcAddress(host, WobblemereWithdrawalsExport) : nullptr;
    return get ? reinterpret_cast<WobblemereWithdrawalsFn>(reinterpret_cast<void*>(get))() : nullptr;
}

// Frees the script and checks the contract: an empty string when it held, else what went wrong.
// `registered`: the script had registered itself, so exactly one withdrawal of each kind is due.
inline std::string FreeScript(HMODULE script, WobblemereWithdrawals* withdrawals, bool registered) {
    if (withdrawals) *withdrawals = WobblemereWithdrawals{};
    const DWORD self = GetCurrentThreadId();
    if (!FreeLibrary(script)) return "FreeLibrary failed (error " + std::to_string(GetLastError()) + ")";
    if (!ModuleGone(script)) return "the script is still loaded after FreeLibrary returned";
    if (!withdrawals) return {};
    const int due = registered ? 1 : 0;
    if (withdrawals->scriptUnregisters != due || withdrawals->keyboardUnregisters != due)
        return "inside FreeLibrary the script was withdrawn " + std::to_string(withdrawals->scriptUnregisters) +
               " times and its keyboard handler " + std::to_string(withdrawals->keyboardUnregisters) + " times (" +
               std::to_string(due) + " each expected)";
    if (registered && (withdrawals->scriptThread != self || withdrawals->keyboardThread != self))
        return "the script was withdrawn on another thread than the one calling FreeLibrary";
    return {};
}

}  // namespace wm::win
