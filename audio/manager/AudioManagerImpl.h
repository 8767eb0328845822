#pragma once

#include "audio/endpoints/AudioOutputWrapper.h"
#include "audio/framework/ManagerAccess.h"
#include "audio/manager/ConnectOrder.h"
#include "audio/manager/ManagerConfiguration.h"
#include "audio/manager/ModuleFactory.h"
#include "audio/manager/ProviderSide.h"
#include "audio/manager/WrapperTable.h"
#include "platform/core/Atomic.h"

namespace velora::audio {

class AudioInputWrapper;

/// The one manager of the process. Each of its concerns has a source file of its own.
///
/// `activationMutex_` is held for the whole of every operation that changes the graph or takes something out of it:
/// preparing, activating and their reverses, adding and removing inputs and outputs, unregistering, and deletion. So
/// no other thread can free an end, a provider or a module that such an operation works with. Constructors and
/// destructors of modules come back into these operations on the same thread, which the recursive mutex allows, and
/// so does a module that the host destroys in a callback; any other call back into them on that thread is refused
/// (`StructuralCall`).
///
/// `managerMutex_` is taken second and guards the lists. It is released while a module is constructed, destroyed,
/// connected or disconnected, and no index or reference into a list is kept across that.
///
/// The announcements and the configuration look-ups take neither, so a stream never waits for a scenario operation.
/// Nothing that tears down needs memory.
class AudioManagerImpl final : public IAudioManagerInternal
{
public:
    static AudioManagerImpl* getInstance();
    static ResultCode deleteInstance();
    static ResultCode getVersions(String& version, Array<String>& componentVersions);

    ResultCode addAudioInput(char const* name, IAudioInput const* input) override;
    ResultCode removeAudioInput(char const* name) override;
    ResultCode addAudioOutput(char const* name, IAudioOutput const* output) override;
    ResultCode removeAudioOutput(char const* name) override;

    /// For an output of the library's own, which logs why it refuses a write and when it takes data again.
    ResultCode addOwnAudioOutput(char const* name, IAudioOutput const* output);

    ResultCode announceNewData(IAudioInput const* input) override;
    ResultCode announceEndOfData(IAudioInput const* input) override;
    ResultCode announceProcessedData(IAudioOutput const* output, long long timeStamp) override;
    ResultCode announceLostData(IAudioOutput const* output, long long timeStamp) override;
    ResultCode configure(common::IConfiguration const* configuration) override;
    ResultCode prepareScenarios(Array<String> const& names) override;
    ResultCode unPrepareScenarios(Array<String> const& names) override;
    ResultCode activateScenario(char const* name) override;
    ResultCode deActivateScenario(char const* name) override;
    ResultCode getAudioModuleConfig(String const& name, SharedPtr<IAudioModuleConfig>& config,
                                    bool logUnknown) const override;
    String getFullPath(String const& path) const override;

    ResultCode registerSourceProvider(char const* name, IAudioSourceProvider const* provider);
    ResultCode registerSinkProvider(char const* name, IAudioSinkProvider const* provider);
    ResultCode unregisterSourceProvider(char const* name, IAudioSourceProvider const* provider);
    ResultCode unregisterSinkProvider(char const* name, IAudioSinkProvider const* provider);

private:
    using Scenario = Ref<sPreparedScenario>;
    using AudioPath = Array<String>;

    template <class Side>
    struct sRegistration
    {
        typename Side::Provider const* provider = nullptr;
        bool failedToLeave = false;
    };

    template <class Side>
    using ProviderTable = common::HashTable<String, sRegistration<Side>>;

    /// A module that the manager created, and owns.
    struct sModuleInstance
    {
        String name;
        sModuleType const* type = nullptr;
        void* module = nullptr;
    };

    /// What becomes of a connection whose sink fails to disconnect.
    enum class eOnFailure
    {
        Keep,  ///< for a second attempt
        Forget ///< there will be none
    };

    // The instance
    AudioManagerImpl();
    ~AudioManagerImpl() override;
    static AudioManagerImpl* create_();
    bool isValid_() const;
    bool retire_();
    bool reportLeftovers_() const ZQ_REQUIRES(managerMutex_);

    /// True, and logged, when the caller has not locked `managerMutex_`.
    bool mutexIsOpen_(char const* operation) const;

    ResultCode addOutput_(char const* name, IAudioOutput const* output, AudioOutputWrapper::eRefusalLog refusalLog);

    // The registry
    template <class Side>
    ProviderTable<Side>& providers_() ZQ_REQUIRES(managerMutex_)
    {
        if constexpr (std::is_same_v<Side, sSourceSide>)
            return sourceProviderTable_;
        else
            return sinkProviderTable_;
    }

    template <class Side>
    ResultCode register_(char const* operation, char const* name, typename Side::Provider const* provider);
    template <class Side>
    ResultCode unregister_(char const* operation, char const* name, typename Side::Provider const* provider);
    template <class Side>
    ResultCode endScenariosOf_(char const* operation, String const& provider, eOnFailure onFailure)
        ZQ_REQUIRES(managerMutex_);

