#include "config/settings_check_checker.h"

#include "config/settings_check_text.h"
#include "config/settings_check_values.h"

namespace wm::check {

namespace {

// What the script makes of a range whose MIN is above its MAX: it hands the bounds to the game's
// random draw as they are, and what the game answers then is not known; the simulated world gives
// the MIN, so the preview shows that.
std::string WrongWayRound(const SettingRange& range, int32_t lo) {
    const SettingKey &minKey = KeyOf(range.min), &maxKey = KeyOf(range.max);
    return std::string("the range is the wrong way round, which the game's random draw is not made for (the preview takes ") +
           std::to_string(lo) + (minKey.kind == SettingKind::Seconds ? " s" : " ticks") + " every time); set " + maxKey.key +
           " at or above " + minKey.key;
}

}  // namespace

// A MIN/MAX pair with the values the game uses (0 where a key is missing or empty): the range the
// wrong way round, or both 0.
void Checker::CheckRange(const SettingRange& range) {
    const SettingKey &minKey = KeyOf(range.min), &maxKey = KeyOf(range.max);
    const std::string section = minKey.section;
    const Line* a = file_.Find(section, minKey.key);
    const Line* b = file_.Find(section, maxKey.key);
    const bool minAbsent = !a || !a->integer, maxAbsent = !b || !b->integer;
    if (Runs(range) && (minAbsent || maxAbsent)) return CheckRangeWithAbsentKey(range, a, b);
    if (!a && !b) return;
    const int32_t lo = Reads(range.min), hi = Reads(range.max);
    if (lo > hi) {
        const char* off = SwitchedOffBy(minKey.needs);
        Add(a ? a->number : b->number, off ? Severity::Warning : Severity::Error,
            std::string(minKey.key) + " = " + AsWritten(a, lo) + " is above " + maxKey.key + " = " + AsWritten(b, hi) +
                " in [" + section + "]" + (maxAbsent ? " (its default)" : minAbsent ? " (MIN at its default)" : "") +
                (off ? std::string("; unused while ") + off + " is off" : ": " + WrongWayRound(range, lo)),
            section, minKey.key);
    } else if (lo == 0 && hi == 0 && !minAbsent && !maxAbsent && Runs(range)) {
        Add(a->number, Severity::Warning,
            "[" + section + "] " + minKey.key + " and " + maxKey.key + " are both 0: " + range.atZero, section, minKey.key);
    }
}

// A range in use with a key missing or empty, which the game reads as 0 (no key has another
// default): what the script then draws from.
void Checker::CheckRangeWithAbsentKey(const SettingRange& range, const Line* a, const Line* b) {
    const SettingKey &minKey = KeyOf(range.min), &maxKey = KeyOf(range.max);
    const std::string section = minKey.section, min = minKey.key, max = maxKey.key;
    const int32_t lo = Reads(range.min), hi = Reads(range.max);
    const bool minAbsent = !a || !a->integer, maxAbsent = !b || !b->integer;
    auto absence = [](const Line* l) { return l ? "has no value" : "is missing"; };
    std::string message = "[" + section + "] ";
    if (minAbsent && maxAbsent && (a == nullptr) == (b == nullptr))
        message += min + " and " + max + (a ? " have no value" : " are missing") + ": the game reads 0 for both";
    else if (minAbsent && maxAbsent)
        message += min + " " + absence(a) + " and " + max + " " + absence(b) + ": the game reads 0 for both";
    else
        message += (minAbsent ? min : max) + " " + absence(minAbsent ? a : b) + ": the game reads 0";
    if (lo == 0 && hi == 0)
        message += (minAbsent && maxAbsent ? ", so " : ", as for " + (minAbsent ? max : min) + ", so ") + range.atZero;
    else if (lo > hi)
        message += ", so " + min + " = " + AsWritten(a, lo) + " is above " + max + " = " + AsWritten(b, hi) + ": " +
                   WrongWayRound(range, lo);
    else
        message += ", so " + std::string(range.what) + " runs from " + std::to_string(lo) + " to " + std::to_string(hi) +
                   (minKey.kind == SettingKind::Seconds ? " s" : " ticks");
    // On the line of an empty key, or else the section's header; on none when the section is missing too.
    const Line* at = minAbsent && a ? a : maxAbsent && b ? b : nullptr;
    int line = at ? at->number : 0;
    if (!at)
        for (const ProfileFile::SectionLine& s : file_.SectionLines())
            if (s.earlier == 0 && Upper(s.Name()) == section) line = s.number;
    const size_t f = Add(line, Severity::Error, message, section, minAbsent ? min : max);
    // A misspelt name or a header the game skips is what left the key out: the finding goes under it.
    std::optional<size_t> cause;
    if (minAbsent) cause = CauseOf(section, min, a != nullptr);
    if (!cause && maxAbsent) cause = CauseOf(section, max, b != nullptr);
    out_[f].cause = cause;
    // Nothing in the file left the section out: it is not there at all, which one finding says.
    if (!cause && !SectionRead(section)) {
        if (missingSections_.empty() || missingSections_.back().section != section)
            missingSections_.push_back({section, range.atZero, {}});
        missingSections_.back().pairs.push_back(f);
    }
}

// A section the file lacks altogether leaves every pair of it that is in use at 0: one finding
// about the file as a whole says so and what the game then does first, with the pairs under it,
// as a misspelt section has them.
void Checker::CheckMissingSections() {
    for (const auto& [section, atZero, pairs] : missingSections_) {
        std::string message = "section [" + section + "] is missing, so the game reads 0 for every timing in it: " + atZero;
        message += pairs.size() == 1 ? std::string("; the pair it leaves at 0 follows")
                                     : ", and more; the " + std::to_string(pairs.size()) + " pairs it leaves at 0 follow";
        message += ". Add the section, as the shipped Wobblemere.ini has it";
        const size_t f = Add(0, Severity::Error, message, section);
        for (const size_t p : pairs) out_[p].cause = f;
    }
}

// One key for two things: every press of it would sing and reload the settings too.
void Checker::CheckSingingAndReloadKey() {
    const SettingKey &reloadKey = KeyOf(SettingId::GENERAL_RELOAD_KEY), &singKey = KeyOf(SettingId::GENERAL_SING_KEY);
    const Line* reloadLine = file_.Find(reloadKey.section, reloadKey.key);
    if (!reloadLine || !reloadLine->integer) return;
    const int32_t reload = static_cast<int32_t>(*reloadLine->integer);
    if (reload > 0 && reload < KeyCodeLimit && reload == Reads(SettingId::GENERAL_SING_KEY))
        Add(reloadLine->number, Severity::Error,
            std::string(reloadKey.key) + " = " + std::to_string(reload) + " is also the singing key (" + singKey.key +
                (file_.Find(singKey.section, singKey.key) ? "" : ", by default") +
                "): every song would reload the settings; pick another key",
            reloadKey.section, reloadKey.key);
}


}  // namespace wm::check
