// The roster of drunk bystanders and the list of bartenders, and the constants the refresh lists
// them by.
#pragma once

#include <cstdint>
#include <vector>

#include "host/natives.h"
#include "host/drunk_levels.h"

namespace wm {

// One drunk bystander on the roster: its handle, and the drunk ticks counted towards its next fall
// and its next vomiting with the thresholds they must pass.
struct Bystander {
    Ped ped = 0;
    int32_t fallCounter = 0;
    int32_t fallThreshold = 0;
    int32_t vomitCounter = 0;
    int32_t vomitThreshold = 0;

    friend bool operator==(const Bystander&, const Bystander&) = default;
};

// The drunk bystanders, in the order they joined.
extern std::vector<Bystander> Roster;
// Every bartender ever seen, in the order first seen; never pruned.
extern std::vector<Ped> BartenderPeds;

// The bartender models, tested in this order; the first match decides.
inline constexpr const char* BartenderModels[] = {
    "U_M_M_ValBartender_01", "U_F_M_TljBartender_01", "U_F_M_VHTBARTENDER_01", "U_M_M_NbxBartender_01",
    "U_M_M_NbxBartender_02", "U_M_M_RhdBartender_01", "U_M_M_TumBartender_01", "U_M_O_ARMBARTENDER_01",
    "U_M_O_BlWBartender_01", "U_M_O_ValBartender_01",
};

// Peds of this model are left out of the roster however drunk they are.
inline constexpr uint32_t NeverListedModel = 0xBDB43F31;

// Drunkenness from which a ped is listed, and below which a listed ped leaves.
inline constexpr float ListedDrunkenness = ModeratelyDrunkFrom;

// The most handles one refresh looks at: the size of the buffer the host fills.
inline constexpr int32_t PedBufferSize = 1024;

// Whether a bystander's speed counts as moving for the moving-only modes of its falls and its
// vomiting. A whole unit of speed or more counts; slower movement is standing still. NaN never
// counts and +infinity does, so no speed the game reports can make the test undefined.
inline bool CountsAsMoving(float speed) { return speed >= 1.0f; }

// Reads a bystander's speed and applies the moving test.
inline bool BystanderIsMoving(Ped ped) { return CountsAsMoving(Call(native::PedSpeed, ped)); }

}  // namespace wm
