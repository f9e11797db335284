// The Windows half of the end-to-end check, run under Wine. It loads the stand-in host
// ScriptHookRDR2.dll, then the real Wobblemere.asi from a folder holding its Wobblemere.ini (that
// folder is the current directory, so ".\Wobblemere.ini" resolves there), drives a scenario, unloads
// the script with FreeLibrary and writes the stand-in's call trace.
//
//   wobblemere-runner --host <ScriptHookRDR2.dll> --script <Wobblemere.asi>
//                     [--trace <scenario> <folder> <trace file>]...
//                     [--inert <ScriptHookRDR2.dll or -> <folder>]...
//   wobblemere-runner --profile <dump file> <settings file>...
//   wobblemere-runner --version-info <file>...
//
// --inert loads the script beside a host that lacks a function (or with no host at all, "-") and
// checks that it loads, registers nothing and unloads cleanly. --profile asks the platform's
// GetPrivateProfileIntA for every key of the settings, for the reader parity check. --version-info
// prints what a file's properties show of its version resource.
#include <windows.h>
// winbase.h defines the 16-bit Yield() as an empty macro; the stand-in's fiber has a method of that name.
#undef Yield

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "config/settings.h"
#include "e2e/scenarios.h"
#include "win/standin_access.h"
#include "win/unload_check.h"

