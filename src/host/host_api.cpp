#include "host/host_api.h"

namespace wm {

HostApi Host;

bool HostIsComplete(const HostApi& api) {
    return api.scriptRegister && api.scriptUnregister && api.keyboardHandlerRegister &&
           api.keyboardHandlerUnregister && api.scriptWait && api.nativeInit && api.nativePush64 &&
           api.nativeCall && api.getGlobalPtr && api.worldGetAllPeds && api.getTickCount &&
           api.getProfileInt;
}

}  // namespace wm
