/*
 * Turns scenario JSON text into an EveningPlan and reports any problem as a ScenarioError that
 * carries a line number. Read first parses the whole text with nlohmann::json, with comments
 * allowed. It then builds a Reader, whose LineScanner pass maps each value's JSON pointer to the
 * line it starts on, so every later check can fail on the right line. The Read* helpers walk the
 * document from the top: world settings, then the timeline (which fixes the evening's length),
 * then evening-wide drinks and presses, then the crowd, whose open-ended groups need that length.
 * Drinks and presses gathered from everywhere are finally stable-sorted by time.
 */
#include "simulator/scenario.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "player/bar_counters.h"
#include "simulator/format.h"
#include "standin/standin_host.h"

namespace wm::sim {

using Json = nlohmann::json;

namespace {

// One table serves both directions: ActivityName and ParseActivity search it linearly, and
// ReadActivity lists its names, in this order, in its error message.
constexpr struct {
    Activity activity;
    const char* name;
} ActivityNames[] = {
    {Activity::Standing, "standing"}, {Activity::Walking, "walking"},   {Activity::Running, "running"},
    {Activity::Sprinting, "sprinting"}, {Activity::Riding, "riding"},   {Activity::Bar, "bar"},
    {Activity::Seated, "seated"},     {Activity::Swimming, "swimming"}, {Activity::Mission, "mission"},
    {Activity::Paused, "paused"},     {Activity::Cutscene, "cutscene"},
};

// ---- Where each value sits in the text ----

class LineScanner {
public:
    // Scans text that ParseJson has already accepted, so it walks the structure assuming it is
    // well formed and reports nothing itself.
    explicit LineScanner(std::string_view text) : t_(text) {}

    std::vector<std::pair<std::string, int>> Run() {
        // The root is recorded under the empty path, so a lookup for any pointer can fall back to
        // it.
        Value("");
        return std::move(out_);
    }

private:
    bool More() const { return i_ < t_.size(); }
    char Peek() const { return More() ? t_[i_] : '\0'; }

    // Skips whitespace and both comment styles, counting newlines as it goes; comments have to be
    // skipped because the parser is told to ignore them, and newlines inside a block comment still
    // advance the count.
    void Blank() {
        while (More()) {
            const char c = t_[i_];
            if (c == '\n') {
                ++line_;
                ++i_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++i_;
            } else if (c == '/' && i_ + 1 < t_.size() && t_[i_ + 1] == '/') {
                while (More() && t_[i_] != '\n') ++i_;
            } else if (c == '/' && i_ + 1 < t_.size() && t_[i_ + 1] == '*') {
                i_ += 2;
                while (More() && !(t_[i_] == '*' && i_ + 1 < t_.size() && t_[i_ + 1] == '/')) {
                    if (t_[i_] == '\n') ++line_;
                    ++i_;
                }
                i_ += 2;
            } else {
                break;
            }
        }
    }

    std::string String() {
        std::string s;
        ++i_;  // opening quote
        while (More() && t_[i_] != '"') {
            if (t_[i_] == '\\' && i_ + 1 < t_.size()) {
                const char e = t_[i_ + 1];
                i_ += 2;
                switch (e) {
                    case 'n': s += '\n'; break;
                    case 't': s += '\t'; break;
                    case 'u': i_ += 4; s += '?'; break;
                    default: s += e; break;
                }
            } else {
                s += t_[i_++];
            }
        }
        ++i_;  // closing quote
        return s;
    }

    // Escapes a key the JSON pointer way, '~' as "~0" and '/' as "~1", so a key holding a slash is
    // not read as two levels: key "a/b" becomes "a~1b".
    static std::string Escape(const std::string& key) {
        std::string out;
        for (char c : key) {
            if (c == '~') out += "~0";
            else if (c == '/') out += "~1";
            else out += c;
        }
        return out;
    }

