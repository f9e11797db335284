// How the simulator writes its figures: the one set of formatters every view uses, and the text
// table lines. The same figure must read the same in the text, the spread and the report page;
// only the marks around it may differ.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "simulator/format.h"

namespace wm::sim {
namespace {

TEST(SimFormat, FiguresReadTheSameInEveryViewButForTheirMarks) {
    struct Case {
        std::string got, plain;
    };
    const Case cases[] = {
        {Clock(0), "0:00"},
        {Clock(59999), "0:59"},
        {Clock(3599999), "59:59"},
        {Clock(3600000), "1:00:00"},
        {Clock(36000000 + 61000), "10:01:01"},
        {SignedClock(65000), "+1:05"},
        {SignedClock(-30000), "-0:30"},
        {SignedClock(0), "0:00"},
        {SignedClock(-999), "0:00"},  // never "-0:00"
        {SignedClock(999), "0:00"},
        {SignedClock(-1000), "-0:01"},
        {LengthText(4000), "4 s"},
        {LengthText(4400), "4.4 s"},
        {LengthText(0), "0 s"},
        {MeanLengthText(3999.6), "4 s"},  // rounded to the millisecond first
        {MeanLengthText(6250.5), "6.3 s"},
        {MeanLengthText(-1), "-"},
        {IntervalText(12.46), "12.5 s"},
        {IntervalText(59.94), "59.9 s"},
        {IntervalText(60), "1:00"},
        {IntervalText(90.4), "1:30"},
        {IntervalText(-1), "-"},
        {CountText(3), "3"},
        {CountText(2.5), "2.5"},
        {CountText(0), "0"},
        {SignedNumber(19, 1), "+19"},
        {SignedNumber(-2.5, 1), "-2.5"},
        {SignedNumber(-0.01, 1), "0"},
        {SignedNumber(0.01, 1), "0"},
        {PlainNumber(0.1 + 0.2), "0.3"},
        {PlainNumber(1e21, 0), "1000000000000000000000"},
        {TimeBetween(8), "7:30"},
        {TimeBetween(0), "never"},
        {EveryText(120), "every 30.0 s"},
        {EveryText(0), "never"},
        {Counted(1, "error", "errors"), "1 error"},
        {Counted(0, "error", "errors"), "0 errors"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.plain);

    // The page writes the same figures with its own marks.
    EXPECT_EQ(LengthText(4400, HtmlMarks), "4.4&nbsp;s");
    EXPECT_EQ(MeanLengthText(-1, HtmlMarks), "&ndash;");
    EXPECT_EQ(IntervalText(12.46, HtmlMarks), "12.5&nbsp;s");
    EXPECT_EQ(IntervalText(-1, HtmlMarks), "&ndash;");
    EXPECT_EQ(SignedClock(-30000, HtmlMarks), "&minus;0:30");
}

TEST(SimFormat, TableLinesPadEachCellNeverCutOneAndEndWithoutSpaces) {
    constexpr TextColumn columns[] = {{6, true, 2}, {5}, {0, true, 2}};
    EXPECT_EQ(TableLine(columns, {"ab", "1", "every 5:00"}), "  ab         1  every 5:00\n");
    EXPECT_EQ(TableLine(columns, {"ab", "1", ""}), "  ab         1\n");
    EXPECT_EQ(TableLine(columns, {"toolongforit", "123456"}), "  toolongforit 123456\n");
    EXPECT_EQ(TableLine(columns, {}), "\n");

    std::string last;
    std::vector<std::string> shown;
    for (const char* group : {"falls", "falls", "vomits", "falls"}) shown.emplace_back(GroupCell(last, group));
    EXPECT_EQ(shown, (std::vector<std::string>{"falls", "", "vomits", "falls"}));
}

TEST(SimFormat, WholeSecondsAddUpToTheRoundedWhole) {
    struct Case {
        std::vector<int64_t> ms;
        std::vector<int64_t> seconds;
    };
    const Case cases[] = {
        {{1500, 1500}, {2, 1}},                     // 3 s: the tie goes to the first
        {{999, 999, 1002}, {1, 1, 1}},              // 3 s, none truncated away
        {{280200, 279400, 279800, 279900, 280000, 2200700}, {280, 279, 280, 280, 280, 2201}},
        {{400, 400, 400}, {1, 0, 0}},               // 1.2 s rounds to 1
        {{600, 600}, {1, 0}},                       // 1.2 s rounds to 1
        {{990, 990}, {1, 1}},                       // 1.98 s rounds to 2
        {{0, 0, 3000}, {0, 0, 3}},
        {{}, {}},
    };
    for (const Case& c : cases) {
        const std::vector<int64_t> got = WholeSecondsAddingUp(c.ms);
        EXPECT_EQ(got, c.seconds);
        int64_t total = 0, sum = 0;
        for (int64_t v : c.ms) total += v;
        for (int64_t v : got) sum += v;
        EXPECT_EQ(sum, (total + 500) / 1000);
    }
}

}  // namespace
}  // namespace wm::sim
