#pragma once

#include "audio/api/IAudioVolumeControl.h"
#include "audio/framework/GenericAudioProcessorImpl.h"
#include "audio/processing/GainRamp.h"
#include "audio/stream/ChunkBufferQueue.h"

#include <memory>

namespace velora::audio {

/// Scales a stream while its consumer pulls it. At full volume the upstream chunks pass as they are. Otherwise the
/// consumer gets a scaled copy from the shadow pool, and the upstream chunk is held until that copy comes back, so that
/// the producer sees the consumer's real pace.
class AudioVolumeControlImpl final : public GenericAudioProcessorImpl, public IAudioVolumeControl
{
public:
    static ResultCode create(String const& instanceName, IAudioVolumeControl*& control);

    AudioVolumeControlImpl(String const& instanceName, ResultCode& rc);
    ~AudioVolumeControlImpl() override;

    void destroy() override { delete this; }
    ResultCode setVolume(int level) override;

    /// The most frames that a change of level takes; -1 while the module shuts down.
    int getFadingFrameCount();

    bool requestAudioFormatSupported(int sinkIndex, AudioFormat const& format) override;
    ResultCode announceSourceConnected(int sinkIndex) override;
    ResultCode requestAbortProcessing(int sinkIndex) override;

    ResultCode requestAudioChunk(int sourceIndex, IAudioChunk const*& chunk) override;
    ResultCode announceReturnedAudioChunk(int sourceIndex, IAudioChunk const* chunk) override;
    ResultCode announceSinkDisconnected(int sourceIndex) override;

private:
    /// The size of a new shadow pool, and of each enlargement.
    static constexpr int kShadowChunks = 10;

    ResultCode init_(String const& instanceName);
    ResultCode createShadowPool_(AudioFormat const& format) ZQ_REQUIRES(processorMutex_);

    ResultCode lendScaledCopy_(IAudioChunk const& original, IAudioChunk const*& chunk) ZQ_REQUIRES(processorMutex_);
    ResultCode fillScaledCopy_(IAudioChunk const& original, AudioChunkImpl& copy) ZQ_REQUIRES(processorMutex_);
    ResultCode adaptVolume_(IAudioChunk const& original, AudioChunkImpl& copy) ZQ_REQUIRES(processorMutex_);

    /// Takes a chunk back from the consumer; the result is the chunk that is due upstream for it, if any.
    IAudioChunk const* takeBack_(IAudioChunk const* chunk) ZQ_REQUIRES(processorMutex_);

    /// Takes all copies back and returns their originals upstream.
    ResultCode cleanUp_(int index) ZQ_REQUIRES(processorMutex_);
    ResultCode resetShadowPool_(char const* operation) ZQ_REQUIRES(processorMutex_);

    /// Forgets originals whose producer is gone.
    void dumpIncoming_(char const* operation) ZQ_REQUIRES(processorMutex_);

    GainRamp gain_ ZQ_GUARDED_BY(processorMutex_);
    std::unique_ptr<ChunkBufferQueue> shadowPool_ ZQ_GUARDED_BY(processorMutex_);

    /// The pool of an earlier producer, kept because a consumer that outlasted it may still hold copies.
    std::unique_ptr<ChunkBufferQueue> retiredPool_ ZQ_GUARDED_BY(processorMutex_);

    /// The originals of the copies that are out, oldest first.
    common::Queue<IAudioChunk const*> incoming_ ZQ_GUARDED_BY(processorMutex_){kShadowChunks};
};

} // namespace velora::audio
