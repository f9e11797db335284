// The roster refresh, on the roster tick: every ped the game lists is noted if it is a bartender
// and joins the roster if it is drunk enough; then the bystanders that sobered up or that the game
// lets go leave it.
#include "bystanders/roster.h"

#include <algorithm>
#include <cstddef>

#include "config/settings.h"
#include "host/wrappers.h"

namespace wm {

namespace {

// The model names are hashed anew for every ped, as the game expects the hash native to be asked.
bool HasBartenderModel(Ped ped) {
    for (const char* model : BartenderModels) {
        if (PedHasModel(ped, HashName(model))) return true;
    }
    return false;
}

void NoteBartender(RosterState& r, Ped ped) {
    if (HasBartenderModel(ped) && !r.bartenderIndex.Contains(r.bartenders, ped)) {
        r.bartenders.push_back(ped);
        r.bartenderIndex.NoteAppended(r.bartenders);
    }
}

// Adds a ped at the end of the roster, with its fall pain switched on, fresh counters and
// thresholds drawn by the game.
void JoinRoster(RosterState& r, Ped ped) {
    r.bystanders.push_back(Bystander{.ped = ped});
    r.bystanderIndex.NoteAppended(r.bystanders);
    Call(native::SetFallPain, ped, 1);
    Bystander& joined = r.bystanders.back();
    joined.fallThreshold = RandomInt(1, 10);
    joined.vomitThreshold = RandomInt(1, 10);
}

void ConsiderForRoster(RosterState& r, Ped ped) {
    // The player's ped is asked for every handle: it may change while the game runs.
    if (ped == GetPlayerPed()) return;
    if (GetPedDrunkenness(ped) < ListedDrunkenness) return;
    if (r.bystanderIndex.Contains(r.bystanders, ped)) return;
    if (PedHasModel(ped, NeverListedModel)) return;
    JoinRoster(r, ped);
}

bool LeavesRoster(Ped ped) {
    return GetPedDrunkenness(ped) < ListedDrunkenness || Call(native::RemoveFromRoster, ped) != 0;
}

// Drops the bystanders that sobered up or that the game lets go, in one walk that asks each in
// roster order. The ones that stay move down with their timers and keep their order.
void PruneRoster(std::vector<Bystander>& roster) {
    size_t kept = 0;
    for (size_t i = 0; i < roster.size(); ++i) {
        if (LeavesRoster(roster[i].ped)) continue;
        if (kept != i) roster[kept] = roster[i];
        ++kept;
    }
    roster.resize(kept);
}

}  // namespace

const AiDrunkLevelSettings& BystanderTimings(Ped ped) {
    const double drunkenness = GetPedDrunkenness(ped);
    return drunkenness >= VeryDrunkFrom ? AI_VERY_DRUNK : AI_MODERATELY_DRUNK;
}

void RefreshBystanderRoster(RosterState& r) {
    // Zeroed so that a host claiming more handles than it wrote still leaves defined values.
    int32_t buffer[PedBufferSize] = {};
    // A host may answer a count beyond the buffer, or a negative one; only the buffer is read.
    const int32_t count = std::clamp(Host.worldGetAllPeds(buffer, PedBufferSize), 0, PedBufferSize);
    r.bystanderIndex.Rebuild(r.bystanders);
    r.bartenderIndex.Rebuild(r.bartenders);
    for (int32_t i = 0; i < count; ++i) {
        const Ped ped = buffer[i];
        NoteBartender(r, ped);
        ConsiderForRoster(r, ped);
    }
    PruneRoster(r.bystanders);
}

}  // namespace wm
