/*
 * Wraps one instance of the speech SRC library and translates its scopes, results and log messages
 * into those of this program. configure() has to succeed before the other calls can work: without
 * an instance they log an error and return RC_ERROR or 0. configuration_ describes the live
 * instance, and insert() and process() use its channel counts to turn sample counts into the
 * frames that the library works in.
 */
#include "audio/resampling/SampleRateConverterCoreImpl.h"

#include "common/files/File.h"
#include "common/logging/Log.h"
#include "common/logging/LogScopeBlock.h"

namespace velora::audio {

using namespace common::logging;

namespace {

constexpr char const* kLogName = "velora.audio.SampleRateConverterCoreImpl";

// A value outside the three cases falls through to SRC_SCOPE_NONE, which speechSRCInit_() refuses
// before it creates anything.
eSrcFilterScope toLibraryScope(SRCFilterScope scope)
{
    switch (scope) {
    case SRC_FILTER_SCOPE_RECOGNITION:
        return SRC_SCOPE_RECOGNITION;
    case SRC_FILTER_SCOPE_AUDIBILITY:
        return SRC_SCOPE_AUDIBILITY;
    case SRC_FILTER_SCOPE_PROJECT_SPECIFIC:
        return SRC_SCOPE_PROJECT_SPECIFIC;
    }
    return SRC_SCOPE_NONE;
}

// LL_NONE stands for a level that is not known here, and speechSRCLogConsumer_() reports it as an
// error.
LogLevel toLogLevel(eSrcLogLevel level)
{
    switch (level) {
    case SRC_LOG_INFO:
        return LL_INFO;
    case SRC_LOG_WARN:
        return LL_WARNING;
    case SRC_LOG_ERROR:
        return LL_ERROR;
    }
    return LL_NONE;
}

// Counts samples per channel: 960 samples in two channels are 480 frames. The lower bound of 1
// prevents a division by zero when a format has no channels.
int framesIn(Array<short> const& samples, AudioFormat const& format)
{
    return samples.count() / std::max(format.getChannelCount(), 1);
}

} // namespace

SampleRateConverterCoreImpl::SampleRateConverterCoreImpl(String const& instanceName)
    : logModule_(kLogName, instanceName)
{
    LogScopeBlock const trace(logModule_, "SampleRateConverterCoreImpl");
}

SampleRateConverterCoreImpl::~SampleRateConverterCoreImpl()
{
    LogScopeBlock const trace(logModule_, "~SampleRateConverterCoreImpl");

    // A converter whose module never got a stream has nothing to undo, and that is no cause for a warning.
    if (srcInstance_ != nullptr)
        speechSRCDeinit_();
}

ResultCode SampleRateConverterCoreImpl::configure(Configuration const& configuration)
{
    LogScopeBlock trace(logModule_, __func__);
    // The configurations are compared only while there is an instance, since configuration_ holds
    // mere defaults otherwise. The old instance is destroyed before the new one is created, so a
    // failure does not bring it back.
    if (srcInstance_ != nullptr) {
        if (configuration == configuration_) {
            LOG_INFO(logModule_, "configure(): SRC instance with same configuration already exist.");
            return trace.finish(RC_OK);
        }
        speechSRCDeinit_();
    }
    return trace.finish(speechSRCInit_(configuration));
}

ResultCode SampleRateConverterCoreImpl::speechSRCInit_(Configuration const& configuration)
{
    SrcConfig config{};
    config.filterScope = toLibraryScope(configuration.filterScope);
    if (config.filterScope == SRC_SCOPE_NONE)
        return LOG_FAILURE(logModule_, "configure(): filter scope \"%s\" is not supported.",
                           printable(configuration.filterScope));
    config.inputRate = configuration.inputFormat.getFrequency();
    config.outputRate = configuration.outputFormat.getFrequency();
    config.inputChannels = configuration.inputFormat.getChannelCount();
    config.outputChannels = configuration.outputFormat.getChannelCount();
    config.bufferSize = configuration.maxInputCapacity;
    config.logConsumer = speechSRCLogConsumerWrapper_;
    // The library hands this pointer back with its log messages, so the object must stay at its
    // address while the instance exists. The destructor destroys the instance in its body, when
    // logModule_ is still alive.
    config.logUserData = this;

    // This array has to outlive srcCreate(), because the configuration only points into it. It is
    // released when this method returns.
    Array<signed char> const filter =
        configuration.filterFile.isEmpty() ? Array<signed char>() : readFilterFile_(configuration.filterFile);
    // Without a filter file, or with an empty one, the library gets a null pointer and length 0.
    // Trouble with the file is only logged by readFilterFile_(), and the creation goes ahead.
    config.externalFilter = filter.count() > 0 ? filter.data() : nullptr;
    config.externalFilterLength = filter.count();
    config.filterName = configuration.filterName.isEmpty() ? nullptr : configuration.filterName.c_str();

    // The name "configure" is spelled out because __func__ would give the name of this private
    // method in the log.
    ResultCode const rc = check_("configure", "srcCreate", srcCreate(&srcInstance_, &config));
    if (rc == RC_OK)
        configuration_ = configuration;
    return rc;
}

Array<signed char> SampleRateConverterCoreImpl::readFilterFile_(String const& path) const
{
    common::File file;
    Array<signed char> bytes;
    ResultCode rc = file.open(path, "rb");
    if (rc == RC_OK)
        rc = file.readAllData(bytes);

    if (rc != RC_OK)
        LOG_ERROR(logModule_, "configure(): failed to open filter file \"%s\" with result=%s.", path.printable(),
                  toString(rc));
    else if (bytes.isEmpty())
        LOG_ERROR(logModule_, "configure(): filter file \"%s\" is empty.", path.printable());
    return bytes;
}

void SampleRateConverterCoreImpl::speechSRCDeinit_()
{
    LogScopeBlock trace(logModule_, __func__);
    if (srcInstance_ == nullptr)
        LOG_WARNING(logModule_, "speechSRCDeinit_(): instance is already de-initialized.");
    srcDestroy(&srcInstance_);
    // Forgets the settings along with the instance they belonged to.
    configuration_ = Configuration();
    trace.finish(RC_OK);
}

ResultCode SampleRateConverterCoreImpl::reset()
{
    LogScopeBlock trace(logModule_, __func__);
    // The instance and its configuration are kept, so no new configure() is needed afterwards.
    return trace.finish(isInitialized_(__func__) ? check_(__func__, "srcReset", srcReset(srcInstance_)) : RC_ERROR);
}

int SampleRateConverterCoreImpl::getCapacity()
{
    LOG_INFO(logModule_, "getCapacity(): ->");
    // Stays 0 without an instance, so the caller sees no room for input.
    std::int32_t capacity = 0;
    if (isInitialized_(__func__))
        check_(__func__, "srcHasCapacity", srcHasCapacity(srcInstance_, &capacity));
    LOG_INFO(logModule_, "getCapacity(): <- (capacity=%d)", capacity);
    return capacity;
}

ResultCode SampleRateConverterCoreImpl::insert(Array<short>& inputAudioData)
{
    if (inputAudioData.count() == 0)
        return LOG_FAILURE(logModule_, "insert(): invalid parameter \"inputAudioData\".");
    if (!isInitialized_(__func__))
        return RC_ERROR;
    // The library expects frames, not samples, and the input may have another channel count than
    // the output.
    int const frames = framesIn(inputAudioData, configuration_.inputFormat);
    return check_(__func__, "srcInsertData", srcInsertData(srcInstance_, inputAudioData.data(), frames));
}

int SampleRateConverterCoreImpl::getNumResultingSamples()
{
    std::int32_t frames = 0;
    if (isInitialized_(__func__))
        srcCanProcess(srcInstance_, &frames);
    return frames;
}

ResultCode SampleRateConverterCoreImpl::process(Array<short>& outputAudioData, int& consumedFrames)
{
    // Set before the checks, so that the caller reads 0 and not an old value after an early
    // return.
    consumedFrames = 0;
    if (!outputAudioData.isValid())
        return LOG_FAILURE(logModule_, "process(): invalid parameter \"outputAudioData\".");
    if (!isInitialized_(__func__))
        return RC_ERROR;
    // The size of the caller's array is the request: 320 samples in two channels ask for 160
    // frames.
    int const frames = framesIn(outputAudioData, configuration_.outputFormat);
    return check_(__func__, "srcProcess",
                  srcProcess(srcInstance_, outputAudioData.writableData(), frames, &consumedFrames));
}

// Logs the missing instance under the name of the calling operation, so callers need only return
// their failure value.
bool SampleRateConverterCoreImpl::isInitialized_(char const* operation) const
{
    if (srcInstance_ == nullptr)
        LOG_ERROR(logModule_, "%s(): instance is not initialized.", operation);
    return srcInstance_ != nullptr;
}

// Turns a library result into a ResultCode and logs a failure with both the operation and the
// library call that caused it.
ResultCode SampleRateConverterCoreImpl::check_(char const* operation, char const* call, eSrcResult result) const
{
    if (result != SRC_OK)
        return LOG_FAILURE(logModule_, "%s(): %s() failed with result=%s.", operation, call, srcErrToStr(result));
    return RC_OK;
}

// Static, because the library calls a plain function pointer; the object comes back through
// userData. Without it there is no logModule_ to use, so the error goes to a temporary module that
// has no instance name.
void SampleRateConverterCoreImpl::speechSRCLogConsumerWrapper_(void const* userData, eSrcLogLevel level,
                                                               char const* message)
{
    if (userData == nullptr)
        LOG_ERROR(LogModule(kLogName), "speechSRCLogConsumerWrapper_(): invalid parameter \"userData\".");
    else
        static_cast<SampleRateConverterCoreImpl const*>(userData)->speechSRCLogConsumer_(level, message);
}

void SampleRateConverterCoreImpl::speechSRCLogConsumer_(eSrcLogLevel level, char const* message) const
{
    // The level is checked first, so a message with an unknown level is not logged itself, only
    // the error about its level.
    if (toLogLevel(level) == LL_NONE)
        LOG_ERROR(logModule_, "speechSRCLogConsumer_(): invalid parameter \"level\".");
    else if (message == nullptr)
        LOG_ERROR(logModule_, "speechSRCLogConsumer_(): invalid parameter \"message\".");
    else
        LOG_AT(logModule_, toLogLevel(level), "speechSRCLogConsumer_(): Speech SRC logging message: %s", message);
}

} // namespace velora::audio
