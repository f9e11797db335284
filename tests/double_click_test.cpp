// wobblemere-sim.exe double-clicked or with a file dropped on it: which file it previews, where the
// page goes, and what the window says.
#include "simulator/double_click.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "config/settings_check.h"

namespace wm::sim {
namespace {

namespace fs = std::filesystem;

class DoubleClick : public ::testing::Test {
protected:
    DoubleClick() {
        // A folder named as players name theirs: other scripts, and what a shell would expand.
        dir_ = fs::temp_directory_path() / ("wobblemere-click-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name()) /
               "Пиво 日本語 100% drunk & (x) !^";
        fs::remove_all(dir_.parent_path());
        fs::create_directories(dir_ / "Preview");
        fs::create_directories(dir_ / "spare");
    }
    ~DoubleClick() override { fs::remove_all(dir_.parent_path()); }

    std::string File(const std::string& name, const std::string& text) {
        std::ofstream(dir_ / name, std::ios::binary) << text;
        return (dir_ / name).string();
    }

    fs::path dir_;
};

TEST_F(DoubleClick, NoArgumentsPreviewTheFileAboveTheProgramAndOneDroppedFileThatFile) {
    const std::string ini = File("wild.ini", "[GENERAL]\nSING_KEY=84\n");
    const std::string scenario = File("evening.json", "{}");
    const std::string program = (dir_ / "Preview").string();
    struct Case {
        std::vector<std::string> args;
        std::optional<std::string> previews;
    };
    const Case cases[] = {
        {{}, (dir_ / "Wobblemere.ini").string()},  // whether it is there or not: the window says
        {{ini}, ini},
        {{scenario}, std::nullopt},  // a scenario run from the command line
        {{(dir_ / "missing.ini").string()}, std::nullopt},
        {{dir_.string()}, std::nullopt},
        {{"--version"}, std::nullopt},
        {{ini, "--json"}, std::nullopt},
        {{"--check", ini}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DoubleClickSettings(c.args, program), c.previews) << (c.args.empty() ? "no arguments" : c.args[0]);
}

TEST_F(DoubleClick, ThePageIsNamedAfterTheSettingsFileBesideItOrInTheSpareFolder) {
    const std::string wild = File("wild.ini", "");
    const std::string mild = File("mild.ini", "");
    const std::string spare = (dir_ / "spare").string();
    EXPECT_EQ(PreviewPagePath(wild, spare), (dir_ / "wild preview.html").string());
    EXPECT_EQ(PreviewPagePath(mild, spare), (dir_ / "mild preview.html").string());
    // A page that cannot be written there (here a folder has its name) goes to the spare folder.
    fs::create_directory(dir_ / "mild preview.html");
    EXPECT_EQ(PreviewPagePath(mild, spare), (dir_ / "spare" / "mild preview.html").string());
}

TEST_F(DoubleClick, EachFileGetsItsOwnPageAndTheWindowSaysWhereAndWhatWentWrong) {
    const std::string mild = File("mild.ini", "[GENERAL]\nSING_KEY=84\n");
    const std::string wild = File("wild.ini", "[VERY DRUNK]\nMIN_TIME=5\n");  // a misspelt section
    std::vector<std::string> opened;
    const std::string spare = (dir_ / "spare").string();

    std::ostringstream window;
    EXPECT_EQ(DoubleClickPreview(mild, spare, [&](const std::string& p) { opened.push_back(p); return true; }, window),
              DoubleClickOutcome::Opened);
    const std::string mildPage = (dir_ / "mild preview.html").string();
    EXPECT_NE(window.str().find("Checking \"" + mild + "\""), std::string::npos) << window.str();
    EXPECT_NE(window.str().find("The preview page is \"" + mildPage + "\""), std::string::npos) << window.str();

    // No browser takes the page: the window gives its path to open by hand. Errors in the file are
    // listed and the page still comes, without taking the first file's page.
    window.str("");
    EXPECT_EQ(DoubleClickPreview(wild, spare, [&](const std::string& p) { opened.push_back(p); return false; }, window),
              DoubleClickOutcome::NotOpened);
    const std::string wildPage = (dir_ / "wild preview.html").string();
    EXPECT_NE(window.str().find(": error: "), std::string::npos) << window.str();
    EXPECT_NE(window.str().find("The preview shows what the game would make of the file as it is."), std::string::npos);
    EXPECT_NE(window.str().find("Open this file in your browser yourself:\n  \"" + wildPage + "\""), std::string::npos)
        << window.str();
    EXPECT_EQ(opened, (std::vector<std::string>{mildPage, wildPage}));
    for (const std::string& page : {mildPage, wildPage}) {
        std::ifstream in(page);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find("<html"), std::string::npos) << page;
    }
    std::ifstream in(wildPage);
    std::stringstream text;
    text << in.rdbuf();
    std::string shown = wild;  // as the page writes it: the folder's & escaped
    for (size_t at = shown.find('&'); at != std::string::npos; at = shown.find('&', at + 1)) shown.insert(at + 1, "amp;");
    EXPECT_NE(text.str().find(shown), std::string::npos) << "the page names its settings file";

    // No settings file: the window says first what the game does then and where it looked, and the
    // preview of the built-in defaults still comes, its page saying the same at the top.
    window.str("");
    const std::string missing = (dir_ / "Wobblemere.ini").string();
    EXPECT_EQ(DoubleClickPreview(missing, spare, [&](const std::string& p) { opened.push_back(p); return true; }, window),
              DoubleClickOutcome::OpenedWithoutSettings)
        << window.str();
    EXPECT_EQ(window.str().find("Wobblemere preview\n\n" + NoSettingsFileLine(missing)), 0u) << window.str();
    ASSERT_TRUE(fs::exists(dir_ / "Wobblemere preview.html"));
    std::ifstream missingPage(dir_ / "Wobblemere preview.html");
    std::stringstream missingText;
    missingText << missingPage.rdbuf();
    EXPECT_NE(missingText.str().find("class=\"alarm\""), std::string::npos);
    EXPECT_EQ(opened.size(), 3u);
}

}  // namespace
}  // namespace wm::sim
