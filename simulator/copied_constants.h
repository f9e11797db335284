// Values the simulator must agree with the script on, copied from it and kept together here: the
// game model hands out the bartender models, and the event log recognises the hold levels and
// counts the time bystanders spend drunk.
#pragma once

#include <array>
#include <cstdint>

namespace wm::sim {

inline constexpr const char* BartenderModels[] = {
    "U_M_M_ValBartender_01", "U_F_M_TljBartender_01", "U_F_M_VHTBARTENDER_01", "U_M_M_NbxBartender_01",
    "U_M_M_NbxBartender_02", "U_M_M_RhdBartender_01", "U_M_M_TumBartender_01", "U_M_O_ARMBARTENDER_01",
    "U_M_O_BlWBartender_01", "U_M_O_ValBartender_01",
};

// Bystanders the script looks after: drunk at least this much, and not of the model it leaves out.
inline constexpr float ListedDrunkenness = 0.5f;
inline constexpr uint32_t NeverListedModel = 0xBDB43F31;

// The drunk levels the regulation pins, by band.
inline constexpr std::array<uint64_t, 5> HoldValues = {0x3F0CCCC0, 0x3F266640, 0x3F3FFFC0, 0x3F599980, 0x3F72FB20};

}  // namespace wm::sim
