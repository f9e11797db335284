// The stand-in host of a simulated evening: it answers every native the script calls from the game
// model (game_model.h), hands each call that means something to the event log (event_log.h)
// before the model acts on it, and drives the evening pass by pass: the model moves on, the
// singing key is pressed as planned, then the script runs until it waits. The world's part of a
// pass runs inside the script's wait (a stand-in frame), so a run of passes switches contexts only
// at its start and end.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "simulator/event_log.h"
#include "simulator/game_model.h"
#include "simulator/scenario.h"
#include "standin/standin_host.h"

namespace wm::sim {

using standin::NameHash;
using standin::NativeArgs;
using standin::NativeResult;
using standin::StandInHost;

// One native call as it reached the host, for the benchmark's replay.
struct CapturedCall {
    uint64_t hash;
    uint8_t count;
    std::array<uint64_t, 14> slots;
};

class EveningHost : public StandInHost {
public:
    explicit EveningHost(const EveningPlan& plan);
    ~EveningHost() override;

    // After the script is loaded (the settings decide the singing key): prepare the first pass.
    void Begin();
    // Up to `passes` passes, each: the world moves on by one pass's worth of game time, then the
    // script runs until it waits. The number run; 0 once the evening is over.
    int64_t RunPasses(int64_t passes);
    // One pass. False once the evening is over.
    bool Step() { return RunPasses(1) == 1; }
    bool Done() const { return pass_ >= totalPasses_; }
    int64_t PassCount() const { return pass_; }
    int64_t TotalPasses() const { return totalPasses_; }
    int64_t NowMs() const { return model_.NowMs(); }

    NativeResult Answer(const NativeArgs& args) override;

    // Closes what is still open on the timeline.
    void Finish() { log_.Finish(); }
    const GameModel& Model() const { return model_; }
    const EventLog& Log() const { return log_; }
    EventLog& Log() { return log_; }
    int64_t NativeCalls() const { return nativeCallCount; }
    int64_t UnknownCalls() const { return unknownCalls_; }
    int32_t SingKey() const { return singKey_; }

    // Records every native call into `sink` (nullptr: stop).
    void Capture(std::vector<CapturedCall>* sink) {
        capture_ = sink;
        NoteStraightCalls();
    }

private:
    struct Natives;  // the answer to each native

    // The world's part of a pass, before the script runs and after it waits.
    void BeforePass();
    void AfterPass();
    // The stand-in's frame between two passes of a run (see RunPasses).
    static bool BetweenPasses(void* self);
    void Advance(int64_t nowMs);
    void StartSegment(size_t index);
    void PressKeys(int64_t nowMs);
    void UpdatePresence();
    void NoteScriptWrites();
    uint32_t HashOf(const char* name);
    void Capture(const NativeArgs& a);
    uint64_t* AnswerCall(const NativeArgs& a) override;
    static uint64_t* CallWhole(void* self, uint64_t hash, const uint64_t* slots, int32_t count);
    void NoteStraightCalls();

    void OnFall(const NativeArgs& a);
    void OnSpeech(const NativeArgs& a);
    void OnPlayAnim(const NativeArgs& a);

    GameModel model_;
    EventLog log_;

    int64_t pass_ = 0;
    int64_t passesLeft_ = 0;  // in the run in progress
    int64_t totalPasses_ = 0;
    int32_t startGameTime_ = 1000000;
    uint32_t startTick_ = 5000000;

    // The singing key.
    int32_t singKey_ = 84;
    size_t nextPress_ = 0;
    int64_t keyReleaseMs_ = -1;
    int64_t nextRepeatMs_ = -1;

    // Hashes of the names the script passes, kept by address: its names are constants.
    struct HashEntry {
        const char* ptr = nullptr;
        std::string text;
        uint32_t hash = 0;
    };
    std::array<HashEntry, 64> hashCache_{};
    uint32_t inputLeft_ = 0, inputRight_ = 0, inputUp_ = 0, inputDown_ = 0;

    int64_t unknownCalls_ = 0;
    std::vector<CapturedCall>* capture_ = nullptr;
    bool straight_ = false;  // see NoteStraightCalls
};

// Loads the simulator's build of the script beside `host`, as the stand-in's LoadLinkedScript does,
// and hands it every native call whole when the host takes whole calls (an EveningHost does, unless
// its wholeCalls is cleared). Unload puts both back.
void LoadScriptBeside(standin::StandInHost& host);
void UnloadScriptBeside(standin::StandInHost& host);

}  // namespace wm::sim
