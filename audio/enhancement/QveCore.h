#pragma once

#include "audio/enhancement/FrameAssembler.h"
#include "audio/stream/AudioFormat.h"
#include "common/logging/LogModule.h"
#include "platform/engine/Qve.h"

namespace velora::audio {

/// One instance of the enhancement engine and the channel layout that it asks for. Inputs are ordered microphone,
/// receive, reference; outputs microphone, receive. The calls that reach the engine must not overlap; the layout is
/// constant once it has been pulled.
class QveCore
{
public:
    struct sVersion
    {
        char const* text = nullptr;
        char const* comment = nullptr;
    };

    /// Either text may be null.
    static sVersion version();

    explicit QveCore(common::logging::ILogModule const& log) : log_(log) {}
    ~QveCore();
    QveCore(QveCore const&) = delete;
    QveCore& operator=(QveCore const&) = delete;

    /// The two steps of the set-up.
    ResultCode init(String const& bsdFile);
    ResultCode pullConfigDetails();

    int frameShift() const { return frameShift_; }
    int sampleRate() const { return sampleRate_; }
    int inChannels() const { return micInCount_ + recvInCount_ + refInCount_; }
    int outChannels() const { return micOutCount_ + recvOutCount_; }
    AudioFormat inFormat() const;
    AudioFormat outFormat() const;

    /// All three return the engine's result. `out` takes one planar frame.
    int process(sFrame const& in, short* out, tqveDebug* debug);
    int partialReset() { return qveSetDataString(qveHandle_, "qve_PartialReset", "0"); }
    int reset() { return qveReset(qveHandle_); }

private:
    ResultCode checkQuery_(char const* item, int result, int expected = qve_Ok) const;
    ResultCode pullSummary_();
    ResultCode pullNumbers_();
    ResultCode pullDecodingInfo_();

    common::logging::ILogModule const& log_;
    tqveHandle qveHandle_ = nullptr;
    int opMode_ = 0;
    int asrMode_ = qveAudioOnly;
    int frameShift_ = 0;
    int sampleRate_ = 0;
    int micInCount_ = 0;
    int recvInCount_ = 0;
    int refInCount_ = 0;
    int micOutCount_ = 0;
    int recvOutCount_ = 0;
    Array<signed char> qveDecodingInfo_;
};

} // namespace velora::audio
