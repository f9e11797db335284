#include "simulator/plot.h"

#include <algorithm>
#include <sstream>

#include "simulator/format.h"
#include "simulator/markup.h"

namespace wm::sim {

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
