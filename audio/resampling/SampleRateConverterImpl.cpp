/*
 * Sets the converter module up, ties it to an input format and takes it down again. Both
 * constructors go through construct_(), which reads the settings from the configuration unless
 * they were passed in; init_() then checks them, creates the mapper, core and chunk pool, and
 * calls initAudioProcessor() last. The input side is set up later, when
 * requestAudioFormatSupported() leads configureFor_() to prepare core and mapper. The settings and
 * parts are written here without a lock and only read afterwards, whereas the input state changes
 * under processorMutex_. The destructor calls leaveScenarios() before deinit_() destroys the
 * parts.
 */
#include "audio/resampling/SampleRateConverterImpl.h"

#include "audio/config/ISampleRateConverterConfig.h"
#include "audio/framework/ManagerAccess.h"
#include "audio/resampling/InputCapacity.h"
#include "audio/resampling/SampleRateConverterCoreImpl.h"
#include "common/MakeUnique.h"
#include "common/files/Path.h"
#include "common/logging/Log.h"

namespace velora::audio {

using common::ScopedLock;
using common::logging::LogScopeBlock;

SampleRateConverterImpl::SampleRateConverterImpl(String const& instanceName, ResultCode& rc)
{
    // The missing settings send construct_() to the configuration, and the null core makes
    // createParts_() build one. The outcome reaches the caller only through `rc`.
    reportFailure(rc, construct_(instanceName, nullptr, std::nullopt));
}

SampleRateConverterImpl::SampleRateConverterImpl(String const& instanceName, ResultCode& rc,
                                                 ISampleRateConverterCore* core, int const& ringBufferSize,
                                                 SRCFilterScope const& filterScope, String const& filterFile,
                                                 String const& filterName, int const& outputSampleRate,
                                                 int const& outputSamplesPerChannel, int const& outputChannelCount)
{
    // The values follow the member order of sSettings. The last three are plain integers, so two
    // swapped ones would still compile.
    reportFailure(rc, construct_(instanceName, core,
                                 sSettings{ringBufferSize, filterScope, filterFile, filterName, outputSampleRate,
                                           outputSamplesPerChannel, outputChannelCount}));
}

SampleRateConverterImpl::~SampleRateConverterImpl()
{
    LogScopeBlock const trace(logModule_, "~SampleRateConverterImpl");
    // The callbacks use mapper, core and chunk pool without a null check, so this step has to stay
    // ahead of deinit_().
    leaveScenarios();
    deinit_();
}

ResultCode SampleRateConverterImpl::construct_(String const& instanceName, ISampleRateConverterCore* core,
                                               std::optional<sSettings> settings)
{
    // The name is set before the first trace, because everything below logs through this module.
    logModule_.setName("velora.audio.SampleRateConverterImpl", instanceName);
    LogScopeBlock trace(logModule_, "SampleRateConverterImpl");
    if (instanceName.isEmpty())
        return trace.finish(LOG_FAILURE(logModule_, "SampleRateConverterImpl(): invalid parameter \"instanceName\"."));
    // emplace() creates the settings in place and hands out a reference, so readConfiguration_()
    // fills the same object that init_() gets below.
    if (!settings)
        RETURN_IF_FAILED(logModule_, trace.finish(readConfiguration_(instanceName, settings.emplace())),
                         "SampleRateConverterImpl(): readConfiguration_() failed with result=%s.");
    RETURN_IF_FAILED(logModule_, trace.finish(init_(instanceName, core, *settings)),
                     "SampleRateConverterImpl(): init_() failed with result=%s.");
    return RC_OK;
}

// Fills `settings` step by step and judges the filter keys last. After a failure the object may be
// partly filled, and construct_() goes no further with it.
ResultCode SampleRateConverterImpl::readConfiguration_(String const& instanceName, sSettings& settings) const
{
    LogScopeBlock trace(logModule_, __func__);
    IAudioManagerInternal const* const manager = getAudioManager();
    if (manager == nullptr)
        return trace.finish(LOG_FAILURE(logModule_, "readConfiguration_(): AudioManagerImpl::getInstance() failed."));

    // This pointer has to stay in scope while `config`, a bare pointer obtained from it, is being
    // read.
    SharedPtr<IAudioModuleConfig> moduleConfig;
    if (ResultCode const rc = manager->getAudioModuleConfig(instanceName, moduleConfig, true); rc != RC_OK) {
        LOG_ERROR(logModule_, "readConfiguration_(): AudioManagerImpl::getAudioModuleConfig() failed.");
        return trace.finish(rc);
    }
    ISampleRateConverterConfig const* const config = moduleConfig->toSampleRateConverter();
    if (config == nullptr)
        return trace.finish(LOG_FAILURE(logModule_, "readConfiguration_(): failed to downcast module configuration."));

    settings.ringBufferSize = config->getRingBufferSize();
    settings.filterScope = config->getFilterScope();
    settings.sampleRate = config->getAudioFormat()->getSampleRate();
    settings.samplesPerChannel = config->getAudioFormat()->getSamplesPerChannel();
    settings.channelCount = config->getAudioFormat()->getChannelCount();
    // Whether a key is present is kept apart from its text, because checkFilterKeys_() decides on
    // presence alone.
    bool const hasFile = config->getFilterFile(settings.filterFile);
    bool const hasName = config->getFilterName(settings.filterName);
    return trace.finish(checkFilterKeys_(settings.filterScope, hasFile, hasName));
}

// The project-specific scope needs a file and may have a name; with another scope neither key may
// be present. If both are present there, the message names "filter_file"; if only the name is, it
// names "filter_name".
ResultCode SampleRateConverterImpl::checkFilterKeys_(SRCFilterScope scope, bool hasFile, bool hasName) const
{
    if (scope == SRC_FILTER_SCOPE_PROJECT_SPECIFIC)
        return hasFile
                   ? RC_OK
                   : LOG_FAILURE(
                         logModule_,
                         "readConfiguration_(): mandatory module parameter \"filter_file\" is not configured (.json).");
    if (hasFile || hasName)
        return LOG_FAILURE(
            logModule_,
            "readConfiguration_(): module parameter \"%s\" is configured (.json) although \"filter_scope\" is not set to \"SRC_FILTER_SCOPE_PROJECT_SPECIFIC\".",
            hasFile ? "filter_file" : "filter_name");
    return RC_OK;
}

ResultCode SampleRateConverterImpl::init_(String const& instanceName, ISampleRateConverterCore* core,
                                          sSettings const& settings)
{
    LogScopeBlock trace(logModule_, __func__);
    // Nothing has been stored or created yet when a setting is refused.
    if (checkSettings_(settings) != RC_OK)
        return trace.finish(RC_ERROR);
    // Asked for here as well, because the constructor with explicit settings does not pass through
    // readConfiguration_().
    if (getAudioManager() == nullptr)
        return trace.finish(LOG_FAILURE(logModule_, "init_(): AudioManagerImpl::getInstance() failed."));

    settings_ = settings;
    if (!settings.filterFile.isEmpty())
        settings_.filterFile = common::Path::getCanonicPath(settings.filterFile);
    // Has to be set before createParts_(), which builds the chunk pool from it.
    outputFormat_ = {AudioFormat::SAMPLES_PCM16, settings.sampleRate, settings.samplesPerChannel,
                     settings.channelCount};
    // Both gates have to be open before the first callback. abort_() waits for processCondition_
    // even when no pass runs, and would otherwise wait for one that never ends.
    abortCondition_.unlock();
    processCondition_.unlock();
    if (createParts_(instanceName, core) != RC_OK)
        return trace.finish(RC_ERROR);

    auto const names = Array<String>::of({instanceName});
    // Comes last because callbacks need the parts created above. The placeholder stands in for the
    // input format, which is not known until a producer proposes one.
    ResultCode const rc =
        initAudioProcessor(instanceName.c_str(), names, names, Array<AudioFormat>::of({outputFormat_}),
                           Array<AudioFormat>::of({AudioFormat::placeholder()}));
    LOG_IF_FAILED(logModule_, rc, "init_(): initAudioProcessor() failed with result=%s.");
    return trace.finish(toResult(rc == RC_OK));
}

ResultCode SampleRateConverterImpl::checkSettings_(sSettings const& settings) const
{
    // The checks run in this order and stop at the first failure, so only one parameter is named.
    // A filter name is valid only together with a file: a name without a file fails, a file
    // without a name passes.
    std::pair<char const*, bool> const parameters[] = {
        {"ringBufferSize", settings.ringBufferSize > 0},
        {"filterName", settings.filterName.isEmpty() || !settings.filterFile.isEmpty()},
        {"outputSampleRate", settings.sampleRate > 0},
        {"outputSamplesPerChannel", settings.samplesPerChannel > 0},
        {"outputChannelCount", settings.channelCount > 0},
    };
    for (auto const& [name, isValid] : parameters) {
        if (!isValid)
            return LOG_FAILURE(logModule_, "init_(): invalid parameter \"%s\".", name);
    }
    return RC_OK;
}

// Parts created before a failure stay in their members until the destructor runs deinit_().
ResultCode SampleRateConverterImpl::createParts_(String const& instanceName, ISampleRateConverterCore* core)
{
    timestampMapper_ = common::makeChecked<TimeStampMapper>(instanceName);
    if (!timestampMapper_)
        return LOG_FAILURE(logModule_, "init_(): allocation of TimeStampMapper object failed.");

    if (core == nullptr)
        ownCore_ = common::makeUnique<SampleRateConverterCoreImpl>(instanceName);
    // The bare pointer is what the rest of the module uses, whoever owns the core. The null check
    // below therefore only concerns a core that was to be made here.
    sampleRateConverterCore_ = core != nullptr ? core : ownCore_.get();
    if (sampleRateConverterCore_ == nullptr)
        return LOG_FAILURE(logModule_, "init_(): allocation of SampleRateConverterCoreImpl object failed.");

    ResultCode rc = RC_OK;
    outputChunkBuffer_ = common::makeUnique<ChunkBufferQueue>(settings_.ringBufferSize, outputFormat_, rc);
    if (!outputChunkBuffer_)
        return LOG_FAILURE(logModule_, "init_(): allocation of ChunkBufferQueue object failed.");
    // The pool reports its own set-up through `rc`, so an object that exists can still have
    // failed.
    LOG_IF_FAILED(logModule_, rc, "init_(): ChunkBufferQueue::ChunkBufferQueue() failed with result=%s.");
    return rc;
}

void SampleRateConverterImpl::deinit_()
{
    LogScopeBlock trace(logModule_, __func__);
    timestampMapper_.reset();
    // Cleared before ownCore_ goes, so that it does not dangle. A core that was passed in is not
    // destroyed here.
    sampleRateConverterCore_ = nullptr;
    ownCore_.reset();
    outputChunkBuffer_.reset();
    trace.finish(RC_OK);
}

bool SampleRateConverterImpl::requestAudioFormatSupported(int sinkIndex, AudioFormat const& format)
{
    LOG_INFO(logModule_, "requestAudioFormatSupported(): ->");
    bool supported = false;
    if (CallbackEntry const entry = enterSink_(__func__, sinkIndex, kUntraced)) {
        ScopedLock const lock(processorMutex_);
        // Asking again for the current format leaves the core and its buffered input alone. After
        // a refused format inputFormat_ is invalid, so even the former format has to be configured
        // anew.
        supported = format == inputFormat_ || configureFor_(format) == RC_OK;
    }
    LOG_INFO(logModule_, "requestAudioFormatSupported(): <- (res=%s)", supported ? "true" : "false");
    return supported;
}

ResultCode SampleRateConverterImpl::configureFor_(AudioFormat const& format)
{
    // A format without a matching capacity is refused before anything has changed, so the previous
    // format stays in force.
    std::optional<int> const capacity = inputCapacityFor(format, outputFormat_);
    if (!capacity)
        return LOG_FAILURE(
            logModule_,
            "requestAudioFormatSupported(): chunks of %d frames at %d Hz cannot be converted to chunks of %d frames at %d Hz.",
            format.getSamplesPerChannel(), format.getFrequency(), settings_.samplesPerChannel, settings_.sampleRate);

    ISampleRateConverterCore::Configuration const configuration(*capacity, settings_.filterScope, format, outputFormat_,
                                                                settings_.filterFile, settings_.filterName);
    LOG_INFO(logModule_, "requestAudioFormatSupported(): core sample rate converter will be configured with: %s.",
             configuration.toString().printable());

    // The core gives up the old format before it judges the new one.
    inputFormat_ = AudioFormat();
    // The old input counts as gone. A stale count would make dropOutput_() register frames with
    // the mapper that the core no longer holds.
    bufferedFrames_ = 0;
    RETURN_IF_FAILED(logModule_, sampleRateConverterCore_->configure(configuration),
                     "requestAudioFormatSupported(): ISampleRateConverterCore::configure() failed with result=%s.");
    // The mapper gets the input rate, because the frames it is told about are counted on the input
    // side.
    RETURN_IF_FAILED(logModule_, timestampMapper_->configure(format.getFrequency()),
                     "requestAudioFormatSupported(): TimeStampMapper::configure() failed with result=%s.");
    // Nothing of the new input has been reported, so reportUpstream_() must not leave out its
    // first time stamp.
    oldestInputReported_ = false;
    // Set last, so a valid format here means that both core and mapper have accepted it.
    inputFormat_ = format;
    return RC_OK;
}

} // namespace velora::audio
