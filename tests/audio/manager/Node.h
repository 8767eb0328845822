#pragma once

#include "audio/framework/GenericAudioProcessorImpl.h"
#include "tests/audio/manager/Endpoints.h"
#include "tests/support/ManagerFixture.h"

#include <functional>
#include <map>
#include <mutex>

namespace velora::test {

using Texts = std::vector<std::string>;

template <class... Names>
common::Array<common::String> names(Names... each)
{
    return common::Array<common::String>::of({each...});
}

/// What the modules of a test have been through, in order.
class Journal
{
public:
    static void add(std::string const& event)
    {
        std::lock_guard const lock(mutex_);
        events_.push_back(event);
    }

    /// The events since the last call.
    static Texts take()
    {
        std::lock_guard const lock(mutex_);
        return std::exchange(events_, {});
    }

private:
    static inline std::mutex mutex_;
    static inline Texts events_;
};

/// A pass-through module with the ends "0", "1" and so on. It writes "+name" into the journal when one of its sinks is
/// connected, and "-name" when one is disconnected.
class Node : public audio::GenericAudioProcessorImpl
{
public:
    Node(char const* name, common::ResultCode& result, int ends = 1,
         audio::AudioFormat const& format = pcm(16000, kFrames))
        : name_(name)
    {
        common::Array<common::String> endNames;
        common::Array<audio::AudioFormat> formats;
        for (int end = 0; end < ends; ++end) {
            endNames.append(std::to_string(end).c_str());
            formats.append(format);
        }
        result = initAudioProcessor(name, endNames, endNames, formats, formats);
    }

    ~Node() override { leaveScenarios(); }

    common::ResultCode announceSourceConnected(int /*sinkIndex*/) override
    {
        bool const accepted = !refusesConnection;
        if (accepted)
            Journal::add('+' + name_);
        // Last, because it may destroy the node.
        if (onConnect)
            onConnect();
        return common::toResult(accepted);
    }

    common::ResultCode announceSinkConnected(int sourceIndex) override
    {
        common::ResultCode const rc = GenericAudioProcessorImpl::announceSinkConnected(sourceIndex);
        // Last, because it may destroy the node.
        if (onSinkConnected)
            onSinkConnected();
        return rc;
    }

    common::ResultCode announceSourceDisconnected(int /*sinkIndex*/) override
    {
        if (onDisconnect)
            onDisconnect();
        Journal::add('-' + name_);
        return common::toResult(!failsDisconnection);
    }

    bool refusesConnection = false;
    bool failsDisconnection = false;
    std::function<void()> onConnect;
    std::function<void()> onDisconnect;
    std::function<void()> onSinkConnected;

protected:
    std::string const name_;
};

/// A test whose modules are nodes, known by name.
class GraphTest : public ManagerTest
{
protected:
    GraphTest() { Journal::take(); }

    Node& add(std::string const& name, int ends = 1, audio::AudioFormat const& format = pcm(16000, kFrames))
    {
        common::ResultCode result = common::RC_OK;
        nodes[name] = std::make_unique<Node>(name.c_str(), result, ends, format);
        EXPECT_EQ(result, common::RC_OK);
        return *nodes[name];
    }

    /// One node for each letter.
    void addNodes(std::string const& letters)
    {
        for (char const letter : letters)
            add({letter});
    }

    /// Succeeds when `result` is a failure for which the error `text` was logged, and clears the log.
    testing::AssertionResult refused(common::ResultCode result, std::string const& text)
    {
        Texts const errors = log.errors();
        log.clear();
        if (result == common::RC_ERROR && std::count(errors.begin(), errors.end(), text) > 0)
            return testing::AssertionSuccess();
        return testing::AssertionFailure() << toString(result) << " with " << testing::PrintToString(errors);
    }

    std::map<std::string, std::unique_ptr<Node>> nodes;
};

} // namespace velora::test
