// The search: from a settings file and the figures a player wants, the settings that give them.
// Only the keys that set the figures asked about change ("Set by"), each MIN/MAX pair keeping its
// spread (the player's own MAX/MIN ratio, or the shipped file's where the player's pair says
// nothing: both 0, MIN 0, or MIN above MAX), in whole ticks and seconds, never where the checker
// finds a problem.
//
// It starts from what the timers imply and corrects by simulation on each figure's own evenings
// (figure_evenings.h), then measures every figure together on other seeds, since figures interact.
// A target it cannot meet is answered plainly, with the nearest figure it could reach and why, and
// changes nothing. Deterministic for the same inputs (seeded), throws nothing: the command line
// (FindSettings, its evenings in child processes) and the tuner page (the same search in steps, its
// evenings across its workers) give the same bytes back for the same request.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "simulator/figure_evenings.h"
#include "simulator/settings_edit.h"
#include "simulator/targets.h"

namespace wm::sim {

struct FindRequest {
    std::string settingsText;  // the player's file, as bytes
    std::vector<PlayerTarget> targets;
    MeasureEffort effort = DefaultEffort;  // of the figures before and after; the search's own steps take less
    uint32_t searchSeed = 1;               // the seeds the search corrects on
    uint32_t verifySeed = 1001;            // the seeds it verifies on, which it never searched on
    EveningRunner runner;                  // where the evenings run (none: here, one after another)
};

struct KeyChange {
    SettingId key;
    int from = 0, to = 0;
};

// What came of one target.
struct TargetAnswer {
    PlayerTarget target;
    bool met = false;       // verified on the other seeds
    bool reachable = true;  // false: nothing was changed for it
    std::string why;        // for a target not met or not reachable: the plain answer
};

struct Proposal {
    std::vector<KeyChange> changes;     // in table order
    std::vector<TargetAnswer> answers;  // in table order
    std::vector<TuningFigure> before, after;  // every figure, before and after, with its interval
    std::string proposedText;           // the file with only the changed keys rewritten
    std::string problem;                // non-empty: no proposal (a bad request), nothing else is set
    int evenings = 0;                   // evenings simulated
    bool cancelled = false;
};

// Called with the share of the work done (0 to 1).
using FindProgress = std::function<void(double)>;

// A measurement the search asks for: these evenings, each run with the settings file's bytes.
struct SearchMeasurement {
    std::string settingsText;
    std::vector<SituationEvening> evenings;
};

// The search in steps, for a driver that runs the evenings where it likes (here one after another,
// in child processes, across a page's workers): Pending() is the measurement to make next, Feed()
// takes its evenings' sums in the order asked, until Pending() is none and Result() holds the
// proposal. The same request gives the same measurements and the same proposal however they are run.
// A bad request (no targets, a UTF-16 file) is done at once, with Result().problem.
class SettingsSearch {
public:
    explicit SettingsSearch(FindRequest request);  // the request's runner is not used
    ~SettingsSearch();
    SettingsSearch(SettingsSearch&&) noexcept;
    SettingsSearch& operator=(SettingsSearch&&) noexcept;

    const SearchMeasurement* Pending() const;  // none once the proposal is ready
    // false, changing nothing, for sums that are not one for each evening asked for (or no search left).
    bool Feed(const std::vector<TuningSums>& sums);
    void Cancel();  // done at once: what was measured, marked cancelled
    int EveningsDone() const;
    // The evenings reckoned at the start (the figures twice and every step); fewer when steps end early.
    int EveningsPlanned() const;
    const Proposal& Result() const;
    const MeasureEffort& Effort() const;

private:
    class Impl;
    std::unique_ptr<Impl> search_;
};

// The search driven to its end, its evenings through the request's runner (where it has one and
// it runs them) or here one after another; stops between two evenings once `cancel` is set.
Proposal FindSettings(const FindRequest& request, const FindProgress& progress = {},
                      const std::atomic<bool>* cancel = nullptr);

// The whole search as JSON text in and out, for the command line and the tuner page alike:
//   in:  {"settings": "<the file's text>", "targets": {"fall_walking_very_drunk": "every 3:00", ...},
//         "effort": {"evenings": 6, "minutes": 20}}          (effort optional)
//   out: {"ok": true, "changes": [...], "answers": [...], "before": [...], "after": [...],
//         "proposed": "<the file's text>", "evenings": N}  or  {"ok": false, "problems": [...]}
// Never throws; malformed input is an answer with "ok": false.
std::string FindSettingsJson(const std::string& requestJson, const FindProgress& progress = {},
                             const std::atomic<bool>* cancel = nullptr, const EveningRunner& runner = {});

// The search in steps as JSON, for the tuner page, whose workers run the evenings; `search` holds
// it between calls (beginning again drops the one held). Each answer is the measurement to make,
//   {"settings": "<the file's text>", "evenings": [{"situation": 0, "minutes": 20, "seed": 1}, ...],
//    "done": N, "total": N}                                   (evenings done and reckoned in all)
// or the end: {"proposal": <FindSettingsJson's answer to the same request, byte for byte>}, after
// which no search is held. Feed takes the evenings' sums (TuningSumsJson each) as an array in the
// order asked; sums that do not fit answer {"ok": false, "problems": [...]} and keep the search.
std::string BeginSearchJson(const std::string& requestJson, std::optional<SettingsSearch>& search);
std::string FeedSearchJson(std::optional<SettingsSearch>& search, const std::string& sumsJson);

// A proposal as FindSettingsJson answers it, `effort` the request's: {"ok": false, "problems": [...]}
// for one with a problem.
std::string ProposalJson(const Proposal& p, const MeasureEffort& effort);

// The proposal in words, for the command line: each target's answer, the changed keys, the figures
// before and after, and the evenings simulated.
void WriteProposalText(std::ostream& out, const Proposal& p);

}  // namespace wm::sim
