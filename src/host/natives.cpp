/*
 * Builds a speech-line record holding the names as raw pointers, so both strings must outlive any
 * call reading it.
 */
#include "host/natives.h"

namespace wm {

SpeechLine MakeSpeechLine(const char* line, const char* voice, uint32_t paramsHash) {
    SpeechLine r;
    r.slots[0] = reinterpret_cast<uintptr_t>(line);
    r.slots[1] = reinterpret_cast<uintptr_t>(voice);
    r.slots[2] = 0;
    r.slots[3] = paramsHash;
    r.slots[4] = 0;
    r.slots[5] = 1;
    r.slots[6] = 0;
    r.slots[7] = 0;
    return r;
}

}  // namespace wm
