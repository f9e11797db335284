// wobblemere-sim: preview what a Wobblemere.ini will do over a simulated evening, or check it.
//
// On Windows the program is wide at its edges and UTF-8 inside. It starts at wmain, so that its
// arguments arrive as the UTF-16 Windows holds them and are turned into UTF-8 here; every file is
// opened through a wide path (cli_io.h), its children get wide command lines, and the console is
// switched to UTF-8 to show what it prints. A UTF-8 active code page in the manifest would do the
// same with less code, and Wine 8 honours it, but Windows does only from Windows 10 1903 on:
// Windows 10 LTSC 2019 (1809), still supported, and anything older ignore it, and the ANSI code
// page turns a Cyrillic folder into question marks. Wide calls work on every Windows.
#include <unistd.h>

#include <exception>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "simulator/child_runs.h"
#include "simulator/sim_cli.h"

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdlib>
#include <filesystem>

#include "simulator/cli_io.h"
#include "simulator/double_click.h"
#endif

namespace {

int RunCommandLine(const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    wm::sim::SimEnvironment env;
    env.outIsTerminal = isatty(STDOUT_FILENO) == 1;
    env.errIsTerminal = isatty(STDERR_FILENO) == 1;
    env.selfPath = wm::sim::SelfExecutable(argv.empty() ? nullptr : argv[0]);
    env.cores = std::max(1u, std::thread::hardware_concurrency());
    return wm::sim::SimMain(static_cast<int>(argv.size()), argv.data(), std::cout, std::cerr, env);
}

#ifdef _WIN32

// Whether this process has the console window to itself: Explorer opened it for a double-click or
// a drop, and it closes when the program ends, taking its messages with it. Started from a Command
// Prompt the window is shared and stays.
bool OwnsConsole() {
    DWORD processes[2];
    return GetConsoleProcessList(processes, 2) == 1;
}

// Keeps a window of its own open until the player has read it.
void WaitForEnter() {
    if (!OwnsConsole()) return;
    std::cout << "\nPress Enter to close this window." << std::flush;
    std::string line;
    std::getline(std::cin, line);
}

// Hands the page to the default browser through the shell, which picks the program as Explorer
// would. For automated runs WOBBLEMERE_PREVIEW_NO_BROWSER (set to anything) writes the page and
// opens nothing.
bool OpenInBrowser(const std::string& page) {
    if (std::getenv("WOBBLEMERE_PREVIEW_NO_BROWSER")) {
        std::cout << "(not opened: WOBBLEMERE_PREVIEW_NO_BROWSER is set)\n";
        return true;
    }
    // Some shell extensions a browser registers use COM on the calling thread.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE);
    const std::wstring wide = wm::sim::NativePath(page).native();
    const auto result = reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"open", wide.c_str(), nullptr, nullptr,
                                                                SW_SHOWNORMAL));
    if (SUCCEEDED(com)) CoUninitialize();
    return result > 32;
}

std::string TemporaryFolder() {
    std::error_code ec;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
    return ec ? std::string(".") : wm::sim::Utf8Path(temp);
}

// The console shows UTF-8 while this program runs, and what it showed before once it ends.
class Utf8Console {
public:
    Utf8Console() : before_(GetConsoleOutputCP()) {
        if (before_ != 0) SetConsoleOutputCP(CP_UTF8);
    }
    ~Utf8Console() {
        if (before_ != 0) SetConsoleOutputCP(before_);
    }
    Utf8Console(const Utf8Console&) = delete;
    Utf8Console& operator=(const Utf8Console&) = delete;

private:
    UINT before_;
};

int Main(int argc, wchar_t** wargv) {
    const Utf8Console console;
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i) args.push_back(wm::sim::Utf8Path(std::filesystem::path(wargv[i])));

    const std::string self = wm::sim::SelfExecutable(nullptr);
    const std::string folder = wm::sim::Utf8Path(wm::sim::NativePath(self).parent_path());
    const std::optional<std::string> settings =
        wm::sim::DoubleClickSettings(std::vector<std::string>(args.begin() + std::min(argc, 1), args.end()), folder);
    if (!settings) return RunCommandLine(args);

    SetConsoleTitleW(L"Wobblemere preview");
    const wm::sim::DoubleClickOutcome outcome =
        wm::sim::DoubleClickPreview(*settings, TemporaryFolder(), OpenInBrowser, std::cout);
    if (outcome != wm::sim::DoubleClickOutcome::Opened) WaitForEnter();
    switch (outcome) {
        case wm::sim::DoubleClickOutcome::Failed: return 1;
        case wm::sim::DoubleClickOutcome::OpenedWithoutSettings: return wm::sim::NoSettingsFileStatus;
        default: return 0;
    }
}

#endif

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
    try {
        return Main(argc, argv);
    } catch (const std::exception& e) {
        std::cerr << "wobblemere-sim: " << e.what() << "\n";
        WaitForEnter();
        return 2;
    }
}
#else
int main(int argc, char** argv) {
    try {
        return RunCommandLine(std::vector<std::string>(argv, argv + argc));
    } catch (const std::exception& e) {
        std::cerr << "wobblemere-sim: " << e.what() << "\n";
        return 2;
    }
}
#endif
