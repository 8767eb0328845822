#include "audio/endpoints/DefaultAudioInput.h"

#include "tests/audio/endpoints/devices/DeviceFixture.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/TestConsumer.h"

namespace velora::test {
namespace {

using namespace audio;
using testing::ElementsAre;
using testing::IsEmpty;

std::string const kOpenForEachCapture = R"("open_close_for_each_capture": true, )";

class DeviceInput : public DeviceTest
{
protected:
    ResultCode activate(std::string const& keys = "")
    {
        return DeviceTest::activate("device", "consumer", "DefaultAudioInput", keys + R"("iw_buffer_time": 200, )");
    }

    /// An input in no scenario, whose wrapper therefore leaves the ring to the test.
    std::unique_ptr<DefaultAudioInput> makeInput(int bufferCount = 3, char const* sideband = nullptr,
                                                 bool openForEachCapture = true)
    {
        result = RC_OK;
        return std::make_unique<DefaultAudioInput>("direct", "card", result, kRate, kFrames, 1, bufferCount, 0, -1,
                                                   openForEachCapture, sideband, &manager(), nullptr);
    }

    TestConsumer consumer{"consumer"};
    ResultCode result = RC_OK;
};

TEST_F(DeviceInput, DeliversEveryPackageWithTheTimeOfItsArrival)
{
    ASSERT_EQ(activate(R"("pal_audio_platform_bitmask": 5, )"), RC_OK);
    auto const p = microphone.parameters();
    EXPECT_THAT((std::vector{p.platformBitmask, p.channelCount, p.sampleRate, p.bufferedSamplesPerChannel,
                             p.samplesPerChannel, p.sampleFormat, p.access}),
                ElementsAre(5, 1, kRate, 3 * kFrames, kFrames, 0x30000, 1));

    microphone.during("Start", [&] { microphone.capture(package(0)); });
    ASSERT_EQ(consumer.start(), RC_OK);
    clock.set(UINT32_MAX);
    microphone.capture(package(1));
    microphone.during("Stop", [&] { microphone.capture(package(2)); });
    ASSERT_EQ(consumer.stop(), RC_OK);

    EXPECT_EQ(consumer.samples(), numbered(3 * kFrames));
    EXPECT_THAT(consumer.timeStamps(), ElementsAre(1000, UINT32_MAX, UINT32_MAX));
    EXPECT_EQ(manager().deActivateScenario("s"), RC_OK);
    EXPECT_EQ(microphone.calls(), "Open Start Stop Close");
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(DeviceInput, OpensForEachCaptureTheDeviceThatTheHostNamesThen)
{
    log.setLevel(common::logging::LL_INFO);
    ASSERT_EQ(activate(kOpenForEachCapture), RC_OK);
    EXPECT_EQ(microphone.calls(), "");
    for (char const* name : {"card", "other"}) {
        chosenDevice = name;
        ASSERT_EQ(consumer.start(), RC_OK);
        ASSERT_EQ(consumer.stop(), RC_OK);
    }
    EXPECT_EQ(microphone.calls(), "Open Start Stop Close");
    EXPECT_EQ(otherMicrophone.calls(), "Open Start Stop Close");
    EXPECT_TRUE(
        log.has(R"(DefaultAudioInput::openAudioDevice_(): [dev="card"]: updating device name to [dev="other"].)"));
    EXPECT_TRUE(log.has(R"(DefaultAudioInput::stopCapture(): [dev="other"]: <- (rc=RC_OK))"));
}

TEST_F(DeviceInput, FailingCallsGiveTheReasonAndLeaveTheDeviceClosed)
{
    ASSERT_EQ(activate(kOpenForEachCapture), RC_OK);
    chosenDevice = "missing";
    EXPECT_EQ(consumer.start(), RC_ERROR);
    EXPECT_TRUE(log.has(R"([dev="missing"]: unable to open audio input device: no such device)"));

    chosenDevice = "card";
    microphone.fail("Start");
    EXPECT_EQ(consumer.start(), RC_ERROR);
    EXPECT_TRUE(log.has("starting audio input device failed: scripted failure"));
    EXPECT_FALSE(microphone.isOpen());

    microphone.fail("Start", false);
    microphone.fail("Stop");
    ASSERT_EQ(consumer.start(), RC_OK);
    EXPECT_EQ(consumer.stop(), RC_OK) << "closing has stopped it";
    EXPECT_TRUE(log.has("stopping audio input device failed: scripted failure"));
    EXPECT_FALSE(microphone.isOpen());
}

TEST_F(DeviceInput, ALostDeviceEndsTheStreamAndTheNextStartTriesAgain)
{
    ASSERT_EQ(activate(kOpenForEachCapture), RC_OK);
    for (int stream = 0; stream < 2; ++stream) {
        ASSERT_EQ(consumer.start(), RC_OK);
        microphone.capture(package(stream));
        microphone.unplug();
        ASSERT_TRUE(eventually([&] { return consumer.closes == stream + 1; }));
    }
    EXPECT_EQ(consumer.samples(), numbered(2 * kFrames));
    EXPECT_EQ(log.count("received error from audio device: scripted failure, will signal end of stream."), 2);

    EXPECT_EQ(manager().deActivateScenario("s"), RC_OK);
    EXPECT_EQ(microphone.calls(), "Open Start Stop Close Open Start Stop Close");
    EXPECT_EQ(log.count("still opened"), 0) << "the disconnection closes it, and not only the destructor";
}

TEST_F(DeviceInput, ALostDeviceIsOpenedAnewAtTheNextStartAlsoWhenItIsKeptOpen)
{
    ASSERT_EQ(activate(), RC_OK);
    ASSERT_EQ(consumer.start(), RC_OK);
    microphone.unplug();
    ASSERT_TRUE(eventually([&] { return consumer.closes == 1; }));

    // Each start that finds no device is one error, and the device that the first one closed is no warning.
    chosenDevice = "missing";
    log.clear();
    EXPECT_NE(consumer.start(), RC_OK);
    EXPECT_NE(consumer.start(), RC_OK);
    EXPECT_EQ(log.count("unable to open audio input device: no such device"), 2);
    EXPECT_EQ(log.count("openAudioDevice_"), 2);
    EXPECT_THAT(log.warnings(), IsEmpty());

    chosenDevice = "other";
    ASSERT_EQ(consumer.start(), RC_OK);
    EXPECT_TRUE(otherMicrophone.capture(package(0)));
    EXPECT_TRUE(eventually([&] { return consumer.samples() == package(0); }));
    EXPECT_EQ(microphone.calls(), "Open Start Stop Close");
    EXPECT_EQ(otherMicrophone.calls(), "Open Start");
    EXPECT_EQ(manager().deActivateScenario("s"), RC_OK);
}

TEST_F(DeviceInput, ADeviceThatNeverDeliversEndsItsStreamWithOneSilentSample)
{
    ASSERT_EQ(activate(R"("start_capture_time_out": 500, )"), RC_OK);
    ASSERT_EQ(consumer.start(), RC_OK);
    pass(500);
    ASSERT_TRUE(eventually([&] { return consumer.closes == 1; }));
    EXPECT_EQ(consumer.samples(), Samples{0});
}

TEST_F(DeviceInput, AFullRingDropsTheNewestPackagesAndWarnsOncePerOverrun)
{
    auto const input = makeInput();
    ASSERT_EQ(input->startCapture(), RC_OK);
    Array<short> samples(kFrames);
    long long timeStamp = 0;
    auto const next = [&] { return input->read(samples, timeStamp) == RC_OK ? toVector(samples) : Samples(); };

    HeapProbe const heap;
    for (int i = 0; i < 6; ++i)
        microphone.capture(package(i));
    EXPECT_EQ(log.count("BUFFER OVERRUN"), 1);
    EXPECT_EQ(log.count("audioRingBuffer_->write() failed"), 1);
    EXPECT_EQ(next(), package(0));
    microphone.capture(package(6));
    microphone.capture(package(7));
    EXPECT_EQ(log.count("BUFFER OVERRUN"), 2);
    EXPECT_EQ(next(), package(1));
    EXPECT_EQ(next(), package(2));
    EXPECT_EQ(heap.allocations(), 0);

    // What is left can be read after a stop, but does not get into the next capture.
    microphone.capture(package(8));
    ASSERT_EQ(input->stopCapture(), RC_OK);
    EXPECT_EQ(next(), package(6));
    ASSERT_EQ(input->startCapture(), RC_OK);
    EXPECT_THAT(next(), IsEmpty());
    EXPECT_TRUE(log.has(R"(DefaultAudioInput::AudioRingBuffer::read(): [dev="card"]: audio data ring buffer empty)"));
}

TEST_F(DeviceInput, ACaptureBeginsWithItsOwnPackagesAlsoWhenAFailedStopLeftTheDeviceRunning)
{
    auto const input = makeInput(3, nullptr, false);
    ASSERT_EQ(input->open(), RC_OK);
    ASSERT_EQ(input->startCapture(), RC_OK);
    microphone.capture(package(0));
    microphone.fail("Stop");
    EXPECT_EQ(input->stopCapture(), RC_ERROR);
    microphone.capture(package(1));

    ASSERT_EQ(input->startCapture(), RC_OK);
    microphone.capture(package(2));
    Array<short> samples(kFrames);
    long long timeStamp = 0;
    ASSERT_EQ(input->read(samples, timeStamp), RC_OK);
    EXPECT_EQ(toVector(samples), package(2));
}

/// A stop warns of a capture that the caller has stopped already, not of one that a failed start never began.
TEST_F(DeviceInput, AStopAfterAFailedStartDoesNotWarn)
{
    struct sCase
    {
        bool openForEachCapture;
        char const* failing;
    };
    for (sCase const& row : {sCase{true, "Open"}, sCase{true, "Start"}, sCase{false, "Start"}}) {
        SCOPED_TRACE(std::string(row.failing) + (row.openForEachCapture ? ", open for each capture" : ""));
        log.clear();
        auto const input = makeInput(3, nullptr, row.openForEachCapture);
        if (!row.openForEachCapture) {
            ASSERT_EQ(input->open(), RC_OK);
        }
        microphone.fail(row.failing);
        EXPECT_EQ(input->startCapture(), RC_ERROR);
        microphone.fail(row.failing, false);
        EXPECT_EQ(input->stopCapture(), RC_OK);
        EXPECT_EQ(input->stopCapture(), RC_OK);
        EXPECT_EQ(log.count("audio input device already stopped."), 1) << "only the second stop is needless";

        // A capture that the caller has stopped is stopped by the caller again.
        ASSERT_EQ(input->startCapture(), RC_OK);
        EXPECT_EQ(input->stopCapture(), RC_OK);
        EXPECT_EQ(input->stopCapture(), RC_OK);
        EXPECT_EQ(log.count("audio input device already stopped."), 2);
    }
}

TEST_F(DeviceInput, WithoutBuffersItRefusesEveryPackage)
{
    auto const input = makeInput(0);
    ASSERT_EQ(result, RC_OK);
    ASSERT_EQ(input->startCapture(), RC_OK);
    microphone.capture(package(0));
    EXPECT_TRUE(log.has(R"(AudioRingBuffer::write(): [dev="card"]: invalid object instantiation.)"));
}

TEST_F(DeviceInput, CarriesTheSidebandFileInItsFormat)
{
    for (std::string const& file : {std::string(), folder.file("missing"), folder.write("empty", "")}) {
        auto const input = makeInput(3, file.c_str());
        EXPECT_NE(result, RC_OK) << file;
        EXPECT_EQ(input->startCapture(), RC_ERROR);
    }

    std::string info = "any header";
    info.resize(AudioFormat::kQVEInfoSize);
    auto const input = makeInput(3, folder.write("info", info).c_str());
    IAudioFormat* format = nullptr;
    ASSERT_EQ(input->getAudioFormat(format), RC_OK);
    EXPECT_EQ(toVector(static_cast<AudioFormat*>(format)->getQVEDecodingInfo()),
              std::vector<signed char>(info.begin(), info.end()));
    format->destroy();
}

TEST_F(DeviceInput, DumpsWhatItsMonitorPointShows)
{
    log.setLevel(common::logging::LL_AUDIO_DATA);
    auto const input = makeInput();
    ASSERT_EQ(input->startCapture(), RC_OK);
    microphone.showMonitor(VANTREL_PAL_AUDIO_MONPOINT_WRITTEN_TO_DEVICE, package(0));
    microphone.showMonitor(VANTREL_PAL_AUDIO_MONPOINT_READ_FROM_DEVICE, package(1));
    ASSERT_EQ(input->stopCapture(), RC_OK);

    auto const data = log.data();
    ASSERT_EQ(data.size(), 2U);
    EXPECT_EQ(data[0].samples, package(1));
    EXPECT_TRUE(data[1].end);
}

TEST_F(DeviceInput, CanBeDestroyedWhileItCapturesInAScenario)
{
    ASSERT_EQ(configure({chain("s", {"direct", "consumer"})}), RC_OK);
    auto input = makeInput();
    ASSERT_EQ(manager().activateScenario("s"), RC_OK);
    ASSERT_EQ(consumer.start(), RC_OK);
    std::thread device([&] {
        while (microphone.capture(package(0)))
            std::this_thread::yield();
    });
    EXPECT_TRUE(eventually([&] { return consumer.announcements > 0; }));
    input.reset();
    device.join();
    EXPECT_EQ(microphone.calls(), "Open Start Stop Close");
}

TEST_F(DeviceInput, ConstructionSurvivesEachFailedAllocation)
{
    ASSERT_EQ(
        configure({chain("s", {"device", "consumer"})},
                  {R"({"name": "device", "type": "DefaultAudioInput", "iw_buffer_time": 30, "buffer_count": 2, )" +
                   formatJson(kRate, kFrames) + '}'}),
        RC_OK);
    std::make_unique<DefaultAudioInput>("device", result).reset(); // the manager's tables keep their room
    failEachAllocation([&](HeapProbe& heap) {
        result = RC_OK;
        DefaultAudioInput const input("device", result);
        EXPECT_TRUE(result == RC_OK || heap.hasFailed());
    });
}

} // namespace
} // namespace velora::test
