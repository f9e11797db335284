// The search for settings that meet a player's targets, and what it stands on: the typed targets,
// the targets file, and the file rewritten with only the proposed keys changed. The searches run
// with a reduced measuring effort (the command line's default is larger); every one is seeded.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <sstream>

#include "config/settings_check.h"
#include "simulator/find_settings.h"
#include "simulator/shipped_settings.h"

namespace wm::sim {
namespace {

// The reduced measuring effort every search in this file uses, kept small so each seeded search
// finishes quickly in the dev build.
constexpr MeasureEffort TestEffort{4, 12};

// The searches that prove figures are met simulate some hundred evenings each: in the dev build.
// Under the sanitizers (thirty times slower) the whole search runs through the JSON entry's test.
#ifdef WOBBLEMERE_SANITIZER_BUILD
#define SKIP_UNDER_SANITIZERS() GTEST_SKIP() << "runs in the dev build; the sanitizer build searches in FindSettingsJson's test"
#else
// In the dev build the macro is an empty expression statement, so the search tests run in full.
#define SKIP_UNDER_SANITIZERS() (void)0
#endif

// Each call builds its own std::string, so a request owns its settings text and a test can compare
// proposedText with it by value.
std::string Shipped() { return std::string(ShippedSettingsText()); }

PlayerTarget Target(TuningRowId row, const std::string& text) {
    std::string problem;
    const std::optional<PlayerTarget> t = ParseTarget(row, text, problem);
    // A target that fails to parse records a non-fatal failure showing the text and the parser's
    // reason, rather than stopping the test.
    EXPECT_TRUE(t) << text << ": " << problem;
    // On failure a default PlayerTarget comes back, so the calling test goes on and reports its
    // other checks too.
    return t.value_or(PlayerTarget{});
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // Splits on '\n' only: a final newline adds no empty last line, and a '\r' stays in its line.
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    return lines;
}

// ---- Targets as typed ----

TEST(TypedTargets, ReadInTheRowsUnit) {
    using R = TuningRowId;
    // Each row gives the expected range and aim in the row's own unit. Intervals widen by a tenth
    // each way ("every 3:00" gives 2.7 to 3.3 minutes). A rate is turned into its interval ("20 an
    // hour" is every 3 minutes). Vomiting reads per hour, so "every 15 min" is 4 an hour, 3.6 to
    // 4.4. "At most" starts at 0 and aims at eight tenths of the bound (8% aims at 6.4).
    struct Case {
        R row;
        const char* text;
        double low, high, aim;
    } cases[] = {
        {R::FallWalkingVeryDrunk, "every 3:00", 2.7, 3.3, 3},
        {R::FallWalkingVeryDrunk, "Every 2 to 4 min", 2, 4, 3},
        {R::FallWalkingVeryDrunk, "every 90 s", 1.35, 1.65, 1.5},
        {R::FallWalkingVeryDrunk, "every 2-4", 2, 4, 3},
        {R::FallWalkingVeryDrunk, "20 an hour", 2.7, 3.3, 3},
        {R::DrunkSounds, "every 60 s", 54, 66, 60},
        {R::DrunkSounds, "every 1:00", 54, 66, 60},
        {R::DownVeryDrunkOnFoot, "at most 8%", 0, 8, 6.4},
        {R::DownVeryDrunkOnFoot, "4 to 8%", 4, 8, 6},
        {R::VomitingVeryDrunk, "3 an hour", 2.7, 3.3, 3},
        {R::VomitingVeryDrunk, "every 15 min", 3.6, 4.4, 4},
        {R::VomitingVeryDrunk, "at most 4 an hour", 0, 4, 3.2},
    };
    for (const Case& c : cases) {
        const PlayerTarget t = Target(c.row, c.text);
        // A tolerance of 1e-9 absorbs the floating arithmetic of unit conversion, such as 90 s
        // becoming 1.5 minutes.
        EXPECT_NEAR(t.range.low, c.low, 1e-9) << c.text;
        EXPECT_NEAR(t.range.high, c.high, 1e-9) << c.text;
        EXPECT_NEAR(t.aim, c.aim, 1e-9) << c.text;
    }
}

TEST(TypedTargets, ABadTargetSaysWhatWorks) {
    using R = TuningRowId;
    // Covers empty and vague text, an unknown unit, a percentage on an interval row, an interval
    // on a percentage row, over 100%, a zero interval, mixed units and a zero bound. The two
    // adjacent literals join into "every 3 min to 4 s".
    const std::pair<R, const char*> bad[] = {
        {R::FallWalkingVeryDrunk, ""},          {R::FallWalkingVeryDrunk, "often"},
        {R::FallWalkingVeryDrunk, "every 3 bananas"}, {R::FallWalkingVeryDrunk, "8%"},
        {R::DownVeryDrunkOnFoot, "every 3:00"},  {R::DownVeryDrunkOnFoot, "150%"},
        {R::FallWalkingVeryDrunk, "every 0 s"},  {R::FallWalkingVeryDrunk, "every 3"
                                                                           " min to 4 s"},
        {R::FallWalkingVeryDrunk, "every 3 to 0 min"}, {R::DrunkSounds, "every 0 to 60 s"},
    };
    for (const auto& [row, text] : bad) {
        std::string problem;
        EXPECT_FALSE(ParseTarget(row, text, problem)) << text;
        // Each refusal must contain "write", the word that starts the parser's hint at a form that
        // works.
        EXPECT_NE(problem.find("write"), std::string::npos) << problem;
    }
}

TEST(TargetsFile, NamesTheLineOfEachProblem) {
    // CRLF endings, a ';' comment, a blank line and '=' with or without spaces are all accepted,
    // and the targets keep the file's order.
    const TargetsFile ok = ParseTargetsFile("; mine\r\n[targets]\r\nfall_walking_very_drunk = every 3:00\r\n\r\ndrunk_sounds=every 60 s\r\n");
    ASSERT_TRUE(ok.problems.empty());
    ASSERT_EQ(ok.targets.size(), 2u);
    EXPECT_EQ(ok.targets[0].row, TuningRowId::FallWalkingVeryDrunk);

    const TargetsFile bad = ParseTargetsFile(
        "[targets]\nfall_walking_very_drunk = every 3:00\nfalls_walking = every 2:00\nfall_walking_very_drunk = every 4:00\n"
        "drunk_sounds = sometimes\n[other]\n");
    ASSERT_EQ(bad.problems.size(), 4u);
    // rfind with position 0 is a prefix test, so the problem text may go on after the quoted
    // words.
    EXPECT_EQ(bad.problems[0].rfind("line 3: no figure is named \"falls_walking\"", 0), 0u) << bad.problems[0];
    EXPECT_EQ(bad.problems[1].rfind("line 4: fall_walking_very_drunk has a target already, on line 2", 0), 0u) << bad.problems[1];
    EXPECT_EQ(bad.problems[2].rfind("line 5: ", 0), 0u) << bad.problems[2];
    EXPECT_EQ(bad.problems[3].rfind("line 6: ", 0), 0u) << bad.problems[3];
    EXPECT_TRUE(bad.targets.empty());
}

// ---- The search ----

// Every key the proposal changes is a "Set by" key of a figure asked about, and the proposed file
// differs from the player's on those keys' lines only.
void ExpectOnlySetByKeysChanged(const Proposal& p, const std::string& original) {
    std::set<SettingId> allowed;
    // Only reachable answers contribute keys, so a change to a key of an unreachable figure fails
    // the check.
    for (const TargetAnswer& a : p.answers)
        if (a.reachable)
            for (SettingId k : TuningKeys(a.target.row)) allowed.insert(k);
    for (const KeyChange& c : p.changes) EXPECT_TRUE(allowed.count(c.key)) << KeyText(c.key);
    const std::vector<std::string> a = Lines(original), b = Lines(p.proposedText);
    // The rewrite must neither add nor remove lines.
    ASSERT_EQ(a.size(), b.size());
    size_t differing = 0;
    // Each bool adds 0 or 1. With the count of changes, this means each change rewrites exactly
    // one line and no other line differs.
    for (size_t i = 0; i < a.size(); ++i) differing += a[i] != b[i];
    EXPECT_EQ(differing, p.changes.size());
}

TEST(FindSettings, AnImpossibleTargetIsAnsweredPlainlyAndChangesNothing) {
    SKIP_UNDER_SANITIZERS();
    FindRequest r;
    r.settingsText = Shipped();
    r.effort = TestEffort;
    // No setting can make running falls this frequent, because each fall plus time down and
    // getting up takes longer than five seconds.
    r.targets = {Target(TuningRowId::FallRunningVeryDrunk, "every 0:05")};
    const Proposal p = FindSettings(r);
    ASSERT_TRUE(p.problem.empty()) << p.problem;
    ASSERT_EQ(p.answers.size(), 1u);
    EXPECT_FALSE(p.answers[0].reachable);
    EXPECT_FALSE(p.answers[0].met);
    EXPECT_NE(p.answers[0].why.find("Falls running very drunk, every 0:05 cannot be reached"), std::string::npos) << p.answers[0].why;
    EXPECT_NE(p.answers[0].why.find("a fall, the time down and getting up take at least"), std::string::npos);
    EXPECT_TRUE(p.changes.empty());
    // With nothing reachable, the proposal is the player's text byte for byte.
    EXPECT_EQ(p.proposedText, r.settingsText);
}

TEST(FindSettings, FewerFallsAndBystandersVomitingHalfAsOftenInOneSearch) {
    SKIP_UNDER_SANITIZERS();
    FindRequest r;
    r.settingsText = Shipped();
    r.effort = TestEffort;
    // Three figures in one search. Only the fall target must be met, and the bystander targets may
    // instead explain why they are not.
    r.targets = {Target(TuningRowId::FallWalkingVeryDrunk, "every 3:00"),
                 Target(TuningRowId::BystanderVomitsModerately, "every 21 min"),
                 Target(TuningRowId::BystanderVomitsVery, "every 18 min")};
    const Proposal p = FindSettings(r);
    ASSERT_TRUE(p.problem.empty()) << p.problem;
    for (const TargetAnswer& a : p.answers) EXPECT_TRUE(a.met || !a.why.empty()) << TuningInfo(a.target.row).label;
    EXPECT_TRUE(p.answers[0].met) << p.answers[0].why;
    ExpectOnlySetByKeysChanged(p, r.settingsText);
}

TEST(FindSettings, FromTheShippedFileToTheWildPresetsFigures) {
    SKIP_UNDER_SANITIZERS();
    FindRequest r;
    r.settingsText = Shipped();
    r.effort = TestEffort;
    // TargetOf gives nothing for rows without a Wild figure; those rows are skipped. TargetText
    // writes a figure that Target parses back, so this also checks that the parser reads what the
    // program writes.
    for (const TuningRowInfo& info : TuningRowTable) {
        const std::optional<TuningTarget> t = TargetOf(info.id, TargetSet::Wild);
        if (!t) continue;
        r.targets.push_back(Target(info.id, TargetText(info.id, *t)));
    }
    const Proposal p = FindSettings(r);
    ASSERT_TRUE(p.problem.empty()) << p.problem;
    // Verified on seeds the search never used.
    ASSERT_NE(r.verifySeed, r.searchSeed);
    for (const TargetAnswer& a : p.answers) EXPECT_TRUE(a.met) << TuningInfo(a.target.row).label << ": " << a.why;
    ExpectOnlySetByKeysChanged(p, r.settingsText);
}

TEST(FindSettings, FromEveryTimingZeroToTheShippedTargetsInAFileThatChecksClean) {
    SKIP_UNDER_SANITIZERS();
    // The shipped file with every timing of the figures at 0, as the game reads a file without them.
    std::vector<ValueChange> zeros;
    // Every Set-by key of every row is set to 0.
    for (const TuningRowInfo& info : TuningRowTable)
        for (SettingId k : TuningKeys(info.id)) zeros.push_back({k, 0});
    std::string problem;
    FindRequest r;
    // value() throws if WithValues cannot rewrite the file, and problem then holds the reason.
    r.settingsText = WithValues(Shipped(), zeros, problem).value();
    r.effort = TestEffort;
    for (const TuningRowInfo& info : TuningRowTable) {
        const std::optional<TuningTarget> t = TargetOf(info.id, TargetSet::Shipped);
        if (!t) continue;
        r.targets.push_back(Target(info.id, TargetText(info.id, *t)));
    }
    const Proposal p = FindSettings(r);
    ASSERT_TRUE(p.problem.empty()) << p.problem;
    for (const TargetAnswer& a : p.answers) EXPECT_TRUE(a.met || !a.why.empty()) << TuningInfo(a.target.row).label;
    // Whatever was proposed must pass the settings check with no Error findings, even starting
    // from all zeros.
    for (const Finding& f : CheckSettingsText(p.proposedText))
        EXPECT_NE(f.severity, Finding::Severity::Error) << f.message;
    int met = 0;
    for (const TargetAnswer& a : p.answers) met += a.met;
    // The size is cast before subtracting, so an empty answer list gives -1 rather than wrapping
    // an unsigned value. All but one shipped target must be met.
    EXPECT_GE(met, static_cast<int>(p.answers.size()) - 1);
}

TEST(FindSettingsJson, SameRequestSameBytesAndBadRequestsAnsweredNotThrown) {
    // No SKIP here, so this search also runs under the sanitizers.
    const std::string request =
        nlohmann::json{{"settings", Shipped()}, {"targets", {{"drunk_sounds", "every 60 s"}}}, {"effort", {{"evenings", 2}, {"minutes", 6}}}}.dump();
    // The same request twice must give identical bytes, which depends on the search being seeded.
    const std::string a = FindSettingsJson(request), b = FindSettingsJson(request);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(nlohmann::json::parse(a).at("ok").get<bool>());
    // Each bad request must come back as ok false with problems: an empty body, an array, a
    // non-string settings value, an unknown figure and an unreadable target. An exception escaping
    // FindSettingsJson would fail the test.
    for (const char* bad : {"", "[]", "{\"settings\":1}", "{\"settings\":\"\",\"targets\":{\"nope\":\"every 3:00\"}}",
                            "{\"settings\":\"\",\"targets\":{\"drunk_sounds\":\"loud\"}}"}) {
        const nlohmann::json j = nlohmann::json::parse(FindSettingsJson(bad));
        EXPECT_FALSE(j.at("ok").get<bool>()) << bad;
        EXPECT_FALSE(j.at("problems").empty()) << bad;
    }
}

// ---- The search in steps ----

// Runs a measurement's evenings as a page's workers might: the last first, each put back in its place.
std::vector<TuningSums> RunBackwards(const SearchMeasurement& m) {
    // The settings are read once and shared by all the evenings.
    const ProfileFile settings = ProfileFile::FromText(m.settingsText);
    std::vector<TuningSums> sums(m.evenings.size());
    // The `i-- > 0` loop runs from the last index down to 0 and does nothing for an empty list.
    // Each result goes to its own index, so the sums keep the requested order whatever order the
    // evenings ran in.
    for (size_t i = m.evenings.size(); i-- > 0;) sums[i] = RunSituationEvening(settings, m.evenings[i]);
    return sums;
}

std::string SmallRequest() {
    // Two short evenings keep the stepwise search fast enough to run under the sanitizers.
    return nlohmann::json{{"settings", Shipped()},
                          {"targets", {{"drunk_sounds", "every 60 s"}}},
                          {"effort", {{"evenings", 2}, {"minutes", 2}}}}
        .dump();
}

TEST(SearchInSteps, BeginAndFeedGiveFindSettingsJsonsBytesAndRefuseSumsThatDoNotFit) {
    std::optional<SettingsSearch> search;
    // Feeding before any search has begun is refused, not thrown.
    EXPECT_FALSE(nlohmann::json::parse(FeedSearchJson(search, "[]")).at("ok").get<bool>()) << "nothing begun";

    nlohmann::json step = nlohmann::json::parse(BeginSearchJson(SmallRequest(), search));
    ASSERT_TRUE(search);
    const int total = step.at("total").get<int>();
    EXPECT_EQ(step.at("done").get<int>(), 0);
    std::string answer;
    int measurements = 0;
    // At most 8 rounds, ending when a step carries "proposal". The counter advances after each
    // feed, so it counts the sums fed.
    for (; measurements < 8 && !step.contains("proposal"); ++measurements) {
        SearchMeasurement m{step.at("settings").get<std::string>(), {}};
        // Each evening is rebuilt from its situation, minutes and seed, as a worker outside the
        // process would receive it.
        for (const nlohmann::json& e : step.at("evenings"))
            m.evenings.push_back({static_cast<FigureSituation>(e.at("situation").get<int>()), e.at("minutes").get<int>(),
                                  e.at("seed").get<uint32_t>()});
        nlohmann::ordered_json sums = nlohmann::ordered_json::array();
        for (const TuningSums& s : RunBackwards(m)) sums.push_back(TuningSumsJson(s));
        // Sums that do not fit the evenings asked for are refused, and the search waits for the right ones.
        nlohmann::ordered_json shortOne = sums;
        // Dropping the last element gives sums one short of the evenings asked for.
        shortOne.erase(shortOne.size() - 1);
        // An array one short, an object, an array of numbers and text that is not JSON are all
        // refused. The correct sums fed next are still accepted, so a refusal leaves the search
        // where it was.
        for (const std::string& bad : {shortOne.dump(), std::string("{}"), std::string("[1,2]"), std::string("not json")})
            EXPECT_FALSE(nlohmann::json::parse(FeedSearchJson(search, bad)).at("ok").get<bool>()) << bad;
        answer = FeedSearchJson(search, sums.dump());
        step = nlohmann::json::parse(answer);
        if (!step.contains("proposal")) {
            // Progress never passes the total announced at the start.
            EXPECT_LE(step.at("done").get<int>(), total);
        }
    }
    ASSERT_TRUE(step.contains("proposal"));
    // At least three rounds: measuring before, at least one trial, and verifying after.
    EXPECT_GE(measurements, 3) << "the figures before, at least one step, the figures after";
    EXPECT_FALSE(search) << "a search that has answered is no longer held";
    const std::string whole = FindSettingsJson(SmallRequest());
    // The stepwise answer must wrap FindSettingsJson's bytes exactly, even though every evening
    // was run last-first.
    EXPECT_EQ(answer, "{\"proposal\":" + whole + "}");

    // A bad request ends at once, its answer the one FindSettingsJson gives.
    const std::string bad = BeginSearchJson("{\"settings\":1}", search);
    // A request that fails to parse never holds a search; its proposal comes back from Begin at
    // once.
    EXPECT_EQ(bad, "{\"proposal\":" + FindSettingsJson("{\"settings\":1}") + "}");
    EXPECT_FALSE(search);
}

TEST(SearchInSteps, CancelledBetweenEveningsProposesNothing) {
    FindRequest r;
    r.settingsText = Shipped();
    r.targets = {Target(TuningRowId::DrunkSounds, "every 60 s")};
    r.effort = {2, 6};
    // The loop is meant to check this flag between evenings.
    std::atomic<bool> cancel{false};
    int calls = 0;
    // `==` binds tighter than `=`, so the flag turns true on the third progress call only.
    const Proposal p = FindSettings(r, [&](double) { cancel = ++calls == 3; }, &cancel);
    EXPECT_TRUE(p.cancelled);
    EXPECT_TRUE(p.changes.empty());
    // A cancelled search leaves proposedText empty, unlike an unreachable target, which returns
    // the player's text.
    EXPECT_TRUE(p.proposedText.empty());
    // A fourth progress call would mean an evening ran after the cancel.
    EXPECT_EQ(calls, 3) << "no evening after the cancel";
}

}  // namespace
}  // namespace wm::sim
