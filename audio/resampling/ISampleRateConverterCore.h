#pragma once

#include "audio/api/AudioTypes.h"
#include "audio/stream/AudioFormat.h"

namespace velora::audio {

/// The converter behind the converter module, which calls it under its mutex only. All samples are planar.
class ISampleRateConverterCore
{
public:
    struct Configuration
    {
        Configuration() = default;
        Configuration(int capacity, SRCFilterScope scope, AudioFormat input, AudioFormat output, String file,
                      String name);

        bool operator==(Configuration const& other) const;
        String toString() const;

        int maxInputCapacity = 0; ///< in frames
        SRCFilterScope filterScope = SRC_FILTER_SCOPE_RECOGNITION;
        AudioFormat inputFormat;
        AudioFormat outputFormat;

        /// Both are null or empty when they are not set.
        String filterFile = String::sharedInvalid();
        String filterName = String::sharedInvalid();
    };

    virtual ~ISampleRateConverterCore() = default;

    /// An equal configuration changes nothing. Any other drops the buffered input, and a failure leaves no converter.
    virtual ResultCode configure(Configuration const& configuration) = 0;

    /// Drops the buffered input and starts a new stream.
    virtual ResultCode reset() = 0;

    /// The input frames that fit now.
    virtual int getCapacity() = 0;
    virtual ResultCode insert(Array<short>& inputAudioData) = 0;

    /// The output frames that the buffered input allows.
    virtual int getNumResultingSamples() = 0;

    /// Fills the array, whose size says how many frames are wanted. `consumedFrames` of input are no longer buffered;
    /// that can be none when few frames are upsampled.
    virtual ResultCode process(Array<short>& outputAudioData, int& consumedFrames) = 0;
};

/// Never null.
char const* printable(SRCFilterScope scope);

} // namespace velora::audio
