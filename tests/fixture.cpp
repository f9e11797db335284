#include "fixture.h"

namespace wm::test {

ScriptTest::~ScriptTest() { standin::UnloadLinkedScript(host); }

void ScriptTest::Load(const std::string& ini) {
    host.profile = ProfileFile::FromText(ini);
    standin::LoadLinkedScript(host);
}

void ScriptTest::ReadyPlayer(Ped ped, float drunkenness) {
    host.OnInt(native::GetPlayerPed, ped);
    host.OnInt(native::GetPlayerId, 1);
    host.OnFloat(native::PedDrunkenness, drunkenness);
    host.OnInt(native::PlayerReadyA, 1);
    host.OnInt(native::PlayerReadyB, 0);
    host.OnInt(native::IsSuspended, 0);
    host.OnInt(native::IsMissionActive, 0);
}

void ScriptTest::Pass(int32_t advanceMs) {
    // The clock moves before the tick, so the tick sees the new time.
    host.gameTime += advanceMs;
    host.Tick();
}

std::vector<HostCall> ScriptTest::Calls(uint64_t hash) const {
    std::vector<HostCall> out;
    for (const HostCall& c : host.calls) {
        // Calls of other kinds are skipped, so only native calls are counted.
        if (c.kind == HostCall::Kind::Native && c.hash == hash) out.push_back(c);
    }
    return out;
}

std::vector<uint64_t> ScriptTest::NativeSequence() const {
    std::vector<uint64_t> out;
    for (const HostCall& c : host.calls) {
        if (c.kind == HostCall::Kind::Native) out.push_back(c.hash);
    }
    return out;
}

std::string ScriptTest::Trace() const {
    std::string out;
    for (const std::string& line : host.TraceLines()) out += line + "\n";
    return out;
}

}  // namespace wm::test
