// The seam between the script and the world outside it.
//
// Everything the script does beyond its own memory goes through this one table: the ten functions
// of the script host, the system tick count and the profile (INI) reader. The Windows entry file
// fills it from ScriptHookRDR2.dll and kernel32; the stand-in host fills it on Linux. Nothing else
// in the script knows which one is in use.
#pragma once

#include <cstdint>
#include <type_traits>

namespace wm {

// The host's keyboard handler signature: key code, repeat count, scan code, then the extended,
// Alt-held, was-down and is-being-released flags.
using KeyboardHandler = void (*)(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t extended,
                                 int32_t alt, int32_t wasDown, int32_t isUp);
using ScriptEntry = void (*)();

// The ten functions of the script host, each once: its name here (the host's own), its type as
// the script calls it, and the name the host exports it under. The host is a C++ DLL built with
// MSVC, so its exports carry decorated names. Every list of the host's functions - the table below,
// the completeness test, the Windows binding and the stand-in's - is made from this one.
//   name                         type                                                  exported as
#define WM_HOST_FUNCTIONS(X)                                                                                    \
    X(scriptRegister,            void (*)(void* module, ScriptEntry entry),           "?scriptRegister@@YAXPEAUHINSTANCE__@@P6AXXZ@Z") \
    X(scriptUnregister,          void (*)(void* module),                              "?scriptUnregister@@YAXPEAUHINSTANCE__@@@Z") \
    X(keyboardHandlerRegister,   void (*)(KeyboardHandler handler),                   "?keyboardHandlerRegister@@YAXP6AXKGEHHHH@Z@Z") \
    X(keyboardHandlerUnregister, void (*)(KeyboardHandler handler),                   "?keyboardHandlerUnregister@@YAXP6AXKGEHHHH@Z@Z") \
    X(scriptWait,                void (*)(uint32_t ms),                               "?scriptWait@@YAXK@Z") \
    X(nativeInit,                void (*)(uint64_t hash),                             "?nativeInit@@YAX_K@Z") \
    X(nativePush64,              void (*)(uint64_t value),                            "?nativePush64@@YAX_K@Z") \
    X(nativeCall,                uint64_t* (*)(),                                     "?nativeCall@@YAPEA_KXZ") \
    X(getGlobalPtr,              uint64_t* (*)(int32_t index),                        "?getGlobalPtr@@YAPEA_KH@Z") \
    X(worldGetAllPeds,           int32_t (*)(int32_t* buffer, int32_t capacity),      "?worldGetAllPeds@@YAHPEAHH@Z")

struct HostApi {
#define WM_HOST_MEMBER(name, type, exported) std::type_identity_t<type> name = nullptr;
    WM_HOST_FUNCTIONS(WM_HOST_MEMBER)
#undef WM_HOST_MEMBER

    uint32_t (*getTickCount)() = nullptr;
    // GetPrivateProfileIntA: the platform answers an unsigned value; the script keeps its bits.
    uint32_t (*getProfileInt)(const char* section, const char* key, int32_t defaultValue,
                              const char* path) = nullptr;
};

extern HostApi Host;

// True when every host function the script needs is present. The Windows entry refuses to
// register anything otherwise, so a missing or partial host leaves the script inert.
bool HostIsComplete(const HostApi& api);

}  // namespace wm
