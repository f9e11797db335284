// The Linux half of the end-to-end check: runs a scenario against the script linked into this
// program, with the settings read by the portable reader from <folder>/Wobblemere.ini, and writes
// the call trace; or dumps what the portable reader answers for every key of some settings files.
//
//   wobblemere-e2e-trace --trace <scenario> <folder> <trace file> [--trace ...]
//   wobblemere-e2e-trace --profile <dump file> <settings file>...
//   wobblemere-e2e-trace --list
#include <cstdio>
#include <cstring>
#include <string>

#include "config/profile_reader.h"
#include "config/settings.h"
#include "e2e/scenarios.h"
#include "standin/standin_host.h"

namespace {

using namespace wm;

std::string BaseName(const std::string& path) {
    const size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

int Trace(const char* name, const std::string& folder, const std::string& out) {
    const e2e::TraceScenario* scenario = e2e::FindTraceScenario(name);
    if (!scenario) {
        std::fprintf(stderr, "unknown scenario %s\n", name);
        return 2;
    }
    standin::StandInHost host;
    host.profile = ProfileFile::FromPath(folder + "/Wobblemere.ini");
    e2e::UseSettingsFile(folder + "/Wobblemere.ini");
    e2e::SetUp(*scenario, host);
    standin::LoadLinkedScript(host);
    e2e::Drive(*scenario);
    standin::UnloadLinkedScript(host);
    if (!e2e::WriteTrace(host, out)) {
        std::fprintf(stderr, "cannot write %s\n", out.c_str());
        return 1;
    }
    return 0;
}

int Profile(const std::string& out, char** files, int count) {
    std::FILE* f = std::fopen(out.c_str(), "wb");
    if (!f) return 1;
    for (int i = 0; i < count; ++i) {
        const ProfileFile file = ProfileFile::FromPath(files[i]);
        for (const SettingKey& k : AllSettingKeys()) {
            const std::string line = e2e::ProfileDumpLine(BaseName(files[i]), k, file.GetInt(k.section, k.key, k.defaultValue),
                                                          file.GetInt(k.section, k.key, e2e::ProfileSentinel));
            std::fprintf(f, "%s\n", line.c_str());
        }
    }
    return std::fclose(f) == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--list") == 0) {
        for (const e2e::TraceScenario& s : e2e::AllTraceScenarios()) std::printf("%s\t%s\n", s.name, s.what);
        return 0;
    }
    if (argc >= 3 && std::strcmp(argv[1], "--profile") == 0) return Profile(argv[2], argv + 3, argc - 3);
    int i = 1;
    for (; i + 3 < argc && std::strcmp(argv[i], "--trace") == 0; i += 4) {
        if (const int rc = Trace(argv[i + 1], argv[i + 2], argv[i + 3])) return rc;
    }
    if (i != argc || argc == 1) {
        std::fprintf(stderr,
                     "usage: %s --trace <scenario> <folder> <trace file> [--trace ...]\n"
                     "       %s --profile <dump file> <settings file>...\n"
                     "       %s --list\n",
                     argv[0], argv[0], argv[0]);
        return 2;
    }
    return 0;
}
