// Binds the script compiled into this program to a stand-in host through the host table.
#include "script/script.h"
#include "standin/standin_host.h"

namespace wm::standin {

namespace {

StandInHost* Current = nullptr;
int ModuleTag = 0;  // stands for the module handle

// The host's functions, each named as in the host table and forwarded to the stand-in.
namespace forward {
void scriptRegister(void* m, ScriptEntry e) { Current->ScriptRegister(m, e); }
void scriptUnregister(void* m) { Current->ScriptUnregister(m); }
void keyboardHandlerRegister(KeyboardHandler h) { Current->KeyboardHandlerRegister(h); }
void keyboardHandlerUnregister(KeyboardHandler h) { Current->KeyboardHandlerUnregister(h); }
void scriptWait(uint32_t ms) { Current->ScriptWait(ms); }
void nativeInit(uint64_t h) { Current->NativeInit(h); }
void nativePush64(uint64_t v) { Current->NativePush64(v); }
uint64_t* nativeCall() { return Current->NativeCall(); }
uint64_t* getGlobalPtr(int32_t i) { return Current->GetGlobalPtr(i); }
int32_t worldGetAllPeds(int32_t* b, int32_t n) { return Current->WorldGetAllPeds(b, n); }
uint32_t getTickCount() { return Current->GetTickCount(); }
uint32_t getProfileInt(const char* s, const char* k, int32_t d, const char* p) { return Current->GetProfileInt(s, k, d, p); }
}  // namespace forward

}  // namespace

void LoadLinkedScript(StandInHost& host) {
    Current = &host;
#define WM_BIND(name, type, exported) Host.name = &forward::name;
    WM_HOST_FUNCTIONS(WM_BIND)
#undef WM_BIND
    Host.getTickCount = &forward::getTickCount;
    Host.getProfileInt = &forward::getProfileInt;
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
