/*
 * Exposes the native table as a span and finds an entry by hash with a linear scan, or null when
 * absent.
 */
#include "standin/native_catalog.h"

namespace wm::standin {

std::span<const NativeInfo> AllNatives() { return NativeCatalog; }

const NativeInfo* FindNative(uint64_t hash) {
    for (const NativeInfo& info : NativeCatalog) {
        if (info.hash == hash) return &info;
    }
    return nullptr;
}

}  // namespace wm::standin
