// What the steering section shares with the simulator: the places that give a drunk player a ped
// switch, the switch, and the movement inputs it asks about.
#pragma once

#include <span>

#include "host/natives.h"
#include "player/player_sample.h"

namespace wm {

// The positions whose place ids a drunk player's place id is compared with, in the order asked.
std::span<const Vector3> SwitchPlaceList();

// The movement inputs whose force the steering applies, by the game's control names, in the order
// it asks them.
inline constexpr const char* MoveLeftInput = "INPUT_MOVE_LEFT_ONLY";
inline constexpr const char* MoveRightInput = "INPUT_MOVE_RIGHT_ONLY";
inline constexpr const char* MoveUpInput = "INPUT_MOVE_UP_ONLY";
inline constexpr const char* MoveDownInput = "INPUT_MOVE_DOWN_ONLY";

// The ped switch a drunk player gets at one of those places.
inline constexpr int32_t PlaceSwitch = 1;

// The first section of every pass.
void UpdateStumbleSteering(const PlayerSample& player);

}  // namespace wm
