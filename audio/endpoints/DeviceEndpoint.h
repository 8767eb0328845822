#pragma once

#include "audio/api/IAudioManager.h"
#include "common/logging/LogModule.h"
#include "common/threads/Mutex.h"

namespace velora::audio {

class DeviceOperation;
class IAudioModuleConfig;

/// What a device input or output is built from. Never changed afterwards.
struct sDeviceSettings
{
    int sampleRate = 0;
    int samplesPerChannel = 0;
    int channelCount = 0;
    int bufferCount = 0;
    int platformBitmask = 0;
    bool openCloseForEachStream = false;
    IAudioManager* manager = nullptr;

    /// From the configuration of either direction.
    template <class Config>
    static sDeviceSettings of(Config const& config, bool openCloseForEachStream, IAudioManager* manager)
    {
        auto const& format = *config.getAudioFormat();
        return {format.getSampleRate(),
                format.getSamplesPerChannel(),
                format.getChannelCount(),
                config.getBufferCount(),
                config.getPalAudioPlatformBitmask(),
                openCloseForEachStream,
                manager};
    }
};

/// What `DefaultAudioInput` and `DefaultAudioOutput` have in common: their names, their log, and the steps that differ
/// only in a word. Any thread may use it.
class DeviceEndpoint
{
public:
    struct sKind
    {
        char const* logModule;
        char const* className;
        char const* direction; ///< "input" or "output"
        char const* passage;   ///< "read from" or "written to"
    };

    /// `kind` must last; the names may be null.
    DeviceEndpoint(sKind const& kind, char const* instanceName, char const* deviceName);

    common::logging::ILogModule const& logModule() const { return logModule_; }
    char const* className() const { return kind_.className; }
    String const& instanceName() const { return logModule_.getInstance(); }

    String deviceName() const;
    void setDeviceName(String const& name);

    /// Takes the name that the configuration gives at present.
    void updateDeviceName(DeviceOperation const& operation, String const& name);

    /// The first and last line of a constructor; one from the configuration knows no device name.
    void traceConstruction(bool withDeviceName, ResultCode const* result = nullptr) const;

    /// The instance's module configuration and the manager that has it.
    ResultCode findConfiguration(SharedPtr<IAudioModuleConfig>& config, IAudioManager*& manager) const;

    ResultCode checkNamesAndFormat(DeviceOperation const& operation, sDeviceSettings const& settings) const;

    /// Each logs how it went, and the first hands the result back.
    static ResultCode reportRegistration(DeviceOperation const& operation, ResultCode result);
    static void reportDeregistration(DeviceOperation const& operation, ResultCode result);
    void reportMonitor(DeviceOperation const& operation, char const* errorTextOrNull) const;

    /// False, with the reason logged, when the platform has handed over nothing.
    static bool checkPackage(DeviceOperation const& operation, short const* samples, unsigned int count);

    /// The device's samples, for the raw dump.
    void logSamples(short const* samples, unsigned int count) const;

private:
    sKind const& kind_;
    common::logging::LogModule const logModule_;

    /// The device's threads name the device in their log lines while an open changes it. No other lock is taken inside.
    mutable common::Mutex nameMutex_;
    String deviceName_ ZQ_GUARDED_BY(nameMutex_);
};

} // namespace velora::audio
