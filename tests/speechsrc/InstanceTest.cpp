/*
 * Checks the converter's life cycle against its C interface: which configurations are refused and
 * with what log text, what creation allocates, how inserted and consumed frames are counted, and
 * how channels are laid out. The tests go through Converter, which creates an instance from a
 * SrcConfig and exposes its result, handle and log. Expected signals come from a second, simpler
 * conversion by the library itself, so these tests show consistency between calls, not the right
 * sample values. The last test drives the ring buffer directly, without a converter.
 */
#include "tests/speechsrc/Converter.h"
#include "tests/support/HeapProbe.h"

#include <gmock/gmock.h>

namespace velora::test {
namespace {

using testing::ContainsRegex;
using testing::ElementsAre;
using testing::HasSubstr;

TEST(Creation, RefusesWithAReason)
{
    // Alters one field of a configuration that creation otherwise accepts, so a refusal can only
    // be due to that field.
    auto const changed = [](auto field, auto value) {
        SrcConfig config = monoConfig(16000, 8000);
        config.*field = value;
        return config;
    };
    std::string const fir = kMagic + recordHeader("fir", 2, 1, 1) + "xx";
    std::string const miscounted = kMagic + sincRecord("f", 2, 3, {1, 2, 3, 4});
    // The product of -2 and -2 is 4 and matches the four coefficients, so only a check of the
    // signs can refuse this record.
    std::string const negative = kMagic + sincRecord("f", -2, -2, {1, 2, 3, 4});
    // At 3 to 1, one input frame is 2/3 of a table entry with L = 2, which leaves no whole entry
    // as a step. The same table is accepted for 1 to 2 in the test below.
    std::string const coarse = kMagic + sincRecord("f", 2, 2, {4, 3, 2, 1});

    // Most reasons are fragments of the log text, and some carry computed numbers. From 48000 to
    // 4000 the ratio is 12 and the AUDIBILITY table has Nz = 11, which gives 2 * 12 * 11 = 264
    // coefficients.
    struct
    {
        SrcConfig config;
        eSrcResult result;
        char const* reason;
    } const cases[] = {
        {changed(&SrcConfig::inputChannels, 33), SRC_INVALID_ARGUMENT, R"(channel count. Input "33", Output "1")"},
        {monoConfig(0, 8000), SRC_INVALID_ARGUMENT, "Invalid sample rate."},
        {changed(&SrcConfig::bufferSize, 0), SRC_INVALID_ARGUMENT, "Invalid buffer size given"},
        {changed(&SrcConfig::bufferSize, 19), SRC_INVALID_ARGUMENT, "one output sample. (min: 20). \n"},
        {changed(&SrcConfig::bufferSize, INT32_MAX), SRC_ERROR, "|  SRC_ERROR: Unable to create ringbuffer."},
        {changed(&SrcConfig::asynchronous, 1), SRC_NOT_YET_IMPLEMENTED, "Asynchronous support"},
        {monoConfig(1, 1, SRC_SCOPE_TELEPHONY_ULTRAWIDEBAND), SRC_NOT_YET_IMPLEMENTED, "TELEPHONY_ULTRAWIDEBAND"},
        {monoConfig(1, 1, SRC_SCOPE_PROJECT_SPECIFIC), SRC_INVALID_ARGUMENT, "without valid external filter buffer"},
        {monoConfig(1, 2, SRC_SCOPE_NONE), SRC_INVALID_ARGUMENT, "Invalid filter scope."},
        {changed(&SrcConfig::filterName, ""), SRC_INVALID_ARGUMENT, "filter scope is not PROJECT_SPECIFIC"},
        {changed(&SrcConfig::excludedChannelMask, 3), SRC_INVALID_ARGUMENT, R"(excluded channels "1")"},
        {monoConfig(1048576, 500000), SRC_INVALID_ARGUMENT, "exceeds supported maximum"},
        {monoConfig(1, 1048575), SRC_INVALID_ARGUMENT, "exceeds supported maximum"},
        {monoConfig(65537, 1), SRC_INVALID_FILTER, "exceeds maximum of 160"},
        {monoConfig(48000, 4000, SRC_SCOPE_AUDIBILITY), SRC_INVALID_FILTER, "#coeff:264)"},
        {monoConfig(200000, 200001), SRC_INVALID_FILTER, "#coeff:16384)"},
        {externalConfig(2, 1, kMagic), SRC_INVALID_FILTER, "SRC_INVALID_FILTER: Invalid filter provided. Size is less"},
        {externalConfig(2, 1, fir), SRC_NOT_YET_IMPLEMENTED, R"(Filter type "SRC_FILTER_FIR")"},
        {externalConfig(2, 1, miscounted), SRC_INVALID_FILTER, R"("4" does not match given L*Nz (2*3).)"},
        {externalConfig(2, 1, negative), SRC_INVALID_FILTER, "Invalid values of L/Nz"},
        {externalConfig(3, 1, coarse), SRC_INVALID_FILTER, "too small"},
    };
    for (auto const& [config, result, reason] : cases) {
        Converter const converter(config);
        EXPECT_EQ(converter.result, result) << reason;
        // A refused creation must leave no handle behind, whatever the kind of refusal.
        EXPECT_EQ(converter.handle, nullptr);
        EXPECT_THAT(converter.log, HasSubstr(reason));
    }
    // Four zero coefficients form a well-shaped record, but their sum is zero and the gain is a
    // division by that sum.
    EXPECT_EQ(Converter(externalConfig(1, 2, kMagic + sincRecord("silent", 2, 2, Samples(4)))).result, SRC_ERROR);
}

TEST(Creation, ReportsTheFilter)
{
    // The 19 taps that this ratio needs last 1187.5 µs at 16000 Hz, which is logged without the
    // fraction.
    EXPECT_THAT(
        Converter(monoConfig(16000, 8000)).log,
        ContainsRegex(
            R"(^speechsrc\[[ 0-9]{4}\] \| INFO  \| SRC_FILTER: Scope: "RECOGNITION", L: 4096, Nz: 5, Delay\[us\]: 1187)"));
    // Equal rates are accepted here at 1048576, an input rate that the test above sees refused
    // when the output rate differs.
    EXPECT_THAT(Converter(monoConfig(1048576, 1048576, SRC_SCOPE_NONE)).log, HasSubstr("Pass-through mode"));
    EXPECT_THAT(
        Converter(externalConfig(1, 2, kMagic + sincRecord("only", 2, 2, {4, 3, 2, 1}))).log,
        HasSubstr(
            R"(SRC_EXTERNAL_FILTER_INFO: Exactly one filter present in provided buffer, will use filter "only")"));
}

TEST(Instance, AllocatesOnlyAtCreationAndSurvivesEachFailure)
{
    std::string const file = kMagic + sincRecord("f", 8, 2, numbered(16, 1000));
    // The two configurations differ in how taps are obtained: 44100 to 16000 has 160 phases, while
    // 48000 to 48001 has 48001.
    for (SrcConfig const& config : {externalConfig(44100, 16000, file), monoConfig(48000, 48001)}) {
        failEachAllocation([&](HeapProbe& heap) {
            Converter converter(config);
            // Holds in both directions: a failed allocation must surface as an error, and without
            // one creation must succeed.
            ASSERT_EQ(converter.result != SRC_OK, heap.hasFailed());
            // Taken after creation, so that any allocation during the conversion shows up as a
            // difference.
            long const atCreation = heap.allocations();
            if (converter.result == SRC_OK)
                converter.convert(noise(5000, 1000));
            EXPECT_EQ(heap.allocations(), atCreation);
        });
    }
}

TEST(Instance, AccountsForEveryFrameAndARefusalChangesNothing)
{
    SrcConfig config = monoConfig(16000, 8000);
    config.bufferSize = 100;
    Converter converter(config);
    Samples const input = noise(120, 20000);
    Samples output(100);

    // Output n needs 19 + 2n frames in the ring, so 20 frames are one short of the first output
    // and the 21st completes it.
    converter.insert(slice(input, 0, 20));
    EXPECT_EQ(converter.available(), 0); // 19 taps, and two frames per output
    converter.insert(slice(input, 20, 1));
    EXPECT_EQ(converter.available(), 1);
    // One output is ready and two are asked for. This call and the next two must leave frames and
    // position untouched, which the capacity and the final comparison confirm.
    EXPECT_EQ(srcProcess(converter.handle, output.data(), 2, &converter.consumed), SRC_ERROR);
    EXPECT_EQ(srcProcess(converter.handle, output.data(), -1, &converter.consumed), SRC_INVALID_ARGUMENT);
    EXPECT_EQ(srcInsertData(converter.handle, nullptr, 1), SRC_INVALID_ARGUMENT);
    converter.pull(0);
    // 100 frames of buffer less the 21 inserted. A frame taken by a refused call would show here.
    EXPECT_EQ(converter.capacity(), 79);

    // 99 frames are offered and 79 fit. The error reports the loss, yet the ring is now full with
    // the first 100 frames of the input.
    EXPECT_EQ(converter.insert(slice(input, 21)), SRC_ERROR); // keeps what fits
    // 19 + 2 * 40 = 99 frames suffice for 40 outputs, and a 41st would need 101.
    EXPECT_EQ(converter.available(), 40);
    output = converter.pull(40);
    // The windows of the 40 outputs begin at frames 0, 2 and so on up to 78. The frames before the
    // last window are given back, and the 22 from there on stay.
    EXPECT_EQ(converter.consumed, 78);
    EXPECT_EQ(converter.capacity(), 78);
    EXPECT_EQ(output, slice(Converter(config).convert(input), 0, 40));
}

TEST(Instance, StartsAfreshAfterAReset)
{
    // The rates cover few phases, equal rates, and 44099 phases.
    for (int const outputRate : {16000, 44100, 44099}) {
        Converter converter(monoConfig(44100, outputRate));
        Samples const first = converter.convert(noise(1000, 20000));
        // Leaves unread frames in the ring and the position in mid-cycle, so the reset has
        // something to clear. The comparison relies on noise() repeating itself for equal
        // arguments.
        converter.insert(noise(77, 20000));
        EXPECT_EQ(srcReset(converter.handle), SRC_OK);
        EXPECT_EQ(converter.convert(noise(1000, 20000)), first) << outputRate;
    }
}

// Expects the channels one after another, each of size / channels samples. With 8 samples and 2
// channels, n = 5 reads planar[1 * 4 + 2], the third sample of the second channel.
Samples interleave(Samples const& planar, std::size_t channels)
{
    Samples frames(planar.size());
    for (std::size_t n = 0; n < frames.size(); ++n)
        frames[n] = planar[n % channels * (planar.size() / channels) + n / channels];
    return frames;
}

TEST(Instance, ConvertsEachKeptChannelLikeMonoInEveryLayout)
{
    constexpr int kFrames = 500;
    constexpr int kOutputs = 150;
    Samples const input = noise(4 * kFrames, 20000);
    for (int const outputRate : {16000, 44100}) {
        SrcConfig config = monoConfig(44100, outputRate);
        auto const mono = [&](int channel) {
            return slice(Converter(monoConfig(44100, outputRate)).convert(slice(input, channel * kFrames, kFrames)), 0,
                         kOutputs);
        };
        // Channel after channel, which is the planar order of the output as it stands.
        Samples const expected = concat(mono(1), mono(3));

        config.inputChannels = 4;
        config.outputChannels = 2;
        // Bits 0 and 2 drop two of the four channels, so 1 and 3 remain. Bits 4 and 5 name
        // channels that do not exist and must not change the result.
        config.excludedChannelMask = 0b11'0101;
        for (int layout = 0; layout < 4; ++layout) {
            config.inputInterleaved = layout & 1;
            config.outputInterleaved = layout & 2;
            Converter converter(config);
            // The temporary vector lives until the end of this statement, so the call has returned
            // before its samples go away.
            srcInsertData(converter.handle, (config.inputInterleaved ? interleave(input, 4) : input).data(), kFrames);
            EXPECT_EQ(converter.pull(kOutputs, 2), config.outputInterleaved ? interleave(expected, 2) : expected);
        }
    }
}

TEST(Ringbuffer, KeepsOrderAcrossTheWrapAndStoresWhatFits)
{
    Ringbuffer* ring = nullptr;
    ASSERT_EQ(createRingbuffer(&ring, 4, 0b010, 3, 1), 0);
    EXPECT_EQ(insertIntoRingbuffer(ring, numbered(9).data(), 3), 3);
    // Three frames in and out move the position of this ring of four, so the next four frames run
    // across its end. Dropping more than is stored drops what there is.
    EXPECT_EQ(dropFromRingbuffer(ring, 9), 3);
    // The samples are planar with ten frames per channel, so the channels start at 0, 10 and 20.
    // The mask removes the middle one, and only four frames fit.
    EXPECT_EQ(insertIntoRingbuffer(ring, numbered(30).data(), 10), 4);
    EXPECT_EQ(getFreeItemsRingbuffer(ring), 0);

    Samples samples(8);
    std::int16_t* rows[] = {&samples[0], &samples[4]};
    // Peeking leaves the frames in place: the extraction below starts again with the first one,
    // and the three that follow prove it took just one.
    EXPECT_EQ(peekFromRingbuffer(ring, rows, 9), 4);
    EXPECT_THAT(samples, ElementsAre(0, 1, 2, 3, 20, 21, 22, 23));
    EXPECT_EQ(extractFromRingbuffer(ring, rows, 1), 1);
    EXPECT_EQ(extractFromRingbufferInterleaved(ring, samples.data(), 9), 3);
    EXPECT_THAT(slice(samples, 0, 6), ElementsAre(1, 21, 2, 22, 3, 23));
    EXPECT_EQ(getFilledItemsRingbuffer(ring), 0);

    rows[0] = nullptr;
    EXPECT_EQ(peekFromRingbuffer(ring, rows, 1), -1);
    EXPECT_EQ(dropFromRingbuffer(ring, -1), -1);
    // The pointer still holds a ring, and creation must not overwrite it.
    EXPECT_EQ(createRingbuffer(&ring, 4, 0, 1, 0), -1);
    EXPECT_EQ(destroyRingbuffer(&ring), 0);
    EXPECT_EQ(destroyRingbuffer(&ring), -1);
    // These two come after the destruction, as a pointer still in use would be refused for that
    // reason alone.
    EXPECT_EQ(createRingbuffer(&ring, 0, 0, 1, 0), -1);
    EXPECT_EQ(createRingbuffer(&ring, 4, 0, 33, 0), -1);
}

} // namespace
} // namespace velora::test