    // Records `path` with the line of the value's first character, then descends: object members
    // get path/key and array elements path/index, so the "for" of the third timeline entry is
    // recorded as "/timeline/2/for".
    void Value(const std::string& path) {
        Blank();
        out_.emplace_back(path, line_);
        const char c = Peek();
        if (c == '{') {
            ++i_;
            Blank();
            if (Peek() == '}') {
                ++i_;
                return;
            }
            while (More()) {
                Blank();
                const std::string key = String();
                Blank();
                // Steps over the ':' without checking it, since the text is known to be valid
                // JSON.
                ++i_;  // ':'
                Value(path + "/" + Escape(key));
                Blank();
                if (Peek() == ',') {
                    ++i_;
                    continue;
                }
                // In valid JSON anything other than ',' here is the closing '}'.
                ++i_;  // '}'
                return;
            }
        } else if (c == '[') {
            ++i_;
            Blank();
            if (Peek() == ']') {
                ++i_;
                return;
            }
            for (size_t n = 0; More(); ++n) {
                Value(path + "/" + std::to_string(n));
                Blank();
                if (Peek() == ',') {
                    ++i_;
                    continue;
                }
                ++i_;  // ']'
                return;
            }
        } else if (c == '"') {
            // A string value is read only to move past it; its content is not needed.
            String();
        } else {
            while (More() && !std::strchr(",]} \t\r\n/", t_[i_])) ++i_;
        }
    }

    std::string_view t_;
    // Current byte; it may step past the end, which More() and Peek() treat as the end of the
    // text.
    size_t i_ = 0;
    // The 1-based line of the byte at i_, advanced only by Blank(); JSON strings cannot hold raw
    // newlines, so none are missed inside String().
    int line_ = 1;
    std::vector<std::pair<std::string, int>> out_;
};

// ---- Reading the parsed document, naming the line of anything wrong ----

class Reader {
public:
    // Builds the pointer-to-line map once; when a path repeats, emplace keeps the first line
    // recorded for it.
    explicit Reader(std::string_view text) {
        for (auto& [path, line] : JsonValueLines(text)) lines_.emplace(std::move(path), line);
    }

    // Finds the deepest recorded ancestor of `path`: an absent "/timeline/2/spot" falls back to
    // "/timeline/2", then to "/timeline". The path is taken by value because it is trimmed in
    // place.
    int LineOf(std::string path) const {
        for (;;) {
            auto it = lines_.find(path);
            if (it != lines_.end()) return it->second;
            if (path.empty()) return 1;
            path.erase(path.rfind('/'));
        }
    }

    // Every validation failure goes through here, so the error carries the line of the offending
    // value or of its nearest recorded parent.
    [[noreturn]] void Fail(const std::string& path, const std::string& message) const {
        throw ScenarioError(LineOf(path), message);
    }

    // Rejects a non-object and any member not in `known`; required members are checked by the
    // callers. The error points at the unknown member itself and lists the known names in the
    // given order.
    void Fields(const Json& j, const std::string& path, std::initializer_list<const char*> known) const {
        if (!j.is_object()) Fail(path, Where(path) + " must be an object");
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) {
                std::string list;
                for (const char* k : known) list += std::string(list.empty() ? "" : ", ") + k;
                Fail(path + "/" + it.key(), "unknown field \"" + it.key() + "\" in " + Where(path) + " (known: " + list + ")");
            }
        }
    }

    // NaN is refused by the isfinite test because the range comparisons alone would let it
    // through, every comparison with NaN being false.
    double Number(const Json& j, const std::string& path, double min, double max) const {
        if (!j.is_number()) Fail(path, Where(path) + " must be a number");
        const double v = j.get<double>();
        if (!std::isfinite(v) || v < min || v > max)
            Fail(path, Where(path) + " must be between " + Num(min) + " and " + Num(max) + ", not " + Num(v));
        return v;
    }

    // The range is checked as a double first, so 2.5 in 1..1000 fails as not whole and 0 fails the
    // range; after both checks the cast is exact.
    int Integer(const Json& j, const std::string& path, int min, int max) const {
        const double v = Number(j, path, min, max);
        if (v != std::floor(v)) Fail(path, Where(path) + " must be a whole number");
        return static_cast<int>(v);
    }

