// ScriptHookRDR2.dll for the Wine check: the stand-in host, exporting the script host's ten
// functions under their decorated names (ScriptHookRDR2.def maps them onto the functions below)
// and forwarding them to a StandInHost that lives in this DLL.
//
// The parameter types are the host's own: DWORD, WORD, BYTE, BOOL, UINT64 and HMODULE.
#include <windows.h>
// winbase.h defines the 16-bit Yield() as an empty macro; the stand-in's fiber has a method of that name.
#undef Yield

#include <cstdint>

#include "standin/standin_host.h"
#include "win/standin_access.h"

namespace {

using HostKeyboardHandler = void (*)(DWORD key, WORD repeats, BYTE scanCode, BOOL extended, BOOL alt,
                                     BOOL wasDown, BOOL isUp);

wm::standin::StandInHost TheHost;
WobblemereWithdrawals Withdrawals;

// The script's keyboard handler; the stand-in calls KeyToScript, which has the seam's signature.
HostKeyboardHandler ScriptKeyHandler = nullptr;

void KeyToScript(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t extended, int32_t alt, int32_t wasDown,
                 int32_t isUp) {
    if (ScriptKeyHandler) ScriptKeyHandler(key, repeats, scanCode, extended, alt, wasDown, isUp);
}

}  // namespace

extern "C" {

void StandInScriptRegister(HMODULE module, void (*entry)()) { TheHost.ScriptRegister(module, entry); }

void StandInScriptUnregister(HMODULE module) {
    ++Withdrawals.scriptUnregisters;
    Withdrawals.scriptThread = GetCurrentThreadId();
    TheHost.ScriptUnregister(module);
}

void StandInKeyboardHandlerRegister(HostKeyboardHandler handler) {
    ScriptKeyHandler = handler;
    TheHost.KeyboardHandlerRegister(&KeyToScript);
}

void StandInKeyboardHandlerUnregister(HostKeyboardHandler handler) {
    ++Withdrawals.keyboardUnregisters;
    Withdrawals.keyboardThread = GetCurrentThreadId();
    const bool known = handler != nullptr && handler == ScriptKeyHandler;
    TheHost.KeyboardHandlerUnregister(known ? &KeyToScript : nullptr);
    if (known) ScriptKeyHandler = nullptr;
}

void StandInScriptWait(DWORD ms) { TheHost.ScriptWait(ms); }

void StandInNativeInit(UINT64 hash) { TheHost.NativeInit(hash); }

void StandInNativePush64(UINT64 value) { TheHost.NativePush64(value); }

UINT64* StandInNativeCall() { return TheHost.NativeCall(); }

UINT64* StandInGetGlobalPtr(int index) { return TheHost.GetGlobalPtr(index); }

int StandInWorldGetAllPeds(int* buffer, int capacity) { return TheHost.WorldGetAllPeds(buffer, capacity); }

wm::standin::StandInHost* WobblemereStandInHost() { return &TheHost; }

WobblemereWithdrawals* WobblemereStandInWithdrawals() { return &Withdrawals; }

}  // extern "C"
