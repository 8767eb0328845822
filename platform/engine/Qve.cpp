/*
 * Gives callers a flat interface of functions and result codes over one processing chain per
 * microphone output. An engine starts without settings, and until initialisation has succeeded,
 * the calls that read data, reset, process or mark samples return `qve_NotInitialized`.
 * Initialisation and the full reset build a complete new engine state and swap it in. Processing
 * then takes one frame per call, and the speech probability that it leaves in each chain is what
 * the marking call writes into the samples afterwards.
 */
#include "platform/engine/Qve.h"

#include "platform/core/Text.h"
#include "platform/engine/MicrophoneChannel.h"

#include <array>
#include <new>
#include <utility>

using velora::engine::MicrophoneChannel;
using velora::engine::sSettings;

struct qveEngine
{
    std::optional<sSettings> settings; ///< set once initialised
    // Only the first `micOut` of these are initialised and used.
    std::array<MicrophoneChannel, kQveMaxGroupChannels> microphones;
};

namespace {

constexpr int kProbabilityBits = 8;

template <class T>
void storeIfWanted(T* destination, T value)
{
    if (destination != nullptr)
        *destination = value;
}

int checkReady(tqveHandle handle)
{
    if (handle == nullptr)
        return qve_InvalidArgument;
    return handle->settings ? qve_Ok : qve_NotInitialized;
}

/// New states throughout, since the noise reduction can reset only a part of its own. A failure changes nothing.
int startAfresh(qveEngine& engine, sSettings const& settings)
{
    qveEngine fresh{settings, {}};
    for (int channel = 0; channel < settings.micOut; ++channel) {
        if (!fresh.microphones[channel].init(settings))
            return qve_OutOfMemory;
    }
    // Reached only when each channel has its memory. On an earlier return, `fresh` is destroyed
    // and the engine goes on with its old states. `settings` may refer to the engine's own, as in
    // a full reset, so it must not be read after this move.
    engine = std::move(fresh);
    return qve_Ok;
}

int deliver(void const* item, int itemSize, int& size, void* value)
{
    // `size` comes in as the caller's capacity and goes out as the size needed, also on failure. A
    // first call with 0 and no buffer thus fails but reports, say, 4 for a number, and a second
    // call with 4 bytes succeeds.
    if (std::exchange(size, itemSize) < itemSize || value == nullptr)
        return qve_BufferTooSmall;
    Vantrel_PAL_memcpy(value, item, itemSize);
    return qve_Ok;
}

int deliverSummary(sSettings const& settings, int& size, void* value)
{
    std::array<char, 128> text{};
    // The fixed text and three 32-bit numbers come to 71 characters at most, so nothing is cut
    // off; the one added below hands over the terminator too.
    int const length = Vantrel_PAL_snprintf(text.data(), text.size(), "%d Hz, %d samples per frame, %d ms echo tail",
                                            settings.sampleRate, settings.frameShift, settings.echoTailMs);
    return deliver(text.data(), length + 1, size, value);
}

/// Little-endian: a 12-byte tag, a 32-bit count, and for each microphone output three 16-bit fields: the bits of its
/// probability, the bytes of a sample and the channel.
int deliverDecodingInfo(sSettings const& settings, int& size, void* value)
{
    constexpr int kCountOffset = 12;
    constexpr int kEntriesOffset = 16;
    constexpr int kEntrySize = 6;

    // The zero fill pads the tag and supplies the upper bytes of the count and the fields, so only
    // low bytes are written below. The 16 bytes of header leave room for four entries, channel 1's
    // starting at byte 22, and all 40 bytes are delivered however many are used.
    std::array<unsigned char, 40> block{"SpeechProb"};
    block[kCountOffset] = static_cast<unsigned char>(settings.micOut);
    for (int channel = 0; channel < settings.micOut; ++channel) {
        unsigned char* const entry = &block[kEntriesOffset + channel * kEntrySize];
        entry[0] = kProbabilityBits;
        entry[2] = sizeof(short);
        entry[4] = static_cast<unsigned char>(channel);
    }
    return deliver(block.data(), static_cast<int>(block.size()), size, value);
}

std::optional<std::int32_t> numberOf(sSettings const& settings, int id)
{
    std::pair<int, std::int32_t> const numbers[] = {
        {qve_MicInCnt, settings.micIn},        {qve_RecvInCnt, settings.recvIn},
        {qve_RefInCnt, settings.refIn},        {qve_MicOutCnt, settings.micOut},
        {qve_RecvOutCnt, settings.recvOut},    {qve_OpMode, settings.refIn > 0 ? 1 : 0},
        {qve_FrameShift, settings.frameShift}, {qve_SampleRate, settings.sampleRate},
        {qve_ASRMode, settings.asrMode},
    };
    for (auto const& [item, number] : numbers) {
        if (item == id)
            return number;
    }
    return std::nullopt;
}

bool hasChannels(short const* const* group, int count)
{
    // An empty group may be null; otherwise each of its first `count` pointers must be set.
    return count == 0 || (group != nullptr && std::find(group, group + count, nullptr) == group + count);
}

void answer(tqveDebug& debug)
{
    bool const hasBuffers = debug.rxData != nullptr && debug.txData != nullptr;
    // With 100 bytes received and room for 64, 64 are echoed. A negative count or a missing buffer
    // gives 0, and the copy then touches neither pointer.
    debug.txCount = hasBuffers ? std::max(0, std::min(debug.rxCount, debug.txSize)) : 0;
    std::copy_n(debug.rxData, debug.txCount, debug.txData);
}

} // namespace

