/*
 * Reads targets as players type them and turns each into a range and an aim in the row's own unit.
 * ParseTarget lowercases and trims the text, then strips a hedge word, an "at most" or "at least"
 * bound and "every". It reads a number or clock with an optional unit, and optionally a second one
 * after "to". From these it settles on one unit, and ToRowUnit converts both ends into the row's
 * unit. ParseTargetsFile takes targets line by line and TargetsFromJson key by key; both pass each
 * one to ParseTarget, collect problems instead of stopping, and sort the targets by row. RangeText
 * writes a range back, treating 0 and OpenEnd as open ends.
 */
#include "simulator/targets.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <sstream>

#include "simulator/format.h"

namespace wm::sim {

namespace {

// ASCII lowercasing; each char goes through unsigned char because tolower is undefined for
// negative values other than EOF.
std::string Lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Trims spaces, tabs, CR and LF from both ends; text that is all whitespace, or empty, gives "".
std::string Trim(std::string_view s) {
    const size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return "";
    const size_t e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

// A bare prefix match: nothing checks that the word ends there. On a match the word is removed and
// the rest trimmed, so the next Take or TakeNumber starts at real text.
bool Take(std::string& s, std::string_view word) {
    if (s.rfind(word, 0) != 0) return false;
    s = Trim(s.substr(word.size()));
    return true;
}

// A number or a clock ("2:30", "1:02:30") at the start of `s`: its value (a clock in seconds) and
// whether it was a clock.
struct Number {
    double value = 0;
    bool clock = false;
};
std::optional<Number> TakeNumber(std::string& s) {
    size_t i = 0;
    // Takes digits, dots and commas, so decimals in either notation pass here and are checked once
    // split.
    auto digits = [&] {
        const size_t from = i;
        while (i < s.size() && (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '.' || s[i] == ',')) ++i;
        return s.substr(from, i - from);
    };
    std::vector<std::string> parts{digits()};
    // At most three colon-separated parts are read: hours, minutes and seconds at the most.
    while (i < s.size() && s[i] == ':' && parts.size() < 3) {
        ++i;
        parts.push_back(digits());
    }
    double total = 0;
    for (std::string p : parts) {
        // A comma is read as a decimal point, so "2,5" means 2.5.
        std::replace(p.begin(), p.end(), ',', '.');
        double v = 0;
        const auto [end, ec] = std::from_chars(p.data(), p.data() + p.size(), v);
        // Every part must be non-empty and fully parsed. "2:" fails on its empty second part, and
        // "1.2.3" fails because from_chars stops at the second dot.
        if (p.empty() || ec != std::errc{} || end != p.data() + p.size() || !std::isfinite(v)) return std::nullopt;
        // Each clock part carries the total so far up by 60: "1:02:30" gives (1 × 60 + 2) × 60 +
        // 30 = 3750 s. A single part is the plain value.
        total = parts.size() > 1 ? total * 60 + v : v;
    }
    // The number is consumed and the rest trimmed, so a unit can follow it directly.
    s = Trim(s.substr(i));
    return Number{total, parts.size() > 1};
}

// What a target's numbers count.
enum class Unit { None, Seconds, Minutes, Hours, Percent, PerHour, PerMinute };

Unit TakeUnit(std::string& s) {
    // The first match in list order wins. Longer phrases therefore come before their prefixes:
    // "times an hour" before "an hour", and "minutes" before "min" before "m".
    static const std::pair<const char*, Unit> Words[] = {
        {"times an hour", Unit::PerHour}, {"times a minute", Unit::PerMinute}, {"an hour", Unit::PerHour},
        {"a hour", Unit::PerHour},        {"per hour", Unit::PerHour},         {"/hour", Unit::PerHour},
        {"/h", Unit::PerHour},            {"a minute", Unit::PerMinute},       {"per minute", Unit::PerMinute},
        {"/min", Unit::PerMinute},        {"minutes", Unit::Minutes},          {"minute", Unit::Minutes},
        {"mins", Unit::Minutes},          {"min", Unit::Minutes},              {"m", Unit::Minutes},
        {"seconds", Unit::Seconds},       {"second", Unit::Seconds},           {"secs", Unit::Seconds},
        {"sec", Unit::Seconds},           {"s", Unit::Seconds},                {"hours", Unit::Hours},
        {"hour", Unit::Hours},            {"h", Unit::Hours},                  {"percent", Unit::Percent},
        {"%", Unit::Percent},
    };
    for (const auto& [word, unit] : Words) {
        const std::string_view w(word);
        if (s.rfind(w, 0) != 0) continue;
        // A word unit ends at a word's end ("m" is not the start of "max").
        if (s.size() > w.size() && std::isalpha(static_cast<unsigned char>(s[w.size()])) &&
            std::isalpha(static_cast<unsigned char>(w.back())))
            continue;
        s = Trim(s.substr(w.size()));
        return unit;
    }
    return Unit::None;
}

// The example forms quoted at the end of a problem, chosen by the row's unit.
std::string FormsFor(TuningUnit unit) {
    switch (unit) {
        case TuningUnit::MinutesBetween:
            return "\"every 3:00\", \"every 2 to 4 min\", \"every 90 s\" or \"20 an hour\"";
        case TuningUnit::SecondsBetween: return "\"every 60 s\", \"every 40 to 90 s\", \"every 1:00\" or \"60 an hour\"";
        case TuningUnit::Percent: return "\"at most 8%\", \"5%\" or \"4 to 8%\"";
        case TuningUnit::PerHour: return "\"3 an hour\", \"2 to 4 an hour\", \"at most 4 an hour\" or \"every 15 min\"";
    }
    return "";
}

// A value in seconds between events, or events an hour, or percent, to the row's unit.
std::optional<double> ToRowUnit(TuningUnit row, Unit unit, double v) {
    // Both start at -1, meaning unset; the input unit fills one of them and the other is derived
    // from it.
    double secondsBetween = -1, perHour = -1;
    switch (unit) {
        case Unit::Seconds: secondsBetween = v; break;
        case Unit::Minutes: secondsBetween = v * 60; break;
        case Unit::Hours: secondsBetween = v * 3600; break;
        case Unit::PerHour: perHour = v; break;
        case Unit::PerMinute: perHour = v * 60; break;
        // A percent counts only on a percent row and passes through unchanged; a unitless value
        // never converts.
        case Unit::Percent: return row == TuningUnit::Percent ? std::optional<double>(v) : std::nullopt;
        case Unit::None: return std::nullopt;
    }
    // A time or a rate on a percent row cannot become a share of the time.
    if (row == TuningUnit::Percent) return std::nullopt;
    // A rate of 0 becomes an open wait; 20 an hour becomes 3600 / 20 = 180 s.
    if (secondsBetween < 0) secondsBetween = perHour > 0 ? 3600.0 / perHour : OpenEnd;
    // A wait of 0 s becomes an open rate, mirroring the rate-to-wait case.
    if (perHour < 0) perHour = secondsBetween > 0 ? 3600.0 / secondsBetween : OpenEnd;
    switch (row) {
        // 180 s becomes 3 minutes, and an open wait stays OpenEnd instead of being divided by 60.
        case TuningUnit::MinutesBetween: return secondsBetween >= OpenEnd ? OpenEnd : secondsBetween / 60;
        case TuningUnit::SecondsBetween: return secondsBetween;
        case TuningUnit::PerHour: return perHour;
        case TuningUnit::Percent: break;
    }
    return std::nullopt;
}

// An end of a target's range: "never" for an open end.
std::string Value(TuningUnit unit, double v) { return v >= OpenEnd ? "never" : ValueText(unit, v); }

}  // namespace

std::optional<TuningRowId> TuningRowNamed(std::string_view name) {
    // Matches names exactly. The file parser lowercases names first, while JSON keys are matched
    // as written.
    for (const TuningRowInfo& info : TuningRowTable)
        if (info.name == name) return info.id;
    return std::nullopt;
}

std::optional<PlayerTarget> ParseTarget(TuningRowId row, std::string_view text, std::string& problem) {
    const TuningRowInfo& info = TuningInfo(row);
    PlayerTarget t;
    t.row = row;
    t.text = Trim(text);
    std::string s = Lower(t.text);
    // A problem holds the trimmed text, the reason, the row's label in lower case and the forms
    // that would work for it.
    auto fail = [&](const std::string& why) -> std::optional<PlayerTarget> {
        problem = "\"" + t.text + "\" " + why + "; for " + Lower(info.label) + " write " + FormsFor(info.unit);
        return std::nullopt;
    };
    if (s.empty()) return fail("is empty");
    // Hedge words are dropped and change nothing; because of the short circuit at most one is
    // taken.
    Take(s, "about") || Take(s, "around") || Take(s, "~");
    enum { Range, AtMost, AtLeast } bound = Range;
    if (Take(s, "at most") || Take(s, "no more than") || Take(s, "up to")) bound = AtMost;
    else if (Take(s, "at least") || Take(s, "no less than")) bound = AtLeast;
    // "every" marks a wait between events; below, it must be followed by a time and not a rate.
    const bool every = Take(s, "every") || Take(s, "once every");
    const std::optional<Number> a = TakeNumber(s);
    if (!a) return fail("does not start with a number or a time");
    Unit ua = TakeUnit(s);
    std::optional<Number> b;
    Unit ub = Unit::None;
    if (Take(s, "to") || Take(s, "-") || Take(s, "\xE2\x80\x93")) {
        // A range cannot follow "at most" or "at least", so "at most 2 to 4" fails.
        if (bound != Range) return fail("gives a range after \"at most\" or \"at least\"");
        b = TakeNumber(s);
        if (!b) return fail("has no number after \"to\"");
        ub = TakeUnit(s);
    }
    // Any text left unread fails the target, so "3 an hour please" is rejected.
    if (!s.empty()) return fail("has \"" + s + "\" left over");
    // The unit: written after the last number, or a clock's, or the row's own for "every N".
    Unit unit = b ? (ub != Unit::None ? ub : ua) : ua;
    // Two different written units, such as "2 min to 90 s", are refused rather than mixed.
    if (ua != Unit::None && b && ub != Unit::None && ua != ub) return fail("mixes two units");
    // TakeNumber already turned a clock into seconds, so a clock with no unit is in seconds.
    if (unit == Unit::None && (a->clock || (b && b->clock))) unit = Unit::Seconds;
    // "every 3" means 3 minutes on a minutes row and 3 s on a seconds row; on other rows the unit
    // must be written.
    if (unit == Unit::None && every) {
        if (info.unit == TuningUnit::MinutesBetween) unit = Unit::Minutes;
        else if (info.unit == TuningUnit::SecondsBetween) unit = Unit::Seconds;
        else return fail("has no unit after \"every\" (min or s)");
    }
    // A bare number is a percent on a percent row and a rate on a per-hour row; a time-between row
    // needs "every" or a rate unit.
    if (unit == Unit::None) {
        if (info.unit == TuningUnit::Percent) unit = Unit::Percent;
        else if (info.unit == TuningUnit::PerHour) unit = Unit::PerHour;
        else return fail("does not say \"every\" or \"an hour\"");
    }
    const bool time = unit == Unit::Seconds || unit == Unit::Minutes || unit == Unit::Hours;
    // "every 3 an hour" is refused: "every" must be followed by a time.
    if (every && !time) return fail("says \"every\" before a rate");
    const std::optional<double> va = ToRowUnit(info.unit, unit, a->value);
    const std::optional<double> vb = b ? ToRowUnit(info.unit, unit, b->value) : va;
    if (!va || !vb) return fail(info.unit == TuningUnit::Percent ? "is not a share of the time" : "is a share, not how often");
    // On a time-between row a wait of 0, or an open rate, cannot be aimed at.
    if ((*va <= 0 || *vb <= 0) && Between(info.unit)) return fail("asks for no time between events");
    if (*va < 0 || *vb < 0) return fail("is negative");
    // A share above 100% fails; an exact 100% passes.
    if (info.unit == TuningUnit::Percent && std::max(*va, *vb) > 100) return fail("is more than all of the time");
    double low = std::min(*va, *vb), high = std::max(*va, *vb);
    // "At most 8 an hour" on a row of waits is "every 7:30 or longer": a bound on a rate turns round
    // when the row counts the time between.
    const bool turned = Between(info.unit) != time;
    // Unturned, an upper bound opens the low end. "at most 8%" gives 0 to 8 and aims at 8 × 0.8 =
    // 6.4, inside the bound.
    if (bound == AtMost) {
        if (turned) high = OpenEnd;
        else low = 0;
        t.aim = turned ? low * 1.2 : high * 0.8;
    } else if (bound == AtLeast) {
        if (turned) low = 0;
        else high = OpenEnd;
        t.aim = turned ? high * 0.8 : low * 1.2;
    } else if (b) {
        // A written range aims at its middle: "every 2 to 4 min" aims at 3.
        t.aim = (low + high) / 2;
    } else {
        // A single value is met within the tolerance either side: "every 3:00" on a minutes row
        // aims at 3 with the range 2.7 to 3.3.
        t.aim = low;
        low *= 1 - SingleValueTolerance;
        high *= 1 + SingleValueTolerance;
    }
    // Only bounded targets are checked here; "at most 0%" leaves an aim of 0 and fails.
    if (bound != Range && (t.aim <= 0 || t.aim >= OpenEnd)) return fail("leaves nothing to aim at");
    t.range = {low, high};
    return t;
}

TargetsFile ParseTargetsFile(std::string_view text) {
    TargetsFile file;
    // Holds the line each row's target was found on; 0 means not yet seen, since line numbers
    // start at 1.
    std::array<int, TuningRowCount> lineOf{};
    std::istringstream in{std::string(text)};
    bool section = false, sawSection = false;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // A three-byte marker at the very start of the first line is removed, so that line can
        // still be a section or a target.
        if (number == 1 && line.rfind("\xEF\xBB\xBF", 0) == 0) line.erase(0, 3);
        const std::string t = Trim(line);
        const std::string where = "line " + std::to_string(number) + ": ";
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t.front() == '[') {
            // The section name is compared without regard to case. Any other bracketed name
            // switches section off and is reported, but lines after it are still read as targets.
            section = Lower(t) == "[targets]";
            sawSection = true;
            if (!section) file.problems.push_back(where + t + " is not a section of a targets file (write [targets])");
            continue;
        }
        const size_t eq = t.find('=');
        if (eq == std::string::npos) {
            file.problems.push_back(where + "\"" + t + "\" is not \"figure = target\"");
            continue;
        }
        // A target before any section line is reported once. Setting sawSection stops repeats, and
        // the line is still parsed.
        if (!section && !sawSection) {
            file.problems.push_back(where + "the targets come under a [targets] line");
            sawSection = true;
        }
        const std::string name = Lower(Trim(t.substr(0, eq)));
        const std::optional<TuningRowId> row = TuningRowNamed(name);
        if (!row) {
            std::string names;
            // The problem lists every figure's name, in table order, so the player can see the
            // spellings that work.
            for (const TuningRowInfo& info : TuningRowTable) names += std::string(names.empty() ? "" : ", ") + std::string(info.name);
            file.problems.push_back(where + "no figure is named \"" + name + "\" (the figures: " + names + ")");
            continue;
        }
        int& seen = lineOf[static_cast<size_t>(*row)];
        // A second target for a row is reported with the first one's line number.
        if (seen != 0) {
            file.problems.push_back(where + name + " has a target already, on line " + std::to_string(seen));
            continue;
        }
        // The line is recorded before parsing, so even a row whose first target failed will reject
        // a later one as a duplicate.
        seen = number;
        std::string problem;
        const std::optional<PlayerTarget> target = ParseTarget(*row, t.substr(eq + 1), problem);
        if (!target) file.problems.push_back(where + problem);
        else file.targets.push_back(*target);
    }
    // All or nothing: a single problem anywhere leaves the file with no targets.
    if (!file.problems.empty()) file.targets.clear();
    // Sorted by row id, whatever order the lines came in.
    std::sort(file.targets.begin(), file.targets.end(), [](const PlayerTarget& a, const PlayerTarget& b) { return a.row < b.row; });
    return file;
}

