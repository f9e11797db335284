#include "standin/native_catalog.h"

#include <algorithm>
#include <array>

#include "host/natives.h"

namespace wm::standin {

namespace {

namespace n = wm::native;

constexpr std::array<NativeInfo, 46> Natives = {{
    {n::GameTimer, "GameTimer", "", 'i'},
    {n::GetPlayerPed, "GetPlayerPed", "", 'i'},
    {n::GetPlayerId, "GetPlayerId", "", 'i'},
    {n::PedDrunkenness, "PedDrunkenness", "i", 'f'},
    {n::RandomInt, "RandomInt", "ii", 'i'},
    {n::HashName, "HashName", "s", 'i'},
    {n::PlaySpeechLine, "PlaySpeechLine", "ir", 'n'},
    {n::PedHasModel, "PedHasModel", "ii", 'i'},
    {n::PedStateA, "PedStateA", "i", 'i'},
    {n::PedStateB, "PedStateB", "i", 'i'},
    {n::PedIsRiding, "PedIsRiding", "i", 'i'},
    {n::PedStateC, "PedStateC", "i", 'i'},
    {n::PedStateD, "PedStateD", "i", 'i'},
    {n::PedStateE, "PedStateE", "ii", 'i'},
    {n::StopScreenEffect, "StopScreenEffect", "s", 'n'},
    {n::IsSuspended, "IsSuspended", "", 'i'},
    {n::IsMissionActive, "IsMissionActive", "", 'i'},
    {n::PlayerReadyA, "PlayerReadyA", "i", 'i'},
    {n::PlayerReadyB, "PlayerReadyB", "", 'i'},
    {n::PedAtPosition, "PedAtPosition", "iffffffiii", 'i'},
    {n::SetFallPain, "SetFallPain", "ii", 'n'},
    {n::PlaceIdOfPed, "PlaceIdOfPed", "i", 'i'},
    {n::PlaceIdAt, "PlaceIdAt", "fff", 'i'},
    {n::SetPedSwitchOn, "SetPedSwitchOn", "iii", 'n'},
    {n::PedStateQuery, "PedStateQuery", "i", 'i'},
    {n::ControlActive, "ControlActive", "ii", 'i'},
    {n::ApplyForce, "ApplyForce", "iifffiiiiiiiii", 'n'},
    {n::PedIsSpeaking, "PedIsSpeaking", "i", 'i'},
    {n::SpeechTestA, "SpeechTestA", "i", 'i'},
    {n::SpeechTestB, "SpeechTestB", "i", 'i'},
    {n::PlayAnim, "PlayAnim", "issffiifiiiii", 'n'},
    {n::IsPlayingAnim, "IsPlayingAnim", "issi", 'i'},
    {n::PedPosition, "PedPosition", "iii", 'v'},
    {n::OffsetFromPed, "OffsetFromPed", "ifff", 'v'},
    {n::GroundHeight, "GroundHeight", "fffoi", 'n'},
    {n::Distance, "Distance", "ffffff", 'f'},
    {n::RequestAnimDict, "RequestAnimDict", "s", 'n'},
    {n::AnimDictLoaded, "AnimDictLoaded", "s", 'i'},
    {n::SetVomitPose, "SetVomitPose", "ii", 'n'},
    {n::MakePedFall, "MakePedFall", "iiiiiii", 'i'},
    {n::BeforeBarFall, "BeforeBarFall", "iii", 'n'},
    {n::PedIsRunningA, "PedIsRunningA", "i", 'i'},
    {n::PedIsRunningB, "PedIsRunningB", "i", 'i'},
    {n::PedSpeed, "PedSpeed", "i", 'f'},
    {n::RemoveFromRoster, "RemoveFromRoster", "i", 'i'},
    {n::SaloonDining, "SaloonDining", "i", 'n'},
}};

}  // namespace

std::span<const NativeInfo> AllNatives() { return Natives; }

const NativeInfo* FindNative(uint64_t hash) {
    for (const NativeInfo& info : Natives) {
        if (info.hash == hash) return &info;
    }
    return nullptr;
}

}  // namespace wm::standin
