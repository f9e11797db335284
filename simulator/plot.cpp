/*
 * Writes one evening's report as a standalone SVG string. PlotSvg fixes the time scale from the
 * plan's length, then draws in layers, each on top of the last: heading, drunkenness guides, time
 * axis, activity lanes, holds, curves, event marks and legend. Each kind of mark is one Marks
 * entry whose draw function is called by both the plot and the legend, so a mark and its legend
 * swatch look alike. MarkId values index Marks and must follow its order. Titles, names, notes and
 * tooltips pass through HtmlText before they are written.
 */
#include "simulator/plot.h"

#include <algorithm>
#include <optional>
#include <sstream>

#include "simulator/format.h"
#include "simulator/markup.h"

namespace wm::sim {

namespace {

constexpr double W = 1200, H = 590;
// These are coordinates, not margins. The drunkenness area spans x 70 to 1170 and y 90 to 430, and
// the lane names sit right-aligned at Left - 8.
constexpr double Left = 70, Right = 1170, Top = 90, Bottom = 430;  // the drunkenness area
constexpr double SongLane = 62, SoundLane = 78;                     // above it
constexpr double StripTop = 442, StripHeight = 18;                  // activities
constexpr double CrowdTop = 472, CrowdHeight = 18;                  // bystander events
// The legend row sits 30 units above the bottom edge, at y 560.
constexpr double LegendTop = H - 30;
constexpr double Swatch = 12;  // a mark's width in the legend

const char* ActivityColour(const std::string& name) {
    // rfind(prefix, 0) == 0 is a prefix test, so any name starting with these letters matches. The
    // first match wins, and any other name gets the last colour.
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

// ---- The marks: each kind drawn by one function, in the plot and in its legend alike ----

// Where a mark goes: the span it covers across (a hold's length; a point mark's width around its
// centre), the height of its middle, and its tooltip ("" in the legend).
struct Place {
    double left, width, y;
    std::string title;

    // Point marks are drawn around this centre, so they sit on the event's time and not on the
    // left edge of its place.
    double Centre() const { return left + width / 2; }
};

// Declared ahead because DrawMark takes a Mark while Mark holds a DrawMark.
struct Mark;
using DrawMark = void (*)(std::ostream& s, const Mark& m, const Place& at);

struct Mark {
    const char* label;  // in the legend; null: it shares the entry of the mark before it
    DrawMark draw;
    const char* colour;
    double size = 0;             // a line's width, a dot's radius
    const char* dash = nullptr;  // a line's dashes
    const char* glyph = "";      // a note's character
};

// The element's end: its tooltip inside it, or none.
void Close(std::ostream& s, const char* element, const std::string& title) {
    if (title.empty()) s << "/>\n";
    else s << ">" << title << "</" << element << ">\n";
}

void Stroke(std::ostream& s, const Mark& m) {
    s << " stroke=\"" << m.colour << "\" stroke-width=\"" << m.size << "\"";
    // Only marks that set dashes get the attribute. Curve uses this same stroke, so the curves
    // match their swatches.
    if (m.dash) s << " stroke-dasharray=\"" << m.dash << "\"";
}

// A line across the place; the plot draws the whole curve with the same stroke (Curve).
void LineSwatch(std::ostream& s, const Mark& m, const Place& at) {
    s << "<line x1=\"" << at.left << "\" x2=\"" << at.left + at.width << "\" y1=\"" << at.y << "\" y2=\"" << at.y << "\"";
    Stroke(s, m);
    Close(s, "line", at.title);
}

void Bar(std::ostream& s, const Mark& m, const Place& at) {
    // A bar 6 units tall, centred on y.
    s << "<rect x=\"" << at.left << "\" y=\"" << at.y - 3 << "\" width=\"" << at.width << "\" height=\"6\" fill=\"" << m.colour
      << "\" opacity=\"0.6\"";
    Close(s, "rect", at.title);
}

void Triangle(std::ostream& s, const Mark& m, const Place& at) {
    const double x = at.Centre();
    // Ten units wide and nine tall, with the flat side on top and the point below y.
    s << "<path d=\"M" << x - 5 << "," << at.y - 4.5 << " L" << x + 5 << "," << at.y - 4.5 << " L" << x << "," << at.y + 4.5
      << " Z\" fill=\"" << m.colour << "\"";
    Close(s, "path", at.title);
}

void Dot(std::ostream& s, const Mark& m, const Place& at) {
    s << "<circle cx=\"" << at.Centre() << "\" cy=\"" << at.y << "\" r=\"" << m.size << "\" fill=\"" << m.colour << "\"";
    Close(s, "circle", at.title);
}

void Note(std::ostream& s, const Mark& m, const Place& at) {
    // The glyph is written raw, as a markup character reference. The tooltip goes inside the text
    // element after it, and y + 5 moves the baseline down so the glyph sits roughly on y.
    s << "<text x=\"" << at.Centre() << "\" y=\"" << at.y + 5 << "\" text-anchor=\"middle\" font-size=\"15\" fill=\"" << m.colour
      << "\">" << m.glyph << at.title << "</text>\n";
}

void Tick(std::ostream& s, const Mark& m, const Place& at) {
    const double x = at.Centre();
    // A vertical stroke seven units tall through the centre.
    s << "<line x1=\"" << x << "\" x2=\"" << x << "\" y1=\"" << at.y - 3.5 << "\" y2=\"" << at.y + 3.5 << "\" stroke=\""
      << m.colour << "\"";
    Close(s, "line", at.title);
}

// DrunkLine is the Marks entry with no label, so song and drunk line share one legend entry.
enum MarkId : uint8_t { Drunkenness, Level, Without, Hold, Fall, Vomit, Sound, Song, DrunkLine, BystanderFall, BystanderVomit };

// Every mark the plot draws, in the legend's order.
constexpr Mark Marks[] = {
    {"drunkenness", LineSwatch, "#1f5fa8", 2.0},
    {"drunk-level global", LineSwatch, "#f08c2e", 1.0},
    {"without regulation", LineSwatch, "#9a9a9a", 1.5, "6 4"},
    {"hold", Bar, "#f2c94c"},
    {"fall", Triangle, "#d62728"},
    {"vomit", Dot, "#2ca02c", 4.5},
    {"sound", Dot, "#9467bd", 2.5},
    {"song / drunk line", Note, "#e377c2", 0, nullptr, "&#9835;"},
    {nullptr, Note, "#e377c2", 0, nullptr, "&#9834;"},
    {"bystander fall", Tick, "#d62728"},
    {"bystander vomit", Tick, "#2ca02c"},
};

// ---- The plot's parts, in the order they are drawn ----

// Where a time and a drunkenness fall on the plot.
struct Scale {
    double totalMs;

    // Example: for a one-hour evening, 30 minutes (1,800,000 ms) lands at 70 + 1100 * 0.5 = 620.
    double X(int64_t ms) const { return Left + (Right - Left) * static_cast<double>(ms) / totalMs; }
    // Drunkenness is clamped to 0..1: 0 maps to 430, 0.5 to 260 and 1 to 90.
    static double Y(double d) { return Bottom - (Bottom - Top) * std::clamp(d, 0.0, 1.0); }
};

void Heading(std::ostream& s, const Report& r) {
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << W << "\" height=\"" << H << "\" viewBox=\"0 0 " << W
      << " " << H << "\" font-family=\"sans-serif\" font-size=\"11\">\n";
    s << "<rect width=\"100%\" height=\"100%\" fill=\"white\"/>\n";
    s << "<text x=\"" << Left << "\" y=\"24\" font-size=\"16\" font-weight=\"bold\">" << HtmlText(r.header.Title())
      << "</text>\n";
    // The seeds text is written without escaping.
    s << "<text x=\"" << Left << "\" y=\"42\" fill=\"#555\">settings: " << HtmlText(r.header.SettingsText()) << ", "
      << r.header.SeedsText() << "</text>\n";
}

void BandGuides(std::ostream& s) {
    // Eleven guides, from 0.0 to 1.0. Those from 0.5 up are darker and dashed.
    for (int b = 0; b <= 10; ++b) {
        const double d = b / 10.0;
        const bool band = b >= 5;
        s << "<line x1=\"" << Left << "\" x2=\"" << Right << "\" y1=\"" << Scale::Y(d) << "\" y2=\"" << Scale::Y(d)
          << "\" stroke=\"" << (band ? "#bbb" : "#eee") << "\"" << (band ? " stroke-dasharray=\"4 3\"" : "") << "/>\n";
        s << "<text x=\"" << Left - 8 << "\" y=\"" << Scale::Y(d) + 4 << "\" text-anchor=\"end\">" << Fixed(d, 1) << "</text>\n";
    }
    // The axis name is rotated about its own anchor, so it stays centred beside the area.
    s << "<text x=\"" << 16 << "\" y=\"" << (Top + Bottom) / 2 << "\" transform=\"rotate(-90 16 " << (Top + Bottom) / 2
      << ")\" text-anchor=\"middle\">drunkenness</text>\n";
}

void TimeAxis(std::ostream& s, const Scale& k) {
    const double total = k.totalMs;
    // The grid step is 30 minutes beyond 4 hours, 10 minutes beyond 1 hour, 5 minutes beyond 10
    // minutes, and 1 minute otherwise. A 90-minute evening gets 10-minute lines at 0, 10, …, 90.
    const int64_t step = total > 4 * 3600000.0 ? 1800000 : total > 3600000.0 ? 600000 : total > 600000.0 ? 300000 : 60000;
    // The end of the evening gets a line only when it is a whole multiple of the step.
    for (int64_t t = 0; t <= static_cast<int64_t>(total); t += step) {
        s << "<line x1=\"" << k.X(t) << "\" x2=\"" << k.X(t) << "\" y1=\"" << Top << "\" y2=\"" << Bottom + 4
          << "\" stroke=\"#f0f0f0\"/>\n";
        // Time labels sit below the crowd lane, at y 472 + 18 + 16 = 506.
        s << "<text x=\"" << k.X(t) << "\" y=\"" << CrowdTop + CrowdHeight + 16 << "\" text-anchor=\"middle\">" << Clock(t)
          << "</text>\n";
    }
    // The frame is drawn after the grid lines, so it stays on top of them.
    s << "<rect x=\"" << Left << "\" y=\"" << Top << "\" width=\"" << Right - Left << "\" height=\"" << Bottom - Top
      << "\" fill=\"none\" stroke=\"#999\"/>\n";
}

// The player's activities along the bottom, and the names of the lanes.
void Lanes(std::ostream& s, const Scale& k, const EveningPlan& plan) {
    for (const Segment& seg : plan.segments) {
        const std::string name = ActivityName(seg.activity);
        const double x0 = k.X(seg.startMs), x1 = k.X(seg.endMs);
        // At least half a unit wide, so a segment with no length still shows and carries its
        // tooltip.
        s << "<rect x=\"" << x0 << "\" y=\"" << StripTop << "\" width=\"" << std::max(0.5, x1 - x0) << "\" height=\""
          << StripHeight << "\" fill=\"" << ActivityColour(name) << "\"><title>" << HtmlText(name)
          << (seg.note.empty() ? "" : ": " + HtmlText(seg.note)) << "</title></rect>\n";
        // The name is written only where it fits, at about 7 units a character. Narrower segments
        // keep the name in their tooltip alone.
        if (x1 - x0 > 7.0 * static_cast<double>(name.size()))
            s << "<text x=\"" << (x0 + x1) / 2 << "\" y=\"" << StripTop + 13 << "\" text-anchor=\"middle\">" << HtmlText(name)
              << "</text>\n";
    }
    s << "<text x=\"" << Left - 8 << "\" y=\"" << StripTop + 13 << "\" text-anchor=\"end\">player</text>\n";
    s << "<text x=\"" << Left - 8 << "\" y=\"" << CrowdTop + 13 << "\" text-anchor=\"end\">crowd</text>\n";
    s << "<text x=\"" << Left - 8 << "\" y=\"" << SongLane + 4 << "\" text-anchor=\"end\">singing</text>\n";
    s << "<text x=\"" << Left - 8 << "\" y=\"" << SoundLane + 4 << "\" text-anchor=\"end\">sounds</text>\n";
    // The crowd lane's background is drawn before Events, so the ticks land on top of it.
    s << "<rect x=\"" << Left << "\" y=\"" << CrowdTop << "\" width=\"" << Right - Left << "\" height=\"" << CrowdHeight
      << "\" fill=\"#fafafa\" stroke=\"#ddd\"/>\n";
}

// The same line the text timeline shows for the event, escaped as a whole.
std::string Tooltip(const Event& e) { return "<title>" + HtmlText(Clock(e.atMs) + " " + Describe(e)) + "</title>"; }

// Holds: where the regulation pinned the level.
void Holds(std::ostream& s, const Scale& k, const RunResult& w) {
    for (const Event& e : w.events) {
        // Zero holds (band 0) are not drawn.
        if (e.kind != EventKind::BandHold || e.band == 0) continue;
        const double x = k.X(e.atMs);
        // At least one unit wide, so a very short hold still shows, at the level its band holds.
        Marks[Hold].draw(s, Marks[Hold], {x, std::max(1.0, k.X(e.atMs + e.ms) - x), Scale::Y(HoldLevel(e.band)), Tooltip(e)});
    }
}

void Curve(std::ostream& s, const Scale& k, const std::vector<Sample>& samples, MarkId id) {
    s << "<polyline fill=\"none\"";
    Stroke(s, Marks[id]);
    s << " points=\"";
    // Level plots the samples' drunk level; every other mark plots their drunkenness. This is how
    // the same samples give two curves.
    for (const Sample& smp : samples) s << k.X(smp.atMs) << "," << Scale::Y(id == Level ? smp.level : smp.drunkenness) << " ";
    s << "\"/>\n";
}

// The mark of an event and the height of its middle, or none for an event the plot does not show.
std::optional<std::pair<MarkId, double>> MarkOf(const Event& e) {
    // Falls go just above the curve at the event's drunkenness and vomits just below it. Sounds,
    // songs and crowd events sit on fixed lanes instead.
    const double y = Scale::Y(e.drunkenness);
    switch (e.kind) {
        case EventKind::Fall: return {{Fall, y - 7.5}};
        case EventKind::Vomit: return {{Vomit, y + 9}};
        case EventKind::Sound: return {{Sound, SoundLane}};
        case EventKind::Song: return {{Song, SongLane}};
        case EventKind::DrunkSinging: return {{DrunkLine, SongLane}};
        case EventKind::BystanderFall: return {{BystanderFall, CrowdTop + 5.5}};
        case EventKind::BystanderVomit: return {{BystanderVomit, CrowdTop + 12.5}};
        default: return std::nullopt;
    }
}

void Events(std::ostream& s, const Scale& k, const RunResult& w) {
    for (const Event& e : w.events) {
        const auto mark = MarkOf(e);
        if (!mark) continue;
        const Mark& m = Marks[mark->first];
        // A Swatch-wide place centred on the event's time.
        m.draw(s, m, {k.X(e.atMs) - Swatch / 2, Swatch, mark->second, Tooltip(e)});
    }
}

// One entry for each mark, drawn as the plot draws it; the line without regulation only when the
// plot has it.
void Legend(std::ostream& s, bool withoutShown) {
    double x = Left;
    for (size_t i = 0; i < std::size(Marks); ++i) {
        const Mark& m = Marks[i];
        // The second note entry is skipped because it has no label. The without-regulation line is
        // skipped when no such run was made.
        if (!m.label || (i == Without && !withoutShown)) continue;
        m.draw(s, m, {x, Swatch, LegendTop, ""});
        const std::string label = m.label;
        s << "<text x=\"" << x + 16 << "\" y=\"" << LegendTop + 4 << "\">" << HtmlText(label) << "</text>\n";
        // The next entry moves right by 28 units plus 6.2 for each character of this label.
        x += 28 + 6.2 * static_cast<double>(label.size());
    }
}

}  // namespace

std::string PlotSvg(const Report& r) {
    // At least 1 ms, so X never divides by zero for an empty plan.
    const Scale k{std::max<double>(1.0, static_cast<double>(r.plan.durationMs))};
    std::ostringstream s;
    // Every number written from here on has one decimal.
    s.setf(std::ios::fixed);
    s.precision(1);
    Heading(s, r);
    BandGuides(s);
    TimeAxis(s, k);
    Lanes(s, k, r.plan);
    // Holds go under the curves, and the without-regulation curve goes under the level and
    // drunkenness curves. Event marks come after all of them, so they stay visible.
    Holds(s, k, r.with);
    if (r.without) Curve(s, k, r.without->samples, Without);
    Curve(s, k, r.with.samples, Level);
    Curve(s, k, r.with.samples, Drunkenness);
    Events(s, k, r.with);
    Legend(s, r.without.has_value());
    s << "</svg>\n";
    return s.str();
}

}  // namespace wm::sim