    std::string Text(const Json& j, const std::string& path) const {
        if (!j.is_string()) Fail(path, Where(path) + " must be a string");
        return j.get<std::string>();
    }

    // Seconds as a number, or "m:ss" / "h:mm:ss".
    int64_t TimeMs(const Json& j, const std::string& path) const {
        // Plain numbers are seconds, rounded to the nearest millisecond: 0.6 gives 600.
        if (j.is_number()) {
            const double s = Number(j, path, 0, 1e7);
            return static_cast<int64_t>(std::llround(s * 1000));
        }
        if (!j.is_string()) Fail(path, Where(path) + " must be seconds or \"m:ss\"");
        const std::string s = j.get<std::string>();
        int64_t total = 0;
        int parts = 0;
        size_t start = 0;
        // Each colon-separated part multiplies the total so far by 60: "1:30" gives 1*60+30 = 90
        // s, and "1:02:03" gives (1*60+2)*60+3 = 3723 s. Parts are not limited to 0..59, so "0:75"
        // is 75 s. The seven-digit cap keeps stoll and the sums well inside int64_t.
        for (;;) {
            const size_t colon = s.find(':', start);
            const std::string part = s.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
            // An empty part catches a leading, trailing or doubled colon, as in "1:" or ":30".
            if (part.empty() || part.size() > 7 || part.find_first_not_of("0123456789") != std::string::npos)
                Fail(path, Where(path) + " \"" + s + "\" is not a time (seconds, \"m:ss\" or \"h:mm:ss\")");
            total = total * 60 + std::stoll(part);
            ++parts;
            if (colon == std::string::npos) break;
            start = colon + 1;
        }
        // More than three parts is refused only after all of them are read, with the same message
        // as a bad part.
        if (parts > 3) Fail(path, Where(path) + " \"" + s + "\" is not a time (seconds, \"m:ss\" or \"h:mm:ss\")");
        return total * 1000;
    }

    // Turns a pointer into a quoted name for messages by dropping its leading '/', so
    // "/world/pass_rate" becomes "world/pass_rate" in quotes; the root is named in words.
    static std::string Where(const std::string& path) {
        if (path.empty()) return "the scenario";
        std::string where = "\"";
        where.append(path, 1, std::string::npos);
        where += '"';
        return where;
    }

    static std::string Num(double v) { return PlainNumber(v); }

private:
    // From a JSON pointer to the 1-based line where that value starts.
    std::unordered_map<std::string, int> lines_;
};

// Every world setting is optional: absent ones keep the WorldParams defaults and present ones are
// range checked. The seed is set by Read from the top level, not from this object.
void ReadWorld(const Reader& r, const Json& j, const std::string& path, WorldParams& w) {
    r.Fields(j, path,
             {"pass_rate", "decay_per_minute", "follow_seconds", "speech_seconds", "song_line_seconds",
              "dictionary_load_seconds", "dictionary_unload_seconds", "clip_seconds", "minimum_down_seconds",
              "get_up_seconds", "airborne_seconds", "stumbles_per_minute", "stumble_seconds", "terrain_roughness",
              "player_model", "start_drunkenness"});
    // Assigns only when the key is present, so a default survives an omitted key.
    auto num = [&](const char* key, double& into, double min, double max) {
        if (j.contains(key)) into = r.Number(j[key], path + "/" + key, min, max);
    };
    if (j.contains("pass_rate")) w.passRate = r.Integer(j["pass_rate"], path + "/pass_rate", 1, 1000);
    num("decay_per_minute", w.decayPerMinute, 0, 1);
    num("follow_seconds", w.followSeconds, 0, 600);
    num("speech_seconds", w.speechSeconds, 0, 60);
    num("song_line_seconds", w.songLineSeconds, 0, 60);
    num("dictionary_load_seconds", w.dictionaryLoadSeconds, 0, 60);
    num("dictionary_unload_seconds", w.dictionaryUnloadSeconds, 0, 1e6);
    num("clip_seconds", w.clipSeconds, 0, 600);
    num("minimum_down_seconds", w.minimumDownSeconds, 0, 60);
    num("get_up_seconds", w.getUpSeconds, 0, 60);
    num("airborne_seconds", w.airborneSeconds, 0, 10);
    num("stumbles_per_minute", w.stumblesPerMinute, 0, 60);
    num("stumble_seconds", w.stumbleSeconds, 0, 10);
    num("terrain_roughness", w.terrainRoughness, 0, 10);
    num("start_drunkenness", w.startDrunkenness, 0, 1);
    if (j.contains("player_model")) w.playerModel = r.Text(j["player_model"], path + "/player_model");
}

