#pragma once

#include "platform/engine/Qve.h"
#include "tests/support/Signals.h"

#include <map>
#include <set>

namespace velora::test {

/// While it exists, it answers in place of the engine. It copies microphone and receive channels to the outputs.
struct ScriptedEngine
{
    static constexpr int kError = 77;

    ScriptedEngine();
    ~ScriptedEngine();

    std::map<int, int> items = {{qve_OpMode, 0},         {qve_ASRMode, qveAudioOnly}, {qve_FrameShift, 160},
                                {qve_SampleRate, 16000}, {qve_MicInCnt, 1},           {qve_RecvInCnt, 0},
                                {qve_RefInCnt, 0},       {qve_MicOutCnt, 1},          {qve_RecvOutCnt, 0}};
    char const* version = "scripted";
    std::set<int> failingFrames; ///< counted from 0

    int handles = 0;
    int frames = 0;
    int resets = 0;
    std::vector<int> framesAtPartialResets;
    Samples lastReference; ///< all that the last reference channel has brought
};

} // namespace velora::test
