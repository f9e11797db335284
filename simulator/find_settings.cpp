#include "simulator/find_settings.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>

#include <nlohmann/json.hpp>

#include "config/profile_reader.h"
#include "config/settings_check.h"
#include "simulator/format.h"
#include "simulator/shipped_settings.h"

namespace wm::sim {

namespace {

using Json = nlohmann::ordered_json;

// The search's own steps: half the evenings of a figure's measuring, on the same seeds each step,
// so that a step's change is the keys' and not the seeds'.
constexpr int SearchSteps = 5;

// The largest value the search writes: a wait of some eleven days of drunk ticks, a stay down of
// a day; far inside what the checker calls safe.
constexpr double LargestTicks = 1e6;
constexpr double LargestSeconds = 86400;

struct Pair {
    SettingId min, max;
    double baseMin = 0, baseMax = 0;  // the values a scale of 1 gives
    int oldMin = 0, oldMax = 0;
};

// One target's search: a scale on its keys' base values, and what the scales tried gave.
struct RowSearch {
    PlayerTarget target;
    std::vector<Pair> pairs;
    bool degenerate = false;  // some pair's base is the shipped file's
    double scale = 1, floor = 0, ceiling = 0;
    std::vector<std::pair<double, double>> tried;  // scale, figure in the rising measure
    bool settled = false, unreachable = false;
    std::string why;
};

int Read(const ProfileFile& p, SettingId id) {
    const SettingKey& k = KeyOf(id);
    return static_cast<int>(static_cast<int32_t>(p.GetInt(k.section, k.key, k.defaultValue)));
}

// A figure (in its row's unit) as a measure that rises with the keys' scale: the time between
// for waits and for events an hour (minutes between), the share itself for the time down.
double Rising(TuningRowId row, double value) {
    const TuningUnit u = TuningInfo(row).unit;
    if (u == TuningUnit::PerHour) return value > 0 ? 60.0 / value : OpenEnd;
    return value;
}

std::optional<double> FigureValue(const TuningFigure& f) {
    if (!f.Measured()) return std::nullopt;
    if (const std::optional<double> v = f.Value()) return v;
    return Between(TuningInfo(f.id).unit) ? std::optional<double>(OpenEnd) : std::nullopt;
}

bool Meets(const PlayerTarget& t, double value) { return value >= t.range.low && value <= t.range.high; }

std::pair<int, int> ValuesAt(const Pair& p, double scale) {
    const double top = KeyOf(p.min).kind == SettingKind::Ticks ? LargestTicks : LargestSeconds;
    const int lo = static_cast<int>(std::clamp(std::round(p.baseMin * scale), 0.0, top));
    int hi = static_cast<int>(std::clamp(std::round(p.baseMax * scale), 0.0, top));
    hi = std::max({hi, lo, 1});
    return {lo, hi};
}

// A figure in a sentence: "every 2:23", "5.7% of the time", "3.3 an hour", "never".
std::string FigureWords(TuningRowId row, double value) {
    const TuningUnit u = TuningInfo(row).unit;
    if (value >= OpenEnd) return "never";
    return (Between(u) ? "every " : "") + ValueText(u, value) + (u == TuningUnit::Percent ? " of the time" : "");
}

// Why a figure cannot come as often as asked, by what its events take.
std::string FloorReason(TuningRowId row) {
    using R = TuningRowId;
    switch (row) {
        case R::FallWalkingVeryDrunk:
        case R::FallRunningVeryDrunk:
        case R::FallWalkingModeratelyDrunk:
        case R::FallRunningModeratelyDrunk:
        case R::FallRiding:
        case R::FallAtBar: return "a fall, the time down and getting up take at least that long, with the wait at its shortest";
        case R::DownVeryDrunkOnFoot: return "that is the least of the time the player can spend down with these waits between falls";
        case R::VomitingVeryDrunk: return "a bout of vomiting and the shortest wait take that long";
        case R::DrunkSounds: return "a sound and the shortest pause take that long";
        default: return "a fall or a bout and the shortest wait take that long";
    }
}

std::string CeilingReason(TuningRowId row, int minutes) {
    using R = TuningRowId;
    if (row == R::BystanderFallsModerately || row == R::BystanderFallsVery || row == R::BystanderVomitsModerately ||
        row == R::BystanderVomitsVery)
        return "a bystander's first fall and first bout come within a dozen ticks of Wobblemere noticing it, whatever "
               "the keys, so a bystander about for " + std::to_string(minutes) +
               " minutes has one at once however long the wait after it is";
    if (row == R::DownVeryDrunkOnFoot) return "the time down cannot grow further with these waits between falls";
    return "the figure no longer moves with its keys";
}

// Where the search stands: measuring the figures before, a step, the figures after, or done.
enum class Phase { Before, Step, After, Done };

class Search {
public:
    explicit Search(FindRequest r)
        : req_(std::move(r)), original_(ProfileFile::FromText(req_.settingsText)),
          shipped_(ProfileFile::FromText(ShippedSettingsText())) {
        targets_ = TargetsOf(TargetSet::Shipped);
        for (const PlayerTarget& t : req_.targets) targets_[static_cast<size_t>(t.row)] = t.range;
    }

