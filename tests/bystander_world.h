// The fixture of the roster, bystander fall and bystander vomiting suites: the script on a scripted
// world whose peds answer with their own drunkenness, speed, model and states.
#pragma once

#include <deque>
#include <ostream>
#include <string>
#include <vector>

#include "bystanders/roster.h"
#include "fixture.h"
#include "script/script_state.h"
#include "standin/scripted_world.h"

namespace wm {

inline void PrintTo(const Bystander& b, std::ostream* os) {
    *os << "{ped " << b.ped << ", fall " << b.fallCounter << "/" << b.fallThreshold << ", vomit " << b.vomitCounter
        << "/" << b.vomitThreshold << "}";
}

}  // namespace wm

namespace wm::test {

using standin::PedTraits;

class BystanderTest : public ScriptTest {
protected:
    // The player is ped 7, sober and ready; draws without queued answers answer their minimum, so
    // the settings decide what is drawn.
    standin::ScriptedWorld world;

    // Loads the module with these settings and answers the per-ped natives from `world`.
    void LoadWorld(const std::string& ini = "") {
        Load(ini);
        world.Install(host);
    }

    // Answers of the join draws, RandomInt(1, 10), in turn.
    std::deque<int32_t>& JoinDraws() { return world.DrawsFor(1, 10); }

    // Lists a ped as a bystander directly, with the given thresholds and counters.
    static void Enlist(Ped ped, int32_t fallThreshold, int32_t vomitThreshold, int32_t fallCounter = 0,
                       int32_t vomitCounter = 0) {
        State.roster.bystanders.push_back({.ped = ped,
                                           .fallCounter = fallCounter,
                                           .fallThreshold = fallThreshold,
                                           .vomitCounter = vomitCounter,
                                           .vomitThreshold = vomitThreshold});
    }

    // One field of every listed bystander, in roster order: RosterColumn(&Bystander::fallCounter).
    static std::vector<int32_t> RosterColumn(int32_t Bystander::*field) {
        std::vector<int32_t> out;
        for (const Bystander& b : State.roster.bystanders) out.push_back(b.*field);
        return out;
    }
    static std::vector<int32_t> RosterPeds() { return RosterColumn(&Bystander::ped); }

    // The recorded native calls whose first argument is this ped handle, in order.
    std::vector<HostCall> CallsFor(Ped ped) const {
        std::vector<HostCall> out;
        for (const HostCall& c : host.calls) {
            if (c.kind == HostCall::Kind::Native && c.info && c.info->args[0] == 'i' && c.Int(0) == ped) out.push_back(c);
        }
        return out;
    }

    std::vector<uint64_t> HashesFor(Ped ped) const {
        std::vector<uint64_t> out;
        for (const HostCall& c : CallsFor(ped)) out.push_back(c.hash);
        return out;
    }

    size_t CountFor(uint64_t hash, Ped ped) const {
        size_t n = 0;
        for (const HostCall& c : CallsFor(ped)) n += c.hash == hash;
        return n;
    }
};

}  // namespace wm::test
