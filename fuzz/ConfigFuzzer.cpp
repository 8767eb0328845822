// Feeds JSON text through the pool and both prototypes, the way the manager does.
#include "audio/config/AudioModuleConfig.h"
#include "audio/config/AudioScenarioConfig.h"
#include "common/config/JsonConfiguration.h"
#include "common/logging/ILogger.h"

#include <cstdint>
#include <cstdlib>

namespace {

using namespace velora::audio;
using namespace velora::common;

constexpr char const* kOwner = "fuzzer";

/// The reports are still put together and formatted, but not printed.
class Silence final : public logging::ILogConsumer
{
public:
    void consumeText(logging::ILogModule const&, logging::LogLevel, char const*, int) override {}
    void consumeData(logging::ILogModule const&, void const*, std::size_t, bool) override {}
};

void require(bool condition)
{
    if (!condition)
        std::abort();
}

/// A fetch gives an object exactly when it succeeds, and every valid object can be found again by its name.
template <class Prototype, class Interface>
void fetchAll(IConfigPool& pool, char const* key)
{
    require(pool.registerPrototype(kOwner, key, SharedPtr<ITopLevelConfig>(new Prototype)) == RC_OK);
    int const count = pool.getConfigCount(kOwner, key);
    for (int index = 0; index < count; ++index) {
        SharedPtr<ITopLevelConfig> config;
        ResultCode const result = pool.getConfigByIndex(kOwner, key, index, config);
        require((result == RC_OK) == static_cast<bool>(config));
        if (!config)
            continue;
        String const name = static_cast<Interface&>(*config).getName();
        require(pool.getConfigByName(kOwner, key, name, config) == RC_OK);
        require(static_cast<Interface&>(*config).getName() == name);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static Silence silence;
    logging::ILogger::getInstance()->setConsumer(&silence);

    JsonConfiguration const configuration =
        JsonConfiguration::fromText(String({reinterpret_cast<char const*>(data), size}));
    require(configuration.isValid() == configuration.getError().isEmpty());
    if (SharedPtr<IConfigPool> const pool = configuration.getConfigPool()) {
        fetchAll<AudioScenarioConfig, IAudioScenarioConfig>(*pool, "audio_scenario");
        fetchAll<AudioModuleConfig, IAudioModuleConfig>(*pool, "module_config");
    }
    return 0;
}
