// A small world of bystanders for the roster, bystander fall and bystander vomiting suites: each
// ped's drunkenness, speed, model and state answers, looked up by the handle the script passes.
#pragma once

#include <deque>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bystanders/roster.h"
#include "fixture.h"

namespace wm {

inline void PrintTo(const Bystander& b, std::ostream* os) {
    *os << "{ped " << b.ped << ", fall " << b.fallCounter << "/" << b.fallThreshold << ", vomit " << b.vomitCounter
        << "/" << b.vomitThreshold << "}";
}

}  // namespace wm

namespace wm::test {

struct PedTraits {
    float drunkenness = 0.0f;
    float speed = 0.0f;
    uint32_t model = 0;
    bool stateA = false;     // PedStateA answers non-zero
    bool stateB = false;     // PedStateB answers non-zero
    bool riding = false;
    bool removable = false;  // the roster's removal test answers non-zero
};

class BystanderTest : public ScriptTest {
protected:
    std::map<Ped, PedTraits> world;
    // Answers of the join draws, RandomInt(1, 10), in turn. Every other draw (and a join draw once
    // these run out) answers its minimum, so the settings decide what is drawn.
    std::deque<int32_t> joinDraws;

    // Loads the module with these settings and answers the per-ped natives from `world`.
    void LoadWorld(const std::string& ini = "") {
        Load(ini);
        AnswerFromWorld();
    }

    void AnswerFromWorld() {
        auto ped = [this](const NativeArgs& a) -> const PedTraits& { return world[a.Int(0)]; };
        host.On(native::PedDrunkenness, [ped](const NativeArgs& a) { return NativeResult::Float(ped(a).drunkenness); });
        host.On(native::PedSpeed, [ped](const NativeArgs& a) { return NativeResult::Float(ped(a).speed); });
        host.On(native::PedHasModel, [ped](const NativeArgs& a) {
            return NativeResult::Int(ped(a).model != 0 && ped(a).model == static_cast<uint32_t>(a.Int(1)));
        });
        host.On(native::PedStateA, [ped](const NativeArgs& a) { return NativeResult::Int(ped(a).stateA); });
        host.On(native::PedStateB, [ped](const NativeArgs& a) { return NativeResult::Int(ped(a).stateB); });
        host.On(native::PedIsRiding, [ped](const NativeArgs& a) { return NativeResult::Int(ped(a).riding); });
        host.On(native::RemoveFromRoster, [ped](const NativeArgs& a) { return NativeResult::Int(ped(a).removable); });
        host.On(native::RandomInt, [this](const NativeArgs& a) {
            if (a.Int(0) == 1 && a.Int(1) == 10 && !joinDraws.empty()) {
                const int32_t v = joinDraws.front();
                joinDraws.pop_front();
                return NativeResult::Int(v);
            }
            return NativeResult::Int(a.Int(0));
        });
    }

    // Lists a ped as a bystander directly, with fresh counters and the given thresholds.
    static void Enlist(Ped ped, int32_t fallThreshold, int32_t vomitThreshold) {
        Roster.push_back({.ped = ped, .fallThreshold = fallThreshold, .vomitThreshold = vomitThreshold});
    }

    // One field of every listed bystander, in roster order: RosterColumn(&Bystander::fallCounter).
    static std::vector<int32_t> RosterColumn(int32_t Bystander::*field) {
        std::vector<int32_t> out;
        for (const Bystander& b : Roster) out.push_back(b.*field);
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
