// Running this program again in child processes, several at a time: the evenings of --runs.
//
// The script's state is the module's own, process-wide (its settings, roster, timers and the host
// table it calls through), as it is in the game, where one copy of it runs. Two evenings in one
// process would share it, so each evening runs in a process of its own. On Linux a child is
// posix_spawn of /proc/self/exe; on Windows _wspawnv of the program's own path.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace wm::sim {

// Runs `exe` once for each argument list, at most `parallel` at a time, each with the path of a
// fresh file in a temporary folder appended to its arguments: what the child writes there is its
// answer. Returns the answers in the order of `argLists`; none, with `problem` saying why, when a
// child fails (it exits other than 0 or writes no file). `progress` (if any) is called on this
// thread with the number of children done, after each one. The temporary folder is removed.
std::optional<std::vector<std::string>> RunChildren(const std::string& exe,
                                                    const std::vector<std::vector<std::string>>& argLists,
                                                    unsigned parallel, const std::function<void(size_t)>& progress,
                                                    std::string& problem);

// A new folder of this process's own in the temporary folder (its name holds the process id and a
// random tag, tried again while taken); none, with `why`, when none can be made. The caller removes it.
std::optional<std::filesystem::path> MakeTempFolder(std::string& why);

// This program's own executable, for RunChildren; empty when it cannot be told.
std::string SelfExecutable(const char* argv0);

}  // namespace wm::sim
