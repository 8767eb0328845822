#include "audio/endpoints/DeviceEndpoint.h"

#include "audio/endpoints/DeviceOperation.h"
#include "audio/framework/ManagerAccess.h"

namespace velora::audio {

using common::ScopedLock;

DeviceEndpoint::DeviceEndpoint(sKind const& kind, char const* instanceName, char const* deviceName)
    : kind_(kind), logModule_(kind.logModule, instanceName), deviceName_(deviceName)
{}

String DeviceEndpoint::deviceName() const
{
    ScopedLock const lock(nameMutex_);
    return deviceName_;
}

void DeviceEndpoint::setDeviceName(String const& name)
{
    ScopedLock const lock(nameMutex_);
    deviceName_ = name;
}

void DeviceEndpoint::updateDeviceName(DeviceOperation const& operation, String const& name)
{
    if (name == deviceName())
        return;
    DEVICE_INFO(operation, "updating device name to [dev=\"%s\"].", name.printable());
    setDeviceName(name);
}

void DeviceEndpoint::traceConstruction(bool withDeviceName, ResultCode const* result) const
{
    if (!isEnabled(logModule_, common::logging::LL_INFO))
        return;
    String const device = withDeviceName ? String::format("[dev=\"%s\"]", deviceName().printable()) : String();
    String const arrow = result != nullptr ? String::format("<- (rc=%s)", toString(*result)) : String("->");
    LOG_INFO(logModule_, "%s::%s(): [inst=\"%s\"]%s: %s", className(), className(), instanceName().printable(),
             device.printable(), arrow.printable());
}

ResultCode DeviceEndpoint::findConfiguration(SharedPtr<IAudioModuleConfig>& config, IAudioManager*& manager) const
{
    char const* const name = className();
    if (instanceName().isEmpty())
        return LOG_FAILURE(logModule_, "%s::%s(): invalid parameter \"instanceName\".", name, name);
    IAudioManagerInternal* const internal = getAudioManager();
    if (internal == nullptr)
        return LOG_FAILURE(logModule_, "%s::%s(): failed to get a audio manager instance.", name, name);
    manager = internal;

    ResultCode const result = internal->getAudioModuleConfig(instanceName(), config, true);
    if (result != RC_OK)
        LOG_ERROR(logModule_, "%s::%s(): failed to get the audio module configuration for module \"%s\".", name, name,
                  instanceName().printable());
    return result;
}

ResultCode DeviceEndpoint::checkNamesAndFormat(DeviceOperation const& operation, sDeviceSettings const& settings) const
{
    if (instanceName().isEmpty())
        return LOG_FAILURE(logModule_, "%s::init_(): invalid parameter \"instanceName\".", className());
    if (deviceName().isEmpty())
        return LOG_FAILURE(logModule_, "%s::init_(): invalid parameter \"deviceName\".", className());
    if (settings.sampleRate == 0)
        return DEVICE_FAILURE(operation, "invalid parameter \"sampleRate\".");
    if (settings.samplesPerChannel == 0)
        return DEVICE_FAILURE(operation, "invalid parameter \"samplesPerChannel\".");
    if (settings.channelCount == 0)
        return DEVICE_FAILURE(operation, "invalid parameter \"channelCount\".");
    return RC_OK;
}

ResultCode DeviceEndpoint::reportRegistration(DeviceOperation const& operation, ResultCode result)
{
    if (result == RC_OK)
        DEVICE_INFO(operation, "registration to audio manager succeeded.");
    return operation.check(result, "registration to audio manager");
}

void DeviceEndpoint::reportDeregistration(DeviceOperation const& operation, ResultCode result)
{
    if (operation.check(result, "de-registration from audio manager") == RC_OK)
        DEVICE_INFO(operation, "de-registration from audio manager succeeded.");
}

void DeviceEndpoint::reportMonitor(DeviceOperation const& operation, char const* errorTextOrNull) const
{
    if (errorTextOrNull != nullptr) {
        DEVICE_WARNING(operation, "unable to register an audio data log consumer at the PAL audio %s: %s",
                       kind_.direction, errorTextOrNull);
        return;
    }
    DEVICE_WARNING(operation,
                   "audio %s logging is activated, this may affect the performance of the system in a negative way.",
                   kind_.direction);
    DEVICE_WARNING(
        operation,
        "audio format of the logged audio data corresponds to the audio format of the PAL audio %s the audio %s device.",
        kind_.passage, kind_.direction);
}

bool DeviceEndpoint::checkPackage(DeviceOperation const& operation, short const* samples, unsigned int count)
{
    if (samples == nullptr)
        DEVICE_ERROR(operation, "invalid parameter \"audioPackage\".");
    else if (count == 0)
        DEVICE_ERROR(operation, "invalid parameter \"sizePackage\".");
    return samples != nullptr && count > 0;
}

void DeviceEndpoint::logSamples(short const* samples, unsigned int count) const
{
    common::logging::ILogger::getInstance()->logData(logModule_, common::logging::LL_AUDIO_DATA, samples,
                                                     count * sizeof(short), false);
}

} // namespace velora::audio
