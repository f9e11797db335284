#include "bystanders/roster.h"

#include <algorithm>
#include <cstddef>

#include "host/script.h"

namespace wm {

std::vector<int32_t> BartenderPeds;
std::vector<int32_t> BystanderPeds;
std::vector<int32_t> BystanderFallCounters;
std::vector<int32_t> BystanderFallThresholds;
std::vector<int32_t> BystanderVomitCounters;
std::vector<int32_t> BystanderVomitThresholds;

namespace {

// The bartender models, tested in this order; the first match decides.
constexpr const char* BartenderModels[] = {
    "U_M_M_ValBartender_01", "U_F_M_TljBartender_01", "U_F_M_VHTBARTENDER_01", "U_M_M_NbxBartender_01",
    "U_M_M_NbxBartender_02", "U_M_M_RhdBartender_01", "U_M_M_TumBartender_01", "U_M_O_ARMBARTENDER_01",
    "U_M_O_BlWBartender_01", "U_M_O_ValBartender_01",
};

// Peds of this model are left out of the roster however drunk they are.
constexpr uint32_t NeverListedModel = 0xBDB43F31;

// Drunkenness from which a ped is listed, and below which a listed ped leaves.
constexpr float ListedDrunkenness = 0.5f;

bool Contains(const std::vector<int32_t>& list, int32_t handle) {
    return std::find(list.begin(), list.end(), handle) != list.end();
}

// The model names are hashed anew for every ped, as the game expects the hash native to be asked.
bool HasBartenderModel(Ped ped) {
    for (const char* model : BartenderModels) {
        if (PedHasModel(ped, HashName(model))) return true;
    }
    return false;
}

void NoteBartender(Ped ped) {
    if (HasBartenderModel(ped) && !Contains(BartenderPeds, ped)) BartenderPeds.push_back(ped);
}

// Adds a ped at the end of the roster, with its fall pain switched on, fresh counters and
// thresholds drawn by the game.
void JoinRoster(Ped ped) {
    BystanderPeds.push_back(ped);
    Call(native::SetFallPain, ped, 1);
    BystanderFallCounters.push_back(0);
    BystanderFallThresholds.push_back(RandomInt(1, 10));
    BystanderVomitCounters.push_back(0);
    BystanderVomitThresholds.push_back(RandomInt(1, 10));
}

void ConsiderForRoster(Ped ped) {
    // The player's ped is asked for every handle: it may change while the game runs.
    if (ped == GetPlayerPed()) return;
    if (GetPedDrunkenness(ped) < ListedDrunkenness) return;
    if (Contains(BystanderPeds, ped)) return;
    if (PedHasModel(ped, NeverListedModel)) return;
    JoinRoster(ped);
}

bool LeavesRoster(Ped ped) {
    return GetPedDrunkenness(ped) < ListedDrunkenness || Call<int32_t>(native::RemoveFromRoster, ped) != 0;
}

// Drops the bystanders that sobered up or that the game lets go, in one walk. The ones that stay
// move down together with their counters and thresholds and keep their order.
void PruneRoster() {
    size_t kept = 0;
    for (size_t i = 0; i < BystanderPeds.size(); ++i) {
        if (LeavesRoster(BystanderPeds[i])) continue;
        if (kept != i) {
            BystanderPeds[kept] = BystanderPeds[i];
            BystanderFallCounters[kept] = BystanderFallCounters[i];
            BystanderFallThresholds[kept] = BystanderFallThresholds[i];
            BystanderVomitCounters[kept] = BystanderVomitCounters[i];
            BystanderVomitThresholds[kept] = BystanderVomitThresholds[i];
        }
        ++kept;
    }
    BystanderPeds.resize(kept);
    BystanderFallCounters.resize(kept);
    BystanderFallThresholds.resize(kept);
    BystanderVomitCounters.resize(kept);
    BystanderVomitThresholds.resize(kept);
}

}  // namespace

void RunDiningCheck() {
    if (PedTest(native::PedStateB, PlayerPed) || PedTest(native::PedStateA, PlayerPed)) {
        Call(native::SaloonDining, HashName("saloon_dining"));
    }
}

void RefreshBystanderRoster() {
    // Zeroed so that a host claiming more handles than it wrote still leaves defined values.
    int32_t buffer[PedBufferSize] = {};
    // A host may answer a count beyond the buffer, or a negative one; only the buffer is read.
    const int32_t count = std::clamp(Host.worldGetAllPeds(buffer, PedBufferSize), 0, PedBufferSize);
    for (int32_t i = 0; i < count; ++i) {
        const Ped ped = buffer[i];
        NoteBartender(ped);
        ConsiderForRoster(ped);
    }
    PruneRoster();
}

void ResetRosterState() {
    BartenderPeds.clear();
    BystanderPeds.clear();
    BystanderFallCounters.clear();
    BystanderFallThresholds.clear();
    BystanderVomitCounters.clear();
    BystanderVomitThresholds.clear();
}

}  // namespace wm
