// The module as the manager creates it, on the real engine.
#include "audio/enhancement/SpeechSignalEnhancementModuleImpl.h"
#include "tests/support/EchoScene.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/Peer.h"
#include "tests/support/TestConsumer.h"
#include "tests/support/TestProducer.h"

namespace velora::test {
namespace {

using namespace audio;

// Each pushed chunk is planar: 160 microphone samples come first, then the 160 reference samples
// of the same 10 ms, as the two channels of one stream.
class EnhancementScenario : public ManagerTest
{
protected:
    static constexpr std::size_t kChunk = 160;

    // Writes the engine's settings, runs mic, sse and out as scenario "all", and starts the
    // consumer. `moreKeys` is spliced in behind the last JSON value, so it has to begin with a
    // comma.
    void activate(std::string const& engineChanges = "", std::string const& moreKeys = "")
    {
        folder.write("engine.json", engineSettings(engineChanges));
        ASSERT_TRUE(
            run({chain("all", {"mic", "sse", "out"})},
                {R"({"name": "sse", "type": "SpeechSignalEnhancement", "bsd_file": "engine.json")" + moreKeys + "}"}));
        ASSERT_EQ(out.start(), RC_OK);
    }

    void feed(Samples const& microphone, Samples const& reference)
    {
        // 160 samples at 16000 Hz last 10 ms, so `now` moves by 10 for each chunk. It is never set
        // back, so time stamps keep rising across calls.
        for (std::size_t first = 0; first < microphone.size(); first += kChunk)
            mic.push(concat(slice(microphone, first, kChunk), slice(reference, first, kChunk)), now += 10);
    }

    /// One stream through a module that has heard nothing before.
    Samples cancel(Samples const& microphone, Samples const& reference)
    {
        // Needs an earlier `activate()`, since the scenario must be running to be stopped here.
        // `forget()` then drops the previous stream's samples, which would otherwise count in the
        // size check below.
        EXPECT_EQ(manager().deActivateScenario("all"), RC_OK);
        EXPECT_EQ(manager().activateScenario("all"), RC_OK);
        out.forget();
        out.start();
        feed(microphone, reference);
        mic.close();
        EXPECT_EQ(out.samples().size(), microphone.size());
        return out.samples();
    }

    TestProducer mic{"mic", pcm(16000, kChunk, 2)};
    TestConsumer out{"out"};
    long long now = 1000;
};

TEST_F(EnhancementScenario, RemovesThePromptAndKeepsTheUser)
{
    activate();
    EchoScene const scene;
    double const echoReduction = scene.dropDb(scene.echo, cancel(scene.echo, scene.prompt));
    // The reference is silent here, so nothing needs cancelling. A positive result is speech lost,
    // a negative one is gain, and the check below bounds both.
    double const userLoss = levelDb(scene.user) - levelDb(cancel(scene.user, scene.silence));
    auto const doubleTalk = scene.measureDoubleTalk(
        [this](Samples const& microphone, Samples const& reference) { return cancel(microphone, reference); }, 0.5);
    std::printf("echo -%.1f dB, user -%.2f dB; in double talk: echo -%.1f dB, user -%.2f dB\n", echoReduction, userLoss,
                doubleTalk.echoReductionDb, doubleTalk.userLossDb);

    EXPECT_GE(echoReduction, 30);
    EXPECT_NEAR(userLoss, 0, 1.5);
    EXPECT_GE(doubleTalk.echoReductionDb, 20);
    EXPECT_NEAR(doubleTalk.userLossDb, 0, 1.5);
    EXPECT_THAT(log.errors(), testing::IsEmpty());
}

TEST_F(EnhancementScenario, CarriesTheSpeechProbabilityInMode3)
{
    activate(R"("asr_mode": 3)");
    AudioFormat format;
    ASSERT_EQ(out.sink().requestGeneratedAudioFormat(format), RC_OK);
    EXPECT_EQ(format.getQVEDecodingInfo().count(), AudioFormat::kQVEInfoSize);

    // Twenty chunks make 200 ms of speech against a silent reference.
    feed(slice(speech("Hello there", 16000), 0, 20 * kChunk), Samples(20 * kChunk));
    std::vector<int> percents;
    for (TestConsumer::sChunk const& chunk : out.chunks()) {
        int& percent = percents.emplace_back();
        // The lowest bits of the first eight samples form one number, least significant bit first:
        // 0, 0, 1, 0, 0, 1, 1, 0 gives 4 + 32 + 64 = 100. `emplace_back()` starts the number at
        // zero.
        for (int bit = 0; bit < 8; ++bit)
            percent |= (chunk.samples[bit] & 1) << bit;
    }
    EXPECT_THAT(percents, testing::Each(testing::Le(100)));
    // `Each` also holds for an empty list, so this is the line that fails if no chunk arrives.
    EXPECT_THAT(percents, testing::Contains(testing::Gt(80)));
}

TEST_F(EnhancementScenario, TalksToADebugClientAndAllocatesNothingPerFrame)
{
    Peer const reservation;
    std::uint16_t const port = reservation.reservePort();
    activate("", R"(, "ring_buffer_size": 2, "activate_debug_port": )" + std::to_string(port));
    Peer const client;
    ASSERT_TRUE(client.connectTo(kLoopback, port));
    Samples const hiss = noise(16 * kChunk, 1000);
    // The answer is read on another thread because this one has to keep the stream going
    // meanwhile. At least one round of 16 chunks is fed.
    auto const ask = [&](std::string const& bytes) {
        client.write(bytes);
        auto answer = std::async(std::launch::async, [&] { return client.read(bytes.size()); });
        do
            feed(hiss, hiss);
        while (answer.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready);
        return answer.get();
    };
    EXPECT_EQ(ask("one"), "one");

    // The probe begins after a complete first exchange, so whatever that one allocates stays out
    // of the count.
    HeapProbe const probe;
    EXPECT_EQ(ask("two"), "two");
    EXPECT_EQ(probe.allocations(), 0);
}

TEST_F(EnhancementScenario, ConstructionSurvivesEachFailedAllocation)
{
    std::string const file = folder.write("engine.json", engineSettings(R"("asr_mode": 3)"));
    Peer const reservation;
    std::uint16_t const port = reservation.reservePort();
    auto const build = [&] {
        ResultCode rc = RC_OK;
        SpeechSignalEnhancementModuleImpl const module("sse", file.c_str(), rc, 2, false, port);
        return rc;
    };

    // The manager's tables grow on the first registration, and stay.
    ASSERT_EQ(build(), RC_OK);
    failEachAllocation([&](HeapProbe& probe) {
        ResultCode const rc = build();
        // An error is accepted only when an allocation was really made to fail; success despite a
        // failed allocation is accepted too.
        EXPECT_TRUE(rc == RC_OK || probe.hasFailed());
    });
}

} // namespace
} // namespace velora::test
