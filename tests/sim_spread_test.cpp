// Many evenings: the percentile arithmetic, the rates per drunk bystander, the figures' trip through
// a child process, and the comparison of two settings files.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "simulator/spread.h"

namespace wm::sim {
namespace {

// Values are sorted, then read at rank share times (n minus 1), interpolating between neighbours.
// With one to ten at 0.1 the rank is 0.9, giving 1.9. With {-2, 4} at 0.25 it gives -2 + 0.25 × 6
// = -0.5. A single value is the answer at any share.
TEST(Spread, PercentilesInterpolateBetweenTheNearestRanks) {
    struct Case {
        std::vector<double> values;
        double share, expected;
    };
    const std::vector<double> oneToTen = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const Case cases[] = {
        {{5}, 0.1, 5},           {{5}, 0.9, 5},           {{1, 2}, 0.1, 1.1},     {{1, 2}, 0.5, 1.5},
        {{1, 2}, 0.9, 1.9},      {{3, 1, 2}, 0.5, 2},     {{3, 1, 2}, 0.1, 1.2},  {{3, 1, 2}, 0.9, 2.8},
        {oneToTen, 0.1, 1.9},    {oneToTen, 0.5, 5.5},    {oneToTen, 0.9, 9.1},   {oneToTen, 0.0, 1},
        {oneToTen, 1.0, 10},     {{7, 7, 7, 100}, 0.5, 7}, {{-2, 4}, 0.25, -0.5},
    };
    for (const Case& c : cases) {
        std::ostringstream what;
        for (double v : c.values) what << v << " ";
        what << "at " << c.share;
        // The failure message lists the values and the share, since the cases are otherwise
        // unnamed.
        EXPECT_NEAR(Percentile(c.values, c.share), c.expected, 1e-12) << what.str();
    }
    // Sorted, the values are 0, 5, 10, 15, 20. Low is the 10% point (rank 0.4, value 2) and high
    // is the 90% point (rank 3.6, value 18).
    const Spread s = SpreadOf({10, 0, 5, 20, 15});
    EXPECT_EQ(s.n, 5);
    EXPECT_DOUBLE_EQ(s.median, 10);
    EXPECT_DOUBLE_EQ(s.low, 2);
    EXPECT_DOUBLE_EQ(s.high, 18);
    // An empty list gives a spread of zero evenings rather than failing.
    EXPECT_EQ(SpreadOf({}).n, 0);
}

TEST(Spread, AChangeIsBeyondTheSpreadWhenEachMedianLiesOutsideTheOthersRange) {
    // Builds a spread directly from its three points, with ten evenings so it counts as measured.
    auto spread = [](double low, double median, double high) {
        Spread s;
        s.n = 10;
        s.low = low;
        s.median = median;
        s.high = high;
        return s;
    };
    struct Case {
        const char* what;
        Spread a, b;
        bool beyond;
    };
    const Case cases[] = {
        {"far apart", spread(3, 5, 7), spread(10, 12, 14), true},
        {"far apart, downwards", spread(10, 12, 14), spread(3, 5, 7), true},
        {"ranges overlap, medians outside", spread(3, 5, 9), spread(6, 10, 14), true},
        {"B's median inside A's range", spread(3, 5, 12), spread(6, 10, 14), false},
        {"A's median inside B's range", spread(3, 8, 9), spread(6, 10, 14), false},
        {"the same", spread(3, 5, 7), spread(3, 5, 7), false},
        {"no spread, one apart", spread(2, 2, 2), spread(3, 3, 3), true},
    };
    for (const Case& c : cases) EXPECT_EQ(BeyondSpread(c.a, c.b), c.beyond) << c.what;
    Spread none;
    // A default Spread is never beyond anything.
    EXPECT_FALSE(BeyondSpread(none, spread(3, 5, 7)));
}

TEST(Spread, BystanderRowsAreRatedPerHourOfDrunkBystanderTimeAtTheirLevel) {
    // Index 0 holds the moderately drunk time and index 1 the very drunk time. Each bystander row
    // divides by its own level's hours: 6 falls in half an hour is 12 an hour, and 6 in three
    // hours is 2.
    const std::array<int64_t, 2> drunkMs = {3 * 3600000LL, 1800000};  // 3 h moderately, 30 min very drunk
    struct Case {
        SummaryRowId id;
        int count;
        std::optional<double> perHour;
    };
    const Case cases[] = {
        {SummaryRowId::BystanderFallsVery, 6, 12.0},
        {SummaryRowId::BystanderVomitsVery, 0, 0.0},
        {SummaryRowId::BystanderFallsModerately, 6, 2.0},
        {SummaryRowId::BystanderVomitsModerately, 9, 3.0},
        {SummaryRowId::FallVeryWalking, 6, std::nullopt},
        {SummaryRowId::AirRagdollBystanders, 6, std::nullopt},
    };
    for (const Case& c : cases) {
        SummaryRow row;
        row.id = c.id;
        row.count = c.count;
        EXPECT_EQ(PerBystanderPerHour(row, drunkMs), c.perHour) << RowInfo(c.id).name;
    }
    SummaryRow row;
    row.id = SummaryRowId::BystanderFallsVery;
    row.count = 2;
    // With no very drunk time, the rate is absent rather than a division by zero.
    EXPECT_EQ(PerBystanderPerHour(row, {3600000, 0}), std::nullopt);  // nobody was very drunk

    // As shown: a higher rate is a shorter time, and no event at all is "never", with no "every".
    EXPECT_EQ(PerBystanderText(SpreadOf({4.0, 8.0, 12.0})), "every 7:30 (5:21-12:30)");
    // A median rate of 0 prints as "never" with no "every". The 90% rate of 4.8 gives 12:30 and
    // the 10% rate of 0 gives "never".
    EXPECT_EQ(PerBystanderText(SpreadOf({0.0, 0.0, 6.0})), "never (12:30-never)");
    EXPECT_EQ(PerBystanderText(SpreadOf({})), "");
}

EveningFigures Figures(uint32_t seed, int falls, double interval) {
    EveningFigures f;
    f.seed = seed;
    f.durationMs = 3600000;
    // A mean length of 6250.5 ms exercises the rounding of fractional milliseconds.
    SummaryRow fallsRow{SummaryRowId::FallVeryWalking, falls, interval, 6250.5};
    // 0.1 + 0.2 is not exactly 0.3 in binary, so the round trip must keep every bit. A mean of -1
    // stands for no lengths.
    SummaryRow soundsRow{SummaryRowId::Sounds, 40, 0.1 + 0.2, -1.0};
    f.rows = {fallsRow, soundsRow};
    f.bandMs = {1000000, 500000, 500000, 500000, 500000, 600000};
    // An odd millisecond count checks that the integers are not rounded through seconds.
    f.drunkBystanderMs = {7200001, 12345};
    return f;
}

TEST(Spread, FiguresComeBackFromJsonExactly) {
    // A seed above the signed 32-bit range and an interval of one third test unsigned and exact
    // double transport.
    const EveningFigures f = Figures(4000000000u, 17, 1.0 / 3.0);
    const EveningFigures back = FiguresFromJson(nlohmann::json::parse(FiguresJson(f).dump()));
    EXPECT_EQ(back.seed, f.seed);
    EXPECT_EQ(back.durationMs, f.durationMs);
    EXPECT_EQ(back.bandMs, f.bandMs);
    EXPECT_EQ(back.drunkBystanderMs, f.drunkBystanderMs);
    ASSERT_EQ(back.rows.size(), f.rows.size());
    for (size_t i = 0; i < f.rows.size(); ++i) {
        EXPECT_EQ(back.rows[i].id, f.rows[i].id);
        EXPECT_EQ(back.rows[i].count, f.rows[i].count);
        EXPECT_EQ(back.rows[i].meanIntervalSeconds, f.rows[i].meanIntervalSeconds);  // bit for bit
        EXPECT_EQ(back.rows[i].meanMs, f.rows[i].meanMs);
    }
    // A record missing required fields throws the library's exception instead of yielding default
    // figures.
    EXPECT_THROW(FiguresFromJson(nlohmann::json::parse(R"({"seed": 1})")), nlohmann::json::exception);
    // A row is known by its name: one the program does not know is malformed, not a new row.
    nlohmann::json renamed = nlohmann::json::parse(FiguresJson(f).dump());
    renamed["summary"][1]["name"] = "no_such_row";
    EXPECT_THROW(FiguresFromJson(renamed), nlohmann::json::exception);
}

TEST(Spread, TheComparisonShowsBothSidesTheChangeAndMarksOnlyChangesBeyondTheSpread) {
    EveningPlan plan;
    plan.name = "test evening";
    plan.durationMs = 3600000;
    std::vector<EveningFigures> a, b;
    for (uint32_t k = 0; k < 10; ++k) {
        // Ten evenings with falls 1 to 10 in A and 20 to 29 in B, so the count change is +19 and
        // lies beyond the spread.
        a.push_back(Figures(1 + k, 1 + static_cast<int>(k), 60));   // falls 1..10: median 5.5, range 2-9
        b.push_back(Figures(1 + k, 20 + static_cast<int>(k), 30));  // falls 20..29: median 24.5
        // Every evening the same, so any change at all lies beyond the spread: under a second it
        // still prints as none and takes no mark.
        b.back().bandMs[1] -= 600;
        b.back().bandMs[2] += 400;
        b.back().bandMs[3] += 2000;
    }
    std::ostringstream out;
    WriteCompare(out, HeaderOf(plan, "", "a.ini", true, 10), a, HeaderOf(plan, "", "b.ini", true, 10), b);
    const std::string text = out.str();
    auto lineOf = [&](const std::string& label) {
        const size_t at = text.find(label);
        if (at == std::string::npos) return std::string();
        // When the label is on the first line, rfind gives npos and npos + 1 wraps to 0, the start
        // of the text.
        const size_t start = text.rfind('\n', at) + 1;
        return text.substr(start, text.find('\n', at) - start);
    };
    EXPECT_NE(text.find("A: a.ini"), std::string::npos) << text;
    EXPECT_NE(text.find("B: b.ini"), std::string::npos);
    EXPECT_NE(text.find("10 evenings each on seeds 1 to 10"), std::string::npos) << text;
    const std::string falls = lineOf("very drunk, walking");
    EXPECT_NE(falls.find("5.5 (2-9)"), std::string::npos) << falls;
    // The 10% and 90% points of 20 to 29 are 20.9 and 28.1, printed as whole numbers.
    EXPECT_NE(falls.find("24.5 (21-28)"), std::string::npos) << falls;
    EXPECT_NE(falls.find("+19 *"), std::string::npos) << falls;
    const std::string sounds = lineOf("all lines");
    EXPECT_NE(sounds.find("40 (40-40)"), std::string::npos) << sounds;
    EXPECT_EQ(sounds.find('*'), std::string::npos) << sounds;
    // The sounds are 40 on both sides, so the change prints as 0 with no mark.
    EXPECT_NE(sounds.find(" 0"), std::string::npos) << sounds;
    for (const char* band : {"band 1 (0.5-0.6)", "band 2 (0.6-0.7)"}) {
        const std::string line = lineOf(band);
        EXPECT_NE(line.find(" 0:00"), std::string::npos) << line;
        EXPECT_EQ(line.find("-0:00"), std::string::npos) << line;
        EXPECT_EQ(line.find('*'), std::string::npos) << line;
    }
    EXPECT_NE(lineOf("band 3 (0.7-0.8)").find("+0:02 *"), std::string::npos) << lineOf("band 3 (0.7-0.8)");

    std::ostringstream json;
    WriteCompareJson(json, HeaderOf(plan, "", "a.ini", true, 10), a, HeaderOf(plan, "", "b.ini", true, 10), b);
    const nlohmann::json j = nlohmann::json::parse(json.str());
    EXPECT_EQ(j["a"]["evenings"].size(), 10u);
    EXPECT_EQ(j["b"]["summary"][0]["count"]["median"], 24.5);
    // changes[0] is the falls row; changes[1] is the unchanged sounds row, marked not beyond.
    EXPECT_EQ(j["changes"][0]["count_change"], 19);
    EXPECT_EQ(j["changes"][0]["beyond_spread"], true);
    EXPECT_EQ(j["changes"][1]["beyond_spread"], false);
}

}  // namespace
}  // namespace wm::sim
