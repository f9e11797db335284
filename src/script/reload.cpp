#include "host/reload.h"

#include "host/host_api.h"
#include "host/keyboard.h"
#include "host/script.h"

namespace wm {

ReloadLogWriter WriteReloadLog = nullptr;

namespace {

uint64_t PassCount = 0;
uint32_t ReloadCount = 0;
bool Pending = false;
uint32_t PendingPressTick = 0;
// The press already taken, by its time stamp: the key table keeps only the latest message, and
// while the key is held that message stays the taken press until a repeat or the release replaces
// it. The tick count moves on at least every 16 ms, far sooner than a key can be let go and
// pressed again, so two presses never share a time stamp.
bool PressTaken = false;
uint32_t TakenPressTick = 0;

bool IsReloadKey(int32_t key) { return key > 0 && static_cast<uint32_t>(key) < KeyCount; }

}  // namespace

void ResetReloadState() {
    PassCount = 0;
    ReloadCount = 0;
    Pending = false;
    PendingPressTick = 0;
    PressTaken = false;
    TakenPressTick = 0;
}

void WatchReloadKey() {
    ++PassCount;
    const int32_t key = GENERAL.RELOAD_KEY;
    if (!IsReloadKey(key)) return;
    // One snapshot of the key's latest message, as the singing key's query takes it.
    const KeyState s = KeyStateTable[static_cast<uint32_t>(key)];
    if (!s.seen || s.released != 0 || s.wasDown != 0) return;
    if (PressTaken && s.time == TakenPressTick) return;
    // Only a press that could count asks the tick count.
    const uint32_t now = Host.getTickCount ? Host.getTickCount() : 0u;
    if (now - s.time >= KeyHoldWindowMs) return;
    PressTaken = true;
    TakenPressTick = s.time;
    Pending = true;
    PendingPressTick = s.time;
}

bool ReloadPending() { return Pending; }

void ReloadSettings() {
    Pending = false;
    ++ReloadCount;
    const SettingValues before = CurrentSettingValues();
    const SettingsReread reread = RereadSettings();
    const bool fileRead = reread.keysFound > 0;
    if (fileRead) {
        StoreSettings(reread.values);
        ResetToLoadValues();
    }
    if (WriteReloadLog && GENERAL.WRITE_LOG) {
        ReloadRecord record;
        record.number = ReloadCount;
        record.pass = PassCount;
        record.pressTick = PendingPressTick;
        record.fileRead = fileRead;
        record.before = &before;
        record.after = fileRead ? &reread.values : &before;
        WriteReloadLog(record);
    }
}

}  // namespace wm