    /// The latest scenario, of those prepared before the serial number `before`, that uses the provider; or null.
    template <class Side>
    Scenario findUserOf_(String const& provider, std::uint64_t before = UINT64_MAX) const ZQ_REQUIRES(managerMutex_)
    {
        if (mutexIsOpen_(Side::kUseTest))
            return {};
        for (int index = preparedScenarios_.count() - 1; index >= 0; --index) {
            sPreparedScenario const& scenario = *preparedScenarios_[index];
            if (scenario.serial < before && (scenario.*Side::kProvidersOfScenario).contains(provider))
                return preparedScenarios_[index];
        }
        return {};
    }

    // Path resolution and the manager's own modules
    ResultCode getProviderNameFromPath_(AudioPath const& path, sPathProviders& names) const ZQ_REQUIRES(managerMutex_);
    ResultCode getSourceFromPath_(AudioPath const& path, IAudioSource const*& source) ZQ_REQUIRES(managerMutex_);
    ResultCode getSinkFromPath_(AudioPath const& path, IAudioSink const*& sink) ZQ_REQUIRES(managerMutex_);
    template <class Side>
    ResultCode resolve_(AudioPath const& path, typename Side::End const*& end) ZQ_REQUIRES(managerMutex_);
    template <class Side>
    typename Side::Provider const* findOrCreateProvider_(String const& name) ZQ_REQUIRES(managerMutex_);
    ResultCode createModuleInstance_(String const& name) ZQ_REQUIRES(managerMutex_);
    int findModuleInstance_(String const& name) const ZQ_REQUIRES(managerMutex_);
    void destroyIfUnused_(String const& name, eModuleClass moduleClass) ZQ_REQUIRES(managerMutex_);
    void destroyModulesOf_(sPreparedScenario const& scenario) ZQ_REQUIRES(managerMutex_);
    void destroyAllModules_() ZQ_REQUIRES(managerMutex_);

    // Preparation
    ResultCode prepareScenarios_(Array<String> const& names) ZQ_REQUIRES(managerMutex_);
    ResultCode prepareScenario_(String const& name) ZQ_REQUIRES(managerMutex_);
    ResultCode resolvePaths_(Array<AudioPath> const& paths, Array<Ref<sConnection>>& records)
        ZQ_REQUIRES(managerMutex_);
    ResultCode commit_(String const& name, Array<sPathProviders> const& providers,
                       Array<Ref<sConnection>> const& records, Array<int> const& order) ZQ_REQUIRES(managerMutex_);
    Ref<sConnection> shareConnection_(Ref<sConnection> const& record) ZQ_REQUIRES(managerMutex_);
    ResultCode unPrepareByName_(String const& name) ZQ_REQUIRES(managerMutex_);
    ResultCode unprepareScenario_(Scenario const& scenario, bool remember) ZQ_REQUIRES(managerMutex_);

    /// The latest preparation of the name, and the same only if it is active; else null.
    Scenario scenarioIsPrepared_(String const& name) const ZQ_REQUIRES(managerMutex_);
    Scenario scenarioIsActive_(String const& name) const ZQ_REQUIRES(managerMutex_);

    // Activation
    ResultCode activate_(String const& name) ZQ_REQUIRES(managerMutex_);
    ResultCode deactivate_(Scenario const& scenario, eOnFailure onFailure) ZQ_REQUIRES(managerMutex_);
    void deactivateAll_() ZQ_REQUIRES(managerMutex_);
    ResultCode makeLive_(char const* scenario, sConnection const& connection) ZQ_REQUIRES(managerMutex_);
    ResultCode connectModules_(IAudioSource const* source, IAudioSink const* sink) ZQ_REQUIRES(managerMutex_);
    ResultCode disconnectModules_(sPreparedScenario& scenario, eOnFailure onFailure) ZQ_REQUIRES(managerMutex_);
    ResultCode release_(sScenarioPath& path, eOnFailure onFailure) ZQ_REQUIRES(managerMutex_);
    ResultCode disconnect_(IAudioSink const* sink) ZQ_REQUIRES(managerMutex_);

    class InstanceLock;
    static inline std::atomic<AudioManagerImpl*> amInstance_{nullptr};
    static inline QV_PAL_AtomicS32 instanceLock_{0};

    common::Mutex activationMutex_;
    mutable common::Mutex managerMutex_;

    ManagerConfiguration configuration_;
    WrapperTable<IAudioInput, AudioInputWrapper> inputWrappers_;
    WrapperTable<IAudioOutput, AudioOutputWrapper> outputWrappers_;

    ProviderTable<sSourceSide> sourceProviderTable_ ZQ_GUARDED_BY(managerMutex_);
    ProviderTable<sSinkSide> sinkProviderTable_ ZQ_GUARDED_BY(managerMutex_);
    common::HashTable<IAudioSource const*, IAudioSink const*> liveConnections_ ZQ_GUARDED_BY(managerMutex_);

    // These arrays are never copied, so erasing from them needs no memory.
    Array<sModuleInstance> moduleInstances_ ZQ_GUARDED_BY(managerMutex_); ///< in order of creation
    Array<Ref<sConnection>> connections_ ZQ_GUARDED_BY(managerMutex_);
    Array<Scenario> preparedScenarios_ ZQ_GUARDED_BY(managerMutex_); ///< in order of preparation
    std::uint64_t lastSerial_ ZQ_GUARDED_BY(managerMutex_) = 0;

    /// What the host prepared and the loss of a provider undid. It has room for every scenario that is prepared.
    Array<String> implicitlyUnpreparedScenarios_ ZQ_GUARDED_BY(managerMutex_);
};

} // namespace velora::audio