// A press is either a bare time or an object with "at" and an optional "hold". Only "at" is
// shifted by `offsetMs`, and without "hold" the KeyPress default stays. In the default's fourth
// segment, which starts at 21:00, {"at": "3:00", "hold": 2} gives atMs (1260+180)*1000 = 1440000
// and holdMs 2000.
KeyPress ReadPress(const Reader& r, const Json& j, const std::string& path, int64_t offsetMs) {
    KeyPress k;
    if (j.is_object()) {
        r.Fields(j, path, {"at", "hold"});
        if (!j.contains("at")) r.Fail(path, Reader::Where(path) + " needs \"at\"");
        k.atMs = offsetMs + r.TimeMs(j["at"], path + "/at");
        if (j.contains("hold")) k.holdMs = r.TimeMs(j["hold"], path + "/hold");
    } else {
        k.atMs = offsetMs + r.TimeMs(j, path);
    }
    return k;
}

// Each entry goes through ModelHash, so names and "0x" hashes can be mixed in one list.
std::vector<uint32_t> ReadModels(const Reader& r, const Json& j, const std::string& path) {
    if (!j.is_array()) r.Fail(path, Reader::Where(path) + " must be a list of model names");
    std::vector<uint32_t> models;
    for (size_t i = 0; i < j.size(); ++i) models.push_back(ModelHash(r.Text(j[i], path + "/" + std::to_string(i))));
    return models;
}

// The document, or a ScenarioError in the parser's own words, less its prefix, on the line of the
// byte it stopped at.
Json ParseJson(std::string_view text) {
    // The fifth argument turns on comment skipping, which LineScanner mirrors; a parse error is
    // caught and rethrown with a line number.
    try {
        return Json::parse(text.begin(), text.end(), nullptr, true, true);
    } catch (const Json::parse_error& e) {
        // Counts the newlines before the failing byte. e.byte is 1-based, hence i + 1 < e.byte,
        // and the text size bounds the loop when the failure lies past the end.
        int line = 1;
        for (size_t i = 0; i + 1 < e.byte && i < text.size(); ++i)
            if (text[i] == '\n') ++line;
        std::string what = e.what();
        // Keeps only what follows the first ": " of the library's message, dropping its exception
        // id and position.
        const size_t colon = what.find(": ");
        if (colon != std::string::npos) what = what.substr(colon + 2);
        throw ScenarioError(line, "not valid JSON: " + what);
    }
}

// A name must match a table entry exactly, and the entries are lower case; on failure every known
// name is listed.
Activity ReadActivity(const Reader& r, const Json& j, const std::string& path) {
    const std::string name = r.Text(j, path);
    const std::optional<Activity> activity = ParseActivity(name);
    if (activity) return *activity;
    std::string list;
    for (const auto& a : ActivityNames) list += std::string(list.empty() ? "" : ", ") + a.name;
    r.Fail(path, "unknown activity \"" + name + "\" (known: " + list + ")");
}

