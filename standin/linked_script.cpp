// Binds the script compiled into this program to a stand-in host through the host table.
#include "host/script.h"
#include "standin/standin_host.h"

namespace wm::standin {

namespace {

StandInHost* Current = nullptr;
int ModuleTag = 0;  // stands for the module handle

void TrScriptRegister(void* m, ScriptEntry e) { Current->ScriptRegister(m, e); }
void TrScriptUnregister(void* m) { Current->ScriptUnregister(m); }
void TrKeyboardRegister(KeyboardHandler h) { Current->KeyboardHandlerRegister(h); }
void TrKeyboardUnregister(KeyboardHandler h) { Current->KeyboardHandlerUnregister(h); }
void TrScriptWait(uint32_t ms) { Current->ScriptWait(ms); }
void TrNativeInit(uint64_t h) { Current->NativeInit(h); }
void TrNativePush64(uint64_t v) { Current->NativePush64(v); }
uint64_t* TrNativeCall() { return Current->NativeCall(); }
uint64_t* TrGetGlobalPtr(int32_t i) { return Current->GetGlobalPtr(i); }
int32_t TrWorldGetAllPeds(int32_t* b, int32_t n) { return Current->WorldGetAllPeds(b, n); }
uint32_t TrGetTickCount() { return Current->GetTickCount(); }
uint32_t TrGetProfileInt(const char* s, const char* k, int32_t d, const char* p) {
    return Current->GetProfileInt(s, k, d, p);
}

}  // namespace

void LoadLinkedScript(StandInHost& host) {
    Current = &host;
    Host.scriptRegister = &TrScriptRegister;
    Host.scriptUnregister = &TrScriptUnregister;
    Host.keyboardHandlerRegister = &TrKeyboardRegister;
    Host.keyboardHandlerUnregister = &TrKeyboardUnregister;
    Host.scriptWait = &TrScriptWait;
    Host.nativeInit = &TrNativeInit;
    Host.nativePush64 = &TrNativePush64;
    Host.nativeCall = &TrNativeCall;
    Host.nativeCallWhole = host.wholeCalls;
    Host.nativeCallWholeContext = &host;
    Host.getGlobalPtr = &TrGetGlobalPtr;
    Host.worldGetAllPeds = &TrWorldGetAllPeds;
    Host.getTickCount = &TrGetTickCount;
    Host.getProfileInt = &TrGetProfileInt;
    LoadModule();
    AttachModule(&ModuleTag);
}

void UnloadLinkedScript(StandInHost& host) {
    if (Current != &host) return;
    DetachModule(&ModuleTag);
    Host = HostApi{};
    Current = nullptr;
}

}  // namespace wm::standin
