// Construction and destruction. DefaultAudioInputCapture.cpp has the rest.
#include "audio/endpoints/DefaultAudioInput.h"

#include "audio/config/IDefaultAudioInputModuleConfig.h"
#include "audio/endpoints/AudioRingBuffer.h"
#include "audio/endpoints/DeviceOperation.h"
#include "audio/endpoints/PalAudioInputAdapter.h"
#include "audio/framework/ManagerAccess.h"
#include "common/MakeUnique.h"
#include "common/files/File.h"

namespace velora::audio {

namespace {

constexpr int kDefaultStartCaptureTimeOutMs = 1200;

} // namespace

DeviceEndpoint::sKind const DefaultAudioInput::kKind{"velora.audio.DefaultAudioInput", "DefaultAudioInput", "input",
                                                     "read from"};

DefaultAudioInput::DefaultAudioInput(char const* instanceName, ResultCode& result) : device_(kKind, instanceName, "")
{
    device_.traceConstruction(false);
    reportFailure(result, initFromConfiguration_());
    device_.traceConstruction(false, &result);
}

DefaultAudioInput::DefaultAudioInput(char const* instanceName, char const* deviceName, ResultCode& result,
                                     int sampleRate, int samplesPerChannel, int channelCount, int bufferCount,
                                     int platformBitmask, int startCaptureTimeOut, bool openCloseForEachCapture,
                                     char const* sidebandFile, IAudioManager* manager, IPalAudioInputAdapter* adapter)
    : device_(kKind, instanceName, deviceName), palAdapter_(adapter)
{
    device_.traceConstruction(true);
    sDeviceSettings const settings{sampleRate,      samplesPerChannel,       channelCount, bufferCount,
                                   platformBitmask, openCloseForEachCapture, manager};
    reportFailure(result, init_(settings, startCaptureTimeOut, sidebandFile));
    device_.traceConstruction(true, &result);
}

DefaultAudioInput::DefaultAudioInput(char const* instanceName, char const* deviceName, ResultCode& result,
                                     int sampleRate, int samplesPerChannel, int channelCount, int bufferCount)
    : DefaultAudioInput(instanceName, deviceName, result, sampleRate, samplesPerChannel, channelCount, bufferCount, 0,
                        kDefaultStartCaptureTimeOutMs, true, nullptr, IAudioManager::getInstance(), nullptr)
{}

DefaultAudioInput::~DefaultAudioInput()
{
    DeviceTrace const trace(device_, __func__);
    if (!palAdapter_) {
        DEVICE_WARNING(trace, "pal audio input adapter not valid.");
    } else if (common::ScopedLock const lock(controlMutex_); palAdapter_->isAudioDeviceOpen()) {
        DEVICE_WARNING(trace, "audio input device still opened, try to close it properly.");
        trace.check(closeAudioDevice_(), "closeAudioDevice_()");
    }
    if (registered_)
        DeviceEndpoint::reportDeregistration(trace, removeOwnInput(*settings_.manager, device_.instanceName().c_str()));

    // The adapter's threads write to the ring.
    palAdapter_.reset();
    audioRingBuffer_.reset();
}

ResultCode DefaultAudioInput::initFromConfiguration_()
{
    SharedPtr<IAudioModuleConfig> config;
    IAudioManager* manager = nullptr;
    if (ResultCode const result = device_.findConfiguration(config, manager); result != RC_OK)
        return result;
    config_ = config.downcast(config->toDefaultAudioInput());
    if (!config_)
        return LOG_FAILURE(device_.logModule(),
                           "DefaultAudioInput::DefaultAudioInput(): failed to downcast module configuration.");

    device_.setDeviceName(config_->getDeviceName());
    String sidebandFile;
    bool const hasSideband = config_->getQveSidebandDecodingInfoFile(sidebandFile);
    ResultCode const result =
        init_(sDeviceSettings::of(*config_, config_->getOpenCloseForEachCapture(), manager),
              config_->getStartCaptureTimeOut(), hasSideband ? sidebandFile.printable() : nullptr);
    return DeviceOperation(device_, kKind.className).check(result, "init_()");
}

ResultCode DefaultAudioInput::init_(sDeviceSettings const& settings, int startCaptureTimeOut, char const* sidebandFile)
{
    DeviceTrace trace(device_, __func__);
    settings_ = settings;
    ResultCode result = checkArguments_(trace, sidebandFile);
    if (result == RC_OK)
        result = createParts_(trace, startCaptureTimeOut);
    if (result != RC_OK)
        return trace.finish(result);

    if (sidebandFile != nullptr)
        result = readSideband_(trace, sidebandFile);
    if (result == RC_OK) {
        // The wrapper that the manager builds asks for the format at once.
        initialised_ = true;
        result = DeviceEndpoint::reportRegistration(
            trace, settings_.manager->addAudioInput(device_.instanceName().c_str(), this));
    }
    registered_ = result == RC_OK;
    if (!registered_) {
        initialised_ = false;
        palAdapter_.reset();
        audioRingBuffer_.reset();
    }
    return trace.finish(result);
}

ResultCode DefaultAudioInput::checkArguments_(DeviceOperation const& operation, char const* sidebandFile) const
{
    if (device_.checkNamesAndFormat(operation, settings_) != RC_OK)
        return RC_ERROR;
    if (sidebandFile != nullptr && *sidebandFile == '\0')
        return LOG_FAILURE(device_.logModule(),
                           "DefaultAudioInput::init_(): invalid parameter \"qveSidebandDecodingInfoFileName\".");
    if (settings_.manager == nullptr)
        return DEVICE_FAILURE(operation, "invalid parameter \"audioMgr\".");
    return RC_OK;
}

ResultCode DefaultAudioInput::createParts_(DeviceOperation const& operation, int startCaptureTimeOut)
{
    long long const packageSize = static_cast<long long>(settings_.samplesPerChannel) * settings_.channelCount;
    audioRingBuffer_ = common::makeUnique<AudioRingBuffer>(device_, settings_.bufferCount, packageSize);
    if (!audioRingBuffer_ || audioRingBuffer_->lacksMemory())
        return DEVICE_FAILURE(operation, "creation of audio ring buffer failed.");

    if (!palAdapter_) {
        ResultCode result = RC_OK;
        palAdapter_ = common::makeUnique<PalAudioInputAdapter>(
            device_.instanceName(), device_.deviceName(), settings_.channelCount, settings_.sampleRate,
            settings_.samplesPerChannel, settings_.bufferCount, settings_.platformBitmask, startCaptureTimeOut, result);
        if (operation.check(palAdapter_ ? result : RC_ERROR, "creation of pal whatchdog adapter") != RC_OK)
            return RC_ERROR;
    }
    return operation.check(palAdapter_->registerCaptureCallback(fpPackageCapturedWrapper_, this),
                           "registering the capture callback at the pal whatchdog adapter");
}

ResultCode DefaultAudioInput::readSideband_(DeviceOperation const& operation, char const* file)
{
    common::File content;
    if (ResultCode const result = content.open(file, "rb"); result != RC_OK) {
        DEVICE_ERROR(operation, "opening QVE sideband decoding information file \"%s\" failed with result=%s.", file,
                     toString(result));
        return result;
    }
    if (content.readAllData(sideband_) != RC_OK || sideband_.isEmpty())
        return DEVICE_FAILURE(operation, "failed to read content of QVE sideband decoding information file \"%s\".",
                              file);
    return RC_OK;
}

bool DefaultAudioInput::checkInitialised_(DeviceOperation const& operation) const
{
    if (initialised_)
        return true;
    DEVICE_ERROR(operation, "invalid object instantiation.");
    return false;
}

ResultCode DefaultAudioInput::getAudioFormat(IAudioFormat*& format)
{
    DeviceOperation const operation(device_, __func__);
    if (!checkInitialised_(operation))
        return RC_ERROR;
    sDeviceSettings const& s = settings_;
    ResultCode const result =
        sideband_.isEmpty()
            ? IAudioFormat::create(ST_PCM_16BIT, s.sampleRate, s.samplesPerChannel, s.channelCount, format)
            : IAudioFormat::createWithQVEInfo(ST_PCM_16BIT, s.sampleRate, s.samplesPerChannel, s.channelCount,
                                              sideband_, format);
    return operation.check(result, "IAudioFormat::create[WithQVEInfo]()");
}

bool DefaultAudioInput::isAudioDeviceOpen() const
{
    if (!palAdapter_)
        DEVICE_WARNING(DeviceOperation(device_, __func__), "pal audio input adapter not valid.");
    return palAdapter_ && palAdapter_->isAudioDeviceOpen();
}

} // namespace velora::audio
