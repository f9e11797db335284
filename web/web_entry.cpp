// The checker and the simulator as the tuner page calls them: C exports for a page or a Web Worker,
// settings files in as bytes, answers out as text (UTF-8 JSON or HTML). No files, no child
// processes: a worker runs its evenings one after another in its own module instance.
//
// An export answers through wm_js_answer rather than a return value: an export whose stack
// switched fibers (a song waits inside a pass) returns to JavaScript before its work is done, and
// the value its resumed run returns would be lost. The answer is decoded whole, NULs included: a
// settings file's text may hold them.
//
// What the page hands in (a file's bytes, names, figures) lies in the module's heap, put there by
// web/tuner/module-call.js and freed by it after the call: a file of any size fits, where the
// stack would not.
//
// Nothing here may throw across the module's edge: this build cannot catch exceptions, so a throw
// would end the module. Every input is the player's bytes or the page's own JSON, which the
// simulator turns into findings rather than failures; every parse of the page's JSON is told not to
// throw, and what it gives is checked before it is read (ReadTuningSums, TargetsFromJson).
#include <emscripten/emscripten.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "config/profile_reader.h"
#include "config/settings.h"
#include "simulator/check_report.h"
#include "simulator/figure_evenings.h"
#include "simulator/find_settings.h"
#include "simulator/preview.h"
#include "simulator/report_html.h"
#include "simulator/settings_edit.h"
#include "simulator/spread.h"
#include "simulator/targets.h"
#include "simulator/tuning.h"
#include "wobblemere_version.h"

using namespace wm;
using namespace wm::sim;

namespace {

EM_JS(void, wm_js_answer, (const char* text, size_t size), {
    Module.answer = new TextDecoder().decode(HEAPU8.subarray(text, text + size));
});
// The search's progress (0 to 1), for a page that shows it: Module.onFindProgress, when it is set.
EM_JS(void, wm_js_find_progress, (double share), {
    if (Module.onFindProgress) Module.onFindProgress(share);
});

void Answer(const std::string& text) { wm_js_answer(text.data(), text.size()); }

// The search in steps this module instance holds between the page's calls.
std::optional<SettingsSearch>& HeldSearch() {
    static std::optional<SettingsSearch> search;
    return search;
}

std::string Bytes(const uint8_t* bytes, int32_t size) {
    return size > 0 && bytes ? std::string(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size)) : std::string();
}

const char* KindName(SettingKind kind) {
    switch (kind) {
        case SettingKind::Switch:
        case SettingKind::NumberSwitch: return "switch";
        case SettingKind::Integer: return "integer";
        case SettingKind::Ticks: return "ticks";
        case SettingKind::Seconds: return "seconds";
        case SettingKind::KeyCode: return "keycode";
    }
    return "integer";
}

// Evenings' figures as the page hands them back: a JSON array of wm_evening answers. Anything else
// reads as no evenings.
std::vector<EveningFigures> FiguresArray(const char* json) {
    std::vector<EveningFigures> evenings;
    const nlohmann::json parsed = nlohmann::json::parse(json ? json : "", nullptr, false);
    if (!parsed.is_array()) return evenings;
    for (const nlohmann::json& j : parsed)
        if (j.is_object()) evenings.push_back(FiguresFromJson(j));
    return evenings;
}

// The figures to tune by over these evenings, held to the file's targets with the ones the player
// typed in the figures table ({"fall_walking_very_drunk": "every 3:00", ...}, see TargetsFromJson)
// over them; a row held to the player's own says so ("of": "yours"). A row left empty, or one whose
// target does not read, keeps its stated target (the page shows the problem beside the box).
nlohmann::ordered_json FiguresHeldTo(const std::vector<TuningSums>& sums, const char* name, const char* targets) {
    const TargetSet set = TargetSetFor(name ? name : "");
    std::vector<std::string> unread;  // the page shows them itself, by wm_target
    const std::vector<PlayerTarget> typed =
        TargetsFromJson(nlohmann::json::parse(targets ? targets : "", nullptr, false), unread);
    TuningTargets held = TargetsOf(set);
    for (const PlayerTarget& t : typed) held[static_cast<size_t>(t.row)] = t.range;
    nlohmann::ordered_json rows = TuningJson(TuningFigures(sums, held), set);
    for (const PlayerTarget& t : typed) {
        nlohmann::ordered_json& r = rows[static_cast<size_t>(t.row)];
        if (r["target"].is_object()) r["target"]["of"] = "yours";
    }
    return rows;
}

