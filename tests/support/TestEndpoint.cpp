#include "tests/support/TestEndpoint.h"

namespace velora::test {

using common::ResultCode;

TestEndpoint::Calls TestEndpoint::calls() const
{
    std::lock_guard const lock(mutex_);
    return calls_;
}

int TestEndpoint::count(std::string const& operation) const
{
    std::lock_guard const lock(mutex_);
    return operations_[operation].count;
}

bool TestEndpoint::waitFor(std::string const& operation, int calls) const
{
    return waitUntil_([&] { return operations_[operation].count >= calls; });
}

void TestEndpoint::setResult(std::string const& operation, ResultCode result)
{
    std::lock_guard const lock(mutex_);
    operations_[operation].result = result;
}

void TestEndpoint::during(std::string const& operation, std::function<void()> action)
{
    std::lock_guard const lock(mutex_);
    operations_[operation].action = std::move(action);
}

ResultCode TestEndpoint::createFormat_(audio::IAudioFormat*& format) const
{
    return audio::IAudioFormat::create(audio::ST_PCM_16BIT, sampleRate_, samplesPerChannel_, channelCount_, format);
}

ResultCode TestEndpoint::called_(std::string const& operation)
{
    sOperation script;
    {
        std::lock_guard const lock(mutex_);
        ++operations_[operation].count;
        script = operations_[operation];
        if (operation != "read" && operation != "write")
            calls_.push_back(operation);
        changed_.notify_all();
    }
    if (script.action)
        script.action();
    return script.result;
}

} // namespace velora::test