    // The figures before, on the search seeds, asked for first.
    void Begin() {
        for (const PlayerTarget& t : req_.targets) rows_.push_back(Start(t));
        // Work: the figures before, the steps, the verification.
        stepEvenings_ = std::max(2, req_.effort.evenings / 2);
        workTotal_ = 2 * CountEvenings(AllRows, req_.effort.evenings) + SearchSteps * CountEvenings(Asked(), stepEvenings_);
        Ask(Phase::Before, req_.settingsText, AllRows, req_.effort, req_.searchSeed);
    }

    const SearchMeasurement* Pending() const { return phase_ == Phase::Done ? nullptr : &pending_; }

    bool Feed(const std::vector<TuningSums>& sums) {
        if (phase_ == Phase::Done || sums.size() != pending_.evenings.size()) return false;
        const std::vector<std::optional<TuningSums>> all(sums.begin(), sums.end());
        const FigureMeasurement m = FiguresFromEvenings(plan_, pendingRows_, targets_, all);
        evenings_ += m.evenings;
        switch (phase_) {
            case Phase::Before: TakeBefore(m); break;
            case Phase::Step:
                TakeStep(m);
                ++step_;
                break;
            case Phase::After: Finish(m); return true;
            case Phase::Done: break;
        }
        AskNext();
        return true;
    }

    // Stopped before its proposal: what was measured so far, marked cancelled.
    void Cancel() {
        if (phase_ == Phase::Done) return;
        const std::vector<TuningFigure> before = std::move(proposal_.before);
        proposal_ = Proposal{};
        proposal_.before = before;
        proposal_.cancelled = true;
        proposal_.evenings = evenings_;
        phase_ = Phase::Done;
    }

    // Ended by a failure: no proposal, the failure said.
    void Fail(const std::string& why) {
        proposal_ = Proposal{};
        proposal_.problem = why;
        phase_ = Phase::Done;
    }

    int EveningsDone() const { return evenings_; }
    int EveningsPlanned() const { return workTotal_; }
    const MeasureEffort& Effort() const { return req_.effort; }
    const Proposal& Result() const { return proposal_; }

private:
    void Ask(Phase phase, std::string text, const RowMask& rows, MeasureEffort effort, uint32_t seed) {
        phase_ = phase;
        pendingRows_ = rows;
        plan_ = PlanFigureEvenings(ProfileFile::FromText(text), rows, effort, seed);
        pending_.evenings = plan_.jobs;
        pending_.settingsText = std::move(text);
    }

    void TakeBefore(const FigureMeasurement& before) {
        proposal_.before = before.figures;
        for (RowSearch& s : rows_) {
            const std::optional<double> v = FigureValue(proposal_.before[static_cast<size_t>(s.target.row)]);
            if (!s.degenerate && v) s.tried.push_back({1.0, Rising(s.target.row, *v)});
        }
    }