// The drinks an activity brings: one every "drink_every", or one "drink" at its start.
void ReadSegmentDrinks(const Reader& r, const Json& j, const std::string& p, const Segment& seg, EveningPlan& s) {
    // Gives one drink at the segment's start and then one every `every` ms, stopping before the
    // end; the amount defaults to 0.07. In the default, the bar running from 2:00 for 16:00 with
    // one every 0:50 gives drinks at 120, 170, ... 1070 s, 20 in all, since 19*50 = 950 < 960.
    if (j.contains("drink_every")) {
        const int64_t every = r.TimeMs(j["drink_every"], p + "/drink_every");
        // Refusing zero keeps the loop below from never advancing.
        if (every <= 0) r.Fail(p + "/drink_every", Reader::Where(p + "/drink_every") + " must be longer than 0");
        const double amount = j.contains("drink") ? r.Number(j["drink"], p + "/drink", 0, 1) : 0.07;
        for (int64_t at = seg.startMs; at < seg.endMs; at += every) s.drinks.push_back({at, amount});
    } else if (j.contains("drink")) {
        s.drinks.push_back({seg.startMs, r.Number(j["drink"], p + "/drink", 0, 1)});
    }
}

// The singing key's presses during an activity, timed from its start.
void ReadSegmentPresses(const Reader& r, const Json& j, const std::string& p, const Segment& seg, EveningPlan& s) {
    if (!j.contains("sing")) return;
    const Json& sing = j["sing"];
    if (!sing.is_array()) r.Fail(p + "/sing", Reader::Where(p + "/sing") + " must be a list of times");
    for (size_t k = 0; k < sing.size(); ++k) {
        const std::string sp = p + "/sing/" + std::to_string(k);
        KeyPress press = ReadPress(r, sing[k], sp, seg.startMs);
        // Presses are timed from the segment's start and must fall inside it; in the default,
        // "0:40" in the first segment lands at 40000 ms.
        if (press.atMs >= seg.endMs) r.Fail(sp, "this key press comes after the end of its activity");
        s.presses.push_back(press);
    }
}

// One activity of the timeline, starting at `startMs`; its drinks and presses go into `s`.
Segment ReadSegment(const Reader& r, const Json& j, const std::string& p, int64_t startMs, EveningPlan& s) {
    // "spot" passes Fields for every activity and is refused further down, with its own message,
    // when the activity is not a bar.
    r.Fields(j, p, {"activity", "for", "note", "spot", "drink_every", "drink", "sing"});
    if (!j.contains("activity")) r.Fail(p, Reader::Where(p) + " needs an \"activity\"");
    if (!j.contains("for")) r.Fail(p, Reader::Where(p) + " needs \"for\" (how long it lasts)");
    Segment seg;
    seg.activity = ReadActivity(r, j["activity"], p + "/activity");
    seg.startMs = startMs;
    const int64_t length = r.TimeMs(j["for"], p + "/for");
    if (length <= 0) r.Fail(p + "/for", Reader::Where(p + "/for") + " must be longer than 0");
    seg.endMs = startMs + length;
    if (j.contains("note")) seg.note = r.Text(j["note"], p + "/note");
    // The file counts bar spots from 1 and the plan from 0, so the default's "spot": 3 becomes
    // index 2; a bar without "spot" takes 0, and other activities keep the Segment default of -1.
    const int spots = static_cast<int>(BarCounterSpotList().size());
    if (seg.activity == Activity::Bar) {
        seg.spot = j.contains("spot") ? r.Integer(j["spot"], p + "/spot", 1, spots) - 1 : 0;
    } else if (j.contains("spot")) {
        r.Fail(p + "/spot", "\"spot\" belongs to a \"bar\" activity");
    }
    // Drinks and presses need the finished start and end, so they are read last.
    ReadSegmentDrinks(r, j, p, seg, s);
    ReadSegmentPresses(r, j, p, seg, s);
    return seg;
}

