// The singing key's songs and drunk lines, and its state (State.singing).
#pragma once

#include "player/player_sample.h"

namespace wm {

// The two songs a sober player sings in turn, line by line.
inline constexpr const char* FirstSong[] = {
    "ARTSO_AAAA", "ARTSO_AAAB", "ARTSO_AAAC", "ARTSO_AAAD", "ARTSO_AAAE", "ARTSO_AAAF", "ARTSO_AAAG",
    "ARTSO_AAAH", "ARTSO_AAAI", "ARTSO_AAAJ", "ARTSO_AAAK", "ARTSO_AAAL", "ARTSO_AAAM", "ARTSO_AAAN",
};
inline constexpr const char* SecondSong[] = {
    "ARTSO_ABAA", "ARTSO_ABAB", "ARTSO_ABAC", "ARTSO_ABAD", "ARTSO_ABAE",
    "ARTSO_ABAF", "ARTSO_ABAG", "ARTSO_ABAH", "ARTSO_ABAI",
};

// What a drunk player shouts instead: the wasted line, or for the "player_zero" model either line.
inline constexpr const char* WastedSingingLine = "PLAYER_DRUNK_WASTED_SINGING";
inline constexpr const char* MerrySingingLine = "PLAYER_DRUNK_MERRY_SINGING";

struct SingingState {
    // Which song the next sober singing starts with; the two take turns from load.
    bool firstSongNext = true;

    friend bool operator==(const SingingState&, const SingingState&) = default;
};

// When the singing key is held, every pass: a drunk line, or a whole song when sober.
void RunSinging(SingingState& singing, const PlayerSample& player);

}  // namespace wm