    void TakeStep(const FigureMeasurement& m) {
        for (RowSearch& s : rows_) {
            if (s.unreachable) continue;
            const std::optional<double> v = FigureValue(m.figures[static_cast<size_t>(s.target.row)]);
            if (!v) continue;
            // A settled figure is measured on: another figure's keys may move it (a longer time
            // down lengthens the time between falls), and then it is searched for again.
            if (s.settled) {
                if (Inside(s, Rising(s.target.row, *v))) continue;
                s.settled = false;
            }
            s.tried.push_back({s.scale, Rising(s.target.row, *v)});
            Judge(s, m);
        }
    }

    // The next step while a row has a scale to try and steps are left; else the proposal's keys,
    // verified on the other seeds.
    void AskNext() {
        if (step_ < SearchSteps) {
            bool any = false;
            for (RowSearch& s : rows_) any = Next(s) || any;
            if (any) {
                Ask(Phase::Step, TextWith(), Asked(), {stepEvenings_, req_.effort.minutes}, req_.searchSeed);
                return;
            }
        }
        for (RowSearch& s : rows_) {
            if (s.unreachable || s.settled || s.tried.empty()) continue;
            // The last scale tried, measured with every other figure's latest keys, when it is inside
            // the target; else the one whose figure came nearest to the aim.
            if (s.tried.back().first == s.scale && Inside(s, s.tried.back().second)) continue;
            const double aim = Rising(s.target.row, s.target.aim);
            const auto best = std::min_element(s.tried.begin(), s.tried.end(), [&](const auto& a, const auto& b) {
                return std::fabs(a.second - aim) < std::fabs(b.second - aim);
            });
            s.scale = best->first;
        }
        proposal_.proposedText = TextWith();
        Ask(Phase::After, proposal_.proposedText, AllRows, req_.effort, req_.verifySeed);
    }

    void Finish(const FigureMeasurement& after) {
        Proposal& p = proposal_;
        p.after = after.figures;
        for (const RowSearch& s : rows_) {
            TargetAnswer a;
            a.target = s.target;
            a.reachable = !s.unreachable;
            const std::optional<double> v = FigureValue(p.after[static_cast<size_t>(s.target.row)]);
            a.met = a.reachable && v && Meets(s.target, *v);
            if (s.unreachable) a.why = s.why;
            else if (!a.met)
                a.why = std::string(TuningInfo(s.target.row).label) + ", " + s.target.text + ": the nearest the search came is " +
                        (v ? FigureWords(s.target.row, *v) : std::string("no figure")) + " on the evenings it was verified on";
            p.answers.push_back(a);
            if (s.unreachable) continue;
            for (const Pair& pair : s.pairs) {
                const auto [lo, hi] = ValuesAt(pair, s.scale);
                if (lo != pair.oldMin) p.changes.push_back({pair.min, pair.oldMin, lo});
                if (hi != pair.oldMax) p.changes.push_back({pair.max, pair.oldMax, hi});
            }
        }
        std::sort(p.changes.begin(), p.changes.end(), [](const KeyChange& a, const KeyChange& b) { return a.key < b.key; });
        p.evenings = evenings_;
        phase_ = Phase::Done;
    }

    RowSearch Start(const PlayerTarget& t) {
        RowSearch s;
        s.target = t;
        const std::span<const SettingId> keys = TuningKeys(t.row);
        for (size_t i = 0; i + 1 < keys.size(); i += 2) {
            Pair pair{keys[i], keys[i + 1]};
            pair.oldMin = Read(original_, pair.min);
            pair.oldMax = Read(original_, pair.max);
            if (pair.oldMin > 0 && pair.oldMax >= pair.oldMin) {
                pair.baseMin = pair.oldMin;
                pair.baseMax = pair.oldMax;
            } else {
                // The player's pair says nothing of a spread: the shipped file's pair stands in.
                pair.baseMin = Read(shipped_, pair.min);
                pair.baseMax = Read(shipped_, pair.max);
                s.degenerate = true;
            }
            s.pairs.push_back(pair);
        }
        // The scale range: down to a MIN of 1 (or a stay of 0 s), up to the largest value.
        double floor = 0, ceiling = 1e18;
        for (const Pair& pair : s.pairs) {
            const bool ticks = KeyOf(pair.min).kind == SettingKind::Ticks;
            floor = std::max(floor, ticks ? 1.0 / std::max(1.0, pair.baseMin) : 0.0);
            ceiling = std::min(ceiling, (ticks ? LargestTicks : LargestSeconds) / std::max(1.0, pair.baseMax));
        }
        s.floor = floor;
        s.ceiling = ceiling;
        return s;
    }

