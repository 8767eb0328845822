#include "audio/endpoints/ImmediateOutput.h"

#include "audio/framework/ManagerAccess.h"

namespace velora::audio {

ResultCode ImmediateOutput::getAudioFormat(IAudioFormat*& format)
{
    return IAudioFormat::create(ST_PCM_16BIT, sampleRate_, samplesPerChannel_, channelCount_, format);
}

ResultCode ImmediateOutput::register_(char const* instanceName, int sampleRate, int samplesPerChannel, int channelCount)
{
    instanceName_ = instanceName;
    sampleRate_ = sampleRate;
    samplesPerChannel_ = samplesPerChannel;
    channelCount_ = channelCount;
    manager_ = getAudioManager();

    ResultCode const rc = manager_ != nullptr ? manager_->addAudioOutput(instanceName_.c_str(), this) : RC_ERROR;
    registered_ = rc == RC_OK;
    return rc;
}

void ImmediateOutput::unregister_()
{
    if (std::exchange(registered_, false))
        removeOwnOutput(*manager_, instanceName_.c_str());
}

ResultCode ImmediateOutput::finishWrite_(ResultCode stored)
{
    if (stored == RC_OK)
        manager_->announceProcessedData(this, kNoTimeStamp);
    return stored;
}

} // namespace velora::audio
