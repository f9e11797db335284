// The stand-in for the script host and the game, used wherever the real ones are absent: tests,
// the simulator and the Windows runner under Wine.
//
// It runs the registered script entry on its own execution context; at every scriptWait the host's
// work until the script goes on (a frame, handed in by whoever drives the script) runs there, and
// control goes back to the driver only when the frame says so. It answers natives from per-hash
// handlers (0 by default), keeps the script globals, the ped list, the tick count and the settings
// file, and records every host call with its arguments decoded (strings by content, speech records
// by their slots, floats as values).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "config/profile_reader.h"
#include "host/host_api.h"
#include "host/natives.h"
#include "standin/fiber.h"
#include "standin/native_catalog.h"

namespace wm::standin {

// The arguments of one native call as the host received them.
struct NativeArgs {
    uint64_t hash = 0;
    const uint64_t* slots = nullptr;
    int count = 0;

    uint64_t Raw(int i) const { return i < count ? slots[i] : 0; }
    int32_t Int(int i) const { return static_cast<int32_t>(static_cast<uint32_t>(Raw(i))); }
    float Float(int i) const { return std::bit_cast<float>(static_cast<uint32_t>(Raw(i))); }
    const char* Str(int i) const { return reinterpret_cast<const char*>(static_cast<uintptr_t>(Raw(i))); }
    float* OutFloat(int i) const { return reinterpret_cast<float*>(static_cast<uintptr_t>(Raw(i))); }
};

// The result slots a handler fills; the script reads slot 0 (or 0..2 for a position).
struct NativeResult {
    uint64_t slots[3] = {};
    static NativeResult Int(int32_t v) { return {{static_cast<uint32_t>(v), 0, 0}}; }
    static NativeResult Float(float v) { return {{std::bit_cast<uint32_t>(v), 0, 0}}; }
    static NativeResult Position(float x, float y, float z) {
        return {{std::bit_cast<uint32_t>(x), std::bit_cast<uint32_t>(y), std::bit_cast<uint32_t>(z)}};
    }
};

using NativeHandler = std::function<NativeResult(const NativeArgs&)>;

// A speech-line record as the script handed it over.
struct SpeechRecord {
    std::string line;
    bool hasVoice = false;
    std::string voice;
    std::array<uint64_t, 8> slots{};
};

struct HostCall {
    enum class Kind {
        ScriptRegister,
        ScriptUnregister,
        KeyboardHandlerRegister,
        KeyboardHandlerUnregister,
        ScriptWait,
        Native,
        GetGlobalPtr,
        WorldGetAllPeds,
        GlobalChanged,  // not a call: the script wrote a global since the previous host call
    };
    Kind kind = Kind::Native;
    uint64_t hash = 0;                 // Native
    const NativeInfo* info = nullptr;  // Native, when the hash is known
    std::vector<uint64_t> raw;         // Native: the argument slots as pushed
    std::vector<std::string> strings;  // Native: decoded 's' arguments, in order
    std::vector<SpeechRecord> speech;  // Native: decoded 'r' arguments, in order
    NativeResult result;               // Native
    int64_t value = 0;                 // ScriptWait ms, GetGlobalPtr/GlobalChanged index, peds count
    uint64_t globalValue = 0;          // GlobalChanged: the new value
    int32_t capacity = 0;              // WorldGetAllPeds: the buffer capacity passed
    bool fromScript = true;            // made from the script's execution context

    int32_t Int(int i) const { return static_cast<int32_t>(static_cast<uint32_t>(raw.at(i))); }
    float Float(int i) const;
    const std::string& Str(int i) const { return strings.at(i); }  // i-th string argument
};

// One line of text per call, identical on every platform for the same calls.
std::string RenderCall(const HostCall& call);

class StandInHost;

// Something between the script and the world's answers, as a test layer sits over an operating
// system: it sees every native call (with the catalog's entry, null for an unknown native) and may
// replace the answer underneath (host.Answer(args)) or hand the script a null result area for this
// one call.
class AnswerLayer {
public:
    virtual ~AnswerLayer() = default;
    virtual NativeResult Answer(StandInHost& host, const NativeArgs& args, const NativeInfo* info,
                                bool& nullResult) = 0;
};

// The Jenkins one-at-a-time hash of the lower-cased name: the stand-in's answer to the name-hash
// native, so recorded hashes are stable and readable across runs.
uint32_t NameHash(const char* name);

class StandInHost {
public:
    static constexpr int MaxSlots = 32;  // argument slots the host keeps for one native

