#pragma once

#include "audio/api/IAudioOutput.h"
#include "tests/support/TestEndpoint.h"

#include <atomic>

namespace velora::test {

/// A host's output that collects what is written. It announces each chunk from inside `write`, like a file, until
/// `holdChunks` makes it behave like a device that the test plays by hand.
///
///     TestOutput speaker("speaker");           // 16 kHz, 160 samples per chunk, mono, 2 buffers
///     manager->activateScenario("play");
///     ASSERT_TRUE(speaker.waitFor("endOfData"));
///     EXPECT_EQ(speaker.samples(), expected);
///
/// A test fails if `write`, `endOfData`, `abort` and `close` overlap, or if more chunks are written than fit.
class TestOutput final : public audio::IAudioOutput, public TestEndpoint
{
public:
    /// Registers with the manager under `name`, and removes itself at the end. With an empty name it does neither.
    explicit TestOutput(std::string name, int sampleRate = 16000, int samplesPerChannel = 160, int channelCount = 1,
                        int bufferCount = 2);
    ~TestOutput() override;

    /// Removes it from the manager ahead of its destruction.
    common::ResultCode remove();

    /// Chunks that are written from now on stay until `play` or `abort` announces them.
    void holdChunks(bool hold = true) { hold_ = hold; }

    /// Waits until a chunk is held, and announces the oldest. Fails when none comes.
    common::ResultCode play(long long playTime = audio::kNoTimeStamp);
    int heldCount() const;

    /// All that was written, chunk by chunk or joined.
    std::vector<Samples> chunks() const;
    Samples samples() const;
    [[nodiscard]] bool waitForChunks(int count) const;

    common::ResultCode getAudioFormat(audio::IAudioFormat*& format) override { return createFormat_(format); }
    void getBufferCount(int& count) override { count = bufferCount_; }
    common::ResultCode open() override { return called_("open"); }

    /// Forgets the chunks that it holds.
    common::ResultCode close() override;
    common::ResultCode write(common::Array<short> const& samples) override;

    /// Announces the chunks that it holds, unless it is to fail.
    common::ResultCode abort() override;
    common::ResultCode endOfData() override;

private:
    class Exclusive;

    bool takeHeld_();
    common::ResultCode announce_(long long playTime) const;

    std::string registeredName_;
    int const bufferCount_;
    std::atomic<bool> hold_{false};
    std::atomic<bool> inCall_{false};
    std::vector<Samples> chunks_;
    int held_ = 0;
};

} // namespace velora::test
