// The Windows side of the host seam: the module entry of Wobblemere.asi.
//
// Static initialisation binds the two system functions the script needs (GetTickCount and
// GetPrivateProfileIntA) and loads the module, so the settings are read before DllMain runs. On
// process attach DllMain finds the ten script-host functions in ScriptHookRDR2.dll by their exported
// (MSVC-decorated) names; only when every one of them is there does it register the script. A missing
// or incomplete host leaves the DLL loaded but inert.
//
// When the settings allow it, loading also writes Wobblemere.log beside the settings file (see "The
// load log" below for how that stays out of DllMain's way), and each reload of the settings adds a
// section to it.
//
// The host is a C++ DLL built with MSVC, so its functions are declared here with its own parameter
// types (DWORD, WORD, BYTE, BOOL, UINT64, HMODULE). The script's seam uses fixed-width types; small
// forwarding functions between the two keep every call made through a pointer of exactly the type
// of the function it points to.
#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "config/settings_log.h"
#include "host/host_api.h"
#include "host/reload.h"
#include "host/script.h"
#include "wobblemere_version.h"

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

// ---- The load log ----
//
// DllMain runs under the loader lock, and so does every static initialiser, so the log adds
// nothing there that could block, wait or load a library. DllMain only gathers the facts that cost
// nothing (the host's state, the full path of the settings file, a copy of the settings as read)
// and hands them to a thread of their own. That thread cannot start before the loader lock is
// released; it reads the settings file for the checker, composes the text and writes the file, all
// outside DllMain, and DllMain never waits for it.
//
// The thread runs code of this module, so it holds its own reference to the module, taken before
// the thread exists, and gives it back with FreeLibraryAndExitThread, which never returns into
// the module. A host that frees the script while the log is still being written therefore cannot
// pull the code from under the thread: the module stays until the log is done, and the last
// reference, the thread's, then detaches the script (on that thread) and unloads it. A host that
// frees the script and loads it again at once must wait until the module is really gone, or it
// gets the old instance back.
//
// Every failure (no thread, a folder that cannot be written, a path too long, a full disk) only
// means no log: the game and the script go on exactly as without it. A log that cannot be written
// whole is removed rather than left half-written.
//
// A reload of the settings (the reload key) adds its section the same way, on a thread of its own
// started from the script thread: the script thread only copies the values and asks for the
// thread, so a slow disk, a virus scanner or the checker's work never holds up a frame. A reload
// is a key press, so the job's few allocations there are of no concern. Each log thread writes
// only once the one started before it has ended, so the sections follow the load log in the order
// of the reloads; a section that cannot be added whole is cut off again.

// No settings file written by hand comes near this; of a larger one, only this much is checked.
constexpr LONGLONG MaxSettingsBytes = 16 * 1024 * 1024;

// What a reload found, copied off the script thread.
struct ReloadJob {
    uint32_t number = 0;
    uint64_t pass = 0;
    uint32_t pressTick = 0;
    bool fileRead = false;
    std::string localTime;
    std::vector<int32_t> before, after;
};

struct LogJob {
    HMODULE module = nullptr;  // the thread's own reference
    bool hostLoaded = false;
    std::vector<std::string_view> missingHostFunctions;
    std::string settingsPath;
    std::vector<int32_t> values;
    std::unique_ptr<ReloadJob> reload;  // set: add a reload's section rather than write the load log
    // The log thread started before this one, owned by this job: its file work must be done before
    // this job's begins, so the load log comes first and the reloads follow in order.
    HANDLE previous = nullptr;
};

// The latest log thread started. The thread after it takes this handle over.
HANDLE LastLogThread = nullptr;

// Waits until the earlier log thread has ended. Log threads only read files, compose text and
// write the log, and never wait for anything else, so the wait ends.
void WaitForEarlierLog(LogJob& job) {
    if (!job.previous) return;
    WaitForSingleObject(job.previous, INFINITE);
    CloseHandle(job.previous);
    job.previous = nullptr;
}

