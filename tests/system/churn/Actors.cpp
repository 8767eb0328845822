#include "tests/system/churn/Actors.h"

#include "platform/core/Clock.h"
#include "tests/support/ManagerFixture.h"

#include <filesystem>

namespace velora::test {

using namespace audio;

namespace {

IAudioManager& manager()
{
    return *IAudioManager::getInstance();
}

template <class Module, class... Arguments>
Owned<Module> create(std::string const& name, Arguments... arguments)
{
    Module* module = nullptr;
    EXPECT_EQ(Module::create(name.c_str(), arguments..., module), RC_OK) << name;
    return Owned<Module>(module);
}

} // namespace

// Devices

Microphone::Microphone(std::string const& name, sShape shape)
    : device_(name), burst_(noise(shape.frames * shape.channels, 8000)), silence_(burst_.size())
{}

void Microphone::disturb(unsigned int choice)
{
    if (choice % 32 == 0)
        unplug_ = true;
}

void Microphone::tick()
{
    // The silence is longer than the shortest that can end a segment.
    constexpr int kLeadIn = 4;
    constexpr int kBurst = 10;
    constexpr int kPeriod = 80;
    bool const loud = position_ >= kLeadIn && position_ < kLeadIn + kBurst;
    bool const captured = unplug_.exchange(false) ? device_.unplug() : device_.capture(loud ? burst_ : silence_);
    position_ = captured ? (position_ + 1) % kPeriod : 0;
}

void Speaker::tick()
{
    if (device_.play())
        heard_.add(static_cast<long long>(device_.takePlayed().size()));
}

// The host's inputs and outputs

void HostEndpoint::renew()
{
    if (std::unique_lock const lock(renewal_, std::try_to_lock); lock) {
        EXPECT_EQ(remove_(), RC_OK) << name_;
        EXPECT_FALSE(open_) << name_ << " was removed but not closed";
        EXPECT_EQ(add_(), RC_OK) << name_;
    }
}

ResultCode HostEndpoint::createFormat_(IAudioFormat*& format) const
{
    return IAudioFormat::create(ST_PCM_16BIT, shape_.rate, shape_.frames, shape_.channels, format);
}

ResultCode HostEndpoint::setOpen_(bool open)
{
    EXPECT_NE(open_.exchange(open), open) << name_ << " was opened or closed twice";
    return RC_OK;
}

NumberedInput::NumberedInput(std::string name, sShape shape) : HostEndpoint(std::move(name), shape)
{
    EXPECT_EQ(add_(), RC_OK);
}

NumberedInput::~NumberedInput()
{
    EXPECT_EQ(remove_(), RC_OK);
}

ResultCode NumberedInput::add_()
{
    return manager().addAudioInput(name_.c_str(), this);
}

ResultCode NumberedInput::remove_()
{
    return manager().removeAudioInput(name_.c_str());
}

void NumberedInput::disturb(unsigned int /*choice*/)
{
    std::lock_guard const lock(mutex_);
    if (std::exchange(capturing_, false))
        manager().announceEndOfData(this);
}

void NumberedInput::tick()
{
    std::lock_guard const lock(mutex_);
    if (capturing_) {
        ++announced_;
        EXPECT_EQ(manager().announceNewData(this), RC_OK) << name_;
    }
}

long long NumberedInput::announcedSamples() const
{
    std::lock_guard const lock(mutex_);
    return announced_ * shape_.frames * shape_.channels;
}

ResultCode NumberedInput::startCapture()
{
    std::lock_guard const lock(mutex_);
    EXPECT_TRUE(open_) << name_ << " was started while closed";
    capturing_ = true;
    announced_ = read_ = 0;
    return RC_OK;
}

ResultCode NumberedInput::stopCapture()
{
    std::lock_guard const lock(mutex_);
    capturing_ = false;
    return RC_OK;
}

ResultCode NumberedInput::read(Array<short>& samples, long long& /*timeStamp*/)
{
    std::lock_guard const lock(mutex_);
    EXPECT_TRUE(open_) << name_ << " was read while closed";
    EXPECT_LT(read_, announced_) << name_ << " was read without an announcement";
    int const count = shape_.frames * shape_.channels;
    samples.appendAll(count, numbered(count, static_cast<std::uint16_t>(read_++ * count)).data());
    return RC_OK;
}

/// Marks a call that must not overlap another.
class CheckingOutput::Exclusive
{
public:
    explicit Exclusive(CheckingOutput& output) : inCall_(output.inCall_)
    {
        EXPECT_FALSE(inCall_.exchange(true, std::memory_order_relaxed)) << "calls into " << output.name_ << " overlap";
        EXPECT_TRUE(output.open_) << output.name_ << " was called while closed";
    }

