// Writing Wobblemere.log on Windows, beside the settings file: the load log when the module loads,
// and a section for each reload of the settings.
//
// Both are written on the thread that asks for them, before the call returns, and never on a thread
// of their own: a thread running the module's code would have to keep the module loaded, and a host
// that frees the script expects it gone, its registrations withdrawn, when FreeLibrary returns.
//   - The load log is written inside DllMain's process attach. Opening, writing, renaming and
//     closing a file are allowed there (kernel32 only, no waiting for another thread, no library
//     loaded), and it means every load that lasts long enough to finish DllMain has its log, with a
//     host or without one, before anything could unload it.
//   - A reload's section is added on the script's own thread, in the pass that reloads. The host
//     runs scripts one after another and unloads none in the middle of a pass, so nothing can cut
//     the section short but the end of the process.
// Each write goes to "Wobblemere.log.tmp" first and then replaces the log by a rename, so a write cut
// short by a crash or a killed process leaves the earlier log (or none), never half of one.
//
// Every failure (a folder that cannot be written, a path too long, a full disk, no memory) only
// means no log: the game and the script go on exactly as without it.
#pragma once

#include <span>
#include <string_view>

namespace wm {
struct ReloadRecord;
}

namespace wm::win {

// The load log: the host as found, the settings file, the checker's findings and the values in use.
// `missingHostFunctions` names the host functions that were not found (empty when the host is
// complete, and when it is not loaded at all).
void WriteLoadLog(std::string_view hostModule, bool hostLoaded,
                  std::span<const std::string_view> missingHostFunctions) noexcept;

// Adds a reload's section at the end of the log (a new log, headed by the version, when there is
// none). Set as the script's reload log writer.
void WriteReloadLog(const ReloadRecord& record) noexcept;

}  // namespace wm::win
