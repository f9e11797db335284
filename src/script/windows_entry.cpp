// The Windows side of the host seam: the module entry of Wobblemere.asi.
//
// Static initialisation binds the two system functions the script needs (GetTickCount and
// GetPrivateProfileIntA) and loads the module, so the settings are read before DllMain runs. On
// process attach DllMain finds the ten script-host functions in ScriptHookRDR2.dll by their exported
// (MSVC-decorated) names; only when every one of them is there does it register the script. A missing
// or incomplete host leaves the DLL loaded but inert.
//
// When the settings allow it, loading also writes Wobblemere.log beside the settings file, and each
// reload of the settings adds a section to it (script/windows_log.h: where and how, and why no thread).
//
// The host is a C++ DLL built with MSVC, so its functions are declared here with its own parameter
// types (DWORD, WORD, BYTE, BOOL, UINT64, HMODULE). The script's seam uses fixed-width types; small
// forwarding functions between the two keep every call made through a pointer of exactly the type
// of the function it points to.
#include <windows.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "host/host_api.h"
#include "script/reload.h"
#include "script/script.h"
#include "script/windows_log.h"

namespace {

// ---- The script host's functions, with the host's own types ----
using HostKeyboardHandler = void (*)(DWORD key, WORD repeats, BYTE scanCode, BOOL extended, BOOL alt,
                                     BOOL wasDown, BOOL isUp);

// Each host function's type as the host declares it, under the function's own name.
namespace host_type {
using scriptRegister = void (*)(HMODULE module, void (*entry)());
using scriptUnregister = void (*)(HMODULE module);
using keyboardHandlerRegister = void (*)(HostKeyboardHandler handler);
using keyboardHandlerUnregister = void (*)(HostKeyboardHandler handler);
using scriptWait = void (*)(DWORD ms);
using nativeInit = void (*)(UINT64 hash);
using nativePush64 = void (*)(UINT64 value);
using nativeCall = UINT64* (*)();
using getGlobalPtr = UINT64* (*)(int index);
using worldGetAllPeds = int (*)(int* buffer, int capacity);
}  // namespace host_type

constexpr const char* HostModuleName = "ScriptHookRDR2.dll";

struct HostFunctions {
#define WM_HOST_MEMBER(name, type, exported) host_type::name name = nullptr;
    WM_HOST_FUNCTIONS(WM_HOST_MEMBER)
#undef WM_HOST_MEMBER
};

HostFunctions HostFns;
// Whether the host module was in the process at all when the script was attached.
bool HostModuleFound = false;

// The script's keyboard handler, as it registered itself through the seam. The host gets
// KeyEventFromHost in its place, which has the host's handler type.
wm::KeyboardHandler ScriptKeyboardHandler = nullptr;

// Whether the process-attach step registered the script, so that detach withdraws only what was
// registered.
bool Attached = false;

void KeyEventFromHost(DWORD key, WORD repeats, BYTE scanCode, BOOL extended, BOOL alt, BOOL wasDown,
                      BOOL isUp) {
    if (ScriptKeyboardHandler) {
        ScriptKeyboardHandler(static_cast<uint32_t>(key), static_cast<uint16_t>(repeats),
                              static_cast<uint8_t>(scanCode), static_cast<int32_t>(extended),
                              static_cast<int32_t>(alt), static_cast<int32_t>(wasDown),
                              static_cast<int32_t>(isUp));
    }
}

// ---- Forwarders: seam types in, host types out, each named after the function it forwards to ----
namespace forward {
void scriptRegister(void* module, wm::ScriptEntry entry) { HostFns.scriptRegister(static_cast<HMODULE>(module), entry); }
void scriptUnregister(void* module) { HostFns.scriptUnregister(static_cast<HMODULE>(module)); }
void keyboardHandlerRegister(wm::KeyboardHandler handler) {
    ScriptKeyboardHandler = handler;
    HostFns.keyboardHandlerRegister(&KeyEventFromHost);
}
void keyboardHandlerUnregister(wm::KeyboardHandler handler) {
    // The host knows only the forwarder; withdrawing it stops every key message.
    HostFns.keyboardHandlerUnregister(&KeyEventFromHost);
    if (handler == ScriptKeyboardHandler) ScriptKeyboardHandler = nullptr;
}
void scriptWait(uint32_t ms) { HostFns.scriptWait(static_cast<DWORD>(ms)); }
void nativeInit(uint64_t hash) { HostFns.nativeInit(static_cast<UINT64>(hash)); }
void nativePush64(uint64_t value) { HostFns.nativePush64(static_cast<UINT64>(value)); }
uint64_t* nativeCall() { return reinterpret_cast<uint64_t*>(HostFns.nativeCall()); }
uint64_t* getGlobalPtr(int32_t index) {
    return reinterpret_cast<uint64_t*>(HostFns.getGlobalPtr(static_cast<int>(index)));
}
int32_t worldGetAllPeds(int32_t* buffer, int32_t capacity) {
    return static_cast<int32_t>(HostFns.worldGetAllPeds(reinterpret_cast<int*>(buffer), static_cast<int>(capacity)));
}
}  // namespace forward

uint32_t SystemTickCount() { return static_cast<uint32_t>(GetTickCount()); }
uint32_t SystemProfileInt(const char* section, const char* key, int32_t defaultValue, const char* path) {
    return static_cast<uint32_t>(GetPrivateProfileIntA(section, key, static_cast<INT>(defaultValue), path));
}

// A function exported by the host, as a pointer of the type it is declared with here.
template <class F>
F Lookup(HMODULE host, const char* exportedName) {
    FARPROC p = GetProcAddress(host, exportedName);
    return p ? reinterpret_cast<F>(reinterpret_cast<void*>(p)) : nullptr;
}

// Finds the host's ten functions and fills the seam with forwarders for those that were found.
void BindHost() {
    HostFns = HostFunctions{};
    HMODULE host = GetModuleHandleA(HostModuleName);
    HostModuleFound = host != nullptr;
    wm::HostApi& api = wm::Host;
#define WM_BIND(name, type, exported)                                   \
    HostFns.name = host ? Lookup<host_type::name>(host, exported) : nullptr; \
    api.name = HostFns.name ? &forward::name : nullptr;
    WM_HOST_FUNCTIONS(WM_BIND)
#undef WM_BIND
}

// The host functions that were not found, by the host's own names: the load log lists them.
std::vector<std::string_view> MissingHostFunctions() {
    std::vector<std::string_view> missing;
    if (!HostModuleFound) return missing;  // a host that is not there lacks everything: one line says so
#define WM_MISSING(name, type, exported) \
    if (!HostFns.name) missing.push_back(#name);
    WM_HOST_FUNCTIONS(WM_MISSING)
#undef WM_MISSING
    return missing;
}

void WriteLoadLog() noexcept {
    try {
        const std::vector<std::string_view> missing = MissingHostFunctions();
        wm::win::WriteLoadLog(HostModuleName, HostModuleFound, missing);
    } catch (...) {
    }
}

// Static initialisation of the module: the system functions first, then every piece of module
// state to its load value with the settings read from ".\Wobblemere.ini". The rest of the script's
// module state is constant-initialised, so it is in place before this runs.
struct LoadAtStartup {
    LoadAtStartup() {
        wm::Host.getTickCount = &SystemTickCount;
        wm::Host.getProfileInt = &SystemProfileInt;
        wm::WriteReloadLog = &wm::win::WriteReloadLog;
        wm::LoadModule();
    }
};
const LoadAtStartup Startup;

}  // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID /*reserved*/) {
    if (reason == DLL_PROCESS_ATTACH) {
        BindHost();
        if (wm::HostIsComplete(wm::Host)) {
            wm::AttachModule(module);
            Attached = true;
        }
        // Written here, before anything can unload the module; see script/windows_log.h.
        if (wm::GENERAL.WRITE_LOG) WriteLoadLog();
    } else if (reason == DLL_PROCESS_DETACH) {
        if (Attached) {
            wm::DetachModule(module);
            Attached = false;
        }
    }
    return TRUE;
}