    ~Exclusive() { inCall_.store(false, std::memory_order_relaxed); }

private:
    std::atomic<bool>& inCall_;
};

CheckingOutput::CheckingOutput(std::string name, sShape shape, ePace pace)
    : HostEndpoint(std::move(name), shape), pace_(pace)
{
    EXPECT_EQ(add_(), RC_OK);
}

CheckingOutput::~CheckingOutput()
{
    EXPECT_EQ(remove_(), RC_OK);
}

ResultCode CheckingOutput::add_()
{
    return manager().addAudioOutput(name_.c_str(), this);
}

ResultCode CheckingOutput::remove_()
{
    return manager().removeAudioOutput(name_.c_str());
}

void CheckingOutput::tick()
{
    if (pace_ == Ticking)
        playOldest_();
}

ResultCode CheckingOutput::write(Array<short> const& samples)
{
    Exclusive const call(*this);
    for (short const sample : samples) {
        if (static_cast<std::uint16_t>(sample) != expected_)
            jumps_.add();
        expected_ = static_cast<std::uint16_t>(sample + 1);
    }
    {
        std::lock_guard const lock(mutex_);
        EXPECT_LT(static_cast<int>(held_.size()), kBufferCount) << name_ << " got more chunks than it can hold";
        held_.push_back({samples.data(), toVector(samples)});
    }
    heard_.add(samples.count());
    if (pace_ == Immediate)
        playOldest_();
    return RC_OK;
}

ResultCode CheckingOutput::abort()
{
    Exclusive const call(*this);
    while (playOldest_()) {
    }
    announcements_.waitForOthers();
    return RC_OK;
}

ResultCode CheckingOutput::endOfData()
{
    Exclusive const call(*this);
    return RC_OK;
}

ResultCode CheckingOutput::close()
{
    Exclusive const call(*this);
    {
        std::lock_guard const lock(mutex_);
        held_.clear();
    }
    announcements_.waitForOthers();
    return setOpen_(false);
}

bool CheckingOutput::playOldest_()
{
    std::unique_lock lock(mutex_);
    if (held_.empty())
        return false;
    sHeld const& oldest = held_.front();
    EXPECT_TRUE(std::equal(oldest.copy.begin(), oldest.copy.end(), oldest.lent))
        << "a chunk changed while " << name_ << " held it";
    held_.pop_front();
    CallCounter::Call const announcing(announcements_);
    lock.unlock();
    manager().announceProcessedData(this, kNoTimeStamp);
    return true;
}

// The host's modules

Player::Player(std::string const& name, sShape shape)
    : producer_([name, shape] {
          return std::make_unique<TestProducer>(name.c_str(), pcm(shape.rate, shape.frames, shape.channels));
      }),
      chunk_(noise(shape.frames * shape.channels, 8000))
{}

void Player::start()
{
    producer_.use([](TestProducer& producer) { producer.active = true; });
}

void Player::stop()
{
    producer_.use([](TestProducer& producer) { producer.close(); });
}

void Player::disturb(unsigned int choice)
{
    producer_.use([choice](TestProducer& producer) {
        producer.active = false;
        producer.abort();
        if (choice % 2 == 0)
            producer.close();
    });
}

void Player::tick()
{
    constexpr int kPromptChunks = 16;
    constexpr int kMaxWaiting = 8;
    producer_.useCounted([this](TestProducer& producer, int renewals) {
        if (std::exchange(renewalsSeen_, renewals) != renewals)
            position_ = stopsAnswered_ = 0;
        int const stops = producer.stops;
        if (producer.active && ++position_ <= kPromptChunks) {
            if (producer.waiting() < kMaxWaiting)
                producer.queue(chunk_, Vantrel_PAL_getCurrentTime());
            producer.source().announceChunksAvailable();
        } else if (position_ > 0 || stops != stopsAnswered_) {
            position_ = 0;
            stopsAnswered_ = stops;
            producer.close();
        }
    });
}

Recorder::Recorder(std::string const& name, std::string file)
    : file_(std::move(file)), recorder_([name] { return create<IAudioToFile>(name); })
{}

void Recorder::stop()
{
    stop_(SM_NOW);
}

void Recorder::disturb(unsigned int choice)
{
    // One thread at most waits for the end of a stream, so that there are others to bring it about.
    static std::atomic<bool> someoneWaits{false};
    if (choice % 2 == 0) {
        start_(FT_RAW);
    } else if (!someoneWaits.exchange(true, std::memory_order_relaxed)) {
        stop_(SM_STREAM_FINISHED);
        someoneWaits.store(false, std::memory_order_relaxed);
    }
}

void Recorder::start_(FileType type)
{
    recorder_.use([&](IAudioToFile& recorder) { recorder.start(file_.c_str(), type, FM_OVERWRITE); });
}

void Recorder::stop_(StopMode mode)
{
    constexpr std::uintmax_t kWavHeaderSize = 44;
    recorder_.use([&](IAudioToFile& recorder) {
        if (recorder.stop(mode) != RC_OK)
            return;
        std::error_code error;
        if (std::filesystem::file_size(file_, error) > kWavHeaderSize && !error)
            heard_.add();
    });
}

Volume::Volume(std::string const& name) : control_([name] { return create<IAudioVolumeControl>(name); }) {}

void Volume::disturb(unsigned int choice)
{
    // At full volume it lends its producer's chunks, and below that its own.
    int const level = choice % 2 == 0 ? 100 : static_cast<int>(choice % 100);
    control_.use([level](IAudioVolumeControl& control) { EXPECT_EQ(control.setVolume(level), RC_OK); });
}

Meter::Meter(std::string const& name)
    : analysis_([this, name] { return create<IAudioSignalAnalysis, IAudioPropertyListener const*>(name, this); })
{}

void Meter::start()
{
    analysis_.use([this](IAudioSignalAnalysis& analysis) { EXPECT_EQ(analysis.registerListener(this), RC_OK); });
}

void Meter::disturb(unsigned int /*choice*/)
{
    analysis_.use([](IAudioSignalAnalysis& analysis) { EXPECT_EQ(analysis.registerListener(nullptr), RC_OK); });
}

FileInput::FileInput(std::string const& name, std::string file)
    : file_(std::move(file)), input_([name] {
          // It fails when the manager has been quicker, and has created an input of its own for a scenario.
          IAudioInputFromFile* input = nullptr;
          IAudioInputFromFile::create(name.c_str(), input);
          return Owned<IAudioInputFromFile>(input);
      })
{}

void FileInput::disturb(unsigned int /*choice*/)
{
    input_.use([this](IAudioInputFromFile& input) { input.setFile(file_.c_str()); });
}

} // namespace velora::test