namespace {

// Paths are UTF-8 inside and wide at every call that takes one, so that a folder named in any script
// can hold the settings and the log.
std::wstring Wide(const std::string& utf8) {
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(n > 0 ? n : 0), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Utf8(const wchar_t* wide, size_t length) {
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<size_t>(n > 0 ? n : 0), '\0');
    if (n > 0) WideCharToMultiByte(CP_UTF8, 0, wide, static_cast<int>(length), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

std::string FullPath(const char* path) {
    wchar_t buf[MAX_PATH * 4];
    const DWORD n = GetFullPathNameW(Wide(path).c_str(), MAX_PATH * 4, buf, nullptr);
    return n > 0 && n < MAX_PATH * 4 ? Utf8(buf, n) : std::string(path);
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The current directory for the duration of one job.
class InFolder {
public:
    explicit InFolder(const std::string& folder) {
        GetCurrentDirectoryW(MAX_PATH * 4, previous_);
        ok_ = SetCurrentDirectoryW(Wide(folder).c_str()) != 0;
        if (!ok_) std::fprintf(stderr, "cannot enter %s\n", folder.c_str());
    }
    ~InFolder() { SetCurrentDirectoryW(previous_); }
    bool ok() const { return ok_; }

private:
    wchar_t previous_[MAX_PATH * 4] = {};
    bool ok_ = false;
};

struct LoadedHost {
    HMODULE module = nullptr;
    wm::standin::StandInHost* host = nullptr;
};

LoadedHost LoadHost(const std::string& path) {
    LoadedHost h;
    h.module = LoadLibraryW(Wide(path).c_str());
    if (!h.module) {
        std::fprintf(stderr, "cannot load the stand-in host %s (error %lu)\n", path.c_str(), GetLastError());
        return h;
    }
    FARPROC get = GetProcAddress(h.module, WobblemereStandInHostExport);
    if (get) h.host = reinterpret_cast<WobblemereStandInHostFn>(reinterpret_cast<void*>(get))();
    if (!h.host) std::fprintf(stderr, "%s has no %s export\n", path.c_str(), WobblemereStandInHostExport);
    return h;
}

int RunTrace(const std::string& hostPath, const std::string& scriptPath, const char* name, const std::string& folder,
             const std::string& out) {
    const wm::e2e::TraceScenario* scenario = wm::e2e::FindTraceScenario(name);
    if (!scenario) {
        std::fprintf(stderr, "unknown scenario %s\n", name);
        return 2;
    }
    InFolder inFolder(folder);
    if (!inFolder.ok()) return 1;
    LoadedHost loaded = LoadHost(hostPath);
    if (!loaded.host) return 1;
    wm::standin::StandInHost& host = *loaded.host;
    wm::e2e::UseSettingsFile(folder + "\\Wobblemere.ini");
    wm::e2e::SetUp(*scenario, host);

    // Static initialisation reads the settings, DllMain binds the host and registers.
    HMODULE script = LoadLibraryW(Wide(scriptPath).c_str());
    if (!script) {
        std::fprintf(stderr, "cannot load %s (error %lu)\n", scriptPath.c_str(), GetLastError());
        FreeLibrary(loaded.module);
        return 1;
    }
    if (!host.ScriptRegistered()) std::fprintf(stderr, "%s: the script did not register\n", name);
    wm::e2e::Drive(*scenario);
    // DllMain withdraws the script and the keyboard handler inside FreeLibrary; the stand-in records both.
    const std::string unloadFault = wm::win::FreeScript(script, wm::win::HostWithdrawals(loaded.module), true);
    if (!unloadFault.empty()) {
        std::fprintf(stderr, "%s: %s\n", name, unloadFault.c_str());
        FreeLibrary(loaded.module);
        return 1;
    }

    const bool written = wm::e2e::WriteTrace(host, out);
    FreeLibrary(loaded.module);
    if (!written) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int RunInert(const std::string& hostPath, const std::string& scriptPath, const std::string& folder) {
    InFolder inFolder(folder);
    if (!inFolder.ok()) return 1;
    if (GetModuleHandleA("ScriptHookRDR2.dll")) {
        std::fprintf(stderr, "inert check: a script host is still loaded from an earlier job\n");
        return 1;
    }
    LoadedHost loaded;
    if (hostPath != "-") {
        loaded = LoadHost(hostPath);
        if (!loaded.host) return 1;
    }
    HMODULE script = LoadLibraryW(Wide(scriptPath).c_str());
    if (!script) {
        std::fprintf(stderr, "inert check: %s did not load (error %lu)\n", scriptPath.c_str(), GetLastError());
        if (loaded.module) FreeLibrary(loaded.module);
        return 1;
    }
    bool ok = true;
    if (loaded.host && (loaded.host->ScriptRegistered() || loaded.host->Tick())) {
        std::fprintf(stderr, "inert check: the script registered with an incomplete host\n");
        ok = false;
    }
    const std::string unloadFault = wm::win::FreeScript(script, wm::win::HostWithdrawals(loaded.module), false);
    if (!unloadFault.empty()) {
        std::fprintf(stderr, "inert check: %s\n", unloadFault.c_str());
        ok = false;
    }
    if (loaded.host && !loaded.host->calls.empty()) {
        std::fprintf(stderr, "inert check: the script called its host %zu times:\n", loaded.host->calls.size());
        for (const std::string& line : loaded.host->TraceLines()) std::fprintf(stderr, "  %s\n", line.c_str());
        ok = false;
    }
    if (loaded.module) FreeLibrary(loaded.module);
    std::printf("inert check (%s): %s\n", hostPath == "-" ? "no host" : BaseName(hostPath).c_str(), ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}

int RunProfile(const std::string& out, char** files, int count) {
    std::FILE* f = _wfopen(Wide(out).c_str(), L"wb");
    if (!f) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    for (int i = 0; i < count; ++i) {
        const std::string path = FullPath(files[i]);
        for (const wm::SettingKey& k : wm::AllSettingKeys()) {
            const UINT withDefault = GetPrivateProfileIntA(k.section, k.key, k.defaultValue, path.c_str());
            const UINT withSentinel = GetPrivateProfileIntA(k.section, k.key, wm::e2e::ProfileSentinel, path.c_str());
            const std::string line = wm::e2e::ProfileDumpLine(BaseName(path), k, withDefault, withSentinel);
            std::fprintf(f, "%s\n", line.c_str());
        }
    }
    return std::fclose(f) == 0 ? 0 : 1;
}

// One line per file: the fixed version numbers, then the strings Windows shows in its properties.
int RunVersionInfo(char** files, int count) {
    int rc = 0;
    for (int i = 0; i < count; ++i) {
        const std::string path = FullPath(files[i]);
        DWORD ignored = 0;
        const DWORD size = GetFileVersionInfoSizeA(path.c_str(), &ignored);
        std::vector<char> data(size);
        VS_FIXEDFILEINFO* fixed = nullptr;
        UINT length = 0;
        if (size == 0 || !GetFileVersionInfoA(path.c_str(), 0, size, data.data()) ||
            !VerQueryValueA(data.data(), "\\", reinterpret_cast<void**>(&fixed), &length) || length < sizeof *fixed) {
            std::printf("%s: no version resource\n", BaseName(path).c_str());
            rc = 1;
            continue;
        }
        const auto part = [](DWORD v, int high) { return static_cast<unsigned>(high ? HIWORD(v) : LOWORD(v)); };
        std::printf("%s: %u.%u.%u.%u", BaseName(path).c_str(), part(fixed->dwFileVersionMS, 1), part(fixed->dwFileVersionMS, 0),
                    part(fixed->dwFileVersionLS, 1), part(fixed->dwFileVersionLS, 0));
        for (const char* name : {"FileVersion", "ProductVersion", "OriginalFilename", "FileDescription"}) {
            const std::string query = std::string("\\StringFileInfo\\040904B0\\") + name;
            char* value = nullptr;
            UINT chars = 0;
            const bool found = VerQueryValueA(data.data(), query.c_str(), reinterpret_cast<void**>(&value), &chars) && value;
            std::printf(" %s=%s", name, found ? value : "(none)");
        }
        std::printf("\n");
    }
    return rc;
}

int Usage(const char* self) {
    std::fprintf(stderr,
                 "usage: %s --host <ScriptHookRDR2.dll> --script <Wobblemere.asi>\n"
                 "          [--trace <scenario> <folder> <trace file>]... [--inert <host dll or -> <folder>]...\n"
                 "       %s --profile <dump file> <settings file>...\n"
                 "       %s --version-info <file>...\n",
                 self, self, self);
    return 2;
}

}  // namespace

int Main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--profile") == 0) return RunProfile(FullPath(argv[2]), argv + 3, argc - 3);
    if (argc >= 3 && std::strcmp(argv[1], "--version-info") == 0) return RunVersionInfo(argv + 2, argc - 2);

    std::string hostPath, scriptPath;
    int jobs = 0;
    for (int i = 1; i < argc;) {
        const std::string opt = argv[i];
        if (opt == "--host" && i + 1 < argc) {
            hostPath = FullPath(argv[i + 1]);
            i += 2;
        } else if (opt == "--script" && i + 1 < argc) {
            scriptPath = FullPath(argv[i + 1]);
            i += 2;
        } else if (opt == "--trace" && i + 3 < argc && !hostPath.empty() && !scriptPath.empty()) {
            if (const int rc = RunTrace(hostPath, scriptPath, argv[i + 1], FullPath(argv[i + 2]), FullPath(argv[i + 3])))
                return rc;
            ++jobs;
            i += 4;
        } else if (opt == "--inert" && i + 2 < argc && !scriptPath.empty()) {
            const std::string host = std::strcmp(argv[i + 1], "-") == 0 ? std::string("-") : FullPath(argv[i + 1]);
            if (const int rc = RunInert(host, scriptPath, FullPath(argv[i + 2]))) return rc;
            ++jobs;
            i += 3;
        } else {
            return Usage(argv[0]);
        }
    }
    return jobs > 0 ? 0 : Usage(argv[0]);
}

// The arguments as Windows holds them (UTF-16), as UTF-8.
int wmain(int argc, wchar_t** wargv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(Utf8(wargv[i], wcslen(wargv[i])));
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return Main(argc, argv.data());
}
