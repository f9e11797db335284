/*
 * Notices a fresh reload-key press on every pass and carries out the reload later: WatchReloadKey
 * counts the pass and sets State.reload.pending, the loop asks ReloadPending on a pass that is not
 * suspended, and ReloadSettings clears the flag, rereads the file and hands a record to the log
 * writer.
 */
#include "script/reload.h"

#include "host/host_api.h"
#include "host/keyboard.h"
#include "script/script.h"
#include "script/script_state.h"

namespace wm {

ReloadLogWriter WriteReloadLog = nullptr;

namespace {

// Key 0 and codes at or past KeyCount are refused; a negative code fails the first test before the
// unsigned cast.
bool IsReloadKey(int32_t key) { return key > 0 && static_cast<uint32_t>(key) < KeyCount; }

}  // namespace

void WatchReloadKey() {
    ReloadState& r = State.reload;
    ++r.passCount;
    const int32_t key = GENERAL.RELOAD_KEY;
    if (!IsReloadKey(key)) return;
    // One snapshot of the key's latest message, as the singing key's query takes it.
    const KeyState s = KeyStateTable[static_cast<uint32_t>(key)];
    if (!s.seen || s.released != 0 || s.wasDown != 0) return;
    if (r.pressTaken && s.time == r.takenPressTick) return;
    // Only a press that could count asks the tick count.
    const uint32_t now = Host.getTickCount ? Host.getTickCount() : 0u;
    // Unsigned subtraction stays right across a tick-count wrap: now 5 and a press at 4294967291
    // gives 10.
    if (now - s.time >= KeyHoldWindowMs) return;
    r.pressTaken = true;
    r.takenPressTick = s.time;
    r.pending = true;
    r.pendingPressTick = s.time;
}

bool ReloadPending() { return State.reload.pending; }

void ReloadSettings() {
    State.reload.pending = false;
    ++State.reload.reloadCount;
    // Taken before the store, so the log record can show the values the reload replaced.
    const SettingValues before = CurrentSettingValues();
    const SettingsReread reread = RereadSettings(Host.getProfileInt);
    const bool fileRead = reread.keysFound > 0;
    if (fileRead) {
        StoreSettings(reread.values);
        ResetToLoadValues();  // keeps State.reload
    }
    if (WriteReloadLog && GENERAL.WRITE_LOG) {
        const ReloadState& r = State.reload;
        ReloadRecord record;
        record.number = r.reloadCount;
        record.pass = r.passCount;
        record.pressTick = r.pendingPressTick;
        record.fileRead = fileRead;
        record.before = &before;
        record.after = fileRead ? &reread.values : &before;
        WriteReloadLog(record);
    }
}

}  // namespace wm