    // The next scale to try; false when the row is done.
    bool Next(RowSearch& s) {
        if (s.settled || s.unreachable) return false;
        const double aim = Rising(s.target.row, s.target.aim);
        double next = s.scale;
        if (s.tried.empty()) {
            next = 1.0;  // the base values, from the shipped file where the player's say nothing
        } else if (s.tried.size() == 1 || s.tried.back().first == s.tried[s.tried.size() - 2].first) {
            const auto [c, g] = s.tried.back();
            next = g > 0 && g < OpenEnd ? c * aim / g : c / 2;
        } else {
            const auto [c1, g1] = s.tried[s.tried.size() - 2];
            const auto [c2, g2] = s.tried.back();
            const double slope = (g2 - g1) / (c2 - c1);
            next = slope > 0 && std::isfinite(slope) ? c2 + (aim - g2) / slope : c2 * (g2 < aim ? 2.0 : 0.5);
        }
        next = std::clamp(next, s.floor, s.ceiling);
        if (!s.tried.empty() && next == s.tried.back().first) return false;
        s.scale = next;
        return true;
    }

    // After a step: settled when the figure is well inside the target; unreachable when the scale
    // is at an end of its range and the figure still short of the target, or the figure no longer
    // moves with the scale.
    void Judge(RowSearch& s, const FigureMeasurement& m) {
        if (s.tried.empty()) return;
        const auto [c, g] = s.tried.back();
        const PlayerTarget& t = s.target;
        const double lo = Rising(t.row, TuningInfo(t.row).unit == TuningUnit::PerHour ? t.range.high : t.range.low);
        const double hi = Rising(t.row, TuningInfo(t.row).unit == TuningUnit::PerHour ? t.range.low : t.range.high);
        const double aim = Rising(t.row, t.aim);
        if (g >= lo && g <= hi && std::fabs(g - aim) <= 0.05 * aim) {
            s.settled = true;
            return;
        }
        const std::string head = std::string(TuningInfo(t.row).label) + ", " + t.text + " cannot be reached: ";
        const double value = TuningInfo(t.row).unit == TuningUnit::PerHour ? (g > 0 ? 60.0 / g : 0) : g;
        if (g > hi && c <= s.floor * 1.0000001) {
            s.unreachable = true;
            s.why = head + FigureWords(t.row, value) + " is the nearest: " + FloorReason(t.row);
        } else if (g < lo && c >= s.ceiling * 0.9999999) {
            s.unreachable = true;
            s.why = head + FigureWords(t.row, value) + " is the nearest: the keys are at the largest value the search writes";
        } else if (s.tried.size() >= 3 && g < lo) {
            // Three tries, the scale at least doubled from the first, and the figure moved by under 5%.
            const auto [c0, g0] = s.tried[s.tried.size() - 3];
            if (c >= 2 * c0 && g < g0 * 1.05) {
                s.unreachable = true;
                // The bystander was about for as long as this step's evenings in its situation,
                // which its keys' waits may have made longer than the effort's.
                const int minutes = m.minutes[static_cast<size_t>(SituationOf(t.row))];
                s.why = head + FigureWords(t.row, value) + " is the nearest: " + CeilingReason(t.row, minutes);
            }
        }
    }

