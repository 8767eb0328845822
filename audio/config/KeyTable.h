// The table in which a configuration class declares its keys, and the walker that reads an object by it.
#pragma once

#include "audio/config/ValueReader.h"

#include <algorithm>
#include <array>

namespace velora::audio::config {

/// One row: `key<&Config::bufferCount_>("buffer_count").atLeast(2)`. The default is the field's initial value, and a
/// field without one is a std::optional.
template <class Config, class Builder>
struct sKey
{
    char const* name;
    ResultCode (*read)(Config& config, ValueReader<Builder> const& reader, sNode const& node);
    sRules rules;

    constexpr sKey required() const { return with_(&sRules::isRequired, true); }
    constexpr sKey fileName() const { return with_(&sRules::isFileName, true); }
    constexpr sKey atLeast(int minimum) const { return with_(&sRules::minimum, minimum); }
    constexpr sKey atMost(int maximum) const { return with_(&sRules::maximum, maximum); }

private:
    template <class T>
    constexpr sKey with_(T sRules::*rule, T value) const
    {
        sKey key = *this;
        key.rules.*rule = value;
        return key;
    }
};

/// The row of `name` in `Config::keys()`, if it has one.
template <class Config>
std::optional<std::size_t> findKey(std::string_view name)
{
    static constexpr auto kKeys = Config::keys();
    auto const key = std::find_if(kKeys.begin(), kKeys.end(), [name](auto const& row) { return name == row.name; });
    return key != kKeys.end() ? std::optional<std::size_t>(key - kKeys.begin()) : std::nullopt;
}

/// Reads the members of `object` in document order, up to the first failure, and then misses the required keys in
/// table order. `isReadElsewhere(key)` excuses a key that the table lacks.
template <class Config, class Builder, class Predicate>
ResultCode readKeys(Config& config, Builder const& builder, sNode const& object, Predicate isReadElsewhere)
{
    if (object.json.isValid() && !object.json.isObject())
        return object.fail("JSON object expected, but other type found.");

    static constexpr auto kKeys = Config::keys();
    std::array<bool, kKeys.size()> given{};
    for (common::JsonHandle const member : object.json) {
        common::JSONParsingContext const place(common::StringConst(member.key()), object.context);
        sNode const node = object.child(place, member);
        if (std::optional<std::size_t> const row = findKey<Config>(member.key())) {
            if (ResultCode const rc = kKeys[*row].read(config, {builder, kKeys[*row].rules}, node); rc != RC_OK)
                return rc;
            given[*row] = true;
        } else if (!isCommentKey(member.key()) && !isReadElsewhere(member.key())) {
            return node.fail("Unknown key");
        }
    }

    for (std::size_t row = 0; row < kKeys.size(); ++row) {
        if (kKeys[row].rules.isRequired && !given[row])
            return object.fail("Required property not found", kKeys[row].name);
    }
    return RC_OK;
}

} // namespace velora::audio::config
