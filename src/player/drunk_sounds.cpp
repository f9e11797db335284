// Now and then, while drunk, the player mumbles, burps or laughs.
//
// Every drunk tick in which the player is drunk enough, not already speaking and not vomiting
// counts 1000 ms, whatever the real length of the tick. Once the count passes the current delay a
// line is drawn (the "player_zero" model has vocalisations of its own; any other model has fewer
// lines and draws nothing more often than not) and the next delay is drawn from the settings of the
// player's level at that moment.
#include "player/drunk_sounds.h"

#include <cstdint>

#include "config/settings.h"
#include "host/wrappers.h"
#include "host/drunk_levels.h"

namespace wm {

namespace {

inline constexpr int32_t CountPerTickMs = 1000;

struct SoundChoice {
    const char* line;   // null: this draw stays silent
    const char* voice;  // null: no voice name
};

inline constexpr const char* PlayerZeroVoice = "VOCALIZATIONS_WAVELOADED_DEVUZU";

SoundChoice PickPlayerZeroSound(int32_t r) {
    if (r < 3000) return {MerrySoundLine, PlayerZeroVoice};
    if (r < 6000) return {WastedSoundLine, PlayerZeroVoice};
    if (r < 8000) return {BurpLine, nullptr};
    if (r < 9000) return {LaughLowLine, nullptr};
    return {LaughHighLine, nullptr};
}

SoundChoice PickOtherSound(int32_t r) {
    if (r < 1000000) return {nullptr, nullptr};
    if (r < 1500000) return {BurpLine, nullptr};
    if (r < 2000000) return {LaughLowLine, nullptr};
    return {LaughHighLine, nullptr};
}

bool MaySpeakNow(const PlayerSample& player) {
    // A drunkenness that is not a number is not "0.5 or more".
    if (!(player.drunkenness >= ModeratelyDrunkFrom)) return false;
    if (!GENERAL.DRUNK_SOUNDS) return false;
    if (Call(native::PedIsSpeaking, player.ped) != 0) return false;
    if (IsVomiting(player.ped)) return false;
    return true;
}

}  // namespace

void UpdateDrunkSounds(DrunkSoundState& sounds, const PlayerSample& player) {
    if (!MaySpeakNow(player)) return;

    // Counted in 64 bits: a delay near INT32_MAX is then passed on the tick the count really
    // exceeds it, instead of the count wrapping negative. A count that is kept is never above the
    // delay, so it always fits back into 32 bits; one that passes it is cleared after the draw.
    const int64_t counted = int64_t{sounds.elapsedMs} + CountPerTickMs;
    if (counted <= sounds.delayMs) {
        sounds.elapsedMs = static_cast<int32_t>(counted);
        return;
    }

    const bool isPlayerZero = PedHasModel(player.ped, HashName("player_zero"));
    const SoundChoice sound =
        isPlayerZero ? PickPlayerZeroSound(RandomInt(0, 10000)) : PickOtherSound(RandomInt(0, 2500000));
    if (sound.line) {
        const SpeechLine record = MakeSpeechLine(sound.line, sound.voice, HashName("speech_params_force_frontend"));
        PlaySpeechLine(player.ped, record);
    }

    // The next delay follows the level the player is at now; a silent draw waits for it too.
    const DrunkLevelSettings& level = player.drunkenness >= VeryDrunkFrom ? VERY_DRUNK : MODERATELY_DRUNK;
    sounds.delayMs = RandomInt(level.DRUNK_SOUNDS_MIN, level.DRUNK_SOUNDS_MAX);
    sounds.elapsedMs = 0;
}

}  // namespace wm
