/*
 * Answers the engine's C functions from a `ScriptedEngine` while one exists, and otherwise
 * forwards each call to the function that `ORIGINAL` yields. The constructor and destructor switch
 * between the two through one global pointer. A test changes the script's items and failing frames
 * to steer the answers, and reads its counters to see which calls were made.
 */
#include "tests/audio/enhancement/ScriptedEngine.h"

#include "tests/support/Original.h"

#include <gtest/gtest.h>

using velora::test::ScriptedEngine;

namespace {

// Null means forwarding. There is room for one script at a time: a second would replace the first,
// and the destruction of either ends scripting.
ScriptedEngine* gScript = nullptr;

} // namespace

ScriptedEngine::ScriptedEngine()
{
    gScript = this;
}

ScriptedEngine::~ScriptedEngine()
{
    EXPECT_EQ(handles, 0) << "an engine was not destroyed";
    gScript = nullptr;
}

int qveGetVersion(int* major, int* minor, char const** text, char const** comment)
{
    if (gScript == nullptr)
        return ORIGINAL(qveGetVersion)(major, minor, text, comment);
    *text = gScript->version;
    return qve_Ok;
}

int qveCreate(tqveHandle* handle, int reserved1, int reserved2)
{
    if (gScript == nullptr)
        return ORIGINAL(qveCreate)(handle, reserved1, reserved2);
    *handle = reinterpret_cast<tqveHandle>(gScript);
    // Every handle is the script's own address, so engines are told apart by nothing but this
    // count, which has to be back at 0 when the script goes.
    ++gScript->handles;
    return qve_Ok;
}

int qveInitialize(tqveHandle handle, tqveInitParams const* params)
{
    if (gScript == nullptr)
        return ORIGINAL(qveInitialize)(handle, params);
    return params->bsdSize > 0 ? qve_Ok : ScriptedEngine::kError;
}

int qveDestroy(tqveHandle* handle)
{
    if (gScript == nullptr)
        return ORIGINAL(qveDestroy)(handle);
    --gScript->handles;
    return qve_Ok;
}

int qveGetData(tqveHandle handle, int id, int reserved, int* size, void* value)
{
    if (gScript == nullptr)
        return ORIGINAL(qveGetData)(handle, id, reserved, size, value);
    // Succeeds without writing to `size` or `value`.
    if (id == qve_BSDInfoStr)
        return qve_Ok;
    // Looked up before reading, because `operator[]` would insert a missing item as 0. Erasing an
    // item thus makes its query fail.
    if (gScript->items.count(id) == 0)
        return ScriptedEngine::kError;
    *static_cast<int*>(value) = gScript->items[id];
    return qve_Ok;
}

int qveSetDataString(tqveHandle handle, char const* name, char const* value)
{
    if (gScript == nullptr)
        return ORIGINAL(qveSetDataString)(handle, name, value);
    EXPECT_STREQ(name, "qve_PartialReset");
    // Records how many frames came before the reset: 3 means it fell between frames 2 and 3.
    gScript->framesAtPartialResets.push_back(gScript->frames);
    return qve_Ok;
}

int qveReset(tqveHandle handle)
{
    if (gScript == nullptr)
        return ORIGINAL(qveReset)(handle);
    ++gScript->resets;
    return qve_Ok;
}

int qveProcess(tqveHandle handle, short const* const* micIn, short const* const* recvIn, short const* const* refIn,
               short* const* micOut, short* const* recvOut, tqveDebug* debug)
{
    if (gScript == nullptr)
        return ORIGINAL(qveProcess)(handle, micIn, recvIn, refIn, micOut, recvOut, debug);
    // A failing frame is counted as well, but leaves the outputs untouched. With {1}, the second
    // call fails and the third succeeds.
    if (gScript->failingFrames.count(gScript->frames++) > 0)
        return ScriptedEngine::kError;

    int const length = gScript->items[qve_FrameShift];
    for (int channel = 0; channel < kQveMaxGroupChannels; ++channel) {
        if (micOut[channel] != nullptr)
            std::copy_n(micIn[channel], length, micOut[channel]);
        if (recvOut[channel] != nullptr)
            std::copy_n(recvIn[channel], length, recvOut[channel]);
    }
    // With two references, `refIn[1]` is the one recorded, 160 samples a frame by default.
    if (int const references = gScript->items[qve_RefInCnt]; references > 0)
        std::copy_n(refIn[references - 1], length, std::back_inserter(gScript->lastReference));
    return qve_Ok;
}
