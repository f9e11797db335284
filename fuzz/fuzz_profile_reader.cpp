// Feeds arbitrary bytes to the portable settings reader as a settings file and reads every key the
// script knows from it, as the module does at load.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "config/profile_reader.h"
#include "config/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const wm::ProfileFile file = wm::ProfileFile::FromText(text);
    // Unsigned, so that summing the answers wraps rather than overflows.
    volatile uint32_t sink = 0;
    for (const wm::SettingKey& k : wm::AllSettingKeys()) {
        const uint32_t raw = file.GetInt(k.section, k.key, k.defaultValue);
        sink = sink + static_cast<uint32_t>(wm::StoredValue(k.kind, raw));
    }
    // The number parser alone, on the raw bytes.
    sink = sink + wm::ParseProfileNumber(text);
    (void)sink;
    return 0;
}
