// Each allocation of a host's whole session fails in turn, over graphs that together hold every module type.
#include "audio/api/IAudioInputFromFile.h"
#include "audio/api/IAudioSignalAnalysis.h"
#include "audio/api/IAudioToFile.h"
#include "audio/api/IAudioVolumeControl.h"
#include "audio/api/Owned.h"
#include "tests/audio/endpoints/devices/DeviceFixture.h"
#include "tests/audio/processing/prompt/PromptGraph.h"
#include "tests/support/EchoScene.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/TestInput.h"
#include "tests/support/TestOutput.h"
#include "tests/system/faults/Modules.h"

#include <future>

namespace velora::test {
namespace {

using namespace audio;
using Texts = std::vector<std::string>;

/// All that a session has given the host, stream by stream.
using Delivery = std::vector<Samples>;

// Turns the reported levels into samples, so that they can be compared as one more stream of a
// Delivery.
struct sLevels : IAudioPropertyListener
{
    void announceRmsValues(Array<int> const& values) const override
    {
        // Keeps the first channel's value. An empty array becomes -1, so that it still counts as a
        // report and differs from silence.
        reported.push_back(static_cast<short>(values.isEmpty() ? -1 : values[0]));
    }

    // Mutable because the listener's callback is const.
    mutable Samples reported;
};

/// A session is a host that checks every result. It gives up when it cannot build its graph, plays its part to the end
/// whatever happens to the stream, and always tears down.
class OutOfMemory : protected sHardware, public ManagerTest
{
protected:
    /// `session` returns what it was delivered. That must be what an undisturbed session gets, unless a call failed or
    /// an allocation failed in the stream and an error was logged.
    void failEachAllocationOf(std::function<Delivery()> const& session)
    {
        // The undisturbed run sets the standard. It must be free of refusals and errors, and no
        // stream may be empty, or the comparisons below would prove nothing.
        Delivery const expected = runOnce_(session);
        ASSERT_FALSE(refused_);
        ASSERT_THAT(log.errors(), testing::IsEmpty());
        ASSERT_THAT(expected, testing::Each(testing::Not(testing::IsEmpty())));

        failEachAllocation([&](HeapProbe& probe) {
            probe_ = &probe;
            Delivery const delivered = runOnce_(session);
            // A call may be refused only if an allocation has failed by then.
            EXPECT_TRUE(probe.hasFailed() || !refused_);
            // Without a refusal or a logged error the delivery must be complete, even if an
            // allocation failed: a loss in silence is what this catches.
            if (!refused_ && !troubled_()) {
                EXPECT_EQ(delivered, expected);
            }
            probe_ = nullptr;
        });
    }

    bool ok(ResultCode result)
    {
        // Sticky: one bad result marks the session until runOnce_() starts the next. The result is
        // passed on so that calls can be chained with &&.
        refused_ = refused_ || result != RC_OK;
        return result == RC_OK;
    }

    template <class Module, class... Arguments>
    bool create(Owned<Module>& owner, Arguments... arguments)
    {
        // The new object comes back through the last argument: create(analysis, "level", &levels)
        // calls IAudioSignalAnalysis::create("level", &levels, created). A failure must leave the
        // pointer null, and success must set it.
        Module* created = nullptr;
        bool const succeeded = ok(Module::create(arguments..., created));
        EXPECT_EQ(succeeded, created != nullptr);
        owner.reset(created);
        return succeeded;
    }

    bool add(char const* name, TestInput const& input)
    {
        // The name is noted once the manager has accepted the input, so tearDown() removes exactly
        // what was added. The manager gets a pointer, so the input must live until then.
        return ok(manager().addAudioInput(name, &input)) && (inputs_.push_back(name), true);
    }

    bool add(char const* name, TestOutput const& output)
    {
        return ok(manager().addAudioOutput(name, &output)) && (outputs_.push_back(name), true);
    }

    /// Prepares and activates the scenario "s". A graph that was built must work, whatever was logged on the way.
    bool activate()
    {
        // Both flags are kept for tearDown(), which undoes just the steps that succeeded. After a
        // failed preparation no activation is tried.
        prepared_ = ok(manager().prepareScenarios(names_));
        active_ = prepared_ && ok(manager().activateScenario("s"));
        // The allocation failed while the graph was being built, and yet it may stand. With
        // `probe_` null, troubled_() no longer accepts a logged error, so only a refused call can
        // excuse a wrong delivery. An allocation that fails later leaves the pointer in place.
        if (probe_ != nullptr && probe_->hasFailed())
            probe_ = nullptr;
        return active_;
    }

