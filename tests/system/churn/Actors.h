// The host's side of the churn: everything that it owns, and what any of its threads may do to that at any time.
#pragma once

#include "audio/api/IAudioInput.h"
#include "audio/api/IAudioInputFromFile.h"
#include "audio/api/IAudioOutput.h"
#include "audio/api/IAudioSignalAnalysis.h"
#include "audio/api/IAudioToFile.h"
#include "audio/api/IAudioVolumeControl.h"
#include "audio/api/Owned.h"
#include "tests/devices/ScriptedDevices.h"
#include "tests/support/TestProducer.h"

#include <shared_mutex>

namespace velora::test {

using common::ResultCode;

/// Relaxed, so that counting orders no two threads and hides no race from the sanitizer.
class Tally
{
public:
    void add(long long amount = 1) { count_.fetch_add(amount, std::memory_order_relaxed); }
    long long get() const { return count_.load(std::memory_order_relaxed); }

private:
    std::atomic<long long> count_{0};
};

/// An object that many threads use, and that is destroyed only while none does: the one rule that a host must keep.
template <class Pointer>
class Shared
{
public:
    explicit Shared(std::function<Pointer()> create) : create_(std::move(create)), object_(create_()) {}

    /// Does nothing while the object is being replaced.
    template <class Action>
    void use(Action action)
    {
        useCounted([&](auto& object, int) { action(object); });
    }

    /// As `use`, also telling how often the object has been replaced: a new one starts afresh.
    template <class Action>
    void useCounted(Action action)
    {
        if (std::shared_lock const lock(mutex_, std::try_to_lock); lock && object_)
            action(*object_, renewals_);
    }

    /// Does nothing while the object is in use.
    void renew()
    {
        if (std::unique_lock const lock(mutex_, std::try_to_lock); lock) {
            object_.reset();
            object_ = create_();
            ++renewals_;
        }
    }

private:
    std::function<Pointer()> const create_;
    std::shared_mutex mutex_;
    Pointer object_;
    int renewals_ = 0;
};

/// Stands behind one module name. All operations but `tick` may overlap themselves and each other.
class Actor
{
public:
    virtual ~Actor() = default;

    /// What it takes to set an active graph going, and to end every wait for the end of its stream.
    virtual void start() {}
    virtual void stop() {}

    /// Whatever else a host can do to it; `choice` is a random number.
    virtual void disturb(unsigned int /*choice*/) {}

    /// Destroys or removes the module, and brings it back.
    virtual void renew() {}

    /// The time of one chunk has passed. Always on the same thread.
    virtual void tick() {}

    /// Grows with the audio that arrives here.
    virtual long long heard() const { return heard_.get(); }

protected:
    mutable Tally heard_;
};

struct sShape
{
    int rate;
    int frames;
    int channels = 1;
};

/// A capture device that hears short bursts of noise between silences, so that segments begin and end.
class Microphone final : public Actor
{
public:
    Microphone(std::string const& name, sShape shape);
    void disturb(unsigned int choice) override;
    void tick() override;

private:
    ScriptedMicrophone device_;
    Samples const burst_;
    Samples const silence_;
    int position_ = 0;
    std::atomic<bool> unplug_{false};
};

class Speaker final : public Actor
{
public:
    explicit Speaker(std::string const& name) : device_(name) {}
    void tick() override;

private:
    ScriptedSpeaker device_;
};

/// What a host's input and output share: they stay alive, and keep announcing, while they are removed and added.
class HostEndpoint : public Actor
{
public:
    void renew() override;

protected:
    HostEndpoint(std::string name, sShape shape) : name_(std::move(name)), shape_(shape) {}

    virtual ResultCode add_() = 0;
    virtual ResultCode remove_() = 0;
    ResultCode createFormat_(audio::IAudioFormat*& format) const;
    ResultCode setOpen_(bool open);

    std::string const name_;
    sShape const shape_;
    std::atomic<bool> open_{false};

private:
    std::mutex renewal_;
};

/// Delivers numbered samples, from 0 in each capture.
class NumberedInput final : public HostEndpoint, public audio::IAudioInput
{
public:
    NumberedInput(std::string name, sShape shape);
    ~NumberedInput() override;

