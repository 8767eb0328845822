// The speech enhancement engine. Calls on one handle must not overlap; different handles are independent. Memory is
// allocated only by qveCreate, qveInitialize and qveReset.
#pragma once

#include <cstdint>

using tqveHandle = struct qveEngine*;

/// The most channels that one group (microphone, receive, reference) can have.
constexpr int kQveMaxGroupChannels = 4;

enum eqveResult : int
{
    qve_Ok = 0,
    qve_InvalidArgument = 1,
    qve_BufferTooSmall = 2, ///< also the answer to a size query
    qve_OutOfMemory = 3,
    qve_NotInitialized = 4,
    qve_InvalidSettings = 5
};

/// The items of qveGetData; 32-bit integers unless noted.
enum eqveDataId : int
{
    qve_MicInCnt = 3,
    qve_RecvInCnt = 4,
    qve_RefInCnt = 5,
    qve_MicOutCnt = 6,
    qve_RecvOutCnt = 7,
    qve_OpMode = 8,           ///< 1 with echo cancellation, 0 with noise reduction alone
    qve_FrameShift = 30,      ///< samples per channel of one frame
    qve_SampleRate = 31,      ///< in Hz
    qve_BSDInfoStr = 35,      ///< a zero-terminated summary of the settings, at most 128 bytes
    qve_AudioTypeForASR = 91, ///< the 40-byte side-band decoding information block
    qve_ASRMode = 92          ///< an eqveASRMode
};

enum eqveASRMode : int
{
    qveAudioOnly = 1,
    qveSpeechProbLSB = 3 ///< qvePrepareDataForASR puts the speech probability into the samples' lowest bits
};

struct tqveInitParams
{
    std::uint16_t bsdCount; ///< always 1
    void const* bsdData;    ///< the content of the "bsd_file"; not needed after the call
    std::int32_t reserved1[2];
    std::int32_t bsdSize;
    std::int32_t reserved2[2];
};

/// The debug channel's buffers for one frame. This engine answers with the bytes that it received.
struct tqveDebug
{
    std::int32_t rxSize;
    std::int32_t rxCount;
    signed char const* rxData;
    std::int32_t txSize;
    std::int32_t txCount; ///< the only field that the engine writes
    signed char* txData;
};

extern "C" {

/// Each returns an eqveResult. The texts last for good; any of the four pointers may be null.
int qveGetVersion(int* major, int* minor, char const** text, char const** comment);

int qveCreate(tqveHandle* handle, int reserved1, int reserved2);
int qveInitialize(tqveHandle handle, tqveInitParams const* params);

/// Clears the handle.
int qveDestroy(tqveHandle* handle);

/// `size` holds the capacity of `value` and receives the item's size, both in bytes. A null `value` asks for the size.
int qveGetData(tqveHandle handle, int id, int reserved, int* size, void* value);

/// Knows one name: "qve_PartialReset" drops the audio of the stream before, and keeps what was learned of the echo.
int qveSetDataString(tqveHandle handle, char const* name, char const* value);

/// Forgets all that was learned. After a failure the engine goes on as it was.
int qveReset(tqveHandle handle);

/// Processes one frame. Each array has a pointer for every channel of its group; `debug` may be null. The microphone
/// output is one frame late; the receive channels pass through as they are.
int qveProcess(tqveHandle handle, short const* const* micIn, short const* const* recvIn, short const* const* refIn,
               short* const* micOut, short* const* recvOut, tqveDebug* debug);

/// Marks the microphone output of the last frame, `count` samples, channel after channel: the lowest bits of each
/// channel's first eight samples spell its speech probability in percent, lowest bit first. `probability`, unless
/// null, receives that of the first channel.
int qvePrepareDataForASR(tqveHandle handle, short* samples, int count, int reserved1, int reserved2, int* probability);
}
