// Load values of section state that come from the settings.
#pragma once

#include <cstdint>
#include <type_traits>

namespace wm {

// A setting's value, for a default member initialiser of section state: a fresh state starts from
// the settings stored when it is made, and every reset makes one after the settings are stored.
//
// The one module-level instance of the state is constant-initialised, before anything has been
// read and before any static initialiser of the module runs, so that no initialiser can find it
// unbuilt (the Windows load reads the settings and resets from a static initialiser of its own).
// There the value is 0; the load assigns a fresh state over it before the script's first pass.
constexpr int32_t FromSetting(const int32_t& setting) {
    if (std::is_constant_evaluated()) return 0;
    return setting;
}

}  // namespace wm
