// A short look at what the script does: the settings in force, the host calls of the first
// passes, and how often each timed block ran over a few seconds of a drunk player on foot.
#include <cstdio>
#include <map>
#include <string>

#include "config/settings.h"
#include "script/script.h"
#include "standin/standin_host.h"

using namespace wm;

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "Wobblemere.ini";
    standin::StandInHost host;
    host.profile = ProfileFile::FromPath(path);
    host.OnInt(native::GetPlayerPed, 7);
    host.OnInt(native::GetPlayerId, 1);
    host.OnFloat(native::PedDrunkenness, 0.85f);
    host.OnInt(native::PlayerReadyA, 1);
    host.OnInt(native::AnimDictLoaded, 1);
    host.OnIntSequence(native::RandomInt, {3, 4000, 60000, 2, 3000});
    host.peds = {7, 101, 102};
    standin::LoadLinkedScript(host);

    std::printf("Settings in force (from %s):\n", path.c_str());
    const auto keys = AllSettingKeys();
    std::string section;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (section != keys[i].section) {
            section = keys[i].section;
            std::printf("  [%s]\n", section.c_str());
        }
        std::printf("    %-26s = %d%s\n", keys[i].key, CurrentSettingValue(i),
                    keys[i].kind == SettingKind::Seconds ? " ms" : "");
    }

    const int passes = 60 * 12;  // twelve game seconds at 60 passes per second
    size_t shown = 0;
    std::map<std::string, int> callCounts;
    std::printf("\nThe first two passes, call by call (player ped 7 at drunkenness 0.85, on foot):\n");
    for (int pass = 0; pass < passes; ++pass) {
        host.gameTime += 16;
        host.Tick();
        for (; shown < host.calls.size(); ++shown) {
            const standin::HostCall& c = host.calls[shown];
            if (pass < 2) std::printf("  %s\n", standin::RenderCall(c).c_str());
            if (c.kind == standin::HostCall::Kind::Native && c.info) ++callCounts[c.info->name];
        }
    }
    std::printf("\nOver %d passes (%.1f game seconds), natives called:\n", passes, passes * 16 / 1000.0);
    for (const auto& [name, n] : callCounts) std::printf("  %-18s %6d\n", name.c_str(), n);
    standin::UnloadLinkedScript(host);
    return 0;
}
