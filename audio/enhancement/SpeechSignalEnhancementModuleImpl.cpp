// Construction and destruction.
#include "audio/enhancement/SpeechSignalEnhancementModuleImpl.h"

#include "audio/config/ISpeechSignalEnhancementConfig.h"
#include "audio/enhancement/QveTcpDebugInterface.h"
#include "audio/framework/ManagerAccess.h"
#include "common/MakeUnique.h"
#include "common/logging/Log.h"

namespace velora::audio {

using common::makeChecked;

namespace {

constexpr char const* kLogName = "velora.audio.SpeechSignalEnhancementModuleImpl";
constexpr int kFirstUnreservedPort = 1024;
constexpr common::logging::sTraceStyle kTraceConstruction{common::logging::LL_INFO, "Constructor started",
                                                          " Constructor finished"};

} // namespace

SpeechSignalEnhancementModuleImpl::SpeechSignalEnhancementModuleImpl(char const* name, ResultCode& rc)
{
    String const instanceName(name);
    logModule_.setName(kLogName, instanceName);
    sOptions options;
    ResultCode const read = readConfiguration_(instanceName, options);
    reportFailure(rc, read == RC_OK ? initModule_(instanceName, options) : read);
}

SpeechSignalEnhancementModuleImpl::SpeechSignalEnhancementModuleImpl(char const* name, char const* bsdFile,
                                                                     ResultCode& rc, int ringBufferSize,
                                                                     bool adaptOnConnect, int debugPort)
{
    String const instanceName(name);
    logModule_.setName(kLogName, instanceName);
    reportFailure(rc, initModule_(instanceName, {bsdFile, ringBufferSize, adaptOnConnect, debugPort}));
}

SpeechSignalEnhancementModuleImpl::~SpeechSignalEnhancementModuleImpl()
{
    LOG_INFO(logModule_, "Destructor started");
    leaveScenarios();
}

String SpeechSignalEnhancementModuleImpl::getCoreVersion()
{
    if (char const* const text = QveCore::version().text; text != nullptr && *text != '\0') {
        if (String version = String::format("QVE Version: %s", text); version.isValid())
            return version;
    }
    return common::StringConst("QVE Version unknown");
}

ResultCode SpeechSignalEnhancementModuleImpl::readConfiguration_(String const& name, sOptions& options) const
{
    if (!name.isValid())
        return RC_ERROR;
    IAudioManagerInternal const* const manager = getAudioManager();
    if (manager == nullptr)
        return LOG_FAILURE(logModule_, "Con: unable to retrieve audio manager instance.");
    SharedPtr<IAudioModuleConfig> moduleConfig;
    if (manager->getAudioModuleConfig(name, moduleConfig, true) != RC_OK)
        return RC_ERROR;
    ISpeechSignalEnhancementConfig const* const config = moduleConfig->toSpeechSignalEnhancement();
    if (config == nullptr)
        return RC_ERROR;

    options = {config->getBsdFile(), config->getRingBufferSize(), config->getAdaptOnConnect()};
    LOG_INFO(logModule_, "Con(): INFO using config bsd_file = \"%s\"", options.bsdFile.printable());
    if (!config->getActivateDebugPort(options.debugPort)) {
        LOG_INFO(logModule_, "Con: activate debug port not configured, deactivating that interface");
        return RC_OK;
    }
    LOG_INFO(logModule_, "Con: INFO using config activate_debug_port = \"%d\"", options.debugPort);
    if (options.debugPort < kFirstUnreservedPort)
        LOG_WARNING(logModule_, "Con: WARNING should not use well known port \"%d\"", options.debugPort);
    return RC_OK;
}

ResultCode SpeechSignalEnhancementModuleImpl::initModule_(String const& name, sOptions const& options)
{
    common::logging::LogScopeBlock const trace(logModule_, "", kTraceConstruction);
    auto const fail = [this](ResultCode rc, char const* text) {
        LOG_ERROR(logModule_, "%s", text);
        return rc;
    };

    if (!name.isValid() || !options.bsdFile.isValid() || options.ringBufferSize < 1)
        return fail(RC_OUT_OF_MEMORY, " Con: param check failed.");
    adaptOnConnect_ = options.adaptOnConnect;
    resetGate_.unlock();

    QveCore::sVersion const version = QveCore::version();
    LOG_INFO(logModule_, "Con:(): QVE core version info:  VersionString:\"%s\" VersionComment:\"%s\"",
             String(version.text).printable(), String(version.comment).printable());
    if (ResultCode const rc = core_.init(options.bsdFile); rc != RC_OK)
        return fail(rc, " Con: failed to init qve core.");
    if (ResultCode const rc = pullConfigDetailsFromQVECore_(); rc != RC_OK)
        return fail(rc, " Con: failed to pull configuration details from qve core.");

    timeStampMapper_ = makeChecked<TimeStampMapper>(name);
    if (!timeStampMapper_)
        return fail(RC_ERROR, " Con: failed to create the time stamp mapper instance.");
    if (ResultCode const rc = timeStampMapper_->configure(core_.sampleRate()); rc != RC_OK)
        return fail(rc, " Con: failed to configure the time stamp mapper instance.");

    auto const names = Array<String>::of({name});
    auto const sinkFormats = Array<AudioFormat>::of({core_.inFormat()});
    auto const sourceFormats = Array<AudioFormat>::of({core_.outFormat()});
    if (!names.isValid() || !sinkFormats[0].isValid() || !sourceFormats[0].isValid())
        return fail(RC_ERROR, "Con(): failed to prepare audio processor configuration.");

    if (options.debugPort > 0) {
        debugInterface_ = makeChecked<QveTcpDebugInterface>(name.c_str(), options.debugPort, core_.frameShift(),
                                                            core_.inChannels() + core_.outChannels());
        if (!debugInterface_)
            return fail(RC_ERROR, " Con: initDebugInterface failed.");
    }
    outputChunkBuffer_ = makeChecked<ChunkBufferQueue>(options.ringBufferSize, sourceFormats[0]);
    if (!outputChunkBuffer_)
        return fail(RC_ERROR, " Con: failed to initialize output buffer.");
    return initAudioProcessor(name.c_str(), names, names, sourceFormats, sinkFormats);
}

ResultCode SpeechSignalEnhancementModuleImpl::pullConfigDetailsFromQVECore_()
{
    if (core_.pullConfigDetails() != RC_OK)
        return RC_ERROR;

    common::ScopedLock const lock(processorMutex_);
    discardBuffer_.resize(core_.frameShift() * core_.outChannels());
    if (discardBuffer_.isValid() && assembler_.init(core_.frameShift(), core_.inChannels()) == RC_OK)
        return RC_OK;
    LOG_ERROR(logModule_, "pullConfigDetailsFromQVECore(): failed to init member arrays.");
    return RC_OUT_OF_MEMORY;
}

} // namespace velora::audio
