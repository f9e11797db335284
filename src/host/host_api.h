// The seam between the script and the world outside it.
//
// Everything the script does beyond its own memory goes through this one table: the ten functions
// of the script host, the system tick count and the profile (INI) reader. The Windows entry file
// fills it from ScriptHookRDR2.dll and kernel32; the stand-in host fills it on Linux. Nothing else
// in the script knows which one is in use.
#pragma once

#include <cstdint>

namespace wm {

// The host's keyboard handler signature: key code, repeat count, scan code, then the extended,
// Alt-held, was-down and is-being-released flags.
using KeyboardHandler = void (*)(uint32_t key, uint16_t repeats, uint8_t scanCode, int32_t extended,
                                 int32_t alt, int32_t wasDown, int32_t isUp);
using ScriptEntry = void (*)();

struct HostApi {
    void (*scriptRegister)(void* module, ScriptEntry entry) = nullptr;
    void (*scriptUnregister)(void* module) = nullptr;
    void (*keyboardHandlerRegister)(KeyboardHandler handler) = nullptr;
    void (*keyboardHandlerUnregister)(KeyboardHandler handler) = nullptr;
    void (*scriptWait)(uint32_t ms) = nullptr;
    void (*nativeInit)(uint64_t hash) = nullptr;
    void (*nativePush64)(uint64_t value) = nullptr;
    uint64_t* (*nativeCall)() = nullptr;
    uint64_t* (*getGlobalPtr)(int32_t index) = nullptr;
    int32_t (*worldGetAllPeds)(int32_t* buffer, int32_t capacity) = nullptr;
    // A host linked into the same program as the script may take a native call whole: its hash and
    // the slots as they would have been pushed, with a context of the host's choosing. When this is
    // set the script makes one call here in place of init, a push per slot and the call, which would
    // otherwise be most of the host's work in the simulator. The real host has nothing like it and
    // the Windows entry never sets it, so the game always sees init, each push and the call.
    uint64_t* (*nativeCallWhole)(void* context, uint64_t hash, const uint64_t* slots, int32_t count) = nullptr;
    void* nativeCallWholeContext = nullptr;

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