    StandInHost();
    virtual ~StandInHost();
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

    // ---- The host functions the script calls (through the host table) ----
    void ScriptRegister(void* module, ScriptEntry entry);
    void ScriptUnregister(void* module);
    void KeyboardHandlerRegister(KeyboardHandler handler);
    void KeyboardHandlerUnregister(KeyboardHandler handler);
    void ScriptWait(uint32_t ms);
    // Init and push are the most frequent host calls of all (the simulator makes some 70 natives
    // and 330 pushes a pass), so they are inline, and so is the plain call below: when nothing is
    // recorded, checked or layered, a native is its answer and nothing else.
    void NativeInit(uint64_t hash) {
        pending_.hash = hash;
        pending_.count = 0;
    }
    // Slots past the MaxSlots the host keeps are dropped.
    void NativePush64(uint64_t value) {
        if (pending_.count < MaxSlots) pendingArgs_[static_cast<size_t>(pending_.count++)] = value;
    }
    uint64_t* NativeCall() {
        if (!PlainCall()) return NativeCallInFull();
        ++nativeCallCount;
        return AnswerCall(pending_);
    }
    // The whole call at once: the same as init, the pushes and the call, without a host call per
    // slot. Slots past MaxSlots are dropped, as pushed ones would be.
    uint64_t* NativeCallWhole(uint64_t hash, const uint64_t* slots, int32_t count) {
        if (!PlainCall() || count > MaxSlots) {
            NativeInit(hash);
            for (int32_t i = 0; i < count; ++i) NativePush64(slots[i]);
            return NativeCallInFull();
        }
        ++nativeCallCount;
        return AnswerCall(NativeArgs{hash, slots, count});
    }
    uint64_t* GetGlobalPtr(int32_t index);
    int32_t WorldGetAllPeds(int32_t* buffer, int32_t capacity);
    uint32_t GetTickCount() { return tickCount; }
    uint32_t GetProfileInt(const char* section, const char* key, int32_t defaultValue, const char* path);

    // ---- Driving ----
    // The host's work between one scriptWait and the script's going on (the world moving on, keys,
    // the time): a frame. It runs inside the wait, on the script's context, as the host's own work
    // (InScript() is false meanwhile), and answers whether the script goes on at once (true) or
    // control goes back to whoever called Run (false). A frame must neither wait nor drive.
    using Frame = bool (*)(void* context);
    // Resumes the registered script and serves each of its waits with `frame` until one answers
    // false, then returns. Passes served this way cost no switch of contexts: only a run's start
    // and end switch. False when there is no script to run (none registered, or its entry has
    // returned) and when called from a frame, where it does nothing.
    bool Run(Frame frame, void* context);
    // One host tick: Run with a frame that hands control back at the script's next scriptWait.
    bool Tick();
    // Delivers a keyboard message to the registered handler (if any).
    void SendKey(uint32_t key, bool released, bool alt = false, bool wasDown = false);
    bool ScriptRegistered() const { return entry_ != nullptr; }
    bool InScript() const { return fiber_ && fiber_->InFiber() && !inFrame_; }

    // ---- Native answers ----
    void On(uint64_t hash, NativeHandler handler) { handlers_[hash] = std::move(handler); }
    void OnInt(uint64_t hash, int32_t value);
    void OnFloat(uint64_t hash, float value);
    void OnPosition(uint64_t hash, float x, float y, float z);
    // Answers the values in turn; the last one repeats.
    void OnIntSequence(uint64_t hash, std::vector<int32_t> values);
    void Clear(uint64_t hash) { handlers_.erase(hash); }

