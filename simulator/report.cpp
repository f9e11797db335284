#include "simulator/report.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <optional>
#include <sstream>

#include "player/drunkenness_regulation.h"
#include "simulator/format.h"
#include "simulator/report_html.h"
#include "simulator/spread.h"
#include "simulator/summary.h"

namespace wm::sim {

namespace {

// The level a hold pins the drunk level at: band 1..5's hold level, or 0 for the zero hold.
double HoldLevel(int band) {
    if (band < 1 || band > static_cast<int>(BandTable.size())) return 0.0;
    return std::bit_cast<float>(static_cast<uint32_t>(BandTable[static_cast<size_t>(band - 1)].holdLevel));
}

}  // namespace

bool IsPlayerEvent(const Event& e) {
    switch (e.kind) {
        case EventKind::BystanderFall:
        case EventKind::BystanderVomit:
        case EventKind::SilentTracking: return false;
        case EventKind::AirRagdoll: return e.ped == GameModel::PlayerHandle;
        default: return true;
    }
}

std::string Describe(const Event& e) {
    switch (e.kind) {
        case EventKind::Activity: return "now " + e.detail;
        case EventKind::Drink: return "drinks (+" + Fixed(e.value, 3) + ")";
        case EventKind::KeyPress: return "presses the " + e.detail + " for " + LengthText(e.ms);
        case EventKind::Fall: {
            std::string s = std::string("FALLS ") + FallSituationName(e.situation) + ", down " + LengthText(e.ms);
            if (!e.detail.empty()) s += ", \"" + e.detail + "\"";
            return s;
        }
        case EventKind::Vomit:
            return "VOMITS (" + e.detail + ") for " + LengthText(e.ms) + (e.count ? ", \"VOMIT\"" : "");
        case EventKind::Sound: return "sound \"" + e.detail + "\"";
        case EventKind::Song:
            return "sings the " + e.detail + ": " + std::to_string(e.count) + " lines over " + LengthText(e.ms);
        case EventKind::DrunkSinging: return "drunk singing \"" + e.detail + "\"";
        case EventKind::BystanderFall:
            return "bystander " + std::to_string(e.ped) + " falls (" + e.detail + "), down " + LengthText(e.ms);
        case EventKind::BystanderVomit:
            return "bystander " + std::to_string(e.ped) + " vomits (" + e.detail + ") for " + LengthText(e.ms);
        case EventKind::BandHold:
            if (e.band == 0) return "drunk level held at 0 (zero hold) for " + LengthText(e.ms);
            return "drunk level held at " + Fixed(HoldLevel(e.band), 2) + " (band " + std::to_string(e.band) + ") for " +
                   LengthText(e.ms);
        case EventKind::AirRagdoll:
            return e.ped == GameModel::PlayerHandle ? std::string("air ragdoll switch on the player")
                                                    : "air ragdoll switch on bystander " + std::to_string(e.ped);
        case EventKind::SilentTracking:
            return "the bartenders go silent (" + std::to_string(e.count) + ") for " + LengthText(e.ms);
    }
    return "?";
}

namespace {

// The crowd's events over one stretch of the compact timeline, summed up.
struct CrowdTally {
    int falls = 0, vomits = 0, airRagdolls = 0, silences = 0;
    bool Empty() const { return falls + vomits + airRagdolls + silences == 0; }
    void Add(const Event& e) {
        switch (e.kind) {
            case EventKind::BystanderFall: ++falls; break;
            case EventKind::BystanderVomit: ++vomits; break;
            case EventKind::AirRagdoll: ++airRagdolls; break;
            case EventKind::SilentTracking: ++silences; break;
            default: break;
        }
    }
    std::string Text() const {
        std::string s;
        auto part = [&](int n, const char* one, const char* many) {
            if (n == 0) return;
            if (!s.empty()) s += ", ";
            s += std::to_string(n) + " " + (n == 1 ? one : many);
        };
        part(falls, "fall", "falls");
        part(vomits, "vomit", "vomits");
        part(airRagdolls, "air ragdoll switch", "air ragdoll switches");
        part(silences, "silent-bartender stretch", "silent-bartender stretches");
        return s;
    }
};

std::string TimelineLine(int64_t atMs, const std::string& text) {
    std::string line = "  " + Clock(atMs);
    line.insert(2, 8 - std::min<size_t>(8, line.size()), ' ');
    return line + "  " + text;
}

}  // namespace

void WriteTimeline(std::ostream& out, const Report& r, TimelineMode mode) {
    if (mode == TimelineMode::None) return;
    out << "Timeline (game time, drunkenness at the right";
    if (mode == TimelineMode::Compact)
        out << "; the crowd summed up every " << Clock(CrowdStretchMs) << ", all of it with --timeline full";
    out << ")\n";
    CrowdTally crowd;
    int64_t stretch = 0;  // the compact timeline's current stretch of crowd events
    auto flushCrowd = [&](int64_t upToMs) {
        if (!crowd.Empty())
            out << TimelineLine(upToMs, "crowd since " + Clock(stretch * CrowdStretchMs) + ": " + crowd.Text()) << "\n";
        crowd = CrowdTally{};
    };
    for (const Event& e : r.with.events) {
        const bool player = IsPlayerEvent(e);
        if (mode == TimelineMode::Player && !player) continue;
        if (mode == TimelineMode::Compact) {
            if (e.atMs / CrowdStretchMs != stretch) {
                flushCrowd(std::min(r.plan.durationMs, (stretch + 1) * CrowdStretchMs));
                stretch = e.atMs / CrowdStretchMs;
            }
            if (!player) {
                crowd.Add(e);
                continue;
            }
        }
        std::string line = TimelineLine(e.atMs, Describe(e));
        if (line.size() < 78) line.append(78 - line.size(), ' ');
        out << line << "  " << Fixed(e.drunkenness, 2) << "\n";
    }
    if (mode == TimelineMode::Compact) flushCrowd(std::min(r.plan.durationMs, (stretch + 1) * CrowdStretchMs));
    out << "\n";
}

namespace {

constexpr TextColumn SummaryColumns[] = {{14, true, 2}, {28, true}, {6}, {14}, {12}, {0, true, 2}};
constexpr TextColumn BandColumns[] = {{22, true, 2}, {16}, {12}, {11}};

}  // namespace

void WriteSummary(std::ostream& out, const Report& r) {
    const RunResult& w = r.with;
    out << "Summary: " << r.header.Title() << ", "
        << Clock(r.plan.durationMs) << " of game time\n";
    out << TableLine(SummaryColumns, {"", "", "count", "mean interval", "mean length", "per drunk bystander"});
    std::string group;
    for (const SummaryRow& row : Summarise(w)) {
        const std::optional<double> perHour = PerBystanderPerHour(row, w.drunkBystanderMs);
        out << TableLine(SummaryColumns, {GroupCell(group, RowInfo(row.id).group), RowInfo(row.id).label, std::to_string(row.count),
                                          IntervalText(row.meanIntervalSeconds), MeanLengthText(row.meanMs),
                                          perHour ? EveryText(*perHour) : ""});
    }
    out << "\n";
    // Whole seconds that add up to the evening in each column.
    const std::vector<int64_t> with = WholeSecondsAddingUp({w.bandMs.begin(), w.bandMs.end()});
    const std::vector<int64_t> without =
        r.without ? WholeSecondsAddingUp({r.without->bandMs.begin(), r.without->bandMs.end()}) : std::vector<int64_t>{};
    out << TableLine(BandColumns, {"Time in each band", "with regulation", "without", "difference"});
    for (size_t b = 0; b < with.size(); ++b)
        out << TableLine(BandColumns, {BandLabel(static_cast<int>(b)), Clock(with[b] * 1000),
                                       r.without ? Clock(without[b] * 1000) : "-",
                                       r.without ? SignedClock((with[b] - without[b]) * 1000) : "-"});
    out << "\n";
}

void WritePreviewText(std::ostream& out, const Report& r, TimelineMode mode) {
    WriteHeaderText(out, r.header);
    WriteTimeline(out, r, mode);
    WriteSummary(out, r);
}

void WriteJson(std::ostream& out, const Report& r) {
    using Json = nlohmann::ordered_json;
    Json doc = HeaderJson(r.header);
    doc["sing_key"] = r.with.singKey;
    Json events = Json::array();
    for (const Event& e : r.with.events) {
        Json j;
        j["at_ms"] = e.atMs;
        j["clock"] = Clock(e.atMs);
        j["kind"] = EventKindName(e.kind);
        if (e.kind == EventKind::Fall) j["situation"] = FallSituationName(e.situation);
        if (e.kind == EventKind::BystanderFall || e.kind == EventKind::BystanderVomit || e.kind == EventKind::AirRagdoll)
            j["ped"] = e.ped;
        if (e.kind == EventKind::BandHold) j["band"] = e.band;
        if (e.kind == EventKind::Song) j["song"] = e.band;
        j["ms"] = e.ms;
        if (e.kind == EventKind::Drink) j["amount"] = e.value;
        if (!e.detail.empty()) j["detail"] = e.detail;
        j["drunkenness"] = std::round(e.drunkenness * 10000.0) / 10000.0;
        j["text"] = Describe(e);
        events.push_back(std::move(j));
    }
    doc["events"] = std::move(events);
    Json summary = Json::array();
    for (const SummaryRow& row : Summarise(r.with)) summary.push_back(SummaryRowJson(row));
    doc["summary"] = std::move(summary);
    Json bands = Json::array();
    for (int b = 0; b < BandCount; ++b) {
        Json j;
        j["band"] = b;
        j["label"] = BandLabel(b);
        j["with_regulation_ms"] = r.with.bandMs[static_cast<size_t>(b)];
        j["without_regulation_ms"] = r.without ? Json(r.without->bandMs[static_cast<size_t>(b)]) : Json(nullptr);
        bands.push_back(std::move(j));
    }
    doc["bands"] = std::move(bands);
    Json samples = Json::array();
    for (size_t i = 0; i < r.with.samples.size(); ++i) {
        const Sample& s = r.with.samples[i];
        Json j = Json::array({s.atMs, std::round(s.drunkenness * 10000.0) / 10000.0, std::round(s.level * 10000.0) / 10000.0});
        if (r.without && i < r.without->samples.size())
            j.push_back(std::round(r.without->samples[i].drunkenness * 10000.0) / 10000.0);
        samples.push_back(std::move(j));
    }
    doc["samples_columns"] = Json::array({"at_ms", "drunkenness", "drunk_level", "drunkenness_without_regulation"});
    doc["samples"] = std::move(samples);
    doc["plot"] = r.plotPath.empty() ? Json(nullptr) : Json(r.plotPath);
    doc["passes"] = r.with.passes;
    doc["native_calls"] = r.with.nativeCalls;
    out << doc.dump(2) << "\n";
}

// ---------------------------------------------------------------------------------------------
// The plot

namespace {

constexpr double W = 1200, H = 590;
constexpr double Left = 70, Right = 1170, Top = 90, Bottom = 430;  // the drunkenness area
constexpr double SongLane = 62, SoundLane = 78;                     // above it
constexpr double StripTop = 442, StripHeight = 18;                  // activities
constexpr double CrowdTop = 472, CrowdHeight = 18;                  // bystander events

const char* ActivityColour(const std::string& name) {
    if (name.rfind("bar", 0) == 0) return "#d9a441";
    if (name.rfind("walking", 0) == 0) return "#8fbf7f";
    if (name.rfind("running", 0) == 0 || name.rfind("sprinting", 0) == 0) return "#4f9f5f";
    if (name.rfind("riding", 0) == 0) return "#8c6d4f";
    if (name.rfind("seated", 0) == 0) return "#c98f6f";
    if (name.rfind("mission", 0) == 0) return "#6f8fbf";
    if (name.rfind("paused", 0) == 0 || name.rfind("cutscene", 0) == 0) return "#aaaaaa";
    if (name.rfind("swimming", 0) == 0) return "#5fa8d3";
    return "#d8d8c8";
}

}  // namespace

std::string PlotSvg(const Report& r) {
    const RunResult& w = r.with;
    const double total = std::max<double>(1.0, static_cast<double>(r.plan.durationMs));
    auto X = [&](int64_t ms) { return Left + (Right - Left) * static_cast<double>(ms) / total; };
    auto Y = [&](double d) { return Bottom - (Bottom - Top) * std::clamp(d, 0.0, 1.0); };
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(1);
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << W << "\" height=\"" << H << "\" viewBox=\"0 0 " << W
      << " " << H << "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    s << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    s << "<text x=\"" << Left << "\" y=\"24\" font-size=\"16\" font-weight=\"bold\">"
      << HtmlText(r.header.Title()) << "</text>\n";
    s << "<text x=\"" << Left << "\" y=\"42\" fill=\"#555\">settings: " << HtmlText(r.header.SettingsText()) << ", "
      << r.header.SeedsText() << "</text>\n";

    // Band guides.
    for (int b = 0; b <= 10; ++b) {
        const double d = b / 10.0;
        const bool band = b >= 5;
        s << "<line x1=\"" << Left << "\" x2=\"" << Right << "\" y1=\"" << Y(d) << "\" y2=\"" << Y(d) << "\" stroke=\""
          << (band ? "#bbb" : "#eee") << "\"" << (band ? " stroke-dasharray=\"4 3\"" : "") << "/>\n";
        s << "<text x=\"" << Left - 8 << "\" y=\"" << Y(d) + 4 << "\" text-anchor=\"end\">" << Fixed(d, 1) << "</text>\n";
    }
    s << "<text x=\"" << 16 << "\" y=\"" << (Top + Bottom) / 2 << "\" transform=\"rotate(-90 16 " << (Top + Bottom) / 2
      << ")\" text-anchor=\"middle\">drunkenness</text>\n";

    // Time axis.
    const int64_t step = total > 4 * 3600000.0 ? 1800000 : total > 3600000.0 ? 600000 : total > 600000.0 ? 300000 : 60000;
    for (int64_t t = 0; t <= static_cast<int64_t>(total); t += step) {
        s << "<line x1=\"" << X(t) << "\" x2=\"" << X(t) << "\" y1=\"" << Top << "\" y2=\"" << Bottom + 4
          << "\" stroke=\"#f0f0f0\"/>\n";
        s << "<text x=\"" << X(t) << "\" y=\"" << CrowdTop + CrowdHeight + 16 << "\" text-anchor=\"middle\">" << Clock(t)
          << "</text>\n";
    }
    s << "<rect x=\"" << Left << "\" y=\"" << Top << "\" width=\"" << Right - Left << "\" height=\"" << Bottom - Top
      << "\" fill=\"none\" stroke=\"#999\"/>\n";

    // Activities along the bottom.
    for (size_t i = 0; i < r.plan.segments.size(); ++i) {
        const Segment& seg = r.plan.segments[i];
        const std::string name = ActivityName(seg.activity);
        const double x0 = X(seg.startMs), x1 = X(seg.endMs);
        s << "<rect x=\"" << x0 << "\" y=\"" << StripTop << "\" width=\"" << std::max(0.5, x1 - x0) << "\" height=\""
          << StripHeight << "\" fill=\"" << ActivityColour(name) << "\"><title>" << HtmlText(name)
          << (seg.note.empty() ? "" : ": " + HtmlText(seg.note)) << "</title></rect>\n";
        if (x1 - x0 > 7.0 * static_cast<double>(name.size()))
            s << "<text x=\"" << (x0 + x1) / 2 << "\" y=\"" << StripTop + 13 << "\" text-anchor=\"middle\">" << HtmlText(name)
              << "</text>\n";
    }
    s << "<text x=\"" << Left - 8 << "\" y=\"" << StripTop + 13 << "\" text-anchor=\"end\">player</text>\n";
    s << "<text x=\"" << Left - 8 << "\" y=\"" << CrowdTop + 13 << "\" text-anchor=\"end\">crowd</text>\n";
    s << "<text x=\"" << Left - 8 << "\" y=\"" << SongLane + 4 << "\" text-anchor=\"end\">singing</text>\n";
    s << "<text x=\"" << Left - 8 << "\" y=\"" << SoundLane + 4 << "\" text-anchor=\"end\">sounds</text>\n";
    s << "<rect x=\"" << Left << "\" y=\"" << CrowdTop << "\" width=\"" << Right - Left << "\" height=\"" << CrowdHeight
      << "\" fill=\"#fafafa\" stroke=\"#ddd\"/>\n";

    // Holds: where the regulation pinned the level.
    for (const Event& e : w.events) {
        if (e.kind != EventKind::BandHold || e.band == 0) continue;
        s << "<rect x=\"" << X(e.atMs) << "\" y=\"" << Y(HoldLevel(e.band)) - 3 << "\" width=\""
          << std::max(1.0, X(e.atMs + e.ms) - X(e.atMs)) << "\" height=\"6\" fill=\"#f2c94c\" opacity=\"0.6\"><title>"
          << HtmlText(Clock(e.atMs) + " " + Describe(e)) << "</title></rect>\n";
    }

    auto polyline = [&](const std::vector<Sample>& samples, bool level, const char* colour, double width, const char* dash) {
        s << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"" << width << "\"";
        if (dash) s << " stroke-dasharray=\"" << dash << "\"";
        s << " points=\"";
        for (const Sample& smp : samples) s << X(smp.atMs) << "," << Y(level ? smp.level : smp.drunkenness) << " ";
        s << "\"/>\n";
    };
    if (r.without) polyline(r.without->samples, false, "#9a9a9a", 1.5, "6 4");
    polyline(w.samples, true, "#f08c2e", 1.0, nullptr);
    polyline(w.samples, false, "#1f5fa8", 2.0, nullptr);

    // Events.
    for (const Event& e : w.events) {
        const double x = X(e.atMs);
        const double y = Y(e.drunkenness);
        const std::string title = "<title>" + HtmlText(Clock(e.atMs) + " " + Describe(e)) + "</title>";
        switch (e.kind) {
            case EventKind::Fall:
                s << "<path d=\"M" << x - 5 << "," << y - 12 << " L" << x + 5 << "," << y - 12 << " L" << x << "," << y - 3
                  << " Z\" fill=\"#d62728\">" << title << "</path>\n";
                break;
            case EventKind::Vomit:
                s << "<circle cx=\"" << x << "\" cy=\"" << y + 9 << "\" r=\"4.5\" fill=\"#2ca02c\">" << title << "</circle>\n";
                break;
            case EventKind::Sound:
                s << "<circle cx=\"" << x << "\" cy=\"" << SoundLane << "\" r=\"2.5\" fill=\"#9467bd\">" << title << "</circle>\n";
                break;
            case EventKind::Song:
            case EventKind::DrunkSinging:
                s << "<text x=\"" << x << "\" y=\"" << SongLane + 5 << "\" text-anchor=\"middle\" font-size=\"15\" fill=\"#e377c2\">"
                  << (e.kind == EventKind::Song ? "&#9835;" : "&#9834;") << title << "</text>\n";
                break;
            case EventKind::BystanderFall:
                s << "<line x1=\"" << x << "\" x2=\"" << x << "\" y1=\"" << CrowdTop + 2 << "\" y2=\"" << CrowdTop + 9
                  << "\" stroke=\"#d62728\">" << title << "</line>\n";
                break;
            case EventKind::BystanderVomit:
                s << "<line x1=\"" << x << "\" x2=\"" << x << "\" y1=\"" << CrowdTop + 9 << "\" y2=\"" << CrowdTop + 16
                  << "\" stroke=\"#2ca02c\">" << title << "</line>\n";
                break;
            default: break;
        }
    }

    // Legend.
    const double ly = H - 30;
    double lx = Left;
    auto legend = [&](const std::string& mark, const std::string& label) {
        s << mark << "<text x=\"" << lx + 16 << "\" y=\"" << ly + 4 << "\">" << HtmlText(label) << "</text>\n";
        lx += 28 + 6.2 * static_cast<double>(label.size());
    };
    legend("<line x1=\"" + Fixed(lx, 1) + "\" x2=\"" + Fixed(lx + 12, 1) + "\" y1=\"" + Fixed(ly, 1) + "\" y2=\"" + Fixed(ly, 1) +
               "\" stroke=\"#1f5fa8\" stroke-width=\"2\"/>",
           "drunkenness");
    legend("<line x1=\"" + Fixed(lx, 1) + "\" x2=\"" + Fixed(lx + 12, 1) + "\" y1=\"" + Fixed(ly, 1) + "\" y2=\"" + Fixed(ly, 1) +
               "\" stroke=\"#f08c2e\"/>",
           "drunk-level global");
    if (r.without)
        legend("<line x1=\"" + Fixed(lx, 1) + "\" x2=\"" + Fixed(lx + 12, 1) + "\" y1=\"" + Fixed(ly, 1) + "\" y2=\"" +
                   Fixed(ly, 1) + "\" stroke=\"#9a9a9a\" stroke-dasharray=\"6 4\" stroke-width=\"1.5\"/>",
               "without regulation");
    legend("<rect x=\"" + Fixed(lx, 1) + "\" y=\"" + Fixed(ly - 3, 1) + "\" width=\"12\" height=\"6\" fill=\"#f2c94c\"/>", "hold");
    legend("<path d=\"M" + Fixed(lx + 1, 1) + "," + Fixed(ly - 5, 1) + " L" + Fixed(lx + 11, 1) + "," + Fixed(ly - 5, 1) + " L" +
               Fixed(lx + 6, 1) + "," + Fixed(ly + 4, 1) + " Z\" fill=\"#d62728\"/>",
           "fall");
    legend("<circle cx=\"" + Fixed(lx + 6, 1) + "\" cy=\"" + Fixed(ly, 1) + "\" r=\"4.5\" fill=\"#2ca02c\"/>", "vomit");
    legend("<circle cx=\"" + Fixed(lx + 6, 1) + "\" cy=\"" + Fixed(ly, 1) + "\" r=\"2.5\" fill=\"#9467bd\"/>", "sound");
    legend("<text x=\"" + Fixed(lx + 6, 1) + "\" y=\"" + Fixed(ly + 5, 1) +
               "\" text-anchor=\"middle\" font-size=\"15\" fill=\"#e377c2\">&#9835;</text>",
           "song / drunk line");
    legend("<line x1=\"" + Fixed(lx + 6, 1) + "\" x2=\"" + Fixed(lx + 6, 1) + "\" y1=\"" + Fixed(ly - 6, 1) + "\" y2=\"" +
               Fixed(ly + 6, 1) + "\" stroke=\"#d62728\"/>",
           "bystander fall (upper) / vomit (lower, green)");
    s << "</svg>\n";
    return s.str();
}

}  // namespace wm::sim
