// The fixture every script test uses: the real script, loaded into a stand-in host that the test
// controls, with helpers that read like the situation they set up.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "script/script.h"
#include "standin/standin_host.h"

namespace wm::test {

using standin::HostCall;
using standin::NativeArgs;
using standin::NativeResult;

class ScriptTest : public ::testing::Test {
protected:
    standin::StandInHost host;

    ~ScriptTest() override;

    // Loads the module with this settings text (empty: no file, every default) and registers it.
    void Load(const std::string& ini = "");

    // The player ped `ped` at `drunkenness`, not suspended, not in a mission, ready.
    void ReadyPlayer(Ped ped = 7, float drunkenness = 0.0f);

    // Advances game time by ms, then runs one host tick. The first tick starts the script, which
    // seeds its interval times from the game timer before its first pass.
    void Pass(int32_t advanceMs = 16);
    // A pass that comes just after the drunk tick's interval (1004 ms later).
    void DrunkTickPass() { Pass(1004); }

    // Forgets what has been recorded so far.
    void ClearCalls() { host.calls.clear(); }

    // The recorded native calls of one hash, in order.
    std::vector<HostCall> Calls(uint64_t hash) const;
    size_t Count(uint64_t hash) const { return Calls(hash).size(); }
    // The hashes of all recorded native calls, in order.
    std::vector<uint64_t> NativeSequence() const;
    // Every recorded call as text, one per line (for failure messages).
    std::string Trace() const;

    // Hands the value of the name hash the stand-in answers for `name`.
    static uint32_t Hash(const char* name) { return standin::NameHash(name); }
};

}  // namespace wm::test