    // ---- World state under the caller's control ----
    int32_t gameTime = 0;                // answered by the game-timer native unless handled
    uint32_t tickCount = 100000;         // GetTickCount
    std::map<int32_t, uint64_t> globals; // script globals by index
    bool nullGlobalPointer = false;      // getGlobalPtr answers null
    bool nullResultPointer = false;      // nativeCall answers null
    AnswerLayer* layer = nullptr;        // answers every native in place of Answer, when set
    std::vector<int32_t> peds;           // worldGetAllPeds fills from here
    bool overridePedCount = false;       // report pedCount rather than the number copied
    int32_t pedCount = 0;
    ProfileFile profile;                 // the settings file the script reads
    // Where the script hands over a native call whole (the host linked to it as the context), or
    // null for init, each push and the call, as the game's host has them. Set before
    // LoadLinkedScript. Null by default: tests, the Wine check and the benchmark see the calls as
    // the game's host does; the simulator takes them whole.
    uint64_t* (*wholeCalls)(void* self, uint64_t hash, const uint64_t* slots, int32_t count) = nullptr;

    // ---- Recording ----
    bool recording = true;
    // Check every native call against the catalog even when not recording (the soak does).
    bool checkCalls = false;
    std::vector<HostCall> calls;
    // Sanity counters for the hostile soak: calls made off the script context, argument slots
    // with stray high bits or a wrong number of arguments, pointer arguments handed over malformed
    // (a null string, result area or speech record, or a record without its line), natives the
    // catalog does not know.
    int64_t callsOutsideScript = 0;
    int64_t malformedSlots = 0;
    int64_t malformedPointers = 0;
    int64_t unknownNatives = 0;
    int64_t nativeCallCount = 0;

    // The handlers answer here; a subclass (the simulated world) may answer faster by overriding.
    virtual NativeResult Answer(const NativeArgs& args);

    // Lines of the recorded calls (RenderCall), for traces and failure messages.
    std::vector<std::string> TraceLines() const;

protected:
    // Nothing to record, check or layer, and made from the script: the call is its answer alone.
    bool PlainCall() const { return !recording && !checkCalls && !layer && InScript(); }
    // A plain call (nothing recorded, checked or layered, from the script): answers it into the
    // result area and returns the area, or null when nullResultPointer says so. A subclass that
    // answers every native itself may override this to skip Answer's result copy.
    virtual uint64_t* AnswerCall(const NativeArgs& args);
    uint64_t* ResultArea() { return nullResultPointer ? nullptr : result_.slots; }
    NativeResult result_;  // the result area the script reads

    // Hook for subclasses: called at every scriptWait before control returns to the host.
    virtual void OnScriptWait(uint32_t /*ms*/) {}

private:
    static void FiberEntry(void* self);
    static bool EndFrame(void*) { return false; }
    // Drops the script's context. From the script's own context (a frame, or the script itself)
    // the context cannot be freed under its own feet: it is kept aside until Run returns.
    void DropContext();
    // NativeCall with everything else a call can mean here: the catalog look-up, the checks, the
    // record, the layer, a call from outside the script.
    uint64_t* NativeCallInFull();
    void NoteGlobalChanges();
    void Record(HostCall&& call);
    void CheckPointerArguments(const NativeArgs& args, const NativeInfo& info);
    NativeResult LayeredAnswer(const NativeArgs& args, const NativeInfo* info, bool& nullResult);

    std::unordered_map<uint64_t, NativeHandler> handlers_;
    ScriptEntry entry_ = nullptr;
    KeyboardHandler keyboard_ = nullptr;
    std::unique_ptr<Fiber> fiber_;
    std::unique_ptr<Fiber> dropped_;  // see DropContext
    Fiber* running_ = nullptr;        // the context Run resumed, while it runs
    Frame frame_ = &EndFrame;
    void* frameContext_ = nullptr;
    bool inFrame_ = false;
    // The native being called: its hash and the slots pushed so far, kept as the arguments the
    // answer reads.
    std::array<uint64_t, MaxSlots> pendingArgs_{};
    NativeArgs pending_{0, pendingArgs_.data(), 0};
    std::map<int32_t, uint64_t> lastSeenGlobals_;
};

// Binds the script compiled into this program to a stand-in host: fills the host table with
// functions that forward to `host`, then loads the module as static initialisation would (every
// piece of state back to its load value, the settings read from host.profile) and attaches it.
void LoadLinkedScript(StandInHost& host);
// Detaches the module (unregistration is recorded) and unbinds the host table.
void UnloadLinkedScript(StandInHost& host);

}  // namespace wm::standin
