// Inputs the fuzzers of the settings reader and of the settings linter (fuzz/) once tripped over,
// kept here byte for byte so the fault stays fixed.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>

#include "simulator/check_report.h"

namespace wm::test {
namespace {

using wm::Finding;
using wm::sim::PrintFindingsJson;

struct JsonCase {
    const char* what;
    std::string_view bytes;
    int findings;  // what the linter finds in it, text and JSON alike (most of it the timings the file leaves out)
};

// Settings files that are not UTF-8: written in a Windows code page, or UTF-16 with a unit that
// cannot stand alone. The linter quotes keys and values from them in its messages.
const JsonCase NotUtf8[] = {
    // Found by fuzz_settings_check on its first input: the reader parity corpus's Latin-1 file.
    {"latin-1 bytes in values",
     std::string_view("[GENERAL]\nSING_KEY=\xA0" "70\nROLL_FORCE_AIR=5\xB2\n[VERY_DRUNK]\nMIN_TIME=\xE9" "3\nMAX_TIME=4\n"), 29},
    {"latin-1 bytes in a section and a key name",
     std::string_view("[G\xC9NERAL]\nDRUNK_SOUNDS=1\n[GENERAL]\nDRUNK_SO\xDCNDS=1\n"), 30},
    // A lone surrogate in UTF-16 decodes to bytes that are not valid UTF-8.
    {"a lone UTF-16 surrogate in a key name",
     std::string_view("\xFF\xFE[\0G\0E\0N\0E\0R\0A\0L\0]\0\n\0\x00\xD8=\0" "1\0\n\0", 30), 29},
};

TEST(SettingsFuzzRegressions, JsonFindingsOfAFileThatIsNotUtf8AreWritten) {
    for (const JsonCase& c : NotUtf8) {
        SCOPED_TRACE(c.what);
        const std::vector<Finding> findings = CheckSettingsText(c.bytes);
        ASSERT_EQ(static_cast<int>(findings.size()), c.findings);

        std::ostringstream out;
        ASSERT_NO_THROW(PrintFindingsJson(out, "Wobblemere.ini", findings));
        // Valid JSON with every finding, the bytes that are not text shown as U+FFFD.
        const nlohmann::json doc = nlohmann::json::parse(out.str());
        ASSERT_EQ(doc["findings"].size(), findings.size());
        for (size_t i = 0; i < findings.size(); ++i) {
            EXPECT_EQ(doc["findings"][i]["line"], findings[i].line);
            EXPECT_EQ(doc["findings"][i]["message"].get<std::string>().empty(), findings[i].message.empty());
        }
        EXPECT_NE(out.str().find("\xEF\xBF\xBD"), std::string::npos) << out.str();
    }
}

}  // namespace
}  // namespace wm::test
