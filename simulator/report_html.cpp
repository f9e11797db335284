/*
 * Turns one or more simulated evenings into a single HTML page that stands alone. PageOfRun copies
 * what the page needs from a Report and the settings file into a ReportPage: the findings, changed
 * keys, tuning figures, summary rows, band times, the SVG plot and the player's events. PageOfRuns
 * starts from that page and, given two or more evenings, swaps the summary for medians with their
 * spread. RenderReportPage then writes the head, the inline style and the header, and calls the
 * section writers in a fixed order. Each writer appends to the same output string through Line.
 */
#include "simulator/report_html.h"

#include <algorithm>
#include <cmath>

#include "config/settings.h"
#include "simulator/check_report.h"
#include "simulator/format.h"
#include "simulator/markup.h"
#include "simulator/plot.h"

namespace wm::sim {

namespace {

// The two ends of a spread, for the column beside its median; nothing where there is no spread.
template <typename Text>
std::string RangeText(const std::optional<Spread>& s, Text text) {
    // An absent spread gives an empty cell rather than a dash. Otherwise each end goes through the
    // caller's formatter and is joined by HtmlMarks.to, so a low of 2 and a high of 5 become "2",
    // the mark, then "5".
    if (!s) return "";
    return text(s->low) + std::string(HtmlMarks.to) + text(s->high);
}

// Returns the row class that the #timeline rules in Style key on. Song and DrunkSinging share
// "song". Drink and KeyPress get classes with no rule of their own, so like "other" they keep the
// default grey round mark.
const char* KindClass(EventKind k) {
    switch (k) {
        case EventKind::Fall: return "fall";
        case EventKind::Vomit: return "vomit";
        case EventKind::Sound: return "sound";
        case EventKind::Song:
        case EventKind::DrunkSinging: return "song";
        case EventKind::BandHold: return "hold";
        case EventKind::Activity: return "activity";
        case EventKind::Drink: return "drink";
        case EventKind::KeyPress: return "key";
        default: return "other";
    }
}

// Everything the page looks like comes from this one block, written inline into the head. The
// content policy set below admits inline style and nothing else. The findings classes, tr.outside,
// tr.none, .plus and .minus are the names the writers below emit. .tables sets its two children
// side by side at 3:2; "stacked", or a window under 900px, puts them in one column.
constexpr std::string_view Style = R"(
:root { color-scheme: light; --ink: #1d232b; --muted: #5b6570; --rule: #dde1e6; --band: #f5f7f9;
        --error: #b3261e; --warning: #9a6700; --ok: #1e7b34; }
* { box-sizing: border-box; }
body { margin: 0; background: #eef1f4; color: var(--ink);
       font: 15px/1.45 "Segoe UI", system-ui, -apple-system, "Helvetica Neue", Arial, sans-serif; }
main { max-width: 1260px; margin: 0 auto; padding: 24px 24px 40px; }
header h1 { margin: 0 0 4px; font-size: 26px; }
header p { margin: 2px 0; color: var(--muted); }
code { font: 13px/1.3 Consolas, "DejaVu Sans Mono", monospace; background: #e6eaee; padding: 1px 5px;
       border-radius: 4px; overflow-wrap: anywhere; }
nav { margin: 14px 0 0; display: flex; flex-wrap: wrap; gap: 6px 18px; font-size: 14px; }
nav a { color: #1f5fa8; text-decoration: none; }
nav a:hover { text-decoration: underline; }
section { background: #fff; border: 1px solid var(--rule); border-radius: 8px; margin: 18px 0 0;
          padding: 16px 20px 18px; }
h2 { margin: 0 0 10px; font-size: 19px; }
p.note { margin: 6px 0 0; color: var(--muted); font-size: 14px; }
#findings { border-left: 6px solid var(--ok); }
#findings.errors { border-left-color: var(--error); background: #fdf3f2; }
#findings.warnings { border-left-color: var(--warning); background: #fdf8ec; }
#findings.missing { border-left-color: var(--error); background: #fdf3f2; }
p.alarm { margin: 10px 0 0; padding: 8px 12px; border-radius: 6px; background: var(--error); color: #fff; font-weight: 600; }
.verdict { margin: 0; font-weight: 600; }
#findings ul { list-style: none; margin: 10px 0 0; padding: 0; }
#findings li { display: grid; grid-template-columns: 5.5em 5em 1fr; gap: 8px; padding: 5px 0;
               border-top: 1px solid rgba(0,0,0,.08); align-items: baseline; }
.badge { display: inline-block; padding: 0 7px; border-radius: 10px; font-size: 12px; font-weight: 700;
         color: #fff; text-transform: uppercase; letter-spacing: .03em; text-align: center; }
.badge.error { background: var(--error); }
.badge.warning { background: var(--warning); }
.badge.note { background: #4a5b70; }
.where { color: var(--muted); font-variant-numeric: tabular-nums; }
.message { overflow-wrap: anywhere; }
#findings li.consequence { margin-left: 2.5em; border-top-style: dashed; }
table { border-collapse: collapse; width: 100%; font-variant-numeric: tabular-nums; }
th, td { padding: 4px 10px; text-align: left; vertical-align: baseline; }
thead th { font-size: 13px; color: var(--muted); font-weight: 600; border-bottom: 2px solid var(--rule);
           white-space: nowrap; }
tbody td { border-bottom: 1px solid var(--rule); }
td.num, th.num { text-align: right; white-space: nowrap; }
td.spread, th.spread { text-align: left; color: var(--muted); font-size: 13px; white-space: nowrap; padding-left: 4px; }
tr.group th { background: var(--band); font-size: 13px; text-transform: uppercase; letter-spacing: .04em;
              color: var(--muted); padding-top: 8px; }
tr.none td { color: #656f7a; }
tr.outside td { background: #fff4e5; }
td.target { white-space: nowrap; }
tr.outside strong { color: #a04a00; }
#tuning td.key { font-family: Consolas, "DejaVu Sans Mono", monospace; font-size: 12px; color: var(--muted); }
.tables { display: grid; grid-template-columns: minmax(0, 3fr) minmax(0, 2fr); gap: 28px; align-items: start; }
.tables.stacked { grid-template-columns: 1fr; }
.tables.stacked #bands { max-width: 640px; }
@media (max-width: 900px) { .tables { grid-template-columns: 1fr; } }
h3 { margin: 0 0 6px; font-size: 15px; }
.plus { color: var(--ok); }
.minus { color: var(--error); }
figure { margin: 0; }
figure svg { display: block; width: 100%; height: auto; }
#timeline td.time { width: 6em; text-align: right; white-space: nowrap; color: var(--muted); }
#timeline td.mark { width: 18px; padding-right: 0; }
#timeline td.mark span { display: inline-block; width: 10px; height: 10px; border-radius: 50%; background: #c8ced5; }
#timeline tr.fall td.mark span { background: #d62728; border-radius: 0; clip-path: polygon(0 0, 100% 0, 50% 100%); }
#timeline tr.vomit td.mark span { background: #2ca02c; }
#timeline tr.sound td.mark span { background: #9467bd; width: 7px; height: 7px; }
#timeline tr.song td.mark span { background: #e377c2; }
#timeline tr.hold td.mark span { background: #f2c94c; border-radius: 2px; }
#timeline tr.activity td { font-weight: 600; background: var(--band); }
#timeline tr.fall td.text { color: #a11d1e; font-weight: 600; }
#timeline tr.vomit td.text { color: #1e6b1e; font-weight: 600; }
#timeline td.drunk { width: 11em; white-space: nowrap; }
.meter { display: inline-block; width: 80px; height: 8px; background: #e6eaee; border-radius: 4px;
         vertical-align: middle; margin-right: 8px; overflow: hidden; }
.meter i { display: block; height: 100%; background: #1f5fa8; }
.cards { display: grid; grid-template-columns: repeat(auto-fill, minmax(340px, 1fr)); gap: 16px 28px;
         align-items: start; }
.cards h3 { font-family: Consolas, "DejaVu Sans Mono", monospace; font-size: 14px; }
#settings td.key { font-family: Consolas, "DejaVu Sans Mono", monospace; font-size: 13px; }
#timeline td { padding-top: 2px; padding-bottom: 2px; }
footer { margin: 18px 4px 0; color: var(--muted); font-size: 13px; }
/* Read out by screen readers, not shown: the name of a column whose cells say what they are. */
.unseen { position: absolute; width: 1px; height: 1px; overflow: hidden; clip-path: inset(50%); white-space: nowrap; }
)";

// Every writer builds into one shared string, so sections appear in the order they are called.
void Line(std::string& out, std::string_view a) {
    out += a;
    out += '\n';
}

// The section class is chosen in order: a missing file beats errors, and errors beat warnings. For
// example, 0 errors and 2 warnings give "warnings". The last state has no rule in Style, so the
// section keeps the default green border.
void Findings(std::string& out, const ReportPage& p) {
    const FindingCounts counts = CountFindings(p.findings);
    const int errors = counts.errors, warnings = counts.warnings;
    const char* state = !p.header.settingsFound ? "missing" : errors > 0 ? "errors" : warnings > 0 ? "warnings" : "clean";
    out += "<section id=\"findings\" class=\"";
    out += state;
    Line(out, "\">\n<h2>Check of the settings file</h2>");
    // With no file, PageOfRun leaves the findings empty, so this branch stands in for the list.
    if (!p.header.settingsFound) {
        Line(out, "<p class=\"verdict\">No settings file was found at <code>" + HtmlText(p.header.settingsPath) +
                      "</code>.</p>");
        Line(out, "<p class=\"note\">The preview below uses the built-in default of every setting, as the game "
                  "would without the file.</p>");
    } else if (p.findings.empty()) {
        Line(out, "<p class=\"verdict\">No problems found in <code>" + HtmlText(p.header.settingsPath) + "</code>.</p>");
    } else {
        // Counted as the load log and wobblemere-sim --check count them.
        Line(out, "<p class=\"verdict\">" + FindingsSummary(p.findings) + " in <code>" + HtmlText(p.header.settingsPath) + "</code>.</p>");
        // Findings that are all notes leave errors plus warnings at 0, and then the note says
        // there is nothing to change.
        Line(out, errors + warnings > 0
                      ? "<p class=\"note\">The preview below shows what the game would make of the file as it is: "
                        "fix these lines and preview again.</p>"
                      : "<p class=\"note\">Nothing to fix: the notes say what some of your choices also do.</p>");
        Line(out, "<ul>");
        for (const Finding& f : p.findings) {
            // What a finding leads to stands indented beneath it.
            const char* severity = SeverityName(f.severity);
            // The severity name serves as the item class, the badge class and the badge text. It
            // must therefore match the .badge.error, .badge.warning and .badge.note rules. A
            // finding with a cause also gets "consequence", which Style indents under a dashed
            // rule.
            out += std::string("<li class=\"") + severity + (f.cause ? " consequence" : "") + "\"><span class=\"badge " +
                   severity + "\">" + severity + "</span>";
            // A finding about the whole file (empty, binary, a section missing) has no line.
            out += "<span class=\"where\">" + (f.line > 0 ? "line " + std::to_string(f.line) : std::string("file")) +
                   "</span><span class=\"message\">";
            out += HtmlText(f.message);
            Line(out, "</span></li>");
        }
        Line(out, "</ul>");
    }
    Line(out, "</section>");
}

// Lists each changed key with the value the game read and the shipped value, both formatted by the
// key's kind. It also names the tuning rows the key moves. With no changes the section is closed
// here and the table is skipped.
void Changes(std::string& out, const ReportPage& p) {
    Line(out, "<section id=\"settings\">\n<h2>Settings changed from the shipped file</h2>");
    if (p.changes.empty()) {
        Line(out, "<p>None: every setting the game reads from this file is as the shipped Wobblemere.ini has it.</p>");
        Line(out, "</section>");
        return;
    }
    // Without a file the differences come from the built-in defaults, so the table needs this
    // explanation above it.
    if (!p.header.settingsFound)
        Line(out, "<p>Without a settings file the game uses the built-in defaults, which differ from the shipped "
                  "file in these keys.</p>");
    Line(out, "<table>\n<thead><tr><th>Key</th><th class=\"num\">This file</th><th class=\"num\">Shipped</th>"
              "<th>Moves</th></tr></thead>\n<tbody>");
    for (const ChangedSetting& c : p.changes) {
        std::string rows;
        // The separator goes in only once a label is already present, so labels A and B give "A;
        // B" with no leading separator.
        for (const TuningRowId id : c.rows) rows += (rows.empty() ? "" : "; ") + std::string(TuningInfo(id).label);
        out += "<tr><td class=\"key\">[" + HtmlText(c.key->section) + "] " + HtmlText(c.key->key) + "</td><td class=\"num\">" +
               HtmlText(SettingValueText(c.key->kind, c.value)) + "</td><td class=\"num\">" +
               HtmlText(SettingValueText(c.key->kind, c.shipped)) + "</td><td>" + HtmlText(rows) + "</td></tr>";
        out += '\n';
    }
    Line(out, "</tbody>\n</table>");
    Line(out, "<p class=\"note\">Values as the game reads them: a switch is 1 or 0 whatever number the file gives, "
              "and a key the file names twice counts only once. &ldquo;Moves&rdquo; names the figures to tune by "
              "that the key sets.</p>");
    Line(out, "</section>");
}

// There are three layouts. In "own", each figure comes from evenings made for it and gets a 90%
// interval column. In "many", more than one run and not own, the figures are pooled with an
// 8-in-10 range column. Otherwise one evening is shown with no extra column. Because many is false
// whenever own is true, at most one extra column appears.
void Tuning(std::string& out, const ReportPage& p) {
    const bool own = p.tuningOwnEvenings;
    const bool many = p.header.runs > 1 && !own;
    Line(out, "<section id=\"tuning\">\n<h2>Figures to tune by</h2>");
    Line(out, std::string("<p class=\"note\">The time spent in each situation per event: a fall every 2:00 is two "
                          "minutes of that situation per fall. ") +
                  (own    ? std::string("Each figure is measured on evenings made for its situation (walking very drunk, "
                                        "riding, among drunk bystanders...), with an interval that holds the true figure "
                                        "nine times in ten; the plot and the timeline below show the whole evening. ")
                   : many ? "All " + std::to_string(p.header.runs) + " evenings taken together, with the range 8 evenings in 10 fall in. "
                          : "") +
                  "Rows marked <strong>outside</strong> miss the target " +
                  (p.targets == TargetSet::Shipped ? std::string("the shipped file aims at")
                                                   : std::string("the ") + TargetSetName(p.targets) + " preset aims at") +
                  ".</p>");
    // The extra header cells here are guarded by the same many and own tests as the row cells
    // below, which keeps header and rows the same width.
    out += "<table>\n<thead><tr><th><span class=\"unseen\">Figure</span></th><th class=\"num\">";
    out += own ? "Figure" : many ? "All evenings" : "This evening";
    out += "</th>";
    if (many) out += "<th class=\"spread\">8 evenings in 10</th>";
    if (own) out += "<th class=\"spread\">90% interval</th>";
    Line(out, "<th>Target</th><th>Set by</th></tr></thead>\n<tbody>");
    for (const TuningFigure& f : p.tuning) {
        // "outside" takes precedence over greying: a row is greyed only when it misses no target
        // and has no measured figure.
        out += f.outside ? "<tr class=\"outside\">" : (f.Measured() ? "<tr>" : "<tr class=\"none\">");
        out += "<td>" + HtmlText(TuningInfo(f.id).label) + "</td><td class=\"num\">" + TuningText(f, HtmlMarks) + "</td>";
        if (many) out += "<td class=\"spread\">" + TuningRangeText(f, HtmlMarks) + "</td>";
        if (own) out += "<td class=\"spread\">" + Interval90Text(f, HtmlMarks) + "</td>";
        // A figure without a target gets an empty target cell; the outside mark is appended after
        // the target text.
        out += "<td class=\"target\">" + (f.target ? HtmlText(TargetText(f.id, *f.target)) : std::string()) +
               (f.outside ? " <strong>outside</strong>" : "") + "</td><td class=\"key\">" + HtmlText(KeysText(f.id)) + "</td>";
        Line(out, "</tr>");
    }
    Line(out, "</tbody>\n</table>\n</section>");
}

// One row with any spread switches on all three range columns for every row. Rows without a spread
// then get empty cells from RangeText. The group header spans 7 columns in that case and 4
// otherwise.
void Summary(std::string& out, const ReportPage& p) {
    const bool spread = std::any_of(p.summary.begin(), p.summary.end(), [](const ReportRow& r) {
        return r.countSpread || r.intervalSpread || r.lengthSpread;
    });
    Line(out, "<section id=\"summary\">\n<h2>What happened</h2>");
    if (p.header.runs > 1)
        Line(out, "<p class=\"note\">Medians of " + std::to_string(p.header.runs) +
                      " evenings, each with its own seed. The grey ranges hold 8 evenings in 10 (10th to 90th "
                      "percentile).</p>");
    // With the spread columns the table needs the whole width, and the band times go below it.
    Line(out, spread ? "<div class=\"tables stacked\">\n<div>\n<table>" : "<div class=\"tables\">\n<div>\n<table>");
    out += "<thead><tr><th><span class=\"unseen\">Event</span></th><th class=\"num\">Count</th>";
    if (spread) out += "<th class=\"spread\">range</th>";
    out += "<th class=\"num\">Mean interval</th>";
    if (spread) out += "<th class=\"spread\">range</th>";
    out += "<th class=\"num\">Mean length</th>";
    if (spread) out += "<th class=\"spread\">range</th>";
    Line(out, "</tr></thead>\n<tbody>");
    const int columns = spread ? 7 : 4;
    std::string group;
    for (size_t i = 0; i < p.summary.size(); ++i) {
        const ReportRow& r = p.summary[i];
        // A group header is written before the first row and again whenever the group differs from
        // the previous row's. Rows of one group therefore need to be adjacent to share one header.
        if (i == 0 || RowInfo(r.id).group != group) {
            group = RowInfo(r.id).group;
            Line(out, "<tr class=\"group\"><th colspan=\"" + std::to_string(columns) + "\">" + HtmlText(group) +
                          "</th></tr>");
        }
        // A row is greyed only when nothing happened in any evening: a median of 0 with a high of
        // 2 stays in normal ink.
        out += r.count == 0 && (!r.countSpread || r.countSpread->high == 0) ? "<tr class=\"none\">" : "<tr>";
        out += "<td>" + HtmlText(RowInfo(r.id).label) + "</td><td class=\"num\">" + CountText(r.count) + "</td>";
        // A count's range in whole events: a 10th percentile of 3.1 falls is arithmetic, not
        // something an evening can bring.
        if (spread) out += "<td class=\"spread\">" + RangeText(r.countSpread, [](double n) { return CountText(std::round(n)); }) + "</td>";
        out += "<td class=\"num\">" + IntervalText(r.meanIntervalSeconds, HtmlMarks) + "</td>";
        if (spread)
            out += "<td class=\"spread\">" + RangeText(r.intervalSpread, [](double s) { return IntervalText(s, HtmlMarks); }) + "</td>";
        out += "<td class=\"num\">" + MeanLengthText(r.meanMs, HtmlMarks) + "</td>";
        if (spread)
            out += "<td class=\"spread\">" + RangeText(r.lengthSpread, [](double ms) { return MeanLengthText(ms, HtmlMarks); }) + "</td>";
        Line(out, "</tr>");
    }
    Line(out, "</tbody>\n</table>\n</div>");

    // The Without and Difference columns appear when any band carries a figure without the holds.
    // PageOfRun fills that figure for every band or for none.
    const bool without = std::any_of(p.bands.begin(), p.bands.end(), [](const ReportBand& b) { return b.withoutMs; });
    Line(out, "<div>\n<h3>Time in each band of drunkenness</h3>\n<table id=\"bands\">");
    out += "<thead><tr><th>Band</th><th class=\"num\">With the holds</th>";
    if (without) out += "<th class=\"num\">Without</th><th class=\"num\">Difference</th>";
    Line(out, "</tr></thead>\n<tbody>");
    // Whole seconds that add up to the evening in each column, as in the text summary.
    std::vector<int64_t> withMs, withoutMs;
    for (const ReportBand& b : p.bands) {
        withMs.push_back(b.withMs);
        // A band lacking the figure contributes 0, so both lists stay index-aligned with p.bands.
        withoutMs.push_back(b.withoutMs.value_or(0));
    }
    const std::vector<int64_t> withS = WholeSecondsAddingUp(withMs), withoutS = WholeSecondsAddingUp(withoutMs);
    for (size_t i = 0; i < p.bands.size(); ++i) {
        const ReportBand& b = p.bands[i];
        out += "<tr><td>" + HtmlText(b.label) + "</td><td class=\"num\">" + Clock(withS[i] * 1000) + "</td>";
        if (without) {
            if (b.withoutMs) {
                // The difference is taken from the rounded seconds, so it equals the difference of
                // the two cells shown. For example, 125 s with the holds and 100 s without give d
                // = 25000 ms, shown with the green "plus" class.
                const int64_t d = (withS[i] - withoutS[i]) * 1000;
                out += "<td class=\"num\">" + Clock(withoutS[i] * 1000) + "</td><td class=\"num " +
                       (d > 0 ? "plus" : d < 0 ? "minus" : "") + "\">" + SignedClock(d, HtmlMarks) + "</td>";
            } else {
                // Dashes keep the row the same width as the header when only this band lacks the
                // figure.
                out += "<td class=\"num\">&ndash;</td><td class=\"num\">&ndash;</td>";
            }
        }
        Line(out, "</tr>");
    }
    Line(out, "</tbody>\n</table>");
    if (without)
        Line(out, "<p class=\"note\">&ldquo;Without&rdquo; is the same evening with the five ADD_DRUNK_TIME_LEVEL "
                  "settings at 0: how much longer the holds keep the player in each band.</p>");
    if (p.header.runs > 1)
        Line(out, "<p class=\"note\">The band times are those of the first evening (seed " + std::to_string(p.header.seed) +
                  "), as are the plot and the timeline; the table above gives the medians of all " +
                  std::to_string(p.header.runs) + ".</p>");
    Line(out, "</div>\n</div>\n</section>");
}

// The SVG is written inline after passing through ValidUtf8, so the plot needs no fetch, which the
// page's content policy would not allow anyway.
void Plot(std::string& out, const ReportPage& p) {
    Line(out, "<section id=\"plot\">\n<h2>Drunkenness over the evening</h2>\n<figure>");
    out += ValidUtf8(p.plotSvg);
    Line(out, "</figure>");
    Line(out, "<p class=\"note\">Point at a mark for what happened there. The strip under the plot shows what the "
              "player was doing; the one below it, the crowd&rsquo;s falls and vomiting.</p>");
    Line(out, "</section>");
}

// Writes one row per player event. The kind class sets the mark's colour and shape.
void Timeline(std::string& out, const ReportPage& p) {
    Line(out, "<section id=\"timeline\">\n<h2>The player&rsquo;s evening, event by event</h2>");
    if (p.timeline.empty()) {
        Line(out, "<p>Nothing happened to the player.</p>\n</section>");
        return;
    }
    Line(out, "<table>\n<thead><tr><th class=\"num\">Game time</th><th><span class=\"unseen\">Kind</span></th>"
              "<th>Event</th><th>Drunkenness</th></tr></thead>\n<tbody>");
    for (const ReportEvent& e : p.timeline) {
        // The meter width is clamped to 0..1 while the number beside it is not. A value of 1.23
        // draws a full bar and reads "1.23".
        const double d = std::clamp(e.drunkenness, 0.0, 1.0);
        out += "<tr class=\"";
        out += KindClass(e.kind);
        out += "\"><td class=\"time\">" + Clock(e.atMs) + "</td><td class=\"mark\"><span></span></td><td class=\"text\">" +
               HtmlText(e.text) + "</td><td class=\"drunk\"><span class=\"meter\"><i style=\"width:" + Fixed(d * 100, 0) +
               "%\"></i></span>" + Fixed(e.drunkenness, 2) + "</td></tr>";
        out += '\n';
    }
    Line(out, "</tbody>\n</table>\n</section>");
}

}  // namespace

// The header is copied from the run, then its settingsFound is overwritten from the settings file
// itself. The summary rows come from the single evening with no spread. One band entry is pushed
// per band index, and the figure without the holds is filled only when the report ran that second
// evening.
ReportPage PageOfRun(const Report& r, const SettingsFile& settings, std::string_view version) {
    ReportPage p;
    p.version = version;
    p.header = r.header;
    p.header.settingsFound = settings.Found();
    if (settings.Found()) p.findings = settings.findings;
    // What the script stores at load, read the way the game reads the file (the built-in defaults
    // where there is none).
    p.changes = ChangesFromShipped(StoredValues(settings.profile));
    // The targets rows are held to are chosen from the settings path.
    p.targets = TargetSetFor(r.header.settingsPath);
    p.tuning = TuningOf(r);
    p.tuningOwnEvenings = r.figures.has_value();
    for (const SummaryRow& row : Summarise(r.with))
        p.summary.push_back({row.id, static_cast<double>(row.count), row.meanIntervalSeconds, row.meanMs,
                             std::nullopt, std::nullopt, std::nullopt});
    for (int b = 0; b < BandCount; ++b) {
        ReportBand band{BandLabel(b), r.with.bandMs[static_cast<size_t>(b)], std::nullopt};
        if (r.without) band.withoutMs = r.without->bandMs[static_cast<size_t>(b)];
        p.bands.push_back(std::move(band));
    }
    p.plotSvg = PlotSvg(r);
    // The timeline keeps only the events IsPlayerEvent accepts, each described by Describe with
    // its time and drunkenness.
    for (const Event& e : r.with.events)
        if (IsPlayerEvent(e)) p.timeline.push_back({e.atMs, e.kind, Describe(e), e.drunkenness});
    return p;
}

ReportPage PageOfRuns(const Report& first, const SettingsFile& settings, std::string_view version,
                      const std::vector<EveningFigures>& evenings) {
    // With fewer than two evenings the one-run page is returned as it is, and header.runs is left
    // as the run set it.
    ReportPage p = PageOfRun(first, settings, version);
    if (evenings.size() < 2) return p;
    p.header.runs = static_cast<int>(evenings.size());
    // Figures measured on their own evenings are kept, because pooling these evenings would
    // replace them with a less fitting measure.
    if (!p.tuningOwnEvenings) p.tuning = TuningOf(p.header, evenings);
    p.summary.clear();
    // A spread with no samples becomes absent, so its range cell stays empty.
    auto spreadOrNone = [](const Spread& s) { return s.n > 0 ? std::optional<Spread>(s) : std::nullopt; };
    // When no evening gave an interval or a length, the median is set to -1, which ReportRow reads
    // as no figure.
    for (const SpreadRow& row : SpreadRows(evenings))
        p.summary.push_back({row.id, row.count.median,
                             row.intervalSeconds.n > 0 ? row.intervalSeconds.median : -1.0,
                             row.lengthMs.n > 0 ? row.lengthMs.median : -1.0, spreadOrNone(row.count),
                             spreadOrNone(row.intervalSeconds), spreadOrNone(row.lengthMs)});
    return p;
}

// The Figures link is written under the same tuningShown test as the #tuning section, so the link
// always has a target. The sections follow the order stated just below.
std::string RenderReportPage(const ReportPage& p) {
    const PreviewHeader& h = p.header;
    const std::string scenario = h.Title();
    std::string out;
    Line(out, "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">");
    Line(out, "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    // The page is a file on the player's disk: it may load nothing and run nothing.
    Line(out, "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src 'none'; style-src 'unsafe-inline'\">");
    Line(out, "<title>Wobblemere preview: " + HtmlText(scenario) + "</title>");
    out += "<style>";
    out += Style;
    Line(out, "</style>\n</head>\n<body>\n<main>");

    Line(out, "<header>\n<h1>Wobblemere preview</h1>");
    // A missing settings file is flagged at the very top, ahead of the findings section that also
    // reports it.
    if (!h.settingsFound) Line(out, "<p class=\"alarm\">" + HtmlText(NoSettingsFileLine(h.settingsPath)) + "</p>");
    Line(out, "<p>" + HtmlText(scenario) + " &middot; " + Clock(h.durationMs) + " of game time &middot; " +
                  std::to_string(h.passRate) + " script passes a second &middot; seed " + std::to_string(h.seed) +
                  (h.runs > 1 ? " &middot; " + std::to_string(h.runs) + " runs" : "") + "</p>");
    // NotFoundNote is appended after the path only when no file was there.
    Line(out, "<p>Settings file: <code>" + HtmlText(h.settingsPath) + "</code>" +
                  std::string(h.settingsFound ? "" : NotFoundNote) + "</p>");
    Line(out, std::string("<nav><a href=\"#findings\">Check</a>") + (p.tuningShown ? "<a href=\"#tuning\">Figures</a>" : "") +
                  "<a href=\"#summary\">What happened</a><a "
              "href=\"#plot\">Plot</a><a href=\"#settings\">Settings</a><a href=\"#timeline\">Timeline</a></nav>\n</header>");

    // The check first: a mistake in the file explains whatever looks wrong below it. The timeline,
    // the longest part, last.
    Findings(out, p);
    if (p.tuningShown) Tuning(out, p);
    Summary(out, p);
    Plot(out, p);
    Changes(out, p);
    Timeline(out, p);

    Line(out, "<footer>Written by wobblemere-sim " + HtmlText(p.version) +
                  ". The evening is simulated: the real Wobblemere script runs against a model of the game, so "
                  "the figures show how your settings behave, not a recording of play.</footer>");
    Line(out, "</main>\n</body>\n</html>");
    return out;
}

}  // namespace wm::sim
