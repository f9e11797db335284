#pragma once
#include <cstdint>

namespace wm::standin {

// Heap allocations (operator new of any form) this program has made so far. Only programs that link
// the wobblemere_alloc_count objects have it: they replace the global operator new to count.
int64_t AllocationCount();

}  // namespace wm::standin
