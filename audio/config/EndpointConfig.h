// The bases of the device and file configurations: a wrapper's settings and an audio format.
#pragma once

#include "audio/config/AudioFormatConfig.h"
#include "audio/config/AudioInputWrapperConfig.h"
#include "audio/config/AudioOutputWrapperConfig.h"

namespace velora::audio::config {

template <class Self, class Interface, class Wrapper>
class EndpointConfig : public ModuleTypeConfig<Self, Interface, Wrapper>
{
public:
    IAudioFormatConfig* getAudioFormat() const override { return audioFormat_.get(); }

    ZQ_BUILDS(AudioFormatConfig)

protected:
    std::unique_ptr<IAudioFormatConfig> audioFormat_;
};

template <class Self, class Interface>
class InputConfig : public EndpointConfig<Self, Interface, AudioInputWrapperConfig>
{
public:
    int getIwBufferTime() const override { return this->base_.getIwBufferTime(); }

    ZQ_BUILDS(AudioInputWrapperConfig)
};

template <class Self, class Interface>
class OutputConfig : public EndpointConfig<Self, Interface, AudioOutputWrapperConfig>
{
public:
    bool getOwAlwaysUseThread() const override { return this->base_.getOwAlwaysUseThread(); }
    int getOwStartBurst() const override { return this->base_.getOwStartBurst(); }

    ZQ_BUILDS(AudioOutputWrapperConfig)
};

/// What a "device_name" stands for at this moment; `given` is null when the key was absent.
inline String currentDeviceName(common::JsonStringValue const* given)
{
    String name;
    return given != nullptr && given->getValue(name) == RC_OK ? name : common::StringConst("default");
}

} // namespace velora::audio::config
