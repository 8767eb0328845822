// Construction and destruction. DefaultAudioOutputPlayback.cpp and DefaultAudioOutputDevice.cpp have the rest.
#include "audio/endpoints/DefaultAudioOutput.h"

#include "audio/config/IDefaultAudioOutputModuleConfig.h"
#include "audio/endpoints/DeviceOperation.h"
#include "audio/endpoints/PalAudioOutputAdapter.h"
#include "audio/framework/ManagerAccess.h"
#include "common/MakeUnique.h"

namespace velora::audio {

using common::ScopedLock;

DeviceEndpoint::sKind const DefaultAudioOutput::kKind{"velora.audio.DefaultAudioOutput", "DefaultAudioOutput", "output",
                                                      "written to"};

DefaultAudioOutput::DefaultAudioOutput(char const* instanceName, ResultCode& result) : device_(kKind, instanceName, "")
{
    device_.traceConstruction(false);
    reportFailure(result, initFromConfiguration_());
    device_.traceConstruction(false, &result);
}

DefaultAudioOutput::DefaultAudioOutput(char const* instanceName, char const* deviceName, ResultCode& result,
                                       int sampleRate, int samplesPerChannel, int channelCount, int bufferCount,
                                       int platformBitmask, bool openCloseForEachPlayback, IAudioManager* manager)
    : device_(kKind, instanceName, deviceName)
{
    device_.traceConstruction(true);
    reportFailure(result, init_({sampleRate, samplesPerChannel, channelCount, bufferCount, platformBitmask,
                                 openCloseForEachPlayback, manager}));
    device_.traceConstruction(true, &result);
}

DefaultAudioOutput::DefaultAudioOutput(char const* instanceName, char const* deviceName, ResultCode& result,
                                       int sampleRate, int samplesPerChannel, int channelCount, int bufferCount)
    : DefaultAudioOutput(instanceName, deviceName, result, sampleRate, samplesPerChannel, channelCount, bufferCount, 0,
                         false, IAudioManager::getInstance())
{}

DefaultAudioOutput::~DefaultAudioOutput()
{
    DeviceTrace const trace(device_, __func__);
    // The wrapper goes first, since it may still be playing: its disconnection aborts and closes the device.
    if (registered_)
        DeviceEndpoint::reportDeregistration(trace,
                                             removeOwnOutput(*settings_.manager, device_.instanceName().c_str()));
    stopOpening_();
    if (checkAdapter_(trace)) {
        ScopedLock const lock(mutex_);
        // The last report of a stream may be closing it.
        waitWhileClosing_();
        if (palAdapter_->isAudioDeviceOpen()) {
            DEVICE_WARNING(trace, "audio outout device still opened, try to close it properly.");
            trace.check(closeAudioDevice_(), "closeAudioDevice_()");
        }
    }
    if (palAdapter_)
        palAdapter_->endReports();
    palAdapter_.reset();
}

/// From here on no write opens the device.
void DefaultAudioOutput::stopOpening_()
{
    ScopedLock const lock(mutex_);
    opensOnWrite_ = false;
}

ResultCode DefaultAudioOutput::initFromConfiguration_()
{
    SharedPtr<IAudioModuleConfig> config;
    IAudioManager* manager = nullptr;
    if (ResultCode const result = device_.findConfiguration(config, manager); result != RC_OK)
        return result;
    config_ = config.downcast(config->toDefaultAudioOutput());
    if (!config_)
        return LOG_FAILURE(device_.logModule(),
                           "DefaultAudioOutput::DefaultAudioOutput(): failed to downcast moduleConfig configuration.");

    device_.setDeviceName(config_->getDeviceName());
    ResultCode const result = init_(sDeviceSettings::of(*config_, config_->getOpenCloseForEachPlayback(), manager));
    return DeviceOperation(device_, kKind.className).check(result, "init_()");
}

ResultCode DefaultAudioOutput::init_(sDeviceSettings const& settings)
{
    DeviceTrace trace(device_, __func__);
    settings_ = settings;
    ResultCode result = checkArguments_(trace);
    if (result == RC_OK)
        result = createParts_(trace);
    if (result == RC_OK)
        result = DeviceEndpoint::reportRegistration(
            trace, addOwnOutput(*settings_.manager, device_.instanceName().c_str(), this));
    registered_ = result == RC_OK;
    return trace.finish(result);
}

ResultCode DefaultAudioOutput::checkArguments_(DeviceOperation const& operation) const
{
    if (device_.checkNamesAndFormat(operation, settings_) != RC_OK)
        return RC_ERROR;
    if (settings_.bufferCount == 0)
        return DEVICE_FAILURE(operation, "invalid parameter \"bufferCount\".");
    if (settings_.manager == nullptr)
        return DEVICE_FAILURE(operation, "invalid parameter \"audioMgr\".");
    if (!closeBarrier_.isValid() || !callsFinished_.isValid())
        return DEVICE_FAILURE(operation, "invalid internal object \"closeBarrier_\".");
    return RC_OK;
}

ResultCode DefaultAudioOutput::createParts_(DeviceOperation const& operation)
{
    ResultCode result = RC_OK;
    palAdapter_ = common::makeUnique<PalAudioOutputAdapter>(
        device_.instanceName(), device_.deviceName(), settings_.channelCount, settings_.sampleRate,
        settings_.samplesPerChannel, settings_.bufferCount, settings_.platformBitmask, result);
    if (operation.check(palAdapter_ ? result : RC_ERROR, "creation of pal whatchdog adapter") != RC_OK)
        return RC_ERROR;

    ScopedLock const lock(mutex_);
    freeBuffers_ = settings_.bufferCount;
    opensOnWrite_ = settings_.openCloseForEachStream;
    closeBarrier_.unlock();
    callsFinished_.unlock();
    return RC_OK;
}

/// Only an object whose construction failed has none.
bool DefaultAudioOutput::checkAdapter_(DeviceOperation const& operation) const
{
    if (!palAdapter_)
        DEVICE_WARNING(operation, "pal audio output adapter not valid.");
    return palAdapter_ != nullptr;
}

ResultCode DefaultAudioOutput::getAudioFormat(IAudioFormat*& format)
{
    DeviceTrace const trace(device_, __func__);
    return IAudioFormat::create(ST_PCM_16BIT, settings_.sampleRate, settings_.samplesPerChannel, settings_.channelCount,
                                format);
}

void DefaultAudioOutput::getBufferCount(int& count)
{
    DeviceTrace const trace(device_, __func__);
    count = settings_.bufferCount;
}

bool DefaultAudioOutput::isAudioDeviceOpen() const
{
    return checkAdapter_(DeviceOperation(device_, __func__)) && palAdapter_->isAudioDeviceOpen();
}

} // namespace velora::audio