// The whole file, or nothing when it is not there or cannot be read.
bool ReadWholeFile(const std::string& path, std::string& text) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(f, &size) != 0;
    if (ok) {
        text.resize(static_cast<size_t>(std::min(size.QuadPart, MaxSettingsBytes)));
        DWORD done = 0;
        ok = text.empty() || ReadFile(f, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) != 0;
        text.resize(done);
    }
    CloseHandle(f);
    return ok;
}

// Writes all of `text` at the file's position, in chunks; false when a write fails or stops short.
// Windows reserves the space at each write, so a full disk shows here; no flush to the disk is worth
// its time for a log.
bool WriteAll(HANDLE f, const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        DWORD done = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - at, 1u << 20));
        if (!WriteFile(f, text.data() + at, chunk, &done, nullptr) || done == 0) return false;
        at += done;
    }
    return true;
}

// Replaces the file at `path` with `text`, or leaves no file there.
void WriteWholeFile(const std::string& path, const std::string& text) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    const bool whole = WriteAll(f, text);
    CloseHandle(f);
    if (!whole) DeleteFileA(path.c_str());
}

// Adds `text` at the end of the file at `path`, creating it (headed by `header`) when it is not
// there. What cannot be added whole is cut off again, and a file created for it removed.
void AppendToFile(const std::string& path, const std::string& header, const std::string& text) {
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    const bool created = GetLastError() != ERROR_ALREADY_EXISTS;
    LARGE_INTEGER end{};
    if (!SetFilePointerEx(f, LARGE_INTEGER{}, &end, FILE_END)) {
        CloseHandle(f);
        return;
    }
    const bool whole = (!created || WriteAll(f, header)) && WriteAll(f, text);
    if (!whole && !created && SetFilePointerEx(f, end, nullptr, FILE_BEGIN)) SetEndOfFile(f);
    CloseHandle(f);
    if (!whole && created) DeleteFileA(path.c_str());
}

void WriteReloadSection(LogJob& job) {
    const ReloadJob& r = *job.reload;
    std::string settingsText;
    const bool found = r.fileRead && ReadWholeFile(job.settingsPath, settingsText);
    wm::ReloadFacts facts;
    facts.number = r.number;
    facts.pass = r.pass;
    facts.pressTick = r.pressTick;
    facts.localTime = r.localTime;
    facts.settingsPath = job.settingsPath;
    facts.fileRead = r.fileRead;
    if (found) facts.settingsText = settingsText;
    facts.before = r.before;
    facts.after = r.after;
    const std::string text = wm::ComposeReloadLog(facts);
    WaitForEarlierLog(job);
    AppendToFile(wm::LogPathBeside(job.settingsPath), std::string("Wobblemere ") + wm::Version + "\r\n", text);
}

void WriteLog(LogJob& job) {
    if (job.reload) {
        WriteReloadSection(job);
        return;
    }
    std::string settingsText;
    const bool found = ReadWholeFile(job.settingsPath, settingsText);
    wm::LoadFacts facts;
    facts.version = wm::Version;
    facts.hostModule = HostModuleName;
    facts.hostLoaded = job.hostLoaded;
    facts.missingHostFunctions = job.missingHostFunctions;
    facts.settingsPath = job.settingsPath;
    if (found) facts.settingsText = settingsText;
    facts.values = job.values;
    const std::string text = wm::ComposeLoadLog(facts);
    WaitForEarlierLog(job);
    WriteWholeFile(wm::LogPathBeside(job.settingsPath), text);
}

DWORD WINAPI LogThread(LPVOID param) {
    std::unique_ptr<LogJob> job(static_cast<LogJob*>(param));
    const HMODULE module = job->module;
    // Nothing may escape a thread procedure: it would end the game. A log that cannot be made is
    // simply not written.
    try {
        WriteLog(*job);
    } catch (...) {
    }
    // The next log thread waits for this one to end; it must not end before the one before it.
    WaitForEarlierLog(*job);
    job.reset();
    FreeLibraryAndExitThread(module, 0);
}

