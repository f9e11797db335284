// Where drunkenness (the game's value from 0 to 1) turns into moderately and very drunk, for the
// player and the bystanders alike. Compared in single precision or widened to double, both give
// the same answer for every float: no float lies between 0.8 and 0.8f.
#pragma once

namespace wm {

inline constexpr float ModeratelyDrunkFrom = 0.5f;
inline constexpr float VeryDrunkFrom = 0.8f;

}  // namespace wm
