#pragma once

#include "audio/resampling/ISampleRateConverterCore.h"
#include "common/logging/LogModule.h"
#include "speechsrc/SpeechSrc.h"

namespace velora::audio {

/// One instance of the converter library, with its filter file read for it and its diagnostics put into the log.
class SampleRateConverterCoreImpl final : public ISampleRateConverterCore
{
public:
    explicit SampleRateConverterCoreImpl(String const& instanceName);
    ~SampleRateConverterCoreImpl() override;
    SampleRateConverterCoreImpl(SampleRateConverterCoreImpl const&) = delete;
    SampleRateConverterCoreImpl& operator=(SampleRateConverterCoreImpl const&) = delete;

    ResultCode configure(Configuration const& configuration) override;
    ResultCode reset() override;
    int getCapacity() override;
    ResultCode insert(Array<short>& inputAudioData) override;
    int getNumResultingSamples() override;
    ResultCode process(Array<short>& outputAudioData, int& consumedFrames) override;

private:
    static void speechSRCLogConsumerWrapper_(void const* userData, eSrcLogLevel level, char const* message);
    void speechSRCLogConsumer_(eSrcLogLevel level, char const* message) const;

    ResultCode speechSRCInit_(Configuration const& configuration);
    void speechSRCDeinit_();

    /// Empty, with the reason logged, when the file cannot be used.
    Array<signed char> readFilterFile_(String const& path) const;

    /// Both log a failure under the name of the operation.
    bool isInitialized_(char const* operation) const;
    ResultCode check_(char const* operation, char const* call, eSrcResult result) const;

    common::logging::LogModule const logModule_;
    Configuration configuration_;
    SrcHandle* srcInstance_ = nullptr;
};

} // namespace velora::audio
