// The file input: construction and destruction.
#include "audio/endpoints/AudioInputFromFile.h"

#include "audio/config/IAudioInputFromFileConfig.h"
#include "audio/endpoints/FileInputLog.h"
#include "common/MakeUnique.h"

#include <climits>

namespace velora::audio {
namespace {

using common::ScopedLock;
using common::logging::LogModule;
using common::logging::LogScopeBlock;

constexpr char const* kLogName = "velora.audio.AudioInputFromFile";
constexpr char const* kThreadPrefix = "AIFF_";

// The constructor cannot return a code, so it reports through `rc`. On failure `created` still
// owns the object and destroys it, and `input` stays null. The `true` makes the file list
// optional, so a configuration without audio_file is accepted here.
ResultCode build(LogModule const& log, char const* name, IAudioInputFromFile*& input)
{
    input = nullptr;
    ResultCode rc = RC_OK;
    auto created = common::makeUnique<AudioInputFromFile>(name, rc, true);
    if (!created)
        return LOG_FAILURE(log, FILE_INPUT "create(): no memory available.");
    RETURN_IF_FAILED(log, rc, FILE_INPUT "create(): constructor call failed with result=%s.");
    input = created.release();
    return RC_OK;
}

} // namespace

ResultCode IAudioInputFromFile::create(char const* name, IAudioInputFromFile*& input)
{
    return AudioInputFromFile::create(name, input);
}

ResultCode AudioInputFromFile::create(char const* name, IAudioInputFromFile*& input)
{
    LogModule const log(kLogName);
    LogScopeBlock trace(log, FILE_INPUT "create");
    return trace.finish(build(log, name, input));
}

// Runs the part of a construction that can fail, between two log lines. A failure does not throw,
// so the object counts as constructed and its destructor will run; that destructor must therefore
// cope with an object that was set up only in part.
template <class Build>
void AudioInputFromFile::construct_(ResultCode& result, Build build)
{
    LOG_INFO(logModule_, FILE_INPUT "AudioInputFromFile(): [inst=\"%s\"]: ->", instanceName_.printable());
    ResultCode const rc = build();
    LOG_INFO(logModule_, FILE_INPUT "AudioInputFromFile(): [inst=\"%s\"]: <- (rc=%s)", instanceName_.printable(),
             toString(rc));
    reportFailure(result, rc);
}

// logModule_ is built from instanceName_, so instanceName_ has to stay declared before it in the
// class.
AudioInputFromFile::AudioInputFromFile(char const* name, ResultCode& result, bool fileListOptional)
    : Thread(kThreadPrefix, name),
      instanceName_(name),
      logModule_(kLogName, instanceName_),
      manager_(getAudioManager()),
      fileListOptional_(fileListOptional)
{
    construct_(result, [&] { return configure_(); });
}

AudioInputFromFile::AudioInputFromFile(char const* name, char const* file, ResultCode& result, int sampleRate,
                                       int samplesPerChannel, int channelCount, bool simulateDevice,
                                       IAudioManagerInternal* manager)
    : AudioInputFromFile(name, Array<String>::of({file}), result, sampleRate, samplesPerChannel, channelCount,
                         simulateDevice, manager)
{}

// fileListOptional_ keeps its initial false here, so init_() refuses a list whose first name is
// empty.
AudioInputFromFile::AudioInputFromFile(char const* name, Array<String> const& files, ResultCode& result, int sampleRate,
                                       int samplesPerChannel, int channelCount, bool simulateDevice,
                                       IAudioManagerInternal* manager)
    : Thread(kThreadPrefix, name),
      instanceName_(name),
      logModule_(kLogName, instanceName_),
      manager_(manager != nullptr ? manager : getAudioManager()),
      pathsAsGiven_(true),
      simulateDevice_(simulateDevice)
{
    construct_(result, [&] { return initAndLog_(files, sampleRate, samplesPerChannel, channelCount); });
}

AudioInputFromFile::~AudioInputFromFile()
{
    LogScopeBlock const trace(logModule_, FILE_INPUT "~AudioInputFromFile");

    // First, while the input is whole: the wrapper stops and closes it on the way out.
    if (registered_)
        removeOwnInput(*manager_, instanceName_.c_str());

    // Taken only after the removal, during which the input is stopped, because stopCapture_()
    // needs this mutex too. The announcing thread must end here in the body: the members it uses
    // are destroyed before the Thread base is.
    ScopedLock const lock(mutex_);
    endStreaming_();
}

// Collects everything from the module configuration, then joins the path of the other constructors
// at initAndLog_(). The root path has to be set before that, because the list is loaded there.
ResultCode AudioInputFromFile::configure_()
{
    if (instanceName_.isEmpty())
        return LOG_FAILURE(logModule_, FILE_INPUT "AudioInputFromFile(): invalid parameter \"instanceName\".");
    if (manager_ == nullptr)
        return LOG_FAILURE(logModule_, FILE_INPUT "AudioInputFromFile(): failed to get an audio manager instance.");

    SharedPtr<IAudioModuleConfig> moduleConfig;
    if (ResultCode const rc = manager_->getAudioModuleConfig(instanceName_, moduleConfig, true); rc != RC_OK) {
        LOG_ERROR(logModule_,
                  FILE_INPUT "AudioInputFromFile(): failed to get the audio module configuration for module \"%s\".",
                  instanceName_.printable());
        return rc;
    }
    // A plain pointer into the object that moduleConfig holds, as is `format` below; both are good
    // only while moduleConfig lives.
    IAudioInputFromFileConfig const* const config = moduleConfig->toAudioInputFromFile();
    if (config == nullptr)
        return LOG_FAILURE(logModule_, FILE_INPUT "AudioInputFromFile(): failed to downcast module configuration.");

    Array<String> files;
    if (!config->getAudioFile(files) && !fileListOptional_)
        return LOG_FAILURE(logModule_,
                           FILE_INPUT "AudioInputFromFile(): mandatory module parameter \"audio_file\" is not set for "
                                      "this instance in the audio configuration file (.json).");
    simulateDevice_ = config->getSimulateDevice();

    String rootPath;
    config->getRootPath(rootPath);
    {
        // The block releases the mutex before initAndLog_(), since init_() locks it again to load
        // the list.
        ScopedLock const lock(mutex_);
        RETURN_IF_FAILED(logModule_, TRACED(setValidatedRootPath_, (rootPath)),
                         FILE_INPUT "AudioInputFromFile(): setValidatedRootPath_(\"%s\") failed with result=%s.",
                         rootPath.printable());
    }
    IAudioFormatConfig const& format = *config->getAudioFormat();
    return initAndLog_(files, format.getSampleRate(), format.getSamplesPerChannel(), format.getChannelCount());
}

ResultCode AudioInputFromFile::initAndLog_(Array<String> const& files, int sampleRate, int samplesPerChannel,
                                           int channelCount)
{
    // Stored before any check, because init_() validates the fields and not the arguments.
    sampleRate_ = sampleRate;
    samplesPerChannel_ = samplesPerChannel;
    channelCount_ = channelCount;
    RETURN_IF_FAILED(logModule_, TRACED(init_, (files)),
                     FILE_INPUT "AudioInputFromFile(): init_() failed with result=%s.");
    return RC_OK;
}

// Checks the settings, loads the files and registers the input, in that order, so that a bad
// setting or an unreadable list leaves nothing behind in the audio manager.
ResultCode AudioInputFromFile::init_(Array<String> const& files)
{
    auto const refuse = [this](char const* parameter) {
        return LOG_FAILURE(logModule_, FILE_INPUT "init_(): invalid parameter \"%s\".", parameter);
    };
    // The first name alone decides whether there is a list. If it is empty and the list is
    // optional, nothing is loaded and the input is registered without files.
    bool const hasFiles = !files[0].isEmpty();
    if (instanceName_.isEmpty())
        return refuse("instanceName");
    if (!hasFiles && !fileListOptional_)
        return refuse("fileNames");
    if (sampleRate_ < 1)
        return refuse("sampleRate");
    if (samplesPerChannel_ < 1)
        return refuse("samplesPerChannel");
    // Keeps the product samplesPerChunk_ within an int; the check above rules out a division by
    // zero. With 160 samples per channel the limit is 2147483647 / 160 = 13421772 channels, and
    // one more is refused.
    if (channelCount_ < 1 || channelCount_ > INT_MAX / samplesPerChannel_)
        return refuse("channelCount");
    // configure_() has already checked this, but the constructors without a configuration come
    // here directly.
    if (manager_ == nullptr)
        return LOG_FAILURE(logModule_, FILE_INPUT "init_(): audio manager not set.");
    if (!mutex_.isValid() || !stopped_.isValid())
        return RC_ERROR;
    // Counts the samples of all channels together: 160 per channel and 2 channels make 320.
    samplesPerChunk_ = samplesPerChannel_ * channelCount_;

    if (hasFiles) {
        ScopedLock const lock(mutex_);
        if (ResultCode const rc = replaceList_(__func__, files); rc != RC_OK)
            return rc;
    }

    // The registration already asks for the format.
    initialised_ = true;
    // Called without the mutex. The manager is given a plain pointer to this object, which is why
    // the destructor has to take the input out again.
    RETURN_IF_FAILED(logModule_, manager_->addAudioInput(instanceName_.c_str(), this),
                     FILE_INPUT "init_(): registration to audio manager failed with result=%s.");
    // Set only on success. The destructor removes by name, and without this flag it could remove
    // an input that this object never registered.
    registered_ = true;
    LOG_INFO(logModule_, FILE_INPUT "init_(): registration to audio manager succeeded.");
    return RC_OK;
}

// Guards against use of an object whose construction failed before the settings were checked and
// the list loaded.
ResultCode AudioInputFromFile::checkInstance_(char const* operation) const
{
    return initialised_ ? RC_OK : LOG_FAILURE(logModule_, FILE_INPUT "%s(): invalid object instantiation.", operation);
}

// Needs no lock, since the format fields are written only during construction. `format` is cleared
// first, so that the early return leaves it null as well.
ResultCode AudioInputFromFile::getAudioFormat(IAudioFormat*& format)
{
    LogScopeBlock trace(logModule_, FILE_INPUT "getAudioFormat");
    format = nullptr;
    if (checkInstance_(__func__) != RC_OK)
        return trace.finish(RC_ERROR);

    // The values have been checked, so only memory can be lacking, and that leaves `format` null.
    ResultCode const rc = IAudioFormat::create(ST_PCM_16BIT, sampleRate_, samplesPerChannel_, channelCount_, format);
    LOG_IF_FAILED(logModule_, rc, FILE_INPUT "getAudioFormat(): IAudioFormat::create() failed with result=%s.");
    return trace.finish(rc);
}

} // namespace velora::audio
