// Hostility as a layer over any stand-in world: installed on a host (host.layer), it sees every
// native call and either lets the answer underneath through (whatever world the host answers from)
// or replaces it with trouble drawn from its seeded generator.
//
//   - A mask says which natives misbehave. A misbehaving native hands the script a null result area
//     now and then and answers trouble of its kind (see TroubleAnswer); the rest answer what the
//     world says.
//   - A countdown makes the n-th native call from now fail, or every call from it on: the call
//     answers through a null result area, or answers trouble, whatever the mask says.
//   - Between ticks, the same generator turns the host's own values hostile: the global slots, the
//     game timer.
#pragma once

#include <cstdint>
#include <vector>

#include "standin/native_catalog.h"
#include "standin/standin_host.h"
#include "standin/trouble.h"

namespace wm::standin {

class HostileLayer : public AnswerLayer {
public:
    explicit HostileLayer(uint64_t seed, const TroubleTables& tables = StandardTrouble());

    Trouble& trouble() { return trouble_; }

    // The yes-or-no tests of a ped answer trouble (mostly yes, with any non-zero value) once in this
    // many calls, and no otherwise; 1: trouble every time.
    uint32_t pedTestOdds = 10;

    // ---- Which natives misbehave (none at first) ----
    void Misbehave(uint64_t hash, bool on = true);
    void MisbehaveAll(bool on = true);
    bool Misbehaves(uint64_t hash) const;

    // ---- Failing calls on purpose ----
    enum class Failure {
        NullResult,  // the script gets a null result area (the answer underneath is still recorded)
        Trouble,     // the script gets trouble of the native's kind
    };
    // The n-th native call from now (n >= 1) fails; with `persist`, every call from it on.
    void FailCall(int64_t n, Failure how = Failure::NullResult, bool persist = false);
    // No more failing calls.
    void StopFailing();
    // Native calls that failed through the countdown so far.
    int64_t failedCalls() const { return failed_; }

    NativeResult Answer(StandInHost& host, const NativeArgs& args, const NativeInfo* info, bool& nullResult) override;

    // Trouble of a native's kind. The player's ped and id are mostly what the world says, the game
    // timer jumps now and then; the gates mostly stand open and the yes-or-no tests of a ped mostly
    // answer no (so the trouble reaches every section, and not every listed ped is a bartender); a
    // ped's drunkenness is drunk enough to matter or trouble; random numbers are in range half of
    // the time; the ground probe writes a hostile height or nothing. Everything else is trouble of
    // its result kind, with garbage above 32-bit answers.
    NativeResult TroubleAnswer(StandInHost& host, const NativeInfo& info, const NativeArgs& args);

    // ---- The host's own values turned hostile, before a tick ----
    // A null global slot now and then, and odd contents in the two global slots the script uses.
    void TroubleGlobals(StandInHost& host);
    // The game timer: mostly a frame, sometimes a jump either way or across either wrap.
    void TroubleTimer(StandInHost& host);

private:
    bool Flagged(const NativeInfo& info) const;
    Trouble trouble_;
    std::vector<char> misbehaves_;  // by position in the native catalog
    int64_t countdown_ = 0;         // calls until the next failure (0: none due)
    bool persist_ = false;
    bool failingOn_ = false;        // a persistent failure has been reached
    Failure how_ = Failure::NullResult;
    int64_t failed_ = 0;
};

}  // namespace wm::standin