// The activities one after another; the evening lasts as long as they do.
void ReadTimeline(const Reader& r, const Json& doc, EveningPlan& s) {
    if (!doc.contains("timeline")) r.Fail("", "the scenario needs a \"timeline\" (a list of activities)");
    const Json& timeline = doc["timeline"];
    if (!timeline.is_array() || timeline.empty())
        r.Fail("/timeline", "\"timeline\" must be a non-empty list of activities");
    // Each segment begins where the previous one ends, so the segments run back to back from 0;
    // the default timeline adds up to 60 minutes, 3600000 ms.
    int64_t t = 0;
    for (size_t i = 0; i < timeline.size(); ++i) {
        s.segments.push_back(ReadSegment(r, timeline[i], "/timeline/" + std::to_string(i), t, s));
        t = s.segments.back().endMs;
    }
    s.durationMs = t;
}

// The drinks and the singing key's presses timed from the start of the evening.
void ReadEveningTimes(const Reader& r, const Json& doc, EveningPlan& s) {
    // Evening-wide drinks are timed from 0 and are not checked against the evening's length; a
    // missing amount is 0.07.
    if (doc.contains("drinks")) {
        const Json& drinks = doc["drinks"];
        if (!drinks.is_array()) r.Fail("/drinks", "\"drinks\" must be a list");
        for (size_t i = 0; i < drinks.size(); ++i) {
            const std::string p = "/drinks/" + std::to_string(i);
            r.Fields(drinks[i], p, {"at", "amount"});
            if (!drinks[i].contains("at")) r.Fail(p, Reader::Where(p) + " needs \"at\"");
            Drink d{r.TimeMs(drinks[i]["at"], p + "/at"), 0.07};
            if (drinks[i].contains("amount")) d.amount = r.Number(drinks[i]["amount"], p + "/amount", 0, 1);
            s.drinks.push_back(d);
        }
    }
    if (doc.contains("sing")) {
        const Json& sing = doc["sing"];
        if (!sing.is_array()) r.Fail("/sing", "\"sing\" must be a list");
        // Evening-wide presses use offset 0 and have no end check, unlike segment presses.
        for (size_t i = 0; i < sing.size(); ++i) s.presses.push_back(ReadPress(r, sing[i], "/sing/" + std::to_string(i), 0));
    }
}

// One group of the crowd, the `i`-th; a group stays to the end of an evening of `durationMs`
// unless it says when it leaves.
CrowdGroup ReadCrowdGroup(const Reader& r, const Json& j, const std::string& p, size_t i, int64_t durationMs) {
    // A group without a name is called "group N", counting from 1. "from" defaults to 0, and "to"
    // (absent or "end") defaults to the evening's end, which is why ReadTimeline must run first.
    r.Fields(j, p,
             {"name", "from", "to", "count", "bartenders", "drunk", "sober_share", "moving_share", "running_share",
              "riding_share", "seated_share", "drink_every", "drink", "models"});
    CrowdGroup g;
    g.name = j.contains("name") ? r.Text(j["name"], p + "/name") : "group " + std::to_string(i + 1);
    g.fromMs = j.contains("from") ? r.TimeMs(j["from"], p + "/from") : 0;
    g.toMs = durationMs;
    if (j.contains("to") && !(j["to"].is_string() && j["to"] == "end")) g.toMs = r.TimeMs(j["to"], p + "/to");
    // With "to" left open, this also catches a group whose "from" lies at or after the end of the
    // evening.
    if (g.toMs <= g.fromMs) r.Fail(p + "/to", "the group leaves (\"to\") before it comes (\"from\")");
    if (j.contains("count")) g.count = r.Integer(j["count"], p + "/count", 0, 1000);
    if (j.contains("bartenders")) g.bartenders = r.Integer(j["bartenders"], p + "/bartenders", 0, 100);
    if (j.contains("drunk")) {
        const Json& d = j["drunk"];
        // Both bounds are range checked first, then compared; equal bounds are allowed.
        if (!d.is_array() || d.size() != 2) r.Fail(p + "/drunk", "\"drunk\" must be [lowest, highest]");
        g.drunkMin = r.Number(d[0], p + "/drunk/0", 0, 1);
        g.drunkMax = r.Number(d[1], p + "/drunk/1", 0, 1);
        if (g.drunkMax < g.drunkMin) r.Fail(p + "/drunk", "\"drunk\" must be [lowest, highest]");
    }
    auto share = [&](const char* key, double& into) {
        if (j.contains(key)) into = r.Number(j[key], p + "/" + key, 0, 1);
    };
    share("sober_share", g.soberShare);
    share("moving_share", g.movingShare);
    share("running_share", g.runningShare);
    share("riding_share", g.ridingShare);
    share("seated_share", g.seatedShare);
    // Stored in seconds: "2:00" is 120000 ms, so 120.0.
    if (j.contains("drink_every")) g.drinkEverySeconds = r.TimeMs(j["drink_every"], p + "/drink_every") / 1000.0;
    if (j.contains("drink")) g.drinkAmount = r.Number(j["drink"], p + "/drink", 0, 1);
    if (j.contains("models")) g.models = ReadModels(r, j["models"], p + "/models");
    return g;
}

