#include "audio/endpoints/AudioOutputToFile.h"

#include "audio/config/IAudioOutputToFileConfig.h"
#include "audio/framework/ManagerAccess.h"
#include "audio/stream/AudioTools.h"

namespace velora::audio {

using common::ScopedLock;

AudioOutputToFile::AudioOutputToFile(char const* instanceName, char const* fileName, ResultCode& result, int sampleRate,
                                     int samplesPerChannel, int channelCount)
{
    reportFailure(result, init_(instanceName, fileName, sampleRate, samplesPerChannel, channelCount));
}

AudioOutputToFile::AudioOutputToFile(char const* instanceName, ResultCode& result)
{
    reportFailure(result, configure_(instanceName));
}

ResultCode AudioOutputToFile::configure_(char const* instanceName)
{
    IAudioManagerInternal const* const manager = getAudioManager();
    if (manager == nullptr)
        return RC_ERROR;
    SharedPtr<IAudioModuleConfig> moduleConfig;
    if (ResultCode const rc = manager->getAudioModuleConfig(instanceName, moduleConfig, true); rc != RC_OK)
        return rc;
    IAudioOutputToFileConfig const* const config = moduleConfig->toAudioOutputToFile();
    if (config == nullptr)
        return RC_ERROR;

    IAudioFormatConfig const& format = *config->getAudioFormat();
    return init_(instanceName, config->getAudioFile(), format.getSampleRate(), format.getSamplesPerChannel(),
                 format.getChannelCount());
}

ResultCode AudioOutputToFile::init_(char const* instanceName, String const& fileName, int sampleRate,
                                    int samplesPerChannel, int channelCount)
{
    fileName_ = fileName;
    return fileName_.isValid() ? register_(instanceName, sampleRate, samplesPerChannel, channelCount) : RC_ERROR;
}

ResultCode AudioOutputToFile::store_(Array<short> const& samples)
{
    ScopedLock const lock(fileMutex_);
    if (!file_.isValid() && openUnbuffered_() != RC_OK)
        return RC_ERROR;

    interleaved_.setValid();
    if (AudioTools::mux(samples, channelCount_, interleaved_) != RC_OK)
        return RC_ERROR;
    std::size_t const bytes = interleaved_.count() * sizeof(short);
    std::size_t const written = file_.write(interleaved_.data(), bytes);
    interleaved_.clear();
    if (written == bytes)
        return RC_OK;

    // The file holds whole frames only, or all that follows a stray byte would be read wrongly. None of the chunk
    // stays, since it goes back as not played.
    file_.truncate(file_.tell() - static_cast<std::int64_t>(written));
    return RC_ERROR;
}

ResultCode AudioOutputToFile::openUnbuffered_()
{
    // A chunk is announced as written when `write` returns, so none may wait in a buffer: a full disk would refuse its
    // bytes later, when nobody can tell which chunks they were.
    if (file_.open(fileName_, "wb") == RC_OK && file_.setBuffer(nullptr, 0) == RC_OK)
        return RC_OK;
    file_.close();
    return RC_ERROR;
}

ResultCode AudioOutputToFile::endOfData()
{
    ScopedLock const lock(fileMutex_);
    return file_.isValid() ? file_.close() : RC_OK;
}

} // namespace velora::audio
