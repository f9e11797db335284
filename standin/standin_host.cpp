#include "standin/standin_host.h"

#include <bit>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace wm::standin {

namespace {

// Upper-case hex, zero-padded to `digits`: Hex(255, 8) gives 0x000000FF. The buffer holds the
// prefix, 16 digits and the terminator.
std::string Hex(uint64_t v, int digits) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "0x%0*llX", digits, static_cast<unsigned long long>(v));
    return buf;
}

// Shortest text that reads back as the same float; the same on every platform.
std::string FloatText(float f) {
    char buf[64];
    // to_chars writes no terminator, so the string is built from the range that ends at r.ptr.
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

// at() throws for an index past the recorded slots, and only the low 32 bits are read as the
// float.
float HostCall::Float(int i) const { return std::bit_cast<float>(static_cast<uint32_t>(raw.at(i))); }

// A null name hashes like an empty one: the loop does not run, and the final mixing of h = 0 gives
// 0.
uint32_t NameHash(const char* name) {
    uint32_t h = 0;
    for (const char* p = name; p && *p; ++p) {
        // Casting through unsigned char keeps tolower defined for bytes above 127. Lower-casing
        // makes "Name" and "NAME" hash alike.
        h += static_cast<uint32_t>(std::tolower(static_cast<unsigned char>(*p)));
        h += h << 10;
        h ^= h >> 6;
    }
    h += h << 3;
    h ^= h >> 11;
    h += h << 15;
    return h;
}

std::string RenderCall(const HostCall& c) {
    using K = HostCall::Kind;
    // Every kind except Native returns here. Native breaks out to the argument rendering below.
    switch (c.kind) {
        case K::ScriptRegister: return "scriptRegister(module, entry)";
        case K::ScriptUnregister: return "scriptUnregister(module)";
        case K::KeyboardHandlerRegister: return "keyboardHandlerRegister(handler)";
        case K::KeyboardHandlerUnregister: return "keyboardHandlerUnregister(handler)";
        case K::ScriptWait: return "scriptWait(" + std::to_string(c.value) + ")";
        case K::GetGlobalPtr: return "getGlobalPtr(" + std::to_string(c.value) + ")";
        case K::WorldGetAllPeds:
            return "worldGetAllPeds(buffer, " + std::to_string(c.capacity) + ") -> " + std::to_string(c.value);
        case K::GlobalChanged:
            // Indented by two spaces so that changes to globals stand apart from calls in a trace.
            return "  global[" + std::to_string(c.value) + "] = " + Hex(c.globalValue, 16);
        case K::Native: break;
    }
    std::string out = "native " + Hex(c.hash, 16) + " " + (c.info ? c.info->name : "?") + "(";
    // Separate cursors into strings and speech, because those lists hold only the 's' and 'r'
    // arguments, in order, and not one entry per slot.
    size_t s = 0, r = 0;
    for (size_t i = 0; i < c.raw.size(); ++i) {
        if (i) out += ", ";
        // Slots past the catalog's signature, and every slot of an unknown native, get '?' and
        // render as raw hex.
        const char kind = c.info && i < std::strlen(c.info->args) ? c.info->args[i] : '?';
        const uint64_t v = c.raw[i];
        switch (kind) {
            // Only the low 32 bits count, read as signed: a slot of 0xFFFFFFFF renders as -1.
            case 'i': out += std::to_string(static_cast<int32_t>(static_cast<uint32_t>(v))); break;
            case 'f': out += FloatText(std::bit_cast<float>(static_cast<uint32_t>(v))) + "f"; break;
            // Falls back to null if the decoded strings run out before the 's' slots do.
            case 's': out += s < c.strings.size() ? Quote(c.strings[s++]) : "null"; break;
            case 'o': out += "&out"; break;
            case 'r': {
                if (r >= c.speech.size()) { out += "null"; break; }
                const SpeechRecord& rec = c.speech[r++];
                out += "{" + Quote(rec.line) + ", " + (rec.hasVoice ? Quote(rec.voice) : "null");
                // Slots 0 and 1 are shown above as the decoded line and voice, so the numbers
                // start at slot 2. Slot 3 is printed in hex and the rest in decimal.
                for (int k = 2; k < 8; ++k) {
                    out += ", ";
                    out += k == 3 ? Hex(rec.slots[k], 8) : std::to_string(rec.slots[k]);
                }
                out += "}";
                break;
            }
            default: out += Hex(v, 16); break;
        }
        // Marks an int or float slot whose upper 32 bits are set, the same case NativeCallInFull
        // counts in malformedSlots.
        if ((kind == 'i' || kind == 'f') && (v >> 32) != 0) out += "!high";
    }
    out += ")";
    // An unknown native renders its result as an int. Result kinds other than 'i', 'f' and 'v'
    // print no result at all.
    const char res = c.info ? c.info->result : 'i';
    switch (res) {
        case 'i': out += " -> " + std::to_string(static_cast<int32_t>(static_cast<uint32_t>(c.result.slots[0]))); break;
        case 'f': out += " -> " + FloatText(std::bit_cast<float>(static_cast<uint32_t>(c.result.slots[0]))) + "f"; break;
        case 'v':
            out += " -> (" + FloatText(std::bit_cast<float>(static_cast<uint32_t>(c.result.slots[0]))) + ", " +
                   FloatText(std::bit_cast<float>(static_cast<uint32_t>(c.result.slots[1]))) + ", " +
                   FloatText(std::bit_cast<float>(static_cast<uint32_t>(c.result.slots[2]))) + ")";
            break;
        default: break;
    }
    return out;
}

StandInHost::StandInHost() = default;
StandInHost::~StandInHost() = default;

void StandInHost::NoteGlobalChanges() {
    if (!recording) return;
    // Walks globals in index order, since std::map is sorted, so the change lines come out in a
    // stable order.
    for (const auto& [index, value] : globals) {
        auto it = lastSeenGlobals_.find(index);
        if (it == lastSeenGlobals_.end() || it->second != value) {
            // A global first seen holding 0 is taken in silently. GetGlobalPtr creates entries
            // with value 0, so merely taking a pointer adds no change line.
            if (it != lastSeenGlobals_.end() || value != 0) {
                HostCall c;
                c.kind = HostCall::Kind::GlobalChanged;
                c.value = index;
                c.globalValue = value;
                calls.push_back(std::move(c));
            }
            lastSeenGlobals_[index] = value;
        }
    }
}

void StandInHost::Record(HostCall&& call) {
    // The fromScript flag and the outside-script count are set even when not recording. Only
    // natives and waits are counted.
    call.fromScript = InScript();
    if (!call.fromScript && (call.kind == HostCall::Kind::Native || call.kind == HostCall::Kind::ScriptWait))
        ++callsOutsideScript;
    // With recording off, global changes are not tracked either, so lastSeenGlobals_ stays as it
    // was.
    if (!recording) return;
    NoteGlobalChanges();
    calls.push_back(std::move(call));
}

void StandInHost::ScriptRegister(void* /*module*/, ScriptEntry entry) {
    HostCall c;
    c.kind = HostCall::Kind::ScriptRegister;
    Record(std::move(c));
    // The context is dropped after the new entry is stored, so the next Run builds a fresh fiber
    // that starts at the new entry.
    entry_ = entry;
    DropContext();
}

void StandInHost::ScriptUnregister(void* /*module*/) {
    HostCall c;
    c.kind = HostCall::Kind::ScriptUnregister;
    Record(std::move(c));
    entry_ = nullptr;
    // The script's context is abandoned where it waits, as the real host drops a script.
    DropContext();
}

void StandInHost::DropContext() {
    if (fiber_ && fiber_->InFiber())
        dropped_ = std::move(fiber_);
    else
        fiber_.reset();
}

void StandInHost::KeyboardHandlerRegister(KeyboardHandler handler) {
    HostCall c;
    c.kind = HostCall::Kind::KeyboardHandlerRegister;
    Record(std::move(c));
    keyboard_ = handler;
}

void StandInHost::KeyboardHandlerUnregister(KeyboardHandler handler) {
    HostCall c;
    c.kind = HostCall::Kind::KeyboardHandlerUnregister;
    Record(std::move(c));
    // Removes the handler only if it is the registered one; a different handler stays in place.
    if (keyboard_ == handler) keyboard_ = nullptr;
}

void StandInHost::ScriptWait(uint32_t ms) {
    // When not recording, Record is skipped, so the outside-script count is kept here instead.
    if (!recording) {
        if (!InScript()) ++callsOutsideScript;
    } else {
        HostCall c;
        c.kind = HostCall::Kind::ScriptWait;
        c.value = ms;
        Record(std::move(c));
    }
    OnScriptWait(ms);
    Fiber* const fiber = running_;
    // Returns without yielding when no Run is active, when called off the fiber, or from inside a
    // frame, where a wait must not drive.
    if (!fiber || !fiber->InFiber() || inFrame_) return;  // not the script's wait
    // Frames run only for the current context. If the script was dropped or re-registered, control
    // goes straight to the yield.
    if (fiber == fiber_.get()) {
        inFrame_ = true;
        const bool goOn = frame_(frameContext_);
        inFrame_ = false;
        // The script goes on only if the frame said so and the frame did not drop the script
        // meanwhile.
        if (goOn && fiber == fiber_.get()) return;
    }
    // Back to the driver; a script dropped meanwhile is never resumed.
    fiber->Yield();
}

uint64_t* StandInHost::NativeCallInFull() {
    ++nativeCallCount;
    const int count = pending_.count;
    const NativeArgs& args = pending_;
    const NativeInfo* info = nullptr;
    // The catalog is searched only when something needs it: the checks, the record or the layer.
    if (recording || checkCalls) {
        info = FindNative(pending_.hash);
        if (!info) {
            ++unknownNatives;
        } else {
            const size_t n = std::strlen(info->args);
            for (int i = 0; i < count; ++i) {
                const char k = static_cast<size_t>(i) < n ? info->args[i] : '?';
                // Each int or float slot with stray high bits counts once, and a wrong number of
                // arguments adds one more.
                if ((k == 'i' || k == 'f') && (pendingArgs_[i] >> 32) != 0) ++malformedSlots;
            }
            if (static_cast<size_t>(count) != n) ++malformedSlots;
            CheckPointerArguments(args, *info);
        }
    } else if (layer) {
        // The layer gets the catalog entry but no checks are run.
        info = FindNative(pending_.hash);  // the layer is told which native it sees
    }
    if (!InScript()) ++callsOutsideScript;

    HostCall c;
    if (recording) {
        c.kind = HostCall::Kind::Native;
        c.hash = pending_.hash;
        c.info = info;
        c.raw.assign(pendingArgs_.begin(), pendingArgs_.begin() + count);
        // Strings and records are decoded now: the record lives on the script's stack only for
        // the duration of the call.
        if (info) {
            // Stops at the end of the signature (its terminator) or at the number of slots pushed,
            // whichever comes first.
            for (int i = 0; i < count && info->args[i]; ++i) {
                if (info->args[i] == 's') {
                    const char* s = args.Str(i);
                    // A null string is recorded as an empty one, so the trace shows "" and not
                    // null.
                    c.strings.emplace_back(s ? s : "");
                } else if (info->args[i] == 'r') {
                    SpeechRecord rec;
                    // A null record pointer still adds a record, with an empty line, no voice and
                    // zero slots, so the cursors in RenderCall stay aligned.
                    const auto* slots = reinterpret_cast<const uint64_t*>(static_cast<uintptr_t>(args.Raw(i)));
                    if (slots) {
                        for (int k = 0; k < 8; ++k) rec.slots[k] = slots[k];
                        const char* line = reinterpret_cast<const char*>(static_cast<uintptr_t>(slots[0]));
                        const char* voice = reinterpret_cast<const char*>(static_cast<uintptr_t>(slots[1]));
                        rec.line = line ? line : "";
                        rec.hasVoice = voice != nullptr;
                        rec.voice = voice ? voice : "";
                    }
                    c.speech.push_back(std::move(rec));
                }
            }
        }
    }

    bool nullResult = false;
    const NativeResult result = LayeredAnswer(args, info, nullResult);
    result_ = result;

    if (recording) {
        c.result = result;
        // Set here because the call is pushed directly and not through Record.
        c.fromScript = InScript();
        // Run after the answer, so writes to globals made by the script before this call, or by
        // the answer itself, are listed ahead of this call.
        NoteGlobalChanges();
        calls.push_back(std::move(c));
    }
    // The script reads result_, which keeps its value until the next native answers.
    return nullResult ? nullptr : result_.slots;
}

uint64_t* StandInHost::AnswerCall(const NativeArgs& args) {
    result_ = Answer(args);
    return ResultArea();
}

NativeResult StandInHost::LayeredAnswer(const NativeArgs& args, const NativeInfo* info, bool& nullResult) {
    // Starts from the host-wide flag. The layer may change it for this one call.
    nullResult = nullResultPointer;
    return layer ? layer->Answer(*this, args, info, nullResult) : Answer(args);
}

void StandInHost::CheckPointerArguments(const NativeArgs& args, const NativeInfo& info) {
    for (int i = 0; i < args.count && info.args[i]; ++i) {
        const char kind = info.args[i];
        if (kind != 's' && kind != 'r' && kind != 'o') continue;
        const uint64_t raw = args.Raw(i);
        // A null 's', 'r' or 'o' argument counts once and is not read.
        if (raw == 0) {
            ++malformedPointers;
            continue;
        }
        if (kind == 's') {
            // Read to its end: a string that runs off its buffer is the sanitizers' to catch.
            volatile size_t length = std::strlen(args.Str(i));
            (void)length;
        } else if (kind == 'r') {
            const auto* slots = reinterpret_cast<const uint64_t*>(static_cast<uintptr_t>(raw));
            // A record without its line counts as malformed. A null voice is allowed and is
            // skipped by the read below.
            if (slots[0] == 0) ++malformedPointers;
            for (int k = 0; k < 2; ++k) {
                if (const char* text = reinterpret_cast<const char*>(static_cast<uintptr_t>(slots[k]))) {
                    volatile size_t length = std::strlen(text);
                    (void)length;
                }
            }
        }
    }
}

NativeResult StandInHost::Answer(const NativeArgs& args) {
    // A registered handler takes precedence over the built-in answers, so OnInt on the game-timer
    // hash overrides gameTime.
    auto it = handlers_.find(args.hash);
    if (it != handlers_.end()) return it->second(args);
    if (args.hash == native::GameTimer) return NativeResult::Int(gameTime);
    if (args.hash == native::HashName) return NativeResult::Int(static_cast<int32_t>(NameHash(args.Str(0))));
    // Any other native answers all-zero slots.
    return {};
}

uint64_t* StandInHost::GetGlobalPtr(int32_t index) {
    // The call is recorded even when nullGlobalPointer then makes it answer null without creating
    // the entry.
    if (recording) {  // nothing else to note: only natives and waits count calls from outside the script
        HostCall c;
        c.kind = HostCall::Kind::GetGlobalPtr;
        c.value = index;
        Record(std::move(c));
    }
    if (nullGlobalPointer) return nullptr;
    // operator[] creates a missing global with value 0. std::map never moves its nodes, so the
    // pointer stays valid while the entry exists.
    return &globals[index];
}

int32_t StandInHost::WorldGetAllPeds(int32_t* buffer, int32_t capacity) {
    // Copies at most capacity handles. For example, peds {5, 6, 7} with capacity 2 fill {5, 6} and
    // answer 2. A capacity of 0 or less copies nothing.
    int32_t copied = 0;
    for (int32_t h : peds) {
        if (copied >= capacity) break;
        buffer[copied++] = h;
    }
    // With the override on, the answer is pedCount whatever was copied, even if it exceeds
    // capacity.
    const int32_t answer = overridePedCount ? pedCount : copied;
    HostCall c;
    c.kind = HostCall::Kind::WorldGetAllPeds;
    c.value = answer;
    c.capacity = capacity;
    Record(std::move(c));
    return answer;
}

uint32_t StandInHost::GetProfileInt(const char* section, const char* key, int32_t defaultValue, const char* /*path*/) {
    // The path argument is ignored; the answer always comes from host.profile.
    return profile.GetInt(section, key, defaultValue);
}

void StandInHost::OnInt(uint64_t hash, int32_t value) {
    // Replaces any handler already set for the hash, as each On* method does.
    handlers_[hash] = [value](const NativeArgs&) { return NativeResult::Int(value); };
}

void StandInHost::OnFloat(uint64_t hash, float value) {
    handlers_[hash] = [value](const NativeArgs&) { return NativeResult::Float(value); };
}

void StandInHost::OnPosition(uint64_t hash, float x, float y, float z) {
    handlers_[hash] = [x, y, z](const NativeArgs&) { return NativeResult::Position(x, y, z); };
}

void StandInHost::OnIntSequence(uint64_t hash, std::vector<int32_t> values) {
    // The values and the cursor are held through a shared pointer, so every copy of the
    // std::function moves the same cursor. With {3, 7} the answers are 3, 7, 7, and so on. An
    // empty list answers zeros.
    auto state = std::make_shared<std::pair<std::vector<int32_t>, size_t>>(std::move(values), 0);
    handlers_[hash] = [state](const NativeArgs&) {
        auto& [vals, next] = *state;
        if (vals.empty()) return NativeResult{};
        const int32_t v = vals[next < vals.size() ? next : vals.size() - 1];
        if (next < vals.size()) ++next;
        return NativeResult::Int(v);
    };
}

void StandInHost::FiberEntry(void* self) {
    auto* host = static_cast<StandInHost*>(self);
    // Once the entry returns, the fiber counts as finished and Run declines to resume it.
    if (host->entry_) host->entry_();
}

bool StandInHost::Run(Frame frame, void* context) {
    // Refuses a nested Run (from a frame) and a host with no registered script.
    if (!entry_ || running_) return false;
    // The fiber is built lazily, on the first Run after a register or a drop.
    if (!fiber_) fiber_ = std::make_unique<Fiber>(&StandInHost::FiberEntry, this);
    if (fiber_->Finished()) return false;
    running_ = fiber_.get();
    frame_ = frame;
    frameContext_ = context;
    // Returns when the script yields in ScriptWait or its entry returns.
    running_->Resume();
    frame_ = &EndFrame;
    frameContext_ = nullptr;
    running_ = nullptr;
    // A context dropped from inside itself is freed only here, after control has left its stack.
    dropped_.reset();
    return true;
}

// EndFrame answers false, so control comes back at the script's first wait.
bool StandInHost::Tick() { return Run(&EndFrame, nullptr); }

void StandInHost::SendKey(uint32_t key, bool released, bool alt, bool wasDown) {
    // The second argument is always 1 and the next two 0. The flags are passed as 0 or 1.
    if (keyboard_) keyboard_(key, 1, 0, 0, alt ? 1 : 0, wasDown ? 1 : 0, released ? 1 : 0);
}

std::vector<std::string> StandInHost::TraceLines() const {
    std::vector<std::string> lines;
    lines.reserve(calls.size());
    for (const HostCall& c : calls) lines.push_back(RenderCall(c));
    return lines;
}

}  // namespace wm::standin