int qveGetVersion(int* major, int* minor, char const** text, char const** comment)
{
    storeIfWanted(major, 1);
    storeIfWanted(minor, 1);
    storeIfWanted(text, "1.1");
    storeIfWanted(comment, "high-pass, echo path filter learning in double talk, noise reduction, residual echo "
                           "suppression");
    return qve_Ok;
}

int qveCreate(tqveHandle* handle, int /*reserved1*/, int /*reserved2*/)
{
    if (handle == nullptr)
        return qve_InvalidArgument;
    *handle = new (std::nothrow) qveEngine;
    return *handle != nullptr ? qve_Ok : qve_OutOfMemory;
}

int qveInitialize(tqveHandle handle, tqveInitParams const* params)
{
    if (handle == nullptr || params == nullptr || params->bsdData == nullptr || params->bsdSize < 0)
        return qve_InvalidArgument;
    std::optional<sSettings> const settings = velora::engine::parseSettings(
        {static_cast<char const*>(params->bsdData), static_cast<std::size_t>(params->bsdSize)});
    // On an engine already in use, settings that fail to parse or to get memory leave the former
    // ones working.
    return settings ? startAfresh(*handle, *settings) : qve_InvalidSettings;
}

int qveDestroy(tqveHandle* handle)
{
    if (handle == nullptr)
        return qve_InvalidArgument;
    // Clears the caller's handle, so destroying it a second time deletes null, which does nothing.
    delete std::exchange(*handle, nullptr);
    return qve_Ok;
}

int qveGetData(tqveHandle handle, int id, int /*reserved*/, int* size, void* value)
{
    if (int const result = checkReady(handle); result != qve_Ok)
        return result;
    if (size == nullptr)
        return qve_InvalidArgument;

    if (id == qve_BSDInfoStr)
        return deliverSummary(*handle->settings, *size, value);
    if (id == qve_AudioTypeForASR)
        return deliverDecodingInfo(*handle->settings, *size, value);
    std::optional<std::int32_t> const number = numberOf(*handle->settings, id);
    return number ? deliver(&*number, sizeof *number, *size, value) : qve_InvalidArgument;
}

int qveSetDataString(tqveHandle handle, char const* name, char const* /*value*/)
{
    if (int const result = checkReady(handle); result != qve_Ok)
        return result;
    if (name == nullptr || Vantrel_PAL_strcmp(name, "qve_PartialReset") != 0)
        return qve_InvalidArgument;

    // Keeps the learned echo paths and noise levels, which `qveReset` discards.
    for (int channel = 0; channel < handle->settings->micOut; ++channel)
        handle->microphones[channel].forgetAudio();
    return qve_Ok;
}

int qveReset(tqveHandle handle)
{
    int const result = checkReady(handle);
    return result == qve_Ok ? startAfresh(*handle, *handle->settings) : result;
}

int qveProcess(tqveHandle handle, short const* const* micIn, short const* const* recvIn, short const* const* refIn,
               short* const* micOut, short* const* recvOut, tqveDebug* debug)
{
    if (int const result = checkReady(handle); result != qve_Ok)
        return result;
    sSettings const& settings = *handle->settings;
    // Checked before any channel runs, so a rejected call changes neither states nor outputs.
    if (!hasChannels(micIn, settings.micIn) || !hasChannels(recvIn, settings.recvIn) ||
        !hasChannels(refIn, settings.refIn) || !hasChannels(micOut, settings.micOut) ||
        !hasChannels(recvOut, settings.recvOut))
        return qve_InvalidArgument;

    for (int channel = 0; channel < settings.micOut; ++channel)
        handle->microphones[channel].process(micIn[channel], refIn, micOut[channel]);
    // Passed through unchanged and without delay, while the microphone outputs lag by the noise
    // reducer's one frame.
    for (int channel = 0; channel < settings.recvOut; ++channel)
        std::copy_n(recvIn[channel], settings.frameShift, recvOut[channel]);
    if (debug != nullptr)
        answer(*debug);
    return qve_Ok;
}

int qvePrepareDataForASR(tqveHandle handle, short* samples, int count, int /*reserved1*/, int /*reserved2*/,
                         int* probability)
{
    if (int const result = checkReady(handle); result != qve_Ok)
        return result;
    sSettings const& settings = *handle->settings;
    // The channels lie one after another, a whole frame each: two of 160 samples make a count of
    // 320.
    if (samples == nullptr || count != settings.micOut * settings.frameShift)
        return qve_InvalidArgument;

    for (int channel = 0; channel < settings.micOut; ++channel, samples += settings.frameShift) {
        int const percent = handle->microphones[channel].speechProbability();
        // The lowest bits of the first eight samples carry the percentage, least significant bit
        // first. For 75, samples 0, 1, 3 and 6 become odd and the other four even, so no sample
        // moves by more than 1.
        for (int bit = 0; bit < kProbabilityBits; ++bit)
            samples[bit] = static_cast<short>((samples[bit] & ~1) | ((percent >> bit) & 1));
    }
    // The caller gets only the first channel's number here; the others' are found in their samples
    // alone.
    storeIfWanted(probability, handle->microphones[0].speechProbability());
    return qve_Ok;
}
