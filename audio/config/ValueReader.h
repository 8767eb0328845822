#pragma once

#include "audio/config/ConfigNode.h"
#include "audio/config/IAudioFormatConfig.h"
#include "audio/config/IAudioStreamDistributorSourceConfig.h"

#include <optional>

namespace velora::audio::config {

/// Reads the value of one key. The type of the field says what kind of value it must be; nested objects come from the
/// `Builder`. After a failure the field holds nothing of use.
template <class Builder>
class ValueReader
{
public:
    ValueReader(Builder const& builder, sRules const& rules) : builder_(builder), rules_(rules) {}

    template <class T>
    ResultCode read(sNode const& node, T& value) const
    {
        return readPlainValue(node, rules_, value);
    }

    template <class T>
    ResultCode read(sNode const& node, std::optional<T>& value) const
    {
        return read(node, value.emplace());
    }

    /// A value that is no array counts as a list of one.
    template <class T>
    ResultCode read(sNode const& node, Array<T>& list) const
    {
        list = Array<T>(node.json.isArray() ? zqlink_cJSON_GetArraySize(node.json.getJsonObject()) : 1);
        T* const elements = list.writableData();
        if (!list.isValid())
            return node.fail(kOutOfMemory);
        if (!node.json.isArray())
            return read(node, elements[0]);

        int index = 0;
        for (common::JsonHandle const element : node.json) {
            common::JSONParsingContext const place(index, node.context);
            if (ResultCode const rc = read(node.child(place, element), elements[index++]); rc != RC_OK)
                return rc;
        }
        return RC_OK;
    }

    ResultCode read(sNode const& node, std::unique_ptr<IAudioFormatConfig>& format) const
    {
        return readNested_(node, &Builder::buildIAudioFormatConfig, format);
    }

    ResultCode read(sNode const& node, SharedPtr<IAudioStreamDistributorSourceConfig>& source) const
    {
        return readNested_(node, &Builder::buildIAudioStreamDistributorSourceConfig, source);
    }

private:
    template <class Operation, class Owner>
    ResultCode readNested_(sNode const& node, Operation build, Owner& owner) const
    {
        if (!node.json.isObject())
            return node.fail(kInvalidJsonObject);
        decltype(owner.get()) built = nullptr;
        if ((builder_.*build)(node.callback, node.reporter, node.context, node.json, built) != RC_OK ||
            built == nullptr)
            return node.fail("Parsing JSON child failed");
        owner = Owner(built);
        return owner ? RC_OK : node.fail(kOutOfMemory);
    }

    Builder const& builder_;
    sRules const& rules_;
};

} // namespace velora::audio::config
