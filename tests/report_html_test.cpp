// The report page: what a player opens in a browser. Text from the settings file must reach the page
// as text (never markup, never bytes a browser would guess at), the parts must all be there in the
// order a player reads them, and the page must stand alone.
#include <gtest/gtest.h>

#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "simulator/evening.h"
#include "simulator/plot.h"
#include "simulator/report_html.h"
#include "simulator/scenario.h"

namespace wm::sim {
namespace {

const std::string R = "\xEF\xBF\xBD";  // U+FFFD

TEST(ReportHtmlText, MarkupIsEscapedAndBadBytesBecomeOneReplacementEach) {
    struct Case {
        const char* what;
        std::string in, html, utf8;
    };
    const std::vector<Case> cases = {
        {"plain", "SING_KEY=84", "SING_KEY=84", "SING_KEY=84"},
        {"markup", "<b a=\"1\">&'", "&lt;b a=&quot;1&quot;&gt;&amp;&#39;", "<b a=\"1\">&'"},
        {"valid UTF-8 of every length", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8D\xBA", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8D\xBA",
         "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8D\xBA"},
        {"a Latin-1 byte", "MIN_TIME=\xE9" "3", "MIN_TIME=" + R + "3", "MIN_TIME=" + R + "3"},
        {"a cut sequence keeps the next character", "\xE2\x82<", R + "&lt;", R + "<"},
        {"a sequence cut at the end", "a\xF0\x9F\x8D", "a" + R, "a" + R},
        {"overlong form", "\xC0\xAF", R + R, R + R},
        {"overlong three-byte form", "\xE0\x80\xAF", R + R + R, R + R + R},
        {"surrogate", "\xED\xA0\x80", R + R + R, R + R + R},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R, R + R + R + R},
        {"a stray continuation byte", "x\x80y", "x" + R + "y", "x" + R + "y"},
        {"control characters", std::string("a\0b\x1B\x7F", 5) + "\xC2\x85", "a" + R + "b" + R + R + R,
         "a" + R + "b" + R + R + R},
        {"whitespace stays", "a\tb\nc\r", "a\tb\nc\r", "a\tb\nc\r"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(HtmlText(c.in), c.html) << c.what;
        EXPECT_EQ(ValidUtf8(c.in), c.utf8) << c.what;
    }
}

// A page with something in every part, and text that tries to be markup.
ReportPage Sample() {
    ReportPage p;
    p.version = "9.8.7";
    p.header.scenario = "Saloon <night>";
    p.header.durationMs = 90000;
    p.header.passRate = 60;
    p.header.seed = 4;
    p.header.settingsPath = "C:\\Games\\Wobble\xE9mere.ini";
    p.header.settingsFound = true;
    p.findings = {{3, Finding::Severity::Error, "unknown key \"<script>alert(1)</script>\" in [GENERAL]", "GENERAL", "", {}},
                  {0, Finding::Severity::Error, "[GENERAL] SING_KEY is missing", "GENERAL", "SING_KEY", 0},
                  {7, Finding::Severity::Warning, "value \"\xE9\" is not a number", "", "", {}}};
    p.changes = {{&AllSettingKeys()[0], 0, 1, {}},
                 {&KeyOf(SettingId::VERY_DRUNK_MIN_TIME), 30, 90, {TuningRowId::FallWalkingVeryDrunk}},
                 {&AllSettingKeys().back(), 12000, 0, {}}};
    const TuningSums sums = [] {
        TuningSums s{};
        s[static_cast<size_t>(TuningRowId::FallWalkingVeryDrunk)] = {4, 240000};
        return s;
    }();
    p.tuning = TuningFigures(std::span(&sums, 1), TargetSet::Shipped);
    p.summary = {{SummaryRowId::FallRiding, 3, 170.0, 5500.0, {}, {}, {}},
                 {SummaryRowId::FallAtBar, 0, -1, -1, {}, {}, {}},
                 {SummaryRowId::VomitPuke, 1, -1, 11200.0, {}, {}, {}}};
    p.bands = {{"below 0.5", 60000, 70000}, {"band 1 (0.5-0.6)", 30000, 20000}};
    p.plotSvg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 10 10\"><title>a\xFF</title></svg>\n";
    p.timeline = {{1000, EventKind::Fall, "FALLS riding, down 5 s, \"<Whoa>\"", 0.93},
                  {2000, EventKind::Vomit, "VOMITS (puke) for 11 s", 0.91}};
    return p;
}

TEST(ReportHtmlPage, EveryPartIsThereInReadingOrderAndFileTextStaysText) {
    const std::string page = RenderReportPage(Sample());
    EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
    EXPECT_EQ(page.substr(page.size() - 8), "</html>\n");
    EXPECT_EQ(ValidUtf8(page), page) << "the page is not clean UTF-8";

    size_t at = 0;
    for (const char* part : {"id=\"findings\"", "id=\"tuning\"", "id=\"summary\"", "id=\"bands\"", "id=\"plot\"", "<svg",
                             "id=\"settings\"", "[GENERAL] ENABLE_FALLING", "id=\"timeline\""}) {
        const size_t found = page.find(part, at);
        ASSERT_NE(found, std::string::npos) << part << " missing or out of order";
        at = found;
    }

    for (const std::string& text : {
             std::string("unknown key &quot;&lt;script&gt;alert(1)&lt;/script&gt;&quot; in [GENERAL]"),
             "value &quot;" + R + "&quot; is not a number",
             "C:\\Games\\Wobble" + R + "mere.ini",
             std::string("Saloon &lt;night&gt;"),
             std::string("FALLS riding, down 5 s, &quot;&lt;Whoa&gt;&quot;"),
             "<title>a" + R + "</title>",
             std::string("<td class=\"key\">[GENERAL] ENABLE_FALLING</td><td class=\"num\">0</td><td class=\"num\">1</td><td></td>"),
             std::string("<td class=\"key\">[VERY_DRUNK] MIN_TIME</td><td class=\"num\">30</td><td class=\"num\">90</td>"
                         "<td>Falls walking very drunk</td>"),
             // A fall a minute against the shipped file's two to four.
             std::string("<tr class=\"outside\"><td>Falls walking very drunk</td><td class=\"num\">every&nbsp;1:00</td>"
                         "<td class=\"target\">every 2 to 4 min <strong>outside</strong></td><td class=\"key\">[VERY_DRUNK] MIN_TIME, MAX_TIME</td>"),
             std::string("2 errors, 1 warning in"),
             std::string("<span class=\"where\">line 7</span>"),
         })
        EXPECT_NE(page.find(text), std::string::npos) << text;

    // A duration shows as the file writes it.
    EXPECT_NE(page.find(std::string("<td class=\"key\">[") + AllSettingKeys().back().section + "] " + AllSettingKeys().back().key +
                        "</td><td class=\"num\">12 s</td>"),
              std::string::npos);

    // What a finding leads to stands beneath it, marked as such; the rest do not.
    const size_t cause = page.find("unknown key &quot;"), consequence = page.find("<li class=\"error consequence\">");
    EXPECT_LT(cause, consequence);
    EXPECT_LT(consequence, page.find("[GENERAL] SING_KEY is missing"));
    EXPECT_LT(page.find("[GENERAL] SING_KEY is missing"), page.find("<li class=\"warning\">"));
    EXPECT_EQ(page.find("consequence\"><span"), page.rfind("consequence\"><span"));

    // Standing alone: nothing to run, fetch or link.
    for (const char* absent : {"<script", "<link", "src=", "url(", "@import", "<img", "<iframe", "https:"})
        EXPECT_EQ(page.find(absent), std::string::npos) << absent;
    EXPECT_NE(page.find("default-src 'none'"), std::string::npos);
}

TEST(ReportHtmlPage, TheCheckSaysWhetherTheFileWasFoundAndHowItFared) {
    struct Case {
        bool found;
        std::vector<Finding> findings;
        const char* state;
        const char* verdict;
    };
    const std::vector<Case> cases = {
        {false, {}, "missing", "No settings file was found at"},
        {true, {}, "clean", "No problems found in"},
        {true, {{2, Finding::Severity::Warning, "w", "", "", {}}}, "warnings", "0 errors, 1 warning in"},
        {true, {{2, Finding::Severity::Note, "n", "", "", {}}}, "clean", "0 errors, 0 warnings, 1 note in"},
        {true, {{2, Finding::Severity::Error, "e", "", "", {}}, {4, Finding::Severity::Error, "f", "", "", {}}}, "errors",
         "2 errors, 0 warnings in"},
    };
    for (const Case& c : cases) {
        ReportPage p = Sample();
        p.header.settingsFound = c.found;
        p.findings = c.findings;
        const std::string page = RenderReportPage(p);
        EXPECT_NE(page.find(std::string("<section id=\"findings\" class=\"") + c.state + "\">"), std::string::npos) << c.state;
        EXPECT_NE(page.find(c.verdict), std::string::npos) << c.state;
    }
}

TEST(ReportHtmlPage, SpreadColumnsAppearOnlyWhenTheFiguresHaveOne) {
    ReportPage one = Sample();
    const std::string single = RenderReportPage(one);
    EXPECT_EQ(single.find("class=\"spread\""), std::string::npos);
    EXPECT_EQ(single.find("Medians of"), std::string::npos);

    ReportPage many = Sample();
    many.header.runs = 20;
    many.summary[0].count = 2.5;
    many.summary[0].countSpread = Spread{.n = 10, .low = 1, .high = 5};
    many.summary[0].intervalSpread = Spread{.n = 10, .low = 40.5, .high = 300};
    many.summary[0].lengthSpread = Spread{.n = 10, .low = 4000, .high = 7260};
    many.summary[2].countSpread = Spread{.n = 10, .low = 0.4, .high = 2.6};
    const std::string page = RenderReportPage(many);
    EXPECT_NE(page.find("Medians of 20 evenings"), std::string::npos);
    for (const char* cell : {"<td class=\"num\">2.5</td><td class=\"spread\">1&thinsp;&ndash;&thinsp;5</td>",
                             "<td class=\"spread\">40.5&nbsp;s&thinsp;&ndash;&thinsp;5:00</td>",
                             "<td class=\"spread\">4&nbsp;s&thinsp;&ndash;&thinsp;7.3&nbsp;s</td>",
                             // a count's range in whole events, as the text gives it
                             "<td class=\"num\">1</td><td class=\"spread\">0&thinsp;&ndash;&thinsp;3</td>",
                             // a row without a spread keeps its columns, empty
                             "<td class=\"num\">0</td><td class=\"spread\"></td>"})
        EXPECT_NE(page.find(cell), std::string::npos) << cell;
}

TEST(ReportHtmlPage, BandTimesAreWholeSecondsThatAddUpToTheEvening) {
    ReportPage p = Sample();
    // 90.6 s of an evening: cut to whole seconds, 30.3 + 30.3 + 30 shows 1:30, a second short.
    p.bands = {{"below 0.5", 30300, 30000}, {"band 1 (0.5-0.6)", 30300, 30000}, {"band 2 (0.6-0.7)", 30000, 30600}};
    const std::string page = RenderReportPage(p);
    for (const char* row : {"<td>below 0.5</td><td class=\"num\">0:31</td><td class=\"num\">0:30</td><td class=\"num plus\">+0:01</td>",
                            "<td>band 1 (0.5-0.6)</td><td class=\"num\">0:30</td><td class=\"num\">0:30</td><td class=\"num \">0:00</td>",
                            "<td>band 2 (0.6-0.7)</td><td class=\"num\">0:30</td><td class=\"num\">0:31</td><td class=\"num minus\">&minus;0:01</td>"})
        EXPECT_NE(page.find(row), std::string::npos) << row;
}

TEST(ReportHtmlPage, ThePlotIsWellFormedWhateverBytesThePathAndNameHave) {
    // A Windows path in the ANSI code page, and a name with markup and a control character: an SVG
    // file with a bad byte is refused whole by the browser, not shown with one odd character.
    EveningPlan plan = ParseScenario(R"({ "timeline": [ { "activity": "walking", "for": 5 } ] })");
    plan.name = "Saloon <night>\x01";
    Report r;
    r.header = HeaderOf(plan, "", "C:\\Jos\xE9\\it's.ini", true);
    r.plan = plan;
    r.with = RunEvening(plan, ProfileFile::FromText(""), true);
    const std::string svg = PlotSvg(r);
    EXPECT_EQ(ValidUtf8(svg), svg);
    EXPECT_NE(svg.find(">Saloon &lt;night&gt;" + R + "</text>"), std::string::npos) << svg.substr(0, 600);
    EXPECT_NE(svg.find("settings: C:\\Jos" + R + "\\it&#39;s.ini"), std::string::npos) << svg.substr(0, 600);
}

// An SVG element with its place and tooltip taken out: what it looks like, wherever it stands.
std::string Look(std::string element) {
    element = std::regex_replace(element, std::regex("<title>.*?</title>"), "");
    element = std::regex_replace(element, std::regex(" (x|y|x1|x2|y1|y2|cx|cy|width|d|points)=\"[^\"]*\""), "");
    return std::regex_replace(element, std::regex("(/>|>.*)$"), "");
}

TEST(ReportHtmlPage, EveryMarkOfThePlotIsInItsLegendDrawnAlike) {
    // One event of each kind the plot marks, and both curves: each mark in the plot (an element with
    // a tooltip, or a curve) must look like one of the legend's, or the legend explains another mark.
    const EveningPlan plan = ParseScenario(R"({ "timeline": [ { "activity": "walking", "for": 60 } ] })");
    Report r;
    r.header = HeaderOf(plan, "", "Wobblemere.ini", true);
    r.plan = plan;
    for (EventKind kind : {EventKind::Fall, EventKind::Vomit, EventKind::Sound, EventKind::Song, EventKind::DrunkSinging,
                           EventKind::BystanderFall, EventKind::BystanderVomit, EventKind::BandHold}) {
        Event e;
        e.atMs = 1000 * static_cast<int64_t>(r.with.events.size() + 1);
        e.kind = kind;
        e.band = 1;
        e.ms = 2000;
        e.drunkenness = 0.7;
        r.with.events.push_back(e);
    }
    r.with.samples = {{0, 0.5f, 0.5f}, {60000, 0.6f, 0.55f}};
    r.without = r.with;
    const std::string svg = PlotSvg(r);

    // The legend: each mark followed by its label, on the last lines.
    const size_t legendAt = svg.rfind(R"(<text x="86.0")");
    ASSERT_NE(legendAt, std::string::npos) << svg;
    const size_t legendStart = svg.rfind('\n', svg.rfind('\n', legendAt) - 1) + 1;
    std::set<std::string> legend;
    std::istringstream legendLines(svg.substr(legendStart));
    for (std::string line; std::getline(legendLines, line);)
        if (line.rfind("<text x=", 0) != 0 || line.find("font-size=\"15\"") != std::string::npos) legend.insert(Look(line));
    for (const char* label : {">drunkenness<", ">drunk-level global<", ">without regulation<", ">hold<", ">fall<", ">vomit<",
                              ">sound<", ">song / drunk line<", ">bystander fall<", ">bystander vomit<"})
        EXPECT_NE(svg.find(label, legendStart), std::string::npos) << label;

    std::istringstream plotLines(svg.substr(0, legendStart));
    int marks = 0;
    for (std::string line; std::getline(plotLines, line);) {
        const bool curve = line.rfind("<polyline", 0) == 0;
        const bool eventMark = line.find("<title>") != std::string::npos && line.find("fill=\"#fafafa\"") == std::string::npos &&
                               line.rfind("<rect", 0) != 0;
        if (!curve && !eventMark) continue;
        ++marks;
        std::string look = Look(line);
        // A curve's legend is a short line of the same stroke.
        if (curve) look = std::regex_replace(look, std::regex("^<polyline fill=\"none\""), "<line");
        EXPECT_TRUE(legend.count(look)) << "not in the legend: " << look;
    }
    EXPECT_EQ(marks, 7 + 3);  // the seven point marks, three curves; the hold is a rect
    const size_t holdAt = svg.find("opacity=\"0.6\"><title>");
    ASSERT_NE(holdAt, std::string::npos);
    EXPECT_TRUE(legend.count(Look(svg.substr(svg.rfind('\n', holdAt) + 1, svg.find('\n', holdAt) - svg.rfind('\n', holdAt) - 1))));
}

TEST(ReportHtmlPage, ARunGivesTheFilesFindingsItsDifferencesAndOnlyThePlayersEvents) {
    const EveningPlan plan = ParseScenario(R"({
      "name": "short",
      "world": { "start_drunkenness": 0.95 },
      "timeline": [ { "activity": "walking", "for": "1:30" } ],
      "crowd": [ { "count": 4 } ]
    })");
    // A switch given as 2 is read as on; the second DRUNK_SOUNDS is never read; a misspelt key.
    const std::string ini =
        "[GENERAL]\nDRUNK_SOUNDS=2\nDRUNK_SOUNDS=0\nSING_KEY=71\nENABLE_VOMITNG=0\n"
        "[VERY_DRUNK]\nMIN_TIME=2\nMAX_TIME=3\nSTAY_DOWN_MIN=2\nSTAY_DOWN_MAX=3\n";
    const SettingsFile settings = SettingsFile::FromText("my.ini", ini);
    const Report r = PreviewEvening(plan, "", settings);
    ASSERT_TRUE(r.without.has_value());
    const RunResult& with = r.with;
    const RunResult& without = *r.without;