// wm_figures_from's "seeds" as the page hands them back; anything else reads as none.
std::vector<TuningSums> SeedsArray(const char* json) {
    std::vector<TuningSums> sums;
    const nlohmann::json parsed = nlohmann::json::parse(json ? json : "", nullptr, false);
    if (!parsed.is_array()) return sums;
    for (const nlohmann::json& j : parsed) {
        const std::optional<TuningSums> s = ReadTuningSums(j);
        if (!s) return {};
        sums.push_back(*s);
    }
    return sums;
}

// Two files' figures row by row for "What changed": each side's words and 90% interval, and whether
// the figure moved beyond that precision (TuningChangeBeyondPrecision).
std::string ChangesJson(const char* nameA, const char* nameB, const std::vector<TuningFigure>& a,
                        const std::vector<TuningFigure>& b) {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        const TuningRowInfo& info = TuningInfo(b[i].id);
        nlohmann::ordered_json r;
        r["name"] = info.name;
        r["label"] = info.label;
        r["a_text"] = TuningText(a[i]);
        r["a_interval_text"] = Interval90Text(a[i]);
        r["b_text"] = TuningText(b[i]);
        r["b_interval_text"] = Interval90Text(b[i]);
        r["beyond_precision"] = TuningChangeBeyondPrecision(a[i], b[i]);
        rows.push_back(std::move(r));
    }
    nlohmann::ordered_json out;
    out["a"] = nameA ? nameA : "A";
    out["b"] = nameB ? nameB : "B";
    out["tuning_changes"] = std::move(rows);
    return out.dump();
}

// The settings a figure call reads, kept from the last one: the page hands the same bytes to every
// evening of a measurement and to each count of the figures so far, and reading a huge file again
// each time would cost more than its evenings. Bytes that differ from the last are read afresh
// (and the last given up), so a module holds no more than one file's reading.
const ProfileFile& ProfileOf(const uint8_t* bytes, int32_t size) {
    static bool read = false;
    static std::string text;
    static ProfileFile profile;
    const std::string_view now = size > 0 && bytes ? std::string_view(reinterpret_cast<const char*>(bytes), static_cast<size_t>(size))
                                                   : std::string_view();
    if (!read || now != text) {
        profile = ProfileFile();
        text.assign(now);
        text.shrink_to_fit();
        profile = ProfileFile::FromText(text);
        read = true;
    }
    return profile;
}

// The page's figure evenings: every row, at the effort the command line measures with, from
// FigureSeed; seed-major (one evening of every situation, then the next seed's), so that the
// evenings run in turn give every row a first figure early.
FigurePlan PagePlan(const uint8_t* bytes, int32_t size) {
    FigurePlan plan = PlanFigureEvenings(ProfileOf(bytes, size), AllRows, DefaultEffort, FigureSeed);
    std::stable_sort(plan.jobs.begin(), plan.jobs.end(),
                     [](const SituationEvening& a, const SituationEvening& b) { return a.seed < b.seed; });
    return plan;
}

// The evenings' sums as the page hands them back, one a job: a JSON array of wm_situation_evening
// answers, null for one not run. An entry that does not read counts as not run, as does a job the
// array does not reach; entries beyond the jobs are no one's.
std::vector<std::optional<TuningSums>> DoneEvenings(const char* json, size_t jobs) {
    std::vector<std::optional<TuningSums>> sums(jobs);
    const nlohmann::json parsed = nlohmann::json::parse(json ? json : "", nullptr, false);
    if (!parsed.is_array()) return sums;
    for (size_t j = 0; j < jobs && j < parsed.size(); ++j)
        if (!parsed[j].is_null()) sums[j] = ReadTuningSums(parsed[j]);
    return sums;
}