// The full path the settings are read from: the settings path against the current directory, as
// the profile reader resolves it. Empty when it cannot be had.
std::string FullSettingsPath() {
    char small[MAX_PATH];
    DWORD n = GetFullPathNameA(wm::SettingsPath, sizeof small, small, nullptr);
    if (n == 0) return {};
    if (n < sizeof small) return std::string(small, n);
    std::string path(n, '\0');
    n = GetFullPathNameA(wm::SettingsPath, static_cast<DWORD>(path.size()), path.data(), nullptr);
    if (n == 0 || n >= path.size()) return {};
    path.resize(n);
    return path;
}

// Hands the job to a thread of its own, which holds its own reference to this module. Returns at
// once; when there can be no thread, there is no log.
void StartLogThread(std::unique_ptr<LogJob> job) {
    // The thread's own reference to this module, taken while the module is certainly loaded.
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS, reinterpret_cast<LPCWSTR>(&LogThread), &self))
        return;
    job->module = self;
    job->previous = LastLogThread;
    HANDLE thread = CreateThread(nullptr, 0, &LogThread, job.get(), 0, nullptr);
    if (!thread) {
        // Gives back only the reference just taken; the loader's own keeps the module loaded. The
        // earlier thread stays the one the next job waits for.
        job->previous = nullptr;
        FreeLibrary(self);
        return;
    }
    job.release();  // the thread owns it now, and the earlier thread's handle with it
    LastLogThread = thread;
}

// Starts writing the log for the module as it stands now: the host bound, the settings read. Called
// from DllMain at load. Returns at once.
void StartLoadLog() {
    std::unique_ptr<LogJob> job(new (std::nothrow) LogJob);
    if (!job) return;
    try {
        job->hostLoaded = HostModuleFound;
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
        // A host that is not there at all lacks everything; the log says so in one line.
        if (HostModuleFound)
            for (const auto& [name, present] : functions)
                if (!present) job->missingHostFunctions.push_back(name);
        job->settingsPath = FullSettingsPath();
        if (job->settingsPath.empty()) return;
        const size_t keys = wm::AllSettingKeys().size();
        job->values.reserve(keys);
        for (size_t i = 0; i < keys; ++i) job->values.push_back(wm::CurrentSettingValue(i));
    } catch (...) {
        return;
    }
    StartLogThread(std::move(job));
}

// The script's reload log writer, on the script thread: copies the record and starts the thread
// that adds the section. The settings path is taken now, against the current directory the
// profile reader has just used.
void StartReloadLog(const wm::ReloadRecord& record) {
    std::unique_ptr<LogJob> job(new (std::nothrow) LogJob);
    if (!job) return;
    try {
        job->settingsPath = FullSettingsPath();
        if (job->settingsPath.empty()) return;
        auto reload = std::make_unique<ReloadJob>();
        reload->number = record.number;
        reload->pass = record.pass;
        reload->pressTick = record.pressTick;
        reload->fileRead = record.fileRead;
        SYSTEMTIME t{};
        GetLocalTime(&t);
        char when[32];
        std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u", unsigned{t.wYear}, unsigned{t.wMonth},
                      unsigned{t.wDay}, unsigned{t.wHour}, unsigned{t.wMinute}, unsigned{t.wSecond});
        reload->localTime = when;
        reload->before.assign(record.before->begin(), record.before->end());
        reload->after.assign(record.after->begin(), record.after->end());
        job->reload = std::move(reload);
    } catch (...) {
        return;
    }
    StartLogThread(std::move(job));
}

// Static initialisation of the module: the system functions first, then every piece of module
// state to its load value with the settings read from ".\Wobblemere.ini". The rest of the script's
// module state is constant-initialised, so it is in place before this runs.
struct LoadAtStartup {
    LoadAtStartup() {
        wm::Host.getTickCount = &SystemTickCount;
        wm::Host.getProfileInt = &SystemProfileInt;
        wm::WriteReloadLog = &StartReloadLog;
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
        if (wm::GENERAL.WRITE_LOG) StartLoadLog();
    } else if (reason == DLL_PROCESS_DETACH) {
        if (Attached) {
            wm::DetachModule(module);
            Attached = false;
        }
        // Every log thread has ended by now (each held the module), or this is the last of them
        // detaching the module on its way out.
        if (LastLogThread) {
            CloseHandle(LastLogThread);
            LastLogThread = nullptr;
        }
    }
    return TRUE;
}
