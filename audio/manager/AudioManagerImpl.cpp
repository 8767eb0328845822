// The instance: its creation, its configuration and its end.
#include "audio/manager/AudioManagerImpl.h"
#include "audio/manager/StructuralCall.h"

#include "audio/runtime/Version.h"
#include "platform/audio/Audio.h"
#include "platform/core/Clock.h"

namespace velora::audio {

using common::ScopedLock;

namespace {

template <class Table>
bool reportProviders(Table const& table, char const* side)
{
    if (table.count() == 0)
        return false;
    LOG_ERROR(
        managerLog(),
        "deleteInstance():Active audio %s providers found. Destroy all modules before destroying the audio manager.",
        side);
    for (auto entry = table.getIterator(); entry.isValid(); entry.next())
        LOG_ERROR(managerLog(), "deleteInstance():Still registered provider \"%s\"", entry.getKey().printable());
    return true;
}

} // namespace

/// Serialises creation and deletion. A flag, unlike a mutex, is there before any constructor has run.
class AudioManagerImpl::InstanceLock
{
public:
    explicit InstanceLock(char const* operation) : operation_(operation)
    {
        while (!QV_PAL_Atomic_TestAndSet_Acquire_S32(&instanceLock_, 0, 1))
            Vantrel_PAL_msleep(1);
    }

    ~InstanceLock()
    {
        if (!QV_PAL_Atomic_TestAndSet_Release_S32(&instanceLock_, 1, 0))
            LOG_ERROR(managerLog(), "%s(): QV_PAL_Atomic_TestAndSet_Release_S32 failed.", operation_);
    }

    InstanceLock(InstanceLock const&) = delete;
    InstanceLock& operator=(InstanceLock const&) = delete;

private:
    char const* const operation_;
};

AudioManagerImpl::AudioManagerImpl()
{
    LOG_INFO(managerLog(), "%s", version::Info::asString.printable());
    if (Vantrel_PAL_Audio_Initialize() != 0)
        LOG_INFO(managerLog(), "con(): Vantrel_PAL_Audio_Initialize() done");
    else
        LOG_ERROR(managerLog(),
                  "con(): Vantrel_PAL_Audio_Initialize() failed, access to audio devices might be blocked");
}

AudioManagerImpl::~AudioManagerImpl()
{
    if (Vantrel_PAL_Audio_Uninitialize() != 0)
        LOG_INFO(managerLog(), "des(): Vantrel_PAL_Audio_Uninitialize() done");
    else
        LOG_INFO(managerLog(), "des(): Vantrel_PAL_Audio_Uninitialize failed");
}

AudioManagerImpl* AudioManagerImpl::getInstance()
{
    if (AudioManagerImpl* const instance = QV_PAL_Atomic_Get_Ptr(&amInstance_))
        return instance;

    InstanceLock const lock(__func__);
    if (QV_PAL_Atomic_Get_Ptr(&amInstance_) == nullptr)
        QV_PAL_Atomic_TestAndSet_Ptr(&amInstance_, nullptr, create_());
    return QV_PAL_Atomic_Get_Ptr(&amInstance_);
}

AudioManagerImpl* AudioManagerImpl::create_()
{
    LOG_INFO(managerLog(), "getInstance(): creating instance.");
    auto* const instance = new (std::nothrow) AudioManagerImpl;
    if (instance != nullptr && instance->isValid_())
        return instance;

    // A table that got no memory would never work, whereas the next call can try again.
    delete instance;
    LOG_ERROR(managerLog(), "getInstance(): instance creation failed.");
    return nullptr;
}

bool AudioManagerImpl::isValid_() const
{
    if (!activationMutex_.isValid() || !managerMutex_.isValid())
        return false;
    ScopedLock const lock(managerMutex_);
    return sourceProviderTable_.isValid() && sinkProviderTable_.isValid() && liveConnections_.isValid() &&
           inputWrappers_.isValid() && outputWrappers_.isValid();
}

ResultCode AudioManagerImpl::deleteInstance()
{
    InstanceLock const lock(__func__);
    AudioManagerImpl* const instance = QV_PAL_Atomic_Get_Ptr(&amInstance_);
    if (instance == nullptr)
        return RC_OK;
    if (!instance->retire_())
        return RC_ERROR;
    delete instance;
    return RC_OK;
}

/// Ends all that the manager can end itself. If nothing of the host's is left then, it stops being the instance.
bool AudioManagerImpl::retire_()
{
    StructuralCall const call("deleteInstance");
    if (!call)
        return false;
    ScopedLock const serialised(activationMutex_);
    ScopedLock const lock(managerMutex_);
    LOG_AT(managerLog(), LL_API, "deleteInstance(): destroying instance.");
    deactivateAll_();
    destroyAllModules_();

    if (reportLeftovers_()) {
        LOG_INFO(managerLog(), "deleteInstance(): errors detected try to abort destruction.");
        LOG_INFO(managerLog(), "deleteInstance(): destruction aborted.");
        return false;
    }
    QV_PAL_Atomic_TestAndSet_Ptr(&amInstance_, this, nullptr);
    LOG_INFO(managerLog(), "deleteInstance(): finished successfully.");
    return true;
}

bool AudioManagerImpl::reportLeftovers_() const
{
    bool const inputs = !inputWrappers_.isEmpty();
    if (inputs)
        LOG_ERROR(
            managerLog(),
            "deleteInstance():Active Audio Input Modules (IAudioInput) found. Remove and destroy all input modules before destroying the audio manager");
    bool const outputs = !outputWrappers_.isEmpty();
    if (outputs)
        LOG_ERROR(
            managerLog(),
            "deleteInstance():Active Audio Output Modules (IAudioOutput) found. Remove and destroy all output modules before destroying the audio manager.");
    bool const sources = reportProviders(sourceProviderTable_, sSourceSide::kEnd);
    bool const sinks = reportProviders(sinkProviderTable_, sSinkSide::kEnd);
    return inputs || outputs || sources || sinks;
}

bool AudioManagerImpl::mutexIsOpen_(char const* operation) const
{
    if (managerMutex_.isLocked())
        return false;
    LOG_ERROR(managerLog(), "%s(): called with an open mutex.", operation);
    return true;
}

ResultCode AudioManagerImpl::configure(common::IConfiguration const* configuration)
{
    StructuralCall const call(__func__);
    if (!call)
        return RC_ERROR;
    ScopedLock const lock(managerMutex_);
    return configuration_.configure(configuration);
}

ResultCode AudioManagerImpl::getAudioModuleConfig(String const& name, SharedPtr<IAudioModuleConfig>& config,
                                                  bool logUnknown) const
{
    return configuration_.getAudioModuleConfig(name, config, logUnknown);
}

String AudioManagerImpl::getFullPath(String const& path) const
{
    return configuration_.getFullPath(path);
}

} // namespace velora::audio