    RowMask Asked() const {
        RowMask mask{};
        for (const RowSearch& s : rows_)
            if (!s.unreachable) mask[static_cast<size_t>(s.target.row)] = true;
        return mask;
    }

    // Whether a figure (in the rising measure) lies inside its target's range.
    static bool Inside(const RowSearch& s, double g) {
        const PlayerTarget& t = s.target;
        const bool perHour = TuningInfo(t.row).unit == TuningUnit::PerHour;
        const double lo = Rising(t.row, perHour ? t.range.high : t.range.low);
        const double hi = Rising(t.row, perHour ? t.range.low : t.range.high);
        return g >= lo && g <= hi;
    }

    static int CountEvenings(const RowMask& rows, int evenings) {
        const SituationMask needed = NeededSituations(rows);
        return static_cast<int>(std::count(needed.begin(), needed.end(), true)) * evenings;
    }

    // The file's text with every row's keys at its scale, leaving out rows that cannot be reached:
    // their keys stay as they were, in the steps after the row was given up as in the proposal.
    std::string TextWith() const {
        std::vector<ValueChange> changes;
        for (const RowSearch& s : rows_) {
            if (s.unreachable) continue;
            for (const Pair& pair : s.pairs) {
                const auto [lo, hi] = ValuesAt(pair, s.scale);
                if (lo != pair.oldMin) changes.push_back({pair.min, lo});
                if (hi != pair.oldMax) changes.push_back({pair.max, hi});
            }
        }
        std::string problem;
        const std::optional<std::string> text = WithValues(req_.settingsText, changes, problem);
        return text ? *text : req_.settingsText;
    }

