#include "config/settings.h"

#include <array>
#include <limits>
#include <string_view>
#include <type_traits>

namespace wm {

#define WM_SECTION(NAME, Type, description) Type NAME;
#define WM_SHARED_SECTION(NAME, Type, description) Type NAME;
#include "config/settings_table.inc"

namespace {

// Where each key is stored. A switch lands in a bool, everything else in an int32_t.
struct Slot {
    bool* flag;
    int32_t* value;
};

constexpr Slot SlotOf(bool& b) { return {&b, nullptr}; }
constexpr Slot SlotOf(int32_t& v) { return {nullptr, &v}; }

// Every key's member, in read order.
constexpr std::array<Slot, SettingKeyCount> Slots = {{
#define WM_KEY(SECTION, NAME, ...) SlotOf(SECTION.NAME),
#include "config/settings_table.inc"
}};

// A section that shares another's struct must agree with it on every key it reads: the same kind of
// member and the same default, or a fresh object would start with another section's value.
#define WM_KEY(SECTION, NAME, Kind, defaultValue, ...)                                                               \
    static_assert(std::is_same_v<decltype(SECTION.NAME), SettingStorage<SettingKind::Kind>>,                         \
                  "[" #SECTION "] " #NAME " is kept in a member of another kind");                                   \
    static_assert(decltype(SECTION){}.NAME == StoredValue(SettingKind::Kind, static_cast<uint32_t>(defaultValue)), \
                  "[" #SECTION "] " #NAME " has another default than its struct's member");
#include "config/settings_table.inc"

// Whether a key is one of a MIN/MAX pair. (Not RangeOf: under UndefinedBehaviorSanitizer GCC does
// not take a table address compared with null as a constant.)
constexpr bool InARange(SettingId id) {
    for (const SettingRange& r : SettingRangeTable)
        if (r.min == id || r.max == id) return true;
    return false;
}

// What the table promises the checker, the log and a form built from it.
constexpr bool RowsAreSound() {
    for (const SettingKey& k : SettingKeyTable) {
        const bool isSwitch = k.kind == SettingKind::Switch || k.kind == SettingKind::NumberSwitch;
        if (isSwitch && k.defaultValue != 0 && k.defaultValue != 1) return false;
        // A need is a switch, and not the key itself.
        for (const SettingId n : k.needs)
            if (KeyOf(n).kind != SettingKind::Switch || IdOf(k) == n) return false;
        // The checker reads each caveat under the key's kind: a switch's while a need is off, a
        // tick count's below 0 where it is not a wait, a key code's for a code no key sends.
        const bool wait = k.kind == SettingKind::Ticks && InARange(IdOf(k));
        switch (k.kind) {
            case SettingKind::Switch: if (!k.caveat.empty() && k.needs.empty()) return false; break;
            case SettingKind::Ticks: if (k.caveat.empty() == !wait) return false; break;
            case SettingKind::KeyCode: if (k.caveat.empty()) return false; break;
            case SettingKind::Integer: break;
            case SettingKind::NumberSwitch:
            case SettingKind::Seconds: if (!k.caveat.empty()) return false; break;
        }
        // A description says its unit.
        const std::string_view d = k.description;
        if (k.kind == SettingKind::Ticks && d.find("in ticks") == std::string_view::npos) return false;
        if (k.kind == SettingKind::Seconds && d.find("in seconds") == std::string_view::npos) return false;
    }
    for (const SettingRange& r : SettingRangeTable) {
        const SettingKey &lo = KeyOf(r.min), &hi = KeyOf(r.max);
        if (lo.kind != hi.kind || (lo.kind != SettingKind::Ticks && lo.kind != SettingKind::Seconds)) return false;
        if (!(lo.needs == hi.needs) || static_cast<size_t>(r.min) + 1 != static_cast<size_t>(r.max)) return false;
    }
    return true;
}
static_assert(RowsAreSound(), "a row of settings_table.inc breaks a rule its comment gives");

uint32_t ProfileInt(ProfileIntReader read, const SettingKey& k, int32_t defaultValue) {
    return read ? read(k.section, k.key, defaultValue, SettingsPath) : static_cast<uint32_t>(defaultValue);
}

void Store(const Slot& slot, int32_t stored) {
    if (slot.flag) *slot.flag = stored != 0;
    else *slot.value = stored;
}

int32_t Stored(const Slot& slot) { return slot.flag ? (*slot.flag ? 1 : 0) : *slot.value; }

// The default a reread asks with first. No key has it as its default, and a file that really says
// it only costs that key a second question.
constexpr int32_t AbsentProbe = std::numeric_limits<int32_t>::min();

}  // namespace

void ReadSettings(ProfileIntReader read) {
    for (size_t i = 0; i < SettingKeyCount; ++i) {
        const SettingKey& k = SettingKeyTable[i];
        Store(Slots[i], StoredValue(k.kind, ProfileInt(read, k, k.defaultValue)));
    }
}

SettingsReread RereadSettings(ProfileIntReader read) {
    SettingsReread r;
    for (size_t i = 0; i < SettingKeyCount; ++i) {
        const SettingKey& k = SettingKeyTable[i];
        uint32_t raw = ProfileInt(read, k, AbsentProbe);
        bool found = raw != static_cast<uint32_t>(AbsentProbe);
        if (!found) {
            // Either the file lacks the key or it says exactly the probe: asking with the key's own
            // default tells the two apart.
            raw = ProfileInt(read, k, k.defaultValue);
            found = raw == static_cast<uint32_t>(AbsentProbe);
        }
        r.values[i] = StoredValue(k.kind, raw);
        if (found) ++r.keysFound;
    }
    return r;
}

void StoreSettings(const SettingValues& values) {
    for (size_t i = 0; i < SettingKeyCount; ++i) Store(Slots[i], values[i]);
}

int32_t CurrentSettingValue(size_t index) { return Stored(Slots.at(index)); }

SettingValues CurrentSettingValues() {
    SettingValues values{};
    for (size_t i = 0; i < SettingKeyCount; ++i) values[i] = Stored(Slots[i]);
    return values;
}

}  // namespace wm
