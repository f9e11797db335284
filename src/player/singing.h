// State of the singing key's songs (State.singing).
#pragma once

namespace wm {

struct SingingState {
    // Which song the next sober singing starts with; the two take turns from load.
    bool firstSongNext = true;

    friend bool operator==(const SingingState&, const SingingState&) = default;
};

}  // namespace wm