std::vector<PlayerTarget> TargetsFromJson(const nlohmann::json& targets, std::vector<std::string>& problems) {
    std::vector<PlayerTarget> out;
    // A non-object yields no targets and no problem.
    if (!targets.is_object()) return out;
    for (auto it = targets.begin(); it != targets.end(); ++it) {
        const std::optional<TuningRowId> row = TuningRowNamed(it.key());
        if (!row) {
            problems.push_back("no figure is named \"" + it.key() + "\"");
            continue;
        }
        if (!it.value().is_string()) {
            problems.push_back(it.key() + ": the target must be text such as \"every 3:00\"");
            continue;
        }
        const std::string& text = it.value().get_ref<const std::string&>();
        // Only spaces and tabs make a target blank here; other whitespace goes on to ParseTarget
        // and fails there as empty.
        if (text.find_first_not_of(" \t") == std::string::npos) continue;  // left alone
        std::string problem;
        if (const std::optional<PlayerTarget> t = ParseTarget(*row, text, problem)) out.push_back(*t);
        else problems.push_back(it.key() + ": " + problem);
    }
    std::sort(out.begin(), out.end(), [](const PlayerTarget& a, const PlayerTarget& b) { return a.row < b.row; });
    return out;
}

std::string RangeText(TuningRowId row, const TuningTarget& range) {
    const TuningUnit unit = TuningInfo(row).unit;
    const std::string prefix = Between(unit) ? "every " : "";
    // An open low end reads "at most" and an open high end reads "at least". Value prints OpenEnd
    // as "never", and on a minutes row 2.7 to 3.3 reads "every 2:42 to 3:18".
    if (range.low <= 0) return "at most " + Value(unit, range.high);
    if (range.high >= OpenEnd) return "at least " + prefix + Value(unit, range.low);
    return prefix + Value(unit, range.low) + " to " + Value(unit, range.high);
}

}  // namespace wm::sim