    const ReportPage page = PageOfRun(r, settings, "1.0");
    EXPECT_TRUE(page.header.settingsFound);
    EXPECT_EQ(page.header.settingsPath, "my.ini");
    const std::vector<Finding> findings = CheckSettingsText(ini);
    ASSERT_EQ(page.findings.size(), findings.size());
    for (size_t i = 0; i < findings.size(); ++i) EXPECT_EQ(page.findings[i].message, findings[i].message);

    // Changes against the shipped file, as the game reads both: DRUNK_SOUNDS is on in each (the
    // second line of it does not count), so it is no change; the keys the file leaves out read as
    // their built-in defaults, which the shipped file does not keep.
    const std::vector<int32_t> shipped = StoredValues(ProfileFile::FromText(ShippedSettingsText()));
    std::vector<std::string> changed;
    for (const ChangedSetting& c : page.changes) {
        const size_t i = static_cast<size_t>(IdOf(*c.key));
        EXPECT_EQ(c.shipped, shipped[i]) << c.key->key;
        EXPECT_NE(c.value, c.shipped) << c.key->key;
        changed.push_back(std::string(c.key->section) + "." + c.key->key + "=" + SettingValueText(c.key->kind, c.value));
    }
    for (const char* expected : {"GENERAL.SING_KEY=71", "VERY_DRUNK.MIN_TIME=2", "VERY_DRUNK.STAY_DOWN_MIN=2 s", "ON_HORSE.MIN_TIME=0"})
        EXPECT_NE(std::find(changed.begin(), changed.end(), expected), changed.end()) << expected;
    EXPECT_EQ(std::find(changed.begin(), changed.end(), "GENERAL.DRUNK_SOUNDS=1"), changed.end());
    const auto minTime = std::find_if(page.changes.begin(), page.changes.end(),
                                      [](const ChangedSetting& c) { return IdOf(*c.key) == SettingId::VERY_DRUNK_MIN_TIME; });
    ASSERT_NE(minTime, page.changes.end());
    EXPECT_EQ(minTime->rows, std::vector<TuningRowId>{TuningRowId::FallWalkingVeryDrunk});
    EXPECT_EQ(page.tuning.size(), TuningRowCount);

