#include "audio/endpoints/AudioOutputToBuffer.h"
#include "audio/endpoints/AudioOutputToFile.h"
#include "tests/support/HeapProbe.h"
#include "tests/support/ManagerFixture.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/TestProducer.h"
#include "tests/support/Wait.h"

namespace velora::audio {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::IsEmpty;

using FileOutput = ManagerTest;
using BufferOutput = ManagerTest;

/// Counts the times that its consumer has found it inactive, which is how a consumer sees that a stream has ended.
class WatchedProducer final : public TestProducer
{
public:
    using TestProducer::TestProducer;
    ~WatchedProducer() override { leaveScenarios(); }

    bool requestIsActive(int index) override
    {
        bool const answer = TestProducer::requestIsActive(index);
        foundInactive += answer ? 0 : 1;
        return answer;
    }

    std::atomic<int> foundInactive{0};
};

std::string fileOutput(std::string const& format)
{
    return R"({"name": "out", "type": "AudioOutputToFile", "audio_file": "out.raw", )" + format + '}';
}

TEST_F(FileOutput, InterleavesAndEachStreamReplacesTheLast)
{
    TestProducer in("in", pcm(16000, 32, 2));
    ASSERT_TRUE(run({chain("write", {"in", "out"})}, {fileOutput(formatJson(16000, 32, 2))}));
    auto const holds = [&](Samples const& samples) {
        return eventually([&] { return folder.read("out.raw") == toBytes(samples); });
    };

    // The wrapper ends the dump of a stream just before it tells the output that the stream is over.
    auto const hasEnded = [&] {
        std::vector<LogCapture::sData> const dumps = log.data();
        return std::any_of(dumps.begin(), dumps.end(), [](LogCapture::sData const& dump) { return dump.end; });
    };

    in.push({1, 2, 3, 10, 20, 30});
    in.push({4, 40});
    in.close();
    EXPECT_TRUE(holds({1, 10, 2, 20, 3, 30, 4, 40}));

    // A chunk that came before the output saw the end would belong to the first stream.
    ASSERT_TRUE(eventually(hasEnded));
    in.active = true;
    in.push({5, 50});
    in.close();
    EXPECT_TRUE(holds({5, 50}));

    // The output announces a chunk once its bytes are in the file, so the file can show it a moment before its
    // producer hears of it.
    EXPECT_TRUE(eventually([&] { return in.consumptions().size() == 3u; }));
    EXPECT_EQ(in.outstanding(), 0);
    EXPECT_THAT(log.errors(), IsEmpty());
}

TEST_F(FileOutput, ReportsWhatItCannotWrite)
{
    ResultCode rc = RC_OK;
    AudioOutputToFile full("full", "/dev/full", rc, 16000, 160, 1);
    AudioOutputToFile lost("lost", folder.file("no/folder.raw").c_str(), rc, 16000, 160, 1);
    ASSERT_EQ(rc, RC_OK);

    EXPECT_EQ(lost.write(toArray(numbered(160))), RC_ERROR);
    EXPECT_EQ(lost.endOfData(), RC_OK);
    EXPECT_EQ(full.write(toArray(numbered(160))), RC_ERROR) << "a chunk that a buffer could hold";
    EXPECT_EQ(full.endOfData(), RC_OK);
    EXPECT_EQ(full.write(toArray(numbered(100'000))), RC_ERROR);
}

struct sFullDisk
{
    int frames; ///< of one chunk
    int chunksThatFit;
    int strayBytes = 0; ///< that fit of the next chunk

    friend std::ostream& operator<<(std::ostream& out, sFullDisk const& disk)
    {
        return out << disk.chunksThatFit << " chunks of " << disk.frames << " frames and " << disk.strayBytes
                   << " bytes fit";
    }
};

class FileOutputOnAFullDisk : public ManagerTest, public testing::WithParamInterface<sFullDisk>
{};

// A chunk counts as written only once all its bytes are in the file, whether it is larger than the file's buffer or
// a small one that a buffer would take before the disk refuses it. Of a chunk that only partly fits, nothing stays.
INSTANTIATE_TEST_SUITE_P(ChunkSizes, FileOutputOnAFullDisk,
                         testing::Values(sFullDisk{4096, 3}, sFullDisk{160, 3}, sFullDisk{160, 0},
                                         sFullDisk{160, 3, 101}));

TEST_P(FileOutputOnAFullDisk, EndsTheStreamWithOneErrorAndLosesNothingElse)
{
    constexpr int kChunks = 5;
    int const frames = GetParam().frames;
    int const fit = GetParam().chunksThatFit;
    WatchedProducer in("in", pcm(16000, frames));
    ASSERT_TRUE(run({chain("write", {"in", "out"})}, {fileOutput(formatJson(16000, frames))}));
    int const seenEnds = in.foundInactive;
    {
        SmallDisk const disk(fit * frames * sizeof(short) + GetParam().strayBytes);
        in.pushAll(numbered(kChunks * frames));
        in.close();
        EXPECT_TRUE(eventually([&] { return in.consumptions().size() == kChunks; }));
    }
    std::vector<IAudioSource::eConsumptionType> expected(kChunks, IAudioSource::CT_ABORTED);
    std::fill_n(expected.begin(), fit, IAudioSource::CT_CONSUMED);
    auto const types = [&] {
        std::vector<IAudioSource::eConsumptionType> result;
        for (sConsumption const& consumption : in.consumptions())
            result.push_back(consumption.type);
        return result;
    };
    EXPECT_EQ(types(), expected);
    EXPECT_THAT(log.errors(), ElementsAre("requestChunksAndWrite(): handing data to customer failed."));

    // The next stream begins once the output has seen this one end.
    EXPECT_TRUE(eventually([&] { return in.foundInactive > seenEnds; }));
    in.active = true;
    in.push(numbered(frames, kChunks * frames));
    in.close();
    EXPECT_TRUE(eventually([&] { return in.consumptions().size() == kChunks + 1; }));
    EXPECT_TRUE(folder.read("out.raw") == toBytes(concat(numbered(fit * frames), numbered(frames, kChunks * frames))));
    EXPECT_EQ(in.outstanding(), 0);
}

TEST_F(FileOutput, FileToFileSurvivesEveryFailedAllocation)
{
    Samples const samples = numbered(64 * 5);
    folder.write("in.raw", toBytes(samples));
    std::string const format = formatJson(8000, 32, 2);
    std::string const input =
        R"({"name": "in", "type": "AudioInputFromFile", "audio_file": "in.raw", "iw_buffer_time": 13, )" + format + '}';

    failEachAllocation([&](HeapProbe& probe) {
        log.clear();
        folder.write("out.raw", "");
        if (configure({chain("copy", {"in", "out"})}, {input, fileOutput(format)}) == RC_OK &&
            manager().activateScenario("copy") == RC_OK) {
            auto const explained = [&] { return probe.hasFailed() && !log.errors().empty(); };
            EXPECT_TRUE(eventually([&] { return folder.read("out.raw") == toBytes(samples) || explained(); }));
        } else {
            EXPECT_TRUE(probe.hasFailed());
        }
        EXPECT_EQ(IAudioManager::deleteInstance(), RC_OK);
    });
}

TEST_F(BufferOutput, CanBeReadWhileItCollects)
{
    TestProducer in("in", pcm(16000, 32, 2));
    ResultCode rc = RC_OK;
    AudioOutputToBuffer out("out", rc, 16000, 32, 2);
    ASSERT_TRUE(run({chain("collect", {"in", "out"})}));

    // A second output of that name fails, and must not take the first one's registration with it.
    AudioOutputToBuffer("out", rc, 16000, 32, 2);
    EXPECT_EQ(rc, RC_ERROR);

    constexpr int kCount = 64 * 400;
    std::thread producer([&] {
        for (int first = 0; first < kCount; first += 64)
            in.push(numbered(64, first));
    });
    EXPECT_TRUE(eventually([&] {
        Array<short> const data = out.getData();
        EXPECT_TRUE(toVector(data) == numbered(data.count()));
        return data.count() == kCount;
    }));
    producer.join();

    Array<short> const kept = out.getData();
    in.push({7, 8});
    out.clearData();
    in.push({1, 2});
    EXPECT_TRUE(eventually([&] { return in.consumptions().size() == 402; }));
    EXPECT_THAT(toVector(out.getData()), testing::AnyOf(ElementsAre(1, 2), ElementsAre(7, 8, 1, 2)));
    EXPECT_EQ(kept.count(), kCount);
}

TEST_F(BufferOutput, GrowsInFewStepsAndKeepsItsSamplesWhenItCannot)
{
    ResultCode rc = RC_OK;
    AudioOutputToBuffer out("out", rc, 16000, 32, 1);
    Array<short> const chunk = toArray(numbered(32));
    HeapProbe probe;
    for (int written = 0; written < 5000; ++written)
        ASSERT_EQ(out.write(chunk), RC_OK);
    EXPECT_LT(probe.allocations(), 30);

    Array<short> const shared = out.getData();
    probe.failAllocation(1);
    EXPECT_EQ(out.write(chunk), RC_ERROR);
    EXPECT_EQ(out.write(chunk), RC_OK);
    EXPECT_EQ(out.getData().count(), 32 * 5001);
}

} // namespace
} // namespace velora::audio
