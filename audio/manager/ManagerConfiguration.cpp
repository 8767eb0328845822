/*
 * Reads the audio scenarios and module configurations from the host's config pool once and then
 * hands them out by name. The first successful configure() goes through load_(), which registers
 * one prototype for each kind, has the pool build the objects to collect the names of the valid
 * ones, and stores its results only when every step has succeeded. The look-ups fail before that;
 * afterwards they accept just the collected names and fetch the object from the pool. The module
 * prototype stays shared with the pool, so a look-up can switch on its logging for the time of one
 * fetch.
 */
#include "audio/manager/ManagerConfiguration.h"

#include "audio/config/AudioScenarioConfig.h"
#include "audio/manager/ManagerLog.h"

namespace velora::audio {
namespace {

using common::IConfigPool;
using common::ITopLevelConfig;

// Prototypes are registered and objects fetched under the pair of this owner and a kind's key, so
// both have to be the same in every call to the pool.
constexpr char const* kOwner = "AudioMgr";

/// One of the two kinds of top-level object.
struct sKind
{
    // Selects the kind in the pool and also appears in messages.
    char const* key;
    // For messages only.
    char const* noun;
};

constexpr sKind kScenarios{"audio_scenario", "scenario"};
constexpr sKind kModules{"module_config", "module"};

// Also takes the null pointer left by a failed allocation, so load_() need not test its
// prototypes; the message is the same as for a refusal by the pool.
ResultCode registerPrototype(IConfigPool& pool, sKind const& kind, SharedPtr<ITopLevelConfig> const& prototype)
{
    if (prototype && pool.registerPrototype(kOwner, kind.key, prototype) == RC_OK)
        return RC_OK;
    return LOG_FAILURE(managerLog(), "configure(): Unable to register prototype of %s.", kind.key);
}

/// Lists the names of the objects that can be built.
template <class Config>
ResultCode collectNames(IConfigPool const& pool, sKind const& kind, int count, Array<String>& names)
{
    // At most one name is added per index, so this room is enough and the appends below need not
    // be checked.
    names.reserve(count);
    if (!names.isValid())
        return LOG_FAILURE(managerLog(), "configure(): out of memory.");

    for (int index = 0; index < count; ++index) {
        SharedPtr<ITopLevelConfig> object;
        ResultCode const rc = pool.getConfigByIndex(kOwner, kind.key, index, object);

        // Left out like an invalid one, a sound object would be missing for as long as the manager lives.
        if (rc == RC_OUT_OF_MEMORY)
            return LOG_FAILURE(managerLog(), "configure(): out of memory.");
        // An invalid object costs only itself: if the second of three fails, the other two names
        // are listed and configuring goes on. The index in the warning is the position in the
        // pool, not in `names`.
        if (rc != RC_OK || !object) {
            LOG_WARNING(managerLog(), "configure(): invalid %s found (%s %i).", kind.key, kind.noun, index);
            continue;
        }
        // The cast is unchecked. It holds because the pool builds the objects of this key from the
        // prototype that load_() registered for it, so `Config` and `kind` must match in each
        // call.
        String const name = static_cast<Config const&>(*object).getName();
        // A duplicate fails the whole configuration, since look-ups go by name alone and could not
        // tell the two apart.
        if (names.contains(name))
            return LOG_FAILURE(managerLog(), "configure(): cannot have multiple %s objects with the same name \"%s\".",
                               kind.key, name.printable());
        names.append(name);
    }
    return RC_OK;
}

// `config` is written only on RC_OK; after a failure the caller still has what was in it.
template <class Config>
ResultCode fetch(IConfigPool const& pool, sKind const& kind, String const& name, SharedPtr<Config>& config)
{
    SharedPtr<ITopLevelConfig> object;
    ResultCode const rc = pool.getConfigByName(kOwner, kind.key, name, object);
    if (rc == RC_OK)
        config = object.downcast(static_cast<Config const*>(object.get()));
    return rc;
}

} // namespace

// Logs each JSON at most once. With logging requested it is written before the attempt, as
// information, and a failure adds nothing here; otherwise only a failure is written, afterwards,
// as a warning.
ResultCode AudioModuleConfigHelper::clone(common::JsonHandle const& json, common::IConfigPath const& configPath,
                                          SharedPtr<ITopLevelConfig>& config) const
{
    bool const logFirst = loggingRequested_;
    if (logFirst)
        logHelper(json, RC_OK);
    ResultCode const rc = AudioModuleConfig::clone(json, configPath, config);
    if (rc != RC_OK && !logFirst)
        logHelper(json, rc);
    return rc;
}

void AudioModuleConfigHelper::logHelper(common::JsonHandle const& json, ResultCode result)
{
    // Counted without the terminating zero.
    constexpr std::size_t kLongest = 512;
    constexpr std::string_view kEllipsis = "...";

    auto const level = result == RC_OK ? common::logging::LL_INFO : common::logging::LL_WARNING;
    // The level is tested before printing, because the whole JSON would otherwise be turned into
    // text for a message that nobody sees.
    if (!json.isValid() || !isEnabled(managerLog(), level))
        return;
    // The text is allocated by cJSON and so must go back through its own free function. Null means
    // that printing failed, and then the message is dropped.
    std::unique_ptr<char, void (*)(void*)> const text(zqlink_cJSON_PrintUnformatted(json.getJsonObject()),
                                                      zqlink_cJSON_free);
    if (!text)
        return;
    // Shortens in place. With 600 characters, the dots go to positions 509 to 511 and the zero to
    // 512, which leaves 509 characters of JSON and 512 in all. A text of exactly 512 stays whole.
    if (std::string_view(text.get()).size() > kLongest)
        *std::copy(kEllipsis.begin(), kEllipsis.end(), text.get() + kLongest - kEllipsis.size()) = '\0';
    LOG_AT(managerLog(), level, "%s using JSON config: %s",
           result == RC_OK ? "Creating audio module" : "Found invalid module_config", text.get());
}

ResultCode ManagerConfiguration::configure(common::IConfiguration const* configuration)
{
    LOG_AT(managerLog(), LL_API, "configure(): called");
    if (configuration == nullptr)
        return LOG_FAILURE(managerLog(), "configure(): Invalid argument passed");

    SharedPtr<IConfigPool> const pool = configuration->getConfigPool();
    // `configured_` is set only by a load that succeeded, so after a failed one the host may call
    // configure() again.
    if (!configured_)
        return load_(pool);
    // The pool is compared, not the configuration object: a second object that returns the same
    // pool counts as the same configuration and gets RC_OK.
    if (pool.get() != configPool_.get())
        return LOG_FAILURE(managerLog(),
                           "configure(): Audio Manager is already configured. Configuration only once allowed");
    LOG_INFO(managerLog(), "configure(): Audio Manager is already configured with this config object");
    return RC_OK;
}

// Works on local variables up to the end, so that a failure at any step leaves the members as they
// were.
ResultCode ManagerConfiguration::load_(SharedPtr<IConfigPool> const& pool)
{
    if (!pool)
        return LOG_FAILURE(
            managerLog(),
            "configure(): cannot retrieve ConfigPool from IConfiguration object. Invalid syntax of JSON files?");

    // Allocation without exceptions: a failure gives null, which registerPrototype() turns into an
    // error.
    SharedPtr<AudioScenarioConfig> const scenarioPrototype(new (std::nothrow) AudioScenarioConfig);
    SharedPtr<AudioModuleConfigHelper> const modulePrototype(new (std::nothrow) AudioModuleConfigHelper);
    // The prototypes have to be known to the pool before collectNames() has it build objects from
    // them.
    if (registerPrototype(*pool, kScenarios, scenarioPrototype) != RC_OK ||
        registerPrototype(*pool, kModules, modulePrototype) != RC_OK)
        return RC_ERROR;

    // At least one scenario is required. The number of modules is not tested in this way.
    int const scenarioCount = pool->getConfigCount(kOwner, kScenarios.key);
    if (scenarioCount < 1)
        return LOG_FAILURE(managerLog(), "configure(): No audio_scenario found.");
    int const moduleCount = pool->getConfigCount(kOwner, kModules.key);
    LOG_INFO(managerLog(), "configure(): Found %i audio scenarios and %i module configs", scenarioCount, moduleCount);

    Array<String> scenarioNames;
    if (collectNames<IAudioScenarioConfig>(*pool, kScenarios, scenarioCount, scenarioNames) != RC_OK)
        return RC_ERROR;
    if (scenarioCount == 1 && scenarioNames.isEmpty())
        return LOG_FAILURE(managerLog(), "configure(): No valid audio_scenario found.");
    Array<String> moduleNames;
    if (collectNames<IAudioModuleConfig>(*pool, kModules, moduleCount, moduleNames) != RC_OK)
        return RC_ERROR;

    // Nothing below can return early, so the members change together. The helper kept here is the
    // very object registered as prototype, which is what makes its logging flag effective.
    configPool_ = pool;
    moduleConfigHelper_ = modulePrototype;
    scenarioNames_ = scenarioNames;
    moduleConfigNames_ = moduleNames;
    configured_ = true;
    LOG_AT(managerLog(), LL_API, "configure(): finished.");
    return RC_OK;
}

// `logUnknown` silences only the message for an unknown name; the result is RC_ERROR either way,
// so a caller can probe for a configuration.
ResultCode ManagerConfiguration::getAudioModuleConfig(String const& name, SharedPtr<IAudioModuleConfig>& config,
                                                      bool logUnknown) const
{
    LogScopeBlock const trace(managerLog(), __func__, kTraceRegistration);
    if (!configured_)
        return LOG_FAILURE(
            managerLog(),
            "getAudioModuleConfig(): module_config for \"%s\" requested but AudioManager is not yet configured!",
            name.printable());
    // The list holds what could be built during configure(), so a module_config found invalid then
    // is unknown here.
    if (!moduleConfigNames_.contains(name)) {
        if (logUnknown)
            LOG_ERROR(managerLog(), "getAudioModuleConfig(): Unknown module_config requested: \"%s\"!",
                      name.printable());
        return RC_ERROR;
    }

    // While this is set, clone() on the prototype logs the JSON it builds from. It is cleared
    // whatever the result, so that later builds log failures only.
    moduleConfigHelper_->setLoggingRequested(true);
    ResultCode const rc = fetch(*configPool_, kModules, name, config);
    moduleConfigHelper_->setLoggingRequested(false);
    return rc;
}

// An unknown name is always logged as an error here; there is no silent variant as for modules.
ResultCode ManagerConfiguration::getAudioScenarioConfig(String const& name,
                                                        SharedPtr<IAudioScenarioConfig>& config) const
{
    if (!configured_)
        return LOG_FAILURE(
            managerLog(),
            "getAudioScenarioConfig_(): audio_scenario \"%s\" requested but AudioManager is not yet configured!",
            name.printable());
    if (!scenarioNames_.contains(name))
        return LOG_FAILURE(managerLog(), "getAudioScenarioConfig_(): Unknown audio_scenario requested: \"%s\"!",
                           name.printable());
    return fetch(*configPool_, kScenarios, name, config);
}

String ManagerConfiguration::getFullPath(String const& path) const
{
    if (configured_)
        return configPool_->getFullPath(path);
    LOG_ERROR(managerLog(), "getFullPath(): AudioManager is not yet configured!");
    // The caller has to test the string for validity, as there is no result code.
    return String::sharedInvalid();
}

// Writes the scenario back as JSON text. A scenario S with the paths A to B and B to C gives
// {"audio_scenario":[{"name":"S", "audiopaths":[["A","B"],["B","C"]]}]}. Each path must have at
// least two entries; further ones are not written.
String getAudioScenarioConfigStr(IAudioScenarioConfig const& config)
{
    String paths;
    // The text so far tells whether a comma is due: it is empty only before the first path.
    for (Array<String> const& path : config.getAudiopaths())
        paths.append(
            String::format(R"(%s["%s","%s"])", paths.isEmpty() ? "" : ",", path[0].printable(), path[1].printable()));
    return String::format(R"({"audio_scenario":[{"name":"%s", "audiopaths":[%s]}]})", config.getName().printable(),
                          paths.printable());
}

} // namespace velora::audio