    FindRequest req_;
    ProfileFile original_, shipped_;
    TuningTargets targets_;
    std::vector<RowSearch> rows_;
    int stepEvenings_ = 2, step_ = 0, evenings_ = 0, workTotal_ = 0;
    Phase phase_ = Phase::Done;
    SearchMeasurement pending_;
    RowMask pendingRows_{};
    FigurePlan plan_;
    Proposal proposal_;
};

Json ChangesJson(const std::vector<KeyChange>& changes) {
    Json out = Json::array();
    for (const KeyChange& c : changes)
        out.push_back({{"key", KeyText(c.key)}, {"section", KeyOf(c.key).section}, {"name", KeyOf(c.key).key},
                       {"from", c.from}, {"to", c.to}});
    return out;
}

}  // namespace

// The search behind the header's name.
class SettingsSearch::Impl : public Search {
public:
    using Search::Search;
};

SettingsSearch::SettingsSearch(FindRequest request) : search_(std::make_unique<Impl>(FindRequest{})) {
    if (request.targets.empty()) {
        search_->Fail("no targets: give at least one figure a target");
        return;
    }
    if (IsUtf16(request.settingsText)) {
        search_->Fail(std::string(Utf16Refused));
        return;
    }
    try {
        search_ = std::make_unique<Impl>(std::move(request));
        search_->Begin();
    } catch (const std::exception& e) {
        search_->Fail(std::string("the search failed: ") + e.what());
    }
}

SettingsSearch::~SettingsSearch() = default;
SettingsSearch::SettingsSearch(SettingsSearch&&) noexcept = default;
SettingsSearch& SettingsSearch::operator=(SettingsSearch&&) noexcept = default;

const SearchMeasurement* SettingsSearch::Pending() const { return search_->Pending(); }

bool SettingsSearch::Feed(const std::vector<TuningSums>& sums) {
    try {
        return search_->Feed(sums);
    } catch (const std::exception& e) {
        search_->Fail(std::string("the search failed: ") + e.what());
        return true;
    }
}

void SettingsSearch::Cancel() { search_->Cancel(); }
int SettingsSearch::EveningsDone() const { return search_->EveningsDone(); }
int SettingsSearch::EveningsPlanned() const { return search_->EveningsPlanned(); }
const Proposal& SettingsSearch::Result() const { return search_->Result(); }
const MeasureEffort& SettingsSearch::Effort() const { return search_->Effort(); }

Proposal FindSettings(const FindRequest& request, const FindProgress& progress, const std::atomic<bool>* cancel) {
    const auto cancelled = [cancel] { return cancel && cancel->load(); };
    SettingsSearch search(request);
    while (const SearchMeasurement* m = search.Pending()) {
        const int before = search.EveningsDone(), planned = search.EveningsPlanned();
        const auto done = [&](int n) {
            if (progress && planned > 0) progress(std::min(1.0, static_cast<double>(before + n) / planned));
        };
        const std::vector<std::optional<TuningSums>> run =
            RunEvenings(ProfileFile::FromText(m->settingsText), m->settingsText, m->evenings, request.runner, done, cancel);
        if (cancelled() || std::any_of(run.begin(), run.end(), [](const auto& s) { return !s; })) {
            search.Cancel();
            break;
        }
        std::vector<TuningSums> sums;
        for (const std::optional<TuningSums>& s : run) sums.push_back(*s);
        search.Feed(sums);
    }
    return search.Result();
}

std::string ProposalJson(const Proposal& p, const MeasureEffort& effort) {
    Json out;
    if (!p.problem.empty()) {
        out["ok"] = false;
        out["problems"] = Json::array({p.problem});
        return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    }
    out["ok"] = true;
    out["cancelled"] = p.cancelled;
    out["changes"] = ChangesJson(p.changes);
    Json answers = Json::array();
    for (const TargetAnswer& a : p.answers)
        answers.push_back({{"name", TuningInfo(a.target.row).name}, {"label", TuningInfo(a.target.row).label},
                           {"target", a.target.text}, {"met_within", RangeText(a.target.row, a.target.range)},
                           {"met", a.met}, {"reachable", a.reachable}, {"why", a.why}});
    out["answers"] = std::move(answers);
    out["before"] = TuningJson(p.before, TargetSet::Shipped);
    out["after"] = TuningJson(p.after, TargetSet::Shipped);
    out["proposed"] = p.proposedText;
    out["evenings"] = p.evenings;
    out["effort"] = {{"evenings", effort.evenings}, {"minutes", effort.minutes}};
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

namespace {

std::string FailJson(const std::vector<std::string>& problems) {
    Json out;
    out["ok"] = false;
    out["problems"] = problems;
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The request FindSettingsJson reads; none, with `problems`, for one that does not read.
std::optional<FindRequest> ReadFindRequest(const std::string& requestJson, std::vector<std::string>& problems) {
    const nlohmann::json in = nlohmann::json::parse(requestJson, nullptr, false);
    FindRequest req;
    if (!in.is_object() || !in.contains("settings") || !in["settings"].is_string() || !in.contains("targets") ||
        !in["targets"].is_object()) {
        problems.push_back("the request must be {\"settings\": text, \"targets\": {figure: target, ...}}");
        return std::nullopt;
    }
    req.settingsText = in["settings"].get<std::string>();
    req.targets = TargetsFromJson(in["targets"], problems);
    if (in.contains("effort") && in["effort"].is_object()) {
        const nlohmann::json& e = in["effort"];
        if (e.contains("evenings") && e["evenings"].is_number_integer())
            req.effort.evenings = std::clamp(e["evenings"].get<int>(), FewestEvenings, MostEvenings);
        if (e.contains("minutes") && e["minutes"].is_number_integer())
            req.effort.minutes = std::clamp(e["minutes"].get<int>(), ShortestEveningMinutes, MaxEveningMinutes);
    }
    if (problems.empty() && req.targets.empty()) problems.push_back("no targets: give at least one figure a target");
    if (!problems.empty()) return std::nullopt;
    return req;
}

// Where a search in steps stands: the next measurement, or the proposal once there is one.
std::string StepJson(std::optional<SettingsSearch>& search) {
    const SearchMeasurement* m = search->Pending();
    if (!m) {
        std::string out = "{\"proposal\":" + ProposalJson(search->Result(), search->Effort()) + "}";
        search.reset();
        return out;
    }
    Json out;
    out["settings"] = m->settingsText;
    Json evenings = Json::array();
    for (const SituationEvening& e : m->evenings)
        evenings.push_back({{"situation", static_cast<int>(e.situation)}, {"minutes", e.minutes}, {"seed", e.seed}});
    out["evenings"] = std::move(evenings);
    out["done"] = search->EveningsDone();
    out["total"] = search->EveningsPlanned();
    return out.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string FindSettingsJson(const std::string& requestJson, const FindProgress& progress, const std::atomic<bool>* cancel,
                             const EveningRunner& runner) {
    try {
        std::vector<std::string> problems;
        std::optional<FindRequest> req = ReadFindRequest(requestJson, problems);
        if (!req) return FailJson(problems);
        req->runner = runner;
        return ProposalJson(FindSettings(*req, progress, cancel), req->effort);
    } catch (const std::exception& e) {
        return FailJson({std::string("the search failed: ") + e.what()});
    }
}

std::string BeginSearchJson(const std::string& requestJson, std::optional<SettingsSearch>& search) {
    search.reset();
    try {
        std::vector<std::string> problems;
        std::optional<FindRequest> req = ReadFindRequest(requestJson, problems);
        if (!req) return "{\"proposal\":" + FailJson(problems) + "}";
        search.emplace(std::move(*req));
        return StepJson(search);
    } catch (const std::exception& e) {
        search.reset();
        return "{\"proposal\":" + FailJson({std::string("the search failed: ") + e.what()}) + "}";
    }
}

std::string FeedSearchJson(std::optional<SettingsSearch>& search, const std::string& sumsJson) {
    if (!search) return FailJson({"no search is under way: begin one first"});
    try {
        const nlohmann::json in = nlohmann::json::parse(sumsJson, nullptr, false);
        std::vector<TuningSums> sums;
        if (in.is_array())
            for (const nlohmann::json& j : in) {
                const std::optional<TuningSums> s = ReadTuningSums(j);
                if (!s) return FailJson({"an evening's sums do not read as sums"});
                sums.push_back(*s);
            }
        if (!in.is_array() || !search->Feed(sums))
            return FailJson({"the sums must be an array of " + std::to_string(search->Pending()->evenings.size()) +
                             " evenings' sums, in the order they were asked for"});
        return StepJson(search);
    } catch (const std::exception& e) {
        search.reset();
        return "{\"proposal\":" + FailJson({std::string("the search failed: ") + e.what()}) + "}";
    }
}

void WriteProposalText(std::ostream& out, const Proposal& p) {
    for (const TargetAnswer& a : p.answers) {
        out << "  " << TuningInfo(a.target.row).label << ": " << a.target.text << " ("
            << RangeText(a.target.row, a.target.range) << "): "
            << (a.met ? "met" : a.reachable ? "not met" : "cannot be reached") << "\n";
        if (!a.why.empty()) out << "    " << a.why << "\n";
    }
    out << "\nChanged keys\n";
    if (p.changes.empty()) out << "  none\n";
    for (const KeyChange& c : p.changes) out << "  " << KeyText(c.key) << "  " << c.from << " -> " << c.to << "\n";
    out << "\nFigures to tune by, each on its own evenings: before (search seeds) and after (other seeds), with 90% intervals\n";
    // Padded to their columns, never cut: a longer label or figure pushes the rest of its line on.
    const auto padded = [](std::string text, size_t width) {
        if (text.size() < width) text.resize(width, ' ');
        return text;
    };
    for (size_t i = 0; i < p.before.size() && i < p.after.size(); ++i) {
        const TuningFigure &b = p.before[i], &a = p.after[i];
        out << padded("  " + std::string(TuningInfo(a.id).label), 42) << padded(TuningText(b) + " (" + Interval90Text(b) + ")", 34)
            << " -> " << TuningText(a) << " (" << Interval90Text(a) << ")\n";
    }
    out << "\n" << p.evenings << " evenings simulated\n";
}

}  // namespace wm::sim