    bool record(char const* name = "out.wav")
    {
        return ok(recorder->start(folder.file(name).c_str(), FT_WAV, FM_OVERWRITE));
    }

    /// Until the graph has got that far, or has said that it will not.
    template <class Condition>
    void await(Condition condition)
    {
        // A failed allocation may mean that the condition never comes true, so trouble ends the
        // wait as well, and so does a test failure.
        EXPECT_TRUE(eventually([&] { return condition() || troubled_() || HasFailure(); })) << "stalled in silence";
    }

    /// Waits for the end of the stream, which must come. Time passes only for the retries that follow an error.
    Samples finishRecording()
    {
        // stop() blocks until the stream ends, so it runs on a thread of its own while this one
        // moves the clock.
        auto stopped = std::async(std::launch::async, [&] { return recorder->stop(SM_STREAM_FINISHED); });
        bool const ended = eventually([&] {
            // An undisturbed stream has to end with the clock standing still. After an error each
            // poll adds 10 ms.
            clock.advance(troubled_() ? 10 : 0);
            return stopped.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
        });
        if (!ended) {
            ADD_FAILURE() << "the stream never ends";
            // Has to come before get(), which waits for stop() without a limit.
            manager().deActivateScenario("s");
        }
        // A failed stop counts as a refusal, which excuses an incomplete file.
        ok(stopped.get());
        return slice(fromBytes(folder.read("out.wav")), kWavHeaderSamples);
    }

    /// What fails the first time must succeed the second. Call it while the session's inputs and outputs exist.
    void tearDown()
    {
        // A call that succeeds is not repeated. One that fails marks the session as refused and
        // gets a second try, which must succeed.
        auto const insist = [&](auto call) { EXPECT_TRUE(ok(call()) || call() == RC_OK); };
        // std::exchange() clears the state as it is read, so the next session starts with nothing
        // to undo. The order is the reverse of the build-up: scenarios first, then inputs and
        // outputs, then modules, then the manager.
        if (std::exchange(active_, false))
            insist([&] { return manager().deActivateScenario("s"); });
        if (std::exchange(prepared_, false))
            insist([&] { return manager().unPrepareScenarios(names_); });
        for (char const* const name : std::exchange(inputs_, {}))
            insist([&] { return manager().removeAudioInput(name); });
        for (char const* const name : std::exchange(outputs_, {}))
            insist([&] { return manager().removeAudioOutput(name); });
        player.reset();
        volume.reset();
        analysis.reset();
        recorder.reset();
        // Deletes the manager, so that the next session configures one from scratch.
        insist(&IAudioManager::deleteInstance);
        EXPECT_FALSE(microphone.isOpen() || speaker.isOpen());
    }

    // Empty until the session creates them, since their creation is among the steps that must
    // survive a failed allocation.
    Owned<IAudioInputFromFile> player;
    Owned<IAudioVolumeControl> volume;
    Owned<IAudioSignalAnalysis> analysis;
    Owned<IAudioToFile> recorder;

private:
    // The 44 bytes of the WAV header, counted in 16-bit samples.
    static constexpr std::size_t kWavHeaderSamples = 22;

    Delivery runOnce_(std::function<Delivery()> const& session)
    {
        // Clears what an earlier session left. Without the empty files, a session that fails early
        // would read its predecessor's recording as its own. The clock starts at the same time
        // again, so that runs can be compared.
        log.clear();
        refused_ = false;
        clock.set(1000);
        folder.write("out.wav", "");
        folder.write("out.raw", "");
        return session();
    }

    // A failed allocation alone is not trouble: an error must have been logged too. After
    // activate() has cleared `probe_`, a refusal is the only kind left.
    bool troubled_() const { return refused_ || (probe_ != nullptr && probe_->hasFailed() && !log.errors().empty()); }

