#include "tests/support/TestInput.h"

#include "audio/api/IAudioManager.h"

#include <gtest/gtest.h>

namespace velora::test {

using audio::IAudioManager;
using common::RC_OK;
using common::ResultCode;

TestInput::TestInput(std::string name, int sampleRate, int samplesPerChannel, int channelCount)
    : TestEndpoint(sampleRate, samplesPerChannel, channelCount), registeredName_(std::move(name))
{
    if (!registeredName_.empty() && IAudioManager::getInstance()->addAudioInput(registeredName_.c_str(), this) != RC_OK)
        ADD_FAILURE() << "cannot add the input " << std::exchange(registeredName_, {});
}

TestInput::~TestInput()
{
    if (!registeredName_.empty())
        remove();
}

ResultCode TestInput::remove()
{
    return IAudioManager::getInstance()->removeAudioInput(std::exchange(registeredName_, {}).c_str());
}

ResultCode TestInput::feed(Samples samples, long long timeStamp)
{
    {
        std::lock_guard const lock(mutex_);
        packages_.push_back({std::move(samples), timeStamp});
    }
    return IAudioManager::getInstance()->announceNewData(this);
}

void TestInput::feedAll(Samples const& samples, long long firstTimeStamp)
{
    int const total = static_cast<int>(samples.size());
    int const packageSize = samplesPerChannel_ * channelCount_;
    for (int first = 0; first < total; first += packageSize) {
        long long const elapsed = 1000LL * (first / channelCount_) / sampleRate_;
        feed({samples.begin() + first, samples.begin() + std::min(first + packageSize, total)},
             firstTimeStamp < 0 ? firstTimeStamp : firstTimeStamp + elapsed);
    }
}

ResultCode TestInput::end() const
{
    return IAudioManager::getInstance()->announceEndOfData(this);
}

ResultCode TestInput::startCapture()
{
    {
        std::lock_guard const lock(mutex_);
        packages_.clear();
    }
    return called_("startCapture");
}

ResultCode TestInput::read(common::Array<short>& samples, long long& timeStamp)
{
    ResultCode const rc = called_("read");
    std::lock_guard const lock(mutex_);
    if (packages_.empty())
        return common::RC_ERROR;
    sPackage const package = std::move(packages_.front());
    packages_.pop_front();
    if (rc == RC_OK) {
        samples.appendAll(static_cast<int>(package.samples.size()), package.samples.data());
        timeStamp = package.timeStamp;
    }
    return rc;
}

} // namespace velora::test
