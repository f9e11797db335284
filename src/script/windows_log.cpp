// Wobblemere.log on Windows: gathering the facts, reading the files and replacing the log. The text
// itself is composed by the portable code in config/settings_log.
//
// Paths are wide from end to end, so a game folder named in any script gets its log; what the log
// shows of them is UTF-8.
#include "script/windows_log.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "config/settings.h"
#include "config/settings_log.h"
#include "script/reload.h"
#include "wobblemere_version.h"

namespace wm::win {
namespace {

// No settings file written by hand comes near this; of a larger one, only this much is checked.
// A log grown past it by reloads starts afresh.
constexpr DWORD MaxFileBytes = 16 * 1024 * 1024;

#ifdef WOBBLEMERE_SLOW_LOG_FOR_TESTS
// A test build writes the log in small pieces with a pause after each, so that the load and unload
// cycles can stop a process in the middle of a write.
constexpr DWORD WriteChunkBytes = 128;
constexpr DWORD PauseAfterChunkMs = 10;
#else
constexpr DWORD WriteChunkBytes = 1u << 20;
constexpr DWORD PauseAfterChunkMs = 0;
#endif

std::wstring Widen(std::string_view utf8) {
    if (utf8.empty()) return {};
    const int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(std::max(n, 0)), L'\0');
    if (n > 0) MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), n);
    return wide;
}

std::string Utf8(std::wstring_view wide) {
    if (wide.empty()) return {};
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0, nullptr,
                                      nullptr);
    std::string utf8(static_cast<size_t>(std::max(n, 0)), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), n, nullptr, nullptr);
    return utf8;
}

// The full path the settings are read from: the settings path against the current directory, as
// the profile reader resolves it. Empty when it cannot be had, and when it is MAX_PATH long or
// longer: Windows opens no such path for a program that has not declared itself long-path aware, the
// game included, so the game reads no settings there and the log (whose name is as long) would not
// be written on Windows either. Wine would write it; refusing it here keeps the two alike.
std::wstring FullSettingsPath() {
    const std::wstring relative = Widen(SettingsPath);
    std::wstring path(MAX_PATH, L'\0');
    DWORD n = GetFullPathNameW(relative.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
    if (n >= path.size()) {
        path.assign(n, L'\0');
        n = GetFullPathNameW(relative.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
    }
    if (n == 0 || n >= path.size() || n >= MAX_PATH) return {};
    path.resize(n);
    return path;
}

enum class ReadResult { Read, Missing, Failed };

// The whole file (the first MaxFileBytes of it), told apart from a file that is not there.
ReadResult ReadWholeFile(const std::wstring& path, std::string& text) {
    text.clear();
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? ReadResult::Missing
                                                                              : ReadResult::Failed;
    }
    LARGE_INTEGER size{};
    bool ok = GetFileSizeEx(f, &size) != 0;
    if (ok) {
        text.resize(static_cast<size_t>(std::min<LONGLONG>(size.QuadPart, MaxFileBytes)));
        DWORD done = 0;
        ok = text.empty() || ReadFile(f, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) != 0;
        text.resize(done);
    }
    CloseHandle(f);
    return ok ? ReadResult::Read : ReadResult::Failed;
}

// Writes all of `text`, in chunks; false when a write fails or stops short. Windows reserves the
// space at each write, so a full disk shows here; no flush to the disk is worth its time for a log.
bool WriteAll(HANDLE f, const std::string& text) {
    size_t at = 0;
    while (at < text.size()) {
        DWORD done = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(text.size() - at, WriteChunkBytes));
        if (!WriteFile(f, text.data() + at, chunk, &done, nullptr) || done == 0) return false;
        at += done;
        if (PauseAfterChunkMs > 0 && at < text.size()) Sleep(PauseAfterChunkMs);
    }
    return true;
}

// Replaces the log at `path` with `text`: written whole under a temporary name, then renamed over
// it. On any failure the earlier log stays as it was and the temporary file goes.
void ReplaceFile(const std::wstring& path, const std::string& text) {
    const std::wstring temporary = path + L".tmp";
    HANDLE f = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    const bool whole = WriteAll(f, text);
    const bool closed = CloseHandle(f) != 0;
    if (!whole || !closed || !MoveFileExW(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        DeleteFileW(temporary.c_str());
}

std::string LocalTime() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    char when[32];
    std::snprintf(when, sizeof when, "%04u-%02u-%02u %02u:%02u:%02u", unsigned{t.wYear}, unsigned{t.wMonth},
                  unsigned{t.wDay}, unsigned{t.wHour}, unsigned{t.wMinute}, unsigned{t.wSecond});
    return when;
}

void WriteLoadLogOrThrow(std::string_view hostModule, bool hostLoaded,
                         std::span<const std::string_view> missingHostFunctions) {
    const std::wstring settingsPath = FullSettingsPath();
    if (settingsPath.empty()) return;
    std::string settingsText;
    const bool found = ReadWholeFile(settingsPath, settingsText) == ReadResult::Read;
    const std::string shownPath = Utf8(settingsPath);
    const SettingValues values = CurrentSettingValues();
    LoadFacts facts;
    facts.version = Version;
    facts.hostModule = hostModule;
    facts.hostLoaded = hostLoaded;
    facts.missingHostFunctions = missingHostFunctions;
    facts.settingsPath = shownPath;
    if (found) facts.settingsText = settingsText;
    facts.values = values;
    ReplaceFile(LogPathBeside(settingsPath), ComposeLoadLog(facts));
}

void WriteReloadLogOrThrow(const ReloadRecord& record) {
    // Taken now, against the current directory the profile reader has just used.
    const std::wstring settingsPath = FullSettingsPath();
    if (settingsPath.empty()) return;
    std::string settingsText;
    const bool found = record.fileRead && ReadWholeFile(settingsPath, settingsText) == ReadResult::Read;
    const std::string shownPath = Utf8(settingsPath);
    const std::string when = LocalTime();
    ReloadFacts facts;
    facts.number = record.number;
    facts.pass = record.pass;
    facts.pressTick = record.pressTick;
    facts.localTime = when;
    facts.settingsPath = shownPath;
    facts.fileRead = record.fileRead;
    if (found) facts.settingsText = settingsText;
    facts.before = *record.before;
    facts.after = *record.after;
    const std::string section = ComposeReloadLog(facts);

    // The section goes at the end of the log as it stands; a log that is there but cannot be read
    // is left alone rather than replaced by the section alone.
    const std::wstring logPath = LogPathBeside(settingsPath);
    std::string log;
    const ReadResult earlier = ReadWholeFile(logPath, log);
    if (earlier == ReadResult::Failed) return;
    if (earlier == ReadResult::Missing || log.size() >= MaxFileBytes)
        log = std::string("Wobblemere ") + Version + "\r\n";
    log += section;
    ReplaceFile(logPath, log);
}

}  // namespace

// Nothing may escape into DllMain or the script's pass: a log that cannot be made is not written.
void WriteLoadLog(std::string_view hostModule, bool hostLoaded,
                  std::span<const std::string_view> missingHostFunctions) noexcept {
    try {
        WriteLoadLogOrThrow(hostModule, hostLoaded, missingHostFunctions);
    } catch (...) {
    }
}

void WriteReloadLog(const ReloadRecord& record) noexcept {
    try {
        WriteReloadLogOrThrow(record);
    } catch (...) {
    }
}

}  // namespace wm::win
