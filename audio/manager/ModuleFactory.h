// The modules that the manager can create from a "module_config".
#pragma once

#include "audio/api/IAudioInput.h"
#include "audio/api/IAudioOutput.h"
#include "audio/config/IAudioModuleConfig.h"
#include "audio/framework/Providers.h"

#include <new>
#include <type_traits>

namespace velora::audio {

/// In the order in which the modules of a scenario are destroyed.
enum class eModuleClass
{
    Input,
    Output,
    Backbone
};

struct sModuleType
{
    eModuleClass moduleClass;
    bool (*matches)(IAudioModuleConfig& config);

    /// Null when there is no memory. The module registers itself; if it sets `result`, it is good only for `destroy`.
    void* (*create)(String const& name, ResultCode& result);
    void (*destroy)(void* module);
};

/// Null for the types that whoever builds them must register.
sModuleType const* findModuleType(IAudioModuleConfig& config);

/// The rows of the table. `Conversion` is the configuration's `to...()` of the type, and `Extra` is what the
/// constructor takes after the name and the result.
namespace factory {

template <class Interface, class Module, auto Conversion, auto... Extra>
constexpr sModuleType row(eModuleClass moduleClass)
{
    return {moduleClass, [](IAudioModuleConfig& config) { return (config.*Conversion)() != nullptr; },
            [](String const& name, ResultCode& result) -> void* {
                if constexpr (std::is_constructible_v<Module, String const&, ResultCode&, decltype(Extra)...>)
                    return static_cast<Interface*>(new (std::nothrow) Module(name, result, Extra...));
                else
                    return static_cast<Interface*>(new (std::nothrow) Module(name.c_str(), result, Extra...));
            },
            [](void* module) { delete static_cast<Interface*>(module); }};
}

template <class Module, auto Conversion, auto... Extra>
constexpr sModuleType input = row<IAudioInput, Module, Conversion, Extra...>(eModuleClass::Input);

template <class Module, auto Conversion, auto... Extra>
constexpr sModuleType output = row<IAudioOutput, Module, Conversion, Extra...>(eModuleClass::Output);

template <class Module, auto Conversion, auto... Extra>
constexpr sModuleType backbone = row<IAudioSourceProvider, Module, Conversion, Extra...>(eModuleClass::Backbone);

} // namespace factory
} // namespace velora::audio