SettingsFile Settings(const char* name, const uint8_t* bytes, int32_t size) {
    return SettingsFile::FromText(name ? name : "Wobblemere.ini", Bytes(bytes, size));
}

}  // namespace

extern "C" {

// The settings table, for the page's form: every section and its keys in file order, each with its
// kind, built-in default (as the file writes it), the switches it needs and its line for players.
EMSCRIPTEN_KEEPALIVE void wm_table() {
    nlohmann::ordered_json out;
    out["version"] = Version;
    nlohmann::ordered_json sections = nlohmann::ordered_json::array();
    for (const SettingSection& s : AllSettingSections()) {
        nlohmann::ordered_json section;
        section["name"] = s.name;
        section["description"] = s.description;
        nlohmann::ordered_json keys = nlohmann::ordered_json::array();
        for (const SettingKey& k : AllSettingKeys()) {
            if (std::string_view(k.section) != s.name) continue;
            nlohmann::ordered_json key;
            key["key"] = k.key;
            key["kind"] = KindName(k.kind);
            key["default"] = k.defaultValue;
            nlohmann::ordered_json needs = nlohmann::ordered_json::array();
            for (SettingId id : k.needs) needs.push_back(std::string(KeyOf(id).section) + " " + KeyOf(id).key);
            key["needs"] = needs;
            key["description"] = k.description;
            keys.push_back(key);
        }
        section["keys"] = keys;
        sections.push_back(section);
    }
    out["sections"] = sections;
    Answer(out.dump());
}

// What the game reads from these bytes, key by key: the value as the file writes it (seconds for a
// duration), whether the file holds the key, and the line it is read from (0: none).
EMSCRIPTEN_KEEPALIVE void wm_read(const uint8_t* bytes, int32_t size) {
    const ProfileFile file = ProfileFile::FromText(Bytes(bytes, size));
    nlohmann::ordered_json keys = nlohmann::ordered_json::array();
    for (const SettingKey& k : AllSettingKeys()) {
        const ProfileFile::Line* line = file.Find(k.section, k.key);
        nlohmann::ordered_json key;
        key["section"] = k.section;
        key["key"] = k.key;
        key["value"] = static_cast<int32_t>(file.GetInt(k.section, k.key, k.defaultValue));
        key["found"] = line != nullptr;
        key["line"] = line ? line->number : 0;
        keys.push_back(key);
    }
    nlohmann::ordered_json out;
    out["keys"] = keys;
    Answer(out.dump());
}

// The checker's findings, as wobblemere-sim --check --json prints them.
EMSCRIPTEN_KEEPALIVE void wm_check(const char* name, const uint8_t* bytes, int32_t size) {
    std::ostringstream out;
    PrintFindingsJson(out, name ? name : "Wobblemere.ini", CheckSettingsText(Bytes(bytes, size)));
    Answer(out.str());
}

// One evening's figures on this seed, as one of --runs's evenings gives them. For
// scripts/web-check.mjs and scripts/web-bench.mjs, which hold the module to the command line.
EMSCRIPTEN_KEEPALIVE void wm_evening(const char* name, const uint8_t* bytes, int32_t size, uint32_t seed) {
    EveningPlan plan = DefaultEveningPlan();
    plan.world.seed = seed;
    const std::vector<EveningFigures> one = RunEvenings(plan, Settings(name, bytes, size), 1);
    Answer(one.empty() ? std::string("null") : FiguresJson(one.front()).dump());
}

// The spread over evenings (a JSON array of wm_evening answers, in seed order), as --runs --json.
// For scripts/web-check.mjs, which holds the module to the command line byte for byte.
EMSCRIPTEN_KEEPALIVE void wm_spread(const char* name, const char* figures) {
    const std::vector<EveningFigures> evenings = FiguresArray(figures);
    EveningPlan plan = DefaultEveningPlan();
    if (!evenings.empty()) plan.world.seed = evenings.front().seed;
    std::ostringstream out;
    WriteSpreadJson(out, HeaderOf(plan, "", name ? name : "Wobblemere.ini", true, static_cast<int>(evenings.size())),
                    evenings);
    Answer(out.str());
}

// What changed between the file the player started from and this one, for the page's "What
// changed": wm_figures_from's "seeds" for each file, every figure to tune by on both sides with its 90%
// interval, and whether it moved beyond that precision (the two intervals lie apart). Both sides
// are held to the shipped file's targets: the changes do not depend on targets.
EMSCRIPTEN_KEEPALIVE void wm_figure_changes(const char* nameA, const char* nameB, const char* seedsA, const char* seedsB) {
    Answer(ChangesJson(nameA, nameB, TuningFigures(SeedsArray(seedsA), TargetSet::Shipped),
                       TuningFigures(SeedsArray(seedsB), TargetSet::Shipped)));
}

// A target as the player typed it for one figure (its JSON name), read by the same parser as the
// command line's targets file: {"ok": true, "met_within": "every 2:42 to 3:18"} or {"ok": false,
// "problem": "..."}.
EMSCRIPTEN_KEEPALIVE void wm_target(const char* row, const char* text) {
    nlohmann::ordered_json out;
    const std::optional<TuningRowId> id = TuningRowNamed(row ? row : "");
    std::string problem;
    const std::optional<PlayerTarget> t = id ? ParseTarget(*id, text ? text : "", problem) : std::nullopt;
    out["ok"] = t.has_value();
    if (t) out["met_within"] = RangeText(*id, t->range);
    else out["problem"] = id ? problem : std::string("no figure is named \"") + (row ? row : "") + "\"";
    Answer(out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

// The preview page of one evening on this seed (plot and timeline), as --report writes it; with
// `withoutTuningTable` 1 (the tuner's frame) without its table of figures to tune by, since the page
// beside it shows its own over many evenings and a second one would only differ.
EMSCRIPTEN_KEEPALIVE void wm_page(const char* name, const uint8_t* bytes, int32_t size, uint32_t seed,
                                  int32_t withoutTuningTable) {
    EveningPlan plan = DefaultEveningPlan();
    plan.world.seed = seed;
    const SettingsFile settings = Settings(name, bytes, size);
    // The table shows the figures on their own evenings, as --report does; the tuner's frame leaves
    // it out (the page's own table is beside it), so it does not measure them.
    const Report report = PreviewEvening(plan, "", settings, {}, withoutTuningTable == 0);
    ReportPage page = PageOfRun(report, settings, Version);
    page.tuningShown = withoutTuningTable == 0;
    Answer(RenderReportPage(page));
}

// The file's text (UTF-8, as the page holds it) with one key's value set where the game reads it
// (simulator/settings_edit.h): the new text. No answer for a value that is not one line.
EMSCRIPTEN_KEEPALIVE void wm_set(const uint8_t* text, int32_t size, const char* section, const char* key,
                                 const char* value) {
    const std::optional<std::string> edited =
        WithSettingValue(Bytes(text, size), section ? section : "", key ? key : "", value ? value : "");
    if (edited) Answer(*edited);
}

// The bytes the module's heap holds allocated: what the page measures a large file's cleanup by.
EMSCRIPTEN_KEEPALIVE void wm_heap() { Answer(std::to_string(mallinfo().uordblks)); }

// The figures to tune by, each on the evenings made for it with its 90% interval, measured in
// three calls so that the page can spread the evenings over its workers and show each figure as
// its evenings come:
//   wm_figures_plan(bytes, size): the evenings, [{"situation": i, "minutes": m, "seed": s}, ...];
//   wm_situation_evening(bytes, size, situation, minutes, seed): one evening's sums;
//   wm_figures_from(name, bytes, size, sums): the figures over the evenings done, given as a JSON
//     array of wm_situation_evening answers in the plan's order, null for one not run yet:
//     {"tuning": [...], "evenings": N, "seeds": [...]}, the "tuning" rows as wobblemere-sim --json
//     gives them once every evening is done, and "seeds" for wm_figures_held and wm_figure_changes.
// wm_figure_rows() names each row's situation (its index in the plan), for a page that says how
// many of a row's evenings are done.
EMSCRIPTEN_KEEPALIVE void wm_figures_plan(const uint8_t* bytes, int32_t size) {
    nlohmann::ordered_json jobs = nlohmann::ordered_json::array();
    for (const SituationEvening& e : PagePlan(bytes, size).jobs)
        jobs.push_back({{"situation", static_cast<int>(e.situation)}, {"minutes", e.minutes}, {"seed", e.seed}});
    Answer(jobs.dump());
}

// "null" for a situation or a length that no plan gives, rather than an evening of any length asked.
EMSCRIPTEN_KEEPALIVE void wm_situation_evening(const uint8_t* bytes, int32_t size, int32_t situation, int32_t minutes,
                                               uint32_t seed) {
    if (situation < 0 || situation >= FigureSituationCount || minutes < 1 || minutes > MaxEveningMinutes) {
        Answer("null");
        return;
    }
    const SituationEvening e{static_cast<FigureSituation>(situation), minutes, seed};
    Answer(TuningSumsJson(RunSituationEvening(ProfileOf(bytes, size), e)).dump());
}

EMSCRIPTEN_KEEPALIVE void wm_figures_from(const char* name, const uint8_t* bytes, int32_t size, const char* sums) {
    const TargetSet set = TargetSetFor(name ? name : "Wobblemere.ini");
    const FigurePlan plan = PagePlan(bytes, size);
    const FigureMeasurement m = FiguresFromEvenings(plan, AllRows, TargetsOf(set), DoneEvenings(sums, plan.jobs.size()));
    nlohmann::ordered_json out;
    out["tuning"] = TuningJson(m.figures, set);
    out["evenings"] = m.evenings;
    nlohmann::ordered_json seeds = nlohmann::ordered_json::array();
    for (const TuningSums& s : m.seeds) seeds.push_back(TuningSumsJson(s));
    out["seeds"] = std::move(seeds);
    Answer(out.dump());
}

EMSCRIPTEN_KEEPALIVE void wm_figure_rows() {
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (const TuningRowInfo& info : TuningRowTable)
        rows.push_back({{"name", info.name}, {"situation", static_cast<int>(SituationOf(info.id))}});
    Answer(rows.dump());
}

// wm_figures_from's rows again from its "seeds", held to the player's targets (see FiguresHeldTo) over
// the file's: a target typed judges the figures in hand, without running their evenings again.
// {"tuning": [...]}, or {"tuning": []} for seeds that do not read (checked, never thrown over).
EMSCRIPTEN_KEEPALIVE void wm_figures_held(const char* name, const char* seeds, const char* targets) {
    const std::vector<TuningSums> sums = SeedsArray(seeds);
    nlohmann::ordered_json out;
    out["tuning"] = sums.empty() ? nlohmann::ordered_json::array() : FiguresHeldTo(sums, name, targets);
    Answer(out.dump());
}

// The settings search, as wobblemere-sim --find --json answers it, byte for byte: the request is
// FindSettingsJson's (simulator/find_settings.h): {"settings": text, "targets": {figure: target}}.
// The evenings run one after another in this module; a page cancels by ending its worker.
EMSCRIPTEN_KEEPALIVE void wm_find(const char* request) {
    Answer(FindSettingsJson(request ? request : "", [](double share) { wm_js_find_progress(share); }));
}

// The same search in steps, its evenings run by the page across its workers: wm_find_begin takes
// wm_find's request and answers the first measurement to make, {"settings": text, "evenings":
// [{"situation", "minutes", "seed"}, ...], "done": n, "total": n}; wm_find_feed takes that
// measurement's sums (an array of wm_situation_evening answers, in its order) and answers the next,
// until {"proposal": <wm_find's answer, byte for byte>}. One search at a time in a module instance:
// beginning again drops the one held (BeginSearchJson, FeedSearchJson in simulator/find_settings.h).
EMSCRIPTEN_KEEPALIVE void wm_find_begin(const char* request) { Answer(BeginSearchJson(request ? request : "", HeldSearch())); }

EMSCRIPTEN_KEEPALIVE void wm_find_feed(const char* sums) { Answer(FeedSearchJson(HeldSearch(), sums ? sums : "")); }

}  // extern "C"
