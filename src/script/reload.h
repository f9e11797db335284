// The reload key: a fresh press of GENERAL.RELOAD_KEY reads the settings file again and puts the
// script back as it was when the module loaded, with the new settings.
//
// A press counts once. The key's latest message must be a key-down whose key was up before it
// (holding the key or its auto-repeat sends key-downs that say it was already down), still within
// the key window, and not the press that was already taken. The press is noticed on any pass, even
// a suspended one; the reload itself waits for the first pass that is not suspended. Presses that
// arrive before that pass make the one reload.
//
// With no reload key set nothing here asks the host anything, so the script calls the host exactly
// as it does without this feature.
#pragma once

#include <cstdint>

#include "config/settings.h"

namespace wm {

// The reload key's own state: a member of the one state (State.reload, script/script_state.h) that a
// load puts back and a reload keeps, since a reload must remember the press it took.
struct ReloadState {
    uint64_t passCount = 0;     // passes since the module loaded; the script's first pass is 1
    uint32_t reloadCount = 0;   // reloads since the module loaded
    bool pending = false;       // a press waits for its reload
    uint32_t pendingPressTick = 0;
    // The press already taken, by its time stamp: the key table keeps only the latest message, and
    // while the key is held that message stays the taken press until a repeat or the release
    // replaces it. The tick count moves on at least every 16 ms, far sooner than a key can be let go
    // and pressed again, so two presses never share a time stamp.
    bool pressTaken = false;
    uint32_t takenPressTick = 0;

    friend bool operator==(const ReloadState&, const ReloadState&) = default;
};

// What a reload did, handed to the platform so it can write it into Wobblemere.log.
struct ReloadRecord {
    uint32_t number = 0;       // 1 for the first reload since the module loaded
    uint64_t pass = 0;         // the pass that reloaded; the script's first pass is 1
    uint32_t pressTick = 0;    // tick count of the key press
    bool fileRead = false;     // false: the file answered no key, so nothing was changed
    const SettingValues* before = nullptr;
    const SettingValues* after = nullptr;  // the same values as before when !fileRead
};

// Set by the platform entry to write a record into the log; null writes nothing. Called on the
// script thread, after the reload, only when the settings then in force have WRITE_LOG on; it must
// not keep the pointers in the record beyond the call.
using ReloadLogWriter = void (*)(const ReloadRecord& record);
extern ReloadLogWriter WriteReloadLog;

// Every pass, first thing: counts the pass and takes a fresh press of the reload key.
void WatchReloadKey();

// Whether a press is waiting for its reload.
bool ReloadPending();

// Reads the settings again and, when the file answered at least one key, stores them and sets
// every section back to its load values (ResetToLoadValues); then hands the record to the log.
// A file that answers nothing leaves settings and state as they were. Clears the pending press.
// Allocates nothing itself (the platform's log writer may).
void ReloadSettings();

}  // namespace wm