    size_t playerEvents = 0, falls = 0;
    for (const Event& e : with.events) playerEvents += IsPlayerEvent(e);
    ASSERT_EQ(page.timeline.size(), playerEvents);
    for (const ReportEvent& e : page.timeline) {
        EXPECT_NE(e.kind, EventKind::BystanderFall);
        EXPECT_NE(e.kind, EventKind::BystanderVomit);
        falls += e.kind == EventKind::Fall;
    }
    EXPECT_GT(falls, 0u) << "a very drunk walk with falls every few ticks has none";
    EXPECT_EQ(page.summary.size(), Summarise(with).size());
    ASSERT_EQ(page.bands.size(), static_cast<size_t>(BandCount));
    EXPECT_EQ(page.bands[5].withMs, with.bandMs[5]);
    EXPECT_EQ(page.bands[5].withoutMs, without.bandMs[5]);

    const ReportPage missing = PageOfRun(r, SettingsFile::FromText("my.ini", std::nullopt), "1.0");
    EXPECT_FALSE(missing.header.settingsFound);
    EXPECT_TRUE(missing.findings.empty());
    EXPECT_FALSE(missing.changes.empty()) << "the built-in defaults are not the shipped file";

    const SettingsFile asShipped = SettingsFile::FromText("Wobblemere.ini", std::string(ShippedSettingsText()));
    EXPECT_TRUE(PageOfRun(r, asShipped, "1.0").changes.empty());
    // Without a file the page opens with what the game does then, before anything else.
    const std::string html = RenderReportPage(missing);
    EXPECT_NE(html.find("<h1>Wobblemere preview</h1>\n<p class=\"alarm\">" + HtmlText(NoSettingsFileLine("my.ini")) + "</p>"),
              std::string::npos)
        << html.substr(0, 4000);
    EXPECT_EQ(RenderReportPage(page).find("class=\"alarm\""), std::string::npos);
}

}  // namespace
}  // namespace wm::sim
