// The converter library. An input that starts with the magic is a filter file, one that starts with a brace is a JSON
// filter definition, and any other is a configuration followed by calls.
#include "speechsrc/Filter.h"
#include "speechsrc/SpeechSrc.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>
#include <fstream>
#include <sys/mman.h>

// The tools' console messages would bury the fuzzer's.
extern "C" int Vantrel_PAL_printf(char const* /*format*/, ...)
{
    return 0;
}

namespace {

constexpr char const* kName = "low";

void require(bool holds)
{
    if (!holds)
        std::abort();
}

// The descriptor stays open for the life of the process, which keeps the path valid. Each call
// makes another file.
std::string pathOfFileInMemory()
{
    return "/proc/self/fd/" + std::to_string(memfd_create("filter", 0));
}

std::string const kInputPath = pathOfFileInMemory();
std::string const kOutputPath = pathOfFileInMemory();

/// Whatever the converter offers it must deliver, and it must release exactly the input that it reports.
void pull(SrcHandle* converter, SrcConfig const& config, int wanted)
{
    std::int32_t available = 0;
    std::int32_t freeBefore = 0;
    std::int32_t freeAfter = 0;
    std::int32_t consumed = 0;
    srcCanProcess(converter, &available);
    srcHasCapacity(converter, &freeBefore);

    // `wanted` of 0 takes all that is offered, up to the limit for one call. A larger request is
    // passed on as it is, and the buffer is sized for it.
    int const frames = wanted > 0 ? wanted : std::min(available, kSrcMaxFramesPerCall);
    std::vector<std::int16_t> output(std::max(frames * config.outputChannels, 1));
    eSrcResult const result = srcProcess(converter, output.data(), frames, &consumed);
    srcHasCapacity(converter, &freeAfter);
    // Failure is allowed only when more was asked for than offered. With 100 frames available, 100
    // must succeed, while 101 may go either way.
    require(result == SRC_OK || frames > std::min(available, kSrcMaxFramesPerCall));
    // Space for 200 frames before and 80 consumed must leave space for 280.
    require(consumed >= 0 && freeAfter == freeBefore + consumed);
}

void insert(SrcHandle* converter, SrcConfig const& config, int frames, std::int16_t value)
{
    std::vector<std::int16_t> const input(frames * config.inputChannels, value);
    // The result is ignored, since the input may exceed the free space. `pull` measures the state
    // afterwards.
    srcInsertData(converter, input.data(), frames);
}

// The same bytes reach the converter twice: as a file read under `kName`, and as a block in memory
// through the configuration. Either may be refused, which is a normal outcome for arbitrary input.
void useFilterFile(std::uint8_t const* data, std::size_t size)
{
    srcReadFilterCoeffFile(kInputPath.c_str(), kName);
    for (auto const& [inputRate, outputRate] : {std::pair{44100, 16000}, {8000, 12000}, {48000, 44101}}) {
        SrcConfig config{};
        config.filterScope = SRC_SCOPE_PROJECT_SPECIFIC;
        config.inputRate = inputRate;
        config.outputRate = outputRate;
        config.inputChannels = config.outputChannels = 1;
        config.bufferSize = 500;
        config.externalFilter = data;
        config.externalFilterLength = size;
        // Of the three pairs only 8000 to 12000 raises the rate and goes without a name.
        config.filterName = inputRate < outputRate ? nullptr : kName;

        SrcHandle* converter = nullptr;
        if (srcCreate(&converter, &config) != SRC_OK)
            continue;
        // Constant input at both ends of the sample range drives the filter's sums to their
        // extremes.
        for (std::int16_t const value : {INT16_MIN, INT16_MAX}) {
            insert(converter, config, config.bufferSize, value);
            pull(converter, config, 0);
        }
        srcDestroy(&converter);
    }
}

// A definition may be rejected, but a filter file made from an accepted one must be readable.
void useDefinition()
{
    if (srcCreateFilterFileFromJson(kName, kInputPath.c_str(), kOutputPath.c_str()) == SRC_FILTER_OK)
        require(srcReadFilterCoeffFile(kOutputPath.c_str(), kName) == SRC_FILTER_OK);
}

// The bytes are used up in the order of these calls, so moving or adding one changes what a saved
// input means.
void useCalls(FuzzedDataProvider fuzz)
{
    auto const number = [&](int least, int most) { return fuzz.ConsumeIntegralInRange(least, most); };
    SrcConfig config{};
    config.filterScope = static_cast<eSrcFilterScope>(number(-1, 9));
    // The shift spreads the values over all magnitudes, so that small rates turn up often, and the
    // + 1 reaches just past the limit.
    config.inputRate = number(0, kSrcMaxRate + 1) >> number(0, 20);
    config.outputRate = number(0, kSrcMaxRate + 1) >> number(0, 20);
    config.inputChannels = number(0, 3);
    config.outputChannels = number(0, 3);
    config.excludedChannelMask = number(0, 15);
    config.bufferSize = number(0, 1 << 18) >> number(0, 12);
    config.inputInterleaved = number(0, 1);
    config.outputInterleaved = number(0, 1);
    config.logConsumer = [](void const*, eSrcLogLevel, char const* text) { require(text != nullptr); };

    SrcHandle* converter = nullptr;
    if (srcCreate(&converter, &config) != SRC_OK)
        return;
    // Ends after 16 rounds or when the input is used up, which bounds the time for one input.
    for (int round = 0; round < 16 && fuzz.remaining_bytes() > 0; ++round) {
        insert(converter, config, number(0, 1 << 17) >> number(0, 17), fuzz.ConsumeIntegral<std::int16_t>());
        // A shift down to 0 makes `pull` take all that is available.
        pull(converter, config, number(0, kSrcMaxFramesPerCall + 1) >> number(0, 20));
        if (number(0, 15) == 0)
            srcReset(converter);
    }
    srcDestroy(&converter);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view const text(reinterpret_cast<char const*>(data), size);
    // The temporary stream is closed at the end of this statement, so the text is in the file
    // before anything opens the path. Opening it also discards the previous input.
    std::ofstream(kInputPath, std::ios::binary) << text;
    if (text.substr(0, 3) == "VLR")
        useFilterFile(data, size);
    else if (text.substr(0, 1) == "{")
        useDefinition();
    else
        useCalls({data, size});
    return 0;
}
