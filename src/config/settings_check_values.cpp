#include "config/settings_check_checker.h"

#include <cctype>
#include <limits>

#include "config/settings_check_text.h"
#include "config/settings_check_values.h"

namespace wm::check {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

ValueText ReadValueText(std::string_view v) {
    ValueText r;
    v = v.substr(0, v.find('\0'));
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
    const ProfileNumberScan scan = ScanProfileNumber(v);
    if (scan.digitsEnd == scan.digitsBegin) return r;
    r.number = true;
    r.exact = scan.fits && scan.wide <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    if (r.exact) r.wide = scan.negative ? -static_cast<int64_t>(scan.wide) : static_cast<int64_t>(scan.wide);
    r.digitsEnd = scan.digitsEnd;
    const std::string_view rest = v.substr(scan.digitsEnd);
    if (rest.empty()) return r;
    r.stop = rest.front();
    auto digitAt = [&](size_t k) { return k < rest.size() && IsDigit(rest[k]); };
    const char c = rest.front();
    if ((c == ',' || c == '.' || c == '_' || c == '\'') && digitAt(1)) {
        r.continues = true;  // a thousands separator or a decimal point
    } else if ((c == 'e' || c == 'E') && (digitAt(1) || ((rest.size() > 1 && (rest[1] == '+' || rest[1] == '-')) && digitAt(2)))) {
        r.continues = true;  // an exponent
    } else if (c == ' ' || c == '\t') {
        size_t k = 0;
        while (k < rest.size() && (rest[k] == ' ' || rest[k] == '\t')) ++k;
        r.continues = digitAt(k);  // digits in groups
    } else if (scan.base == 10 && scan.digitsEnd - scan.digitsBegin == 1 && v[scan.digitsBegin] == '0' &&
               (c == 'X' || c == 'O' || c == 'B') && rest.size() > 1 && std::isalnum(static_cast<unsigned char>(rest[1]))) {
        r.continues = true;  // a base prefix in capitals, which the game does not know
    }
    const std::string_view after = Trim(rest);
    r.trailing = !after.empty() && after.front() != ';';
    return r;
}

std::string AsWritten(const ProfileFile::Line* line, int32_t reads) {
    if (line && line->integer) {
        const ValueText v = ReadValueText(line->value);
        if (!(v.number && v.exact && v.wide == reads && !v.continues))
            return line->value + " (read as " + std::to_string(reads) + ")";
    }
    return std::to_string(reads);
}

namespace {

std::string Quoted(char c) {
    if (c == ' ') return "the space";
    if (c == '\t') return "the tab";
    return std::string("'") + c + "'";
}

// A value in the player's hands: the first bout of the player's vomiting waits this many vomit ticks
// (about a second each), some 32 years of drunk play, well inside the 32-bit range the game reads.
constexpr const char* NeverVomit = "1000000000";

constexpr int64_t MaxSecondsInMs = std::numeric_limits<int32_t>::max() / 1000;

}  // namespace

// What the game makes of the value against what the file seems to say. False when the two differ
// (the finding then says what the game reads, and nothing more is said of the line).
bool Checker::CheckValueText(const Line& l, const SettingKey& key, int32_t value) {
    const std::string name = key.key;
    const ValueText v = ReadValueText(l.value);
    if (!v.number) {
        Add(l, key, Severity::Error, name + " = " + l.value + " is not a number: the game reads " + std::to_string(value));
        return false;
    }
    if (!v.exact || v.wide != value) {
        std::string why = "the game reads " + std::to_string(value);
        if (v.digitsEnd > ProfileIntegerText(l.value).size())
            why = "the game reads only the first 29 characters of a value";
        else if (!v.exact || v.wide < std::numeric_limits<int32_t>::min() || v.wide > std::numeric_limits<int32_t>::max())
            why = "the number is beyond the 32-bit range (-2147483648 to 2147483647) and wraps around";
        Add(l, key, Severity::Error, name + " = " + l.value + " is read by the game as " + std::to_string(value) + ": " + why);
        return false;
    }
    if (v.continues) {
        Add(l, key, Severity::Error,
            name + " = " + l.value + " is read by the game as " + std::to_string(value) + ": it stops reading at " + Quoted(v.stop));
        return false;
    }
    if (v.trailing)
        Add(l, key, Severity::Warning, name + " = " + l.value + ": the game reads " + std::to_string(value) + " and ignores the rest");
    return true;
}

// A value the key's kind does not expect, and what the script makes of it.
void Checker::CheckKind(const Line& l, const SettingKey& key, int32_t value) {
    const std::string shown = std::string(key.key) + " = " + l.value;
    const SettingCaveat& caveat = key.caveat;
    switch (key.kind) {
        case SettingKind::Switch:
        case SettingKind::NumberSwitch:
            if (value != 0 && value != 1)
                Add(l, key, Severity::Warning, std::string(key.key) + " is a switch: " + std::to_string(value) + " counts as on (1)");
            break;
        case SettingKind::Seconds:
            if (value < 0)
                Add(l, key, Severity::Error, shown + ": a time cannot be negative; the game is asked for a negative length");
            else if (value > MaxSecondsInMs)
                Add(l, key, Severity::Error, shown + " seconds overflows when turned into milliseconds (at most " +
                                                 std::to_string(MaxSecondsInMs) + " s): the script keeps 2147483.647 s");
            break;
        case SettingKind::Ticks:
            // A wait is a count the script's counter must reach, so one below 1 is reached at once.
            if (value < 0)
                Add(l, key, caveat.empty() ? Severity::Error : SeverityOf(caveat.level),
                    shown + ": a time cannot be negative; " +
                        (caveat.empty() ? std::string("a wait below 1 tick ends on the next tick") : caveat.text));
            break;
        case SettingKind::Integer:
            if (value < 0 && !caveat.empty()) Add(l, key, SeverityOf(caveat.level), shown + " is negative: " + caveat.text);
            break;
        case SettingKind::KeyCode:
            CheckKeyCode(l, key, value);
            break;
    }
}

// A key code is unsigned to the keyboard table, and no key sends 0 or a code of KeyCodeLimit or more. For a
// key that is unset by default, 0 is the plain way to say "no key"; other codes no key sends say the
// same.
void Checker::CheckKeyCode(const Line& l, const SettingKey& key, int32_t value) {
    const std::string shown = std::string(key.key) + " = " + l.value;
    const std::string so = std::string(", so ") + key.caveat.text;
    const Severity severity = SeverityOf(key.caveat.level);
    const std::string limit = std::to_string(KeyCodeLimit);
    if (key.defaultValue == 0) {
        if (value < 0 || value >= KeyCodeLimit) Add(l, key, severity, shown + ": no key has that code" + so + " (0 says so plainly)");
    } else if (value < 0) {
        Add(l, key, severity, shown + ": a negative key code counts as " + limit + " or more, which no key has" + so);
    } else if (value >= KeyCodeLimit) {
        Add(l, key, severity, shown + ": no key has a code of " + limit + " or more" + so);
    } else if (value == 0) {
        Add(l, key, severity, shown + ": no key has the code 0" + so);
    }
}

// A switch set on whose effect hangs on another switch that is off.
void Checker::CheckNeeds(const Line& l, const SettingKey& key, int32_t value) {
    if (key.kind != SettingKind::Switch || value == 0 || key.caveat.empty()) return;
    if (const char* off = SwitchedOffBy(key.needs)) {
        const size_t f = Add(l, key, SeverityOf(key.caveat.level),
                             std::string(key.key) + " = " + l.value + " has no effect while " + off + " is off: " + key.caveat.text);
        if (std::string_view(off) == KeyOf(SettingId::GENERAL_ENABLE_VOMITING).key) unnoticedBystanders_.push_back(f);
    }
}

// The player's short falls when the game's own stumble takes hold run with the vomiting, as does the
// noticing of drunk bystanders: ENABLE_VOMITING reaches further than its name says, and
// ENABLE_FALLING less far.
void Checker::CheckLostFooting(const Line& l, const SettingKey& key, int32_t value) {
    if (value != 0) return;
    const std::string shown = std::string(key.key) + " = " + l.value;
    const SettingId id = IdOf(key);
    if (id == SettingId::GENERAL_ENABLE_VOMITING) {
        // Most who switch it off mean the player's vomiting only: say how to have just that.
        const std::string moderately = KeyOf(SettingId::MODERATELY_DRUNK_MIN_TIME_START_VOMITING).section;
        const std::string very = KeyOf(SettingId::VERY_DRUNK_MIN_TIME_START_VOMITING).section;
        vomitingOff_ = Add(
            l, key, Severity::Note,
            shown + " also stops drunk bystanders falling and vomiting (Wobblemere no longer notices them) and the player's "
                    "short falls when the game's own stumble takes hold. To stop only the player's vomiting, keep " +
                key.key + "=1 and set " + KeyOf(SettingId::VERY_DRUNK_MIN_TIME_START_VOMITING).key + " and " +
                KeyOf(SettingId::VERY_DRUNK_MAX_TIME_START_VOMITING).key + " in [" + moderately + "] and [" + very +
                "] to " + NeverVomit + ": the player's first bout then waits " + NeverVomit +
                " vomit ticks, some 32 years of drunk play");
    }
    if (id == SettingId::GENERAL_ENABLE_FALLING && IsOn(SettingId::GENERAL_ENABLE_VOMITING))
        Add(l, key, Severity::Note, shown + " stops the timed falls only: while " + KeyOf(SettingId::GENERAL_ENABLE_VOMITING).key +
                                            " is on, the drunk player still goes down for a moment when the game's own "
                                            "stumble takes hold");
}

}  // namespace wm::check
