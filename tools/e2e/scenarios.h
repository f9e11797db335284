// Scenarios for the end-to-end check: the same evening of play, driven through a stand-in host,
// once with the script linked into a Linux program and once with the real Wobblemere.asi loaded by
// the Windows stand-in host under Wine. The two call traces must be identical.
//
// A scenario sets up a scripted world before the module loads (player ped, drunkenness over time,
// gait, bar spots, animations, bystanders, key presses) and then runs a fixed number of host ticks.
// Nothing in it depends on the platform: randomness is a seeded generator of its own, and key
// presses are checked within a tick of being sent, so the real tick count under Wine cannot move a
// key out of its five-second window.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "standin/scripted_world.h"
#include "standin/standin_host.h"

namespace wm::e2e {

struct TraceScenario {
    const char* name;
    const char* what;
    void (*setUp)(standin::ScriptedWorld& world);
    void (*drive)(standin::ScriptedWorld& world);
};

std::span<const TraceScenario> AllTraceScenarios();
// Any scenario by name: those of AllTraceScenarios() and the reload scenario below.
const TraceScenario* FindTraceScenario(std::string_view name);

// The reload key's scenario. It writes its own settings file before the module loads and rewrites
// (and once removes) it while it runs, so it is not among AllTraceScenarios(), whose runs share their
// folders; it runs alone, in a folder of its own. The drivers name that folder's settings file
// before SetUp.
inline constexpr const char* ReloadScenarioName = "reload";
void UseSettingsFile(std::string path);

// Before the module loads: a fresh world answering on `host`, then the scenario's own set-up.
void SetUp(const TraceScenario& scenario, standin::StandInHost& host);
// After the module has registered: the host ticks, key presses and changes of the world.
void Drive(const TraceScenario& scenario);

// Writes the recorded calls, one RenderCall line each, LF line ends. False when the file cannot be
// written.
bool WriteTrace(const standin::StandInHost& host, const std::string& path);

// The settings reader parity check reads every key twice: with the key's own default, and with a
// default no file says, so that "missing" and "read as that value" can be told apart.
inline constexpr int32_t ProfileSentinel = -7;
// One line of the parity dump: file name, section, key and the two answers.
std::string ProfileDumpLine(std::string_view file, const SettingKey& key, uint32_t withDefault,
                            uint32_t withSentinel);

}  // namespace wm::e2e