void ReadCrowd(const Reader& r, const Json& doc, EveningPlan& s) {
    if (doc.contains("crowd")) {
        const Json& crowd = doc["crowd"];
        if (!crowd.is_array()) r.Fail("/crowd", "\"crowd\" must be a list of groups");
        for (size_t i = 0; i < crowd.size(); ++i)
            s.crowd.push_back(ReadCrowdGroup(r, crowd[i], "/crowd/" + std::to_string(i), i, s.durationMs));
    }
    // Ordinary bystanders and bartenders both count toward the cap; the default crowd comes to
    // 12+2+8+3+6 = 31.
    int people = 0;
    for (const CrowdGroup& g : s.crowd) people += g.count + g.bartenders;
    if (people > 1000) r.Fail("/crowd", "the crowd is larger than the 1000 peds the world can hold");
}

EveningPlan Read(std::string_view text) {
    const Json doc = ParseJson(text);
    const Reader r(text);
    // Unknown top-level keys fail before anything else is read.
    r.Fields(doc, "", {"name", "seed", "world", "timeline", "drinks", "sing", "crowd"});

    EveningPlan s;
    if (doc.contains("name")) s.name = r.Text(doc["name"], "/name");
    if (doc.contains("world")) ReadWorld(r, doc["world"], "/world", s.world);
    // Covers the whole uint32_t range; a fractional seed is accepted and truncated by the cast,
    // because this goes through Number rather than Integer.
    if (doc.contains("seed")) s.world.seed = static_cast<uint32_t>(r.Number(doc["seed"], "/seed", 0, 4294967295.0));
    // The order matters: the timeline sets durationMs, which ReadCrowd passes to each group.
    ReadTimeline(r, doc, s);
    ReadEveningTimes(r, doc, s);
    ReadCrowd(r, doc, s);

    // The model takes them in time order; a tie keeps the order the file gives.
    std::stable_sort(s.drinks.begin(), s.drinks.end(), [](const Drink& a, const Drink& b) { return a.atMs < b.atMs; });
    std::stable_sort(s.presses.begin(), s.presses.end(), [](const KeyPress& a, const KeyPress& b) { return a.atMs < b.atMs; });
    return s;
}