    /// Ends the stream.
    void disturb(unsigned int choice) override;
    void tick() override;
    long long announcedSamples() const;

    ResultCode getAudioFormat(audio::IAudioFormat*& format) override { return createFormat_(format); }
    ResultCode open() override { return setOpen_(true); }
    ResultCode close() override { return setOpen_(false); }
    ResultCode startCapture() override;
    ResultCode stopCapture() override;
    ResultCode read(common::Array<short>& samples, long long& timeStamp) override;

private:
    ResultCode add_() override;
    ResultCode remove_() override;

    mutable std::mutex mutex_;
    bool capturing_ = false;
    long long announced_ = 0;
    long long read_ = 0;
};

/// Reads each chunk when it is written and again when it is played, and fails the test if the library breaks its side
/// of `IAudioOutput`.
class CheckingOutput final : public HostEndpoint, public audio::IAudioOutput
{
public:
    enum ePace
    {
        Immediate, ///< announces from inside `write`, like a file
        Ticking    ///< announces one chunk for each tick, like a device
    };

    CheckingOutput(std::string name, sShape shape, ePace pace);
    ~CheckingOutput() override;

    void tick() override;

    /// How often a sample was not the successor of the one before; the first must be 0.
    long long jumps() const { return jumps_.get(); }

    ResultCode getAudioFormat(audio::IAudioFormat*& format) override { return createFormat_(format); }
    void getBufferCount(int& count) override { count = kBufferCount; }
    ResultCode open() override { return setOpen_(true); }
    ResultCode close() override;
    ResultCode write(common::Array<short> const& samples) override;
    ResultCode abort() override;
    ResultCode endOfData() override;

private:
    static constexpr int kBufferCount = 4;

    struct sHeld
    {
        short const* lent;
        Samples copy;
    };

    class Exclusive;

    ResultCode add_() override;
    ResultCode remove_() override;
    bool playOldest_();

    ePace const pace_;
    std::atomic<bool> inCall_{false};
    std::uint16_t expected_ = 0;
    Tally jumps_;

    std::mutex mutex_;
    std::deque<sHeld> held_;
    audio::CallCounter announcements_;
};

/// A prompt player: a module of the host that streams short prompts and aborts some of them.
class Player final : public Actor
{
public:
    Player(std::string const& name, sShape shape);

    void start() override;
    void stop() override;
    void disturb(unsigned int choice) override;
    void renew() override { producer_.renew(); }
    void tick() override;

private:
    Shared<std::unique_ptr<TestProducer>> producer_;
    Samples const chunk_;
    int position_ = 0;
    int stopsAnswered_ = 0;
    int renewalsSeen_ = 0; ///< a producer of its own begins its prompt from the start
};

class Recorder final : public Actor
{
public:
    Recorder(std::string const& name, std::string file);

    void start() override { start_(audio::FT_WAV); }
    void stop() override;
    void disturb(unsigned int choice) override;
    void renew() override { recorder_.renew(); }

private:
    void start_(audio::FileType type);
    void stop_(audio::StopMode mode);

    std::string const file_;
    Shared<audio::Owned<audio::IAudioToFile>> recorder_;
};

class Volume final : public Actor
{
public:
    explicit Volume(std::string const& name);
    void disturb(unsigned int choice) override;
    void renew() override { control_.renew(); }

private:
    Shared<audio::Owned<audio::IAudioVolumeControl>> control_;
};

class Meter final : public Actor, private audio::IAudioPropertyListener
{
public:
    explicit Meter(std::string const& name);
    void start() override;
    void disturb(unsigned int choice) override;
    void renew() override { analysis_.renew(); }

private:
    void announceRmsValues(common::Array<int> const& /*values*/) const override { heard_.add(); }

    Shared<audio::Owned<audio::IAudioSignalAnalysis>> analysis_;
};

/// A file input that the host creates, and gives its files.
class FileInput final : public Actor
{
public:
    FileInput(std::string const& name, std::string file);
    void disturb(unsigned int choice) override;
    void renew() override { input_.renew(); }

private:
    std::string const file_;
    Shared<audio::Owned<audio::IAudioInputFromFile>> input_;
};

} // namespace velora::test
