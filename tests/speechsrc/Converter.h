// What the converter's tests share: an owned instance, and the bytes of filter files.
#pragma once

#include "speechsrc/Instance.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace velora::test {

inline SrcConfig monoConfig(int inputRate, int outputRate, eSrcFilterScope scope = SRC_SCOPE_RECOGNITION)
{
    SrcConfig config{};
    config.filterScope = scope;
    config.inputRate = inputRate;
    config.outputRate = outputRate;
    config.inputChannels = config.outputChannels = 1;
    config.bufferSize = 4096;
    return config;
}

/// `file` must outlive the creation.
inline SrcConfig externalConfig(int inputRate, int outputRate, std::string const& file)
{
    SrcConfig config = monoConfig(inputRate, outputRate, SRC_SCOPE_PROJECT_SPECIFIC);
    config.externalFilter = file.data();
    config.externalFilterLength = file.size();
    return config;
}

inline std::string const kMagic = "VLRFLT00";

inline std::string words(std::vector<std::int32_t> const& values)
{
    return {reinterpret_cast<char const*>(values.data()), values.size() * sizeof(std::int32_t)};
}

// The fixed part of a record takes 920 bytes: 128 for the name, 12 for the three numbers and 780
// zeros. Shorter names are padded with zeros; one of 128 characters fills the field and leaves no
// terminator.
inline std::string recordHeader(std::string name, int type, int format, int count)
{
    name.resize(128);
    return name + words({type, format, count}) + std::string(12 + 768, '\0');
}

// The count comes from `coefficients`, not from L * Nz, so a test can make the two disagree.
inline std::string sincRecord(std::string const& name, int L, int Nz, Samples const& coefficients)
{
    return recordHeader(name, 1, 1, coefficients.size()) + words({L, Nz}) + toBytes(coefficients);
}

class Converter
{
public:
    explicit Converter(SrcConfig config, speechsrc::sKernel const& kernel = speechsrc::fastestKernel())
    {
        // The configuration carries the address of this object's own `log`, so a converter must
        // stay where it was built; the deleted copy constructor rules out moving as well.
        config.logUserData = &log;
        config.logConsumer = [](void const* lines, eSrcLogLevel, char const* text) {
            *static_cast<std::string*>(const_cast<void*>(lines)) += std::string(text) + '\n';
        };
        result = speechsrc::createWithKernel(&handle, &config, kernel);
    }

    ~Converter() { srcDestroy(&handle); }
    Converter(Converter const&) = delete;

    eSrcResult insert(Samples const& mono) { return srcInsertData(handle, mono.data(), mono.size()); }

    // SRC_ERROR is the expected answer when nothing is ready: the call must return SRC_OK exactly
    // when the count is above zero.
    int available() const
    {
        std::int32_t frames = -1;
        eSrcResult const answer = srcCanProcess(handle, &frames);
        EXPECT_EQ(answer, frames > 0 ? SRC_OK : SRC_ERROR);
        return frames;
    }

    int capacity() const
    {
        std::int32_t frames = -1;
        EXPECT_EQ(srcHasCapacity(handle, &frames), SRC_OK);
        return frames;
    }

    Samples pull(int frames, int channels = 1)
    {
        // The extra sample gives `data()` real storage even when no frames are asked for; it is
        // removed before the return.
        Samples output(frames * channels + 1);
        EXPECT_EQ(srcProcess(handle, output.data(), frames, &consumed), SRC_OK);
        output.pop_back();
        return output;
    }

    /// All that a mono stream yields when it is inserted and pulled in random pieces of up to `largestCall` frames.
    Samples convert(Samples const& input, int largestCall = 1000)
    {
        // Default-seeded, so the pieces are the same on every run.
        std::minstd_rand random;
        // Zero only when `most` is zero: with 250 frames left, a draw of 700 gives 250, and with
        // none left each draw gives 0.
        auto const piece = [&](int most) { return std::min<int>(most, 1 + random() % largestCall); };
        Samples output;
        // A failure earlier in the same test also ends the loop, even before its first round, and
        // the output is then cut short or empty.
        for (std::size_t done = 0; !testing::Test::HasFailure();) {
            int const inserted = piece(std::min<int>(capacity(), input.size() - done));
            EXPECT_EQ(srcInsertData(handle, input.data() + done, inserted), SRC_OK);
            done += inserted;
            Samples const pulled = pull(piece(std::min(available(), kSrcMaxFramesPerCall)));
            // Inserting nothing is not the end by itself: the buffer may be full while output is
            // still waiting.
            if (inserted == 0 && pulled.empty())
                break;
            output.insert(output.end(), pulled.begin(), pulled.end());
        }
        return output;
    }

    SrcHandle* handle = nullptr;
    eSrcResult result;
    std::int32_t consumed = 0; ///< by the latest `pull`
    std::string log;
};

} // namespace velora::test
