#include "bystanders/roster.h"

#include "host/script.h"

namespace wm {

std::vector<int32_t> BartenderPeds;
std::vector<int32_t> BystanderPeds;
std::vector<int32_t> BystanderFallCounters;
std::vector<int32_t> BystanderFallThresholds;
std::vector<int32_t> BystanderVomitCounters;
std::vector<int32_t> BystanderVomitThresholds;

void RunDiningCheck() {}
void RefreshBystanderRoster() {}

void ResetRosterState() {
    BartenderPeds.clear();
    BystanderPeds.clear();
    BystanderFallCounters.clear();
    BystanderFallThresholds.clear();
    BystanderVomitCounters.clear();
    BystanderVomitThresholds.clear();
}

}  // namespace wm
