// The Windows side of the host seam: the module entry of Wobblemere.asi.
//
// Static initialisation binds the two system functions the script needs (GetTickCount and
// GetPrivateProfileIntA) and loads the module, so the settings are read before DllMain runs. On
// process attach DllMain finds the ten script-host functions in ScriptHookRDR2.dll by their exported
// (MSVC-decorated) names; only when every one of them is there does it register the script. A missing
// or incomplete host leaves the DLL loaded but inert.
//
// When the settings allow it, loading also writes Wobblemere.log beside the settings file, and each
// reload of the settings adds a section to it (host/windows_log.h: where and how, and why no thread).
//
// The host is a C++ DLL built with MSVC, so its functions are declared here with its own parameter
// types (DWORD, WORD, BYTE, BOOL, UINT64, HMODULE). The script's seam uses fixed-width types; small
// forwarding functions between the two keep every call made through a pointer of exactly the type
// of the function it points to.
#include <windows.h>

#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "config/settings.h"
#include "host/host_api.h"
#include "host/reload.h"
#include "host/script.h"
#include "host/windows_log.h"

namespace {

// ---- The script host's functions, with the host's own types ----
using HostKeyboardHandler = void (*)(DWORD key, WORD repeats, BYTE scanCode, BOOL extended, BOOL alt,
                                     BOOL wasDown, BOOL isUp);
using HostScriptRegister = void (*)(HMODULE module, void (*entry)());
using HostScriptUnregister = void (*)(HMODULE module);
using HostKeyboardHandlerRegister = void (*)(HostKeyboardHandler handler);
using HostKeyboardHandlerUnregister = void (*)(HostKeyboardHandler handler);
using HostScriptWait = void (*)(DWORD ms);
using HostNativeInit = void (*)(UINT64 hash);
using HostNativePush64 = void (*)(UINT64 value);
using HostNativeCall = UINT64* (*)();
using HostGetGlobalPtr = UINT64* (*)(int index);
using HostWorldGetAllPeds = int (*)(int* buffer, int capacity);

constexpr const char* HostModuleName = "ScriptHookRDR2.dll";

// The exported names are the decorated names of the host's C++ functions.
struct HostFunctions {
    HostScriptRegister scriptRegister = nullptr;
    HostScriptUnregister scriptUnregister = nullptr;
    HostKeyboardHandlerRegister keyboardHandlerRegister = nullptr;
    HostKeyboardHandlerUnregister keyboardHandlerUnregister = nullptr;
    HostScriptWait scriptWait = nullptr;
    HostNativeInit nativeInit = nullptr;
    HostNativePush64 nativePush64 = nullptr;
    HostNativeCall nativeCall = nullptr;
    HostGetGlobalPtr getGlobalPtr = nullptr;
    HostWorldGetAllPeds worldGetAllPeds = nullptr;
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

// ---- Forwarders: seam types in, host types out ----
void KeyEventFromHost(DWORD key, WORD repeats, BYTE scanCode, BOOL extended, BOOL alt, BOOL wasDown,
                      BOOL isUp) {
    if (ScriptKeyboardHandler) {
        ScriptKeyboardHandler(static_cast<uint32_t>(key), static_cast<uint16_t>(repeats),
                              static_cast<uint8_t>(scanCode), static_cast<int32_t>(extended),
                              static_cast<int32_t>(alt), static_cast<int32_t>(wasDown),
                              static_cast<int32_t>(isUp));
    }
}

void ForwardScriptRegister(void* module, wm::ScriptEntry entry) {
    HostFns.scriptRegister(static_cast<HMODULE>(module), entry);
}
void ForwardScriptUnregister(void* module) { HostFns.scriptUnregister(static_cast<HMODULE>(module)); }
void ForwardKeyboardHandlerRegister(wm::KeyboardHandler handler) {
    ScriptKeyboardHandler = handler;
    HostFns.keyboardHandlerRegister(&KeyEventFromHost);
}
void ForwardKeyboardHandlerUnregister(wm::KeyboardHandler handler) {
    // The host knows only the forwarder; withdrawing it stops every key message.
    HostFns.keyboardHandlerUnregister(&KeyEventFromHost);
    if (handler == ScriptKeyboardHandler) ScriptKeyboardHandler = nullptr;
}
void ForwardScriptWait(uint32_t ms) { HostFns.scriptWait(static_cast<DWORD>(ms)); }
void ForwardNativeInit(uint64_t hash) { HostFns.nativeInit(static_cast<UINT64>(hash)); }
void ForwardNativePush64(uint64_t value) { HostFns.nativePush64(static_cast<UINT64>(value)); }
uint64_t* ForwardNativeCall() { return reinterpret_cast<uint64_t*>(HostFns.nativeCall()); }
uint64_t* ForwardGetGlobalPtr(int32_t index) {
    return reinterpret_cast<uint64_t*>(HostFns.getGlobalPtr(static_cast<int>(index)));
}
int32_t ForwardWorldGetAllPeds(int32_t* buffer, int32_t capacity) {
    return static_cast<int32_t>(HostFns.worldGetAllPeds(reinterpret_cast<int*>(buffer), static_cast<int>(capacity)));
}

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
    if (host) {
        HostFns.scriptRegister = Lookup<HostScriptRegister>(host, "?scriptRegister@@YAXPEAUHINSTANCE__@@P6AXXZ@Z");
        HostFns.scriptUnregister = Lookup<HostScriptUnregister>(host, "?scriptUnregister@@YAXPEAUHINSTANCE__@@@Z");
        HostFns.keyboardHandlerRegister =
            Lookup<HostKeyboardHandlerRegister>(host, "?keyboardHandlerRegister@@YAXP6AXKGEHHHH@Z@Z");
        HostFns.keyboardHandlerUnregister =
            Lookup<HostKeyboardHandlerUnregister>(host, "?keyboardHandlerUnregister@@YAXP6AXKGEHHHH@Z@Z");
        HostFns.scriptWait = Lookup<HostScriptWait>(host, "?scriptWait@@YAXK@Z");
        HostFns.nativeInit = Lookup<HostNativeInit>(host, "?nativeInit@@YAX_K@Z");
        HostFns.nativePush64 = Lookup<HostNativePush64>(host, "?nativePush64@@YAX_K@Z");
        HostFns.nativeCall = Lookup<HostNativeCall>(host, "?nativeCall@@YAPEA_KXZ");
        HostFns.getGlobalPtr = Lookup<HostGetGlobalPtr>(host, "?getGlobalPtr@@YAPEA_KH@Z");
        HostFns.worldGetAllPeds = Lookup<HostWorldGetAllPeds>(host, "?worldGetAllPeds@@YAHPEAHH@Z");
    }
    wm::HostApi& api = wm::Host;
    api.scriptRegister = HostFns.scriptRegister ? &ForwardScriptRegister : nullptr;
    api.scriptUnregister = HostFns.scriptUnregister ? &ForwardScriptUnregister : nullptr;
    api.keyboardHandlerRegister = HostFns.keyboardHandlerRegister ? &ForwardKeyboardHandlerRegister : nullptr;
    api.keyboardHandlerUnregister = HostFns.keyboardHandlerUnregister ? &ForwardKeyboardHandlerUnregister : nullptr;
    api.scriptWait = HostFns.scriptWait ? &ForwardScriptWait : nullptr;
    api.nativeInit = HostFns.nativeInit ? &ForwardNativeInit : nullptr;
    api.nativePush64 = HostFns.nativePush64 ? &ForwardNativePush64 : nullptr;
    api.nativeCall = HostFns.nativeCall ? &ForwardNativeCall : nullptr;
    api.getGlobalPtr = HostFns.getGlobalPtr ? &ForwardGetGlobalPtr : nullptr;
    api.worldGetAllPeds = HostFns.worldGetAllPeds ? &ForwardWorldGetAllPeds : nullptr;
}

// The host functions that were not found, by the host's own names: the load log lists them.
std::vector<std::string_view> MissingHostFunctions() {
    std::vector<std::string_view> missing;
    if (!HostModuleFound) return missing;  // a host that is not there lacks everything: one line says so
    const std::pair<std::string_view, bool> functions[] = {
        {"scriptRegister", HostFns.scriptRegister != nullptr},
        {"scriptUnregister", HostFns.scriptUnregister != nullptr},
        {"keyboardHandlerRegister", HostFns.keyboardHandlerRegister != nullptr},
        {"keyboardHandlerUnregister", HostFns.keyboardHandlerUnregister != nullptr},
        {"scriptWait", HostFns.scriptWait != nullptr},
        {"nativeInit", HostFns.nativeInit != nullptr},
        {"nativePush64", HostFns.nativePush64 != nullptr},
        {"nativeCall", HostFns.nativeCall != nullptr},
        {"getGlobalPtr", HostFns.getGlobalPtr != nullptr},
        {"worldGetAllPeds", HostFns.worldGetAllPeds != nullptr},
    };
    for (const auto& [name, present] : functions)
        if (!present) missing.push_back(name);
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
        // Written here, before anything can unload the module; see host/windows_log.h.
        if (wm::GENERAL.WRITE_LOG) WriteLoadLog();
    } else if (reason == DLL_PROCESS_DETACH) {
        if (Attached) {
            wm::DetachModule(module);
            Attached = false;
        }
    }
    return TRUE;
}
