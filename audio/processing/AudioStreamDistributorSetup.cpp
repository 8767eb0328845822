// The distributor's configuration, and the pools that it builds when the input connects.
#include "audio/config/IAudioStreamDistributorConfig.h"
#include "audio/framework/ManagerAccess.h"
#include "audio/processing/AudioStreamDistributorImpl.h"
#include "audio/stream/AudioTools.h"
#include "common/logging/Log.h"

#include <climits>
#include <numeric>

namespace velora::audio {
namespace {

/// The format of `input` with another number of channels.
AudioFormat withChannels(AudioFormat const& input, int channels)
{
    if (input.getSideBandInfoType() == AudioFormat::SIDE_BAND_NONE)
        return {input.getSampleType(), input.getFrequency(), input.getSamplesPerChannel(), channels};
    return {input.getSampleType(), input.getFrequency(), input.getSamplesPerChannel(), channels,
            input.getQVEDecodingInfo()};
}

} // namespace

using common::ScopedLock;

AudioStreamDistributorImpl::AudioStreamDistributorImpl(char const* name, ResultCode& rc)
{
    if (ResultCode const outcome = init_(name); outcome != RC_OK) {
        LOG_ERROR(logModule_, "Con: failed.");
        rc = outcome;
    }
    LOG_INFO(logModule_, " Constructor finished");
}

AudioStreamDistributorImpl::~AudioStreamDistributorImpl()
{
    LOG_INFO(logModule_, "Destructor started");
    leaveScenarios();
}

ResultCode AudioStreamDistributorImpl::init_(char const* name)
{
    if (setName_("velora.audio.AudioStreamDistributorImpl", name) != RC_OK)
        return RC_ERROR;
    Array<String> names;
    Array<AudioFormat> formats;
    if (initData_(names, formats) != RC_OK)
        return LOG_FAILURE(logModule_, "Con: initData() failed.");
    return initAudioProcessor(name, names, Array<String>::of({logModule_.getInstance()}), formats,
                              Array<AudioFormat>::of({AudioFormat::placeholder(inputChannelCount_)}));
}

ResultCode AudioStreamDistributorImpl::initData_(Array<String>& names, Array<AudioFormat>& formats)
{
    LOG_INFO(logModule_, "initData() started");
    IAudioManagerInternal const* const manager = getAudioManager();
    SharedPtr<IAudioModuleConfig> config;
    if (manager == nullptr || manager->getAudioModuleConfig(logModule_.getInstance(), config, true) != RC_OK)
        return RC_ERROR;
    IAudioStreamDistributorConfig const* const own = config->toAudioStreamDistributor();
    if (own == nullptr)
        return RC_ERROR;

    inputChannelCount_ = own->getInputChannelCount();
    bufferLengthMs_ = own->getBufferLengthMs();
    String master;
    Array<Array<int>> channelLists;
    if (AudioFormat::placeholder(inputChannelCount_).isValid() &&
        validateConfig(*own, names, master, channelLists) == RC_OK)
        masterOutputIndex_ = names.indexOf(master);
    if (masterOutputIndex_ < 0)
        return LOG_FAILURE(logModule_, "initData(): config validation failed.");

    ScopedLock const lock(processorMutex_);
    outputStreams_.reset(new (std::nothrow) sStreamSrcBuf[names.count()]);
    if (!outputStreams_)
        return LOG_FAILURE(logModule_, "initData(): resize of streamSrcBuffer_ with failed.");
    for (int index = 0; index < names.count(); ++index) {
        outputStreams_[index].channels = channelLists[index];
        formats.append(AudioFormat::placeholder(channelLists[index].count()));
    }
    return RC_OK;
}

ResultCode AudioStreamDistributorImpl::validateConfig(IAudioStreamDistributorConfig const& config, Array<String>& names,
                                                      String& master, Array<Array<int>>& channelLists) const
{
    bool ok = true;
    for (auto const& output : config.getSourceConfig()) {
        Array<int> channels;
        ok = ok && readOutput_(*output, channels) == RC_OK;
        if (!ok)
            break;
        channelLists.append(channels, &ok);
        names.append(output->getName(), &ok);
    }
    return toResult(findMaster_(config, names, master) == RC_OK && ok);
}

ResultCode AudioStreamDistributorImpl::readOutput_(IAudioStreamDistributorSourceConfig const& config,
                                                   Array<int>& channels) const
{
    String const name = config.getName();
    if (!AudioTools::isValidName(name))
        return LOG_FAILURE(logModule_,
                           "Invalid definition. Mandatory attribute \"name\" in \"source_config\" object contains "
                           "invalid character \"%s\".",
                           AudioModuleDelimiter);

    Array<String> entries;
    if (!config.getInputChannelAssignment(entries)) {
        if (int* const all = channels.resizeForOverwrite(inputChannelCount_))
            std::iota(all, all + inputChannelCount_, 1);
    }
    for (String const& entry : entries) {
        int const channel = entry.toInt();
        if (channel < 1 || channel > inputChannelCount_)
            return LOG_FAILURE(logModule_,
                               "Invalid definition. Attribute \"input_channel_assignment\" in \"source_config\" object "
                               "\"%s\" contains invalid channel number \"%s\".",
                               name.printable(), entry.printable());
        channels.append(channel);
    }
    return toResult(channels.isValid() && !channels.isEmpty());
}

ResultCode AudioStreamDistributorImpl::findMaster_(IAudioStreamDistributorConfig const& config,
                                                   Array<String> const& names, String& master) const
{
    if (!config.getMasterOutput(master)) {
        if (names.count() > 1)
            return LOG_FAILURE(logModule_, "Ambiguous configuration. Attribute \"master_output\" is mandatory because "
                                           "more than one source is configured.");
        master = names[0];
        return RC_OK;
    }
    if (!names.contains(master))
        return LOG_FAILURE(
            logModule_,
            "Invalid definition. Optional attribute \"master_output\" = \"%s\" is not an used source name .",
            master.printable());
    LOG_INFO(logModule_, "Set optional parameter \"master_output\" to \"%s\".", master.printable());
    return RC_OK;
}

ResultCode AudioStreamDistributorImpl::initOnConnect_(int sinkIndex, AudioFormat const& format)
{
    if (!format.isValid())
        return LOG_FAILURE(logModule_, "initOnConnect(%i): invalid audio format.", sinkIndex);
    if (format.getChannelCount() != inputChannelCount_)
        return LOG_FAILURE(
            logModule_,
            "initOnConnect(%i): incompatible audio format. no match of channel counts (incoming %i, configured %i) ",
            sinkIndex, format.getChannelCount(), inputChannelCount_);

    long long const chunkMs = 1000LL * format.getSamplesPerChannel() / format.getFrequency();
    int const masterCount = chunkMs < 1 ? 0 : static_cast<int>((bufferLengthMs_ + chunkMs - 1) / chunkMs);
    int const slaveCount = static_cast<int>(std::min<long long>(3LL * masterCount / 2, INT_MAX));
    LOG_INFO(logModule_, "initOnConnect(): using %i buffers.", masterCount);
    if (masterCount == 0)
        return RC_ERROR;

    ScopedLock const lock(processorMutex_);
    for (int index = 0; index < numSources_; ++index) {
        if (prepareOutput_(index, format, index == masterOutputIndex_ ? masterCount : slaveCount) != RC_OK)
            return LOG_FAILURE(logModule_, "initOnConnect(): error in allocating buffer queue.");
    }
    setSinkFormat_(sinkIndex,
                   {format.getSampleType(), format.getFrequency(), format.getSamplesPerChannel(), inputChannelCount_});
    openInput_();
    return RC_OK;
}

ResultCode AudioStreamDistributorImpl::prepareOutput_(int index, AudioFormat const& input, int count)
{
    sStreamSrcBuf& output = outputStreams_[index];
    AudioFormat const format = withChannels(input, output.channels.count());
    setSourceFormat_(index, format);
    output.started = output.active = output.closePending = false;

    if (output.bufferQueue.isPreparedFor(format)) {
        LOG_INFO(logModule_, "initOnConnect(): buffer already prepared for source %i.", index);
        return RC_OK;
    }
    if (output.bufferQueue.isPrepared())
        LOG_INFO(logModule_, "initOnConnect(): audio format changed, repreparing buffer for source %i.", index);
    return output.bufferQueue.prepare(count, format);
}

} // namespace velora::audio