    Array<String> const names_ = Array<String>::of({"s"});
    HeapProbe const* probe_ = nullptr; ///< null while no error can excuse a wrong delivery
    bool refused_ = false;
    bool prepared_ = false;
    bool active_ = false;
    // Holds the pointers and not the text, so the names must outlive the session, as string
    // literals do.
    std::vector<char const*> inputs_;
    std::vector<char const*> outputs_;
};

TEST_F(OutOfMemory, FromAFileThroughTheConverterVolumeAndAnalysisToTheRecorder)
{
    // 960 samples at 16000 Hz are 60 ms, or about 480 samples after the converter. Chunks of 64 do
    // not divide that evenly, so the end of the stream has a remainder to carry.
    folder.write("in.raw", toBytes(noise(6 * 160, 8000)));
    // Built once, before the first session, so their own allocations are not among those that
    // fail.
    Texts const scenarios{chain("s", {"in", "convert", "volume", "level", "recorder"})};
    Texts const modules{module("in", "AudioInputFromFile", R"("iw_buffer_time": 35, )" + formatJson(16000, 160)),
                        converter(formatJson(8000, 64)),
                        module("level", "AudioSignalAnalysis", R"("rms_interval": 16)")};

    failEachAllocationOf([&] {
        // The analysis is given a pointer to this, so it must outlive tearDown(), which releases
        // the analysis.
        sLevels levels;
        Samples recorded;
        // The first refusal ends the chain, and the session goes straight to tearDown() with an
        // empty recording.
        if (ok(configure(scenarios, modules)) && create(player, "in") && ok(player->setFile("in.raw")) &&
            create(volume, "volume") && ok(volume->setVolume(50)) && create(analysis, "level", &levels) &&
            create(recorder, "recorder") && activate() && record())
            recorded = finishRecording();
        tearDown();
        return Delivery{recorded, levels.reported};
    });
}

TEST_F(OutOfMemory, FromADeviceThroughTheDistributorToTheSegmentationAndAFile)
{
    // Chunks of 100 ms: silence, speech, and the silence that ends it.
    constexpr int kChunk = 800;
    // Chunks 2 and 3 are loud, which gives 200 ms of speech against a minimum of 100. The six that
    // follow give 600 ms of silence, enough for the 500 that end the utterance.
    constexpr int kChunks = 10;
    Texts const scenarios{
        scenario("s", {{"mic", "split"}, {"split:master", "detect"}, {"detect", "recorder"}, {"split:slave", "file"}})};
    Texts const modules{captureDevice(formatJson(8000, kChunk, 2), kChunks, 1100), distributor(2, 1100),
                        fileOutput(formatJson(8000, kChunk)),
                        module("detect", "AudioSegmentationModule",
                               R"("min_trailing_silence": 500, "min_speech_length": 100, "jump_back_time": 100)")};

    failEachAllocationOf([&] {
        Samples recorded;
        if (ok(configure(scenarios, modules)) && create(recorder, "recorder") && activate() && record()) {
            for (int chunk = 0; chunk < kChunks; ++chunk)
                microphone.capture(noise(2 * kChunk, chunk == 2 || chunk == 3 ? 8000 : 10, chunk + 1));

            // A chunk that was lost may have been the one that ends the utterance.
            await([&] { return !microphone.isStarted(); });
            microphone.unplug();
            recorded = finishRecording();
            // The recorder's end says nothing about the other branch. The file output is done when
            // 10 chunks of 800 samples, 16000 bytes, are in its file.
            await([&] { return folder.read("out.raw").size() == kChunks * kChunk * sizeof(short); });
        }
        // Comes before the return, so the file is read when the graph is down and nothing writes
        // to it.
        tearDown();
        return Delivery{recorded, fromBytes(folder.read("out.raw"))};
    });
}

TEST_F(OutOfMemory, ThroughTheReferenceChannelToTheEnhancementAndADevice)
{
    constexpr int kChunk = 441;
    constexpr int kChunks = 3;
    folder.write("engine.json", engineSettings(R"("sample_rate": 22050, "frame_shift": 256, "echo_tail_ms": 10)"));
    Texts const scenarios{scenario("s", {{"mic", "ref:mic"},
                                         {"ref:mic", "clean"},
                                         {"clean", "recorder"},
                                         {"prompt", "ref:spk"},
                                         {"ref:spk", "speaker"}})};
    Texts const modules{
        module("mic", "AudioInputWrapper", R"("iw_buffer_time": 90)"),
        module("prompt", "AudioInputWrapper", R"("iw_buffer_time": 90)"),
        twoPathModule("ref", "AudioRefChannelModule", R"("num_pkt_to_wait": 1)"),
        module("clean", "SpeechSignalEnhancement", R"("bsd_file": "engine.json", "ring_buffer_size": 3)"),
        playbackDevice(formatJson(22050, kChunk))};
    Samples const words = noise(kChunks * kChunk, 8000);

    failEachAllocationOf([&] {
        TestInput mic("", 22050, kChunk);
        TestInput prompt("", 22050, kChunk);
        // The speaker outlives the session and keeps what earlier ones played, so this session's
        // share begins here.
        std::size_t const playedBefore = speaker.played().size();
        Samples recorded;
        if (ok(configure(scenarios, modules)) && add("mic", mic) && add("prompt", prompt) &&
            create(recorder, "recorder") && activate() && record()) {
            // The prompt is played to its end before the microphone delivers anything, because the
            // reference channel holds the microphone back until it has heard from the speaker.
            prompt.feedAll(words);
            prompt.end();
            for (int chunk = 0; chunk < kChunks; ++chunk) {
                await([&] { return speaker.pending() > 0; });
                // A chunk of 441 frames at 22050 Hz takes 20 ms to play.
                clock.advance(20);
                speaker.play();
            }
            mic.feedAll(words);
            mic.end();
            recorded = finishRecording();
        }
        tearDown();
        return Delivery{recorded, slice(speaker.played(), playedBefore)};
    });
}

TEST_F(OutOfMemory, ThroughThePromptSyncAndTheTimingBetweenTheHostsInputsAndOutput)
{
    Texts const scenarios{scenario("s", {{"mic", "sync:mic"},
                                         {"sync:mic", "recorder"},
                                         {"prompt", "timing"},
                                         {"timing", "sync:spk"},
                                         {"sync:spk", "speaker"}})};
    Texts const modules{
        module("mic", "AudioInputWrapper", R"("iw_buffer_time": 125)"),
        module("prompt", "AudioInputWrapper", R"("iw_buffer_time": 35)"),
        module("speaker", "AudioOutputWrapper", R"("ow_always_use_thread": true)"),
        module("timing", "AudioTimingMeasure", R"("source_names": "a", "sink_names": "a", "log_file": "timing.txt")"),
        twoPathModule("sync", "PromptSyncedInputModule", R"("buffer_length_ms": 100)")};

    failEachAllocationOf([&] {
        TestInput mic("");
        TestInput prompt("");
        TestOutput output("");
        // Chunks stay with the output until tryPlay(), so the test decides when they count as
        // played.
        output.holdChunks();
        Samples recorded;
        if (ok(configure(scenarios, modules)) && add("mic", mic) && add("prompt", prompt) && add("speaker", output) &&
            create(recorder, "recorder") && activate()) {
            prompt.feedAll(numbered(2 * 160));
            prompt.end();
            // The prompt must have reached the output whole, and the capture must have begun,
            // before anything is played.
            await([&] { return mic.count("startCapture") > 0 && output.count("endOfData") > 0; });
            // One call for each of the prompt's two packages, 10 ms apart, counted from the
            // session's start at 1000.
            output.tryPlay(1010);
            output.tryPlay(1020);
            if (record()) {
                // The recording starts after the prompt has been played, but the microphone's time
                // stamps begin at 1010 and so reach back into it.
                mic.feedAll(numbered(6 * 160), 1010);
                mic.end();
                recorded = finishRecording();
            }
        }
        tearDown();
        return Delivery{recorded, output.samples()};
    });
}

// A configuration of the wrong type makes each of these fail, so one that succeeds has gone on with its defaults.
TEST_F(OutOfMemory, AnOptionalConfigurationIsNeverTakenForAnAbsentOne)
{
    TestInput const input("", 8000, 80000);
    TestOutput const output("");
    failEachAllocation([&](HeapProbe&) {
        // Compared directly and not through ok(): if the configuration itself fails, there is
        // nothing to try, and the round goes on to tearDown().
        if (configure({chain("s", {"a", "b"})}, {module("x", "Prompter", R"("max_buffer_time": 500)")}) == RC_OK) {
            // Success would mean that a failed allocation was read as "no configuration for x",
            // with the defaults put in its place.
            EXPECT_FALSE(add("x", input));
            EXPECT_FALSE(add("x", output));
            EXPECT_FALSE(create(analysis, "x", nullptr));
        }
        // Needed in every round, since the next one configures a new manager.
        tearDown();
    });
}

} // namespace
} // namespace velora::test
