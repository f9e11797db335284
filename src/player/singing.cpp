// Singing on the singing key: a shouted drunk line when the player is drunk, a whole song when
// sober. The loop has already seen the key held before it calls RunSinging.
#include "player/singing.h"

#include <span>

#include "host/wrappers.h"
#include "host/drunk_levels.h"

namespace wm {

namespace {

// The game's own gate on speech: a line may start only when the first test answers yes and the
// second answers no.
bool MaySpeak(Ped ped) {
    return PedTest(native::SpeechTestA, ped) && !PedTest(native::SpeechTestB, ped);
}

void SingDrunkLine(Ped ped) {
    // Retching and singing do not mix.
    if (IsVomiting(ped)) return;
    if (!MaySpeak(ped)) return;

    // The draw comes before the model is known and is made for every model alike.
    const int32_t draw = RandomInt(0, 10000);
    const char* line = WastedSingingLine;
    const char* voice = "JOHN_PLAYER_WASTED";
    if (PedHasModel(ped, HashName("player_zero"))) {
        line = draw < 5000 ? WastedSingingLine : MerrySingingLine;
        voice = "DEVUZU_WASTED";
    }
    const SpeechLine record = MakeSpeechLine(line, voice, HashName("speech_params_force_shouted"));
    PlaySpeechLine(ped, record);
}

// Sings every line in order. Between lines the script yields to the host until the ped has
// finished speaking, so the song holds the whole pass; after the last line it returns at once.
// A line the game will not let start is skipped, and since the ped is then silent the song moves
// straight on.
void SingSong(Ped ped, std::span<const char* const> lines) {
    for (size_t i = 0; i < lines.size(); ++i) {
        const SpeechLine record = MakeSpeechLine(lines[i], nullptr, HashName("speech_params_force_frontend"));
        if (MaySpeak(ped)) PlaySpeechLine(ped, record);
        if (i + 1 == lines.size()) break;
        while (Call(native::PedIsSpeaking, ped) != 0) detail::WaitForHost(0);
    }
}

}  // namespace

void RunSinging(SingingState& singing, const PlayerSample& player) {
    // Nothing else runs while a song lasts, so the ped read here is the one for the whole song.
    const Ped ped = player.ped;
    const float drunkenness = player.drunkenness;
    // Two explicit tests: a drunkenness that is not a number is neither drunk nor sober, and sings
    // nothing.
    if (drunkenness >= ModeratelyDrunkFrom) {
        SingDrunkLine(ped);
    } else if (drunkenness < ModeratelyDrunkFrom) {
        const bool first = singing.firstSongNext;
        singing.firstSongNext = !first;
        if (first) {
            SingSong(ped, FirstSong);
        } else {
            SingSong(ped, SecondSong);
        }
    }
}

}  // namespace wm