// The built-in evening. Kept in step with scenarios/saloon_evening.json (a test compares them).
constexpr std::string_view DefaultText = R"json({
  "name": "An evening at the saloon",
  "seed": 1,
  "world": {
    "pass_rate": 60,
    "decay_per_minute": 0.04,
    "player_model": "player_zero",
    "start_drunkenness": 0.0
  },
  "timeline": [
    { "activity": "walking", "for": "2:00", "note": "into Valentine and the saloon", "sing": ["0:40"] },
    { "activity": "bar", "spot": 3, "for": "16:00", "drink_every": "0:50", "drink": 0.12,
      "note": "drinking at the counter" },
    { "activity": "seated", "for": "3:00", "drink_every": "1:30", "drink": 0.12, "note": "a table in the saloon" },
    { "activity": "walking", "for": "4:00", "note": "out into the street", "sing": ["1:00", { "at": "3:00", "hold": 2 }] },
    { "activity": "running", "for": "2:00", "note": "down the main road" },
    { "activity": "standing", "for": "1:00", "note": "catching breath" },
    { "activity": "riding", "for": "10:00", "note": "riding home" },
    { "activity": "paused", "for": "1:00", "note": "the pause menu" },
    { "activity": "riding", "for": "3:00" },
    { "activity": "mission", "for": "3:00", "note": "a stranger's errand" },
    { "activity": "walking", "for": "4:00", "note": "around the camp" },
    { "activity": "standing", "for": "11:00", "note": "sobering up", "sing": ["9:30"] }
  ],
  "crowd": [
    { "name": "saloon", "from": "0:00", "to": "21:00", "count": 12, "bartenders": 2,
      "drunk": [0.5, 0.95], "sober_share": 0.25, "moving_share": 0.5, "seated_share": 0.4,
      "drink_every": "2:00", "drink": 0.12,
      "models": ["A_M_M_ValTownfolk_01", "A_F_M_ValTownfolk_01", "A_M_M_ValFarmer_01", "0xBDB43F31"] },
    { "name": "street", "from": "21:00", "to": "28:00", "count": 8,
      "drunk": [0.5, 0.9], "sober_share": 0.4, "moving_share": 0.7, "running_share": 0.15,
      "drink_every": "3:00", "drink": 0.12 },
    { "name": "road", "from": "28:00", "to": "45:00", "count": 3, "riding_share": 1.0,
      "drunk": [0.7, 0.95], "sober_share": 0.0, "drink_every": "4:00", "drink": 0.15 },
    { "name": "camp", "from": "45:00", "to": "end", "count": 6,
      "drunk": [0.5, 0.85], "sober_share": 0.3, "moving_share": 0.4, "drink_every": "2:30", "drink": 0.12 }
  ]
}
)json";

}  // namespace

// A value not in the table gives "?".
const char* ActivityName(Activity a) {
    for (const auto& n : ActivityNames)
        if (n.activity == a) return n.name;
    return "?";
}

std::optional<Activity> ParseActivity(std::string_view name) {
    for (const auto& n : ActivityNames)
        if (name == n.name) return n.activity;
    return std::nullopt;
}

// "0x" followed by one to eight hex digits, in either case, is read as the hash itself, so "0x1F"
// gives 31. Anything else, including a "0x" string with a bad digit or with more than eight
// digits, is hashed as a name by standin::NameHash.
uint32_t ModelHash(std::string_view model) {
    if (model.size() > 2 && model[0] == '0' && (model[1] == 'x' || model[1] == 'X')) {
        uint32_t v = 0;
        // Ten characters is "0x" plus eight digits, the most a uint32_t holds, so the value cannot
        // overflow when ok stays true.
        bool ok = model.size() <= 10;
        for (char c : model.substr(2)) {
            int d = -1;
            if (c >= '0' && c <= '9') d = c - '0';
            else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F') d = c - 'A' + 10;
            if (d < 0) ok = false;
            else v = v * 16 + static_cast<uint32_t>(d);
        }
        if (ok) return v;
    }
    // The std::string copy gives NameHash the null-terminated string it takes; a string_view need
    // not be terminated.
    return standin::NameHash(std::string(model).c_str());
}

// Expects text that already parses as JSON, since LineScanner does no checking of its own.
std::vector<std::pair<std::string, int>> JsonValueLines(std::string_view text) { return LineScanner(text).Run(); }

EveningPlan ParseScenario(std::string_view text) { return Read(text); }

std::string_view DefaultScenarioText() { return DefaultText; }

// Parsed afresh on each call, so the built-in text goes through the same checks as a file.
EveningPlan DefaultEveningPlan() { return ParseScenario(DefaultText); }

}  // namespace wm::sim
