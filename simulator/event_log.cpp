/*
 * Builds the evening's timeline and time totals from the host's calls, reading the game model at
 * each call for the time, the player's drunkenness and what the player is doing. Most handlers
 * stamp an event through AddEvent, but holds, songs and silent stretches stay open across calls in
 * index or start-time members and are closed by the gap checks in AfterAdvance or by Finish.
 * AfterAdvance must follow each advance of the world so that the band, situation and bystander
 * totals and the once-a-second samples accumulate. Finish must come last: it pads the totals to
 * the plan's end, closes what is open and sorts the events by time.
 */
#include "simulator/event_log.h"

#include <algorithm>
#include <bit>
#include <string_view>

#include "bystanders/roster.h"
#include "host/wrappers.h"
#include "player/air_ragdoll.h"
#include "host/drunk_levels.h"
#include "player/drunkenness_regulation.h"
#include "player/ragdoll_upkeep.h"
#include "player/stumble_steering.h"

namespace wm::sim {

namespace {

constexpr int64_t HoldGapMs = 3000;   // writes further apart than this are separate holds
constexpr int64_t SilentGapMs = 1000;

// Any level below VeryDrunkFrom reads as moderately drunk, so callers pass only peds already drunk
// enough to matter.
const char* LevelName(float d) { return d >= VeryDrunkFrom ? "very drunk" : "moderately drunk"; }

}  // namespace

const char* FallSituationName(FallSituation s) {
    switch (s) {
        case FallSituation::Riding: return "riding";
        case FallSituation::Bar: return "at the bar";
        case FallSituation::ModerateWalking: return "moderately drunk, walking";
        case FallSituation::ModerateRunning: return "moderately drunk, running";
        case FallSituation::VeryWalking: return "very drunk, walking";
        case FallSituation::VeryRunning: return "very drunk, running";
        case FallSituation::Stumble: return "lost footing";
        case FallSituation::Other: return "other";
    }
    // Reached only for a value outside the enumerators, such as one cast from a bad integer.
    return "other";
}

const char* EventKindName(EventKind k) {
    switch (k) {
        case EventKind::Activity: return "activity";
        case EventKind::Drink: return "drink";
        case EventKind::KeyPress: return "key";
        case EventKind::Fall: return "fall";
        case EventKind::Vomit: return "vomit";
        case EventKind::Sound: return "sound";
        case EventKind::Song: return "song";
        case EventKind::DrunkSinging: return "drunk singing";
        case EventKind::BystanderFall: return "bystander fall";
        case EventKind::BystanderVomit: return "bystander vomit";
        case EventKind::BandHold: return "hold";
        case EventKind::AirRagdoll: return "air ragdoll";
        case EventKind::SilentTracking: return "silent bartenders";
    }
    return "?";
}

int BandOf(float d) {
    // Written as a negated comparison so that a NaN also lands in band 0.
    if (!(d >= ModeratelyDrunkFrom)) return 0;
    // The script's own band edges, compared as it compares them: widened to double.
    const double w = d;
    for (size_t b = 0; b < BandTable.size(); ++b)
        if (w < BandTable[b].upperEdge) return static_cast<int>(b) + 1;
    return static_cast<int>(BandTable.size());
}

const char* BandLabel(int band) {
    static constexpr const char* Labels[BandCount] = {"below 0.5", "band 1 (0.5-0.6)", "band 2 (0.6-0.7)",
                                                      "band 3 (0.7-0.8)", "band 4 (0.8-0.9)", "band 5 (0.9-1)"};
    return band >= 0 && band < BandCount ? Labels[band] : "?";
}

double HoldLevel(int band) {
    if (band < 1 || band > static_cast<int>(BandTable.size())) return 0.0;
    // The table keeps the hold level as the raw bits of a float; bit_cast turns those bits back
    // into the float value.
    return std::bit_cast<float>(static_cast<uint32_t>(BandTable[static_cast<size_t>(band - 1)].holdLevel));
}

// ---------------------------------------------------------------------------------------------
// The evening's own happenings

void EventLog::OnActivity(const Segment& s) {
    Event e;
    e.kind = EventKind::Activity;
    e.detail = ActivityName(s.activity);
    // Spots are shown counting from 1.
    if (s.activity == Activity::Bar) e.detail += " (spot " + std::to_string(s.spot + 1) + ")";
    if (!s.note.empty()) e.detail += ": " + s.note;
    AddEvent(std::move(e));
}

void EventLog::OnDrink(double amount) {
    Event e;
    e.kind = EventKind::Drink;
    e.value = amount;
    AddEvent(std::move(e));
}

void EventLog::OnKeyPress(int64_t holdMs, int32_t key, bool delivered) {
    Event e;
    e.kind = EventKind::KeyPress;
    // Holds longer than the int32 range would be cut short by this cast.
    e.ms = static_cast<int32_t>(holdMs);
    if (delivered)
        e.detail = "singing key (code " + std::to_string(key) + ")";
    else
        e.detail = "singing key " + std::to_string(key) + " is no key code: nothing reaches the game";
    AddEvent(std::move(e));
}

void EventLog::CountSituations(int64_t dt) {
    const float d = model_.PlayerDrunkenness();
    const Activity a = model_.CurrentActivity();
    // Also written negated so that a NaN drunkenness counts nowhere.
    if (!(d >= ModeratelyDrunkFrom) || a == Activity::Paused || a == Activity::Cutscene) return;
    if (a == Activity::Mission && !countMissions_) return;
    auto add = [&](Situation s) { situationMs_[static_cast<size_t>(s)] += dt; };
    const bool very = d >= VeryDrunkFrom;
    // Drunk and VeryDrunk are totals that overlap the per-activity situations, so one pass adds dt
    // to up to three entries.
    add(Situation::Drunk);
    if (very) add(Situation::VeryDrunk);
    switch (a) {
        case Activity::Standing:
        case Activity::Walking:
        // Mission time counts as time on foot, and only when CountMissions has switched it on.
        case Activity::Mission: add(very ? Situation::WalkingVeryDrunk : Situation::WalkingModeratelyDrunk); break;
        case Activity::Running:
        case Activity::Sprinting: add(very ? Situation::RunningVeryDrunk : Situation::RunningModeratelyDrunk); break;
        case Activity::Riding: add(Situation::Riding); break;
        // The bar fall compares in double precision, as the script does.
        case Activity::Bar:
            if (static_cast<double>(d) > 0.91) add(Situation::AtBar);
            break;
        // Other activities count only towards Drunk and VeryDrunk.
        default: break;
    }
}

void EventLog::AfterAdvance(int64_t now, int64_t dt, float level) {
    // Band totals include paused and cutscene time, unlike the situation totals.
    bandMs_[BandOf(model_.PlayerDrunkenness())] += dt;
    CountSituations(dt);
    for (const GameModel::PedState& p : model_.Crowd()) {
        // Only bystanders the script looks after count: present, not a bartender, not of the
        // left-out model, and at or above the listed drunkenness (a NaN fails too).
        if (!p.present || p.bartender || p.model == NeverListedModel || !(p.drunkenness >= ListedDrunkenness)) continue;
        drunkBystanderMs_[p.drunkenness >= VeryDrunkFrom ? 1 : 0] += dt;
    }
    if (now - lastSampleMs_ >= 1000) {
        // Snaps to the whole second, so samples keep a one-second grid even when passes straddle
        // it: after a sample at now 2350 the next comes on the first pass at 3000 or later. The
        // initial -1000 makes the pass at 0 sample.
        lastSampleMs_ = now - now % 1000;
        samples_.push_back({now, model_.PlayerDrunkenness(), level});
    }
    if (holdBand_ >= 0 && now - holdLastMs_ > HoldGapMs) CloseHold();
    // A song ends once a line's length plus one second has passed without a new line; with
    // 4-second lines, more than 5000 ms after the last line.
    if (songEvent_ >= 0 &&
        now - songLastLineMs_ > static_cast<int64_t>(model_.Plan().world.songLineSeconds * 1000) + 1000)
        CloseSong();
    if (silentEvent_ >= 0 && now - silentLastMs_ > SilentGapMs) {
        // A silent stretch lasts from its first call to its last, with no extra tail.
        events_[static_cast<size_t>(silentEvent_)].ms = static_cast<int32_t>(silentLastMs_ - events_[static_cast<size_t>(silentEvent_)].atMs);
        silentEvent_ = -1;
    }
}

// ---------------------------------------------------------------------------------------------
// The script's calls

void EventLog::OnLevelWrite(uint64_t v) {
    const int64_t now = model_.NowMs();
    int band = -1;
    // Zero is the zero hold, band 0; a value matching a band's hold level gives that band, and any
    // other value is not a hold and is ignored.
    if (v == 0) band = 0;
    for (size_t i = 0; i < BandTable.size(); ++i)
        if (v == BandTable[i].holdLevel) band = static_cast<int>(i) + 1;
    if (band < 0) return;
    // The same band written again within HoldGapMs extends the open hold; a different band, or a
    // gap, closes it and opens a new one.
    if (holdBand_ != band || now - holdLastMs_ > HoldGapMs) {
        CloseHold();
        holdBand_ = band;
        holdStartMs_ = now;
        holdStartDrunkenness_ = model_.PlayerDrunkenness();
        holdWrites_ = 0;
    }
    holdLastMs_ = now;
    ++holdWrites_;
}

bool EventLog::TakeBarFall() {
    // Reading the mark clears it, so a single OnBeforeBarFall marks only the next fall.
    const bool bar = barFallPending_;
    barFallPending_ = false;
    return bar;
}

void EventLog::OnFall(const GameModel::PedState& p, bool bar, int32_t first, int32_t second, int64_t stay) {
    Event e;
    e.ped = p.handle;
    e.ms = first;
    const bool player = model_.IsPlayer(p);
    if (player) {
        e.kind = EventKind::Fall;
        // The bar mark outranks every other situation; next comes the stumble, known only by its
        // exact pair of durations.
        if (bar) e.situation = FallSituation::Bar;
        else if (first == StumbleFallStayDownMs && second == StumbleFallSecondMs) e.situation = FallSituation::Stumble;
        else if (model_.PlayerRiding()) e.situation = FallSituation::Riding;
        else {
            const bool very = model_.PlayerDrunkenness() >= VeryDrunkFrom;
            const bool running = model_.PlayerRunning() || model_.PlayerSprinting();
            e.situation = very ? (running ? FallSituation::VeryRunning : FallSituation::VeryWalking)
                               : (running ? FallSituation::ModerateRunning : FallSituation::ModerateWalking);
        }
        // For a stumble the stay-down comes from `stay`, not from the first duration.
        if (e.situation == FallSituation::Stumble) e.ms = static_cast<int32_t>(stay);
    } else {
        e.kind = EventKind::BystanderFall;
        e.detail = LevelName(p.drunkenness);
        e.veryDrunk = p.drunkenness >= VeryDrunkFrom;
    }
    AddEvent(std::move(e));
    // Remembered so that an exclamation arriving in the same millisecond can be attached to this
    // fall.
    if (player) lastFallEvent_ = static_cast<int64_t>(events_.size()) - 1;
}

void EventLog::OnLine(const GameModel::PedState& p, const char* line, const char* voice, LineKind kind) {
    const int64_t now = model_.NowMs();
    const bool player = model_.IsPlayer(p);
    switch (kind) {
        case LineKind::Sound:
            if (player) {
                Event e;
                e.kind = EventKind::Sound;
                e.detail = line;
                AddEvent(std::move(e));
            }
            break;
        case LineKind::Exclamation:
            // An exclamation only names a player fall logged at the very same time; otherwise it
            // is dropped.
            if (player && lastFallEvent_ >= 0 && events_[static_cast<size_t>(lastFallEvent_)].atMs == now)
                events_[static_cast<size_t>(lastFallEvent_)].detail = line;
            break;
        case LineKind::Vomit:
            // Only marks the next animation event; OnPlayAnim copies the mark into its count.
            if (player) pendingVomitLine_ = 1;
            break;
        case LineKind::DrunkSinging:
            if (player) {
                Event e;
                e.kind = EventKind::DrunkSinging;
                e.detail = std::string(line) + (voice ? std::string(" (") + voice + ")" : std::string());
                AddEvent(std::move(e));
            }
            break;
        case LineKind::FirstSong:
        case LineKind::SecondSong:
            if (player) {
                const int song = kind == LineKind::FirstSong ? 1 : 2;
                // A line of the other song closes the open one and starts a new Song event; lines
                // of the same song only add to its count.
                if (songEvent_ < 0 || events_[static_cast<size_t>(songEvent_)].band != song) {
                    CloseSong();
                    Event e;
                    e.kind = EventKind::Song;
                    e.band = song;
                    e.detail = song == 1 ? "first song" : "second song";
                    AddEvent(std::move(e));
                    songEvent_ = static_cast<int64_t>(events_.size()) - 1;
                }
                ++events_[static_cast<size_t>(songEvent_)].count;
                songLastLineMs_ = now;
            }
            break;
        case LineKind::Silent:
            // Silent calls are not limited to the player, and the count grows only for calls in
            // the same millisecond as the opening one, which is how the bartenders silenced
            // together are counted.
            if (silentEvent_ < 0) {
                Event e;
                e.kind = EventKind::SilentTracking;
                AddEvent(std::move(e));
                silentEvent_ = static_cast<int64_t>(events_.size()) - 1;
            }
            if (events_[static_cast<size_t>(silentEvent_)].atMs == now) ++events_[static_cast<size_t>(silentEvent_)].count;
            silentLastMs_ = now;
            break;
        case LineKind::Other: break;
    }
}

void EventLog::OnPlayAnim(const GameModel::PedState& p, const char* dictionary, int32_t duration, bool loaded) {
    Event e;
    // A null dictionary reads as an empty name; dictionaries other than the two known ones keep
    // their own name and VomitClip::Other.
    std::string name = dictionary ? dictionary : "";
    if (name == std::string_view(PukeDictionary)) {
        name = "puke";
        e.clip = VomitClip::Puke;
    } else if (name == std::string_view(BraceWallDictionary)) {
        name = "brace-wall";
        e.clip = VomitClip::BraceWall;
    }
    if (!loaded) name += " (not loaded: nothing plays)";

    e.ped = p.handle;
    e.ms = duration;
    if (model_.IsPlayer(p)) {
        e.kind = EventKind::Vomit;
        e.detail = name;
        e.count = pendingVomitLine_;
    } else {
        e.kind = EventKind::BystanderVomit;
        e.detail = std::string(LevelName(p.drunkenness)) + ", " + name;
        e.veryDrunk = p.drunkenness >= VeryDrunkFrom;
    }
    // Cleared on every animation, a bystander's included, so a player's VOMIT line is credited
    // only to the very next animation.
    pendingVomitLine_ = 0;
    AddEvent(std::move(e));
}

void EventLog::OnPedSwitch(const GameModel::PedState& p, int32_t which) {
    if (which == PlaceSwitch) {
        ++counts_.placeSwitchCalls;
    } else if (which == AirRagdollSwitch) {
        ++counts_.airRagdollCalls;
        // Repeated switches on a ped within a second of its last air time are counted but make no
        // new event.
        if (model_.NowMs() - p.lastAirMs > 1000) {
            Event e;
            e.kind = EventKind::AirRagdoll;
            e.ped = p.handle;
            AddEvent(std::move(e));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// The timeline

void EventLog::CloseHold() {
    if (holdBand_ < 0) return;
    Event e;
    // The event is stamped at the hold's start rather than now, and bypasses AddEvent, so it lands
    // out of time order until Finish sorts.
    e.atMs = holdStartMs_;
    e.kind = EventKind::BandHold;
    e.band = holdBand_;
    e.count = holdWrites_;
    // Each write holds the level for about a drunk tick.
    e.ms = static_cast<int32_t>(holdLastMs_ - holdStartMs_ + 1003);
    e.drunkenness = holdStartDrunkenness_;
    events_.push_back(std::move(e));
    holdBand_ = -1;
}

void EventLog::CloseSong() {
    if (songEvent_ < 0) return;
    Event& e = events_[static_cast<size_t>(songEvent_)];
    // Length runs from the first line to the end of the last one: lines started at 0 and 8000 ms
    // with 4-second lines give 12000 ms.
    e.ms = static_cast<int32_t>(songLastLineMs_ - e.atMs + static_cast<int64_t>(model_.Plan().world.songLineSeconds * 1000));
    songEvent_ = -1;
}

void EventLog::AddEvent(Event e) {
    e.atMs = model_.NowMs();
    e.drunkenness = model_.PlayerDrunkenness();
    events_.push_back(std::move(e));
}

void EventLog::Finish() {
    // The last pass comes a pass's length before the end: the band the player is in then holds to
    // the end, so that the bands add up to the whole evening.
    const int64_t rest = model_.Plan().durationMs - model_.NowMs();
    // Passing the plan's end as now also lets the gap checks close holds and songs that ended in
    // the padding.
    if (rest > 0) AfterAdvance(model_.Plan().durationMs, rest, model_.DrunkLevel());
    CloseHold();
    CloseSong();
    if (silentEvent_ >= 0) {
        events_[static_cast<size_t>(silentEvent_)].ms =
            static_cast<int32_t>(silentLastMs_ - events_[static_cast<size_t>(silentEvent_)].atMs);
        silentEvent_ = -1;
    }
    // Stable, so events at the same millisecond keep the order they were logged in.
    std::stable_sort(events_.begin(), events_.end(), [](const Event& x, const Event& y) { return x.atMs < y.atMs; });
    // Sorting has moved the events, so the stored fall index no longer points at the right one.
    lastFallEvent_ = -1;
}

}  // namespace wm::sim
