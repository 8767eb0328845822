// A player and a listener that use the layer as its callers do, and remember what it told them.
#pragma once

#include "platform/audio/AudioIn.h"
#include "platform/audio/AudioOut.h"
#include "tests/support/Signals.h"
#include "tests/support/Wait.h"

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <functional>

namespace velora::test {

constexpr auto kOk = VANTREL_PAL_AUDIO_OK;

// The defaults make a package of 2 * 256 = 512 samples, which lasts about 11.6 ms at 22050 Hz.
struct sShape
{
    std::uint32_t channelCount = 2;
    std::uint32_t sampleRate = 22050;
    std::uint32_t samplesPerChannel = 256;
    std::uint32_t bufferCount = 4;
};

/// Two interleaved channels, one after the other.
inline Samples planarOf(Samples const& stereo)
{
    Samples planar(stereo.size());
    // The remainder picks the channel's half and the quotient the place in it. Of six samples,
    // index 3 goes to 1 * 3 + 1 = 4, so 0 1 2 3 4 5 becomes 0 2 4 1 3 5. The size has to be even.
    for (std::size_t i = 0; i < stereo.size(); ++i)
        planar[i % 2 * (stereo.size() / 2) + i / 2] = stereo[i];
    return planar;
}

/// Samples that one thread adds to and another looks at.
class Tape
{
public:
    void add(short const* samples, std::size_t count)
    {
        std::lock_guard const lock(mutex_);
        samples_.insert(samples_.end(), samples, samples + count);
    }

    // Returns a copy, so the caller can search or compare it without holding up the thread that
    // adds.
    Samples samples() const
    {
        std::lock_guard const lock(mutex_);
        return samples_;
    }

    /// A monitor callback for a tape.
    template <eVantrel_PAL_Audio_MonPointID kExpected>
    static void monitor(void* tape, eVantrel_PAL_Audio_MonPointID point, short const* samples, unsigned int count)
    {
        // The expected point is a template argument because the callback's one user pointer is
        // taken by the tape.
        EXPECT_EQ(point, kExpected);
        static_cast<Tape*>(tape)->add(samples, count);
    }

private:
    mutable std::mutex mutex_;
    Samples samples_;
};

// Owns each package from `write` until the layer reports it. The layer gets `this` as its user
// pointer, so a player must stay where it is while its stream is open.
class Player
{
public:
    // The body runs before the members go, so a callback that the close still waits for finds them
    // intact. The handle may be null here, after a failed open or an earlier close.
    ~Player() { Vantrel_PAL_AudioOut_Close(&handle); }

    eVantrel_PAL_AudioOut_Error open(std::string const& device, sShape const& shape = {})
    {
        Vantrel_PAL_AudioOut_Parameters const parameters{0,
                                                         shape.channelCount,
                                                         shape.sampleRate,
                                                         shape.bufferCount,
                                                         shape.samplesPerChannel,
                                                         kVantrel_PAL_Audio_Pcm16,
                                                         device.c_str(),
                                                         kVantrel_PAL_Audio_Planar};
        return Vantrel_PAL_AudioOut_Open_Device(&handle, &parameters);
    }

    /// The package is freed when it is reported, so that a later look at it shows under AddressSanitizer.
    eVantrel_PAL_AudioOut_Error write(Samples package)
    {
        // Held until the package is counted: `played_` takes the same lock first, so a report
        // cannot overtake its own `write`, and `played` never passes `written`.
        std::lock_guard const lock(mutex_);
        // The pointer given to the layer stays valid, since a deque does not move its other
        // elements when one is added or removed at an end. If the layer refuses the package, it is
        // still the last one, because the lock is held.
        Samples const& kept = pending_.emplace_back(std::move(package));
        auto const error = Vantrel_PAL_AudioOut_Write(handle, kept.data(), kept.size(), played_, this);
        if (error == kOk)
            ++written;
        else
            pending_.pop_back();
        return error;
    }

    // Compares totals over the player's whole life, not one stream. A package written from inside
    // a callback is counted before that callback is, so the two cannot match too early.
    [[nodiscard]] bool waitUntilPlayed() const
    {
        return eventually([&] { return played == written; });
    }

    Vantrel_PAL_AudioOut* handle = nullptr;
    std::atomic<int> written{0};
    std::atomic<int> played{0};        ///< callbacks that have returned
    std::atomic<int> unplayed{0};      ///< of those, the ones whose package was not played
    std::function<void(int)> onPlayed; ///< with the package's number, from 0

private:
    static void played_(void* user, short const* samples, eVantrel_PAL_AudioOut_Error outcome)
    {
        auto& self = *static_cast<Player*>(user);
        if (outcome != kOk)
            ++self.unplayed;
        std::unique_lock lock(self.mutex_);
        ASSERT_FALSE(self.pending_.empty());
        // Compares addresses, not contents: the layer has to hand back the very pointer it was
        // given, oldest first.
        EXPECT_EQ(samples, self.pending_.front().data()) << "reported out of order";
        self.pending_.pop_front();
        int const number = self.reports_++;
        // The callback may write, or abort and so get further reports in this same thread; both
        // need the mutex again.
        lock.unlock();
        if (self.onPlayed)
            self.onPlayed(number);
        ++self.played;
    }

    std::mutex mutex_;
    std::deque<Samples> pending_;
    int reports_ = 0;
};

// The counterpart for capture. The layer calls it with either a package or an error, and it counts
// the two apart.
class Listener
{
public:
    ~Listener() { Vantrel_PAL_AudioIn_Close(&handle); }

    eVantrel_PAL_AudioIn_Error open(std::string const& device, sShape const& shape = {})
    {
        // In samples over all channels, to check each package against. The buffer below is in
        // frames instead, 256 * 4 = 1024 by default, where the player passes the number of
        // packages.
        packageSize_ = shape.channelCount * shape.samplesPerChannel;
        Vantrel_PAL_AudioIn_Parameters const parameters{0,
                                                        shape.channelCount,
                                                        shape.sampleRate,
                                                        shape.samplesPerChannel * shape.bufferCount,
                                                        shape.samplesPerChannel,
                                                        kVantrel_PAL_Audio_Pcm16,
                                                        device.c_str(),
                                                        kVantrel_PAL_Audio_Planar,
                                                        captured_,
                                                        this};
        return Vantrel_PAL_AudioIn_Open_Device(&handle, &parameters);
    }

    Vantrel_PAL_AudioIn* handle = nullptr;
    std::atomic<int> packages{0};
    std::atomic<int> errors{0};
    std::atomic<eVantrel_PAL_AudioIn_Error> lastError{kOk};
    std::function<void(short const*, std::size_t)> onPackage;

private:
    static void captured_(void* user, short const* samples, unsigned int count, eVantrel_PAL_AudioIn_Error error)
    {
        auto& self = *static_cast<Listener*>(user);
        if (error != kOk) {
            // Stored before the count goes up, so a thread that sees `errors` above 0 reads the
            // matching error.
            self.lastError = error;
            ++self.errors;
            return;
        }
        EXPECT_EQ(count, self.packageSize_);
        if (self.onPackage)
            self.onPackage(samples, count);
        // Comes last, so that `onPackage` sees the number of its own package, and a waiting thread
        // sees the count only when the callback is done.
        ++self.packages;
    }

    unsigned int packageSize_ = 0;
};

} // namespace velora::test
