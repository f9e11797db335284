/*
 * Defines the shared host table and checks that every host function, tick count and profile reader
 * is set.
 */
#include "host/host_api.h"

namespace wm {

HostApi Host;

bool HostIsComplete(const HostApi& api) {
#define WM_HOST_PRESENT(name, type, exported) api.name != nullptr &&
    return WM_HOST_FUNCTIONS(WM_HOST_PRESENT) api.getTickCount != nullptr && api.getProfileInt != nullptr;
#undef WM_HOST_PRESENT
}

}  // namespace wm
